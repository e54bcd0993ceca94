#ifndef DROID_H
#define DROID_H

#include "korvane/sfx.h"
#include "types.h"

// The rescue droid: leaves the start area at the start of a race, waits
// high above a marked section, and fetches the player's ship back onto the
// track when it is stranded. Stands on the track, the ships, the race
// camera, sound, models and the renderer.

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

void droid_load(void);
void droid_init(droid_t *droid, struct ship_t *ship);
void droid_update(droid_t *droid, struct ship_t *ship);
void droid_draw(droid_t *droid);

void droid_state_arrive(droid_t *droid, struct ship_t *ship);
void droid_state_hover(droid_t *droid, struct ship_t *ship);
void droid_state_carry(droid_t *droid, struct ship_t *ship);

// The loaded model, coloured and drawn by droid_draw.
extern struct object_t *droid_model;

#endif
