#include "korvane/ship_ai.h"

#include "korvane/track.h"

// Being filled in: the race frame follows.

void ship_cpu_init(ship_t *ship) { ship->hover_base = ship->position; ship->update_func = ship_cpu_pre_start; }
void ship_cpu_pre_start(ship_t *ship) { (void)ship; }
void ship_cpu_race(ship_t *ship) { (void)ship; }

vec3_t ship_cpu_offset_side_a(ship_t *ship, track_face_t *face) { (void)ship; (void)face; return vec3(1, 0, 0); }
vec3_t ship_cpu_offset_side_b(ship_t *ship, track_face_t *face) { (void)ship; (void)face; return vec3(-1, 0, 0); }
vec3_t ship_cpu_offset_zero(ship_t *ship, track_face_t *face) { (void)ship; (void)face; return vec3(0, 0, 0); }
vec3_t ship_cpu_offset_zero_b(ship_t *ship, track_face_t *face) { (void)ship; (void)face; return vec3(0, 0, 0); }
vec3_t ship_cpu_offset_player_side(ship_t *ship, track_face_t *face) { (void)ship; (void)face; return vec3(1, 0, 0); }
vec3_t ship_cpu_offset_other_side(ship_t *ship, track_face_t *face) { (void)ship; (void)face; return vec3(-1, 0, 0); }
vec3_t ship_cpu_offset_alternate(ship_t *ship, track_face_t *face) { (void)ship; (void)face; return vec3(1, 0, 0); }
