/*
 * Hands out memory from one static array used from both ends: bump_len counts up from the bottom,
 * temp_len down from the top. Each allocation adds both to its size and dies if the sum reaches
 * the array's size, so the regions cannot overlap. Bump memory goes back by mark, temp objects one
 * at a time in any order.
 */
#include "mem.h"

#include <string.h>

#include "utils.h"

alignas(16) static uint8_t hunk[MEM_HUNK_BYTES];
static uint32_t bump_len = 0;
static uint32_t temp_len = 0;
// Distance from the hunk's end to each live temp object's start. It identifies the object in
// mem_temp_free and shows how far down temp memory reaches.
static uint32_t temp_objects[MEM_TEMP_OBJECTS_MAX];
static uint32_t temp_objects_len = 0;

void *mem_hunk_mark(void) {
	return &hunk[bump_len];
}

void *mem_hunk_alloc(uint32_t size) {
	// 64-bit sum: a huge size read from a bad file cannot wrap past the test
	if ((uint64_t)bump_len + temp_len + size >= MEM_HUNK_BYTES) {
		die("Failed to allocate %u bytes in hunk mem", size);
	}
	uint8_t *p = &hunk[bump_len];
	bump_len += size;
	memset(p, 0, size);
	return p;
}

void *mem_hunk_alloc_aligned(uint32_t size) {
	// With bump_len 20 the pad is 12 and the record starts at 32; at 32, the outer mask turns 16
	// into 0.
	uint32_t pad = (16 - (bump_len & 15)) & 15;
	// Tested whole, so a failure names the record's size, not the padding's.
	if ((uint64_t)bump_len + temp_len + pad + size >= MEM_HUNK_BYTES) {
		die("Failed to allocate %u bytes in hunk mem", size);
	}
	if (pad) {
		mem_hunk_alloc(pad);
	}
	return mem_hunk_alloc(size);
}

void mem_hunk_release(void *mark) {
	uintptr_t offset = (uintptr_t)mark - (uintptr_t)hunk;
	if ((uint8_t *)mark < hunk || offset > bump_len || offset > MEM_HUNK_BYTES) {
		die("Invalid mem reset");
	}
	bump_len = (uint32_t)offset;
}

void *mem_temp_alloc(uint32_t size) {
	uint64_t rounded = ((uint64_t)size + 7) & ~(uint64_t)7;
	if ((uint64_t)bump_len + temp_len + rounded >= MEM_HUNK_BYTES) {
		die("Failed to allocate %llu bytes in temp mem", (unsigned long long)rounded);
	}
	if (temp_objects_len >= MEM_TEMP_OBJECTS_MAX) {
		die("MEM_TEMP_OBJECTS_MAX reached");
	}
	temp_len += (uint32_t)rounded;
	temp_objects[temp_objects_len++] = temp_len;
	return &hunk[MEM_HUNK_BYTES - temp_len];
}

void mem_temp_free(void *ptr) {
	uintptr_t end = (uintptr_t)&hunk[MEM_HUNK_BYTES];
	uintptr_t distance = end - (uintptr_t)ptr;
	if ((uintptr_t)ptr > end || distance > MEM_HUNK_BYTES || temp_objects_len == 0) {
		die("Object 0x%p not in temp hunk", ptr);
	}

	bool found = false;
	for (uint32_t i = 0; i < temp_objects_len; i++) {
		if (temp_objects[i] == distance) {
			temp_objects[i] = temp_objects[--temp_objects_len];
			found = true;
			break;
		}
	}
	if (!found) {
		die("Object 0x%p not in temp hunk", ptr);
	}

	// Temp memory shrinks only to the farthest object left. Objects of 16 and 32 bytes are stored
	// as 16 and 48: freeing the first keeps temp_len at 48, freeing the second drops it to 16.
	temp_len = 0;
	for (uint32_t i = 0; i < temp_objects_len; i++) {
		if (temp_objects[i] > temp_len) {
			temp_len = temp_objects[i];
		}
	}
}

uint32_t mem_temp_len(void) {
	return temp_len;
}

uint32_t mem_temp_objects(void) {
	return temp_objects_len;
}

uint32_t mem_hunk_len(void) {
	return bump_len;
}

void mem_temp_reset(void) {
	temp_len = 0;
	temp_objects_len = 0;
}
