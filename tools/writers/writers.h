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

// Sound bank (.vb): 16-byte ADPCM blocks. One history runs across the whole
// file, as the game's decoder keeps it, so a file is written with one
// encoder from its first block to its last.
typedef struct {
	int32_t h1;
	int32_t h2;
} vb_encoder_t;

#define VB_BLOCK_SAMPLES 28
#define VB_FLAG_END 1
#define VB_FLAG_START 4

// One block of 28 samples with the filter and shift that fit them best.
void vb_put_block(bytes_t &b, vb_encoder_t &enc, const int16_t samples[VB_BLOCK_SAMPLES], uint8_t flags);
// One sound as a region (start flag on its first block, end flag on its
// last), padded with silence to whole blocks.
void vb_put_sound(bytes_t &b, vb_encoder_t &enc, const std::vector<int16_t> &samples);
// Silent blocks outside any region.
void vb_put_gap(bytes_t &b, vb_encoder_t &enc, uint32_t blocks);
// What the game's decoder makes of a block, for the encoder's search and for
// checking round trips.
void vb_decode_block(const uint8_t block[16], vb_encoder_t &dec, int16_t out[VB_BLOCK_SAMPLES]);

// ZEA music (.zea), big-endian: file header, then frames of 5120 samples per
// channel (the last one shorter).
void zea_put_header(bytes_t &b, uint32_t samples_per_channel);
void zea_put_frame_header(bytes_t &b, uint32_t channels, uint32_t rate, uint32_t fsamples, uint32_t frame_size);
// A whole file from interleaved samples.
void zea_put_file(bytes_t &b, const std::vector<int16_t> &interleaved, uint32_t channels, uint32_t rate);
// dequant[sf][code] of the format, computed from its definition.
int32_t zea_dequant_value(uint32_t sf, uint32_t code);
