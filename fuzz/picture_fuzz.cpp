#include <stdlib.h>

#include "fuzz_common.h"
#include "port/reaction.h"

static void picture_fuzz_body(const uint8_t *data, size_t size) {
	uint32_t width = 0, height = 0;
	uint8_t *pixels = ra_picture_decode(data, size, &width, &height);
	if (pixels) {
		// Every pixel of the size given is there to be read.
		volatile uint32_t sum = 0;
		for (size_t i = 0; i < (size_t)width * height * 4; i++) {
			sum = sum + pixels[i];
		}
		free(pixels);
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzz_run(picture_fuzz_body, data, size);
	return 0;
}
