#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "fuzz_common.h"
#include "libs/zea/zea.h"

static int16_t zea_fuzz_out[ZEA_FRAME_LEN * ZEA_MAX_CHANNELS];

static void zea_fuzz_frames(const uint8_t *data, uint32_t size, uint32_t offset, zea_desc_t *desc) {
	while (offset < size) {
		uint32_t count = 0;
		uint32_t used = zea_decode_frame(data + offset, size - offset, desc, zea_fuzz_out, &count);
		if (used == 0) {
			return;
		}
		offset += used;
	}
}

static void zea_fuzz_body(const uint8_t *data, size_t size) {
	zea_desc_t desc;
	memset(&desc, 0, sizeof(desc));
	uint32_t offset = zea_decode_header(data, (uint32_t)size, &desc);
	if (offset) {
		zea_fuzz_frames(data, (uint32_t)size, offset, &desc);
		return;
	}
	// Frames without a file header, with the descriptor the first frame asks
	// for (any channel count, also those the header refuses).
	if (size >= 4) {
		desc.channels = data[0];
		desc.samplerate = ((uint32_t)data[1] << 16) | ((uint32_t)data[2] << 8) | data[3];
		zea_fuzz_frames(data, (uint32_t)size, 0, &desc);
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzz_run(zea_fuzz_body, data, size);
	return 0;
}
