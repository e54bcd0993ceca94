#include "korvane/ship_player.h"

#include <math.h>

#include "input.h"
#include "korvane/camera.h"
#include "korvane/game_state.h"
#include "korvane/scene.h"
#include "korvane/sfx.h"
#include "korvane/shake.h"
#include "korvane/ship_ai.h"
#include "korvane/track.h"
#include "korvane/weapon.h"
#include "system.h"
#include "utils.h"

#define PILOT_FRAME_RATE 30.0f
#define PILOT_START_BOOST_SECONDS 3.0f
#define PILOT_PERFECT_START_THRUST 1800.0f
#define PILOT_JUMPED_START_CAP 200.0f
#define PILOT_BRAKE_RATE 960.0f
#define PILOT_BRAKE_MAX 256.0f
#define PILOT_TARGET_SECTIONS 9
// 3375 pi / 4096 and 5625 pi / 4096 radians per second squared.
#define PILOT_PITCH_RATE 2.5885925795570195f
#define PILOT_NOSE_DROP 4.314320965928366f

// Marks the sections of a branch route for the target search.
static const uint16_t PILOT_SECTION_BRANCH = 0x20;

static float pilot_clamp(float v, float lo, float hi) {
	return v < lo ? lo : v > hi ? hi : v;
}

// The VIEW action also works before the start, where it replaces the
// fly-in camera at once.
static void ship_pilot_switch_view(ship_t *ship) {
	if (!input_action_pressed(ACTION_SWITCH_VIEW)) {
		return;
	}
	ship->flags ^= SHIP_VIEW_INTERNAL;
	game_state.camera.update_func = (ship->flags & SHIP_VIEW_INTERNAL) ? camera_mode_cockpit : camera_mode_chase;
}

// The computer pilot flies without air brakes; the ship keeps its cockpit
// loops, which its pilot goes on setting from the ship's state.
static void ship_pilot_hand_over(ship_t *ship) {
	ship->brake_left = 0;
	ship->brake_right = 0;
	ship_pilot_engine_sound(ship);
	ship->update_func = ship_cpu_race;
}

void ship_pilot_init(ship_t *ship) {
	ship->hover_base = ship->position;
	ship->sound_engine = sfx_loop_reserve(SFX_ENGTHRST);
	ship->sound_intake = sfx_loop_reserve(SFX_ENGINTKS);
	ship->sound_shield = sfx_loop_reserve(SFX_SHIELDON);
	ship->sound_turbulence = sfx_loop_reserve(SFX_TURBLNCE);
	ship_pilot_pre_start(ship);
	ship->update_func = ship_pilot_count_three;
}

void ship_pilot_pre_start(ship_t *ship) {
	float dt = (float)system_tick();
	ship->state_timer -= dt;
	ship->position.y = ship->hover_base.y + 32.0f * sinf(ship->state_timer * 80.0f * PILOT_FRAME_RATE * TWO_PI / 4096.0f);

	float thrust = input_action_value(ACTION_THRUST);
	if (thrust == 0) {
		ship->thrust_mag -= 480.0f * dt;
	} else {
		ship->thrust_mag += thrust * 480.0f * dt;
	}
	ship->thrust_mag = pilot_clamp(ship->thrust_mag, 0, ship->thrust_max);

	ship_pilot_switch_view(ship);
	ship_pilot_engine_sound(ship);
}

void ship_pilot_count_three(ship_t *ship) {
	ship_pilot_pre_start(ship);
	if (ship->state_timer <= 5.0) {
		sfx_play(SFX_COUNT3);
		ship->update_func = ship_pilot_count_two;
	}
}

void ship_pilot_count_two(ship_t *ship) {
	ship_pilot_pre_start(ship);
	if (ship->state_timer <= 3.3333333333333335) {
		scene_set_start_lights(1);
		sfx_play(SFX_COUNT2);
		ship->update_func = ship_pilot_count_one;
	}
}

void ship_pilot_count_one(ship_t *ship) {
	ship_pilot_pre_start(ship);
	if (ship->state_timer <= 1.6666666666666667) {
		scene_set_start_lights(2);
		sfx_play(SFX_COUNT1);
		ship->update_func = ship_pilot_count_go;
	}
}

// At the go signal the revs decide the start: in the window a perfect
// start, above it a jumped start that holds the thrust low for 3 s.
void ship_pilot_count_go(ship_t *ship) {
	ship_pilot_pre_start(ship);
	if (ship->state_timer > 0) {
		return;
	}
	scene_set_start_lights(3);
	sfx_play(SFX_COUNTGO);
	if (!(ship->flags & SHIP_RACING)) {
		ship_pilot_hand_over(ship);
		return;
	}
	if (ship->thrust_mag >= 680 && ship->thrust_mag <= 700) {
		ship->thrust_mag = PILOT_PERFECT_START_THRUST;
		ship->thrust_cap = PILOT_PERFECT_START_THRUST;
	} else if (ship->thrust_mag < 680) {
		ship->thrust_cap = ship->thrust_max;
	} else {
		ship->thrust_cap = PILOT_JUMPED_START_CAP;
	}
	ship->state_timer = PILOT_START_BOOST_SECONDS;
	ship->update_func = ship_pilot_race;
}

// Once the ship stops racing (race end, game over) the computer flies it
// from the next frame on.
void ship_pilot_race(ship_t *ship) {
	if (ship->flags & SHIP_RACING) {
		ship_pilot_control(ship);
	} else {
		ship_pilot_hand_over(ship);
	}
}

void ship_pilot_bolt_timer(ship_t *ship, float dt) {
	if (ship->bolt_timer > 0) {
		ship->bolt_timer -= dt;
	}
	if (ship->bolt_timer <= 0) {
		ship->flags &= ~SHIP_ELECTRIFIED;
	}
}

// Steering against the current turn counts double; LEFT wins over RIGHT.
static void ship_pilot_steer(ship_t *ship) {
	float left = input_action_value(ACTION_LEFT);
	if (left != 0) {
		float factor = ship->angular_velocity.y >= 0 ? 1.0f : 2.0f;
		ship->angular_acceleration.y += factor * left * ship->turn_rate;
		return;
	}
	float right = input_action_value(ACTION_RIGHT);
	if (right != 0) {
		float factor = ship->angular_velocity.y <= 0 ? 1.0f : 2.0f;
		ship->angular_acceleration.y -= factor * right * ship->turn_rate;
	}
}

// Brakes are digital: any non-zero value moves them at the full rate.
static float ship_pilot_brake(float deflection, float value, float dt) {
	if (value != 0) {
		deflection += PILOT_BRAKE_RATE * dt;
	} else if (deflection > 0) {
		deflection -= PILOT_BRAKE_RATE * dt;
	}
	return pilot_clamp(deflection, 0, PILOT_BRAKE_MAX);
}

static vec3_t ship_pilot_vertex(track_face_t *face, int index) {
	// Vertex 3 of a face is the first corner of its second triangle.
	if (index == 3) {
		return face->tris[1].vertices[0].pos;
	}
	return face->tris[0].vertices[index].pos;
}

// Whether the position, dropped onto the plane of the first road face,
// lies inside the outline of the section's two road faces.
static int ship_pilot_over_outline(ship_t *ship, track_face_t *first, track_face_t *second) {
	float distance = plane_distance(ship->position, ship_pilot_vertex(first, 0), first->normal);
	vec3_t p = vec3_sub(ship->position, vec3_mulf(first->normal, distance));
	vec3_t corners[4] = {
		ship_pilot_vertex(first, 1),
		ship_pilot_vertex(second, 0),
		ship_pilot_vertex(second, 3),
		ship_pilot_vertex(first, 2),
	};
	float sum = 0;
	for (int i = 0; i < 4; i++) {
		sum += vec3_angle(vec3_sub(corners[i], p), vec3_sub(corners[(i + 1) % 4], p));
	}
	return sum >= 6.2731853071795864f;
}

// The droid comes for the ship: the auto-pilot takes over and aims at a
// point high above a section it can hand the ship back on.
static void ship_pilot_rescue_start(ship_t *ship) {
	track_section_t *s = ship->section;
	for (int i = 0; i < 4; i++) {
		s = s->prev;
	}
	ship->update_func = ship_pilot_autopilot;
	ship->flags |= SHIP_RESCUE | SHIP_AIRBORNE;
	for (int i = 0; i < 10 && !(s->flags & SECTION_OUTLINE_TEST); i++) {
		s = s->next;
	}
	ship->section = s;
	ship->hover_base = vec3_mulf(vec3_add(s->center, s->next->center), 0.5f);
	ship->hover_base.y -= 2000;
	ship->velocity = vec3(0, 0, 0);
}

static int ship_pilot_lost(ship_t *ship) {
	vec3_t p = ship_cpu_onto_line(ship->position, ship->section->center, ship->section->next->center);
	vec3_t d = vec3_sub(p, ship->position);
	if (d.y <= -512) {
		return vec3_len(vec3_mulf(d, 8)) > 8000;
	}
	return sqrtf(d.x * d.x + d.z * d.z + (0.0001f * d.y) * (0.0001f * d.y)) > 8000;
}

static void ship_pilot_fly_airborne(ship_t *ship, vec3_t ideal, float brakes, float drag_divisor) {
	if (ship_pilot_lost(ship)) {
		ship_pilot_rescue_start(ship);
	}
	float glide_divisor = brakes * 4 + 20;
	vec3_t lift = vec3_add(ship->thrust, vec3(0, 80000, 0));
	ship->acceleration = vec3_sub(
		vec3_add(vec3_divf(vec3_sub(ideal, ship->velocity), glide_divisor), vec3_divf(lift, ship->mass)),
		vec3_divf(ship->velocity, drag_divisor));
	ship->angular_acceleration.x -= PILOT_NOSE_DROP;
}

// The hover force of the road face below, with a bounce off the surface.
static void ship_pilot_fly_track(ship_t *ship, vec3_t ideal, float brakes, float drag_divisor, float dt) {
	track_section_t *section = ship->section;
	track_face_t *face = track_section_first_face(section);
	ship_track_planes_hit(ship, face);
	if (!(ship->flags & SHIP_FIRST_HALF)) {
		face = ship_cpu_second_face(section, face);
	}
	if (face->flags & FACE_SPEED_PAD) {
		ship->velocity = vec3_add(ship->velocity, vec3_mulf(vec3_sub(section->next->center, section->center), PILOT_FRAME_RATE * dt));
	}

	vec3_t normal = face->normal;
	vec3_t surface = ship_pilot_vertex(face, 0);
	float h = plane_distance(ship->position, surface, normal);
	if (h <= 0) {
		if (ship->impact_timer > 0.2f) {
			vec3_t still = vec3(0, 0, 0);
			sfx_play_at(SFX_IMPACT01, &ship->position, &still, 1.0f);
			ship->impact_timer = 0;
		}
		ship->velocity = vec3_reflect(ship->velocity, normal, 2);
		ship->velocity = vec3_sub(vec3_mulf(ship->velocity, 0.875f), normal);
	}
	if (h > 0 && h < 30) {
		ship->velocity = vec3_add(ship->velocity, vec3_mulf(normal, 122880.0f * dt));
	}

	// The push vanishes 256 above the road and grows as the ship sinks.
	float hover = h >= 50 ? 16384.0f / h : 327.68f;
	float skid_divisor = ship->skid + brakes / 4;
	vec3_t force = vec3_add(vec3_add(ship->thrust, vec3_mulf(normal, 4096.0f * (hover - 64))), vec3(0, 30000, 0));
	ship->acceleration = vec3_sub(
		vec3_add(vec3_divf(vec3_sub(ideal, ship->velocity), skid_divisor), vec3_divf(force, ship->mass)),
		vec3_divf(ship->velocity, drag_divisor));

	// Nose trim: keep the nose at the hover height.
	float nose = plane_distance(vec3_add(ship->position, vec3_mulf(ship->dir_forward, 128)), surface, normal);
	if (nose >= 600) {
		ship->angular_acceleration.x -= PILOT_NOSE_DROP;
	} else {
		float height = h > 50 ? h : 50;
		ship->angular_acceleration.x += (height - nose + 5) * 0.0625f * TWO_PI / 4096.0f * 900.0f;
	}
}

void ship_pilot_control(ship_t *ship) {
	float dt = (float)system_tick();

	ship_pilot_bolt_timer(ship, dt);
	ship->angular_acceleration = vec3(0, 0, 0);
	ship_pilot_steer(ship);

	if (ship->flags & SHIP_ELECTRIFIED) {
		ship->jitter_time += dt;
		if (ship->jitter_time > 0.1f) {
			ship->jitter_time -= 0.1f;
			if (ship->flags & SHIP_VIEW_INTERNAL) {
				shake_start(2, 0);
			}
			ship->angular_velocity.y += random_float(-0.5f, 0.5f);
			if (random_int(0, 10) == 0) {
				ship->thrust_mag -= ship->thrust_mag * 0.25f;
			}
		}
	}

	ship->angular_acceleration.x += input_action_value(ACTION_DOWN) * PILOT_PITCH_RATE - input_action_value(ACTION_UP) * PILOT_PITCH_RATE;

	// The start boost window: a jumped start's cap creeps up while low.
	if (ship->state_timer > 0) {
		if (ship->thrust_cap < 500) {
			ship->thrust_cap += random_float(0, 165) * dt;
		}
		ship->state_timer -= dt;
	} else {
		ship->thrust_cap = ship->thrust_max;
	}

	float thrust = input_action_value(ACTION_THRUST);
	if (thrust == 0) {
		ship->thrust_mag -= 240.0f * dt;
	} else {
		ship->thrust_mag += thrust * 480.0f * dt;
	}
	ship->thrust_mag = pilot_clamp(ship->thrust_mag, 0, ship->thrust_cap);
	if ((ship->flags & SHIP_ELECTRIFIED) && random_int(0, 80) == 0) {
		ship->thrust_mag -= ship->thrust_mag * 0.25f;
	}

	ship->brake_right = ship_pilot_brake(ship->brake_right, input_action_value(ACTION_BRAKE_RIGHT), dt);
	ship->brake_left = ship_pilot_brake(ship->brake_left, input_action_value(ACTION_BRAKE_LEFT), dt);

	ship_pilot_switch_view(ship);

	if (ship->weapon == 2 || ship->weapon == 5) {
		ship->target = ship_pilot_pick_target(ship);
	} else {
		ship->target = NULL;
	}

	if (input_action_pressed(ACTION_FIRE) && ship->weapon) {
		if (ship->flags & SHIP_SHIELD) {
			sfx_play(SFX_MENUMOVE);
		} else {
			weapons_fire(ship, ship->weapon);
		}
	}

	ship->thrust = vec3_mulf(ship->dir_forward, ship->thrust_mag * 64);
	ship->speed = vec3_len(ship->velocity);
	vec3_t ideal = vec3_mulf(ship->dir_forward, ship->speed);

	track_section_t *section = ship->section;
	if (section->flags & SECTION_OUTLINE_TEST) {
		track_face_t *first = track_section_first_face(section);
		if (!ship_pilot_over_outline(ship, first, ship_cpu_second_face(section, first))) {
			ship->flags |= SHIP_AIRBORNE;
		}
	}

	float brakes = ship->brake_left + ship->brake_right;
	float drag_divisor = ship->drag * (74 - brakes / 8) / 128;
	if (ship->flags & SHIP_AIRBORNE) {
		ship_pilot_fly_airborne(ship, ideal, brakes, drag_divisor);
	} else {
		ship_pilot_fly_track(ship, ideal, brakes, drag_divisor, dt);
	}

	ship->velocity = vec3_add(ship->velocity, vec3_mulf(ship->acceleration, PILOT_FRAME_RATE * dt));
	ship->angular_acceleration.x -= ship->angular_velocity.x * 7.5f;
	ship->position = vec3_add(ship->position, vec3_mulf(ship->velocity, 0.46875f * dt));
	// Banking into turns.
	ship->angular_acceleration.z += (ship->angular_velocity.y - ship->angular_velocity.z / 2) * PILOT_FRAME_RATE;

	// Without steering the yaw rate returns to 0 without overshoot. When
	// the whole rate goes in this frame it lands on 0 itself, not on what
	// rate / tick x tick rounds to.
	int centred = 0;
	if (ship->angular_acceleration.y == 0) {
		float yaw_rate = ship->angular_velocity.y;
		if (yaw_rate > 0) {
			ship->angular_acceleration.y = -fminf(yaw_rate / dt, ship->turn_rate);
			centred = yaw_rate / dt <= ship->turn_rate;
		} else if (yaw_rate < 0) {
			ship->angular_acceleration.y = fminf(-yaw_rate / dt, ship->turn_rate);
			centred = -yaw_rate / dt <= ship->turn_rate;
		}
	}

	ship->angular_velocity.x += ship->angular_acceleration.x * dt;
	ship->angular_velocity.z += ship->angular_acceleration.z * dt;
	ship->angular_velocity.y = pilot_clamp(ship->angular_velocity.y + ship->angular_acceleration.y * dt, -ship->yaw_rate_max, ship->yaw_rate_max);
	if (centred) {
		ship->angular_velocity.y = 0;
	}

	ship->angles.y += (ship->brake_left - ship->brake_right) * ship->speed * TWO_PI * PILOT_FRAME_RATE / 1073741824.0f * dt;

	ship->angles = vec3_add(ship->angles, vec3_mulf(ship->angular_velocity, dt));
	ship->angles.z -= ship->angles.z * 3.75f * dt;
	ship->angles = angle_wrap(ship->angles);

	// Facing the wrong way just past a marked section: a push along the course.
	if (!(ship->flags & SHIP_FACING_FORWARD) && (ship->section->prev->flags & SECTION_OUTLINE_TEST)) {
		ship->velocity = vec3_add(ship->velocity, vec3_mulf(vec3_sub(ship->section->next->center, ship->section->center), 2));
	}

	ship_pilot_engine_sound(ship);
}

void ship_pilot_autopilot(ship_t *ship) {
	float dt = (float)system_tick();
	int hooked = ship->flags & SHIP_DROID_HOOKED;
	if (hooked) {
		track_section_t *section = ship->section;
		vec3_t next = section->next->center;
		ship->hover_base = vec3_add(ship->hover_base, vec3_divf(vec3_sub(next, ship->hover_base), 128));
		ship->velocity = vec3_sub(ship->hover_base, ship->position);
		vec3_t d = vec3_sub(next, section->center);
		ship->angular_velocity.y = ship_cpu_turn_rate(-atan2f(d.x, d.z), ship->angles.y);
		ship->angles.y = ship_cpu_wrap_angle(ship->angles.y + ship->angular_velocity.y * dt);
	}
	ship->angles.x -= ship->angles.x * 3.75f * dt;
	ship->angles.z -= ship->angles.z * 0.9375f * dt;
	ship->velocity = vec3_sub(ship->velocity, vec3_mulf(ship->velocity, 1.875f * dt));
	ship->position = vec3_add(ship->position, vec3_mulf(ship->velocity, 0.9375f * dt));

	if (hooked && vec3_distance(ship->position, ship->hover_base) < 800) {
		ship->update_func = ship_pilot_race;
		ship->state_timer = 0;
		ship->flags &= ~(SHIP_CARRIED | SHIP_RESCUE);
		game_state.camera.update_func = (ship->flags & SHIP_VIEW_INTERNAL) ? camera_mode_cockpit : camera_mode_chase;
	}
}

// These loops sound in the cockpit: they are set, not placed in 3D.
void ship_pilot_engine_sound(ship_t *ship) {
	if (!ship->sound_engine || !ship->sound_intake || !ship->sound_turbulence || !ship->sound_shield) {
		return;
	}
	float f = ship->speed * 1.5e-5f;
	float c = pilot_clamp(f, 0, 0.5f);
	float t = ship->thrust_mag / ship->thrust_max;
	float brakes = ship->brake_left + ship->brake_right;

	ship->sound_intake->volume_target.store(c);
	ship->sound_intake->pitch.store(0.5f + f * 1.25f);
	ship->sound_engine->volume_target.store(0.05f + t * 0.025f);
	ship->sound_engine->pitch.store(f + t * 0.5f + 0.2f);
	ship->sound_turbulence->volume_target.store(f * brakes * 0.0035f * 0.5f);
	ship->sound_turbulence->pan_target.store((ship->brake_right - ship->brake_left) * 0.0035f);
	ship->sound_shield->volume_target.store((ship->flags & SHIP_SHIELD) ? 0.5f : 0.0f);
}

// Sections along the route from `from` (through branch entries when
// branch is set); k when the k-th section reached is `to`, else 0.
static int ship_pilot_route_distance(track_section_t *from, track_section_t *to, int branch) {
	track_section_t *s = from;
	for (int k = 1; k <= PILOT_TARGET_SECTIONS; k++) {
		s = (branch && s->junction) ? s->junction : s->next;
		if (s == to) {
			return k;
		}
	}
	return 0;
}

// How many numbers `to` lies ahead of `from`, counted along the wrap of the
// ring's numbering: just past number 0 is ahead of the last numbers.
static int ship_pilot_sections_ahead(int from, int to) {
	int total = track_state.section_num_total;
	int diff = to - from;
	if (total <= 0) {
		return diff;
	}
	diff %= total;
	return diff < 0 ? diff + total : diff;
}

ship_t *ship_pilot_pick_target(ship_t *ship) {
	int best = 256;
	ship_t *result = NULL;
	track_section_t *m = ship->section;
	for (int i = 0; i < GAME_PILOTS_MAX; i++) {
		ship_t *other = &game_state.ships[i];
		track_section_t *s = other->section;
		if (other == ship || !s || !m) {
			continue;
		}
		int m_branch = (m->flags & PILOT_SECTION_BRANCH) != 0;
		int s_branch = (s->flags & PILOT_SECTION_BRANCH) != 0;
		if (m_branch == s_branch) {
			int diff = ship_pilot_sections_ahead(m->num, s->num);
			if (diff > 0 && diff < best) {
				best = diff;
				result = other;
			}
			continue;
		}
		int k = ship_pilot_route_distance(m, s, s_branch);
		if (k > 0 && k < best) {
			best = k;
			result = other;
		}
	}
	return best <= PILOT_TARGET_SECTIONS ? result : NULL;
}
