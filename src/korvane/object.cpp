/*
 * Loads PRM model files into a linked list of objects in hunk memory and draws single objects from
 * it. A table of record layouts drives the loading: each big-endian file record is checked and
 * rewritten as a native record, packed behind the one before. Drawing walks the same packed bytes,
 * stepping by the size the loader allocated, and turns records into triangles or sprites. Vertex
 * indices are checked while loading, and drawing relies on that.
 */
#include "korvane/object.h"

#include <string.h>

#include "korvane/image.h"
#include "korvane/main_menu.h"
#include "mem.h"
#include "platform.h"
#include "utils.h"

#define PRM_HEADER_BYTES 144
// The first 6 bytes are read as x, y and z; the other 2 are skipped.
#define PRM_VERTEX_BYTES 8
#define PRM_FIELDS_MAX 8

// How one field of a file record becomes part of the loaded record.
enum {
	PRM_FIELD_U16,       // count 16-bit words copied
	PRM_FIELD_VERTEX,    // count vertex indices, checked
	PRM_FIELD_NORMAL,    // count normal indices, checked
	PRM_FIELD_TEXTURE,   // an entry of the model's texture list
	PRM_FIELD_UV,        // count pairs of bytes
	PRM_FIELD_COLOUR,    // count colours r, g, b, ignored byte
	PRM_FIELD_VEC3_S32,  // count points of 32-bit x, y, z and 4 ignored bytes
	PRM_FIELD_VEC3_S16,  // one direction of 16-bit x, y, z
};

// file_offset counts from the start of the file record, including its 4 bytes of type and flags.
// Both offsets must fit in a byte.
typedef struct {
	uint8_t kind;
	uint8_t count;
	uint8_t file_offset;
	uint8_t mem_offset;
} prm_field_t;

// file_size is the step to the next record in the file, mem_size the step in memory. Unused field
// slots have count 0, and a mem_size of 0 marks a type without a layout.
typedef struct {
	uint8_t file_size;
	uint8_t mem_size;
	prm_field_t fields[PRM_FIELDS_MAX];
} prm_layout_t;

// A count above one may run past the named member into those behind it: two U16 at width fill
// width and the 16 bits after it. The offsets of a row add up to its file size; in GT4 the
// vertices take bytes 4 to 11, the texture 12, two words 14 to 17, the uvs 18 to 25, a word 26 and
// four colours 28 to 43, which makes 44.
#define F(kind, count, file_offset, record, member) {PRM_FIELD_##kind, count, file_offset, (uint8_t)offsetof(record, member)}

// Indexed by type; types 0 and 9 have no layout.
static constexpr prm_layout_t prm_layouts[PRM_TYPES_MAX] = {
	/* 0 */ {},
	/* F3 */ {16, sizeof(prm_f3_t), {
		F(VERTEX, 3, 4, prm_f3_t, coords), F(U16, 1, 10, prm_f3_t, pad1), F(COLOUR, 1, 12, prm_f3_t, color)}},
	/* FT3 */ {28, sizeof(prm_ft3_t), {
		F(VERTEX, 3, 4, prm_ft3_t, coords), F(TEXTURE, 1, 10, prm_ft3_t, texture), F(U16, 2, 12, prm_ft3_t, palette),
		F(UV, 3, 16, prm_ft3_t, uv), F(U16, 1, 22, prm_ft3_t, pad1), F(COLOUR, 1, 24, prm_ft3_t, color)}},
	/* F4 */ {16, sizeof(prm_f4_t), {
		F(VERTEX, 4, 4, prm_f4_t, coords), F(COLOUR, 1, 12, prm_f4_t, color)}},
	/* FT4 */ {32, sizeof(prm_ft4_t), {
		F(VERTEX, 4, 4, prm_ft4_t, coords), F(TEXTURE, 1, 12, prm_ft4_t, texture), F(U16, 2, 14, prm_ft4_t, palette),
		F(UV, 4, 18, prm_ft4_t, uv), F(U16, 1, 26, prm_ft4_t, pad1), F(COLOUR, 1, 28, prm_ft4_t, color)}},
	/* G3 */ {24, sizeof(prm_g3_t), {
		F(VERTEX, 3, 4, prm_g3_t, coords), F(U16, 1, 10, prm_g3_t, pad1), F(COLOUR, 3, 12, prm_g3_t, color)}},
	/* GT3 */ {36, sizeof(prm_gt3_t), {
		F(VERTEX, 3, 4, prm_gt3_t, coords), F(TEXTURE, 1, 10, prm_gt3_t, texture), F(U16, 2, 12, prm_gt3_t, palette),
		F(UV, 3, 16, prm_gt3_t, uv), F(U16, 1, 22, prm_gt3_t, pad1), F(COLOUR, 3, 24, prm_gt3_t, color)}},
	/* G4 */ {28, sizeof(prm_g4_t), {
		F(VERTEX, 4, 4, prm_g4_t, coords), F(COLOUR, 4, 12, prm_g4_t, color)}},
	/* GT4 */ {44, sizeof(prm_gt4_t), {
		F(VERTEX, 4, 4, prm_gt4_t, coords), F(TEXTURE, 1, 12, prm_gt4_t, texture), F(U16, 2, 14, prm_gt4_t, palette),
		F(UV, 4, 18, prm_gt4_t, uv), F(U16, 1, 26, prm_gt4_t, pad1), F(COLOUR, 4, 28, prm_gt4_t, color)}},
	/* 9 */ {},
	/* SPRITE_TOP */ {16, sizeof(prm_sprite_t), {
		F(VERTEX, 1, 4, prm_sprite_t, coord), F(U16, 2, 6, prm_sprite_t, width),
		F(TEXTURE, 1, 10, prm_sprite_t, texture), F(COLOUR, 1, 12, prm_sprite_t, color)}},
	/* SPRITE_BOTTOM */ {16, sizeof(prm_sprite_t), {
		F(VERTEX, 1, 4, prm_sprite_t, coord), F(U16, 2, 6, prm_sprite_t, width),
		F(TEXTURE, 1, 10, prm_sprite_t, texture), F(COLOUR, 1, 12, prm_sprite_t, color)}},
	/* NF3 */ {16, sizeof(prm_nf3_t), {
		F(VERTEX, 3, 4, prm_nf3_t, coords), F(NORMAL, 1, 10, prm_nf3_t, normal), F(COLOUR, 1, 12, prm_nf3_t, color)}},
	/* NFT3 */ {28, sizeof(prm_nft3_t), {
		F(VERTEX, 3, 4, prm_nft3_t, coords), F(NORMAL, 1, 10, prm_nft3_t, normal), F(TEXTURE, 1, 12, prm_nft3_t, texture),
		F(U16, 2, 14, prm_nft3_t, palette), F(UV, 3, 18, prm_nft3_t, uv), F(COLOUR, 1, 24, prm_nft3_t, color)}},
	/* NF4 */ {20, sizeof(prm_nf4_t), {
		F(VERTEX, 4, 4, prm_nf4_t, coords), F(NORMAL, 1, 12, prm_nf4_t, normal), F(U16, 1, 14, prm_nf4_t, pad1),
		F(COLOUR, 1, 16, prm_nf4_t, color)}},
	/* NFT4 */ {32, sizeof(prm_nft4_t), {
		F(VERTEX, 4, 4, prm_nft4_t, coords), F(NORMAL, 1, 12, prm_nft4_t, normal), F(TEXTURE, 1, 14, prm_nft4_t, texture),
		F(U16, 2, 16, prm_nft4_t, palette), F(UV, 4, 20, prm_nft4_t, uv), F(COLOUR, 1, 28, prm_nft4_t, color)}},
	/* NG3 */ {28, sizeof(prm_ng3_t), {
		F(VERTEX, 3, 4, prm_ng3_t, coords), F(NORMAL, 3, 10, prm_ng3_t, normals), F(COLOUR, 3, 16, prm_ng3_t, color)}},
	/* NGT3 */ {40, sizeof(prm_ngt3_t), {
		F(VERTEX, 3, 4, prm_ngt3_t, coords), F(NORMAL, 3, 10, prm_ngt3_t, normals), F(TEXTURE, 1, 16, prm_ngt3_t, texture),
		F(U16, 2, 18, prm_ngt3_t, palette), F(UV, 3, 22, prm_ngt3_t, uv), F(COLOUR, 3, 28, prm_ngt3_t, color)}},
	/* NG4 */ {36, sizeof(prm_ng4_t), {
		F(VERTEX, 4, 4, prm_ng4_t, coords), F(NORMAL, 4, 12, prm_ng4_t, normals), F(COLOUR, 4, 20, prm_ng4_t, color)}},
	/* NGT4 */ {50, sizeof(prm_ngt4_t), {
		F(VERTEX, 4, 4, prm_ngt4_t, coords), F(NORMAL, 4, 12, prm_ngt4_t, normals), F(TEXTURE, 1, 20, prm_ngt4_t, texture),
		F(U16, 2, 22, prm_ngt4_t, palette), F(UV, 3, 26, prm_ngt4_t, uv), F(U16, 1, 32, prm_ngt4_t, value),
		F(COLOUR, 4, 34, prm_ngt4_t, color)}},
	/* POINTS3 */ {56, sizeof(prm_points3_t), {
		F(VEC3_S32, 3, 4, prm_points3_t, points), F(COLOUR, 1, 52, prm_points3_t, color)}},
	/* DIRECTION */ {16, sizeof(prm_direction_t), {
		F(VEC3_S16, 1, 4, prm_direction_t, direction), F(COLOUR, 1, 12, prm_direction_t, color)}},
	/* POINT */ {28, sizeof(prm_point_t), {
		F(VEC3_S32, 1, 4, prm_point_t, point), F(COLOUR, 1, 20, prm_point_t, color), F(U16, 2, 24, prm_point_t, values)}},
	/* POINT_DIRECTION */ {40, sizeof(prm_point_direction_t), {
		F(VEC3_S32, 1, 4, prm_point_direction_t, point), F(VEC3_S16, 1, 20, prm_point_direction_t, direction),
		F(COLOUR, 1, 28, prm_point_direction_t, color), F(U16, 4, 32, prm_point_direction_t, values)}},
};

#undef F

// The table is filled by position, so a row added or dropped in the wrong place shifts those after
// it; this stops the build when these two types no longer meet their own sizes.
static_assert(prm_layouts[PRM_TYPE_NGT4].file_size == 50 && prm_layouts[PRM_TYPE_POINT_DIRECTION].file_size == 40);

// Gives the size in memory, not in the file. The result 0 means the type has no layout, and the
// loader rejects such records.
uint32_t prm_primitive_size(uint16_t type) {
	return type < PRM_TYPES_MAX ? prm_layouts[type].mem_size : 0;
}

// Copies byte by byte, so p needs no alignment. A type without a layout copies nothing and gives a
// zeroed record of type 0.
prm_primitive_t prm_primitive_get(const uint8_t *p) {
	prm_primitive_t prm = {};
	uint16_t type;
	memcpy(&type, p, sizeof(type));
	memcpy(&prm, p, prm_primitive_size(type));
	return prm;
}

// The size comes from prm, so its type must match the record stored at p; a larger one would
// overwrite the next record.
void prm_primitive_set(uint8_t *p, const prm_primitive_t *prm) {
	memcpy(p, prm, prm_primitive_size(prm->header.type));
}

typedef struct {
	const uint8_t *data;
	uint32_t len;
	uint32_t pos;
	const char *path;
	int32_t object_index;
} prm_file_t;

// Reading position after taking count records of size bytes, or an abort
// when the file ends first.
static const uint8_t *prm_take(prm_file_t *file, uint64_t count, uint64_t size, const char *what) {
	// The sum is done in 64 bits, so a large count cannot wrap around and pass. Callers reject
	// negative counts before they get here.
	if (file->pos + count * size > file->len) {
		die("PRM file %s ends inside the %s of object %d", file->path, what, file->object_index);
	}
	const uint8_t *p = file->data + file->pos;
	file->pos += (uint32_t)(count * size);
	return p;
}

static vec3_t *prm_load_vectors(prm_file_t *file, int16_t len, const char *what, float *radius) {
	const uint8_t *p = prm_take(file, len, PRM_VERTEX_BYTES, what);
	vec3_t *v = (vec3_t *)mem_hunk_alloc(len * sizeof(vec3_t));
	for (int32_t i = 0; i < len; i++, p += PRM_VERTEX_BYTES) {
		int16_t c[3] = {get_i16_be(p), get_i16_be(p + 2), get_i16_be(p + 4)};
		v[i] = vec3(c[0], c[1], c[2]);
		// The radius is the largest absolute coordinate, not a distance: the vertex (-300, 40,
		// 120) raises it to 300 if it was lower. Normals pass NULL and leave it out.
		for (int16_t x : c) {
			float a = x < 0 ? -(float)x : (float)x;
			if (radius && a > *radius) {
				*radius = a;
			}
		}
	}
	return v;
}

static void prm_load_field(const prm_field_t *f, const uint8_t *src, uint8_t *dst, const object_t *object,
	texture_list_t tl, const prm_file_t *file, int32_t index) {
	for (uint32_t k = 0; k < f->count; k++) {
		const uint8_t *s = src + f->file_offset;
		uint8_t *d = dst + f->mem_offset;
		uint16_t word = get_u16_be(s + 2 * k);
		switch (f->kind) {
		case PRM_FIELD_VERTEX:
		case PRM_FIELD_NORMAL: {
			int16_t len = f->kind == PRM_FIELD_VERTEX ? object->vertices_len : object->normals_len;
			// word is unsigned and len is not negative, so this one test covers the whole range;
			// with 8 vertices, 7 passes and 8 aborts. Drawing indexes the vertices without another
			// check.
			if (word >= len) {
				die("PRM file %s: primitive %d of object \"%s\" names %s %u of %d", file->path, index,
					object->name, f->kind == PRM_FIELD_VERTEX ? "vertex" : "normal", word, len);
			}
			memcpy(d + 2 * k, &word, 2);
			break;
		}
		case PRM_FIELD_U16:
			memcpy(d + 2 * k, &word, 2);
			break;
		case PRM_FIELD_TEXTURE: {
			if (word >= tl.len && !game_sequel_levels) {
				die("Texture %d not in list of len %d in PRM file %s", word, tl.len, file->path);
			}
			// The record keeps the texture the list returns instead of the list position, so
			// drawing does not need the list.
			uint16_t texture = texture_list_get(tl, word);
			memcpy(d, &texture, 2);
			break;
		}
		case PRM_FIELD_UV:
			memcpy(d + 2 * k, s + 2 * k, 2);
			break;
		case PRM_FIELD_COLOUR: {
			rgba_t c = rgba_full_alpha(rgba(s[4 * k], s[4 * k + 1], s[4 * k + 2], s[4 * k + 3]));
			memcpy(d + 4 * k, &c, 4);
			break;
		}
		case PRM_FIELD_VEC3_S32: {
			// Points lie 16 bytes apart in the file but 12 in memory: point 2 is read at offset 32
			// and written at 24.
			const uint8_t *q = s + 16 * k;
			vec3_t v = vec3((float)get_i32_be(q), (float)get_i32_be(q + 4), (float)get_i32_be(q + 8));
			memcpy(d + 12 * k, &v, 12);
			break;
		}
		case PRM_FIELD_VEC3_S16: {
			vec3_t v = vec3(get_i16_be(s), get_i16_be(s + 2), get_i16_be(s + 4));
			memcpy(d, &v, 12);
			break;
		}
		}
	}
}

static object_t *prm_load_object(prm_file_t *file, texture_list_t tl) {
	// The packed records of the object before may end at an address unfit for an object_t, hence
	// the aligned allocation.
	object_t *object = (object_t *)mem_hunk_alloc_aligned(sizeof(object_t));
	const uint8_t *h = prm_take(file, 1, PRM_HEADER_BYTES, "header");
	memcpy(object->name, h, OBJECT_NAME_LEN);
	object->mat = mat4_identity();
	object->vertices_len = get_i16_be(h + 16);
	object->normals_len = get_i16_be(h + 24);
	object->primitives_len = get_i16_be(h + 32);
	object->flags = get_u32_be(h + 52);
	object->header_value = get_i16_be(h + 56);
	object->origin = vec3((float)get_i32_be(h + 84), (float)get_i32_be(h + 88), (float)get_i32_be(h + 92));
	// Must come before the counts are used: as an unsigned size, a negative count would become
	// huge.
	if (object->vertices_len < 0 || object->normals_len < 0 || object->primitives_len < 0) {
		die("PRM file %s: object \"%s\" has a negative count", file->path, object->name);
	}

	// The file holds vertices, normals and primitives in this order, and each load moves the
	// shared position on, so the calls cannot be swapped.
	object->vertices = prm_load_vectors(file, object->vertices_len, "vertices", &object->radius);
	object->normals = prm_load_vectors(file, object->normals_len, "normals", NULL);

	// Each record is allocated right behind the one before, so the records
	// form one packed sequence.
	object->primitives = (uint8_t *)mem_hunk_mark();
	// Nothing else may allocate from the hunk inside this loop, or a gap would break the walk over
	// the records.
	for (int32_t i = 0; i < object->primitives_len; i++) {
		const uint8_t *src = prm_take(file, 1, 4, "primitives");
		// The first take only proves that type and flags can be read. The position goes back
		// because file_size counts those 4 bytes too.
		file->pos -= 4;
		uint16_t type = get_u16_be(src);
		uint32_t size = prm_primitive_size(type);
		// Catches types 0 and 9 and those past the table, so the index into prm_layouts below
		// stays in range.
		if (size == 0) {
			die("bad primitive type %x in PRM file %s", (unsigned)(int)(int16_t)type, file->path);
		}
		const prm_layout_t *layout = &prm_layouts[type];
		prm_take(file, 1, layout->file_size, "primitives");
		uint8_t *dst = (uint8_t *)mem_hunk_alloc(size);
		uint16_t flags = get_u16_be(src + 2);
		// Stored in native byte order, as prm_primitive_get reads the type back without swapping.
		memcpy(dst, &type, 2);
		memcpy(dst + 2, &flags, 2);
		for (const prm_field_t &f : layout->fields) {
			if (f.count) {
				prm_load_field(&f, src, dst, object, tl, file, i);
			}
		}
	}
	return object;
}

object_t *object_load_prm(const char *path, texture_list_t tl) {
	uint32_t len = 0;
	uint8_t *data = platform_require_asset_file(path, &len);
	prm_file_t file = {data, len, 0, path, 0};
	object_t *first = NULL;
	object_t *last = NULL;
	// The file has no object count; objects follow each other up to the last byte. Trailing bytes
	// are taken for another header and abort if too short. An empty file gives NULL.
	while (file.pos < file.len) {
		object_t *object = prm_load_object(&file, tl);
		if (last) {
			last->next = object;
		} else {
			first = object;
		}
		last = object;
		file.object_index++;
	}
	// The objects hold copies and converted values, with no pointers into the file data, so it can
	// go now.
	mem_temp_free(data);
	return first;
}

// One drawable polygon of a record: its corners, their uvs and colours.
typedef struct {
	uint32_t corners;
	// Points into the record the face was filled from, so that record must outlive the face.
	const uint16_t *coords;
	prm_uv_t uv[4];
	rgba_t color[4];
	uint16_t texture;
} object_face_t;

// With colors_len 1 the one colour goes to each corner; otherwise colors needs an entry per
// corner. The uvs are left as they are, zero in a face cleared by the caller.
static void object_face_flat(object_face_t *face, uint32_t corners, const uint16_t *coords, const rgba_t *colors,
	uint32_t colors_len) {
	face->corners = corners;
	face->coords = coords;
	for (uint32_t i = 0; i < corners; i++) {
		face->color[i] = colors[colors_len == 1 ? 0 : i];
	}
	face->texture = render_default_texture;
}

static void object_face_textured(object_face_t *face, uint32_t corners, const uint16_t *coords, const prm_uv_t *uv,
	const rgba_t *colors, uint32_t colors_len, uint16_t texture) {
	object_face_flat(face, corners, coords, colors, colors_len);
	memcpy(face->uv, uv, corners * sizeof(prm_uv_t));
	// Has to follow object_face_flat, which sets the default texture.
	face->texture = texture;
}

// Fills the face of a drawable polygon record; false for any other type.
static bool object_face(const prm_primitive_t *prm, object_face_t *face) {
	switch (prm->header.type) {
	case PRM_TYPE_F3: object_face_flat(face, 3, prm->f3.coords, &prm->f3.color, 1); return true;
	case PRM_TYPE_F4: object_face_flat(face, 4, prm->f4.coords, &prm->f4.color, 1); return true;
	case PRM_TYPE_G3: object_face_flat(face, 3, prm->g3.coords, prm->g3.color, 3); return true;
	case PRM_TYPE_G4: object_face_flat(face, 4, prm->g4.coords, prm->g4.color, 4); return true;
	case PRM_TYPE_FT3:
		object_face_textured(face, 3, prm->ft3.coords, prm->ft3.uv, &prm->ft3.color, 1, prm->ft3.texture);
		return true;
	case PRM_TYPE_FT4:
		object_face_textured(face, 4, prm->ft4.coords, prm->ft4.uv, &prm->ft4.color, 1, prm->ft4.texture);
		return true;
	case PRM_TYPE_GT3:
		object_face_textured(face, 3, prm->gt3.coords, prm->gt3.uv, prm->gt3.color, 3, prm->gt3.texture);
		return true;
	case PRM_TYPE_GT4:
		object_face_textured(face, 4, prm->gt4.coords, prm->gt4.uv, prm->gt4.color, 4, prm->gt4.texture);
		return true;
	default:
		return false;
	}
}

static vertex_t object_vertex(const object_t *object, const object_face_t *face, uint32_t corner) {
	vertex_t v = {};
	v.pos = object->vertices[face->coords[corner]];
	// The uv bytes are passed on as plain numbers from 0 to 255, without scaling.
	v.uv = vec2(face->uv[corner].u, face->uv[corner].v);
	v.color = face->color[corner];
	return v;
}

// Corners in the reverse of the file's order; a quad is split along its
// P1-P2 diagonal.
static void object_draw_face(const object_t *object, const object_face_t *face) {
	// A quad becomes the triangles 2, 1, 0 and 2, 3, 1. The shared edge runs from 2 to 1 in the
	// first and from 1 to 2 in the second, so both halves face the same way.
	triangle_t tri = {{object_vertex(object, face, 2), object_vertex(object, face, 1), object_vertex(object, face, 0)}};
	render_add_triangles(tri, face->texture);
	if (face->corners == 4) {
		triangle_t second = {{object_vertex(object, face, 2), object_vertex(object, face, 3), object_vertex(object, face, 1)}};
		render_add_triangles(second, face->texture);
	}
}

// A type-10 sprite hangs from its vertex, a type-11 sprite stands on it
// (world y grows downward).
static void object_draw_sprite(const object_t *object, const prm_sprite_t *sprite) {
	vec3_t pos = object->vertices[sprite->coord];
	// Moves the position by half the height, down for a hanging sprite and up for a standing one.
	// The shift rounds toward minus infinity: height 65 gives 32 or -33.
	int32_t half = sprite->type == PRM_TYPE_SPRITE_TOP ? sprite->height >> 1 : (-sprite->height) >> 1;
	pos.y += (float)half;
	render_add_sprite(pos, vec2i(sprite->width, sprite->height), sprite->color, sprite->texture);
}

// Draws this object alone, without following next, and places it by mat rather than by
// object->mat. Vertices are handed over in model space.
void object_render(object_t *object, mat4_t *mat) {
	render_model_matrix(mat);
	render_model_push();
	uint8_t *p = object->primitives;
	for (int32_t i = 0; i < object->primitives_len; i++) {
		prm_primitive_t prm = prm_primitive_get(p);
		// Cleared for each record, so untextured faces have zero uvs.
		object_face_t face = {};
		if (object_face(&prm, &face)) {
			object_draw_face(object, &face);
		} else if (prm.header.type == PRM_TYPE_SPRITE_TOP || prm.header.type == PRM_TYPE_SPRITE_BOTTOM) {
			object_draw_sprite(object, &prm.sprite);
		} else {
			// The types with normals and the point types are not drawn: the
			// walk ends at the first of them.
			break;
		}
		// The same size the loader allocated, which keeps p on the start of a record.
		p += prm_primitive_size(prm.header.type);
	}
	render_model_pop();
}
