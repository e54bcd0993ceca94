/*
 * Converts a decoded frame with half-size chroma planes to 8-bit RGB in four-byte pixels, clamping
 * each channel. The fourth byte of a pixel is never written, so the caller has to fill it.
 */
#include "korvane/intro/vdx.h"

// BT.601 limited range in 16.16 fixed point; each chroma sample colours a
// 2 x 2 block of pixels.
void vdx_frame_to_rgba(const vdx_video_frame_t *frame, uint8_t *dest, int32_t stride) {
	int32_t cw = (int32_t)frame->cr.width;
	int32_t yw = (int32_t)frame->y.width;
	// Halving rounds down, so an odd last row or column is left untouched: a width of 5 converts 4
	// pixels.
	int32_t rows = (int32_t)frame->height / 2;
	int32_t cols = (int32_t)frame->width / 2;
	for (int32_t r = 0; r < rows; r++) {
		const uint8_t *cr_row = frame->cr.data + r * cw;
		const uint8_t *cb_row = frame->cb.data + r * cw;
		const uint8_t *y0 = frame->y.data + (2 * r) * yw;
		const uint8_t *y1 = y0 + yw;
		uint8_t *d0 = dest + (2 * r) * stride;
		uint8_t *d1 = d0 + stride;
		for (int32_t c = 0; c < cols; c++) {
			int32_t cr = cr_row[c] - 128;
			int32_t cb = cb_row[c] - 128;
			int32_t r_add = (cr * 104597) >> 16;
			int32_t g_sub = (cb * 25674 + cr * 53278) >> 16;
			int32_t b_add = (cb * 132201) >> 16;
			const uint8_t *ys[4] = {y0 + 2 * c, y0 + 2 * c + 1, y1 + 2 * c, y1 + 2 * c + 1};
			uint8_t *ds[4] = {d0 + 8 * c, d0 + 8 * c + 4, d1 + 8 * c, d1 + 8 * c + 4};
			for (int i = 0; i < 4; i++) {
				// Luma 16 gives exactly 0 and 235 gives 254, before the chroma terms are added.
				int32_t y = (*ys[i] * 76309 - 1220944) >> 16;
				ds[i][0] = vdx_clamp_u8(y + r_add);
				ds[i][1] = vdx_clamp_u8(y - g_sub);
				ds[i][2] = vdx_clamp_u8(y + b_add);
			}
		}
	}
}
