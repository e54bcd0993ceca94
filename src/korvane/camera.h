#ifndef CAMERA_H
#define CAMERA_H

#include "types.h"

// The race camera: one record in the game state whose mode function runs
// once per frame with the followed ship and the droid.

struct track_section_t;
struct ship_t;
struct droid_t;
struct camera_t;

typedef void (*camera_mode_t)(struct camera_t *camera, struct ship_t *ship, struct droid_t *droid);

typedef struct camera_t {
	vec3_t position;
	vec3_t velocity;       // the chase view's lagging offset from its target
	vec3_t angles;         // pitch, yaw, roll
	vec3_t spare;
	vec3_t last_position;
	vec3_t real_velocity;  // units per second, for the sound placement
	struct track_section_t *section;
	uint8_t has_section;
	float timer;           // seconds left in a timed attract view
	camera_mode_t update_func;
} camera_t;

// Puts the camera at the centre of the section ten next-links after the
// given one; the caller installs the mode.
void camera_init(camera_t *camera, struct track_section_t *section);
void camera_update(camera_t *camera, struct ship_t *ship, struct droid_t *droid);
// The unit forward vector of the camera's pitch and yaw.
void camera_heading(vec3_t *out, const camera_t *camera);

void camera_mode_chase(camera_t *camera, struct ship_t *ship, struct droid_t *droid);
void camera_mode_cockpit(camera_t *camera, struct ship_t *ship, struct droid_t *droid);
void camera_mode_fly_in(camera_t *camera, struct ship_t *ship, struct droid_t *droid);
void camera_mode_droid(camera_t *camera, struct ship_t *ship, struct droid_t *droid);
void camera_mode_attract_pick(camera_t *camera, struct ship_t *ship, struct droid_t *droid);
void camera_mode_attract_orbit(camera_t *camera, struct ship_t *ship, struct droid_t *droid);
void camera_mode_attract_fixed(camera_t *camera, struct ship_t *ship, struct droid_t *droid);

#endif
