#include "korvane/intro/vdx.h"

#include <math.h>
#include <string.h>

#include "mem.h"

#define VDX_AUDIO_MODE_JOINT 1
#define VDX_AUDIO_MODE_MONO 3
#define VDX_AUDIO_SUBBANDS 32
#define VDX_AUDIO_CLASS_NONE 0xff

static constexpr int32_t vdx_audio_samplerates[4] = {44100, 48000, 32000, 0};
static constexpr int32_t vdx_audio_bitrates[14] = {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};

static constexpr vdx_quant_class_t vdx_quant_classes[17] = {
	{3, 1, 5}, {5, 1, 7}, {7, 0, 3}, {9, 1, 10}, {15, 0, 4}, {31, 0, 5}, {63, 0, 6}, {127, 0, 7},
	{255, 0, 8}, {511, 0, 9}, {1023, 0, 10}, {2047, 0, 11}, {4095, 0, 12}, {8191, 0, 13},
	{16383, 0, 14}, {32767, 0, 15}, {65535, 0, 16},
};

// Allocation code to quantisation class, per kind of subband row.
#define N VDX_AUDIO_CLASS_NONE
static constexpr uint8_t vdx_alloc_row_high_low[16] = {N, 0, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
static constexpr uint8_t vdx_alloc_row_high_mid[16] = {N, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16};
static constexpr uint8_t vdx_alloc_row_high_upper[8] = {N, 0, 1, 2, 3, 4, 5, 16};
static constexpr uint8_t vdx_alloc_row_high_top[4] = {N, 0, 1, 16};
static constexpr uint8_t vdx_alloc_row_low_low[16] = {N, 0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
static constexpr uint8_t vdx_alloc_row_low_upper[8] = {N, 0, 1, 3, 4, 5, 6, 7};
#undef N

typedef struct {
	uint8_t bits;
	const uint8_t *classes;
} vdx_alloc_subband_t;

typedef struct {
	int32_t sblimit;
	vdx_alloc_subband_t subband[30];
} vdx_alloc_table_t;

#define HL {4, vdx_alloc_row_high_low}
#define HM {4, vdx_alloc_row_high_mid}
#define HU {3, vdx_alloc_row_high_upper}
#define HT {2, vdx_alloc_row_high_top}
#define LL {4, vdx_alloc_row_low_low}
#define LU {3, vdx_alloc_row_low_upper}
// 27 and 30 subbands for the higher bit rates, 8 and 12 for the lowest
static constexpr vdx_alloc_table_t vdx_alloc_a = {27, {HL, HL, HL, HM, HM, HM, HM, HM, HM, HM, HM,
	HU, HU, HU, HU, HU, HU, HU, HU, HU, HU, HU, HU, HT, HT, HT, HT}};
static constexpr vdx_alloc_table_t vdx_alloc_b = {30, {HL, HL, HL, HM, HM, HM, HM, HM, HM, HM, HM,
	HU, HU, HU, HU, HU, HU, HU, HU, HU, HU, HU, HU, HT, HT, HT, HT, HT, HT, HT}};
static constexpr vdx_alloc_table_t vdx_alloc_c = {8, {LL, LL, LU, LU, LU, LU, LU, LU}};
static constexpr vdx_alloc_table_t vdx_alloc_d = {12, {LL, LL, LU, LU, LU, LU, LU, LU, LU, LU, LU, LU}};
#undef HL
#undef HM
#undef HU
#undef HT
#undef LL
#undef LU

// Scale factors 2, 2^(2/3) and 2^(1/3) with 24 fraction bits.
static constexpr int32_t vdx_scale_bases[3] = {33554432, 26632170, 21137968};

// The synthesis window D in units of 2^-16, measured from a reference
// decoder's impulse responses.
static constexpr int32_t vdx_synthesis_window[512] = {
	0, -1, -1, -1, -1, -1, -1, -2,
	-2, -2, -2, -3, -3, -4, -4, -5,
	-5, -6, -7, -7, -8, -9, -10, -11,
	-13, -14, -16, -17, -19, -21, -24, -26,
	-29, -31, -35, -38, -41, -45, -49, -53,
	-58, -63, -68, -73, -79, -85, -91, -97,
	-104, -111, -117, -125, -132, -139, -147, -154,
	-161, -169, -176, -183, -190, -196, -202, -208,
	213, 218, 222, 225, 227, 228, 228, 227,
	224, 221, 215, 208, 200, 189, 177, 163,
	146, 127, 106, 83, 57, 29, -2, -36,
	-72, -111, -153, -197, -244, -294, -347, -401,
	-459, -519, -581, -645, -711, -779, -848, -919,
	-991, -1064, -1137, -1210, -1283, -1356, -1428, -1498,
	-1567, -1634, -1698, -1759, -1817, -1870, -1919, -1962,
	-2001, -2032, -2057, -2075, -2085, -2087, -2080, -2063,
	2037, 2000, 1952, 1893, 1822, 1739, 1644, 1535,
	1414, 1280, 1131, 970, 794, 605, 402, 185,
	-45, -288, -545, -814, -1095, -1388, -1692, -2006,
	-2330, -2663, -3004, -3351, -3705, -4063, -4425, -4788,
	-5153, -5517, -5879, -6237, -6589, -6935, -7271, -7597,
	-7910, -8209, -8491, -8755, -8998, -9219, -9416, -9585,
	-9727, -9838, -9916, -9959, -9966, -9935, -9863, -9750,
	-9592, -9389, -9139, -8840, -8492, -8092, -7640, -7134,
	6574, 5959, 5288, 4561, 3776, 2935, 2037, 1082,
	70, -998, -2122, -3300, -4533, -5818, -7154, -8540,
	-9975, -11455, -12980, -14548, -16155, -17799, -19478, -21189,
	-22929, -24694, -26482, -28289, -30112, -31947, -33791, -35640,
	-37489, -39336, -41176, -43006, -44821, -46617, -48390, -50137,
	-51853, -53534, -55178, -56778, -58333, -59838, -61289, -62684,
	-64019, -65290, -66494, -67629, -68692, -69679, -70590, -71420,
	-72169, -72835, -73415, -73908, -74313, -74630, -74856, -74992,
	75038, 74992, 74856, 74630, 74313, 73908, 73415, 72835,
	72169, 71420, 70590, 69679, 68692, 67629, 66494, 65290,
	64019, 62684, 61289, 59838, 58333, 56778, 55178, 53534,
	51853, 50137, 48390, 46617, 44821, 43006, 41176, 39336,
	37489, 35640, 33791, 31947, 30112, 28289, 26482, 24694,
	22929, 21189, 19478, 17799, 16155, 14548, 12980, 11455,
	9975, 8540, 7154, 5818, 4533, 3300, 2122, 998,
	-70, -1082, -2037, -2935, -3776, -4561, -5288, -5959,
	6574, 7134, 7640, 8092, 8492, 8840, 9139, 9389,
	9592, 9750, 9863, 9935, 9966, 9959, 9916, 9838,
	9727, 9585, 9416, 9219, 8998, 8755, 8491, 8209,
	7910, 7597, 7271, 6935, 6589, 6237, 5879, 5517,
	5153, 4788, 4425, 4063, 3705, 3351, 3004, 2663,
	2330, 2006, 1692, 1388, 1095, 814, 545, 288,
	45, -185, -402, -605, -794, -970, -1131, -1280,
	-1414, -1535, -1644, -1739, -1822, -1893, -1952, -2000,
	2037, 2063, 2080, 2087, 2085, 2075, 2057, 2032,
	2001, 1962, 1919, 1870, 1817, 1759, 1698, 1634,
	1567, 1498, 1428, 1356, 1283, 1210, 1137, 1064,
	991, 919, 848, 779, 711, 645, 581, 519,
	459, 401, 347, 294, 244, 197, 153, 111,
	72, 36, 2, -29, -57, -83, -106, -127,
	-146, -163, -177, -189, -200, -208, -215, -221,
	-224, -227, -228, -228, -227, -225, -222, -218,
	213, 208, 202, 196, 190, 183, 176, 169,
	161, 154, 147, 139, 132, 125, 117, 111,
	104, 97, 91, 85, 79, 73, 68, 63,
	58, 53, 49, 45, 41, 38, 35, 31,
	29, 26, 24, 21, 19, 17, 16, 14,
	13, 11, 10, 9, 8, 7, 7, 6,
	5, 5, 4, 4, 3, 3, 2, 2,
	2, 2, 1, 1, 1, 1, 1, 1,
};

// Matrixing cos((16 + i)(2k + 1)pi/64), times the factor that turns the
// requantised samples (2^-VDX_AUDIO_SAMPLE_BITS units) into the scale of
// the window (D x 32768) and the output divisor 32767 x 65536.
// Stored by k, the 64 values of each column side by side, so that the
// matrixing does eight of its sums at a time.
static float vdx_matrix[32][64];
static bool vdx_matrix_ready;

static void vdx_audio_init_matrix(void) {
	if (vdx_matrix_ready) {
		return;
	}
	double unit = 2147418112.0 / 32768.0 / (double)(1 << VDX_AUDIO_SAMPLE_BITS);
	for (int i = 0; i < 64; i++) {
		for (int k = 0; k < 32; k++) {
			vdx_matrix[k][i] = (float)(unit * cos((16 + i) * (2 * k + 1) * M_PI / 64.0));
		}
	}
	vdx_matrix_ready = true;
}

static int32_t vdx_audio_decode_header(vdx_audio_decoder_t *d);

int32_t vdx_audio_samplerate(vdx_audio_decoder_t *d) {
	return vdx_audio_samplerates[d->samplerate_index & 3];
}

vdx_audio_decoder_t *vdx_audio_create(vdx_input_t *input) {
	vdx_audio_init_matrix();
	vdx_audio_decoder_t *d = (vdx_audio_decoder_t *)mem_hunk_alloc_aligned(sizeof(vdx_audio_decoder_t));
	d->input = input;
	d->samplerate_index = 3;
	d->block.count = VDX_AUDIO_BLOCK_FRAMES;
	// D x 32768 from the table's units of 2^-16
	for (int i = 0; i < 512; i++) {
		d->window[i] = d->window[i + 512] = (float)vdx_synthesis_window[i] * 0.5f;
	}
	if (vdx_input_has(input, 48)) {
		d->next_frame_size = vdx_audio_decode_header(d);
	}
	return d;
}

void vdx_audio_rewind(vdx_audio_decoder_t *d) {
	vdx_input_rewind(d->input);
	d->time = 0;
	d->samples_decoded = 0;
	d->next_frame_size = 0;
}

// Looks for 0xFF followed by 1111110x among the stored bytes; *passed
// counts the bytes passed over.
// Whether the version and layer bits after a sync word name frames of
// another kind than MPEG-1 layer II (not the reserved values).
static bool vdx_audio_is_other_kind(int32_t version, int32_t layer) {
	return version != 1 && layer != 0 && !(version == 3 && layer == 2);
}

// Passes over bytes to the next MPEG-1 layer II sync; the headers of other
// kinds passed over on the way are counted in `*others`.
static int32_t vdx_audio_resync(vdx_input_t *in, uint32_t *passed, int32_t *others) {
	uint32_t start = in->bit_index >> 3;
	uint32_t i = start;
	while (i + 1 < in->length) {
		if (in->bytes[i] == 0xff && (in->bytes[i + 1] & 0xfe) == 0xfc) {
			in->bit_index = i * 8 + 11;
			*passed += i - start;
			return 1;
		}
		if (in->bytes[i] == 0xff && (in->bytes[i + 1] & 0xe0) == 0xe0 &&
			vdx_audio_is_other_kind((in->bytes[i + 1] >> 3) & 3, (in->bytes[i + 1] >> 1) & 3)) {
			(*others)++;
		}
		i++;
	}
	*passed += in->length > start ? in->length - start : 0;
	in->bit_index = in->length * 8;
	return 0;
}

static int32_t vdx_audio_read_header(vdx_audio_decoder_t *d, uint32_t *passed);

static int32_t vdx_audio_decode_header(vdx_audio_decoder_t *d) {
	vdx_input_t *in = d->input;
	uint32_t passed = (uint32_t)vdx_input_skip_bytes(in, 0);
	int32_t size = vdx_audio_read_header(d, &passed);
	if (size == 0 && !d->has_header) {
		// Before the first frame: a stream of other frames (layer I, the
		// half rates of MPEG-2) never gives one, and is given up
		d->bytes_searched += passed + 4;
		if (d->bytes_searched > VDX_AUDIO_SEARCH_MAX || d->other_headers >= VDX_AUDIO_OTHER_HEADERS_MAX) {
			d->has_refused = 1;
		}
	}
	return size;
}

static int32_t vdx_audio_read_header(vdx_audio_decoder_t *d, uint32_t *passed) {
	vdx_input_t *in = d->input;
	// Frames of other kinds count only before the first frame of this kind
	int32_t others_after_first = 0;
	int32_t *others = d->has_header ? &others_after_first : &d->other_headers;
	if (vdx_input_read_bits(in, 11) != 0x7ff && !vdx_audio_resync(in, passed, others)) {
		return 0;
	}
	int32_t version = vdx_input_read_bits(in, 2);
	int32_t layer = vdx_input_read_bits(in, 2);
	int32_t has_crc = !vdx_input_read_bits(in, 1);
	if (version != 3 || layer != 2) {
		if (vdx_audio_is_other_kind(version, layer)) {
			(*others)++;
		}
		return 0;
	}
	int32_t bitrate = vdx_input_read_bits(in, 4);
	if (bitrate < 1 || bitrate > 14) {
		return 0;
	}
	int32_t bitrate_index = bitrate - 1;
	int32_t samplerate_index = vdx_input_read_bits(in, 2);
	if (samplerate_index == 3) {
		return 0;
	}
	int32_t padding = vdx_input_read_bits(in, 1);
	vdx_input_skip(in, 1);
	int32_t mode = vdx_input_read_bits(in, 2);
	// Joint-stereo encoders switch the mode from frame to frame: only rate
	// changes mark a false sync
	if (d->has_header && (bitrate_index != d->bitrate_index || samplerate_index != d->samplerate_index)) {
		return 0;
	}
	d->version = version;
	d->layer = layer;
	d->bitrate_index = bitrate_index;
	d->samplerate_index = samplerate_index;
	d->mode = mode;
	d->has_header = 1;
	if (mode == VDX_AUDIO_MODE_JOINT) {
		d->bound = (vdx_input_read_bits(in, 2) + 1) * 4;
	} else {
		vdx_input_skip(in, 2);
		d->bound = mode == VDX_AUDIO_MODE_MONO ? 0 : 32;
	}
	vdx_input_skip(in, 4);
	if (has_crc) {
		vdx_input_skip(in, 16);
	}
	int32_t size = 144000 * vdx_audio_bitrates[bitrate_index] / vdx_audio_samplerates[samplerate_index] + padding;
	return size - (has_crc ? 6 : 4);
}

static const vdx_alloc_table_t *vdx_audio_choose_table(const vdx_audio_decoder_t *d) {
	int32_t kbps = vdx_audio_bitrates[d->bitrate_index];
	int32_t per_channel_class;
	if (d->mode == VDX_AUDIO_MODE_MONO) {
		per_channel_class = kbps <= 48 ? 0 : kbps <= 80 ? 1 : 2;
	} else {
		per_channel_class = kbps <= 96 ? 0 : kbps <= 160 ? 1 : 2;
	}
	if (per_channel_class == 0) {
		return d->samplerate_index == 2 ? &vdx_alloc_d : &vdx_alloc_c;
	}
	if (per_channel_class == 1) {
		return &vdx_alloc_a;
	}
	return d->samplerate_index == 1 ? &vdx_alloc_a : &vdx_alloc_b;
}

static const vdx_quant_class_t *vdx_audio_read_allocation(vdx_input_t *in, const vdx_alloc_subband_t *sb) {
	int32_t code = vdx_input_read_bits(in, sb->bits);
	uint8_t c = sb->classes[code];
	return c == VDX_AUDIO_CLASS_NONE ? nullptr : &vdx_quant_classes[c];
}

static void vdx_audio_read_codes(vdx_input_t *in, const vdx_quant_class_t *q, int32_t *codes) {
	if (q->group) {
		int32_t v = vdx_input_read_bits(in, q->bits);
		codes[0] = v % q->levels;
		v /= q->levels;
		codes[1] = v % q->levels;
		codes[2] = v / q->levels;
	} else {
		codes[0] = vdx_input_read_bits(in, q->bits);
		codes[1] = vdx_input_read_bits(in, q->bits);
		codes[2] = vdx_input_read_bits(in, q->bits);
	}
}

void vdx_audio_requantize(const vdx_quant_class_t *q, int32_t scale_index, const int32_t *codes, int32_t *out) {
	if (!q || scale_index == 63) {
		out[0] = out[1] = out[2] = 0;
		return;
	}
	// scale factor 2^(1 - index / 3) with 24 fraction bits
	int32_t shift = scale_index / 3;
	int64_t scale = ((int64_t)vdx_scale_bases[scale_index % 3] + ((1 << shift) >> 1)) >> shift;
	int64_t levels = q->levels;
	int64_t half = (int64_t)levels * ((int64_t)1 << (24 - VDX_AUDIO_SAMPLE_BITS)) / 2;
	for (int i = 0; i < 3; i++) {
		// (2c - L + 1) / L x scale, rounded to the nearest unit
		int64_t x = (2 * (int64_t)codes[i] - levels + 1) * scale;
		int64_t unit = levels << (24 - VDX_AUDIO_SAMPLE_BITS);
		out[i] = (int32_t)(x >= 0 ? (x + half) / unit : -((-x + half) / unit));
	}
}

typedef float vdx_lanes_t __attribute__((vector_size(32)));

// *sum += a x b, lane by lane, over eight floats of each.
VDX_INLINE void vdx_lanes_add_product(vdx_lanes_t *sum, const float *a, const float *b) {
	vdx_lanes_t x, y;
	memcpy(&x, a, sizeof(x));
	memcpy(&y, b, sizeof(y));
	*sum += x * y;
}

// *sum += a x b over eight floats of a and one b.
VDX_INLINE void vdx_lanes_add_scaled(vdx_lanes_t *sum, const float *a, float b) {
	vdx_lanes_t x;
	memcpy(&x, a, sizeof(x));
	*sum += x * b;
}

// Each sum is taken in the order of its terms, eight sums side by side, so
// that every output is the same float whatever the width of the vectors.
// A zero sample adds nothing to a sum (which never is -0), so it is passed
// over.
VDX_WIDE_VECTORS static void vdx_audio_synthesize(vdx_audio_decoder_t *d, int32_t s, int32_t pos) {
	d->v_pos = (d->v_pos - 64) & 1023;
	for (int ch = 0; ch < 2; ch++) {
		vdx_lanes_t sums[8] = {};
		for (int k = 0; k < 32; k++) {
			float sample = (float)d->sample[ch][k][s];
			if (sample == 0.0f) {
				continue;
			}
			const float *m = vdx_matrix[k];
			for (int g = 0; g < 8; g++) {
				vdx_lanes_add_scaled(&sums[g], m + 8 * g, sample);
			}
		}
		float *v = d->v[ch];
		memcpy(v + d->v_pos, sums, sizeof(sums));
		// The 32 outputs are in lanes too: each window term's V values lie
		// side by side (a run of 32 starts at a multiple of 32, so none
		// wraps the ring)
		for (int g = 0; g < 4; g++) {
			vdx_lanes_t sum = {};
			for (int i = 0; i < 8; i++) {
				vdx_lanes_add_product(&sum, d->window + 64 * i + 8 * g, v + ((d->v_pos + 128 * i) & 1023) + 8 * g);
				vdx_lanes_add_product(&sum, d->window + 64 * i + 32 + 8 * g, v + ((d->v_pos + 128 * i + 96) & 1023) + 8 * g);
			}
			memcpy(d->u + 8 * g, &sum, sizeof(sum));
		}
		float *out = d->block.samples + 2 * pos + ch;
		for (int j = 0; j < 32; j++) {
			out[2 * j] = d->u[j] / 2147418112.0f;
		}
	}
}

static void vdx_audio_decode_frame(vdx_audio_decoder_t *d) {
	vdx_input_t *in = d->input;
	const vdx_alloc_table_t *table = vdx_audio_choose_table(d);
	int32_t channels = d->mode == VDX_AUDIO_MODE_MONO ? 1 : 2;
	int32_t sblimit = table->sblimit;
	int32_t bound = d->bound > sblimit ? sblimit : d->bound;

	for (int sb = 0; sb < sblimit; sb++) {
		if (sb < bound) {
			d->allocation[0][sb] = vdx_audio_read_allocation(in, &table->subband[sb]);
			d->allocation[1][sb] = vdx_audio_read_allocation(in, &table->subband[sb]);
		} else {
			d->allocation[0][sb] = d->allocation[1][sb] = vdx_audio_read_allocation(in, &table->subband[sb]);
		}
	}
	for (int sb = 0; sb < sblimit; sb++) {
		for (int ch = 0; ch < channels; ch++) {
			if (d->allocation[ch][sb]) {
				d->scale_factor_select[ch][sb] = (uint8_t)vdx_input_read_bits(in, 2);
			}
		}
		if (channels == 1) {
			d->scale_factor_select[1][sb] = d->scale_factor_select[0][sb];
		}
	}
	for (int sb = 0; sb < sblimit; sb++) {
		for (int ch = 0; ch < channels; ch++) {
			if (!d->allocation[ch][sb]) {
				continue;
			}
			int32_t *sf = d->scale_factor[ch][sb];
			switch (d->scale_factor_select[ch][sb]) {
			case 0:
				sf[0] = vdx_input_read_bits(in, 6);
				sf[1] = vdx_input_read_bits(in, 6);
				sf[2] = vdx_input_read_bits(in, 6);
				break;
			case 1:
				sf[0] = sf[1] = vdx_input_read_bits(in, 6);
				sf[2] = vdx_input_read_bits(in, 6);
				break;
			case 2:
				sf[0] = sf[1] = sf[2] = vdx_input_read_bits(in, 6);
				break;
			default:
				sf[0] = vdx_input_read_bits(in, 6);
				sf[1] = sf[2] = vdx_input_read_bits(in, 6);
				break;
			}
		}
		if (channels == 1) {
			memcpy(d->scale_factor[1][sb], d->scale_factor[0][sb], sizeof(d->scale_factor[0][sb]));
		}
	}

	int32_t pos = 0;
	for (int part = 0; part < 3; part++) {
		for (int granule = 0; granule < 4; granule++) {
			for (int sb = 0; sb < sblimit; sb++) {
				int32_t codes[3];
				if (sb < bound) {
					for (int ch = 0; ch < 2; ch++) {
						const vdx_quant_class_t *q = d->allocation[ch][sb];
						if (q) {
							vdx_audio_read_codes(in, q, codes);
						}
						vdx_audio_requantize(q, d->scale_factor[ch][sb][part], codes, d->sample[ch][sb]);
					}
				} else {
					// Shared codes, requantised with each channel's own scale
					const vdx_quant_class_t *q = d->allocation[0][sb];
					if (q) {
						vdx_audio_read_codes(in, q, codes);
					}
					vdx_audio_requantize(q, d->scale_factor[0][sb][part], codes, d->sample[0][sb]);
					vdx_audio_requantize(q, d->scale_factor[1][sb][part], codes, d->sample[1][sb]);
				}
			}
			for (int sb = sblimit; sb < VDX_AUDIO_SUBBANDS; sb++) {
				for (int ch = 0; ch < 2; ch++) {
					d->sample[ch][sb][0] = d->sample[ch][sb][1] = d->sample[ch][sb][2] = 0;
				}
			}
			for (int s = 0; s < 3; s++) {
				vdx_audio_synthesize(d, s, pos);
				pos += 32;
			}
		}
	}
	vdx_input_align(in);
}

bool vdx_audio_is_reading(const vdx_audio_decoder_t *d) {
	return !d->has_refused;
}

vdx_audio_block_t *vdx_audio_decode_block(vdx_audio_decoder_t *d) {
	if (d->has_refused) {
		return nullptr;
	}
	if (d->next_frame_size == 0) {
		if (!vdx_input_has(d->input, 48)) {
			return nullptr;
		}
		d->next_frame_size = vdx_audio_decode_header(d);
		if (d->next_frame_size == 0) {
			return nullptr;
		}
	}
	if (!vdx_input_has(d->input, (uint32_t)d->next_frame_size * 8)) {
		return nullptr;
	}
	vdx_audio_decode_frame(d);
	d->next_frame_size = 0;
	d->block.time = d->time;
	d->samples_decoded += VDX_AUDIO_BLOCK_FRAMES;
	d->time = (double)d->samples_decoded / vdx_audio_samplerate(d);
	return &d->block;
}
