#include "korvane/intro/vdx.h"

#include <string.h>

#include "mem.h"
#include "utils.h"

#define VDX_MB_INTRA 0x01
#define VDX_MB_PATTERN 0x02
#define VDX_MB_BACKWARD 0x04
#define VDX_MB_FORWARD 0x08
#define VDX_MB_QUANT 0x10

#define VDX_PICTURE_I 1
#define VDX_PICTURE_P 2
#define VDX_PICTURE_B 3

#define VDX_ADDRESS_STUFFING 34
#define VDX_ADDRESS_ESCAPE 35
#define VDX_COEFFICIENT_ESCAPE 0xffff

// The longest sequence header: both matrices present.
#define VDX_SEQUENCE_HEADER_BITS 1088
// The shortest: neither matrix.
#define VDX_SEQUENCE_HEADER_BITS_MIN 64

static constexpr double vdx_frame_rates[16] = {
	0, 23.976, 24, 25, 29.97, 30, 50, 59.94, 60, 0, 0, 0, 0, 0, 0, 0,
};

static constexpr uint8_t vdx_premultiplier[64] = {
	32, 44, 42, 38, 32, 25, 17, 9,
	44, 62, 58, 52, 44, 35, 24, 12,
	42, 58, 55, 49, 42, 33, 23, 12,
	38, 52, 49, 44, 38, 30, 20, 10,
	32, 44, 42, 38, 32, 25, 17, 9,
	25, 35, 33, 30, 25, 20, 14, 7,
	17, 24, 23, 20, 17, 14, 9, 5,
	9, 12, 12, 10, 9, 7, 5, 2,
};

static void vdx_video_init_frame(vdx_video_decoder_t *d, vdx_video_frame_t *frame, uint8_t *base) {
	uint32_t luma = (uint32_t)(d->luma_width * d->luma_height);
	uint32_t chroma = (uint32_t)(d->chroma_width * d->chroma_height);
	frame->width = (uint32_t)d->width;
	frame->height = (uint32_t)d->height;
	frame->y = {(uint32_t)d->luma_width, (uint32_t)d->luma_height, base};
	frame->cr = {(uint32_t)d->chroma_width, (uint32_t)d->chroma_height, base + luma};
	frame->cb = {(uint32_t)d->chroma_width, (uint32_t)d->chroma_height, base + luma + chroma};
}

// The next start code without moving the read position.
static int32_t vdx_video_peek_start_code(vdx_input_t *in) {
	uint32_t previous_index = in->bit_index;
	int32_t previous_discard = in->discard_read_bytes;
	in->discard_read_bytes = 0;
	int32_t code = vdx_input_next_start_code(in);
	in->bit_index = previous_index;
	in->discard_read_bytes = previous_discard;
	return code;
}

static int32_t vdx_video_decode_sequence_header(vdx_video_decoder_t *d) {
	vdx_input_t *in = d->input;
	// The header is as long as the matrices it carries: a short stream's
	// header needs only its own bits
	if (!vdx_input_has(in, VDX_SEQUENCE_HEADER_BITS) && !vdx_input_has(in, VDX_SEQUENCE_HEADER_BITS_MIN)) {
		return 0;
	}
	int32_t width = vdx_input_read_bits(in, 12);
	int32_t height = vdx_input_read_bits(in, 12);
	if (width < 1 || height < 1) {
		return 0;
	}
	vdx_input_skip(in, 4);
	double frame_rate = vdx_frame_rates[vdx_input_read_bits(in, 4)];
	if (frame_rate == 0) {
		// No clock to show the pictures by
		return 0;
	}
	vdx_input_skip(in, 18 + 1 + 10 + 1);
	if (vdx_input_read_bits(in, 1)) {
		if (!vdx_input_has(in, 64 * 8 + 1)) {
			return 0;
		}
		for (int i = 0; i < 64; i++) {
			d->intra_matrix[vdx_zigzag[i]] = (uint8_t)vdx_input_read_bits(in, 8);
		}
	} else {
		memcpy(d->intra_matrix, vdx_default_intra_matrix, 64);
	}
	if (vdx_input_read_bits(in, 1)) {
		if (!vdx_input_has(in, 64 * 8)) {
			return 0;
		}
		for (int i = 0; i < 64; i++) {
			d->non_intra_matrix[vdx_zigzag[i]] = (uint8_t)vdx_input_read_bits(in, 8);
		}
	} else {
		memset(d->non_intra_matrix, 16, 64);
	}

	for (int i = 0; i < 64; i++) {
		d->intra_matrix_scan[i] = d->intra_matrix[vdx_zigzag[i]];
		d->non_intra_matrix_scan[i] = d->non_intra_matrix[vdx_zigzag[i]];
		d->premultiplier_scan[i] = vdx_premultiplier[vdx_zigzag[i]];
	}

	// An MPEG-2 sequence follows its header with an extension at once; its
	// pictures are not MPEG-1 pictures
	if (vdx_video_peek_start_code(in) == VDX_START_EXTENSION) {
		return 0;
	}

	int32_t mb_width = (width + 15) / 16;
	int32_t mb_height = (height + 15) / 16;
	uint32_t luma = (uint32_t)mb_width * 16 * (uint32_t)mb_height * 16;
	uint32_t frame_bytes = luma + luma / 2;
	if (3 * frame_bytes > VDX_PICTURE_MEMORY_MAX) {
		die("Movie \"%s\": a %dx%d picture needs %u bytes, more than the player's %u",
			vdx_player_source(), width, height, 3 * frame_bytes, (uint32_t)VDX_PICTURE_MEMORY_MAX);
	}
	d->width = width;
	d->height = height;
	d->mb_width = mb_width;
	d->mb_height = mb_height;
	d->mb_count = mb_width * mb_height;
	d->luma_width = mb_width * 16;
	d->luma_height = mb_height * 16;
	d->chroma_width = mb_width * 8;
	d->chroma_height = mb_height * 8;
	d->picture_memory = (uint8_t *)mem_hunk_alloc(3 * frame_bytes);
	vdx_video_init_frame(d, &d->current, d->picture_memory);
	vdx_video_init_frame(d, &d->forward, d->picture_memory + frame_bytes);
	vdx_video_init_frame(d, &d->backward, d->picture_memory + 2 * frame_bytes);
	d->frame_rate = frame_rate;
	d->has_sequence_header = 1;
	return 1;
}

vdx_video_decoder_t *vdx_video_create(vdx_input_t *input) {
	vdx_video_decoder_t *d = (vdx_video_decoder_t *)mem_hunk_alloc_aligned(sizeof(vdx_video_decoder_t));
	d->input = input;
	vdx_video_has_header(d);
	return d;
}

// A refused header is not read again from the bytes behind it: the stream
// has no sequence from then on.
int32_t vdx_video_has_header(vdx_video_decoder_t *d) {
	if (!d->has_sequence_header && !d->has_refused) {
		if (d->start_code != VDX_START_SEQUENCE) {
			d->start_code = vdx_input_find_start_code(d->input, VDX_START_SEQUENCE);
		}
		if (d->start_code == -1) {
			return 0;
		}
		d->start_code = -1;
		if (!vdx_video_decode_sequence_header(d)) {
			d->has_refused = 1;
		}
	}
	return d->has_sequence_header;
}

bool vdx_video_is_reading(const vdx_video_decoder_t *d) {
	return !d->has_refused;
}

void vdx_video_rewind(vdx_video_decoder_t *d) {
	vdx_input_rewind(d->input);
	d->frames_output = 0;
	d->has_reference = 0;
	d->time = 0;
	d->start_code = -1;
}

// Motion-compensated copy of one n x n block (n 16 or 8) at a half-sample
// vector; `average` blends into what the destination holds. Each mode is a
// loop of its own over whole rows, which the compiler does many samples at a
// time.
#define VDX_PREDICT_ROWS(expr)                       \
	for (int32_t y = 0; y < n; y++, s += w, t += w) { \
		for (int32_t x = 0; x < n; x++) {             \
			t[x] = (uint8_t)(expr);                   \
		}                                             \
	}

template <int32_t n>
VDX_INLINE void vdx_predict_copy(const uint8_t *__restrict s, uint8_t *__restrict t, int32_t w) {
	VDX_PREDICT_ROWS(s[x]);
}

template <int32_t n>
VDX_INLINE void vdx_predict_right(const uint8_t *__restrict s, uint8_t *__restrict t, int32_t w) {
	VDX_PREDICT_ROWS((s[x] + s[x + 1] + 1) >> 1);
}

template <int32_t n>
VDX_INLINE void vdx_predict_down(const uint8_t *__restrict s, uint8_t *__restrict t, int32_t w) {
	VDX_PREDICT_ROWS((s[x] + s[x + w] + 1) >> 1);
}

// (a + b + c + d + 2) >> 2 from averages of two rounded up, which the
// compiler does on whole rows of bytes: the average of the two averages is
// one too high exactly when a pair differs in its last bit and the two
// averages do too.
VDX_INLINE uint8_t vdx_average4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
	uint8_t ab = (uint8_t)((a + b + 1) >> 1);
	uint8_t cd = (uint8_t)((c + d + 1) >> 1);
	return (uint8_t)(((ab + cd + 1) >> 1) - (((a ^ b) | (c ^ d)) & (ab ^ cd) & 1));
}

template <int32_t n>
VDX_INLINE void vdx_predict_both(const uint8_t *__restrict s, uint8_t *__restrict t, int32_t w) {
	VDX_PREDICT_ROWS(vdx_average4(s[x], s[x + 1], s[x + w], s[x + w + 1]));
}

template <int32_t n>
VDX_INLINE void vdx_predict_copy_average(const uint8_t *__restrict s, uint8_t *__restrict t, int32_t w) {
	VDX_PREDICT_ROWS((t[x] + s[x] + 1) >> 1);
}

template <int32_t n>
VDX_INLINE void vdx_predict_right_average(const uint8_t *__restrict s, uint8_t *__restrict t, int32_t w) {
	VDX_PREDICT_ROWS((t[x] + ((s[x] + s[x + 1] + 1) >> 1) + 1) >> 1);
}

template <int32_t n>
VDX_INLINE void vdx_predict_down_average(const uint8_t *__restrict s, uint8_t *__restrict t, int32_t w) {
	VDX_PREDICT_ROWS((t[x] + ((s[x] + s[x + w] + 1) >> 1) + 1) >> 1);
}

template <int32_t n>
VDX_INLINE void vdx_predict_both_average(const uint8_t *__restrict s, uint8_t *__restrict t, int32_t w) {
	VDX_PREDICT_ROWS((t[x] + vdx_average4(s[x], s[x + 1], s[x + w], s[x + w + 1]) + 1) >> 1);
}
#undef VDX_PREDICT_ROWS

template <int32_t n>
VDX_INLINE void vdx_predict_mode(const uint8_t *src, uint8_t *dst, int32_t w, int32_t mode) {
	switch (mode) {
	case 0: vdx_predict_copy<n>(src, dst, w); break;
	case 1: vdx_predict_right<n>(src, dst, w); break;
	case 2: vdx_predict_down<n>(src, dst, w); break;
	case 3: vdx_predict_both<n>(src, dst, w); break;
	case 4: vdx_predict_copy_average<n>(src, dst, w); break;
	case 5: vdx_predict_right_average<n>(src, dst, w); break;
	case 6: vdx_predict_down_average<n>(src, dst, w); break;
	default: vdx_predict_both_average<n>(src, dst, w); break;
	}
}

VDX_WIDE_VECTORS static void vdx_predict_plane(const uint8_t *src, uint8_t *dst, int32_t w, int32_t n,
	int32_t half_h, int32_t half_v, int32_t average) {
	int32_t mode = half_h | (half_v << 1) | (average << 2);
	if (n == 16) {
		vdx_predict_mode<16>(src, dst, w, mode);
	} else {
		vdx_predict_mode<8>(src, dst, w, mode);
	}
}

// The source block, its half-sample neighbours included, must lie inside the
// plane; a damaged vector leaves the block as it is.
static inline void vdx_predict_block(const vdx_plane_t *from, vdx_plane_t *to, int32_t mb_row, int32_t mb_col,
	int32_t n, int32_t h, int32_t v, int32_t average) {
	int32_t w = (int32_t)from->width;
	int32_t x = mb_col * n + (h >> 1);
	int32_t y = mb_row * n + (v >> 1);
	if (x < 0 || y < 0 || x + n + (h & 1) > w || y + n + (v & 1) > (int32_t)from->height) {
		return;
	}
	vdx_predict_plane(from->data + y * w + x, to->data + (mb_row * n) * w + mb_col * n, w, n, h & 1, v & 1, average);
}

static void vdx_predict_from(vdx_video_decoder_t *d, const vdx_video_frame_t *from, int32_t h, int32_t v, int32_t average) {
	vdx_predict_block(&from->y, &d->current.y, d->mb_row, d->mb_col, 16, h, v, average);
	vdx_predict_block(&from->cr, &d->current.cr, d->mb_row, d->mb_col, 8, h / 2, v / 2, average);
	vdx_predict_block(&from->cb, &d->current.cb, d->mb_row, d->mb_col, 8, h / 2, v / 2, average);
}

static void vdx_predict_macroblock(vdx_video_decoder_t *d) {
	int32_t fh = d->motion_forward.h, fv = d->motion_forward.v;
	if (d->motion_forward.full_pel) {
		fh *= 2;
		fv *= 2;
	}
	if (d->picture_type == VDX_PICTURE_P) {
		vdx_predict_from(d, &d->forward, fh, fv, 0);
		return;
	}
	int32_t bh = d->motion_backward.h, bv = d->motion_backward.v;
	if (d->motion_backward.full_pel) {
		bh *= 2;
		bv *= 2;
	}
	if (d->motion_forward.is_set) {
		vdx_predict_from(d, &d->forward, fh, fv, 0);
		if (d->motion_backward.is_set) {
			vdx_predict_from(d, &d->backward, bh, bv, 1);
		}
	} else {
		vdx_predict_from(d, &d->backward, bh, bv, 0);
	}
}

static int32_t vdx_video_motion_component(vdx_video_decoder_t *d, int32_t r_size, int32_t m) {
	int32_t f = 1 << r_size;
	int32_t code = (int16_t)vdx_input_read_code(d->input, &vdx_lookup_motion);
	int32_t delta = code;
	if (code != 0 && f != 1) {
		int32_t r = vdx_input_get_bits(d->input, r_size);
		delta = (((code < 0 ? -code : code) - 1) << r_size) + r + 1;
		if (code < 0) {
			delta = -delta;
		}
	}
	m += delta;
	if (m > (f << 4) - 1) {
		m -= f << 5;
	} else if (m < -(f << 4)) {
		m += f << 5;
	}
	return m;
}

static void vdx_video_decode_motion(vdx_video_decoder_t *d) {
	vdx_motion_t *fw = &d->motion_forward;
	vdx_motion_t *bw = &d->motion_backward;
	if (fw->is_set) {
		fw->h = vdx_video_motion_component(d, fw->r_size, fw->h);
		fw->v = vdx_video_motion_component(d, fw->r_size, fw->v);
	} else if (d->picture_type == VDX_PICTURE_P) {
		fw->h = 0;
		fw->v = 0;
	}
	if (bw->is_set) {
		bw->h = vdx_video_motion_component(d, bw->r_size, bw->h);
		bw->v = vdx_video_motion_component(d, bw->r_size, bw->v);
	}
}

// Eight int32 lanes: one row of a block. The IDCT and the block writes work
// on whole rows; with AVX2 a row is one register, otherwise two.
typedef int32_t vdx_row_t __attribute__((vector_size(32)));
typedef uint8_t vdx_row_bytes_t __attribute__((vector_size(8)));

// The 8-point butterfly on x[0..7], lane by lane, in place; `rounded`
// scales the results for the second pass.
template <bool rounded>
VDX_INLINE void vdx_idct_lines(vdx_row_t *x) {
	vdx_row_t x0 = x[0], x1 = x[1], x2 = x[2], x3 = x[3], x4 = x[4], x5 = x[5], x6 = x[6], x7 = x[7];
	vdx_row_t b1 = x4;
	vdx_row_t b3 = x2 + x6;
	vdx_row_t b4 = x5 - x3;
	vdx_row_t t1 = x1 + x7;
	vdx_row_t t2 = x3 + x5;
	vdx_row_t b6 = x1 - x7;
	vdx_row_t b7 = t1 + t2;
	vdx_row_t m0 = x0;
	vdx_row_t p4 = ((b6 * 473 - b4 * 196 + 128) >> 8) - b7;
	vdx_row_t p0 = p4 - (((t1 - t2) * 362 + 128) >> 8);
	vdx_row_t p1 = m0 - b1;
	vdx_row_t p2 = (((x2 - x6) * 362 + 128) >> 8) - b3;
	vdx_row_t p3 = m0 + b1;
	vdx_row_t y3 = p1 + p2;
	vdx_row_t y4 = p3 + b3;
	vdx_row_t y5 = p1 - p2;
	vdx_row_t y6 = p3 - b3;
	vdx_row_t y7 = -p0 - ((b4 * 473 + b6 * 196 + 128) >> 8);
	x[0] = b7 + y4;
	x[1] = p4 + y3;
	x[2] = y5 - p0;
	x[3] = y6 - y7;
	x[4] = y6 + y7;
	x[5] = p0 + y5;
	x[6] = y3 - p4;
	x[7] = y4 - b7;
	if (rounded) {
		for (int32_t i = 0; i < 8; i++) {
			x[i] = (x[i] + 128) >> 8;
		}
	}
}

VDX_INLINE void vdx_transpose(vdx_row_t *r) {
	vdx_row_t t0 = __builtin_shufflevector(r[0], r[1], 0, 8, 1, 9, 4, 12, 5, 13);
	vdx_row_t t1 = __builtin_shufflevector(r[0], r[1], 2, 10, 3, 11, 6, 14, 7, 15);
	vdx_row_t t2 = __builtin_shufflevector(r[2], r[3], 0, 8, 1, 9, 4, 12, 5, 13);
	vdx_row_t t3 = __builtin_shufflevector(r[2], r[3], 2, 10, 3, 11, 6, 14, 7, 15);
	vdx_row_t t4 = __builtin_shufflevector(r[4], r[5], 0, 8, 1, 9, 4, 12, 5, 13);
	vdx_row_t t5 = __builtin_shufflevector(r[4], r[5], 2, 10, 3, 11, 6, 14, 7, 15);
	vdx_row_t t6 = __builtin_shufflevector(r[6], r[7], 0, 8, 1, 9, 4, 12, 5, 13);
	vdx_row_t t7 = __builtin_shufflevector(r[6], r[7], 2, 10, 3, 11, 6, 14, 7, 15);
	vdx_row_t u0 = __builtin_shufflevector(t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
	vdx_row_t u1 = __builtin_shufflevector(t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
	vdx_row_t u2 = __builtin_shufflevector(t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
	vdx_row_t u3 = __builtin_shufflevector(t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
	vdx_row_t u4 = __builtin_shufflevector(t4, t6, 0, 1, 8, 9, 4, 5, 12, 13);
	vdx_row_t u5 = __builtin_shufflevector(t4, t6, 2, 3, 10, 11, 6, 7, 14, 15);
	vdx_row_t u6 = __builtin_shufflevector(t5, t7, 0, 1, 8, 9, 4, 5, 12, 13);
	vdx_row_t u7 = __builtin_shufflevector(t5, t7, 2, 3, 10, 11, 6, 7, 14, 15);
	r[0] = __builtin_shufflevector(u0, u4, 0, 1, 2, 3, 8, 9, 10, 11);
	r[1] = __builtin_shufflevector(u1, u5, 0, 1, 2, 3, 8, 9, 10, 11);
	r[2] = __builtin_shufflevector(u2, u6, 0, 1, 2, 3, 8, 9, 10, 11);
	r[3] = __builtin_shufflevector(u3, u7, 0, 1, 2, 3, 8, 9, 10, 11);
	r[4] = __builtin_shufflevector(u0, u4, 4, 5, 6, 7, 12, 13, 14, 15);
	r[5] = __builtin_shufflevector(u1, u5, 4, 5, 6, 7, 12, 13, 14, 15);
	r[6] = __builtin_shufflevector(u2, u6, 4, 5, 6, 7, 12, 13, 14, 15);
	r[7] = __builtin_shufflevector(u3, u7, 4, 5, 6, 7, 12, 13, 14, 15);
}

// Columns first, then rows with rounding; the rows are done as columns of
// the transposed block. The coefficients in `block` are read and cleared for
// the next block; the result lands in `rows`.
VDX_INLINE void vdx_idct(int32_t *__restrict block, vdx_row_t *rows) {
	static const vdx_row_t zero = {};
	for (int32_t i = 0; i < 8; i++) {
		memcpy(&rows[i], block + 8 * i, sizeof(vdx_row_t));
		memcpy(block + 8 * i, &zero, sizeof(vdx_row_t));
	}
	vdx_idct_lines<false>(rows);
	vdx_transpose(rows);
	vdx_idct_lines<true>(rows);
	vdx_transpose(rows);
}

// Each lane clamped to 0..255, as bytes.
VDX_INLINE void vdx_row_to_bytes(const vdx_row_t *row, uint8_t *dst) {
	typedef uint8_t vdx_row_as_bytes_t __attribute__((vector_size(32)));
	vdx_row_t v = *row < 0 ? 0 : *row;
	v = v > 255 ? 255 : v;
	// The low byte of each lane (a shuffle, not a conversion lane by lane)
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define VDX_LOW_BYTE 0
#else
#define VDX_LOW_BYTE 3
#endif
	vdx_row_as_bytes_t b = (vdx_row_as_bytes_t)v;
	vdx_row_bytes_t out = __builtin_shufflevector(b, b, VDX_LOW_BYTE, VDX_LOW_BYTE + 4, VDX_LOW_BYTE + 8,
		VDX_LOW_BYTE + 12, VDX_LOW_BYTE + 16, VDX_LOW_BYTE + 20, VDX_LOW_BYTE + 24, VDX_LOW_BYTE + 28);
#undef VDX_LOW_BYTE
	memcpy(dst, &out, 8);
}

// Eight samples of the picture as a row (by way of 16 bits, which the
// compiler does with widening moves, not lane by lane).
VDX_INLINE void vdx_row_from_bytes(vdx_row_t *row, const uint8_t *src) {
	typedef uint16_t vdx_row_half_t __attribute__((vector_size(16)));
	vdx_row_bytes_t in;
	memcpy(&in, src, 8);
	*row = __builtin_convertvector(__builtin_convertvector(in, vdx_row_half_t), vdx_row_t);
}

// The block's rows as bytes into the picture.
VDX_INLINE void vdx_block_put(const vdx_row_t *rows, uint8_t *__restrict dst, int32_t w) {
	for (int32_t y = 0; y < 8; y++) {
		vdx_row_to_bytes(&rows[y], dst + y * w);
	}
}

// The same, added to the prediction the picture holds.
VDX_INLINE void vdx_block_add(const vdx_row_t *rows, uint8_t *__restrict dst, int32_t w) {
	for (int32_t y = 0; y < 8; y++) {
		vdx_row_t v;
		vdx_row_from_bytes(&v, dst + y * w);
		v += rows[y];
		vdx_row_to_bytes(&v, dst + y * w);
	}
}

// One value added to every sample of the block's prediction.
VDX_INLINE void vdx_block_add_dc(int32_t value, uint8_t *__restrict dst, int32_t w) {
	vdx_row_t add = {value, value, value, value, value, value, value, value};
	for (int32_t y = 0; y < 8; y++) {
		vdx_row_t v;
		vdx_row_from_bytes(&v, dst + y * w);
		v += add;
		vdx_row_to_bytes(&v, dst + y * w);
	}
}

// The next `count` bits of `word` after the `*used` already taken.
VDX_INLINE int32_t vdx_word_take(uint32_t word, uint32_t *used, uint32_t count) {
	int32_t value = (int32_t)((word << *used) >> (32 - count));
	*used += count;
	return value;
}

// One coefficient's run and level bit by bit, for the last bits of the data
// (missing bits read as zero); 0 at the end of the block.
static int32_t vdx_video_read_coefficient_slow(vdx_input_t *in, int32_t n, int32_t *run, int32_t *level) {
	uint32_t value = vdx_input_read_vlc_unsigned(in, vdx_vlc_coefficient);
	if (value == 1 && n > 0 && vdx_input_read_bits(in, 1) == 0) {
		return 0;
	}
	if (value == VDX_COEFFICIENT_ESCAPE) {
		*run = vdx_input_read_bits(in, 6);
		*level = vdx_input_read_bits(in, 8);
		if (*level == 0) {
			*level = vdx_input_read_bits(in, 8);
		} else if (*level == 128) {
			*level = vdx_input_read_bits(in, 8) - 256;
		} else if (*level > 128) {
			*level -= 256;
		}
	} else {
		*run = (int32_t)(value >> 8);
		*level = (int32_t)(value & 0xff);
		if (vdx_input_read_bits(in, 1)) {
			*level = -*level;
		}
	}
	return 1;
}

// The same from a word of the 32 bits at the read position, all stored:
// the longest coefficient, an escape with a 16-bit level, takes 28. `*used`
// gets the bits taken.
VDX_INLINE int32_t vdx_coefficient_from_word(uint32_t word, int32_t n, int32_t *run, int32_t *level, uint32_t *used) {
	vdx_vlc_entry_t e = vdx_lookup_coefficient.first[word >> (32 - vdx_lookup_coefficient.bits)];
	uint32_t taken = e.length;
	uint32_t value = (uint16_t)e.value;
	if (taken == 0) {
		taken = vdx_lookup_coefficient.bits;
		value = vdx_vlc_walk_word(vdx_lookup_coefficient.tree, e.value, word << taken, &taken);
	}
	if (value == 1 && n > 0 && vdx_word_take(word, &taken, 1) == 0) {
		*used = taken;
		return 0;
	}
	if (value == VDX_COEFFICIENT_ESCAPE) {
		*run = vdx_word_take(word, &taken, 6);
		int32_t l = vdx_word_take(word, &taken, 8);
		if (l == 0) {
			l = vdx_word_take(word, &taken, 8);
		} else if (l == 128) {
			l = vdx_word_take(word, &taken, 8) - 256;
		} else if (l > 128) {
			l -= 256;
		}
		*level = l;
	} else {
		*run = (int32_t)(value >> 8);
		*level = vdx_word_take(word, &taken, 1) ? -(int32_t)(value & 0xff) : (int32_t)(value & 0xff);
	}
	*used = taken;
	return 1;
}

// The dequantised, premultiplied value of a coefficient: `scale` is the
// quantiser scale times the matrix entry at its position. The clamp can be
// left out where no level can pass it.
template <int32_t intra, bool clamp>
VDX_INLINE int32_t vdx_dequantize(int32_t level, int32_t scale, int32_t premultiplier) {
	// Twice the level, one step away from zero for non-intra blocks
	level = intra ? level * 2 : level * 2 + 1 + 2 * (level >> 31);
	level = (level * scale) >> 4;
	// An even result moves to the odd value towards zero when positive,
	// up when zero or negative
	level = (level - (level > 0)) | 1;
	if (clamp) {
		level = level > 2047 ? 2047 : level;
		level = level < -2048 ? -2048 : level;
	}
	return level * premultiplier;
}

// The largest level of the codes in the one-lookup table (escapes and
// longer codes are read otherwise); with a scale up to
// VDX_SCALE_UNCLAMPED_MAX such a level's dequantised value cannot pass the
// clamp (81 x 404 < 2048 x 16).
#define VDX_TABLE_LEVEL_MAX 40
#define VDX_SCALE_UNCLAMPED_MAX (2048 * 16 / (2 * VDX_TABLE_LEVEL_MAX + 1))

// The coefficient at position *n + run into the store; false when that
// lies outside the block.
template <int32_t intra, bool clamp>
VDX_INLINE bool vdx_place_coefficient(vdx_video_decoder_t *d, const int32_t *scale, int32_t *n, int32_t run, int32_t level) {
	int32_t at = *n + run;
	if ((uint32_t)at > 63) {
		return false;
	}
	d->block[vdx_zigzag[at]] = vdx_dequantize<intra, clamp>(level, scale[at], d->premultiplier_scan[at]);
	*n = at + 1;
	return true;
}

// Bits one block's coefficients can take at most: 64 escapes with 16-bit
// levels and the end code.
#define VDX_BLOCK_BITS_MAX (64 * 28 + 2)

// The coefficients of a block from position n on, into the store; the
// position after the last one, or -1 when the block was abandoned (the
// store then is empty). Built for each kind of block, and with or without
// the clamp of the levels from the one-lookup table, so that the
// dequantisation has no choice to make per coefficient.
template <int32_t intra, bool clamp>
VDX_INLINE int32_t vdx_video_read_coefficients(vdx_video_decoder_t *d, int32_t n) {
	vdx_input_t *in = d->input;
	const int32_t *scale = d->scale_scan[intra];
	const uint8_t *bytes = in->bytes;
	uint32_t bit_index = in->bit_index;
	int32_t run, level;
	if (in->length * 8 - bit_index >= VDX_BLOCK_BITS_MAX + 64) {
		// The whole block is stored: no test of the bits left per code.
		uint32_t used;
		if (!intra) {
			// The first code of a non-intra block reads "1" as a
			// coefficient, not as the end
			vdx_coefficient_from_word(vdx_bits_peek32(bytes, bit_index), 0, &run, &level, &used);
			bit_index += used;
			if (!vdx_place_coefficient<intra, true>(d, scale, &n, run, level)) {
				goto abandoned;
			}
		}
		// The bits from the read position on, `cached` of them, in a
		// register: one code after the other takes them from its top, and it
		// is refilled when fewer than the longest code are left
		uint64_t cache = 0;
		uint32_t cached = 0;
		for (;;) {
			if (cached < 28) {
				cache = vdx_bits_peek64(bytes, bit_index);
				cached = 64 - (bit_index & 7);
			}
			vdx_coefficient_entry_t e = vdx_coefficient_next[cache >> (64 - VDX_COEFFICIENT_BITS)];
			used = e.length;
			run = e.run;
			level = e.level;
			if (__builtin_expect(used == 0, 0)) {
				// Escapes and long codes, whose levels may need the clamp
				int32_t more = vdx_coefficient_from_word((uint32_t)(cache >> 32), n, &run, &level, &used);
				bit_index += used;
				cache <<= used;
				cached -= used;
				if (!more) {
					break;
				}
				if (!vdx_place_coefficient<intra, true>(d, scale, &n, run, level)) {
					goto abandoned;
				}
				continue;
			}
			bit_index += used;
			if (run == VDX_COEFFICIENT_END) {
				break;
			}
			cache <<= used;
			cached -= used;
			if (!vdx_place_coefficient<intra, clamp>(d, scale, &n, run, level)) {
				goto abandoned;
			}
		}
	} else {
		// The last bits of the data: each code read with its own test
		while (vdx_video_read_coefficient_slow(in, n, &run, &level)) {
			if (!vdx_place_coefficient<intra, true>(d, scale, &n, run, level)) {
				memset(d->block, 0, sizeof(d->block));
				return -1;
			}
		}
		bit_index = in->bit_index;
	}
	in->bit_index = bit_index;
	return n;

abandoned:
	// The next block must start from an empty store
	in->bit_index = bit_index;
	memset(d->block, 0, sizeof(d->block));
	return -1;
}

// The quantiser scale times the matrix for one kind of block, made again
// when the scale changes; whether its levels from the table need the clamp.
static inline bool vdx_video_scale_needs_clamp(vdx_video_decoder_t *d, int32_t intra) {
	if (d->scale_quantizer[intra] != d->quantizer_scale) {
		const uint8_t *matrix = intra ? d->intra_matrix_scan : d->non_intra_matrix_scan;
		int32_t largest = 0;
		for (int32_t i = 0; i < 64; i++) {
			d->scale_scan[intra][i] = d->quantizer_scale * matrix[i];
			largest = d->scale_scan[intra][i] > largest ? d->scale_scan[intra][i] : largest;
		}
		d->scale_quantizer[intra] = d->quantizer_scale;
		d->scale_clamped[intra] = largest > VDX_SCALE_UNCLAMPED_MAX;
	}
	return d->scale_clamped[intra];
}

VDX_WIDE_VECTORS static void vdx_video_decode_block(vdx_video_decoder_t *d, int32_t index) {
	vdx_input_t *in = d->input;
	int32_t n = 0;
	int32_t intra = d->macroblock_intra;
	if (intra) {
		int32_t plane = index < 4 ? 0 : index - 3;
		int32_t size = (int16_t)vdx_input_read_code(in, index < 4 ? &vdx_lookup_dc_size_luma : &vdx_lookup_dc_size_chroma);
		int32_t dc = d->dc_predictor[plane];
		if (size > 0) {
			int32_t diff = vdx_input_get_bits(in, size);
			if (diff & (1 << (size - 1))) {
				dc += diff;
			} else {
				dc += diff + 1 - (1 << size);
			}
		}
		d->dc_predictor[plane] = dc;
		d->block[0] = dc * 256;
		n = 1;
	}

	if (vdx_video_scale_needs_clamp(d, intra)) {
		n = intra ? vdx_video_read_coefficients<1, true>(d, n) : vdx_video_read_coefficients<0, true>(d, n);
	} else {
		n = intra ? vdx_video_read_coefficients<1, false>(d, n) : vdx_video_read_coefficients<0, false>(d, n);
	}
	if (n < 0) {
		return;
	}

	uint8_t *dst;
	int32_t w;
	if (index < 4) {
		w = d->luma_width;
		dst = d->current.y.data + (d->mb_row * d->luma_width + d->mb_col) * 16;
		if (index & 1) {
			dst += 8;
		}
		if (index & 2) {
			dst += 8 * w;
		}
	} else {
		w = d->chroma_width;
		dst = (index == 4 ? d->current.cb.data : d->current.cr.data) + d->mb_row * d->luma_width * 4 + d->mb_col * 8;
	}

	int32_t *block = d->block;
	if (n == 1) {
		int32_t value = (block[0] + 128) >> 8;
		block[0] = 0;
		if (intra) {
			uint8_t v = vdx_clamp_u8(value);
			for (int y = 0; y < 8; y++, dst += w) {
				memset(dst, v, 8);
			}
		} else {
			vdx_block_add_dc(value, dst, w);
		}
		return;
	}
	vdx_row_t rows[8];
	vdx_idct(block, rows);
	if (intra) {
		vdx_block_put(rows, dst, w);
	} else {
		vdx_block_add(rows, dst, w);
	}
}

// Row and column of the macroblock address; the next one along is found
// without a division.
static void vdx_video_set_position(vdx_video_decoder_t *d) {
	if (d->macroblock_address == d->mb_row * d->mb_width + d->mb_col + 1) {
		if (++d->mb_col == d->mb_width) {
			d->mb_col = 0;
			d->mb_row++;
		}
		return;
	}
	d->mb_row = d->macroblock_address / d->mb_width;
	d->mb_col = d->macroblock_address % d->mb_width;
}

static void vdx_video_decode_macroblock(vdx_video_decoder_t *d) {
	vdx_input_t *in = d->input;
	int32_t increment = 0;
	for (;;) {
		int32_t value = (int16_t)vdx_input_read_code(in, &vdx_lookup_address_increment);
		if (value == VDX_ADDRESS_STUFFING) {
			continue;
		}
		if (value == VDX_ADDRESS_ESCAPE) {
			increment += 33;
			continue;
		}
		increment += value;
		break;
	}

	if (d->slice_begin) {
		d->macroblock_address += increment;
		d->slice_begin = 0;
	} else {
		if (d->macroblock_address + increment >= d->mb_count) {
			return;
		}
		if (increment > 1) {
			d->dc_predictor[0] = d->dc_predictor[1] = d->dc_predictor[2] = 128;
			if (d->picture_type == VDX_PICTURE_P) {
				d->motion_forward.h = 0;
				d->motion_forward.v = 0;
			}
			for (int32_t i = 1; i < increment; i++) {
				d->macroblock_address++;
				vdx_video_set_position(d);
				vdx_predict_macroblock(d);
			}
		}
		d->macroblock_address++;
	}
	if (d->macroblock_address < 0 || d->macroblock_address >= d->mb_count) {
		return;
	}
	vdx_video_set_position(d);

	static const vdx_vlc_lookup_t *const type_tables[4] = {
		nullptr, &vdx_lookup_macroblock_type_i, &vdx_lookup_macroblock_type_p, &vdx_lookup_macroblock_type_b};
	int32_t type = (int16_t)vdx_input_read_code(in, type_tables[d->picture_type]);
	d->macroblock_type = type;
	d->macroblock_intra = type & VDX_MB_INTRA;
	d->motion_forward.is_set = (type & VDX_MB_FORWARD) != 0;
	d->motion_backward.is_set = (type & VDX_MB_BACKWARD) != 0;
	if (type & VDX_MB_QUANT) {
		d->quantizer_scale = vdx_input_get_bits(in, 5);
	}
	if (d->macroblock_intra) {
		d->motion_forward.h = d->motion_forward.v = 0;
		d->motion_backward.h = d->motion_backward.v = 0;
	} else {
		d->dc_predictor[0] = d->dc_predictor[1] = d->dc_predictor[2] = 128;
		vdx_video_decode_motion(d);
		vdx_predict_macroblock(d);
	}

	int32_t pattern;
	if (type & VDX_MB_PATTERN) {
		pattern = (int16_t)vdx_input_read_code(in, &vdx_lookup_coded_block_pattern);
	} else {
		pattern = d->macroblock_intra ? 0x3f : 0;
	}
	for (int32_t i = 0, mask = 0x20; i < 6; i++, mask >>= 1) {
		if (pattern & mask) {
			vdx_video_decode_block(d, i);
		}
	}
}

static void vdx_video_decode_slice(vdx_video_decoder_t *d, int32_t slice) {
	vdx_input_t *in = d->input;
	d->slice_begin = 1;
	d->macroblock_address = (slice - 1) * d->mb_width - 1;
	d->motion_forward.h = d->motion_forward.v = 0;
	d->motion_backward.h = d->motion_backward.v = 0;
	d->dc_predictor[0] = d->dc_predictor[1] = d->dc_predictor[2] = 128;
	d->quantizer_scale = vdx_input_read_bits(in, 5);
	while (vdx_input_read_bits(in, 1)) {
		vdx_input_skip(in, 8);
	}
	do {
		vdx_video_decode_macroblock(d);
	} while (d->macroblock_address < d->mb_count - 1 && vdx_input_peek_nonzero(in, 23));
}

static void vdx_video_decode_picture(vdx_video_decoder_t *d) {
	vdx_input_t *in = d->input;
	vdx_input_skip(in, 10);
	d->picture_type = vdx_input_read_bits(in, 3);
	vdx_input_skip(in, 16);
	if (d->picture_type < VDX_PICTURE_I || d->picture_type > VDX_PICTURE_B) {
		return;
	}
	if (d->picture_type == VDX_PICTURE_P || d->picture_type == VDX_PICTURE_B) {
		d->motion_forward.full_pel = vdx_input_read_bits(in, 1);
		int32_t f_code = vdx_input_read_bits(in, 3);
		if (f_code == 0) {
			return;
		}
		d->motion_forward.r_size = f_code - 1;
	}
	if (d->picture_type == VDX_PICTURE_B) {
		d->motion_backward.full_pel = vdx_input_read_bits(in, 1);
		int32_t f_code = vdx_input_read_bits(in, 3);
		if (f_code == 0) {
			return;
		}
		d->motion_backward.r_size = f_code - 1;
	}

	vdx_video_frame_t previous_forward = d->forward;
	if (d->picture_type != VDX_PICTURE_B) {
		d->forward = d->backward;
	}
	do {
		d->start_code = vdx_input_next_start_code(in);
	} while (d->start_code == VDX_START_EXTENSION || d->start_code == VDX_START_USER_DATA);
	while (d->start_code >= VDX_START_SLICE_FIRST && d->start_code <= VDX_START_SLICE_LAST) {
		vdx_video_decode_slice(d, d->start_code);
		// Only the last macroblock ends the picture early: a final slice may
		// hold that one macroblock alone
		if (d->macroblock_address >= d->mb_count - 1) {
			break;
		}
		d->start_code = vdx_input_next_start_code(in);
	}
	if (d->picture_type != VDX_PICTURE_B) {
		d->backward = d->current;
		d->current = previous_forward;
	}
}

static vdx_video_frame_t *vdx_video_output(vdx_video_decoder_t *d, vdx_video_frame_t *frame) {
	frame->time = d->time;
	d->frames_output++;
	d->time = d->frames_output / d->frame_rate;
	return frame;
}

vdx_video_frame_t *vdx_video_decode_frame(vdx_video_decoder_t *d) {
	if (!vdx_video_has_header(d)) {
		return nullptr;
	}
	vdx_input_t *in = d->input;
	for (;;) {
		if (d->start_code != VDX_START_PICTURE) {
			d->start_code = vdx_input_find_start_code(in, VDX_START_PICTURE);
		}
		if (d->start_code == -1) {
			// The newest reference still waits for display at the end, also
			// when B pictures were coded after it (they precede it on screen)
			if (d->has_reference && in->has_ended) {
				d->has_reference = 0;
				return vdx_video_output(d, &d->backward);
			}
			return nullptr;
		}
		// What was read is dropped before the look-ahead, so the whole
		// input is room for this picture
		vdx_input_discard_read_bytes(in);
		if (vdx_input_has_start_code(in, VDX_START_PICTURE) == -1 && !in->has_ended) {
			return nullptr;
		}
		d->start_code = -1;
		vdx_video_decode_picture(d);
		if (d->picture_type == VDX_PICTURE_B) {
			return vdx_video_output(d, &d->current);
		}
		if (d->has_reference) {
			return vdx_video_output(d, &d->forward);
		}
		d->has_reference = 1;
	}
}
