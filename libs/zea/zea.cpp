/*
 * Decodes ZEA audio one frame at a time into interleaved 16-bit samples. The header call fills the
 * descriptor that later frame calls are checked against, and each frame then brings its own
 * predictor state, so no frame depends on the samples of the one before. Within a frame the slices
 * alternate between channels, and each sample is a prediction from the last four outputs plus a
 * dequantised residual. Sizes are checked before any slice is read, which lets the inner loops run
 * without bounds tests.
 */
#include "libs/zea/zea.h"

#include "utils.h"

// dequant[sf][q] = round(round((sf + 1)^2.75) x {0.75, -0.75, 2.5, -2.5,
// 4.5, -4.5, 7, -7}[q]), halves away from zero.
static constexpr int32_t zea_dequant[16][8] = {
	{1, -1, 3, -3, 5, -5, 7, -7},
	{5, -5, 18, -18, 32, -32, 49, -49},
	{16, -16, 53, -53, 95, -95, 147, -147},
	{34, -34, 113, -113, 203, -203, 315, -315},
	{63, -63, 210, -210, 378, -378, 588, -588},
	{104, -104, 345, -345, 621, -621, 966, -966},
	{158, -158, 528, -528, 950, -950, 1477, -1477},
	{228, -228, 760, -760, 1368, -1368, 2128, -2128},
	{316, -316, 1053, -1053, 1895, -1895, 2947, -2947},
	{422, -422, 1405, -1405, 2529, -2529, 3934, -3934},
	{548, -548, 1828, -1828, 3290, -3290, 5117, -5117},
	{696, -696, 2320, -2320, 4176, -4176, 6496, -6496},
	{868, -868, 2893, -2893, 5207, -5207, 8099, -8099},
	{1064, -1064, 3548, -3548, 6386, -6386, 9933, -9933},
	{1286, -1286, 4288, -4288, 7718, -7718, 12005, -12005},
	{1536, -1536, 5120, -5120, 9216, -9216, 14336, -14336},
};

static uint64_t zea_get_u64_be(const uint8_t *p) {
	return ((uint64_t)get_u32_be(p) << 32) | get_u32_be(p + 4);
}

static uint32_t zea_get_u24_be(const uint8_t *p) {
	return ((uint32_t)p[0] << 16) | ((uint32_t)p[1] << 8) | p[2];
}

static int32_t zea_clamp_s16(int64_t v) {
	if (v < -32768) {
		return -32768;
	}
	if (v > 32767) {
		return 32767;
	}
	return (int32_t)v;
}

uint32_t zea_decode_header(const uint8_t *bytes, uint32_t size, zea_desc_t *desc) {
	// The first frame's header is required too, because the channel count and sample rate are read
	// from it, at offsets 8 to 11.
	if (size < ZEA_HEADER_BYTES + ZEA_FRAME_HEADER_BYTES) {
		return 0;
	}
	uint32_t samples = get_u32_be(bytes + 4);
	if (get_u32_be(bytes) != ZEA_MAGIC || samples == 0) {
		return 0;
	}
	uint32_t channels = bytes[8];
	uint32_t samplerate = zea_get_u24_be(bytes + 9);
	// The descriptor holds predictor state for ZEA_MAX_CHANNELS only.
	if (channels == 0 || channels > ZEA_MAX_CHANNELS || samplerate == 0) {
		return 0;
	}
	desc->samples = samples;
	desc->channels = channels;
	desc->samplerate = samplerate;
	return ZEA_HEADER_BYTES;
}

uint32_t zea_decode_frame(const uint8_t *bytes, uint32_t size, zea_desc_t *desc, int16_t *out, uint32_t *out_count) {
	*out_count = 0;
	uint32_t channels = desc->channels;
	if (channels == 0 || channels > ZEA_MAX_CHANNELS) {
		return 0;
	}
	// Four history and four weight values of two bytes each make 16 bytes per channel, 32 for
	// stereo.
	uint32_t lms_bytes = ZEA_LMS_LEN * 4 * channels;
	if (size < ZEA_FRAME_HEADER_BYTES + lms_bytes) {
		return 0;
	}

	uint32_t frame_channels = bytes[0];
	uint32_t samplerate = zea_get_u24_be(bytes + 1);
	uint32_t fsamples = get_u16_be(bytes + 4);
	uint32_t frame_size = get_u16_be(bytes + 6);
	if (frame_channels != channels || samplerate != desc->samplerate || frame_size > size) {
		return 0;
	}
	if (fsamples > ZEA_FRAME_LEN || frame_size < ZEA_FRAME_HEADER_BYTES + lms_bytes) {
		return 0;
	}

	// Every slice that the loops below read must lie inside the frame.
	uint32_t slices = (frame_size - ZEA_FRAME_HEADER_BYTES - lms_bytes) / 8;
	// Rounds up so that a short last group still has its slice: 41 samples need 3 groups, and in
	// stereo 6 slices.
	uint32_t groups = (fsamples + ZEA_SLICE_LEN - 1) / ZEA_SLICE_LEN;
	if (slices < groups * channels) {
		return 0;
	}

	const uint8_t *p = bytes + ZEA_FRAME_HEADER_BYTES;
	for (uint32_t c = 0; c < channels; c++) {
		for (int k = 0; k < ZEA_LMS_LEN; k++) {
			// The 16 bytes per channel hold the four history values first, then the four weights.
			// Reloading both per frame also limits weight growth: at most 896 per sample over 5120
			// samples, which fits int32_t.
			desc->lms[c].history[k] = get_i16_be(p + 2 * k);
			desc->lms[c].weights[k] = get_i16_be(p + 8 + 2 * k);
		}
		p += 16;
	}

	for (uint32_t g = 0; g < fsamples; g += ZEA_SLICE_LEN) {
		// The last group may be short: with 30 samples the second one covers 20 to 29, and the
		// other ten residuals of its slice are ignored.
		uint32_t end = g + ZEA_SLICE_LEN < fsamples ? g + ZEA_SLICE_LEN : fsamples;
		for (uint32_t c = 0; c < channels; c++) {
			uint64_t slice = zea_get_u64_be(p);
			p += 8;
			// The top four bits choose the row. The shift then brings the first residual to the
			// top, where each step reads three bits: row 2 with residual bits 011 gives -53.
			const int32_t *dequant = zea_dequant[slice >> 60];
			slice <<= 4;
			int32_t *history = desc->lms[c].history;
			int32_t *weights = desc->lms[c].weights;
			for (uint32_t i = g; i < end; i++) {
				// 64-bit sum: the weights of a crafted frame grow past what a
				// 32-bit product sum holds.
				int64_t prediction = ((int64_t)history[0] * weights[0] + (int64_t)history[1] * weights[1] +
					(int64_t)history[2] * weights[2] + (int64_t)history[3] * weights[3]) >> 13;
				int32_t residual = dequant[slice >> 61];
				slice <<= 3;
				int32_t v = zea_clamp_s16(prediction + residual);
				out[i * channels + c] = (int16_t)v;

				// The shift rounds down, so a residual of 53 gives 3 but -53 gives -4. Each weight
				// moves by delta with the sign of its history value, which must still be the
				// history used for the prediction; hence the shift of history comes after.
				int32_t delta = residual >> 4;
				for (int k = 0; k < ZEA_LMS_LEN; k++) {
					weights[k] += history[k] < 0 ? -delta : delta;
				}
				history[0] = history[1];
				history[1] = history[2];
				history[2] = history[3];
				history[3] = v;
			}
		}
	}

	*out_count = fsamples;
	return ZEA_FRAME_HEADER_BYTES + lms_bytes + 8 * groups * channels;
}
