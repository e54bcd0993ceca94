#ifndef TRACK_H
#define TRACK_H

#include <stdint.h>

#include "render.h"
#include "types.h"

// The track records. Loading, numbering, drawing and the section queries
// are still to come with the race.

enum {
	FACE_TRACK = 0x01,
	FACE_WEAPON_PAD_A = 0x02,
	FACE_FLIP_TEXTURE = 0x04,
	FACE_WEAPON_PAD_B = 0x08,
	FACE_SPEED_PAD = 0x20,
	FACE_PAD_TAKEN = 0x40,
	FACE_PAD_ACTIVE = 0x80,
};

enum {
	SECTION_OUTLINE_TEST = 0x01,
	SECTION_DROID_WAIT = 0x02,
	SECTION_JUNCTION_END = 0x08,
	SECTION_JUNCTION_START = 0x10,
};

typedef struct track_section_t {
	struct track_section_t *junction;  // null for none
	struct track_section_t *prev;
	struct track_section_t *next;
	vec3_t center;
	int16_t face_start;
	int16_t face_count;
	uint16_t flags;
	int16_t num;
} track_section_t;

// Two triangles ready for the renderer: (v0, v1, v2) and (v3, v0, v2).
typedef struct track_face_t {
	triangle_t tris[2];
	vec3_t normal;
	uint8_t flags;
	uint8_t texture;
} track_face_t;

static_assert(sizeof(track_face_t) == 6 * FLAVOUR_RENDER_VERTEX_BYTES + 16, "a face is 160 bytes, 208 with the MiniGL vertex");

typedef struct {
	track_face_t *face;
	float cooldown;
} track_pickup_t;

typedef struct {
	int32_t vertex_count;
	int32_t face_count;
	int32_t section_count;
	int32_t pickups_len;
	int32_t section_num_total;  // one more than the highest number on the main ring
	texture_list_t textures;
	track_face_t *faces;
	track_section_t *sections;  // the first is the start of the ring
	track_pickup_t *pickups;
} track_t;

#endif
