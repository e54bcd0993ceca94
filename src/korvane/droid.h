#ifndef DROID_H
#define DROID_H

#include "korvane/sfx.h"
#include "types.h"

// The rescue droid record. Loading, its states and drawing are still to
// come with the race.

struct track_section_t;
struct ship_t;
struct droid_t;

typedef void (*droid_state_t)(struct droid_t *droid, struct ship_t *ship);

typedef struct droid_t {
	struct track_section_t *section;
	vec3_t position;
	vec3_t velocity;
	vec3_t acceleration;
	vec3_t angles;
	vec3_t angular_velocity;
	float pulse;
	float timer;
	droid_state_t update_func;
	mat4_t matrix;
	sfx_t *sound;
} droid_t;

#endif
