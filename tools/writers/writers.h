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

// Ends the generator with a message: a writer was asked for something its
// format cannot hold.
[[noreturn]] void writer_fail(const char *format, ...) __attribute__((format(printf, 1, 2)));

// TIM pictures. A colour word holds 5 bits each of red (bits 0-4), green
// (5-9) and blue (10-14) and a flag (bit 15); 0x0000 is transparent.
uint16_t tim_colour(uint8_t r, uint8_t g, uint8_t b);
// Mode 2: width x height colour words, row by row.
bytes_t tim_write_direct(uint16_t width, uint16_t height, const std::vector<uint16_t> &words);
// Modes 8 (4-bit indices, width a multiple of 4) and 9 (8-bit indices,
// width a multiple of 2): one palette row and width x height indices.
bytes_t tim_write_paletted(uint32_t mode, uint16_t width, uint16_t height,
	const std::vector<uint16_t> &palette, const std::vector<uint8_t> &indices);

// The LZ stream of CMP archives: literals and copies from absolute window
// positions, ended by the end token and padded to a byte.
bytes_t lz_encode(const bytes_t &data);
// A CMP archive of the files, compressed with lz_encode.
bytes_t cmp_write(const std::vector<bytes_t> &files);

// PRM models. Every field starts at 0, so that a record made field by field
// writes the same bytes on every run. One primitive, in file terms; each type writes the fields its
// record has. values[] are the record's further 16-bit words in file order
// (ignored words, the value of type 19, the words of types 22 and 23).
struct prm_write_primitive_t {
	uint16_t type = 0;
	uint16_t flags = 0;
	uint16_t vertices[4] = {};
	uint16_t normals[4] = {};
	uint16_t texture = 0;
	uint16_t palette = 0;
	uint16_t page = 0;
	uint8_t uv[4][2] = {};
	uint16_t values[4] = {};
	int16_t width = 0;
	int16_t height = 0;
	uint8_t colours[4][4] = {};
	int32_t points[3][3] = {};
	int16_t direction[3] = {};
};

struct prm_write_object_t {
	std::string name;
	std::vector<std::vector<int16_t>> vertices;  // x, y, z each
	std::vector<std::vector<int16_t>> normals;
	std::vector<prm_write_primitive_t> primitives;
	uint32_t flags = 0;
	int16_t header_value = 0;
	int32_t origin[3] = {};
};

// File bytes of a record of the type (0 for a type that does not exist).
uint32_t prm_write_record_size(uint16_t type);
bytes_t prm_write(const std::vector<prm_write_object_t> &objects);

// Save file (big-endian, 1332 bytes): the record with its built-in
// defaults; tests patch single fields at their offsets.
bytes_t save_file_default(void);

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

// ZEA music (.zea), big-endian: file header, then frames of 5120 samples per
// channel (the last one shorter).
void zea_put_header(bytes_t &b, uint32_t samples_per_channel);
void zea_put_frame_header(bytes_t &b, uint32_t channels, uint32_t rate, uint32_t fsamples, uint32_t frame_size);
// A whole file from interleaved samples.
void zea_put_file(bytes_t &b, const std::vector<int16_t> &interleaved, uint32_t channels, uint32_t rate);
// dequant[sf][code] of the format, computed from its definition.
int32_t zea_dequant_value(uint32_t sf, uint32_t code);

// Track files (big-endian, no header): the tile library (.ttf, 42-byte
// records of 21 tile numbers, the first 16 a 4 x 4 grid row by row, the
// rest written 0), vertices (.trv, 16 bytes), faces (.trf, 20 bytes) and
// sections (.trs, 156 bytes).
#define TRACK_WRITE_TTF_TILES 21

struct track_write_tiles_t {
	int16_t tiles[16];  // entry k * 4 + j: column j, row k
};

struct track_write_vertex_t {
	int32_t xyz[3];
};

struct track_write_face_t {
	int16_t vertices[4];
	int16_t normal[3];  // units of 1/4096
	uint8_t texture;
	uint8_t flags;
	uint8_t colour[3];
};

struct track_write_section_t {
	int32_t junction;  // -1 for none
	int32_t prev;
	int32_t next;
	int32_t centre[3];
	int16_t version;   // the game reads only 8
	int16_t face_start;
	int16_t face_count;
	uint16_t flags;
	int16_t num;
};

bytes_t track_write_tiles(const std::vector<track_write_tiles_t> &records);
bytes_t track_write_vertices(const std::vector<track_write_vertex_t> &vertices);
bytes_t track_write_faces(const std::vector<track_write_face_t> &faces);
bytes_t track_write_sections(const std::vector<track_write_section_t> &sections);

// WAV files (RIFF WAVE, little-endian): a format chunk and a data chunk.
#define WAV_FORMAT_PCM 1
#define WAV_FORMAT_FLOAT 3
bytes_t wav_write_raw(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, const bytes_t &data);
// 16-bit PCM from interleaved samples.
bytes_t wav_write(uint32_t rate, uint16_t channels, const std::vector<int16_t> &interleaved);

// PNG pictures: 8-bit RGBA rows, stored (uncompressed) in the zlib stream.
bytes_t png_write_rgba(uint32_t width, uint32_t height, const std::vector<uint8_t> &rgba);

#endif
