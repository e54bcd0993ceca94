#ifndef TRACK_H
#define TRACK_H

// The circuit's track: its files (tile library, vertices, faces, sections),
// the section ring with its branches, the weapon and speed pads, drawing
// of the sections near the camera and the two queries everything on the
// track is placed by. Stands on the renderer, the texture loading, the
// archive and picture decoders, the hunk and the platform's asset files.

#include <stdint.h>

#include "render.h"
#include "types.h"

struct camera_t;

enum {
	FACE_TRACK = 0x01,
	FACE_WEAPON_PAD_A = 0x02,
	FACE_FLIP_TEXTURE = 0x04,
	FACE_WEAPON_PAD_B = 0x08,
	FACE_SPEED_PAD = 0x20,
	FACE_PAD_TAKEN = 0x40,
	FACE_PAD_ACTIVE = 0x80,
};

// Flag 0x01 also marks the droid's waiting places and the rescue targets;
// 0x20 marks the sections of a side branch.
enum {
	SECTION_OUTLINE_TEST = 0x01,
	SECTION_JUNCTION_END = 0x08,
	SECTION_JUNCTION_START = 0x10,
};

// File records, all big-endian, read field by field.
#define TRACK_TTF_RECORD_BYTES 42
#define TRACK_TRV_VERTEX_BYTES 16
#define TRACK_TRF_FACE_BYTES 20
#define TRACK_TRS_SECTION_BYTES 156
#define TRACK_TTF_TILES 21
#define TRACK_TTF_GRID 4        // tiles 0..15 form a 4 x 4 grid
#define TRACK_TILE_SIZE 32
#define TRACK_TEXTURE_SIZE 128
#define TRACK_SECTION_VERSION 8

// One texture of the library: entry k * 4 + j is the tile of column j,
// row k; entries 16..20 are not used.
typedef struct {
	int16_t tiles[TRACK_TTF_TILES];
} track_ttf_record_t;

// What track_read_tiles returns: one temp block holding the count and,
// just behind it, the records.
typedef struct {
	uint32_t len;
	track_ttf_record_t *records;
} track_ttf_t;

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

// The loaded track of the race scene.
extern track_t track_state;

// Loads library.ttf/.cmp, track.trv/.trf/.trs of a circuit folder (ending
// in "/") into track_state. Bad data ends the program naming the file.
void track_load(const char *folder);
// The steps of track_load after the textures: vertices, faces, sections,
// numbering and pads, against the texture list already in track_state.
void track_load_geometry(const char *folder);

// The readers track_load is made of. Tiles and vertices come back in temp
// blocks that the caller frees.
track_ttf_t *track_read_tiles(const char *path);
vec3_t *track_read_vertices(const char *path);
void track_read_faces(const char *path, const vec3_t *vertices);
void track_read_sections(const char *path);

void track_draw(struct camera_t *camera);
void track_animate_pads(void);
bool track_take_pad(track_face_t *face);

// The first FACE_TRACK face of the section: the first half of the road; the
// face after it is the second half.
track_face_t *track_section_first_face(track_section_t *section);
// The section whose centre is nearest to pos (each axis weighted by scale),
// among the six around section and six along a junction seen among them.
track_section_t *track_find_section(vec3_t pos, vec3_t scale, track_section_t *section, float *distance);

#endif
