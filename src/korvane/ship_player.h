#ifndef SHIP_PLAYER_H
#define SHIP_PLAYER_H

#include "korvane/ship.h"

// The player's pilot: the pre-start hover and the start countdown with its
// voices, lights and start boost, the race frame that turns the game
// actions into flight, the rescue auto-pilot and the weapon target.
// Stands on the ship record, the track queries, the wall test, input,
// weapons, the sound nodes, the race camera, the start booms and the shake.

// The states, in the ship's update function; ship_update calls one a frame.
void ship_pilot_init(ship_t *ship);
void ship_pilot_count_three(ship_t *ship);
void ship_pilot_count_two(ship_t *ship);
void ship_pilot_count_one(ship_t *ship);
void ship_pilot_count_go(ship_t *ship);
void ship_pilot_race(ship_t *ship);
void ship_pilot_autopilot(ship_t *ship);

// Hover bob, thrust revs, view switch and loop sounds: the work of every
// countdown frame.
void ship_pilot_pre_start(ship_t *ship);
// One race frame under the player's control.
void ship_pilot_control(ship_t *ship);
// The engine, intake, turbulence and shield loops from the ship's state.
void ship_pilot_engine_sound(ship_t *ship);
// The nearest ship ahead within 9 sections, or null.
ship_t *ship_pilot_pick_target(ship_t *ship);

// The electro-bolt hit wears off: the first step of every race frame, the
// computer pilot's too.
void ship_pilot_bolt_timer(ship_t *ship, float dt);

#endif
