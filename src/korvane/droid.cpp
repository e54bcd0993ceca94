/*
 * Moves and draws the rescue droid as a state machine held in a function pointer. droid_update
 * runs the current state, which sets acceleration and turn rate and may install the next state,
 * and then integrates the motion. Arrival runs on a timer and ends in hovering; the ship's
 * SHIP_RESCUE flag turns hovering into carrying, and its clearing turns carrying back. droid_init
 * must come before the first update, as it sets the state and the sound node, and droid_load
 * before the first draw. Up is negative y, so heights are subtracted.
 */
#include "droid.h"

#include <math.h>

#include "korvane/camera.h"
#include "korvane/game_state.h"
#include "korvane/image.h"
#include "korvane/object.h"
#include "korvane/ship.h"
#include "korvane/track.h"
#include "system.h"

object_t *droid_model = nullptr;

// Sections the droid waits over (the sections whose road the player's ship
// must keep to, where it is rescued from).
#define DROID_WAIT_FLAG SECTION_OUTLINE_TEST

// Seconds, about 26.67. The thresholds in droid_state_arrive are fixed points on this countdown,
// so a larger value only lengthens the motionless start, now one second.
#define DROID_STATE_TIME (80.0f / 3.0f)
#define DROID_HOVER_HEIGHT 3000.0f
#define DROID_CARRY_HEIGHT 350.0f
#define DROID_HOOK_DISTANCE 8.0f
#define DROID_TURN_RATE 0.36815539f
#define DROID_COLOURED_PRIMITIVES 10

void droid_load(void) {
	texture_list_t tl = texture_list_load_cmp("korvane/common/rescu.cmp");
	droid_model = object_load_prm("korvane/common/rescu.prm", tl);
}

// The first waiting place from a section on along next (or previous)
// links. A walk once round the ring finds none on a track without any;
// the caller then keeps a section of its own.
static track_section_t *droid_find_wait(track_section_t *from, bool forward) {
	track_section_t *s = from;
	for (int32_t i = 0; s && i < track_state.section_count; i++) {
		if (s->flags & DROID_WAIT_FLAG) {
			return s;
		}
		s = forward ? s->next : s->prev;
	}
	return nullptr;
}

static void droid_sound_start(droid_t *droid) {
	// A node that was not reserved (no placed sounds on this machine) stays silent.
	if (droid->sound->flags.load() & SFX_RESERVED) {
		droid->sound->flags.fetch_or(SFX_PLAYING);
	}
}

static void droid_sound_stop(droid_t *droid) {
	// Only the playing bit goes; without the reserved bit droid_sound_start would stay silent.
	droid->sound->flags.fetch_and(~(uint32_t)SFX_PLAYING);
}

void droid_init(droid_t *droid, ship_t *ship) {
	track_section_t *first = &track_state.sections[0];
	track_section_t *wait = droid_find_wait(first, true);
	// The states use the section without a null test, so the first section stands in when no
	// waiting place is found.
	droid->section = wait ? wait : first;
	droid->position = vec3_add(ship->position, vec3(0, -200, 0));
	droid->velocity = vec3(0, 0, 0);
	droid->acceleration = vec3(0, 0, 0);
	droid->angles = vec3(0, 0, 0);
	droid->angular_velocity = vec3(0, 0, 0);
	droid->pulse = 0;
	droid->timer = DROID_STATE_TIME;
	droid->matrix = mat4_identity();
	droid->update_func = droid_state_arrive;
	droid->sound = sfx_loop_reserve(SFX_TRACTOR);
	droid_sound_stop(droid);
}

void droid_update(droid_t *droid, ship_t *ship) {
	float tick = (float)system_tick();
	droid->update_func(droid, ship);
	droid->velocity = vec3_add(droid->velocity, vec3_mulf(droid->acceleration, tick * 30));
	// Drag grows with speed, so a steady acceleration settles near 8 times its value (30 / 3.75).
	// A push of 0.125 gives 512, then a velocity near 4096, or about 1920 units a second.
	droid->velocity = vec3_sub(droid->velocity, vec3_mulf(droid->velocity, tick * 3.75f));
	droid->position = vec3_add(droid->position, vec3_mulf(droid->velocity, tick * 0.46875f));
	droid->angles = angle_wrap(vec3_add(droid->angles, vec3_mulf(droid->angular_velocity, tick)));
	if (droid->sound->flags.load() & SFX_PLAYING) {
		sfx_node_place(droid->sound, &droid->position, &droid->velocity, 0.5f);
	}
}

// Acceleration along the droid's heading in x and z.
static void droid_push_forward(droid_t *droid, float amount) {
	float pitch = droid->angles.x, yaw = droid->angles.y;
	// Yaw 0 pushes towards +z, a quarter turn towards -x. y is left alone, so callers set the
	// climb themselves.
	droid->acceleration.x = -sinf(yaw) * cosf(pitch) * amount * 4096;
	droid->acceleration.z = cosf(yaw) * cosf(pitch) * amount * 4096;
}

void droid_state_arrive(droid_t *droid, ship_t *ship) {
	(void)ship;
	float tick = (float)system_tick();
	droid->timer -= tick;
	float t = droid->timer;
	// The timer counts down, so the last phase is tested first. In time order: one second still,
	// two climbing and turning, about 10.3 flying while turning the other way, then straight
	// flight at twice the push.
	if (t < 13.333333f) {
		droid_push_forward(droid, 0.25f);
		droid->acceleration.y = 0;
		droid->angular_velocity.y = 0;
	} else if (t < 23.666667f) {
		droid_push_forward(droid, 0.125f);
		droid->acceleration.y = -140;
		droid->angular_velocity.y = -DROID_TURN_RATE;
	} else if (t < 25.666667f) {
		droid->acceleration.y -= 90 * tick;
		droid->angular_velocity.y = DROID_TURN_RATE;
	}
	if (droid->timer <= 0) {
		droid->position = vec3(droid->section->center.x, -DROID_HOVER_HEIGHT, droid->section->center.z);
		droid->timer = DROID_STATE_TIME;
		droid->update_func = droid_state_hover;
	}
}

// The point the droid waits at: high above the middle of a section and
// the next one.
static vec3_t droid_above(track_section_t *section) {
	vec3_t mid = vec3_mulf(vec3_add(section->center, section->next->center), 0.5f);
	return vec3(mid.x, mid.y - DROID_HOVER_HEIGHT, mid.z);
}

void droid_state_hover(droid_t *droid, ship_t *ship) {
	track_section_t *s = droid->section;
	vec3_t target = vec3_mulf(vec3_add(s->center, s->next->center), 0.5f);
	target.y = s->center.y - DROID_HOVER_HEIGHT;
	vec3_t d = vec3_sub(target, droid->position);

	// Turn the short way round.
	float yaw = droid->angles.y;
	// The minus matches the heading used by droid_push_forward, (-sin yaw, cos yaw).
	float wanted = -atan2f(d.x, d.z);
	float e1 = wanted - yaw;
	// The same turn with yaw shifted by a full circle. For yaw 3 and wanted -3, e1 is -6 and e2
	// about 0.28, so e2 wins.
	float e2 = yaw >= 0 ? wanted - (yaw - TWO_PI) : wanted - (yaw + TWO_PI);
	float e = fabsf(e2) < fabsf(e1) ? e2 : e1;
	droid->angular_velocity.y = e * 30 * 0.015625f;

	droid_push_forward(droid, 0.125f);
	droid->acceleration.y = d.y * 0.015625f;

	if (!(ship->flags & SHIP_RESCUE)) {
		return;
	}
	droid_sound_start(droid);
	droid->timer = DROID_STATE_TIME;
	droid->update_func = droid_state_carry;

	camera_t *camera = &game_state.camera;
	camera->update_func = camera_mode_droid;
	camera->section = ship->section->flags & DROID_WAIT_FLAG ? ship->section->next : ship->section;

	// A hook flag left from an earlier rescue would make droid_state_carry snap to the ship
	// instead of flying to it.
	ship->flags &= ~(uint32_t)SHIP_DROID_HOOKED;
	ship->flags |= SHIP_CARRIED;

	if (droid->section != ship->section && droid->section != ship->section->prev) {
		droid->section = ship->section;
		droid->position = droid_above(ship->section);
	}
	// Must follow the push set above: carrying leaves acceleration alone until the ship is hooked,
	// so a leftover would disturb the approach.
	droid->velocity = vec3(0, 0, 0);
	droid->acceleration = vec3(0, 0, 0);
}

void droid_state_carry(droid_t *droid, ship_t *ship) {
	vec3_t target = vec3_add(ship->position, vec3(0, -DROID_CARRY_HEIGHT, 0));
	droid->angles.y = ship->angles.y;
	droid->angular_velocity.y = 0;

	if (!(ship->flags & SHIP_DROID_HOOKED)) {
		vec3_t d = vec3_sub(target, droid->position);
		if (vec3_len(d) < DROID_HOOK_DISTANCE) {
			ship->flags |= SHIP_DROID_HOOKED;
		} else {
			// With the factors in droid_update this closes the gap at about 7.5 times its length
			// per second, some 12% in a tick of 1/60 second.
			droid->velocity = vec3_mulf(d, 16);
		}
	}
	// A second test rather than an else, so the tick that hooks the ship also puts the droid
	// exactly in place.
	if (ship->flags & SHIP_DROID_HOOKED) {
		droid->velocity = vec3(0, 0, 0);
		droid->acceleration = vec3(0, 0, 0);
		droid->position = target;
	}

	if (!(ship->flags & SHIP_RESCUE)) {
		droid_sound_stop(droid);
		droid->timer = DROID_STATE_TIME;
		droid->update_func = droid_state_hover;
		track_section_t *wait = droid_find_wait(droid->section, false);
		if (wait) {
			droid->section = wait;
		}
	}
}

// Sets the r, g, b of every corner of a textured triangle or quad; false
// for any other primitive.
static bool droid_colour(uint8_t *at, rgba_t c) {
	prm_primitive_t prm = prm_primitive_get(at);
	rgba_t *colors;
	int32_t corners;
	if (prm.header.type == PRM_TYPE_GT3) {
		colors = prm.gt3.color;
		corners = 3;
	} else if (prm.header.type == PRM_TYPE_GT4) {
		colors = prm.gt4.color;
		corners = 4;
	} else {
		return false;
	}
	for (int32_t k = 0; k < corners; k++) {
		colors[k].r = c.r;
		colors[k].g = c.g;
		colors[k].b = c.b;
	}
	// prm is a local copy, so the new colours reach the model only through this call.
	prm_primitive_set(at, &prm);
	return true;
}

static uint8_t droid_wave(float phase) {
	// Stays within 1 to 255, so the byte cannot wrap.
	return (uint8_t)(int32_t)(sinf(phase) * 127 + 128);
}

void droid_draw(droid_t *droid) {
	droid->pulse += TWO_PI * (float)system_tick();
	uint8_t c1 = droid_wave(droid->pulse);
	uint8_t c2 = droid_wave(droid->pulse + 0.2f);
	uint8_t c3 = droid_wave(0.5f * droid->pulse + 0.1f);
	rgba_t colours[DROID_COLOURED_PRIMITIVES] = {
		rgba(40, c2, 40, 0), rgba(40, c2, 40, 0),
		rgba(c3 / 2, c3 / 2, c3, 0), rgba(c3 / 2, c3 / 2, c3, 0), rgba(c3 / 2, c3 / 2, c3, 0), rgba(c3 / 2, c3 / 2, c3, 0),
		rgba(c1, 40, 40, 0), rgba(c1, 40, 40, 0), rgba(c1, 40, 40, 0), rgba(c1, 40, 40, 0),
	};
	uint8_t *at = droid_model->primitives;
	// Primitives differ in size by type, so the walk steps by each one's own size. It ends early
	// at the first primitive that is not a textured triangle or quad.
	for (int32_t i = 0; i < DROID_COLOURED_PRIMITIVES && i < droid_model->primitives_len; i++) {
		uint16_t type = prm_primitive_get(at).header.type;
		if (!droid_colour(at, colours[i])) {
			break;
		}
		at += prm_primitive_size(type);
	}

	droid->matrix = mat4_identity();
	mat4_position(&droid->matrix, droid->position);
	mat4_rotation_ypr(&droid->matrix, droid->angles);
	object_render(droid_model, &droid->matrix);
}
