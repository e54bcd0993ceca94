#ifndef WRITERS_H
#define WRITERS_H

// Writers of the game's file formats, one file each under tools/writers/,
// used by the data generator (tools/mkdata.cpp) and by the tests' fixtures.
// Each writer appends to a byte vector; nothing here depends on the game.

#include <stdint.h>
#include <string>
#include <vector>

typedef std::vector<uint8_t> bytes_t;

void bytes_put_u8(bytes_t &b, uint8_t v);
void bytes_put_u16_le(bytes_t &b, uint16_t v);
void bytes_put_u16_be(bytes_t &b, uint16_t v);
void bytes_put_u32_le(bytes_t &b, uint32_t v);
void bytes_put_u32_be(bytes_t &b, uint32_t v);
void bytes_put_f32_be(bytes_t &b, float v);
void bytes_put_str(bytes_t &b, const char *s, size_t field_len);

// Writes the bytes to a file, creating the folders above it; aborts the
// generator with a message on failure.
void bytes_write_file(const std::string &path, const bytes_t &b);

// Save file (big-endian, 1332 bytes): the record with its built-in
// defaults; tests patch single fields at their offsets.
bytes_t save_file_default(void);

#endif
