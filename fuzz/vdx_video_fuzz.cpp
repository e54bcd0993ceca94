// The MPEG-1 video decoder over an arbitrary elementary stream.

#include <vector>

#include "fuzz_common.h"
#include "vdx_stream_fuzz.h"

static void fuzz_video(const uint8_t *data, size_t size) {
	vdx_video_decoder_t *d = vdx_video_create(vdx_fuzz_ring(data, size));
	uint32_t sum = 0;
	for (int i = 0; i < 1000; i++) {
		vdx_video_frame_t *frame = vdx_video_decode_frame(d);
		if (!frame) {
			break;
		}
		// The buffer has exactly four bytes per pixel and no row padding, so a conversion that
		// writes past the picture leaves the allocation.
		std::vector<uint8_t> rgba((size_t)frame->width * frame->height * 4);
		vdx_frame_to_rgba(frame, rgba.data(), (int32_t)frame->width * 4);
		// The last luma byte shows that the plane is as large as its stated size.
		sum += frame->y.data[frame->y.width * frame->y.height - 1];
	}
	(void)sum;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzz_run(fuzz_video, data, size);
	return 0;
}
