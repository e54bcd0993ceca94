#ifndef SHIP_PILOT_FIXTURE_H
#define SHIP_PILOT_FIXTURE_H

// What the pilot tests share: a ring track built in memory, a fixed game
// clock, sound nodes without a device, and the game actions on keys.

#include <math.h>
#include <string.h>
#include <vector>

#include "input.h"
#include "korvane/content.h"
#include "korvane/droid.h"
#include "korvane/game_state.h"
#include "korvane/main_menu.h"
#include "korvane/object.h"
#include "korvane/ship.h"
#include "mem.h"
#include "platform.h"
#include "korvane/sfx.h"
#include "korvane/track.h"
#include "port/launcher.h"
#include "system.h"
#include "tests_common.h"

// A flat ring in the xz plane, driven along +angle: section i spans the
// boundaries i and i + 1. Each section holds a left wall, the two road faces
// and a right wall. The first road face lies on the outer half (its second
// vertex on the outer edge), the second on the inner half, so that the
// outline corners (first face's v1, second face's v0 and v3, first face's
// v2) go round the whole road.
#define PILOT_RING_FACES_PER_SECTION 4

typedef struct {
	std::vector<track_section_t> sections;
	std::vector<track_face_t> faces;
	float radius;
	float half_width;
} pilot_ring_t;

static inline vec3_t pilot_ring_point(int boundary, int n, float r) {
	float a = TWO_PI * (float)boundary / (float)n;
	return vec3(r * sinf(a), 0, r * cosf(a));
}

static inline void pilot_face_set(track_face_t *f, vec3_t v0, vec3_t v1, vec3_t v2, vec3_t v3, vec3_t normal, uint8_t flags) {
	memset(f, 0, sizeof(*f));
	vec3_t c[4] = {v0, v1, v2, v3};
	static const int order[2][3] = {{0, 1, 2}, {3, 0, 2}};
	for (int t = 0; t < 2; t++) {
		for (int v = 0; v < 3; v++) {
			f->tris[t].vertices[v].pos = c[order[t][v]];
		}
	}
	f->normal = normal;
	f->flags = flags;
}

// Builds the ring into track_state; the ring keeps the arrays alive.
static inline void pilot_ring_build(pilot_ring_t *ring, int n, float radius, float half_width) {
	ring->radius = radius;
	ring->half_width = half_width;
	ring->sections.assign(n, track_section_t{});
	ring->faces.assign(n * PILOT_RING_FACES_PER_SECTION, track_face_t{});
	vec3_t up = vec3(0, -1, 0);
	for (int i = 0; i < n; i++) {
		vec3_t mid0 = pilot_ring_point(i, n, radius), mid1 = pilot_ring_point(i + 1, n, radius);
		vec3_t out0 = pilot_ring_point(i, n, radius + half_width), out1 = pilot_ring_point(i + 1, n, radius + half_width);
		vec3_t in0 = pilot_ring_point(i, n, radius - half_width), in1 = pilot_ring_point(i + 1, n, radius - half_width);
		track_face_t *f = &ring->faces[i * PILOT_RING_FACES_PER_SECTION];
		vec3_t top = vec3(0, -1000, 0);
		vec3_t outward = vec3_normalize(vec3_add(out0, out1));
		pilot_face_set(&f[0], vec3_add(out0, top), out0, out1, vec3_add(out1, top), vec3_inv(outward), 0);
		pilot_face_set(&f[1], mid0, out0, out1, mid1, up, FACE_TRACK);
		pilot_face_set(&f[2], in0, mid0, mid1, in1, up, FACE_TRACK);
		pilot_face_set(&f[3], in0, vec3_add(in0, top), vec3_add(in1, top), in1, outward, 0);

		track_section_t *s = &ring->sections[i];
		s->prev = &ring->sections[(i + n - 1) % n];
		s->next = &ring->sections[(i + 1) % n];
		s->junction = NULL;
		s->center = pilot_ring_point(2 * i + 1, 2 * n, radius);
		s->face_start = (int16_t)(i * PILOT_RING_FACES_PER_SECTION);
		s->face_count = PILOT_RING_FACES_PER_SECTION;
		s->flags = 0;
		s->num = (int16_t)i;
	}
	memset(&track_state, 0, sizeof(track_state));
	track_state.sections = ring->sections.data();
	track_state.section_count = n;
	track_state.faces = ring->faces.data();
	track_state.face_count = n * PILOT_RING_FACES_PER_SECTION;
	track_state.section_num_total = n;
}

static inline track_face_t *pilot_ring_road(pilot_ring_t *ring, int section, int half) {
	return &ring->faces[section * PILOT_RING_FACES_PER_SECTION + 1 + half];
}

// The frame's tick becomes exactly dt (the platform clock is set back to 0
// first, so that no rounding of a long clock enters the tick).
static inline void pilot_tick(double dt) {
	system_clock_step(0.0);
	system_clock_step(dt);
}

// Sound nodes without a bank or device: the mixer engine (no WAV files) and
// 31 short sources. A played sound stays flagged playing in its node, as
// nothing mixes it.
static sfx_t pilot_nodes[SFX_NODES_MAX];
static int16_t pilot_samples[64];
static sfx_source_t pilot_sources[SFX_BANK_SOURCES];
static inline void pilot_sfx_setup(void) {
	launcher_audio_core = 1;
	machine_without_spe = 1;
	for (int i = 0; i < SFX_NODES_MAX; i++) {
		pilot_nodes[i].flags.store(0);
		pilot_nodes[i].source.store(0);
		pilot_nodes[i].volume_target.store(0);
		pilot_nodes[i].pan_target.store(0);
		pilot_nodes[i].pitch.store(0);
	}
	for (int i = 0; i < SFX_BANK_SOURCES; i++) {
		pilot_sources[i].samples = pilot_samples;
		pilot_sources[i].length = 64;
	}
	sfx_nodes = pilot_nodes;
	sfx_sources = pilot_sources;
	sfx_sources_len = SFX_BANK_SOURCES;
}

// The one-shot sounds played since the set-up, in order.
static inline std::vector<uint32_t> pilot_sounds_played(void) {
	std::vector<uint32_t> ids;
	for (int i = 0; i < SFX_NODES_MAX; i++) {
		uint32_t flags = pilot_nodes[i].flags.load();
		if ((flags & SFX_PLAYING) && !(flags & SFX_RESERVED)) {
			ids.push_back(pilot_nodes[i].source.load());
		}
	}
	return ids;
}

// Game action a sits on key 4 + a.
static inline void pilot_input_setup(void) {
	test_input_reset();
	for (int a = ACTION_UP; a <= ACTION_SWITCH_VIEW; a++) {
		input_bind(INPUT_LAYER_USER, 4 + a, a);
	}
}
static inline void pilot_press(int32_t action, float value) {
	input_button_set(4 + action, value);
}

// A ship as the grid sets it up, standing 200 above the middle of a road
// face of the section, nose along the ring; team values of a middling ship.
static inline void pilot_ship_place(ship_t *ship, int pilot, track_section_t *section, int half) {
	memset((void *)ship, 0, sizeof(*ship));
	ship->pilot = (int16_t)pilot;
	ship->flags = SHIP_SHADOW | SHIP_RACING | SHIP_FACING_FORWARD;
	ship->section = section;
	ship->prev_section = section;
	ship->section_num = (uint16_t)section->num;
	ship->prev_section_num = (uint16_t)section->num;
	ship->progress = section->num;
	ship->lap = -1;
	ship->best_lap_reached = -1;
	ship->state_timer = 6.6666665f;
	ship->race_position = pilot + 1;
	ship->mass = 150;
	ship->thrust_max = 1000;
	ship->drag = 135;
	ship->turn_rate = 3;
	ship->yaw_rate_max = 1.5f;
	ship->skid = 16;
	ship->pilot_target_speed = 2600;
	ship->pilot_acceleration = 46;
	ship->pilot_weapon_flag = 1;
	ship->matrix = mat4_identity();
	track_face_t *road = track_section_first_face(section) + half;
	vec3_t v0 = road->tris[0].vertices[0].pos, v2 = road->tris[0].vertices[2].pos;
	ship->position = vec3_add(vec3_mulf(vec3_add(v0, v2), 0.5f), vec3_mulf(road->normal, 200));
	vec3_t d = vec3_sub(section->next->center, section->center);
	ship->angles = vec3(0, -atan2f(d.x, d.z), 0);
	if (half == 0) {
		ship->flags |= SHIP_FIRST_HALF;
	}
}

// The forward vector the ship update builds from the angles.
static inline vec3_t pilot_forward(vec3_t angles) {
	float sp = sinf(angles.x), cp = cosf(angles.x), sy = sinf(angles.y), cy = cosf(angles.y);
	return vec3(-cp * sy, -sp, cp * cy);
}

// A generated circuit as the race sets it up, without its pictures: the
// data folder korvane-mkdata writes (made once per test program), the
// track's geometry, the collision models the ship pairs are tested with,
// the grid, the droid and the loop sounds. Nothing is drawn.
static inline const std::string &pilot_data_dir(void) {
	static std::string dir = test_data_dir();
	return dir;
}

typedef struct {
	int sequel;
	int circuit;
	int race_class;
	const char *name;
} pilot_circuit_t;

// Every circuit of both sets, in each class.
static inline std::vector<pilot_circuit_t> pilot_circuits(void) {
	std::vector<pilot_circuit_t> all;
	for (int sequel = 0; sequel < 2; sequel++) {
		int count = sequel ? CONTENT_CIRCUITS_SEQUEL : CONTENT_CIRCUITS;
		for (int c = 0; c < count; c++) {
			for (int k = 0; k < RACE_CLASSES_MAX; k++) {
				const circuit_t *circuit = sequel ? &content_circuits_sequel[c] : &content_circuits[c];
				all.push_back({sequel, c, k, circuit->name});
			}
		}
	}
	return all;
}

// Loads the circuit and puts the eight ships on its grid; false when the
// data folder could not be made. Release the hunk to the mark afterwards.
static inline bool pilot_circuit_race_setup(const pilot_circuit_t &c, int32_t race_type) {
	const std::string &data = pilot_data_dir();
	if (data.empty()) {
		return false;
	}
	test_platform_paths();
	path_assets = data.c_str();
	path_userdata = data.c_str();
	launcher_enhanced = 0;
	game_sequel_levels = (uint8_t)c.sequel;
	memset((void *)&game_state, 0, sizeof(game_state));
	game_state.race_class = c.race_class;
	game_state.race_type = race_type;
	game_state.circuit = c.circuit;
	game_state.pilot = 0;
	for (int i = 0; i < GAME_PILOTS_MAX; i++) {
		game_state.race_ranks[i].pilot = (uint16_t)i;
	}

	const circuit_t *circuit = c.sequel ? &content_circuits_sequel[c.circuit] : &content_circuits[c.circuit];
	memset(&track_state, 0, sizeof(track_state));
	track_state.textures.start = 0;
	track_state.textures.len = 255;
	track_load_geometry(circuit->settings[c.race_class].path);

	pilot_sfx_setup();
	test_ingame_menu_without_portrait();
	ships_place_on_grid(track_state.sections);
	texture_list_t none = {0, 255};
	object_t *model = object_load_prm("korvane/common/alcol.prm", none);
	for (int k = 0; k < SHIPS_MAX && model; k++, model = model->next) {
		game_state.ships[ship_model_order[k]].collision_model = model;
	}
	droid_init(&game_state.droid, &game_state.ships[game_state.pilot]);
	game_state.camera.position = game_state.ships[game_state.pilot].position;
	game_state.camera.section = game_state.ships[game_state.pilot].section;
	return true;
}

// The race frame's updates that move ships, as the race scene runs them;
// the weapon pads are left dark, so no ship picks up a weapon.
static inline void pilot_race_frame(double dt) {
	pilot_tick(dt);
	ships_update();
	droid_update(&game_state.droid, &game_state.ships[game_state.pilot]);
	game_state.camera.position = game_state.ships[game_state.pilot].position;
}

#endif
