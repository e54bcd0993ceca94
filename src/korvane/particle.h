#ifndef PARTICLE_H
#define PARTICLE_H

#include <stdint.h>

#include "render.h"
#include "types.h"

// Sparks and explosion puffs: a fixed pool of sprites that fly straight
// until their time runs out, drawn additively facing the camera. Stands on
// the renderer, the texture loaders and the launcher's enhanced setting.

#define PARTICLES_MAX 1024

typedef struct {
	vec3_t position;
	vec3_t velocity;  // units per second
	vec2i_t size;
	rgba_t color;
	float timer;
	uint16_t texture;
} particle_t;

// The pool: the live particles are the first particles_active entries.
extern particle_t *particles;
extern int32_t particles_active;

void particles_load(void);
void particles_init(void);
void particles_update(void);
void particles_draw(void);
void particles_spawn(vec3_t position, uint16_t type, vec3_t velocity, int32_t size);
void particles_spawn_enhanced(vec3_t position, uint16_t type, vec3_t velocity, int32_t size);

#endif
