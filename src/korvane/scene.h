#ifndef SCENE_H
#define SCENE_H

#include <stdint.h>

#include "korvane/sfx.h"
#include "types.h"

// The scenery and the sky of a circuit: loads both models of the circuit's
// folder, draws the sky around the camera and the scenery within the draw
// distance, lights the start booms in the countdown, pulses the red lights,
// rocks the oil pumps, gives every stand its crowd and, where it is set up,
// animates the aurora's colours in the sky. Stands on the model and texture
// loaders, the renderer, the camera's heading, the game clock and the sound
// nodes.

struct object_t;
struct camera_t;

#define SCENE_START_BOOMS_MAX 4
#define SCENE_RED_LIGHTS_MAX 4
#define SCENE_OIL_PUMPS_MAX 2
#define SCENE_STANDS_MAX 20
#define SCENE_AURORA_QUADS_MAX 80
// Primitives of a start boom that are its three lights.
#define SCENE_START_LIGHTS 3

enum {
	SCENE_AURORA_WHOLE = 0,
	SCENE_AURORA_UPPER = -1,  // only corners 0 and 1 change
	SCENE_AURORA_LOWER = -2,  // only corners 2 and 3 change
};

typedef struct {
	sfx_t *sound;
	vec3_t position;
} scene_stand_t;

typedef struct {
	struct object_t *objects;
	struct object_t *sky;
	vec3_t sky_offset;
	int32_t start_booms_len;
	int32_t oil_pumps_len;
	int32_t red_lights_len;
	int32_t stands_len;
	struct object_t *start_booms[SCENE_START_BOOMS_MAX];
	struct object_t *red_lights[SCENE_RED_LIGHTS_MAX];
	struct object_t *oil_pumps[SCENE_OIL_PUMPS_MAX];
	scene_stand_t stands[SCENE_STANDS_MAX];
	uint8_t aurora_enabled;
	int32_t aurora_len;
	uint8_t *aurora_quads[SCENE_AURORA_QUADS_MAX];
	uint16_t aurora_indices[SCENE_AURORA_QUADS_MAX][4];
	int16_t aurora_kind[SCENE_AURORA_QUADS_MAX];
} scene_state_t;

extern scene_state_t scene_state;

// folder ends in "/".
void scene_load(const char *folder, float sky_y_offset);
void scene_reset(void);
void scene_draw(struct camera_t *camera);
void scene_update(void);
// Stage 0 puts the lights out; 1, 2 and 3 light red, orange and green.
void scene_set_start_lights(int32_t stage);
void scene_aurora_setup(void);
void scene_aurora_animate(void);

#endif
