#include "fuzz_common.h"

#include "korvane/image.h"
#include "mem.h"

// The archive goes through the real loader and its entries through the
// TIM decoder.
static void cmp_fuzz_body(const uint8_t *data, size_t size) {
	fuzz_write_asset("fuzz.cmp", data, size);
	cmp_t *cmp = cmp_load("fuzz.cmp");
	for (uint32_t i = 0; i < cmp->len; i++) {
		image_t *image = tim_decode(cmp->entries[i], cmp->sizes[i], false, "fuzz.cmp entry");
		mem_temp_free(image);
	}
	mem_temp_free(cmp);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzz_run(cmp_fuzz_body, data, size);
	return 0;
}
