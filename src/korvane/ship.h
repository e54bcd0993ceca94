#ifndef SHIP_H
#define SHIP_H

#include <stdint.h>

#include "korvane/sfx.h"
#include "types.h"

// The ship record and its flags. Loading, the grid, the per-frame update,
// collisions, drawing and the pilots are still to come with the race.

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

#endif
