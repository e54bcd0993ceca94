#include "weapon.h"

#include "korvane/ship.h"

weapon_t *weapons = nullptr;
int32_t weapons_active = 0;

void weapons_load(void) {}
void weapons_init(void) { weapons_active = 0; }
weapon_t *weapon_alloc(ship_t *ship, int32_t type) { (void)ship; (void)type; return nullptr; }
void weapon_launch_setup(weapon_t *weapon) { (void)weapon; }
void weapons_fire(ship_t *ship, int32_t type) { (void)type; ship->weapon = WEAPON_TYPE_NONE; }
void weapon_schedule_fire(ship_t *ship, int32_t type) { (void)ship; (void)type; }
void weapons_fire_later(weapon_t *weapon) { (void)weapon; }
void weapon_home_in(weapon_t *weapon) { (void)weapon; }
ship_t *weapon_hit_ships(weapon_t *weapon) { (void)weapon; return nullptr; }
bool weapon_hit_track(weapon_t *weapon) { (void)weapon; return false; }
void weapons_update(void) {}
void weapons_draw(void) {}
int32_t weapon_random_pick(int32_t weapon_class) { (void)weapon_class; return WEAPON_TYPE_ROCKET; }
void weapon_update_mine_delay(weapon_t *weapon) { (void)weapon; }
void weapon_update_mine(weapon_t *weapon) { (void)weapon; }
void weapon_update_missile(weapon_t *weapon) { (void)weapon; }
void weapon_update_rocket(weapon_t *weapon) { (void)weapon; }
void weapon_update_ebolt(weapon_t *weapon) { (void)weapon; }
void weapon_update_shield(weapon_t *weapon) { (void)weapon; }
void weapon_mine_pulse(int32_t slot) { (void)slot; }
void weapon_model_turn_inside_out(object_t *model) { (void)model; }
void weapon_shield_shimmer(object_t *model, float timer) { (void)model; (void)timer; }
