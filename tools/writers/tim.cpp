/*
 * Writes little-endian TIM pictures, either as direct colour words or as a palette block followed
 * by packed indices. Both writers check the pixel count against width and height before they emit
 * anything, so the block length in the header agrees with the data after it.
 */
#include "writers.h"

uint16_t tim_colour(uint8_t r, uint8_t g, uint8_t b) {
	// Keeps the top five bits of each channel: (255, 0, 8) gives 0x041f. Channels that are all
	// below 8 give 0x0000, the transparent word.
	return (uint16_t)((r >> 3) | ((g >> 3) << 5) | ((b >> 3) << 10));
}

static void tim_put_header(bytes_t &b, uint32_t mode) {
	bytes_put_u32_le(b, 0x10);
	bytes_put_u32_le(b, mode);
}

static void tim_put_picture_header(bytes_t &b, uint16_t words_wide, uint16_t height) {
	// The length counts its own 4 bytes and the four 16-bit fields after it, hence 12: 16 x 8
	// words give 268.
	bytes_put_u32_le(b, 12 + 2 * (uint32_t)words_wide * height);
	bytes_put_u16_le(b, 0);
	bytes_put_u16_le(b, 0);
	bytes_put_u16_le(b, words_wide);
	bytes_put_u16_le(b, height);
}

bytes_t tim_write_direct(uint16_t width, uint16_t height, const std::vector<uint16_t> &words) {
	if (words.size() != (size_t)width * height) {
		writer_fail("TIM of %u x %u pixels given %zu colour words", width, height, words.size());
	}
	bytes_t b;
	tim_put_header(b, 2);
	tim_put_picture_header(b, width, height);
	for (uint16_t w : words) {
		bytes_put_u16_le(b, w);
	}
	return b;
}

bytes_t tim_write_paletted(uint32_t mode, uint16_t width, uint16_t height,
	const std::vector<uint16_t> &palette, const std::vector<uint8_t> &indices) {
	// Picture width is stored in 16-bit words, so 16 pixels are 4 words in mode 8 and 8 in mode 9.
	uint32_t per_word = mode == 8 ? 4 : 2;
	if ((mode != 8 && mode != 9) || width % per_word || indices.size() != (size_t)width * height) {
		writer_fail("TIM mode %u cannot hold %u x %u pixels given %zu indices", mode, width, height, indices.size());
	}
	bytes_t b;
	tim_put_header(b, mode);
	bytes_put_u32_le(b, 12 + 2 * (uint32_t)palette.size());
	bytes_put_u16_le(b, 0);
	bytes_put_u16_le(b, 0);
	bytes_put_u16_le(b, (uint16_t)palette.size());
	bytes_put_u16_le(b, 1);
	for (uint16_t c : palette) {
		bytes_put_u16_le(b, c);
	}
	tim_put_picture_header(b, (uint16_t)(width / per_word), height);
	if (mode == 9) {
		b.insert(b.end(), indices.begin(), indices.end());
	} else {
		for (size_t i = 0; i < indices.size(); i += 2) {
			// The left pixel takes the low half: indices 3 and 10 give 0xa3. Reading i + 1 is fine
			// because the width is a multiple of 4.
			bytes_put_u8(b, (uint8_t)((indices[i] & 15) | (indices[i + 1] << 4)));
		}
	}
	return b;
}
