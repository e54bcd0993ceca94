/*
 * Appends integers, floats and fixed-length text to a byte vector in a chosen byte order, and puts
 * a finished vector on disk. Shifts pick out the integer bytes, so the output does not depend on
 * the host's own byte order. A failed write or a call to writer_fail ends the process with status
 * 1.
 */
#include "writers.h"

#include <filesystem>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

void bytes_put_u8(bytes_t &b, uint8_t v) {
	b.push_back(v);
}

void bytes_put_u16_le(bytes_t &b, uint16_t v) {
	b.push_back((uint8_t)v);
	b.push_back((uint8_t)(v >> 8));
}

void bytes_put_u16_be(bytes_t &b, uint16_t v) {
	b.push_back((uint8_t)(v >> 8));
	b.push_back((uint8_t)v);
}

void bytes_put_u32_le(bytes_t &b, uint32_t v) {
	for (int i = 0; i < 4; i++) {
		b.push_back((uint8_t)(v >> (8 * i)));
	}
}

void bytes_put_u32_be(bytes_t &b, uint32_t v) {
	for (int i = 3; i >= 0; i--) {
		b.push_back((uint8_t)(v >> (8 * i)));
	}
}

void bytes_put_f32_be(bytes_t &b, float v) {
	uint32_t u;
	// Copies the bit pattern rather than converting the number: 0.5f goes out as 3f 00 00 00.
	memcpy(&u, &v, 4);
	bytes_put_u32_be(b, u);
}

void bytes_put_str(bytes_t &b, const char *s, size_t field_len) {
	// Longer text is cut and shorter text filled with zeros, so text that fills its field has no
	// terminator.
	size_t n = strlen(s);
	for (size_t i = 0; i < field_len; i++) {
		b.push_back(i < n ? (uint8_t)s[i] : 0);
	}
}

void bytes_write_file(const std::string &path, const bytes_t &b) {
	std::filesystem::path p(path);
	if (p.has_parent_path()) {
		std::filesystem::create_directories(p.parent_path());
	}
	// The result of fclose counts too, since buffered bytes may fail to reach the disk only then.
	FILE *f = fopen(path.c_str(), "wb");
	// An empty vector may hold no buffer at all: write nothing then.
	if (!f || (!b.empty() && fwrite(b.data(), 1, b.size(), f) != b.size()) || fclose(f) != 0) {
		fprintf(stderr, "korvane-mkdata: cannot write %s\n", path.c_str());
		exit(1);
	}
}

void writer_fail(const char *format, ...) {
	va_list args;
	va_start(args, format);
	fprintf(stderr, "korvane-mkdata: ");
	vfprintf(stderr, format, args);
	fprintf(stderr, "\n");
	va_end(args);
	exit(1);
}
