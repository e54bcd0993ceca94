// The system-stream demultiplexer over arbitrary bytes.

#include <stdio.h>

#include "fuzz_common.h"
#include "korvane/intro/vdx.h"

static void fuzz_demux(const uint8_t *data, size_t size) {
	FILE *f = fmemopen((void *)data, size, "rb");
	if (!f) {
		return;
	}
	vdx_demuxer_t *demuxer = vdx_demuxer_create(vdx_input_from_file(f));
	uint32_t sum = 0;
	// A null packet alone does not end the walk, only one with the demuxer at its end, so the cap
	// stops an input that never gets there.
	for (int i = 0; i < 100000; i++) {
		vdx_stream_packet_t *packet = vdx_demuxer_next_packet(demuxer);
		if (packet) {
			// Touching each byte checks that the packet's claimed length is readable.
			for (int32_t j = 0; j < packet->length; j++) {
				sum += packet->data[j];
			}
		} else if (vdx_demuxer_has_ended(demuxer)) {
			break;
		}
	}
	fclose(f);
	(void)sum;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzz_run(fuzz_demux, data, size);
	return 0;
}
