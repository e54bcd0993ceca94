#ifndef CAMERA_H
#define CAMERA_H

#include "types.h"

// The race camera record. The camera modes (chase, internal, fly-in,
// droid, attract chooser, orbit, fixed) are still to come with the race.

struct track_section_t;
struct ship_t;
struct droid_t;
struct camera_t;

typedef void (*camera_mode_t)(struct camera_t *camera, struct ship_t *ship, struct droid_t *droid);

typedef struct camera_t {
	vec3_t position;
	vec3_t velocity;
	vec3_t angles;
	vec3_t spare;
	vec3_t last_position;
	vec3_t real_velocity;
	struct track_section_t *section;
	uint8_t has_section;
	float timer;
	camera_mode_t update_func;
} camera_t;

#endif
