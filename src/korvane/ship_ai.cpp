/*
 * Flies a computer ship through the states held in its update function: set-up, bobbing on the
 * grid until state_timer runs out, then racing. Each race frame either the airborne or the track
 * step sets speed, velocity and the pitch and yaw rates, and a shared tail turns and moves the
 * ship. On the track the gap in progress to the player picks a speed rule and a steering offset
 * function, whose identity then decides whether speed pads count. In the race state_timer is the
 * decision clock, and the pacing rows that zero it make a close-range row decide at once.
 */
#include "korvane/ship_ai.h"

#include <math.h>

#include "korvane/content.h"
#include "korvane/game_state.h"
#include "korvane/main_menu.h"
#include "korvane/sfx.h"
#include "korvane/ship_player.h"
#include "korvane/track.h"
#include "korvane/weapon.h"
#include "system.h"
#include "utils.h"

// Every rule below is written in per-frame values of a 30 Hz design.
#define CPU_FRAME_RATE 30.0f
#define CPU_DECISION_SECONDS 6.6666665f
#define CPU_JUST_AHEAD_DECISION_SECONDS 5.0f
#define CPU_PAD_BOOST 6000.0f

static ship_t *ship_cpu_player(void) {
	return &game_state.ships[game_state.pilot];
}

static vec3_t ship_cpu_face_vertex(track_face_t *face, int index) {
	return face->tris[0].vertices[index].pos;
}

// Half the edge from corner 0 to corner 1: added to a section centre it shifts the line towards
// corner 1, the side on which the player's ship gets SHIP_FIRST_HALF.
vec3_t ship_cpu_offset_side_a(ship_t *ship, track_face_t *face) {
	(void)ship;
	return vec3_mulf(vec3_sub(ship_cpu_face_vertex(face, 1), ship_cpu_face_vertex(face, 0)), 0.5f);
}

vec3_t ship_cpu_offset_side_b(ship_t *ship, track_face_t *face) {
	(void)ship;
	return vec3_mulf(vec3_sub(ship_cpu_face_vertex(face, 0), ship_cpu_face_vertex(face, 1)), 0.5f);
}

// The two centre lines have the same offset but must keep addresses of
// their own: the speed pads boost the rivals' line, not the line of the
// player's ship flown by the computer. The second takes the midpoint of
// the two sides (exactly zero for the track's whole-number vertices), so
// that the bodies differ and no identical-code folding can merge them.
vec3_t ship_cpu_offset_zero(ship_t *ship, track_face_t *face) {
	(void)ship;
	(void)face;
	return vec3(0, 0, 0);
}

vec3_t ship_cpu_offset_zero_b(ship_t *ship, track_face_t *face) {
	return vec3_mulf(vec3_add(ship_cpu_offset_side_a(ship, face), ship_cpu_offset_side_b(ship, face)), 0.5f);
}

vec3_t ship_cpu_offset_player_side(ship_t *ship, track_face_t *face) {
	if (ship_cpu_player()->flags & SHIP_FIRST_HALF) {
		return ship_cpu_offset_side_a(ship, face);
	}
	return ship_cpu_offset_side_b(ship, face);
}

vec3_t ship_cpu_offset_other_side(ship_t *ship, track_face_t *face) {
	if (ship_cpu_player()->flags & SHIP_FIRST_HALF) {
		return ship_cpu_offset_side_b(ship, face);
	}
	return ship_cpu_offset_side_a(ship, face);
}

// Switches sides every 50 frames of the decision clock (1.667 s).
vec3_t ship_cpu_offset_alternate(ship_t *ship, track_face_t *face) {
	// The clock runs down: at 5 s it gives 5 x 30 / 50 = 3, odd, side B; at 4 s 2.4 is cut to 2,
	// side A.
	if ((int32_t)(ship->state_timer * CPU_FRAME_RATE / 50.0f) & 1) {
		return ship_cpu_offset_side_b(ship, face);
	}
	return ship_cpu_offset_side_a(ship, face);
}

static float ship_cpu_wrap_2pi(float a) {
	a = fmodf(a, TWO_PI);
	if (a < 0) {
		a += TWO_PI;
	}
	return a;
}

// Shifting by pi before the remainder and back after it centres the range on zero: 3.5 becomes
// 6.642, then 0.358, then -2.783.
float ship_cpu_wrap_angle(float a) {
	return ship_cpu_wrap_2pi(a + PI) - PI;
}

// Wrapping the difference turns the ship the short way: from -3 to a target of 3 the gap of 6
// wraps to -0.283, about -0.53 rad/s.
float ship_cpu_turn_rate(float target, float angle) {
	return ship_cpu_wrap_angle(target - angle) * 0.0625f * CPU_FRAME_RATE;
}

vec3_t ship_cpu_onto_line(vec3_t p, vec3_t a, vec3_t b) {
	if (a.x == b.x && a.y == b.y && a.z == b.z) {
		return a;
	}
	return vec3_onto_ray(p, a, b);
}

track_face_t *ship_cpu_second_face(track_section_t *section, track_face_t *first) {
	track_face_t *end = track_state.faces + section->face_start + section->face_count;
	// The result is never NULL; a caller recognises a missing second face by comparing the result
	// with first.
	if (first + 1 < end) {
		return first + 1;
	}
	return first;
}

int32_t ship_cpu_speed_bonus(void) {
	const circuit_t *circuits = game_sequel_levels ? content_circuits_sequel : content_circuits;
	int32_t count = game_sequel_levels ? CONTENT_CIRCUITS_SEQUEL : CONTENT_CIRCUITS;
	int32_t circuit = game_state.circuit;
	int32_t race_class = game_state.race_class;
	if (circuit < 0 || circuit >= count || race_class < 0 || race_class >= RACE_CLASSES_MAX) {
		return 0;
	}
	return (int32_t)circuits[circuit].settings[race_class].cpu_speed_bonus;
}

// Takes the present position as the centre of the bobbing, so the ship must already stand on its
// grid place. The countdown in state_timer is not set here and must be in place before the first
// pre-start frame.
void ship_cpu_init(ship_t *ship) {
	ship->hover_base = ship->position;
	ship->update_func = ship_cpu_pre_start;
	ship->sound_engine = sfx_loop_reserve(SFX_OTHRSHIP);
	sfx_node_place(ship->sound_engine, &ship->position, &ship->velocity, 0.1f);
}

// Each pilot bobs at a rate of its own, from the timer before this frame.
void ship_cpu_pre_start(ship_t *ship) {
	float rate = (float)(3 * ship->pilot + 80);
	// Pilot 0 makes 80 x 30 / 4096 = 0.586 swings a second and pilot 7 makes 0.74, 32 units either
	// side of hover_base.
	ship->position.y = ship->hover_base.y + 32.0f * sinf(ship->state_timer * rate * CPU_FRAME_RATE * TWO_PI / 4096.0f);
	ship->state_timer -= (float)system_tick();
	if (ship->state_timer <= 0) {
		ship->update_func = ship_cpu_race;
	}
}

// The limit is tested before the step, so the speed can end up to one step above it, and a ship
// already faster is not slowed. An acceleration of 25 adds 12.5 in a 1/60 s frame.
static void ship_cpu_accelerate_to(ship_t *ship, float limit, float dt) {
	if (ship->speed < limit) {
		ship->speed += ship->pilot_acceleration * CPU_FRAME_RATE * dt;
	}
}

static int ship_cpu_racing_unshielded(ship_t *ship) {
	return (ship->flags & SHIP_RACING) && !(ship->flags & SHIP_SHIELD);
}

// Just ahead of the player: drop mines or raise the shield.
static void ship_cpu_decide_ahead(ship_t *ship) {
	ship->state_timer = CPU_JUST_AHEAD_DECISION_SECONDS;
	int r = random_int(0, 64);
	if (ship->pilot_weapon_flag == 0) {
		ship->steering_offset_func = ship_cpu_offset_other_side;
		return;
	}
	ship->steering_offset_func = ship_cpu_offset_player_side;
	// A draw below 40 holds fire, 40 to 51 drops mines and a higher one uses weapon 8. The weapon
	// carried matters only in being nonzero, as the draw overwrites it.
	if (r < 40 || ship->weapon == 0) {
		return;
	}
	if (!ship_cpu_racing_unshielded(ship)) {
		return;
	}
	if (r <= 51) {
		sfx_play(SFX_S_MINES);
		ship->weapon = 1;
		weapon_schedule_fire(ship, 1);
	} else {
		ship->weapon = 8;
		weapons_fire(ship, 8);
	}
}

// Level with or behind the player: chase, or fire at the player.
static void ship_cpu_decide_behind(ship_t *ship) {
	ship->state_timer = CPU_DECISION_SECONDS;
	if (ship->pilot_weapon_flag == 0) {
		ship->flags &= ~(SHIP_CPU_PRESSING | SHIP_CPU_JUST_AHEAD);
		// Speed is set outright instead of being approached, and the new target and acceleration
		// stay in force for later pacing frames.
		ship->pilot_target_speed = 2100;
		ship->speed = 2100;
		ship->pilot_acceleration = 25;
		ship->steering_offset_func = ship_cpu_offset_other_side;
		return;
	}
	if (ship->weapon == 0) {
		ship->flags |= SHIP_CPU_PRESSING;
		ship->steering_offset_func = ship_cpu_offset_other_side;
		return;
	}
	int r = random_int(0, 64);
	// Up to 47 the ship only takes the player's side; 48 to 53 fires weapon 3, 54 to 59 weapon 2
	// and higher draws weapon 5. The last two get the player as target before the shot is
	// scheduled.
	if (r <= 47) {
		ship->steering_offset_func = ship_cpu_offset_player_side;
		return;
	}
	ship->steering_offset_func = ship_cpu_offset_other_side;
	ship->flags &= ~SHIP_CPU_PRESSING;
	if (!ship_cpu_racing_unshielded(ship)) {
		return;
	}
	uint32_t voice;
	uint8_t weapon;
	if (r <= 53) {
		voice = SFX_S_ROCKET;
		weapon = 3;
	} else if (r <= 59) {
		voice = SFX_S_MISSLE;
		weapon = 2;
		ship->target = ship_cpu_player();
	} else {
		voice = SFX_S_SHCKWV;
		weapon = 5;
		ship->target = ship_cpu_player();
	}
	sfx_play(voice);
	ship->weapon = weapon;
	weapon_schedule_fire(ship, weapon);
}

// The calling ship's own flag was cleared before pacing, so a hit belongs to another ship, which
// keeps the mark from its latest pacing.
static int ship_cpu_any_just_ahead(void) {
	for (int i = 0; i < GAME_PILOTS_MAX; i++) {
		if (game_state.ships[i].flags & SHIP_CPU_JUST_AHEAD) {
			return 1;
		}
	}
	return 0;
}

// The speed rule and steering offset by how far the ship is ahead of the
// player (diff in sections of progress); the first matching row holds.
static void ship_cpu_pace(ship_t *ship, float dt) {
	int32_t diff = ship->progress - ship_cpu_player()->progress;
	int32_t bonus = ship_cpu_speed_bonus();
	float target = ship->pilot_target_speed;

	if (ship == ship_cpu_player()) {
		ship->steering_offset_func = ship_cpu_offset_zero_b;
		ship_cpu_accelerate_to(ship, target, dt);
	} else if (ship->catch_up_timer > 0) {
		ship->steering_offset_func = ship_cpu_offset_other_side;
		ship->state_timer = 0;
		ship->catch_up_timer -= dt;
		if (ship->speed < target + 1200) {
			ship->speed += (ship->pilot_acceleration + 150) * CPU_FRAME_RATE * dt;
		}
	} else if (diff < -10) {
		ship->steering_offset_func = ship_cpu_offset_other_side;
		ship->state_timer = 0;
		ship_cpu_accelerate_to(ship, target + bonus, dt);
	} else if (diff >= 1 && diff <= 4) {
		ship->flags |= SHIP_CPU_JUST_AHEAD;
		if (ship->state_timer <= 0) {
			ship_cpu_decide_ahead(ship);
		}
		ship->state_timer -= dt;
		if (ship->flags & SHIP_CPU_PRESSING) {
			ship_cpu_accelerate_to(ship, target + bonus, dt);
		} else {
			ship_cpu_accelerate_to(ship, target + bonus / 2, dt);
		}
	} else if (diff >= -10 && diff <= 0) {
		if (ship->state_timer <= 0) {
			ship_cpu_decide_behind(ship);
		}
		if (ship_cpu_any_just_ahead()) {
			ship->steering_offset_func = ship_cpu_offset_other_side;
			ship->flags &= ~SHIP_CPU_PRESSING;
		}
		ship->state_timer -= dt;
		if (ship->flags & SHIP_CPU_PRESSING) {
			// The field is read again instead of using target, because the decision above may have
			// changed it to 2100 in this very frame.
			if (ship->speed < ship->pilot_target_speed + 700) {
				ship->speed += 2 * ship->pilot_acceleration * CPU_FRAME_RATE * dt;
			}
		} else {
			ship_cpu_accelerate_to(ship, ship->pilot_target_speed + bonus, dt);
		}
	} else if (diff > 149) {
		ship->steering_offset_func = ship_cpu_offset_other_side;
		ship->state_timer = 0;
		ship_cpu_accelerate_to(ship, target, dt);
	} else if (diff > 15 * (8 - ship->race_position)) {
		// The leader waits for the player.
		ship->steering_offset_func = ship_cpu_offset_zero;
		// The allowed lead shrinks by 15 sections per place: in first place the wait begins beyond
		// 15 x 7 = 105 sections, in fifth beyond 45. Past 149 the row above has already matched,
		// and the ship cruises at its full target again.
		ship->state_timer = 0;
		ship->speed += ship->pilot_acceleration * 0.5f * CPU_FRAME_RATE * dt;
		if (ship->speed > target / 2) {
			ship->speed = target / 2;
		}
	} else if (diff >= 5 && diff <= 10) {
		if (ship->state_timer <= 0) {
			static const ship_steering_offset_t choices[5] = {
				ship_cpu_offset_zero,
				ship_cpu_offset_side_a,
				ship_cpu_offset_side_b,
				ship_cpu_offset_player_side,
				ship_cpu_offset_alternate,
			};
			ship->steering_offset_func = choices[random_int(0, 5)];
			ship->state_timer = CPU_DECISION_SECONDS;
		}
		ship->state_timer -= dt;
		ship_cpu_accelerate_to(ship, target, dt);
	} else {
		ship->steering_offset_func = ship_cpu_offset_zero;
		ship->state_timer = 0;
		ship_cpu_accelerate_to(ship, target, dt);
	}
}

static int ship_cpu_fork_ahead(track_section_t *section) {
	return section->junction && (section->junction->flags & SECTION_JUNCTION_START);
}

// The section four steps on from the section's previous link, through the
// branch of a fork when the pilot chose it; at a fork three sections ahead
// the choice is drawn again every frame.
static track_section_t *ship_cpu_route_ahead(ship_t *ship) {
	// Starting one section back keeps a fork just behind the ship in the walk, so a ship that has
	// entered the branch stays routed through it.
	track_section_t *from = ship->section->prev;
	track_section_t *fork = from;
	for (int i = 0; i < 4; i++) {
		fork = fork->next;
	}
	if (ship_cpu_fork_ahead(fork)) {
		// Once the fork is nearer than three sections it is no longer redrawn, so the last draw
		// decides the route.
		if (random_int(0, 2) == 0) {
			ship->flags |= SHIP_CPU_TAKE_BRANCH;
		} else {
			ship->flags &= ~SHIP_CPU_TAKE_BRANCH;
		}
	}
	track_section_t *s = from;
	for (int i = 0; i < 4; i++) {
		if (ship_cpu_fork_ahead(s) && (ship->flags & SHIP_CPU_TAKE_BRANCH)) {
			s = s->junction;
		} else {
			s = s->next;
		}
	}
	return s;
}

static vec3_t ship_cpu_along(vec3_t d, float speed) {
	float len = vec3_len(d);
	if (len > 0) {
		return vec3_mulf(d, speed / len);
	}
	return vec3(0, 0, 0);
}

static void ship_cpu_fly_airborne(ship_t *ship, float dt) {
	ship->steering_offset_func = ship_cpu_offset_zero;
	if (ship->speed < ship->pilot_target_speed) {
		ship->speed += ship->pilot_acceleration;
	}
	ship->speed -= fabsf(ship->speed * ship->angular_velocity.y) * 8.0f * PI * dt;

	track_section_t *a = ship->section->next->next;
	track_section_t *c = a->next;
	vec3_t v = ship_cpu_along(vec3_sub(c->center, a->center), ship->speed);

	// Back onto the centre line ahead, falling at a constant rate.
	vec3_t p = ship_cpu_onto_line(ship->position, c->center, ship->section->center);
	// The sideways pull is half the distance to the line. The constant 500 against the drag in
	// ship_cpu_race settles at 500 x 30 / 3.75 = 4000, a fall of 1875 units a second.
	ship->acceleration = vec3((p.x - ship->position.x) * 0.5f + v.x, 500, (p.z - ship->position.z) * 0.5f + v.z);
	ship->angular_velocity.x = -0.3f - ship->angles.x * CPU_FRAME_RATE;
	ship->velocity = vec3_add(ship->velocity, vec3_mulf(ship->acceleration, CPU_FRAME_RATE * dt));
	ship->angular_velocity.y = ship_cpu_turn_rate(-atan2f(v.x, v.z), ship->angles.y);
}

static void ship_cpu_fly_track(ship_t *ship, float dt) {
	track_section_t *section = ship->section;
	track_face_t *face = track_section_first_face(section);
	track_face_t *second = ship_cpu_second_face(section, face);
	ship->flags &= ~SHIP_CPU_JUST_AHEAD;
	ship_cpu_pace(ship, dt);

	ship_steering_offset_t offset_func = ship->steering_offset_func ? ship->steering_offset_func : ship_cpu_offset_zero;
	vec3_t offset = offset_func(ship, face);

	track_section_t *ahead = ship_cpu_route_ahead(ship);

	// Turning and climbing cost speed.
	ship->speed -= fabsf(ship->speed * ship->angular_velocity.y) * 4.0f / TWO_PI * dt;
	// Both rates are still the previous frame's. At 1 rad/s each loss is 4 / (2 pi), or 64 percent
	// of the speed a second: about 1337 from 2100.
	ship->speed -= fabsf(ship->speed * ship->angular_velocity.x) * 4.0f / TWO_PI * dt;

	// Side A runs over the first face, side B over the second.
	if ((face->flags & FACE_SPEED_PAD) && (offset_func == ship_cpu_offset_side_a || offset_func == ship_cpu_offset_zero)) {
		// That is 100 in a 1/60 s frame, and the centre line collects from both faces. The
		// player-side, other-side and alternate lines get nothing even while they return the same
		// offset as side A, because the function itself is compared.
		ship->speed += CPU_PAD_BOOST * dt;
	}
	if (second != face && (second->flags & FACE_SPEED_PAD) &&
		(offset_func == ship_cpu_offset_side_b || offset_func == ship_cpu_offset_zero)) {
		ship->speed += CPU_PAD_BOOST * dt;
	}

	vec3_t d;
	if (section->flags & SECTION_OUTLINE_TEST) {
		d = vec3_sub(section->center, section->prev->center);
	} else {
		d = vec3_sub(ahead->center, section->center);
	}
	vec3_t v = ship_cpu_along(d, ship->speed);

	vec3_t line_a = vec3_add(ahead->center, offset);
	vec3_t line_b = vec3_add(section->center, offset);
	vec3_t p = ship_cpu_onto_line(ship->position, line_a, line_b);
	ship->acceleration = vec3_add(vec3_mulf(vec3_sub(p, ship->position), 0.5f), v);

	vec3_t n = second->normal;
	float h = plane_distance(ship->position, second->tris[0].vertices[0].pos, n);
	// The push vanishes at height 256, where 16384 / 256 = 64. At 128 it is (128 - 64) x 16 = 1024
	// along the normal, at 512 it is -512, back towards the road. Below 50 k stays at 16384 / 50,
	// which also keeps zero and negative heights out of the division.
	float k = h < 50 ? 327.68f : 16384.0f / h;
	ship->acceleration = vec3_add(ship->acceleration, vec3_mulf(n, (k - 64) * 16));

	ship->velocity = vec3_add(ship->velocity, vec3_mulf(ship->acceleration, CPU_FRAME_RATE * dt));

	ship->angular_velocity.x = ship_cpu_turn_rate(-atan2f(v.y, sqrtf(v.x * v.x + v.z * v.z)), ship->angles.x);
	ship->angular_velocity.y = ship_cpu_turn_rate(-atan2f(v.x, v.z), ship->angles.y) + ship->extra_yaw;
}

void ship_cpu_race(ship_t *ship) {
	float dt = (float)system_tick();
	ship_pilot_bolt_timer(ship, dt);

	if (ship->flags & SHIP_AIRBORNE) {
		ship_cpu_fly_airborne(ship, dt);
	} else {
		ship_cpu_fly_track(ship, dt);
	}

	// In a steady turn the roll rate settles at four times the yaw rate and the decay below limits
	// the lean: a yaw rate of 0.5 gives a roll rate of 2 and a lean of 2 / 3.75 = 0.53 rad.
	ship->angular_velocity.z += (2 * ship->angular_velocity.y - ship->angular_velocity.z / 2) * CPU_FRAME_RATE * dt;
	ship->extra_yaw -= ship->extra_yaw * 0.125f * CPU_FRAME_RATE * dt;

	ship->angles.z += ship->angular_velocity.z * dt;
	ship->angles.x += ship->angular_velocity.x * dt;
	ship->angles.y += ship->angular_velocity.y * dt;
	ship->angles.z -= ship->angles.z * 0.125f * CPU_FRAME_RATE * dt;
	ship->angles = angle_wrap(ship->angles);

	// Against this drag a straight run settles at velocity = speed x 30 / 3.75: a speed of 2100
	// gives 16800, or 7875 units of movement a second.
	ship->velocity = vec3_sub(ship->velocity, vec3_mulf(ship->velocity, 3.75f * dt));
	ship->position = vec3_add(ship->position, vec3_mulf(ship->velocity, 0.46875f * dt));

	if (ship->flags & SHIP_ELECTRIFIED) {
		ship->jitter_time += dt;
		if (ship->jitter_time > 0.1f) {
			// Subtracting the interval instead of clearing the timer carries the surplus over, so
			// the kicks keep their pace at uneven frame times.
			ship->jitter_time -= 0.1f;
			ship->position.x += random_float(-20, 20);
			ship->position.y += random_float(-20, 20);
			ship->position.z += random_float(-20, 20);
			if (random_int(0, 10) == 0) {
				ship->speed *= 0.5f;
			}
		}
	}

	// The player's ship, flown on after the race, keeps its cockpit loops at
	// their own levels rather than sounding as a rival's engine.
	if (ship->sound_intake) {
		ship_pilot_engine_sound(ship);
	} else if (ship->sound_engine) {
		sfx_node_place(ship->sound_engine, &ship->position, &ship->velocity, 0.5f);
	}
}
