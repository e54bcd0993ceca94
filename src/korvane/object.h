/*
 * Describes how PRM models lie in memory: the primitive records, and the object that carries them
 * with its vertices, normals and matrix. The 16-bit type at the start of a record decides how the
 * bytes after it are laid out and how far on the next record begins. Code that walks an object's
 * primitives reads the type, takes the length from prm_primitive_size, copies the record into the
 * union and steps on by that length. Changes made to the copy reach the object only when it is
 * written back to the same place.
 */
#ifndef OBJECT_H
#define OBJECT_H

#include <stddef.h>
#include <stdint.h>

#include "render.h"
#include "types.h"

// Primitive types of PRM models. Types 0, 9 and above 23 do not exist.
enum {
	PRM_TYPE_F3 = 1,
	PRM_TYPE_FT3 = 2,
	PRM_TYPE_F4 = 3,
	PRM_TYPE_FT4 = 4,
	PRM_TYPE_G3 = 5,
	PRM_TYPE_GT3 = 6,
	PRM_TYPE_G4 = 7,
	PRM_TYPE_GT4 = 8,
	PRM_TYPE_SPRITE_TOP = 10,
	PRM_TYPE_SPRITE_BOTTOM = 11,
	// Types 12 to 19 repeat types 1 to 8 with normals added, in the same order and 11 higher: FT4
	// is 4 and NFT4 is 15.
	PRM_TYPE_NF3 = 12,
	PRM_TYPE_NFT3 = 13,
	PRM_TYPE_NF4 = 14,
	PRM_TYPE_NFT4 = 15,
	PRM_TYPE_NG3 = 16,
	PRM_TYPE_NGT3 = 17,
	PRM_TYPE_NG4 = 18,
	PRM_TYPE_NGT4 = 19,
	PRM_TYPE_POINTS3 = 20,
	PRM_TYPE_DIRECTION = 21,
	PRM_TYPE_POINT = 22,
	PRM_TYPE_POINT_DIRECTION = 23,
	// One past the highest type, so a table of this length can be indexed by type directly, with
	// slots 0 and 9 unused.
	PRM_TYPES_MAX = 24,
};

// The in-memory primitive records. They lie packed one after another in
// bump memory, each as long as its type's record, so they are read and
// written with memcpy (prm_primitive_get / prm_primitive_set), never in
// place. Colours carry alpha 255; textures are renderer texture indices.
typedef struct { uint16_t type, flags; } prm_header_t;
typedef struct { uint8_t u, v; } prm_uv_t;

// Type, flags and three coords end at byte 10, so pad1 brings the colour to byte 12. In prm_nf3_t
// the normal fills that gap.
typedef struct { uint16_t type, flags; uint16_t coords[3]; uint16_t pad1; rgba_t color; } prm_f3_t;
typedef struct { uint16_t type, flags; uint16_t coords[3]; uint16_t texture; uint16_t palette; uint16_t page; prm_uv_t uv[3]; uint16_t pad1; rgba_t color; } prm_ft3_t;
typedef struct { uint16_t type, flags; uint16_t coords[4]; rgba_t color; } prm_f4_t;
typedef struct { uint16_t type, flags; uint16_t coords[4]; uint16_t texture; uint16_t palette; uint16_t page; prm_uv_t uv[4]; uint16_t pad1; rgba_t color; } prm_ft4_t;
// The G records have a colour for each corner, the F records one for the whole face.
typedef struct { uint16_t type, flags; uint16_t coords[3]; uint16_t pad1; rgba_t color[3]; } prm_g3_t;
typedef struct { uint16_t type, flags; uint16_t coords[3]; uint16_t texture; uint16_t palette; uint16_t page; prm_uv_t uv[3]; uint16_t pad1; rgba_t color[3]; } prm_gt3_t;
typedef struct { uint16_t type, flags; uint16_t coords[4]; rgba_t color[4]; } prm_g4_t;
typedef struct { uint16_t type, flags; uint16_t coords[4]; uint16_t texture; uint16_t palette; uint16_t page; prm_uv_t uv[4]; uint16_t pad1; rgba_t color[4]; } prm_gt4_t;
// Serves both sprite types, so the type field has to be read to tell top from bottom.
typedef struct { uint16_t type, flags; uint16_t coord; int16_t width; int16_t height; uint16_t texture; rgba_t color; } prm_sprite_t;
typedef struct { uint16_t type, flags; uint16_t coords[3]; uint16_t normal; rgba_t color; } prm_nf3_t;
typedef struct { uint16_t type, flags; uint16_t coords[3]; uint16_t normal; uint16_t texture; uint16_t palette; uint16_t page; prm_uv_t uv[3]; rgba_t color; } prm_nft3_t;
typedef struct { uint16_t type, flags; uint16_t coords[4]; uint16_t normal; uint16_t pad1; rgba_t color; } prm_nf4_t;
typedef struct { uint16_t type, flags; uint16_t coords[4]; uint16_t normal; uint16_t texture; uint16_t palette; uint16_t page; prm_uv_t uv[4]; rgba_t color; } prm_nft4_t;
// Normals follow the colours: one per corner here, a single one in the NF records.
typedef struct { uint16_t type, flags; uint16_t coords[3]; uint16_t normals[3]; rgba_t color[3]; } prm_ng3_t;
typedef struct { uint16_t type, flags; uint16_t coords[3]; uint16_t normals[3]; uint16_t texture; uint16_t palette; uint16_t page; prm_uv_t uv[3]; rgba_t color[3]; } prm_ngt3_t;
typedef struct { uint16_t type, flags; uint16_t coords[4]; uint16_t normals[4]; rgba_t color[4]; } prm_ng4_t;
// The file holds three uv pairs only; the fourth is zero.
typedef struct { uint16_t type, flags; uint16_t coords[4]; uint16_t normals[4]; uint16_t texture; uint16_t palette; uint16_t page; prm_uv_t uv[4]; uint16_t value; rgba_t color[4]; } prm_ngt4_t;
// Holds its points as full vectors instead of 16-bit coords, which makes it 44 bytes long.
typedef struct { uint16_t type, flags; vec3_t points[3]; rgba_t color; } prm_points3_t;
typedef struct { uint16_t type, flags; vec3_t direction; rgba_t color; } prm_direction_t;
typedef struct { uint16_t type, flags; vec3_t point; rgba_t color; uint16_t values[2]; } prm_point_t;
typedef struct { uint16_t type, flags; vec3_t point; vec3_t direction; rgba_t color; uint16_t values[4]; } prm_point_direction_t;

// Has room for a record of any type. Its size is that of the largest member, 52 bytes for
// prm_ngt4_t, so sizeof the union is not the step between packed records: after an F3 the next one
// starts 16 bytes on. Every member begins with type and flags, which is why header.type can be
// read before the type is known.
typedef union {
	prm_header_t header;
	prm_f3_t f3;
	prm_ft3_t ft3;
	prm_f4_t f4;
	prm_ft4_t ft4;
	prm_g3_t g3;
	prm_gt3_t gt3;
	prm_g4_t g4;
	prm_gt4_t gt4;
	prm_sprite_t sprite;
	prm_nf3_t nf3;
	prm_nft3_t nft3;
	prm_nf4_t nf4;
	prm_nft4_t nft4;
	prm_ng3_t ng3;
	prm_ngt3_t ngt3;
	prm_ng4_t ng4;
	prm_ngt4_t ngt4;
	prm_points3_t points3;
	prm_direction_t direction;
	prm_point_t point;
	prm_point_direction_t point_direction;
} prm_primitive_t;

// Records are copied as raw bytes, so their lengths are pinned here: a new field or a resized
// vec3_t or rgba_t stops the build. For prm_f3_t the sum is 4 + 6 + 2 + 4 = 16.
static_assert(sizeof(prm_f3_t) == 16 && sizeof(prm_ft3_t) == 28 && sizeof(prm_f4_t) == 16 && sizeof(prm_ft4_t) == 32);
static_assert(sizeof(prm_g3_t) == 24 && sizeof(prm_gt3_t) == 36 && sizeof(prm_g4_t) == 28 && sizeof(prm_gt4_t) == 44);
static_assert(sizeof(prm_sprite_t) == 16 && sizeof(prm_nf3_t) == 16 && sizeof(prm_nft3_t) == 28);
static_assert(sizeof(prm_nf4_t) == 20 && sizeof(prm_nft4_t) == 32 && sizeof(prm_ng3_t) == 28 && sizeof(prm_ngt3_t) == 40);
static_assert(sizeof(prm_ng4_t) == 36 && sizeof(prm_ngt4_t) == 52 && sizeof(prm_points3_t) == 44);
static_assert(sizeof(prm_direction_t) == 20 && sizeof(prm_point_t) == 24 && sizeof(prm_point_direction_t) == 40);

#define OBJECT_NAME_LEN 16

typedef struct object_t {
	char name[OBJECT_NAME_LEN + 1];  // kept zero-terminated
	mat4_t mat;
	int16_t vertices_len;
	vec3_t *vertices;
	int16_t normals_len;
	vec3_t *normals;
	int16_t primitives_len;
	// A walk has to test for a size of 0 before stepping on, or it would stay on the same record
	// for ever.
	uint8_t *primitives;  // packed records, walked by prm_primitive_size
	vec3_t origin;
	uint32_t flags;
	int16_t header_value;
	float radius;
	struct object_t *next;
} object_t;

// Bytes of a loaded record of the type; 0 for a type that does not exist.
uint32_t prm_primitive_size(uint16_t type);
// Copies the record at p out of, or back into, the packed sequence.
prm_primitive_t prm_primitive_get(const uint8_t *p);
// An edited record must keep its length, because the next one follows directly: an F3 of 16 bytes
// cannot become a G3 of 24 in place.
void prm_primitive_set(uint8_t *p, const prm_primitive_t *prm);

object_t *object_load_prm(const char *path, texture_list_t tl);
void object_render(object_t *object, mat4_t *mat);

#endif
