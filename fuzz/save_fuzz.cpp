#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "fuzz_common.h"
#include "korvane/save.h"

// Whatever a file holds, an accepted record holds only values the game can
// use, and writing it back and reading that again changes nothing.
static void save_fuzz_check(const uint8_t *data, size_t size) {
	if (!save_read(data, (uint32_t)size)) {
		return;
	}
	if (save.ui_scale > 4 || save.render_distance < 0 || save.render_distance > 2 ||
		save.shake_res_index < 0 || save.shake_res_index > 14 || !isfinite(save.sfx_volume) ||
		!memchr(save.highscores_name, 0, 4)) {
		abort();
	}
	uint8_t first[SAVE_BYTES], second[SAVE_BYTES];
	save_write(first);
	if (!save_read(first, SAVE_BYTES)) {
		abort();
	}
	save_write(second);
	if (memcmp(first, second, SAVE_BYTES) != 0) {
		abort();
	}
}

// The raw input, and the input made into a record of the right size and
// magic so that every field sees fuzzed values.
static void save_fuzz_body(const uint8_t *data, size_t size) {
	save_fuzz_check(data, size);
	uint8_t record[SAVE_BYTES] = {};
	memcpy(record, data, size < SAVE_BYTES ? size : SAVE_BYTES);
	memcpy(record, "dsvk", 4);
	save_fuzz_check(record, SAVE_BYTES);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzz_run(save_fuzz_body, data, size);
	return 0;
}
