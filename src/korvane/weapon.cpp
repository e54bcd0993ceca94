/*
 * Runs every fired weapon from one fixed pool shared by all ships. weapons_load must come first;
 * firing takes a slot and gives it an update function, and weapons_update then counts its timer
 * down, calls that function, moves whatever has thrust and removes what has ended. A weapon
 * changes stage by swapping its update function, as a dropped mine does when its delay is over.
 * Models are shared between weapons of a kind, so recolouring one for a weapon changes it for the
 * others as well.
 */
#include "weapon.h"

#include <math.h>

#include "korvane/game_state.h"
#include "korvane/image.h"
#include "korvane/particle.h"
#include "korvane/sfx.h"
#include "korvane/shake.h"
#include "korvane/ship.h"
#include "korvane/to_come.h"
#include "korvane/track.h"
#include "mem.h"
#include "system.h"
#include "utils.h"

// Slots 0 to weapons_active - 1 are in use, in no lasting order: removal moves the last one into
// the gap, so a slot number does not identify a weapon for long.
weapon_t *weapons = nullptr;
int32_t weapons_active = 0;

static struct {
	texture_list_t textures;
	object_t *rocket;
	object_t *mine;
	object_t *missile;
	object_t *shield;
	object_t *shield_internal;
	object_t *ebolt;
} weapon_assets;

#define WEAPON_LIFE 6.6666665f
// Also the time a ship that was hit stays on its bolt_timer.
#define WEAPON_EBOLT_LIFE 4.6666665f
#define WEAPON_MINE_LIFE 15.0f
#define WEAPON_MINE_STEP 0.1f
#define WEAPON_DELAY 1.1f
#define WEAPON_HIT_DISTANCE 512.0f
#define WEAPON_HOMING_THRUST 256.0f
#define WEAPON_HOVER_HEIGHT 200.0f
#define WEAPON_HOVER_REACH 2000.0f
// Time between trail particles, in the units of system_tick.
#define WEAPON_TRAIL_STEP 0.011f
#define WEAPON_BURST_PARTICLES 32
#define WEAPON_TURBO_PUSH 39321.0f
#define WEAPON_MINE_PULSE_PRIMITIVES 8

// Particle types of the bursts and trails.
enum {
	WEAPON_PARTICLE_SPARK = 0,
	WEAPON_PARTICLE_EXPLOSION = 1,
	WEAPON_PARTICLE_SMOKE = 2,
	WEAPON_PARTICLE_ELECTRIC = 3,
	WEAPON_PARTICLE_EBOLT_SPARK = 5,
};

static float weapon_dt(void) {
	return (float)system_tick();
}

static bool weapon_is_player(const ship_t *ship) {
	return ship->pilot == game_state.pilot;
}

// Every weapon sits on the road face of its section: the face launches
// are tilted from and the one it hovers over.
static float weapon_road_height(vec3_t position, track_section_t *section, vec3_t *normal) {
	// Any point of the face's plane would do for the distance; its first vertex is at hand.
	track_face_t *face = track_section_first_face(section);
	*normal = face->normal;
	return plane_distance(position, face->tris[0].vertices[0].pos, face->normal);
}

// Swaps the first and last corner index of each primitive, which reverses the winding and so shows
// the faces from the other side. Running it twice on a model restores it.
void weapon_model_turn_inside_out(object_t *model) {
	uint8_t *p = model->primitives;
	for (int32_t i = 0; i < model->primitives_len; i++) {
		prm_primitive_t prm = prm_primitive_get(p);
		uint16_t t;
		if (prm.header.type == PRM_TYPE_G3) {
			t = prm.g3.coords[0];
			prm.g3.coords[0] = prm.g3.coords[2];
			prm.g3.coords[2] = t;
		} else if (prm.header.type == PRM_TYPE_G4) {
			t = prm.g4.coords[0];
			prm.g4.coords[0] = prm.g4.coords[3];
			prm.g4.coords[3] = t;
		} else {
			// The walk ends at the first primitive of another type, and the rest of the model
			// stays as it was.
			return;
		}
		// prm is a local copy, so the swap reaches the model only through this write. Primitives
		// differ in size, which is why p advances by the size of the type just handled.
		prm_primitive_set(p, &prm);
		p += prm_primitive_size(prm.header.type);
	}
}

void weapons_load(void) {
	weapons = (weapon_t *)mem_hunk_alloc_aligned(WEAPONS_MAX * sizeof(weapon_t));
	weapon_assets.textures = texture_list_load_cmp("korvane/common/mine.cmp");
	texture_list_t tl = weapon_assets.textures;
	weapon_assets.rocket = object_load_prm("korvane/common/rock.prm", tl);
	weapon_assets.mine = object_load_prm("korvane/common/mine.prm", tl);
	weapon_assets.missile = object_load_prm("korvane/common/miss.prm", tl);
	weapon_assets.shield = object_load_prm("korvane/common/shld.prm", tl);
	// The same file is loaded a second time because the copy for the internal view is turned
	// inside out in place.
	weapon_assets.shield_internal = object_load_prm("korvane/common/shld.prm", tl);
	weapon_assets.ebolt = object_load_prm("korvane/common/ebolt.prm", tl);
	weapon_model_turn_inside_out(weapon_assets.shield_internal);
	weapons_active = 0;
}

void weapons_init(void) {
	weapons_active = 0;
}

weapon_t *weapon_alloc(ship_t *ship, int32_t type) {
	(void)type;
	// A full pool is an ordinary outcome: callers test for null and launch nothing.
	if (weapons_active >= WEAPONS_MAX) {
		return nullptr;
	}
	weapon_t *w = &weapons[weapons_active++];
	*w = weapon_t{};
	w->timer = 0;
	w->owner = ship;
	w->target = nullptr;
	w->section = ship->section;
	w->model = nullptr;
	w->active = 1;
	w->trail_type = -1;
	w->explosion_type = WEAPON_PARTICLE_NONE;
	w->spark_type = WEAPON_PARTICLE_NONE;
	w->trail_accumulator = 0;
	w->delayed_type = WEAPON_TYPE_NONE;
	w->position = ship->position;
	w->angles = ship->angles;
	w->drag = 0;
	// weapons_update calls this pointer without a test, so every caller has to set it before the
	// next update.
	w->update = nullptr;
	return w;
}

// Aims along the ship's heading from a point 64 ahead of it, lifted by a twentieth of its height
// over the road: at height 200 the thrust is 64 forward plus 10 along the road normal. Homing
// kinds replace this thrust on each update, while a rocket keeps it and so does not steer.
void weapon_launch_setup(weapon_t *weapon) {
	ship_t *owner = weapon->owner;
	vec3_t p = owner->position;
	vec3_t nose = vec3_add(p, vec3_mulf(owner->dir_forward, 64));
	vec3_t n;
	float d = weapon_road_height(nose, owner->section, &n);
	weapon->thrust = vec3_sub(vec3_add(nose, vec3_mulf(n, 0.05f * d)), p);
	weapon->angles = owner->angles;
	weapon->velocity = vec3_divf(owner->velocity, 64);
}

// A projectile from the owner's nose, as each kind sets it up.
static weapon_t *weapon_fire_projectile(ship_t *ship, int32_t type, object_t *model, float timer, float drag,
	int16_t trail, uint16_t explosion, uint16_t spark, weapon_update_t update) {
	weapon_t *w = weapon_alloc(ship, type);
	if (!w) {
		return nullptr;
	}
	weapon_launch_setup(w);
	w->model = model;
	w->timer = timer;
	w->drag = drag;
	w->trail_type = trail;
	w->explosion_type = explosion;
	w->spark_type = spark;
	w->update = update;
	return w;
}

static void weapon_fire_mines(ship_t *ship) {
	float timer = 0;
	// The timers are staggered, 0.1 for the first mine, 0.2 for the second and so on, so the mines
	// fall one after another along the ship's path. If the pool fills up, the mines already taken
	// still drop.
	for (int32_t i = 0; i < WEAPON_MINES_PER_DROP; i++) {
		weapon_t *w = weapon_alloc(ship, WEAPON_TYPE_MINE);
		if (!w) {
			return;
		}
		timer += WEAPON_MINE_STEP;
		w->timer = timer;
		w->spark_type = WEAPON_PARTICLE_SPARK;
		w->update = weapon_update_mine_delay;
	}
}

static void weapon_fire_shield(ship_t *ship) {
	weapon_t *w = weapon_alloc(ship, WEAPON_TYPE_SHIELD);
	if (!w) {
		return;
	}
	// Set only once a slot is held, because it is that slot's update that clears the flag again.
	ship->flags |= SHIP_SHIELD;
	w->model = weapon_assets.shield;
	w->timer = WEAPON_LIFE;
	w->update = weapon_update_shield;
}

// A turbo is a single push on the velocity and takes no slot in the pool.
static void weapon_fire_turbo(ship_t *ship) {
	ship->velocity = vec3_add(ship->velocity, vec3_mulf(ship->dir_forward, WEAPON_TURBO_PUSH));
	if (weapon_is_player(ship)) {
		sfx_t *node = sfx_play(SFX_MISSILE);
		node->pitch.store(0.25f);
	}
}

void weapons_fire(ship_t *ship, int32_t type) {
	bool player = weapon_is_player(ship);
	weapon_t *w = nullptr;
	switch (type) {
	case WEAPON_TYPE_MINE:
		weapon_fire_mines(ship);
		break;
	case WEAPON_TYPE_MISSILE:
		w = weapon_fire_projectile(ship, type, weapon_assets.missile, WEAPON_LIFE, 0.25f,
			WEAPON_PARTICLE_SMOKE, WEAPON_PARTICLE_EXPLOSION, WEAPON_PARTICLE_SPARK, weapon_update_missile);
		if (w) {
			// The target is copied at launch, so a later change of the ship's target does not
			// redirect the weapon.
			w->target = ship->target;
			if (player) {
				sfx_play(SFX_MISSILE);
			}
		}
		break;
	case WEAPON_TYPE_ROCKET:
		// Less drag lets the rocket build up more speed: speed settles a little below thrust /
		// drag, about 64 / 0.03125 = 2048 here, against 256 / 0.25 = 1024 for a homing missile.
		w = weapon_fire_projectile(ship, type, weapon_assets.rocket, WEAPON_LIFE, 0.03125f,
			WEAPON_PARTICLE_SMOKE, WEAPON_PARTICLE_EXPLOSION, WEAPON_PARTICLE_SPARK, weapon_update_rocket);
		if (w && player) {
			sfx_play(SFX_MISSILE);
		}
		break;
	case WEAPON_TYPE_EBOLT:
		w = weapon_fire_projectile(ship, type, weapon_assets.ebolt, WEAPON_EBOLT_LIFE, 0.25f,
			WEAPON_PARTICLE_ELECTRIC, WEAPON_PARTICLE_ELECTRIC, WEAPON_PARTICLE_EBOLT_SPARK, weapon_update_ebolt);
		if (w) {
			w->target = ship->target;
			if (player) {
				sfx_play(SFX_LECTRBLT);
			}
		}
		break;
	case WEAPON_TYPE_SHIELD:
		weapon_fire_shield(ship);
		break;
	case WEAPON_TYPE_TURBO:
		weapon_fire_turbo(ship);
		break;
	default:
		die("Invalid weapon type %d", type);
	}
	// The weapon is spent even when the pool was full and nothing was launched.
	ship->weapon = WEAPON_TYPE_NONE;
}

// Uses a pool slot as a countdown. It has neither model nor thrust, so it is neither drawn nor
// moved until weapons_fire_later fires the real weapon.
void weapon_schedule_fire(ship_t *ship, int32_t type) {
	weapon_t *w = weapon_alloc(ship, type);
	if (!w) {
		return;
	}
	w->delayed_type = (int16_t)type;
	w->timer = WEAPON_DELAY;
	w->update = weapons_fire_later;
}

void weapons_fire_later(weapon_t *weapon) {
	if (weapon->timer > 0) {
		return;
	}
	// Firing may append to the pool; the pool never moves, so weapon stays valid.
	weapons_fire(weapon->owner, weapon->delayed_type);
	weapon->owner->weapon = WEAPON_TYPE_NONE;
	// The countdown's slot is released only after firing, so the new weapon needs a free slot of
	// its own.
	weapon->active = 0;
}

void weapon_home_in(weapon_t *weapon) {
	float dt = weapon_dt();
	vec3_t error = vec3(0, 0, 0);
	// Without a target the error stays zero and the weapon holds its heading.
	if (weapon->target) {
		vec3_t d = vec3_mulf(vec3_sub(weapon->target->position, weapon->position), 3.75f * dt);
		// The minus signs match the thrust below, where yaw a points along (-sin a, cos a). A
		// target straight along +x gives a yaw of -90 degrees, and the thrust then points to +x.
		error.y = -atan2f(d.x, d.z) - weapon->angles.y;
		error.x = -atan2f(d.y, sqrtf(d.x * d.x + d.z * d.z)) - weapon->angles.x;
	}
	// Wrapped so that the turn takes the short way: from 170 to -170 degrees the raw error is
	// -340, the wrapped one 20.
	error = angle_wrap(error);
	// Turns by a share of the remaining error, one eighth of it at a tick of 1/60, so the turn
	// slows as the weapon lines up.
	weapon->angles = angle_wrap(vec3_add(weapon->angles, vec3_mulf(error, 7.5f * dt)));
	float sy = sinf(weapon->angles.y), cy = cosf(weapon->angles.y);
	float sp = sinf(weapon->angles.x), cp = cosf(weapon->angles.x);
	// The direction has length 1 at any angles, so the thrust is always WEAPON_HOMING_THRUST
	// strong.
	weapon->thrust = vec3_mulf(vec3(-sy * cp, -sp, cp * cy), WEAPON_HOMING_THRUST);
}

// A burst of particles, each with base + a random offset up to spread on
// every axis (drawn x, y, z in that order).
static void weapon_burst(vec3_t position, uint16_t type, vec3_t base, float spread) {
	for (int32_t i = 0; i < WEAPON_BURST_PARTICLES; i++) {
		float x = random_float(-spread, spread);
		float y = random_float(-spread, spread);
		float z = random_float(-spread, spread);
		particles_spawn(position, type, vec3_add(base, vec3(x, y, z)), 256);
	}
}

// Returns the first ship in array order within reach, not the nearest, and skips the owner, so
// nobody is hit by their own weapon. The spark burst is spawned here; damage and sound are left to
// weapon_explode.
ship_t *weapon_hit_ships(weapon_t *weapon) {
	for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
		ship_t *ship = &game_state.ships[i];
		if (ship == weapon->owner) {
			continue;
		}
		if (vec3_distance(ship->position, weapon->position) < WEAPON_HIT_DISTANCE) {
			weapon_burst(weapon->position, weapon->spark_type, vec3_mulf(ship->velocity, 0.25f), 512);
			return ship;
		}
	}
	return nullptr;
}

bool weapon_hit_track(weapon_t *weapon) {
	track_section_t *section = weapon->section;
	// Sections with this flag never count as a track hit, wherever the weapon is.
	if (section->flags & SECTION_OUTLINE_TEST) {
		return false;
	}
	for (int32_t i = 0; i < section->face_count; i++) {
		track_face_t *face = &track_state.faces[section->face_start + i];
		// A face is treated as an endless plane, and being behind any one of the section's faces
		// is a hit. That makes sense only against the section the weapon is in now, so weapon_move
		// updates the section first.
		if (plane_distance(weapon->position, face->tris[0].vertices[0].pos, face->normal) < 0) {
			return true;
		}
	}
	return false;
}

static void weapon_move(weapon_t *w, float dt) {
	// Velocity, thrust and drag are per 1/30 of a second: f is 1 at that tick and 0.5 at 1/60.
	float f = 30 * dt;
	w->velocity = vec3_add(w->velocity, vec3_mulf(w->thrust, f));
	w->velocity = vec3_sub(w->velocity, vec3_mulf(w->velocity, w->drag * f));
	w->position = vec3_add(w->position, vec3_mulf(w->velocity, f));

	vec3_t n;
	float h = weapon_road_height(w->position, w->section, &n);
	// Pulls the weapon towards 200 above the road: from 300 with f = 0.5 it moves 50 down, to 250.
	// From 2000 upwards there is no pull and it flies on freely.
	if (h < WEAPON_HOVER_REACH) {
		w->position = vec3_add(w->position, vec3_mulf(n, (WEAPON_HOVER_HEIGHT - h) * f));
	}

	if (w->trail_type != -1) {
		w->trail_accumulator += dt;
		// What is left over carries to the next tick, so the rate does not depend on the frame
		// rate. Starting from 0, a tick of 0.0167 spawns two particles and leaves -0.0053.
		while (w->trail_accumulator > 0) {
			vec3_t at = vec3_sub(w->position, vec3_mulf(w->velocity, f * w->trail_accumulator));
			float x = random_float(-128, 128);
			float y = random_float(-128, 128);
			float z = random_float(-128, 128);
			particles_spawn(at, (uint16_t)w->trail_type, vec3(x, y, z), 128);
			w->trail_accumulator -= WEAPON_TRAIL_STEP;
		}
	}

	w->section = track_find_section(w->position, vec3(1, 1, 1), w->section, nullptr);

	if (weapon_hit_track(w)) {
		weapon_burst(w->position, w->explosion_type, vec3(0, 0, 0), 256);
		vec3_t still = vec3(0, 0, 0);
		sfx_play_at(SFX_EXPLODE2, &w->position, &still, 1.0f);
		w->active = 0;
	}
}

// The active count is read anew on each turn, so a weapon appended by an update in this pass also
// gets its own first update in it.
void weapons_update(void) {
	float dt = weapon_dt();
	int32_t i = 0;
	while (i < weapons_active) {
		weapon_t *w = &weapons[i];
		// Counted down before the update, so an update that finds the timer at or below 0 acts in
		// the same tick.
		w->timer -= dt;
		w->update(w);
		// One that ended in its update has exploded already, or expired:
		// it is not tested against the track as well.
		if (w->active && (w->thrust.x != 0 || w->thrust.z != 0)) {
			weapon_move(w, dt);
		}
		if (!w->active) {
			weapons_active--;
			// The last weapon fills the gap and i stays put, so the moved weapon still gets its
			// turn in this pass.
			weapons[i] = weapons[weapons_active];
		} else {
			i++;
		}
	}
}

void weapons_draw(void) {
	for (int32_t i = 0; i < weapons_active; i++) {
		weapon_t *w = &weapons[i];
		// Countdowns and mines not yet dropped have no model.
		if (!w->model) {
			continue;
		}
		mat4_t m = mat4_identity();
		mat4_position(&m, w->position);
		mat4_rotation_ypr(&m, w->angles);
		if (w->model == weapon_assets.mine) {
			// All mines share one model, so it has to be recoloured right before each one is drawn
			// for them to pulse out of step.
			weapon_mine_pulse(i);
		}
		object_render(w->model, &m);
	}
}

typedef struct {
	int32_t upper;
	int32_t type;
} weapon_pick_row_t;

// upper is the last number of a row, so the width of a row is its weight: 0 to 16 rocket, 17 to 34
// mine, 35 to 44 shield, 45 to 52 missile, 53 to 58 turbo, 59 to 64 bolt. The rows must stay in
// rising order.
static constexpr weapon_pick_row_t weapon_pick_any[] = {
	{16, WEAPON_TYPE_ROCKET}, {34, WEAPON_TYPE_MINE}, {44, WEAPON_TYPE_SHIELD},
	{52, WEAPON_TYPE_MISSILE}, {58, WEAPON_TYPE_TURBO}, {64, WEAPON_TYPE_EBOLT},
};
// Holds neither mine nor shield; the weights are 27, 13, 10 and 10.
static constexpr weapon_pick_row_t weapon_pick_shielded[] = {
	{26, WEAPON_TYPE_ROCKET}, {39, WEAPON_TYPE_MISSILE}, {49, WEAPON_TYPE_TURBO}, {59, WEAPON_TYPE_EBOLT},
};

int32_t weapon_random_pick(int32_t weapon_class) {
	const weapon_pick_row_t *rows;
	int32_t len;
	int32_t r;
	if (weapon_class == WEAPON_CLASS_ANY) {
		r = random_int(0, 65);
		rows = weapon_pick_any;
		len = (int32_t)(sizeof(weapon_pick_any) / sizeof(weapon_pick_any[0]));
	} else if (weapon_class == WEAPON_CLASS_SHIELDED) {
		r = random_int(0, 60);
		rows = weapon_pick_shielded;
		len = (int32_t)(sizeof(weapon_pick_shielded) / sizeof(weapon_pick_shielded[0]));
	} else {
		die("Unknown WEAPON_CLASS_ %d", weapon_class);
	}
	for (int32_t i = 0; i < len; i++) {
		// A draw of 40 passes 16 and 34 and stops at 44, which gives a shield.
		if (r <= rows[i].upper) {
			return rows[i].type;
		}
	}
	// A number above the last bound falls to the last row.
	return rows[len - 1].type;
}

// Kinds ---------------------------------------------------------------------

enum {
	WEAPON_HIT_MINE,
	WEAPON_HIT_MISSILE,
	WEAPON_HIT_EBOLT,
};

static void weapon_explode(weapon_t *weapon, ship_t *ship, int32_t kind) {
	vec3_t still = vec3(0, 0, 0);
	sfx_play_at(SFX_EXPLODE1, &weapon->position, &still, 1.0f);
	weapon->active = 0;
	// A shield absorbs the whole effect, but the weapon is used up and heard all the same.
	if (ship->flags & SHIP_SHIELD) {
		return;
	}
	bool player = weapon_is_player(ship);
	switch (kind) {
	case WEAPON_HIT_MINE:
		// The player's ship is slowed through its velocity, the others through speed, and the
		// others lose far more: a mine leaves the player 7/8 and the others 1/8.
		if (player) {
			ship->velocity = vec3_mulf(ship->velocity, 0.875f);
			shake_start(20, 0);
		} else {
			ship->speed *= 0.125f;
		}
		break;
	case WEAPON_HIT_MISSILE:
		if (player) {
			ship->velocity = vec3_mulf(ship->velocity, 0.25f);
			ship->angular_velocity.z += random_float(-0.1f, 0.1f);
			ship->extra_yaw = random_float(-0.1f, 0.1f);
			shake_start(20, 0);
		} else {
			ship->speed *= 1.0f / 32.0f;
			ship->angular_velocity.z += 10 * PI;
			ship->extra_yaw = random_float(-PI, PI);
		}
		break;
	case WEAPON_HIT_EBOLT:
		ship->flags |= SHIP_ELECTRIFIED;
		// Set, not added: a second hit restarts the time instead of extending it.
		ship->bolt_timer = WEAPON_EBOLT_LIFE;
		break;
	}
}

void weapon_update_mine_delay(weapon_t *weapon) {
	if (weapon->timer > 0) {
		return;
	}
	weapon->model = weapon_assets.mine;
	weapon->update = weapon_update_mine;
	// The mine lands where the owner is now, not where it was when the mines were fired.
	weapon->position = weapon->owner->position;
	weapon->timer = WEAPON_MINE_LIFE;
	weapon->angles.y = random_float(0, TWO_PI);
	if (weapon_is_player(weapon->owner)) {
		sfx_play(SFX_MINEDROP);
	}
}

void weapon_update_mine(weapon_t *weapon) {
	if (weapon->timer <= 0) {
		weapon->active = 0;
		return;
	}
	weapon->angles.y += weapon_dt();
	ship_t *ship = weapon_hit_ships(weapon);
	if (ship) {
		weapon_explode(weapon, ship, WEAPON_HIT_MINE);
	}
}

static void weapon_update_projectile(weapon_t *weapon, bool homing, int32_t kind) {
	// Running out of time ends the weapon silently, with no burst and no sound.
	if (weapon->timer <= 0) {
		weapon->active = 0;
		return;
	}
	// Steering comes before the hit test, and weapon_move applies the new thrust afterwards in the
	// same tick, unless the weapon has just hit a ship.
	if (homing) {
		weapon_home_in(weapon);
	}
	ship_t *ship = weapon_hit_ships(weapon);
	if (ship) {
		weapon_explode(weapon, ship, kind);
	}
}

void weapon_update_missile(weapon_t *weapon) {
	weapon_update_projectile(weapon, true, WEAPON_HIT_MISSILE);
}

void weapon_update_rocket(weapon_t *weapon) {
	weapon_update_projectile(weapon, false, WEAPON_HIT_MISSILE);
}

void weapon_update_ebolt(weapon_t *weapon) {
	weapon_update_projectile(weapon, true, WEAPON_HIT_EBOLT);
}

// The integer part of sine x amplitude + 128, as a colour byte.
static uint8_t weapon_wave_byte(double sine, float amplitude) {
	float v = (float)sine * amplitude + 128;
	int32_t c = (int32_t)v;
	return (uint8_t)(c < 0 ? 0 : c > 255 ? 255 : c);
}

void weapon_shield_shimmer(object_t *model, float timer) {
	float s = timer * 0.05f;
	uint8_t *p = model->primitives;
	for (int32_t i = 0; i < model->primitives_len; i++) {
		prm_primitive_t prm = prm_primitive_get(p);
		int32_t corners;
		uint16_t *coords;
		rgba_t *colors;
		if (prm.header.type == PRM_TYPE_G3) {
			corners = 3;
			coords = prm.g3.coords;
			colors = prm.g3.color;
		} else if (prm.header.type == PRM_TYPE_G4) {
			corners = 4;
			coords = prm.g4.coords;
			colors = prm.g4.color;
		} else {
			return;
		}
		for (int32_t k = 0; k < corners; k++) {
			// The phase depends on the vertex index, so faces meeting at a vertex get the same
			// colour there, and it shifts as the timer runs down. Vertex 0 always gets 128.
			uint8_t c = weapon_wave_byte(sinf(coords[k] * s), 127);
			colors[k] = rgba(c, c, 255, 48);
		}
		prm_primitive_set(p, &prm);
		p += prm_primitive_size(prm.header.type);
	}
}

void weapon_update_shield(weapon_t *weapon) {
	ship_t *owner = weapon->owner;
	if (weapon->timer <= 0) {
		weapon->active = 0;
		// Cleared in the same update that gives up the slot, so the protection ends with the
		// weapon.
		owner->flags &= ~(uint32_t)SHIP_SHIELD;
		return;
	}
	// Chosen anew on each update, so the shield follows a change of view while it is up.
	if (owner->flags & SHIP_VIEW_INTERNAL) {
		weapon->model = weapon_assets.shield_internal;
		ship_point_above(owner, &weapon->position);
	} else {
		weapon->model = weapon_assets.shield;
		weapon->position = owner->position;
	}
	weapon->angles = owner->angles;
	weapon_shield_shimmer(weapon->model, weapon->timer);
}

void weapon_mine_pulse(int32_t slot) {
	object_t *model = weapon_assets.mine;
	// At the peak the wave reaches 256, which stays 255 rather than wrap to a dark flash.
	uint8_t p = weapon_wave_byte(sin(system_cycle_time() * 2 * M_PI + slot * 0.66), 128);
	// p already includes the slot's shift of 0.66 radians, which keeps neighbouring mines out of
	// step.
	uint8_t *at = model->primitives;
	for (int32_t i = 0; i < model->primitives_len && i < WEAPON_MINE_PULSE_PRIMITIVES; i++) {
		prm_primitive_t prm = prm_primitive_get(at);
		if (prm.header.type != PRM_TYPE_GT3) {
			return;
		}
		// The first corner stays a steady red and only the other two pulse.
		prm.gt3.color[0].r = 230;
		prm.gt3.color[0].g = 0;
		prm.gt3.color[0].b = 0;
		for (int32_t k = 1; k < 3; k++) {
			prm.gt3.color[k].r = p;
			prm.gt3.color[k].g = 64;
			prm.gt3.color[k].b = 0;
		}
		prm_primitive_set(at, &prm);
		at += prm_primitive_size(prm.header.type);
	}
}
