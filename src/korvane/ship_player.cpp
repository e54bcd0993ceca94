#include "korvane/ship_player.h"

// Being filled in: the countdown and the race frame follow.

void ship_pilot_init(ship_t *ship) { ship->hover_base = ship->position; ship->update_func = ship_pilot_count_three; }
void ship_pilot_count_three(ship_t *ship) { ship_pilot_pre_start(ship); }
void ship_pilot_count_two(ship_t *ship) { ship_pilot_pre_start(ship); }
void ship_pilot_count_one(ship_t *ship) { ship_pilot_pre_start(ship); }
void ship_pilot_count_go(ship_t *ship) { ship_pilot_pre_start(ship); }
void ship_pilot_race(ship_t *ship) { ship_pilot_control(ship); }
void ship_pilot_autopilot(ship_t *ship) { (void)ship; }
void ship_pilot_pre_start(ship_t *ship) { (void)ship; }
void ship_pilot_control(ship_t *ship) { (void)ship; }
void ship_pilot_engine_sound(ship_t *ship) { (void)ship; }
ship_t *ship_pilot_pick_target(ship_t *ship) { (void)ship; return nullptr; }
