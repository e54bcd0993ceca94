#ifndef ZEA_H
#define ZEA_H

#include <stdint.h>

// ZEA: lossy 16-bit audio at 3.2 bits per sample. Frames of up to 5120
// samples per channel; every 20 samples of a channel are one 64-bit slice
// (4-bit scale factor, twenty 3-bit residuals of a 4-tap LMS predictor).
// All fields big-endian. The decoder allocates nothing; the caller owns the
// descriptor and the output buffer.

#define ZEA_MAGIC 0x7a656166 // "zeaf"
#define ZEA_HEADER_BYTES 8
#define ZEA_FRAME_HEADER_BYTES 8
#define ZEA_SLICE_LEN 20
#define ZEA_SLICES_PER_FRAME 256
#define ZEA_FRAME_LEN (ZEA_SLICES_PER_FRAME * ZEA_SLICE_LEN)
#define ZEA_LMS_LEN 4
#define ZEA_MAX_CHANNELS 8

typedef struct {
	int32_t history[ZEA_LMS_LEN];
	int32_t weights[ZEA_LMS_LEN];
} zea_lms_t;

typedef struct {
	uint32_t channels;
	uint32_t samplerate;
	uint32_t samples;
	zea_lms_t lms[ZEA_MAX_CHANNELS];
} zea_desc_t;

// Reads the file header and the first frame's header (16 bytes). Fills
// channels, sample rate and samples of desc and returns the offset of the
// first frame (8), or 0 when the bytes are not a ZEA file this decoder plays.
uint32_t zea_decode_header(const uint8_t *bytes, uint32_t size, zea_desc_t *desc);

// Decodes the frame at the start of bytes (size bytes available) into out,
// interleaved by channel; out holds fsamples x channels values (5120 x
// channels at most). Returns the bytes consumed and sets *out_count to the
// samples per channel, or returns 0 with *out_count 0 when the frame cannot
// be decoded.
uint32_t zea_decode_frame(const uint8_t *bytes, uint32_t size, zea_desc_t *desc, int16_t *out, uint32_t *out_count);

#endif
