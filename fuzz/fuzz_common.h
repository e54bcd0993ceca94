#ifndef FUZZ_COMMON_H
#define FUZZ_COMMON_H

#include <stddef.h>
#include <stdint.h>

// Runs one decoder call on fuzz input. A clean abort of the game (die) ends
// the call instead of the process; hunk and temp memory are reset after it.
void fuzz_run(void (*body)(const uint8_t *data, size_t size), const uint8_t *data, size_t size);

// Makes asset names resolve in the current directory, for targets that
// write their input to a file and load it through the game's loaders.
void fuzz_assets_in_current_dir(void);

#endif
