/*
 * Feeds the TIM decoder, using the low bit of the first byte as its flag and the rest as image.
 */
#include "fuzz_common.h"

#include "korvane/image.h"
#include "mem.h"

static void tim_fuzz_body(const uint8_t *data, size_t size) {
	if (size < 1) {
		return;
	}
	image_t *image = tim_decode(data + 1, (uint32_t)size - 1, data[0] & 1, "fuzz.tim");
	mem_temp_free(image);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzz_run(tim_fuzz_body, data, size);
	return 0;
}
