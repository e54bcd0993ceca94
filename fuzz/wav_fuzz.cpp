#include <stdlib.h>

#include "fuzz_common.h"
#include "port/datatypes.h"

static void wav_fuzz_body(const uint8_t *data, size_t size) {
	dt_wav_t wav;
	if (dt_wav_decode(data, size, &wav) == NULL) {
		// Every frame the decoder gave is there to be read.
		volatile float sum = 0;
		for (uint32_t i = 0; i < wav.frame_count * 2; i++) {
			sum = sum + wav.frames[i];
		}
		dt_wav_free(&wav);
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzz_run(wav_fuzz_body, data, size);
	return 0;
}
