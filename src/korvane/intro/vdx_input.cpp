/*
 * Reads bits, variable-length codes and start codes from a fixed byte store that is refilled on
 * demand. Readers ask vdx_input_has for the bits they need, and a shortage calls the load
 * callback, which reads the file or has packets written in. Refilling first drops the bytes
 * already read, which moves the rest to the front and lowers bit_index. Byte pointers and
 * positions taken before such a call are therefore stale after it.
 */
#include "korvane/intro/vdx.h"

#include <string.h>

#include "mem.h"
#include "utils.h"

// The store carries this many spare bytes behind its capacity so that the bit
// reader may always fetch eight bytes at once; bits beyond `length` are never
// used.
#define VDX_INPUT_SLACK 8

static void vdx_input_load_file(vdx_input_t *input, void *user) {
	(void)user;
	// A read of zero bytes is taken as the end of the file, so read bytes are dropped first to
	// give fread some room.
	if (input->discard_read_bytes) {
		vdx_input_discard_read_bytes(input);
	}
	size_t got = fread(input->bytes + input->length, 1, input->capacity - input->length, input->file);
	input->length += (uint32_t)got;
	if (got == 0) {
		input->has_ended = 1;
	}
}

static vdx_input_t *vdx_input_alloc(uint32_t capacity, vdx_input_mode_t mode) {
	vdx_input_t *input = (vdx_input_t *)mem_hunk_alloc_aligned(sizeof(vdx_input_t));
	input->bytes = (uint8_t *)mem_hunk_alloc(capacity + VDX_INPUT_SLACK);
	input->capacity = capacity;
	input->discard_read_bytes = 1;
	input->mode = mode;
	return input;
}

vdx_input_t *vdx_input_from_file(FILE *file) {
	vdx_input_t *input = vdx_input_alloc(VDX_BUFFER_DEFAULT_SIZE, VDX_INPUT_FILE);
	input->file = file;
	input->load = vdx_input_load_file;
	fseek(file, 0, SEEK_END);
	long size = ftell(file);
	// Zero stands for an unknown size and turns off the length test in vdx_input_has; a failed
	// ftell (-1) ends up here too.
	input->total_size = size > 0 && size < 0x7fffffff ? (uint32_t)size : 0;
	fseek(file, 0, SEEK_SET);
	return input;
}

vdx_input_t *vdx_input_ring(uint32_t capacity) {
	return vdx_input_alloc(capacity, VDX_INPUT_RING);
}

bool vdx_input_has(vdx_input_t *input, uint32_t count) {
	if (vdx_input_bits_left(input) >= count) {
		return true;
	}
	// Only one load is tried per call, so false can mean "not yet" as well as "ended"; has_ended
	// tells them apart.
	if (input->load) {
		input->load(input, input->load_user);
	}
	if (vdx_input_bits_left(input) >= count) {
		return true;
	}
	if (input->total_size != 0 && input->total_size == input->length) {
		input->has_ended = 1;
	}
	return false;
}

int32_t vdx_input_read_bits(vdx_input_t *input, int32_t count) {
	// A count of 0 must not reach the shift by 32 - count, which would be undefined. The 0
	// returned on a shortage looks like real zero bits, so callers that care test vdx_input_has
	// first.
	if (count <= 0 || !vdx_input_has(input, (uint32_t)count)) {
		return 0;
	}
	uint32_t value = vdx_input_peek32(input) >> (32 - count);
	input->bit_index += (uint32_t)count;
	return (int32_t)value;
}

void vdx_input_skip(vdx_input_t *input, uint32_t count) {
	if (vdx_input_has(input, count)) {
		input->bit_index += count;
	}
}

void vdx_input_align(vdx_input_t *input) {
	// Bit 13 moves up to 16, while 16 stays where it is.
	input->bit_index = (input->bit_index + 7) & ~7u;
}

int32_t vdx_input_skip_bytes(vdx_input_t *input, uint8_t value) {
	vdx_input_align(input);
	int32_t skipped = 0;
	while (vdx_input_has(input, 8) && input->bytes[input->bit_index >> 3] == value) {
		input->bit_index += 8;
		skipped++;
	}
	return skipped;
}

// Bits missing at the end of the data count as zero padding: what is left
// of the stream tells alone.
bool vdx_input_peek_nonzero(vdx_input_t *input, int32_t count) {
	if (count <= 0) {
		return false;
	}
	if (!vdx_input_has(input, (uint32_t)count)) {
		uint32_t left = vdx_input_bits_left(input);
		// With nothing left the shift below would be by 32, which is undefined; with 5 bits left
		// it is by 27.
		if (left == 0) {
			return false;
		}
		return (vdx_input_peek32(input) >> (32 - left)) != 0;
	}
	uint32_t value = vdx_input_peek32(input) >> (32 - count);
	return value != 0;
}

static inline uint16_t vdx_input_walk_vlc(vdx_input_t *input, const vdx_vlc_t *table) {
	if (vdx_input_bits_left(input) >= 32) {
		// Every code is shorter than 32 bits: walk a peeked word
		uint32_t used = 0;
		uint16_t value = vdx_vlc_walk_word(table, 0, vdx_input_peek32(input), &used);
		input->bit_index += used;
		return value;
	}
	// Near the end bits are fetched singly so that more can be loaded. Once none come, each read
	// gives 0 and the walk goes on as if zeros followed. Entries lie in pairs picked by the bit,
	// and a next of 0 or less ends the code.
	int32_t index = 0;
	for (;;) {
		int32_t bit = vdx_input_read_bits(input, 1);
		const vdx_vlc_t *e = &table[index + bit];
		if (e->next <= 0) {
			return (uint16_t)e->value;
		}
		index = e->next;
	}
}

int16_t vdx_input_read_vlc(vdx_input_t *input, const vdx_vlc_t *table) {
	return (int16_t)vdx_input_walk_vlc(input, table);
}

uint16_t vdx_input_read_vlc_unsigned(vdx_input_t *input, const vdx_vlc_t *table) {
	return vdx_input_walk_vlc(input, table);
}

int32_t vdx_input_next_start_code(vdx_input_t *input) {
	vdx_input_align(input);
	for (;;) {
		if (!vdx_input_has(input, 40)) {
			return -1;
		}
		// Scan what is stored without testing for loads on every byte
		const uint8_t *b = input->bytes;
		uint32_t i = input->bit_index >> 3;
		uint32_t last = input->length - 5;
		while (i <= last) {
			// A third byte above 1 cannot be any part of 00 00 01, so no prefix starts at i, i + 1
			// or i + 2.
			if (b[i + 2] > 1) {
				i += 3;
				continue;
			}
			if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1) {
				input->bit_index = (i + 4) * 8;
				return b[i + 3];
			}
			i++;
		}
		// With 100 bytes stored, last is 95 and the search resumes at byte 96. The 4 bytes left
		// are fewer than the 5 asked for above, so the next round must load or stop.
		input->bit_index = (last + 1) * 8;
	}
}

int32_t vdx_input_find_start_code(vdx_input_t *input, int32_t code) {
	for (;;) {
		int32_t found = vdx_input_next_start_code(input);
		if (found == code || found == -1) {
			return found;
		}
	}
}

int32_t vdx_input_has_start_code(vdx_input_t *input, int32_t code) {
	uint32_t previous_index = input->bit_index;
	int32_t previous_discard = input->discard_read_bytes;
	// A load that dropped read bytes would shift the data under previous_index. The result is the
	// code itself or -1, not a truth value.
	input->discard_read_bytes = 0;
	int32_t found = vdx_input_find_start_code(input, code);
	input->bit_index = previous_index;
	input->discard_read_bytes = previous_discard;
	return found;
}

uint32_t vdx_input_write(vdx_input_t *input, const uint8_t *data, uint32_t count) {
	// During a look-ahead the remembered read position must stay valid, so
	// read bytes are dropped only while dropping is allowed.
	if (input->discard_read_bytes) {
		vdx_input_discard_read_bytes(input);
	}
	if (input->mode == VDX_INPUT_RING) {
		input->total_size = 0;
	}
	if (input->capacity - input->length < count) {
		die("vdx_mpeg needed to realloc. Not implemented. Maybe increase VDX_BUFFER_DEFAULT_SIZE");
	}
	memcpy(input->bytes + input->length, data, count);
	input->length += count;
	input->has_ended = 0;
	return count;
}

uint32_t vdx_input_room(const vdx_input_t *input) {
	uint32_t kept = input->length;
	// Counts the bytes vdx_input_write would drop first: capacity 1000, length 600 and 200 bytes
	// read give room for 600.
	if (input->discard_read_bytes) {
		uint32_t read = input->bit_index >> 3;
		kept -= read < kept ? read : kept;
	}
	return input->capacity - kept;
}

void vdx_input_discard_read_bytes(vdx_input_t *input) {
	uint32_t byte_pos = input->bit_index >> 3;
	if (input->bit_index >= input->length * 8) {
		input->bit_index = 0;
		input->length = 0;
	} else if (byte_pos > 0) {
		memmove(input->bytes, input->bytes + byte_pos, input->length - byte_pos);
		// The offset inside the current byte survives: bit 21 drops 2 bytes and becomes bit 5.
		input->bit_index -= byte_pos * 8;
		input->length -= byte_pos;
	}
}

void vdx_input_signal_end(vdx_input_t *input) {
	// With 500 bytes stored, a later vdx_input_has that falls short while length is still 500 sets
	// has_ended. A write to a ring input cancels this.
	input->total_size = input->length;
}

void vdx_input_rewind(vdx_input_t *input) {
	input->has_ended = 0;
	input->bit_index = 0;
	input->length = 0;
	if (input->mode == VDX_INPUT_FILE) {
		fseek(input->file, 0, SEEK_SET);
	} else {
		input->total_size = 0;
	}
}
