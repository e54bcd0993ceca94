#ifndef FUZZ_COMMON_H
#define FUZZ_COMMON_H

#include <stddef.h>
#include <stdint.h>

// Runs one decoder call on fuzz input. A clean abort of the game (die) ends
// the call instead of the process; hunk and temp memory are reset after it.
void fuzz_run(void (*body)(const uint8_t *data, size_t size), const uint8_t *data, size_t size);

// Writes the input to a file of that name in a scratch directory that the
// game's asset loading then reads from, for targets that fuzz a loader.
void fuzz_write_asset(const char *name, const uint8_t *data, size_t size);

#endif
