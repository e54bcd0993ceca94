#ifndef VDX_STREAM_FUZZ_H
#define VDX_STREAM_FUZZ_H

#include "korvane/intro/vdx.h"

// A stream input holding the fuzz bytes, whose loads find the end the way
// the packet puller does at the end of a movie file.
static void vdx_fuzz_load_end(vdx_input_t *in, void *user) {
	(void)user;
	vdx_input_signal_end(in);
}

static inline vdx_input_t *vdx_fuzz_ring(const uint8_t *data, size_t size) {
	vdx_input_t *in = vdx_input_ring(VDX_BUFFER_DEFAULT_SIZE);
	if (size > VDX_BUFFER_DEFAULT_SIZE) {
		size = VDX_BUFFER_DEFAULT_SIZE;
	}
	vdx_input_write(in, data, (uint32_t)size);
	vdx_input_signal_end(in);
	in->load = vdx_fuzz_load_end;
	return in;
}

#endif
