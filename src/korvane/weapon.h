#ifndef WEAPON_H
#define WEAPON_H

#include <stdint.h>

#include "korvane/object.h"
#include "types.h"

// Everything a ship fires: mines, missiles, rockets, electro bolts, shields
// and the delayed shots of computer pilots, in one pool of objects that is
// moved, tested against the ships and the track, exploded and drawn every
// race frame. Stands on the ships, the track's section queries, particles,
// sound, models and the renderer.

struct ship_t;
struct track_section_t;
struct weapon_t;

#define WEAPONS_MAX 64

// Held weapon of a ship. 4, 6 and 7 have HUD icons only: no pad gives them.
enum {
	WEAPON_TYPE_NONE = 0,
	WEAPON_TYPE_MINE = 1,
	WEAPON_TYPE_MISSILE = 2,
	WEAPON_TYPE_ROCKET = 3,
	WEAPON_TYPE_NEG = 4,
	WEAPON_TYPE_EBOLT = 5,
	WEAPON_TYPE_FLARE = 6,
	WEAPON_TYPE_ECM = 7,
	WEAPON_TYPE_SHIELD = 8,
	WEAPON_TYPE_TURBO = 9,
	WEAPON_TYPES_MAX = 10,
};

// Pad draws: any weapon, or the draw while the ship's shield is up.
enum {
	WEAPON_CLASS_ANY = 1,
	WEAPON_CLASS_SHIELDED = 2,
};

#define WEAPON_MINES_PER_DROP 5
#define WEAPON_PARTICLE_NONE 0xFFFF  // no burst

typedef void (*weapon_update_t)(struct weapon_t *weapon);

typedef struct weapon_t {
	float timer;  // life left; also a mine's release delay and a delayed shot's wait
	struct ship_t *owner;
	struct ship_t *target;
	struct track_section_t *section;
	object_t *model;  // null: not drawn
	uint8_t active;   // 0: removed at the end of its update
	int16_t trail_type;       // -1: no trail
	uint16_t explosion_type;  // burst on the track
	uint16_t spark_type;      // burst on a ship
	float trail_accumulator;
	int16_t delayed_type;
	vec3_t thrust;  // x and z both 0: the object does not move
	vec3_t velocity;
	vec3_t position;
	vec3_t angles;
	float drag;
	weapon_update_t update;
} weapon_t;

// The pool: the live objects are the first weapons_active entries.
extern weapon_t *weapons;
extern int32_t weapons_active;

void weapons_load(void);
void weapons_init(void);
weapon_t *weapon_alloc(struct ship_t *ship, int32_t type);
void weapon_launch_setup(weapon_t *weapon);
void weapons_fire(struct ship_t *ship, int32_t type);
void weapon_schedule_fire(struct ship_t *ship, int32_t type);
void weapons_fire_later(weapon_t *weapon);
void weapon_home_in(weapon_t *weapon);
struct ship_t *weapon_hit_ships(weapon_t *weapon);
bool weapon_hit_track(weapon_t *weapon);
void weapons_update(void);
void weapons_draw(void);
int32_t weapon_random_pick(int32_t weapon_class);

// The kinds' updates.
void weapon_update_mine_delay(weapon_t *weapon);
void weapon_update_mine(weapon_t *weapon);
void weapon_update_missile(weapon_t *weapon);
void weapon_update_rocket(weapon_t *weapon);
void weapon_update_ebolt(weapon_t *weapon);
void weapon_update_shield(weapon_t *weapon);

// Recolours the shared mine model for the mine in pool slot i.
void weapon_mine_pulse(int32_t slot);
// Model edits of the loaded shield: turned to show its inside, and its
// shimmer for a shield with this much time left.
void weapon_model_turn_inside_out(object_t *model);
void weapon_shield_shimmer(object_t *model, float timer);

#endif
