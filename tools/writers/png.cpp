/*
 * Wraps raw RGBA pixels in a PNG without compressing them. The rows, each with its filter byte,
 * are gathered first, then cut into stored deflate blocks inside a zlib stream, and that stream
 * becomes the single IDAT chunk between IHDR and IEND. png_chunk adds the length and checksum
 * around each body.
 */
#include "writers.h"

// Deflate's stored blocks hold at most this many bytes each.
#define PNG_STORED_MAX 65535

static uint32_t png_crc(const uint8_t *p, size_t n) {
	static uint32_t table[256];
	if (!table[1]) {
		// Each entry is one byte value taken through eight steps of the bit-reversed CRC-32
		// polynomial, so the loop below can handle a byte at a time.
		for (uint32_t i = 0; i < 256; i++) {
			uint32_t c = i;
			for (int k = 0; k < 8; k++) {
				c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
			}
			table[i] = c;
		}
	}
	uint32_t c = 0xffffffffu;
	for (size_t i = 0; i < n; i++) {
		c = table[(c ^ p[i]) & 0xff] ^ (c >> 8);
	}
	return c ^ 0xffffffffu;
}

static void png_chunk(bytes_t &b, const char *type, const bytes_t &body) {
	bytes_put_u32_be(b, (uint32_t)body.size());
	// Taken after the length is written, because the CRC covers the type and body but not the
	// length.
	size_t start = b.size();
	bytes_put_str(b, type, 4);
	b.insert(b.end(), body.begin(), body.end());
	bytes_put_u32_be(b, png_crc(b.data() + start, b.size() - start));
}

bytes_t png_write_rgba(uint32_t width, uint32_t height, const std::vector<uint8_t> &rgba) {
	if (width == 0 || height == 0 || rgba.size() != (size_t)width * height * 4) {
		writer_fail("png: %ux%u pixels need %zu bytes, have %zu", width, height, (size_t)width * height * 4,
			rgba.size());
	}
	// Each row starts with filter type 0.
	bytes_t raw;
	for (uint32_t y = 0; y < height; y++) {
		raw.push_back(0);
		raw.insert(raw.end(), rgba.begin() + (size_t)y * width * 4, rgba.begin() + (size_t)(y + 1) * width * 4);
	}
	// A zlib stream of stored blocks.
	bytes_t z = {0x78, 0x01};
	for (size_t at = 0; at < raw.size() || at == 0; at += PNG_STORED_MAX) {
		size_t n = raw.size() - at < PNG_STORED_MAX ? raw.size() - at : PNG_STORED_MAX;
		// The first byte is 1 only on the last block: 70000 raw bytes give 65535 with 0, then 4465
		// with 1.
		z.push_back(at + n == raw.size() ? 1 : 0);
		bytes_put_u16_le(z, (uint16_t)n);
		// Deflate wants the length again with its bits inverted.
		bytes_put_u16_le(z, (uint16_t)~n);
		z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
	}
	// Adler-32 of the uncompressed bytes, filter bytes included but block headers not.
	uint32_t a = 1, s = 0;
	for (uint8_t v : raw) {
		a = (a + v) % 65521;
		s = (s + a) % 65521;
	}
	bytes_put_u32_be(z, s << 16 | a);

	bytes_t b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
	bytes_t header;
	bytes_put_u32_be(header, width);
	bytes_put_u32_be(header, height);
	header.push_back(8); // bits per channel
	header.push_back(6); // RGBA
	header.push_back(0);
	header.push_back(0);
	header.push_back(0);
	png_chunk(b, "IHDR", header);
	png_chunk(b, "IDAT", z);
	png_chunk(b, "IEND", bytes_t());
	return b;
}
