#ifndef SHIP_AI_H
#define SHIP_AI_H

#include "korvane/ship.h"

// The computer pilot: a cruise speed raised and lowered by how far the ship
// is ahead of or behind the player, a racing line through the section
// centres shifted by a steering offset, route choice at forks and weapon
// decisions. Stands on the ship record, the track queries, weapons and the
// sound nodes.

// The states, in the ship's update function; ship_update calls one a frame.
void ship_cpu_init(ship_t *ship);
void ship_cpu_pre_start(ship_t *ship);
void ship_cpu_race(ship_t *ship);

// Steering offsets from the first road face of the ship's section. The
// speed pads tell them apart by identity, so each is a function of its own.
vec3_t ship_cpu_offset_side_a(ship_t *ship, track_face_t *face);
vec3_t ship_cpu_offset_side_b(ship_t *ship, track_face_t *face);
vec3_t ship_cpu_offset_zero(ship_t *ship, track_face_t *face);
vec3_t ship_cpu_offset_zero_b(ship_t *ship, track_face_t *face);
vec3_t ship_cpu_offset_player_side(ship_t *ship, track_face_t *face);
vec3_t ship_cpu_offset_other_side(ship_t *ship, track_face_t *face);
vec3_t ship_cpu_offset_alternate(ship_t *ship, track_face_t *face);

#endif
