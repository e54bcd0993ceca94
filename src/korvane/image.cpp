/*
 * Turns TIM pictures and LZ-packed CMP archives into renderer textures, with temp memory as the
 * working space in between. A file is read whole, decoded into an image_t, handed to the renderer
 * and freed, so that just the texture number remains. For archives, cmp_load unpacks the entries
 * as one stream, and each entry then becomes a texture either from its own bytes or from an HD
 * file picked by a static table. Sizes read from files are checked in 64-bit arithmetic before
 * memory is taken or pixels are read, and a mismatch ends the program through die with the name of
 * the file or entry.
 */
#include "korvane/image.h"

#include <stdio.h>
#include <string.h>

#include "flavour.h"
#include "korvane/main_menu.h"
#include "mem.h"
#include "platform.h"
#include "port/launcher.h"
#include "utils.h"

// Whether a picture of that size fits in the memory still left.
static bool image_fits(uint64_t width, uint64_t height) {
	// Each side is limited before the multiplication, so an absurd side is refused before it can
	// enter the product.
	if (width > MEM_HUNK_BYTES || height > MEM_HUNK_BYTES) {
		return false;
	}
	uint64_t bytes = sizeof(image_t) + width * height * sizeof(rgba_t);
	// The need is rounded up to a multiple of 8 before the comparison, for example 20 bytes to 24.
	// The test is strict, so a picture that would use up the room exactly is refused too.
	return ((bytes + 7) & ~(uint64_t)7) < mem_room();
}

image_t *image_new(int32_t width, int32_t height) {
	// Negative sides count as 0 here just to keep the product defined; the test below then ends
	// the program with the sides as they were given.
	uint64_t bytes = sizeof(image_t) + (uint64_t)(width < 0 ? 0 : width) * (uint64_t)(height < 0 ? 0 : height) * sizeof(rgba_t);
	if (width < 0 || height < 0 || !image_fits((uint64_t)width, (uint64_t)height)) {
		die("Picture of %d x %d pixels does not fit in memory", width, height);
	}
	image_t *image = (image_t *)mem_temp_alloc((uint32_t)bytes);
	image->width = width;
	image->height = height;
	image->pixels = (rgba_t *)(image + 1);
	return image;
}

// Whether the linear pixel range of a width x height rectangle starting at
// index start lies inside the picture.
static bool image_range_inside(const image_t *image, int64_t start, int32_t width, int32_t height) {
	// An empty rectangle touches no pixel, so it passes whatever its start is.
	if (width <= 0 || height <= 0) {
		return true;
	}
	// The end is one past the last pixel. In a picture 10 wide, a 3 x 2 rectangle from index 12
	// ends at 12 + 10 + 3 = 25. Only the linear range is tested, so a row may run over the right
	// edge into the next one.
	int64_t end = start + (int64_t)(height - 1) * image->width + width;
	return start >= 0 && end <= (int64_t)image->width * image->height;
}

void image_blit(const image_t *src, image_t *dst, int32_t src_x, int32_t src_y,
	int32_t width, int32_t height, int32_t dst_x, int32_t dst_y) {
	// Leaving early also keeps a negative width away from memcpy, where it would turn into a huge
	// unsigned size.
	if (width <= 0 || height <= 0) {
		return;
	}
	int64_t src_start = src_x + (int64_t)src_y * src->width;
	int64_t dst_start = dst_x + (int64_t)dst_y * dst->width;
	if (!image_range_inside(src, src_start, width, height) || !image_range_inside(dst, dst_start, width, height)) {
		die("Blit of %d x %d pixels from (%d, %d) to (%d, %d) reaches outside a %d x %d or %d x %d picture",
			width, height, src_x, src_y, dst_x, dst_y, src->width, src->height, dst->width, dst->height);
	}
	const rgba_t *s = src->pixels + src_start;
	rgba_t *d = dst->pixels + dst_start;
	for (int32_t y = 0; y < height; y++) {
		// Each side steps on by its own picture's width. memcpy needs separate memory, so the two
		// rectangles must not overlap within one picture.
		memcpy(d, s, width * sizeof(rgba_t));
		s += src->width;
		d += dst->width;
	}
}

static rgba_t tim_colour(uint16_t word, bool black_transparent) {
	rgba_t c = {
		(uint8_t)((word & 0x1f) << 3),
		(uint8_t)(((word >> 5) & 0x1f) << 3),
		(uint8_t)(((word >> 10) & 0x1f) << 3),
		255,
	};
	// The word 0 is transparent in either case. Masking off the top bit lets 0x8000 count as black
	// too; without the flag it stays opaque black.
	if (word == 0 || (black_transparent && (word & 0x7fff) == 0)) {
		c.a = 0;
	}
	return c;
}

// Walks the file with p as the offset of the picture block: byte 8 without a palette, otherwise
// just behind the colours. Each part is checked against len before it is read. The returned
// picture is a separate block that the caller frees, so data may be freed right afterwards.
image_t *tim_decode(const uint8_t *data, uint32_t len, bool black_transparent, const char *name) {
	if (len < 8) {
		die("TIM file %s ends inside its header (%u bytes)", name, len);
	}
	uint32_t mode = get_u32_le(data + 4);
	if (mode != TIM_MODE_DIRECT_16 && mode != TIM_MODE_PALETTE_4 && mode != TIM_MODE_PALETTE_8) {
		die("TIM file %s has the unsupported mode %u", name, mode);
	}

	// Indices at or above the palette's count pick transparent black.
	rgba_t palette[TIM_PALETTE_MAX] = {};
	uint64_t p = 8;
	if (mode != TIM_MODE_DIRECT_16) {
		if (len < 20) {
			die("TIM file %s ends inside its palette header (%u bytes)", name, len);
		}
		uint32_t colours = get_u16_le(data + 16);
		// With 16 colours the picture block starts at 20 + 32 = 52 and its pixels at 64.
		p = 20 + 2 * (uint64_t)colours;
		if (p > len) {
			die("TIM file %s declares %u palette colours but holds %u bytes", name, colours, len);
		}
		// Colours past TIM_PALETTE_MAX are not stored, but p has already stepped over them.
		for (uint32_t i = 0; i < colours && i < TIM_PALETTE_MAX; i++) {
			palette[i] = tim_colour(get_u16_le(data + 20 + 2 * i), black_transparent);
		}
	}

	if (p + 12 > len) {
		die("TIM file %s ends inside its picture header (%u bytes)", name, len);
	}
	// The file gives the width in 16-bit words, not pixels: 16 words are 64 pixels at 4 bits, 32
	// at 8 bits and 16 in direct colour.
	uint32_t words_wide = get_u16_le(data + p + 8);
	uint32_t height = get_u16_le(data + p + 10);
	if (p + 12 + 2 * (uint64_t)words_wide * height > len) {
		die("TIM file %s declares %u x %u pixel words but holds %u bytes", name, words_wide, height, len);
	}
	uint32_t per_word = mode == TIM_MODE_PALETTE_4 ? 4 : mode == TIM_MODE_PALETTE_8 ? 2 : 1;
	uint32_t width = words_wide * per_word;
	// image_new would refuse the picture as well, but without naming the file.
	if (!image_fits(width, height)) {
		die("TIM file %s holds a picture of %u x %u pixels, more than memory holds", name, width, height);
	}
	image_t *image = image_new((int32_t)width, (int32_t)height);

	const uint8_t *src = data + p + 12;
	rgba_t *dst = image->pixels;
	// Two 16-bit factors give at most 65535 * 65535, which still fits in 32 bits.
	uint32_t words = words_wide * height;
	// Each step takes one word and writes per_word pixels, which adds up to width * height. At 4
	// bits the low half of a byte is the left pixel: 0x21 gives palette entry 1, then 2.
	for (uint32_t i = 0; i < words; i++, src += 2) {
		if (mode == TIM_MODE_DIRECT_16) {
			*dst++ = tim_colour(get_u16_le(src), black_transparent);
		} else if (mode == TIM_MODE_PALETTE_8) {
			*dst++ = palette[src[0]];
			*dst++ = palette[src[1]];
		} else {
			*dst++ = palette[src[0] & 15];
			*dst++ = palette[src[0] >> 4];
			*dst++ = palette[src[1] & 15];
			*dst++ = palette[src[1] >> 4];
		}
	}
	return image;
}

// Read position in a packed stream, counted in bits. The counts are 64-bit because a 32-bit byte
// length times 8 can exceed 32 bits.
typedef struct {
	const uint8_t *data;
	uint64_t bits_len;
	uint64_t bit;
	const char *name;
} lz_bits_t;

// Reads count bits, highest bit of each byte first, after checking that they are all there. From
// the byte 0xa5 (10100101), reading 1 bit gives 1 and the next 3 bits give 010 = 2.
static uint32_t lz_read(lz_bits_t *bits, uint32_t count) {
	if (bits->bit + count > bits->bits_len) {
		die("CMP stream of %s runs past the end of the file", bits->name);
	}
	uint32_t value = 0;
	for (uint32_t i = 0; i < count; i++, bits->bit++) {
		value = (value << 1) | ((bits->data[bits->bit >> 3] >> (7 - (bits->bit & 7))) & 1);
	}
	return value;
}

// Destination of the unpacker plus the ring of its latest bytes, from which copy tokens read.
typedef struct {
	uint8_t window[CMP_WINDOW_BYTES];
	uint32_t window_pos;
	uint8_t *dst;
	uint32_t dst_len;
	uint32_t out;
	const char *name;
} lz_output_t;

// Literals and copies both go through here, so the output and the window stay in step and the
// bound on dst holds for either kind.
static void lz_put(lz_output_t *o, uint8_t byte) {
	if (o->out >= o->dst_len) {
		die("CMP stream of %s unpacks to more than the %u bytes its header declares", o->name, o->dst_len);
	}
	o->dst[o->out++] = byte;
	o->window[o->window_pos] = byte;
	o->window_pos = (o->window_pos + 1) % CMP_WINDOW_BYTES;
}

// A token starts with one flag bit: 1 is followed by a literal byte, 0 by a 13-bit window position
// and, unless that is 0, a 4-bit length. Running out of input or output ends the program, so a
// return means that dst is filled exactly.
void cmp_unpack(const uint8_t *src, uint32_t src_len, uint8_t *dst, uint32_t dst_len, const char *name) {
	lz_bits_t bits = {src, (uint64_t)src_len * 8, 0, name};
	// The window is cleared, so a copy from a position never written yields
	// zeros.
	lz_output_t o = {{}, 1, dst, dst_len, 0, name};

	for (;;) {
		if (lz_read(&bits, 1)) {
			lz_put(&o, (uint8_t)lz_read(&bits, 8));
			continue;
		}
		// 13 bits reach each of the 8192 window slots. The position is a slot number, not a
		// distance back from the write position.
		uint32_t pos = lz_read(&bits, 13);
		// Position 0 marks the end of the stream, so a copy cannot start there; writing
		// accordingly begins at slot 1.
		if (pos == 0) {
			break;
		}
		// One byte at a time: a copy that reaches the write position repeats
		// what it has just written.
		uint32_t len = lz_read(&bits, 4) + 3;
		// Lengths run from 3 to 18. After a literal A in slot 1, a copy of 4 from position 1 reads
		// slots 1 to 4, each filled just before it is read, and yields AAAA.
		for (uint32_t i = 0; i < len; i++) {
			lz_put(&o, o.window[(pos + i) % CMP_WINDOW_BYTES]);
		}
	}
	if (o.out != dst_len) {
		die("CMP stream of %s unpacks to %u bytes where its header declares %u", name, o.out, dst_len);
	}
}

cmp_t *cmp_load(const char *path) {
	uint32_t len = 0;
	uint8_t *file = platform_require_asset_file(path, &len);
	if (len < 4) {
		die("CMP file %s ends inside its header (%u bytes)", path, len);
	}
	uint32_t count = get_u32_le(file);
	// Computed in 64 bits so that a huge count cannot wrap round and pass the check, which must
	// come before the loop reads the sizes.
	uint64_t header = 4 + 4 * (uint64_t)count;
	if (header > len) {
		die("CMP file %s declares %u entries but holds %u bytes", path, count, len);
	}
	uint64_t total = 0;
	for (uint32_t i = 0; i < count; i++) {
		total += get_u32_le(file + 4 + 4 * i);
	}
	// A copy token of 18 bits gives at most 18 bytes: no stream unpacks to
	// more than 8 bytes per byte it holds.
	if (total > 8 * (uint64_t)(len - header)) {
		die("CMP file %s declares %llu bytes, more than its %u bytes of stream can hold", path,
			(unsigned long long)total, len - (uint32_t)header);
	}
	uint64_t bytes = sizeof(cmp_t) + (uint64_t)count * (sizeof(uint8_t *) + sizeof(uint32_t)) + total;
	// This limit comes before the narrowing of bytes, total and the offsets to 32 bits.
	if (bytes >= MEM_HUNK_BYTES) {
		die("CMP file %s unpacks to %llu bytes, more than memory holds", path, (unsigned long long)total);
	}

	cmp_t *cmp = (cmp_t *)mem_temp_alloc((uint32_t)bytes);
	cmp->len = count;
	// The pointers come directly behind the record and the smaller sizes after them, so that the
	// pointers stay aligned without padding.
	cmp->entries = (uint8_t **)(cmp + 1);
	cmp->sizes = (uint32_t *)(cmp->entries + count);
	uint8_t *data = (uint8_t *)(cmp->sizes + count);
	uint32_t offset = 0;
	// Entries lie end to end: sizes 100, 40 and 60 start at 0, 100 and 140. An empty entry shares
	// its address with the next one.
	for (uint32_t i = 0; i < count; i++) {
		cmp->sizes[i] = get_u32_le(file + 4 + 4 * i);
		cmp->entries[i] = data + offset;
		offset += cmp->sizes[i];
	}
	// One stream covers the whole archive, so entries cannot be unpacked singly and a copy may
	// reach back into an earlier entry.
	cmp_unpack(file + header, len - (uint32_t)header, data, (uint32_t)total, path);
	// The file was allocated before the archive and goes first, so the temp allocator has to
	// accept frees out of order.
	mem_temp_free(file);
	return cmp;
}

static image_t *image_load_tim(const char *path, bool black_transparent) {
	uint32_t len = 0;
	uint8_t *file = platform_require_asset_file(path, &len);
	image_t *image = tim_decode(file, len, black_transparent, path);
	mem_temp_free(file);
	return image;
}

// The renderer pads a picture of other than power-of-two sides in temp
// memory for its upload: one that cannot fit ends the program naming it.
static uint16_t texture_from_image(image_t *image, const char *name) {
	// A result of 0 means no extra memory is needed, and the test is skipped.
	uint64_t upload = render_texture_upload_bytes(image->width, image->height);
	if (upload && ((upload + 7) & ~(uint64_t)7) >= mem_room()) {
		die("Texture %s of %d x %d pixels needs %llu bytes for its upload, more than the %u bytes left", name,
			image->width, image->height, (unsigned long long)upload, mem_room());
	}
	uint16_t texture = render_texture_create(image->width, image->height, image->pixels);
	// The picture is used up here: callers must not touch it again, and the renderer must be
	// finished with the pixels by now.
	mem_temp_free(image);
	return texture;
}

uint16_t texture_load_tim(const char *path) {
	return texture_from_image(image_load_tim(path, false), path);
}

uint16_t texture_load_tim_semi(const char *path) {
	return texture_from_image(image_load_tim(path, true), path);
}

uint16_t texture_list_get(texture_list_t list, uint16_t index) {
	// With game_sequel_levels set, an index past the end is not stopped and gives a number beyond
	// this list's textures.
	if (index >= list.len && !game_sequel_levels) {
		die("Texture %d not in list of len %d", index, list.len);
	}
	return (uint16_t)(list.start + index);
}

#define HD "korvane/tazmornGFX/"

// Which archive entries have an HD file, as inclusive ranges; ranges of one archive do not
// overlap. The file is a format: %d takes the entry number, and a name without it serves its whole
// range. Rows other than crops leave the trailing numbers at 0.
static constexpr texture_hd_t texture_hd_chain[] = {
	{"korvane/common/alopt.cmp", 1, 1, HD "circleTazmorn_HD.tim", TEXTURE_HD_CROP, 16, -110, 128, 128, 128, 256},
	{"korvane/common/alopt.cmp", 2, 2, HD "CIRCLEREARtazmorn_HD.tim", TEXTURE_HD_CROP, 5, -94, 128, 128, 256, 256},
	{"korvane/common/alopt.cmp", 4, 5, HD "alopt.cmp.%dtazmorn_HD.tim", TEXTURE_HD_DOUBLE_SIZE},
	{"korvane/common/alopt.cmp", 8, 8, FLAVOUR_HD_SAVE_PICTURE, TEXTURE_HD_DOUBLE_HEIGHT},
	{"korvane/common/alcol.cmp", 0, 6, HD "alcol.cmp.%d.tim", TEXTURE_HD_OWN_SIZE},
	{"korvane/common/allsh.cmp", 0, 7, HD "allsh.cmp.%d.tim", TEXTURE_HD_OWN_SIZE},
	{"korvane/common/allsh.cmp", 8, 8, HD "allsh.cmp.8blue.tim", TEXTURE_HD_OWN_SIZE},
	{"korvane/common/allsh.cmp", 9, 9, HD "allsh.cmp.9tazmorn_HD.tim", TEXTURE_HD_OWN_SIZE},
	{"korvane/common/allsh.cmp", 10, 50, HD "allsh.cmp.%d.tim", TEXTURE_HD_OWN_SIZE},
	{"korvane/common/leeg.cmp", 0, 0, HD "CHROME4.tim", TEXTURE_HD_OWN_SIZE},
	{"korvane/common/SFX.cmp", 0, 3, HD "CHROME4.tim", TEXTURE_HD_OWN_SIZE},
	{"korvane/common/rescu.cmp", 2, 3, HD "rescu.cmp.%dtazmorn_HD.tim", TEXTURE_HD_DOUBLE_SIZE},
	{"korvane/common/rescu.cmp", 6, 6, HD "rescu.cmp.%dtazmorn_HD.tim", TEXTURE_HD_DOUBLE_SIZE},
	{"korvane/common/pilot.cmp", 0, 8, HD "pilot.cmp.%dtazmorn_HD.tim", TEXTURE_HD_OWN_SIZE},
	{"korvane/common/cdobj.cmp", 0, 0, HD "CD_KDXtazmorn_HD.tim", TEXTURE_HD_OWN_SIZE},
	{"korvane/common/NEG.cmp", 0, 0, HD "QUILLVAR.tim", TEXTURE_HD_OWN_SIZE},
	{"korvane/common/NEG2.cmp", 0, 0, HD "QUILLVAR_DS_R.tim", TEXTURE_HD_OWN_SIZE},
	{"korvane/common/PBAR.cmp", 0, 0, HD "QUILLVAR_DS_L.tim", TEXTURE_HD_OWN_SIZE},
	{"korvane/common/pad1.cmp", 6, 6, HD "pad1.cmp.6Tazmorn_HD.tim", TEXTURE_HD_CROP, 4, -190, 256, 144, 512, 288},
	{"korvane/textures/drfonts.cmp", 5, 6, HD "drfonts.cmp.%dtazmorn_HD.tim", TEXTURE_HD_OWN_SIZE},
	{"korvane/textures/drfonts.cmp", 9, 9, HD "drfonts.cmp.%dtazmorn_HD.tim", TEXTURE_HD_OWN_SIZE},
	{"korvane/textures/mine.cmp", 0, 1, HD "mine.cmp.%dtazmorn_HD.tim", TEXTURE_HD_OWN_SIZE},
	{"korvane/common/effects.cmp", 0, 10, HD "effects.cmp.%d.tim", TEXTURE_HD_OWN_SIZE},
};

#undef HD

// The path has to match the table's spelling exactly, including case. The row returned is static
// and stays valid.
const texture_hd_t *texture_hd_find(const char *path, int32_t entry) {
	for (const texture_hd_t &hd : texture_hd_chain) {
		if (entry >= hd.first && entry <= hd.last && strcmp(path, hd.archive) == 0) {
			return &hd;
		}
	}
	return NULL;
}

// A picture of the texture's size holding the given pixels from its first
// texel on, row after row at the texture's width; the rest is transparent.
static image_t *image_enlarged(image_t *image, int32_t width, int32_t height, const char *path) {
	// The old picture is still held at this point, so both have to fit at once.
	if (!image_fits((uint64_t)width, (uint64_t)height)) {
		die("HD file %s makes a texture of %d x %d pixels, more than memory holds", path, width, height);
	}
	image_t *large = image_new(width, height);
	uint64_t have = (uint64_t)image->width * image->height;
	uint64_t room = (uint64_t)width * height;
	memset(large->pixels, 0, room * sizeof(rgba_t));
	// The copy is linear, not row by row: 64 x 64 pixels put into 128 x 128 fill its first 32
	// rows, two source rows side by side in each.
	memcpy(large->pixels, image->pixels, (have < room ? have : room) * sizeof(rgba_t));
	mem_temp_free(image);
	return large;
}

// The path is filled before loading, so the caller can name the HD file in later errors. The
// caller owns the picture returned.
image_t *texture_hd_image(const texture_hd_t *hd, int32_t entry, char path[TEXTURE_HD_PATH_BYTES]) {
	int n = snprintf(path, TEXTURE_HD_PATH_BYTES, hd->file, entry);
	if (n < 0 || n >= TEXTURE_HD_PATH_BYTES) {
		die("HD file name of %s entry %d is too long", hd->archive, entry);
	}
	image_t *image = image_load_tim(path, false);
	switch (hd->size_rule) {
	case TEXTURE_HD_DOUBLE_SIZE:
		return image_enlarged(image, image->width * 2, image->height * 2, path);
	case TEXTURE_HD_DOUBLE_HEIGHT:
		return image_enlarged(image, image->width, image->height * 2, path);
	case TEXTURE_HD_CROP: {
		// A negative column starts in the row above: row 16, column -110 of a picture 512 wide is
		// index 8082, which is row 15, column 402.
		int64_t start = (int64_t)hd->crop_row * image->width + hd->crop_column;
		if (!image_range_inside(image, start, hd->crop_width, hd->crop_height)) {
			die("HD file %s of %d x %d pixels is too small for its crop of %d x %d", path,
				image->width, image->height, hd->crop_width, hd->crop_height);
		}
		image_t *crop = image_new(hd->crop_width, hd->crop_height);
		image_blit(image, crop, hd->crop_column, hd->crop_row, hd->crop_width, hd->crop_height, 0, 0);
		// Freed before enlarging, so that the full HD picture does not take up room alongside the
		// crop and the final one.
		mem_temp_free(image);
		return image_enlarged(crop, hd->texture_width, hd->texture_height, path);
	}
	default:
		return image;
	}
}

texture_list_t texture_list_load_cmp(const char *path) {
	// The list is just a first number and a length, so the textures below must be created in entry
	// order with no others in between.
	texture_list_t list = {render_texture_count(), 0};
	cmp_t *cmp = cmp_load(path);
	if (cmp->len > TEXTURES_MAX) {
		die("CMP file %s holds %u entries, more than %d textures", path, cmp->len, TEXTURES_MAX);
	}
	list.len = (uint16_t)cmp->len;
	for (uint32_t i = 0; i < cmp->len; i++) {
		// Names the entry in errors as archive path and number; texture_hd_image overwrites it
		// with the HD file's path.
		char key[TEXTURE_HD_PATH_BYTES];
		int n = snprintf(key, sizeof(key), "%s.%d", path, (int)i);
		if (n < 0 || n >= (int)sizeof(key)) {
			die("Archive path %s is too long", path);
		}
		const texture_hd_t *hd = launcher_enhanced ? texture_hd_find(path, (int32_t)i) : NULL;
		image_t *image = hd ? texture_hd_image(hd, (int32_t)i, key)
			: tim_decode(cmp->entries[i], cmp->sizes[i], false, key);
		texture_from_image(image, key);
	}
	mem_temp_free(cmp);
	return list;
}
