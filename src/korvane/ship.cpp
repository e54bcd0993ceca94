#include "korvane/ship.h"

#include "korvane/game_state.h"

const int16_t ship_model_order[SHIPS_MAX] = {6, 4, 7, 1, 5, 2, 3, 0};

void ships_load(void) {}

void ships_place_on_grid(struct track_section_t *first) { (void)first; }

int32_t ship_start_line(void) { return 0; }

void ships_update(void) {}

void ship_update(ship_t *ship) { (void)ship; }

void ship_point_above(ship_t *ship, vec3_t *out) {
	*out = vec3_add(ship->position, vec3_mulf(ship->dir_up, 128));
}

void ship_find_exhaust(ship_t *ship) { (void)ship; }

void ships_clear_exhausts(void) {}

void ships_draw(void) {}

void ship_shadow_draw(ship_t *ship) { (void)ship; }

void ship_track_planes_hit(ship_t *ship, struct track_face_t *face) { (void)ship; (void)face; }

void ship_hit_wall_nose(ship_t *ship, struct track_face_t *wall, float s) { (void)ship; (void)wall; (void)s; }

void ship_hit_wall_side(ship_t *ship, struct track_face_t *wall, float s) { (void)ship; (void)wall; (void)s; }

bool ship_face_contains(vec3_t point, struct track_face_t *face, float distance) {
	(void)point; (void)face; (void)distance;
	return false;
}

bool ship_ship_contact(ship_t *a, ship_t *b) { (void)a; (void)b; return false; }

void ships_bounce(ship_t *a, ship_t *b) { (void)a; (void)b; }
