#ifndef IMAGE_H
#define IMAGE_H

#include <stdint.h>

#include "render.h"

// A decoded picture in temp memory: one block holding this record and, just
// behind it, width x height colours, row by row, top row first. Freeing the
// record with mem_temp_free frees the pixels with it.
typedef struct {
	int32_t width;
	int32_t height;
	rgba_t *pixels;
} image_t;

// A decompressed archive in temp memory: one block holding this record, the
// entry pointers and sizes, and the bytes of all entries back to back.
typedef struct {
	uint32_t len;
	uint32_t *sizes;
	uint8_t **entries;
} cmp_t;

#define CMP_WINDOW_BYTES 8192
#define TIM_PALETTE_MAX 256

enum {
	TIM_MODE_DIRECT_16 = 2,
	TIM_MODE_PALETTE_4 = 8,
	TIM_MODE_PALETTE_8 = 9,
};

image_t *image_new(int32_t width, int32_t height);

// Copies a rectangle between pictures. Starts are linear pixel indices
// (x + y * width), so a negative x reaches back into the row above; the
// whole range must lie inside both pictures.
void image_blit(const image_t *src, image_t *dst, int32_t src_x, int32_t src_y,
	int32_t width, int32_t height, int32_t dst_x, int32_t dst_y);

// Decodes a TIM file of len bytes; name is the file (or archive entry) that
// error messages show. black_transparent also makes 0x8000 transparent.
image_t *tim_decode(const uint8_t *data, uint32_t len, bool black_transparent, const char *name);

// Decodes the LZ stream of src_len bytes into exactly dst_len bytes.
void cmp_unpack(const uint8_t *src, uint32_t src_len, uint8_t *dst, uint32_t dst_len, const char *name);

cmp_t *cmp_load(const char *path);

// Textures from TIM files and archives.
uint16_t texture_load_tim(const char *path);
uint16_t texture_load_tim_semi(const char *path);
texture_list_t texture_list_load_cmp(const char *path);
uint16_t texture_list_get(texture_list_t list, uint16_t index);

// The HD replacement of one archive entry in the "Enhanced Version": the
// picture loaded from the file, prepared at the texture's size.
enum {
	TEXTURE_HD_OWN_SIZE,
	TEXTURE_HD_DOUBLE_SIZE,
	TEXTURE_HD_DOUBLE_HEIGHT,
	TEXTURE_HD_CROP,
};

typedef struct {
	const char *archive;
	int16_t first;
	int16_t last;
	const char *file;  // format of the HD file's path, given the entry number
	uint8_t size_rule;
	int16_t crop_row;
	int16_t crop_column;
	int16_t crop_width;
	int16_t crop_height;
	int16_t texture_width;
	int16_t texture_height;
} texture_hd_t;

#define TEXTURE_HD_PATH_BYTES 96

// The chain's row for an entry of the archive at path, or null.
const texture_hd_t *texture_hd_find(const char *path, int32_t entry);
// Loads and prepares the HD picture of a row; fills the HD file's path.
image_t *texture_hd_image(const texture_hd_t *hd, int32_t entry, char path[TEXTURE_HD_PATH_BYTES]);

#endif
