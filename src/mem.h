#ifndef MEM_H
#define MEM_H

#include <stdint.h>

#define MEM_HUNK_BYTES (16 * 1024 * 1024)
#define MEM_TEMP_OBJECTS_MAX 8

// Bump memory at the bottom of the hunk: zero-filled, released only by
// resetting to a mark. Temp memory at the top: whole files while they are
// decoded; all of it must be freed before the frame ends.
void *mem_hunk_mark(void);
void *mem_hunk_alloc(uint32_t size);
void mem_hunk_release(void *mark);

void *mem_temp_alloc(uint32_t size);
void mem_temp_free(void *ptr);

uint32_t mem_temp_len(void);
uint32_t mem_temp_objects(void);
uint32_t mem_hunk_len(void);

// Drops every temp object at once; for fuzz targets and tests that carry on
// after a caught abort, never for game code.
void mem_temp_reset(void);

// Bump allocation of a record that holds pointers or 8-byte fields: pads the
// bump end to 16 bytes first, so the record is aligned for any member.
void *mem_hunk_alloc_aligned(uint32_t size);

#endif
