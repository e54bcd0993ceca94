#include "droid.h"

#include "korvane/object.h"

object_t *droid_model = nullptr;

void droid_load(void) {}
void droid_init(droid_t *droid, ship_t *ship) { (void)ship; droid->update_func = droid_state_arrive; }
void droid_update(droid_t *droid, ship_t *ship) { droid->update_func(droid, ship); }
void droid_draw(droid_t *droid) { (void)droid; }
void droid_state_arrive(droid_t *droid, ship_t *ship) { (void)droid; (void)ship; }
void droid_state_hover(droid_t *droid, ship_t *ship) { (void)droid; (void)ship; }
void droid_state_carry(droid_t *droid, ship_t *ship) { (void)droid; (void)ship; }
