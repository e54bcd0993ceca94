#include "fuzz_common.h"

#include <stdio.h>

#include "korvane/image.h"
#include "mem.h"

// The archive goes through the real loader, so the input is written to a
// file in the current directory first.
static void cmp_fuzz_body(const uint8_t *data, size_t size) {
	FILE *f = fopen("fuzz.cmp", "wb");
	fwrite(data, 1, size, f);
	fclose(f);
	cmp_t *cmp = cmp_load("fuzz.cmp");
	for (uint32_t i = 0; i < cmp->len; i++) {
		image_t *image = tim_decode(cmp->entries[i], cmp->sizes[i], false, "fuzz.cmp entry");
		mem_temp_free(image);
	}
	mem_temp_free(cmp);
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	(void)argc;
	(void)argv;
	fuzz_assets_in_current_dir();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzz_run(cmp_fuzz_body, data, size);
	return 0;
}
