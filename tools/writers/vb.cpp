/*
 * Encodes 16-bit samples into ADPCM blocks by exhaustive search. Every block is tried with each
 * pair of filter and shift, starting from a copy of the encoder's history, and the winner's bytes
 * and history are kept. Sounds and gaps both go through vb_put_block, so the history carries over
 * from one to the next.
 */
#include "writers.h"

#include <math.h>

// Prediction filters (c1, c2) in units of 1/16384.
static const int32_t vb_filters[5][2] = {
	{0, 0},
	{15360, 0},
	{29440, -13312},
	{25088, -14080},
	{31232, -15360},
};

static int16_t vb_clamp(int64_t v) {
	return (int16_t)(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

static int64_t vb_predict(const vb_encoder_t &enc, int filter) {
	// With filter 1 and h1 = 1000 this is 15360000 >> 14 = 937.
	return ((int64_t)enc.h1 * vb_filters[filter][0] + (int64_t)enc.h2 * vb_filters[filter][1]) >> 14;
}

static int64_t vb_nibble_value(int nibble, int shift) {
	// Puts the nibble at the top of a 16-bit word so that its sign extends: 15 is -4096 at shift 0
	// and -1 at shift 12.
	return (int16_t)(uint16_t)((nibble & 15) << 12) >> shift;
}

// Codes one block with one filter and shift; returns the squared error.
static double vb_try(const int16_t *samples, vb_encoder_t &enc, int filter, int shift, uint8_t nibbles[VB_BLOCK_SAMPLES]) {
	double error = 0.0;
	// What one nibble unit is worth: at shift 8 it is 16, so a sample of 100 with prediction 0
	// codes as 6 and decodes to 96.
	double step = (double)(1 << (12 - shift));
	for (int i = 0; i < VB_BLOCK_SAMPLES; i++) {
		int64_t p = vb_predict(enc, filter);
		long n = lround((double)(samples[i] - p) / step);
		n = n < -8 ? -8 : n > 7 ? 7 : n;
		int64_t s = vb_nibble_value((int)n, shift) + p;
		double e = (double)vb_clamp(s) - samples[i];
		error += e * e;
		nibbles[i] = (uint8_t)(n & 15);
		enc.h2 = enc.h1;
		// The history takes the value before clamping, while the error is measured on the clamped
		// one.
		enc.h1 = (int32_t)s;
	}
	return error;
}

void vb_put_block(bytes_t &b, vb_encoder_t &enc, const int16_t samples[VB_BLOCK_SAMPLES], uint8_t flags) {
	double best_error = INFINITY;
	int best_filter = 0;
	int best_shift = 12;
	uint8_t best[VB_BLOCK_SAMPLES] = {0};
	vb_encoder_t best_enc = enc;
	for (int filter = 0; filter < 5; filter++) {
		for (int shift = 0; shift <= 12; shift++) {
			vb_encoder_t trial = enc;
			uint8_t nibbles[VB_BLOCK_SAMPLES];
			double error = vb_try(samples, trial, filter, shift, nibbles);
			// Strictly less, so a tie keeps the lower filter, then the lower shift.
			if (error < best_error) {
				best_error = error;
				best_filter = filter;
				best_shift = shift;
				best_enc = trial;
				for (int i = 0; i < VB_BLOCK_SAMPLES; i++) {
					best[i] = nibbles[i];
				}
			}
		}
	}
	enc = best_enc;
	// Filter 2 with shift 9 gives 0x29.
	bytes_put_u8(b, (uint8_t)((best_filter << 4) | best_shift));
	bytes_put_u8(b, flags);
	for (int i = 0; i < VB_BLOCK_SAMPLES; i += 2) {
		bytes_put_u8(b, (uint8_t)(best[i] | (best[i + 1] << 4)));
	}
}

void vb_put_sound(bytes_t &b, vb_encoder_t &enc, const std::vector<int16_t> &samples) {
	size_t blocks = (samples.size() + VB_BLOCK_SAMPLES - 1) / VB_BLOCK_SAMPLES;
	// An empty sound still gets one silent block, which carries both the start and the end flag.
	if (blocks == 0) {
		blocks = 1;
	}
	for (size_t k = 0; k < blocks; k++) {
		int16_t block[VB_BLOCK_SAMPLES] = {0};
		for (size_t i = 0; i < VB_BLOCK_SAMPLES && k * VB_BLOCK_SAMPLES + i < samples.size(); i++) {
			block[i] = samples[k * VB_BLOCK_SAMPLES + i];
		}
		uint8_t flags = 0;
		if (k == 0) {
			flags |= VB_FLAG_START;
		}
		if (k + 1 == blocks) {
			flags |= VB_FLAG_END;
		}
		vb_put_block(b, enc, block, flags);
	}
}

void vb_put_gap(bytes_t &b, vb_encoder_t &enc, uint32_t blocks) {
	int16_t silence[VB_BLOCK_SAMPLES] = {0};
	for (uint32_t k = 0; k < blocks; k++) {
		// Silence is encoded like any other block, so the history left by the previous sound is
		// used and updated.
		vb_put_block(b, enc, silence, 0);
	}
}
