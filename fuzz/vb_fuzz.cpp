#include <stddef.h>
#include <stdint.h>

#include "fuzz_common.h"
#include "korvane/sfx.h"

// Read by nothing; keeps the walk over the sources from being optimised out.
int64_t vb_fuzz_sink;

static void vb_fuzz_body(const uint8_t *data, size_t size) {
	sfx_bank_decode(data, (uint32_t)size);
	// every source lies inside the decoded samples
	int64_t sum = 0;
	for (uint32_t i = 0; i < sfx_sources_len; i++) {
		for (uint32_t k = 0; k < sfx_sources[i].length; k++) {
			sum += sfx_sources[i].samples[k];
		}
	}
	vb_fuzz_sink = sum;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > (1u << 20)) {
		return 0;
	}
	fuzz_run(vb_fuzz_body, data, size);
	return 0;
}
