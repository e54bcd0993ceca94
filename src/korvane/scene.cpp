/*
 * Loads a circuit's two models and sorts the scenery objects by name prefix into short lists in
 * scene_state, which the later calls walk without looking at names again. scene_load must come
 * first, since it clears all of that state; scene_reset then gives the stands their sounds, and
 * scene_aurora_setup picks the sky quads to animate. Each frame scene_update recolours primitives
 * in place and moves parts, and scene_draw renders the result. The lists hold pointers into the
 * loaded models, so they hold good only while those models do.
 */
#include "korvane/scene.h"

#include <math.h>

#include "korvane/camera.h"
#include "korvane/image.h"
#include "korvane/object.h"
#include "korvane/sfx.h"
#include "platform.h"
#include "render.h"
#include "system.h"
#include "utils.h"

scene_state_t scene_state;

static const rgba_t SCENE_LIGHT_OFF = {32, 32, 32, 255};
static const rgba_t SCENE_LIGHT_STAGES[SCENE_START_LIGHTS] = {
	{255, 0, 0, 255},
	{255, 128, 0, 255},
	{0, 255, 0, 255},
};

#define SCENE_STAND_VOLUME 0.4f
#define SCENE_PUMP_PERIOD 8.0f

// Sky quads above this height belong to the aurora; the lowest band changes
// only along its top edge, the highest only along its bottom edge.
#define SCENE_AURORA_BELOW -6000.0f
#define SCENE_AURORA_UPPER_ABOVE -6800.0f
#define SCENE_AURORA_LOWER_BELOW -11000.0f

// The packed record of primitive index of the object, or null past its last.
static uint8_t *scene_primitive_at(object_t *object, int32_t index) {
	if (index < 0 || index >= object->primitives_len) {
		return nullptr;
	}
	// Records differ in size by type, so the only way to reach one is to step over all those
	// before it. A type of size 0 ends the walk, as the next record could not be found.
	uint8_t *at = object->primitives;
	for (int32_t i = 0; i < index; i++) {
		uint32_t size = prm_primitive_size(prm_primitive_get(at).header.type);
		if (size == 0) {
			return nullptr;
		}
		at += size;
	}
	return at;
}

// Colours the four corners of the object's textured quad at index; any
// other primitive, and an index past the object's last, are left alone.
static void scene_quad_colour(object_t *object, int32_t index, rgba_t c) {
	uint8_t *at = scene_primitive_at(object, index);
	if (!at) {
		return;
	}
	// The edit is made on a local copy and reaches the model only through prm_primitive_set. The
	// alpha of c is not used.
	prm_primitive_t prm = prm_primitive_get(at);
	if (prm.header.type != PRM_TYPE_GT4) {
		return;
	}
	for (int32_t k = 0; k < 4; k++) {
		prm.gt4.color[k].r = c.r;
		prm.gt4.color[k].g = c.g;
		prm.gt4.color[k].b = c.b;
	}
	prm_primitive_set(at, &prm);
}

static void scene_append(object_t **list, int32_t *len, int32_t max, object_t *object, const char *what) {
	if (*len >= max) {
		die("%s reached", what);
	}
	list[(*len)++] = object;
}

static object_t *scene_load_model(const char *folder, const char *model, const char *textures) {
	char path[PATH_JOIN_BYTES];
	path_join_into(path, sizeof(path), folder, textures);
	texture_list_t tl = texture_list_load_cmp(path);
	path_join_into(path, sizeof(path), folder, model);
	return object_load_prm(path, tl);
}

void scene_load(const char *folder, float sky_y_offset) {
	// This also switches the aurora off, so scene_aurora_setup has to be called again after each
	// load.
	scene_state = scene_state_t{};
	scene_state.objects = scene_load_model(folder, "scene.prm", "scene.cmp");
	scene_state.sky = scene_load_model(folder, "sky.prm", "sky.cmp");
	scene_state.sky_offset = vec3(0, sky_y_offset, 0);

	for (object_t *o = scene_state.objects; o; o = o->next) {
		mat4_position(&o->mat, o->origin);
		if (str_has_prefix(o->name, "start")) {
			scene_append(scene_state.start_booms, &scene_state.start_booms_len, SCENE_START_BOOMS_MAX, o,
				"SCENE_START_BOOMS_MAX");
		} else if (str_has_prefix(o->name, "redl")) {
			scene_append(scene_state.red_lights, &scene_state.red_lights_len, SCENE_RED_LIGHTS_MAX, o,
				"SCENE_RED_LIGHTS_MAX");
		} else if (str_has_prefix(o->name, "donkey")) {
			scene_append(scene_state.oil_pumps, &scene_state.oil_pumps_len, SCENE_OIL_PUMPS_MAX, o,
				"SCENE_OIL_PUMPS_MAX");
		} else if (str_has_prefix(o->name, "lostad") || str_has_prefix(o->name, "stad_") ||
			str_has_prefix(o->name, "newstad_")) {
			if (scene_state.stands_len >= SCENE_STANDS_MAX) {
				die("SCENE_STANDS_MAX reached");
			}
			scene_stand_t *stand = &scene_state.stands[scene_state.stands_len++];
			// Stays null until scene_reset; scene_update passes over a stand without a sound.
			stand->sound = nullptr;
			stand->position = o->origin;
		}
	}
}

// Each stage from 1 to 3 colours only its own light and leaves the others, so calling 1, 2, 3 in
// turn ends with all three lit. Stage 2, for example, sets primitive 1 to orange. Other stages
// change nothing.
void scene_set_start_lights(int32_t stage) {
	for (int32_t i = 0; i < scene_state.start_booms_len; i++) {
		object_t *boom = scene_state.start_booms[i];
		if (stage == 0) {
			for (int32_t p = 0; p < SCENE_START_LIGHTS; p++) {
				scene_quad_colour(boom, p, SCENE_LIGHT_OFF);
			}
		} else if (stage >= 1 && stage <= SCENE_START_LIGHTS) {
			scene_quad_colour(boom, stage - 1, SCENE_LIGHT_STAGES[stage - 1]);
		}
	}
}

// Takes a new loop node per stand without giving back the old one, so sfx_reset must have released
// earlier loops. The loops start at volume 0 and are heard only once scene_update places them.
void scene_reset(void) {
	scene_set_start_lights(0);
	for (int32_t i = 0; i < scene_state.stands_len; i++) {
		scene_state.stands[i].sound = sfx_loop_reserve(SFX_NEWCROWD);
	}
}

void scene_draw(camera_t *camera) {
	if (scene_state.sky) {
		// The sky is drawn first and leaves no depth, so scenery at any distance covers it.
		render_set_depth_write(false);
		mat4_position(&scene_state.sky->mat, vec3_add(camera->position, scene_state.sky_offset));
		object_render(scene_state.sky, &scene_state.sky->mat);
		render_set_depth_write(true);
	}

	vec3_t heading;
	camera_heading(&heading, camera);
	float reach = draw_distance * draw_distance;
	for (object_t *o = scene_state.objects; o; o = o->next) {
		vec3_t d = vec3_sub(camera->position, o->origin);
		// d points from the object to the camera, so the dot product grows as the object falls
		// behind. With radius 500, a centre 499 units behind is still drawn and one 501 behind is
		// not. Distance is compared squared, to the object's origin.
		if (vec3_dot(d, heading) < o->radius && vec3_dot(d, d) < reach) {
			object_render(o, &o->mat);
		}
	}
}

void scene_update(void) {
	float t = (float)system_cycle_time();

	float v = sinf(TWO_PI * t) * 128 + 128;
	// The sine reaches 256 at t = 0.25, one more than a byte holds.
	v = v < 0 ? 0 : v > 255 ? 255 : v;
	rgba_t red = rgba((uint8_t)v, 0, 0, 255);
	for (int32_t i = 0; i < scene_state.red_lights_len; i++) {
		scene_quad_colour(scene_state.red_lights[i], 0, red);
	}

	for (int32_t i = 0; i < scene_state.oil_pumps_len; i++) {
		// The angle swings between -1 and 1, and is at 1 when t = 2.
		mat4_rotation_ypr(&scene_state.oil_pumps[i]->mat, vec3(sinf(TWO_PI * t / SCENE_PUMP_PERIOD), 0, 0));
	}

	// Stands never move, so only the camera's own motion shifts their pitch.
	vec3_t still = vec3(0, 0, 0);
	for (int32_t i = 0; i < scene_state.stands_len; i++) {
		scene_stand_t *stand = &scene_state.stands[i];
		if (stand->sound) {
			sfx_node_place(stand->sound, &stand->position, &still, SCENE_STAND_VOLUME);
		}
	}

	if (scene_state.aurora_enabled) {
		scene_aurora_animate();
	}
}

void scene_aurora_setup(void) {
	scene_state.aurora_enabled = 1;
	scene_state.aurora_len = 0;
	for (int32_t i = 0; i < SCENE_AURORA_QUADS_MAX; i++) {
		scene_state.aurora_kind[i] = SCENE_AURORA_WHOLE;
	}
	object_t *sky = scene_state.sky;
	if (!sky) {
		return;
	}
	uint8_t *at = sky->primitives;
	for (int32_t i = 0; i < sky->primitives_len && scene_state.aurora_len < SCENE_AURORA_QUADS_MAX; i++) {
		prm_primitive_t prm = prm_primitive_get(at);
		if (prm.header.type == PRM_TYPE_GT4) {
			// Up is negative y, and the first corner decides for the whole quad: -6500 gives
			// UPPER, -8000 WHOLE, -11500 LOWER.
			float y = sky->vertices[prm.gt4.coords[0]].y;
			if (y < SCENE_AURORA_BELOW) {
				int32_t n = scene_state.aurora_len++;
				scene_state.aurora_quads[n] = at;
				for (int32_t k = 0; k < 4; k++) {
					scene_state.aurora_indices[n][k] = prm.gt4.coords[k];
				}
				scene_state.aurora_kind[n] = y > SCENE_AURORA_UPPER_ABOVE ? SCENE_AURORA_UPPER
					: y < SCENE_AURORA_LOWER_BELOW ? SCENE_AURORA_LOWER : SCENE_AURORA_WHOLE;
			}
		} else if (prm.header.type != PRM_TYPE_GT3) {
			// Triangles are stepped over, but any other type ends the search, and quads after it
			// stay unanimated.
			break;
		}
		at += prm_primitive_size(prm.header.type);
	}
}

static uint8_t scene_aurora_channel(float k, float h) {
	// Ranges from 126 to 254, so the cast to a byte never wraps.
	return (uint8_t)(int32_t)(sinf(k * h) * 64 + 190);
}

void scene_aurora_animate(void) {
	float h = (float)(system_time() / 30.0);
	for (int32_t i = 0; i < scene_state.aurora_len; i++) {
		int32_t first = scene_state.aurora_kind[i] == SCENE_AURORA_LOWER ? 2 : 0;
		int32_t last = scene_state.aurora_kind[i] == SCENE_AURORA_UPPER ? 1 : 3;
		prm_primitive_t prm = prm_primitive_get(scene_state.aurora_quads[i]);
		if (prm.header.type != PRM_TYPE_GT4) {
			continue;
		}
		for (int32_t c = first; c <= last; c++) {
			// The vertex index sets the phase, so quads that share a vertex get the same colour
			// there and show no seam. The offsets shift green and blue against red: for index 10,
			// green leads by 0.54 radians.
			float k = (float)scene_state.aurora_indices[i][c];
			prm.gt4.color[c].r = scene_aurora_channel(k, h);
			prm.gt4.color[c].g = scene_aurora_channel(k, h + 0.054f);
			prm.gt4.color[c].b = scene_aurora_channel(k, h + 0.039f);
		}
		prm_primitive_set(scene_state.aurora_quads[i], &prm);
	}
}
