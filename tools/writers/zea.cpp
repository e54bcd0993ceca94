/*
 * Encodes interleaved 16-bit samples into frames of slices, each slice holding up to 20 samples of
 * one channel. A four-tap adaptive predictor guesses each sample and a 3-bit code stores the
 * quantised remainder. The encoder updates its predictor from decoded values rather than from the
 * input, so that a decoder can follow the same states. Each channel's state runs on through the
 * whole file and is also written at the start of every frame.
 */
#include "writers.h"

#include <math.h>
#include <string.h>

#define ZEA_W_SLICE 20
#define ZEA_W_FRAME 5120
#define ZEA_W_CHANNELS_MAX 8

typedef struct {
	int32_t history[4];
	int32_t weights[4];
} zea_w_lms_t;

int32_t zea_dequant_value(uint32_t sf, uint32_t code) {
	static const double b[8] = {0.75, -0.75, 2.5, -2.5, 4.5, -4.5, 7, -7};
	double s = round(pow((double)(sf + 1), 2.75));
	// code must be below 8. For sf 0, s is 1 and the values are 1, -1, 3, -3, 5, -5, 7, -7; for sf
	// 15, s is 2048 and the largest is 14336.
	return (int32_t)round(s * b[code]); // round() takes halves away from zero
}

typedef struct {
	int32_t v[16][8];
} zea_w_dequant_t;

static zea_w_dequant_t zea_w_dequant_make(void) {
	zea_w_dequant_t t;
	for (uint32_t sf = 0; sf < 16; sf++) {
		for (uint32_t q = 0; q < 8; q++) {
			t.v[sf][q] = zea_dequant_value(sf, q);
		}
	}
	return t;
}

// Made once, also when several files are coded on threads at the same time.
static const zea_w_dequant_t &zea_w_dequant_table(void) {
	static const zea_w_dequant_t table = zea_w_dequant_make();
	return table;
}

static int32_t zea_w_clamp(int64_t v, int32_t lo, int32_t hi) {
	return (int32_t)(v < lo ? lo : v > hi ? hi : v);
}

static int64_t zea_w_predict(const zea_w_lms_t &lms) {
	int64_t sum = 0;
	for (int k = 0; k < 4; k++) {
		sum += (int64_t)lms.history[k] * lms.weights[k];
	}
	return sum >> 13;
}

static void zea_w_update(zea_w_lms_t &lms, int32_t residual, int32_t v) {
	// Each weight moves by a sixteenth of the residual, in the direction of its history sample's
	// sign, with 0 counted as positive. This has to happen before the history shifts, while it
	// still holds the samples the prediction used.
	int32_t delta = residual >> 4;
	for (int k = 0; k < 4; k++) {
		lms.weights[k] += lms.history[k] < 0 ? -delta : delta;
	}
	for (int k = 0; k < 3; k++) {
		lms.history[k] = lms.history[k + 1];
	}
	lms.history[3] = v;
}

void zea_put_header(bytes_t &b, uint32_t samples_per_channel) {
	bytes_put_u32_be(b, 0x7a656166);
	bytes_put_u32_be(b, samples_per_channel);
}

void zea_put_frame_header(bytes_t &b, uint32_t channels, uint32_t rate, uint32_t fsamples, uint32_t frame_size) {
	bytes_put_u8(b, (uint8_t)channels);
	// The rate takes 24 bits, high byte first: 44100 is written as 00 ac 44.
	bytes_put_u8(b, (uint8_t)(rate >> 16));
	bytes_put_u16_be(b, (uint16_t)rate);
	bytes_put_u16_be(b, (uint16_t)fsamples);
	bytes_put_u16_be(b, (uint16_t)frame_size);
}

// Codes one slice of one channel: the scale factor whose codes, chosen
// sample by sample, give the least squared error.
static uint64_t zea_w_slice(const int16_t *x, size_t stride, uint32_t len, zea_w_lms_t &lms) {
	const int32_t (*zea_w_dequant)[8] = zea_w_dequant_table().v;
	double best_error = INFINITY;
	uint64_t best_slice = 0;
	zea_w_lms_t best_lms = lms;
	for (uint32_t sf = 0; sf < 16; sf++) {
		zea_w_lms_t trial = lms;
		// The scale factor ends up in the top 4 bits, after twenty codes of 3 bits have been
		// shifted in below it.
		uint64_t slice = sf;
		double error = 0.0;
		for (uint32_t i = 0; i < ZEA_W_SLICE; i++) {
			uint32_t code = 0;
			if (i < len) {
				int64_t p = zea_w_predict(trial);
				int32_t target = x[i * stride];
				int64_t best_diff = INT64_MAX;
				for (uint32_t q = 0; q < 8; q++) {
					// Compared after clamping, because that is the value the decoder will output.
					int64_t v = zea_w_clamp(p + zea_w_dequant[sf][q], -32768, 32767);
					int64_t diff = v > target ? v - target : target - v;
					if (diff < best_diff) {
						best_diff = diff;
						code = q;
					}
				}
				int32_t r = zea_w_dequant[sf][code];
				int32_t v = zea_w_clamp(p + r, -32768, 32767);
				error += (double)(v - target) * (double)(v - target);
				zea_w_update(trial, r, v);
			}
			// Past the end of a short slice code 0 is added without touching the predictor, so the
			// slice still fills 64 bits.
			slice = (slice << 3) | code;
			// The error can only grow, so this scale factor can no longer win. The unfinished
			// slice is never kept, as the test below needs a smaller error.
			if (error >= best_error) {
				break;
			}
		}
		if (error < best_error) {
			best_error = error;
			best_slice = slice;
			best_lms = trial;
		}
	}
	lms = best_lms;
	return best_slice;
}

void zea_put_file(bytes_t &b, const std::vector<int16_t> &interleaved, uint32_t channels, uint32_t rate) {
	// channels must be from 1 to ZEA_W_CHANNELS_MAX. Samples left over from an incomplete last set
	// are not coded.
	uint32_t samples = (uint32_t)(interleaved.size() / channels);
	zea_put_header(b, samples);

	zea_w_lms_t lms[ZEA_W_CHANNELS_MAX];
	memset(lms, 0, sizeof(lms));
	for (uint32_t c = 0; c < channels; c++) {
		// Weights are in units of 1/8192, so these are -1 and 2, which extends a straight line:
		// after 100 and 110 the prediction is 120.
		lms[c].weights[2] = -(1 << 13);
		lms[c].weights[3] = 1 << 14;
	}

	for (uint32_t start = 0; start < samples; start += ZEA_W_FRAME) {
		uint32_t fsamples = samples - start < ZEA_W_FRAME ? samples - start : ZEA_W_FRAME;
		uint32_t groups = (fsamples + ZEA_W_SLICE - 1) / ZEA_W_SLICE;
		// Frame header, 16 bytes of state per channel, then 8 bytes per slice: a full stereo frame
		// is 8 + 32 + 4096 = 4136.
		zea_put_frame_header(b, channels, rate, fsamples, 8 + 16 * channels + 8 * groups * channels);

		// The frame carries the state cut to 16 bits; coding goes on from
		// what the decoder will load.
		for (uint32_t c = 0; c < channels; c++) {
			for (int k = 0; k < 4; k++) {
				lms[c].history[k] = zea_w_clamp(lms[c].history[k], -32768, 32767);
				lms[c].weights[k] = zea_w_clamp(lms[c].weights[k], -32768, 32767);
			}
			for (int k = 0; k < 4; k++) {
				bytes_put_u16_be(b, (uint16_t)(int16_t)lms[c].history[k]);
			}
			for (int k = 0; k < 4; k++) {
				bytes_put_u16_be(b, (uint16_t)(int16_t)lms[c].weights[k]);
			}
		}

		for (uint32_t g = 0; g < fsamples; g += ZEA_W_SLICE) {
			uint32_t len = fsamples - g < ZEA_W_SLICE ? fsamples - g : ZEA_W_SLICE;
			for (uint32_t c = 0; c < channels; c++) {
				// First sample of channel c in this group; the stride of channels steps over the
				// others. Slices of all channels alternate within a group.
				const int16_t *x = &interleaved[(size_t)(start + g) * channels + c];
				uint64_t slice = zea_w_slice(x, channels, len, lms[c]);
				bytes_put_u32_be(b, (uint32_t)(slice >> 32));
				bytes_put_u32_be(b, (uint32_t)slice);
			}
		}
	}
}
