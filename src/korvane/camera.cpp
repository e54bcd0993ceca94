/*
 * Moves the race camera by running one replaceable mode function per frame. camera_update saves
 * the old position, calls the mode, and derives the real velocity from the movement. Modes change
 * by storing another function in update_func, which takes effect on the next frame unless it is
 * called directly. The fly-in hands over to the cockpit, while the attract picker alternates with
 * its two timed views.
 */
#include "korvane/camera.h"

#include <math.h>
#include <stdlib.h>

#include "korvane/droid.h"
#include "korvane/save.h"
#include "korvane/ship.h"
#include "korvane/track.h"
#include "system.h"

// The camera's angles that look from its position at a point.
static void camera_look_at(camera_t *camera, vec3_t point) {
	vec3_t d = vec3_sub(point, camera->position);
	camera->angles.x = -atan2f(d.y, sqrtf(d.x * d.x + d.z * d.z));
	camera->angles.y = -atan2f(d.x, d.z);
}

static vec3_t camera_behind_ship(struct ship_t *ship) {
	return vec3_sub(ship->position, vec3_mulf(ship->dir_forward, 1024));
}

void camera_init(camera_t *camera, struct track_section_t *section) {
	for (int32_t i = 0; i < 10; i++) {
		section = section->next;
	}
	camera->section = section;
	camera->position = section->center;
	camera->has_section = 0;
	camera->velocity = vec3(0, 0, 0);
	camera->angles = vec3(0, 0, 0);
	camera->spare = vec3(0, 0, 0);
}

void camera_update(camera_t *camera, struct ship_t *ship, struct droid_t *droid) {
	// Must come before the mode runs, since the mode overwrites the position.
	camera->last_position = camera->position;
	camera->update_func(camera, ship, droid);
	// A frame without game time (the first after a scene switch can have
	// none) keeps the last measured velocity rather than dividing by zero
	// into the sound placement.
	float tick = (float)system_tick();
	if (tick > 0) {
		camera->real_velocity = vec3_mulf(vec3_sub(camera->position, camera->last_position), 1.0f / tick);
	}
}

void camera_heading(vec3_t *out, const camera_t *camera) {
	float sx = sinf(camera->angles.x);
	float cx = cosf(camera->angles.x);
	float sy = sinf(camera->angles.y);
	float cy = cosf(camera->angles.y);
	*out = vec3(-sy * cx, -sx, cy * cx);
}

void camera_mode_chase(camera_t *camera, struct ship_t *ship, struct droid_t *droid) {
	(void)droid;
	vec3_t target = camera_behind_ship(ship);
	target.y -= 200;

	camera->section = track_find_section(target, vec3(1, 1, 1), camera->section, NULL);
	// The nearest point on the line between this section's centre and the next one, so d tells how
	// far the target is off the centre line.
	vec3_t nearest = vec3_onto_ray(target, camera->section->next->center, camera->section->center);
	vec3_t d = vec3_sub(target, nearest);

	float tick = (float)system_tick();
	float k1 = 0.46875f * tick;
	// Pulls the offset towards the centre line, with y pushed further negative the greater the
	// distance.
	camera->velocity.x -= k1 * d.x;
	camera->velocity.y -= k1 * (d.y + 0.5f * vec3_len(d));
	camera->velocity.z -= k1 * d.z;
	float k2 = 3.75f * tick;
	// Damping balances the pull. At 60 frames per second k1 is 0.0078 and k2 is 0.0625, so for a
	// steady d.x of 800 the x offset settles near -94, roughly an eighth.
	camera->velocity = vec3_sub(camera->velocity, vec3_mulf(camera->velocity, k2));

	camera->position = vec3_add(target, camera->velocity);
	camera->angles = vec3(ship->angles.x, ship->angles.y, 0);
}

void camera_mode_cockpit(camera_t *camera, struct ship_t *ship, struct droid_t *droid) {
	(void)droid;
	camera->section = ship->section;
	ship_point_above(ship, &camera->position);
	camera->angles = vec3(ship->angles.x, ship->angles.y, ship->angles.z * save.internal_roll);
}

void camera_mode_fly_in(camera_t *camera, struct ship_t *ship, struct droid_t *droid) {
	(void)droid;
	// Time left before the handover, which comes when state_timer reaches 10/3 seconds. With 2
	// seconds left the angle is 180 of 4096 steps (0.276 rad), giving a shift of about 1117 and a
	// height of 320. At 0 the shift is gone and the height is 200, the same point the chase view
	// aims for.
	double t = (double)ship->state_timer - 10.0 / 3.0;
	float a = (float)(t * 30 * 3 * M_PI * 2 / 4096);
	float h = (float)(60 * t + 200);
	vec3_t behind = camera_behind_ship(ship);
	vec3_t position = vec3(behind.x + 4096 * sinf(a), behind.y - h, behind.z + 4096 * sinf(a));

	// The first frame takes the ship's section, because the camera may still be parked at the one
	// camera_init chose. Later frames search from the camera's own section.
	if (!camera->has_section) {
		camera->has_section = 1;
		camera->section = ship->section;
	} else {
		camera->section = track_find_section(position, vec3(1, 1, 1), camera->section, NULL);
	}

	camera->position = position;
	camera->angles.x = ship->angles.x * 0.5f;
	camera->angles.z = 0;
	camera->angles.y = -atan2f(ship->position.x - position.x, ship->position.z - position.z);

	if (ship->state_timer <= 10.0 / 3.0) {
		ship->flags |= SHIP_VIEW_INTERNAL;
		camera->update_func = camera_mode_cockpit;
	}
}

void camera_mode_droid(camera_t *camera, struct ship_t *ship, struct droid_t *droid) {
	(void)ship;
	// The section is not updated here, so the camera stands still and only turns after the droid.
	camera->position = vec3_add(camera->section->center, vec3(300, -1500, 300));
	camera_look_at(camera, droid->position);
}

void camera_mode_attract_pick(camera_t *camera, struct ship_t *ship, struct droid_t *droid) {
	ship->flags &= ~SHIP_VIEW_INTERNAL;
	if (rand() % 2) {
		camera->timer = 5;
		camera->update_func = camera_mode_attract_orbit;
	} else {
		camera->timer = 5;
		track_section_t *section = ship->section;
		for (int32_t i = 0; i < 11; i++) {
			section = section->next;
		}
		camera->section = section;
		camera->position = section->center;
		camera->position.y -= 500;
		camera->update_func = camera_mode_attract_fixed;
	}
	// Runs the chosen view at once, so this frame already gets its position and angles. That call
	// also takes the first tick off the 5 seconds.
	camera->update_func(camera, ship, droid);
}

void camera_mode_attract_orbit(camera_t *camera, struct ship_t *ship, struct droid_t *droid) {
	(void)droid;
	camera->timer -= (float)system_tick();
	if (camera->timer <= 0) {
		// The rest of this frame still uses the orbit, and the picker runs on the next one.
		camera->update_func = camera_mode_attract_pick;
	}

	camera->section = ship->section;
	vec3_t s = ship->position;
	vec3_t up = ship->dir_up;
	float yaw = ship->angles.y;
	float pitch = ship->angles.x;
	// Falls from 1.25 to 0 rad over the 5 seconds, a swing of about 72 degrees.
	float u = camera->timer / 4;
	camera->position = vec3(
		s.x + 512 * sinf(yaw) + 512 * sinf(u) - 256 * up.x,
		s.y + 512 * pitch / (2 * (float)M_PI) - 200 - 400 - 256 * up.y,
		s.z - 512 * cosf(yaw) + 512 * cosf(u) - 256 * up.z);
	camera_look_at(camera, ship->position);
}

void camera_mode_attract_fixed(camera_t *camera, struct ship_t *ship, struct droid_t *droid) {
	(void)droid;
	camera->timer -= (float)system_tick();
	if (camera->timer <= 0) {
		camera->update_func = camera_mode_attract_pick;
	}
	// Only the angles change; the position stays where the picker put it.
	camera_look_at(camera, ship->position);
}
