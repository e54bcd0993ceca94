#ifndef SHIP_H
#define SHIP_H

#include <stdint.h>

#include "korvane/sfx.h"
#include "types.h"

// The eight racing ships: their record and flags, the models loaded once at
// game start, the start grid, the common per-frame update with lap counting
// and the race order, collisions with the track walls and with each other,
// and drawing with shadows and engine plumes. The pilots (ship_player,
// ship_ai) do the flying through each ship's update function.
// Stands on the track queries, the model and texture loaders, the renderer,
// the sound nodes, the content tables and the game state.

struct track_section_t;
struct track_face_t;
struct object_t;
struct ship_t;

enum {
	SHIP_DROID_HOOKED = 0x1,
	SHIP_CARRIED = 0x2,
	SHIP_VIEW_INTERNAL = 0x4,
	SHIP_FACING_FORWARD = 0x8,
	SHIP_AIRBORNE = 0x10,
	SHIP_FIRST_HALF = 0x20,
	SHIP_RACING = 0x40,
	SHIP_COLLIDED = 0x80,
	SHIP_SHADOW = 0x200,
	SHIP_RESCUE = 0x400,
	SHIP_CPU_PRESSING = 0x800,
	SHIP_CPU_JUST_AHEAD = 0x1000,
	SHIP_CPU_TAKE_BRANCH = 0x2000,
	SHIP_SHIELD = 0x4000,
	SHIP_ELECTRIFIED = 0x8000,
};

#define SHIP_EXHAUST_VERTICES 3

// An engine-plume vertex of the model and the copy it is restored from.
typedef struct {
	vec3_t *vertex;
	vec3_t saved;
} ship_exhaust_t;

typedef vec3_t (*ship_steering_offset_t)(struct ship_t *ship, struct track_face_t *face);
typedef void (*ship_update_t)(struct ship_t *ship);

typedef struct ship_t {
	int16_t pilot;
	uint32_t flags;
	struct track_section_t *section;
	struct track_section_t *prev_section;

	vec3_t dir_forward;
	vec3_t dir_right;
	vec3_t dir_up;

	vec3_t position;
	vec3_t velocity;  // the position advances by velocity x 0.46875 x tick
	vec3_t acceleration;
	vec3_t thrust;    // forward x thrust_mag x 64
	vec3_t angles;    // pitch, yaw, roll
	vec3_t angular_velocity;
	vec3_t angular_acceleration;
	vec3_t hover_base;

	float turn_rate;
	float yaw_rate_max;
	float extra_yaw;
	float mass;
	float thrust_mag;
	float thrust_max;
	float thrust_cap;
	float speed;
	float brake_left;   // 0..256
	float brake_right;
	float drag;
	float skid;
	float pilot_acceleration;
	float pilot_target_speed;
	int16_t pilot_weapon_flag;
	float catch_up_timer;

	uint8_t weapon;
	struct ship_t *target;
	float bolt_timer;
	float jitter_time;

	int32_t race_position;
	int32_t lap;               // -1 before the start line
	int32_t best_lap_reached;
	float lap_time;
	uint16_t section_num;
	uint16_t prev_section_num;
	int16_t progress;          // the race-order key
	float state_timer;
	float impact_timer;

	mat4_t matrix;
	struct object_t *model;
	struct object_t *collision_model;
	uint16_t shadow_texture;
	ship_exhaust_t exhaust[SHIP_EXHAUST_VERTICES];

	ship_steering_offset_t steering_offset_func;
	ship_update_t update_func;

	sfx_t *sound_engine;
	sfx_t *sound_intake;
	sfx_t *sound_turbulence;
	sfx_t *sound_shield;
} ship_t;

#define SHIPS_MAX 8
// The ship-against-ship test reads the first four vertices of every
// collision model; ships_load refuses models with fewer.
#define SHIP_COLLISION_VERTICES 4

// Object k of the ship and collision model files belongs to ship
// ship_model_order[k].
extern const int16_t ship_model_order[SHIPS_MAX];

// Models, collision models and shadow textures; once at game start.
void ships_load(void);
// Lines the eight ships up behind the start line of the ring that starts at
// first and sets every ship up for the race.
void ships_place_on_grid(struct track_section_t *first);
// The section number after which the start line lies: the start offset the
// grid uses too.
int32_t ship_start_line(void);

void ships_update(void);
void ship_update(ship_t *ship);
// The point 128 units above the ship along its own up axis.
void ship_point_above(ship_t *ship, vec3_t *out);

// Finds the engine-plume polygons of the ship's model and their tips.
void ship_find_exhaust(ship_t *ship);
// Puts every plume tip back where it was at load.
void ships_clear_exhausts(void);
void ships_draw(void);
void ship_shadow_draw(ship_t *ship);

// The player's ship against the walls beside the road face under it.
void ship_track_planes_hit(ship_t *ship, struct track_face_t *face);
// Wall responses; the sign of s picks the turning direction.
void ship_hit_wall_nose(ship_t *ship, struct track_face_t *wall, float s);
void ship_hit_wall_side(ship_t *ship, struct track_face_t *wall, float s);
// Whether the point, moved by distance against the face's normal onto its
// plane, lies inside the face's outline.
bool ship_face_contains(vec3_t point, struct track_face_t *face, float distance);
// Whether an edge of b's collision box crosses a triangle of a's.
bool ship_ship_contact(ship_t *a, ship_t *b);
void ships_bounce(ship_t *a, ship_t *b);

#endif
