// The layer II audio decoder over an arbitrary elementary stream.

#include "fuzz_common.h"
#include "vdx_stream_fuzz.h"

static void fuzz_audio(const uint8_t *data, size_t size) {
	vdx_audio_decoder_t *d = vdx_audio_create(vdx_fuzz_ring(data, size));
	float sum = 0;
	// The cap bounds the time one input can take.
	for (int i = 0; i < 10000; i++) {
		vdx_audio_block_t *block = vdx_audio_decode_block(d);
		if (!block) {
			break;
		}
		// Reads the last interleaved stereo value, so the block's whole claimed length must exist:
		// a count of 100 reads index 199.
		sum += block->samples[block->count * 2 - 1];
	}
	(void)sum;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzz_run(fuzz_audio, data, size);
	return 0;
}
