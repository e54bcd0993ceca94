#ifndef GEN_H
#define GEN_H

// The data generator's areas, one source file each under tools/gen/; the
// generator's main (tools/mkdata.cpp) calls them in turn. Each writes its
// files under the program directory `root` (ending in '/').

#include <string>

#include "writers/writers.h"

#define GEN_HD_DIR "korvane/tazmornGFX/"

// Writes bytes to root + name, creating the folders on the way.
void gen_put(const std::string &root, const std::string &name, const bytes_t &b);

// Every music track of both track tables and the intro track.
void gen_music(const std::string &root);

#endif
