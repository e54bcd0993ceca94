#ifndef SHIP_AI_H
#define SHIP_AI_H

#include "korvane/ship.h"

// The computer pilot: a cruise speed raised and lowered by how far the ship
// is ahead of or behind the player, a racing line through the section
// centres shifted by a steering offset, route choice at forks and weapon
// decisions. Stands on the ship record, the track queries, weapons, the
// content tables and the sound nodes.

struct track_section_t;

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

// Shared with the player's pilot.
// The angle wrapped into [-pi, pi) through the remainder by 2 pi.
float ship_cpu_wrap_angle(float a);
// The rate that turns angle towards target within 1/16 of a 30 Hz frame's
// step: the difference wrapped into [-pi, pi) x 0.0625 x 30.
float ship_cpu_turn_rate(float target, float angle);
// The point of the line through a and b nearest to p; a itself when the
// two points coincide.
vec3_t ship_cpu_onto_line(vec3_t p, vec3_t a, vec3_t b);
// The second road face of a section: the face after its first road face,
// or the first itself when the section's faces end there.
track_face_t *ship_cpu_second_face(struct track_section_t *section, track_face_t *first);
// The speed bonus of the raced circuit in the race class, truncated.
int32_t ship_cpu_speed_bonus(void);

#endif
