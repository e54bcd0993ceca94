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

// The WAV engine's effects, in both folders (the echo folder's with an echo).
void gen_wav(const std::string &root);
// The launcher window's banner and logo pictures.
void gen_launcher(const std::string &root);

#endif
