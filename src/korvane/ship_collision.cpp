/*
 * Detects and answers contacts of a ship with the track walls and of two ships with each other.
 * For walls, the side of the road selects one wall face, three points of the ship are measured
 * against its plane, and the first one at or behind it leads to a nose or side response that
 * changes velocity, position and spin. For ships, the contact test only reports a crossing, and
 * the bounce is a separate call. Wall and ship impacts share impact_timer, which limits their
 * sounds but not their physics. The ship's section, axes and matrix must be current beforehand.
 */
#include "korvane/ship.h"

#include <math.h>

#include "korvane/game_state.h"
#include "korvane/object.h"
#include "korvane/particle.h"
#include "korvane/sfx.h"
#include "korvane/shake.h"
#include "korvane/track.h"
#include "port/launcher.h"
#include "utils.h"

#define SHIP_NOSE 512
#define SHIP_REAR 256
#define SHIP_IMPACT_GAP 0.2f
#define SHIP_SPARKS 16
#define SHIP_SPARK_SPEED 512
#define SHIP_WALL_PUSH 4096
#define SHIP_WALL_SHAKE 10
#define SHIP_SHAKE_WALL_KIND 1
// Inside a face's outline the corner angles add up to a full turn.
#define SHIP_FACE_INSIDE_SUM 6.2731853071795864f
// This is 95 percent of a full turn, looser than the face limit of 2 pi - 0.01, so an edge passing
// slightly outside a triangle still counts as a hit.
#define SHIP_TRIANGLE_INSIDE_SUM 5.969026041820607f

static const vec3_t ship_still = {0, 0, 0};

// Corners 0 to 3 must run round the outline in this order, since ship_face_contains adds up the
// angles between neighbours.
static vec3_t face_corner(const track_face_t *face, int32_t corner) {
	return corner < 3 ? face->tris[0].vertices[corner].pos : face->tris[1].vertices[0].pos;
}

// The distance must be the signed one from the face's plane, so that q lands on it. Seen from
// inside, the four corner angles add up to 2 pi; from outside the sum is smaller.
bool ship_face_contains(vec3_t point, track_face_t *face, float distance) {
	vec3_t q = vec3_sub(point, vec3_mulf(face->normal, distance));
	vec3_t v0 = vec3_sub(face_corner(face, 0), q), v1 = vec3_sub(face_corner(face, 1), q);
	vec3_t v2 = vec3_sub(face_corner(face, 2), q), v3 = vec3_sub(face_corner(face, 3), q);
	float sum = vec3_angle(v1, v0) + vec3_angle(v0, v3) + vec3_angle(v3, v2) + vec3_angle(v2, v1);
	return sum > SHIP_FACE_INSIDE_SUM;
}

// Faces are looked up only inside the section's own run, so odd track data
// cannot lead the walls outside the face array.
static track_face_t *section_face(const track_section_t *section, int32_t offset) {
	if (!section || offset < 0 || offset >= section->face_count) {
		return NULL;
	}
	return &track_state.faces[section->face_start + offset];
}

static bool face_holds(vec3_t point, track_face_t *face, float distance) {
	return face && ship_face_contains(point, face, distance);
}

static void ship_sparks(ship_t *ship, uint16_t type, int32_t size) {
	for (int32_t i = 0; i < SHIP_SPARKS; i++) {
		float x = random_float(-SHIP_SPARK_SPEED, SHIP_SPARK_SPEED);
		float y = random_float(-SHIP_SPARK_SPEED, SHIP_SPARK_SPEED);
		float z = random_float(-SHIP_SPARK_SPEED, SHIP_SPARK_SPEED);
		particles_spawn_enhanced(ship->position, type, vec3(x, y, z), size);
	}
}

// Both wall responses start alike: reflect off the wall, step back out of
// it, then lose half the speed and get pushed away from it.
static void ship_wall_bounce(ship_t *ship, const track_face_t *wall) {
	vec3_t n = wall->normal;
	ship->velocity = vec3_reflect(ship->velocity, n, 2);
	ship->position = vec3_sub(ship->position, vec3_divf(ship->velocity, 64));
	// The push is added after the halving and does not depend on impact speed, so a ship that
	// barely touches still leaves the wall.
	ship->velocity = vec3_add(vec3_mulf(ship->velocity, 0.5f), vec3_mulf(n, SHIP_WALL_PUSH));
}

// A true result also restarts the gap, so call this only when the sound will really be played.
static bool ship_impact_sound_due(ship_t *ship) {
	if (ship->impact_timer > SHIP_IMPACT_GAP) {
		ship->impact_timer = 0;
		return true;
	}
	return false;
}

void ship_hit_wall_nose(ship_t *ship, track_face_t *wall, float s) {
	ship_wall_bounce(ship, wall);
	// The constant part turns even a slow ship: speed 0 gives 0.0048 rad/s, speed 1600 gives (100
	// + 400) x pi / 262144 = 0.0060.
	float turn = (ship->speed / 16 + 400) * PI / 262144;
	ship->angular_velocity.y += s > 0 ? turn : -turn;
	if (!ship_impact_sound_due(ship)) {
		return;
	}
	vec3_t nose = vec3_add(ship->position, vec3_mulf(ship->dir_forward, SHIP_NOSE));
	sfx_play_at(7, &nose, &ship_still, 1);
	if (launcher_enhanced) {
		ship_sparks(ship, 5, 512);
		sfx_play_at(6, &ship->position, &ship_still, 1);
		shake_start(SHIP_WALL_SHAKE, SHIP_SHAKE_WALL_KIND);
	}
}

void ship_hit_wall_side(ship_t *ship, track_face_t *wall, float s) {
	ship_wall_bounce(ship, wall);
	float a = vec3_angle(vec3_sub(ship->section->center, face_corner(wall, 2)), ship->dir_forward);
	float roll = fabsf(a) * ship->speed * PI / 65536;
	ship->angular_velocity.z += s > 0 ? roll : -roll;
	if (!ship_impact_sound_due(ship)) {
		return;
	}
	vec3_t corner = vec3_mulf(vec3_sub(ship->dir_right, ship->dir_forward), SHIP_REAR);
	vec3_t at = s > 0 ? vec3_add(ship->position, corner) : vec3_sub(ship->position, corner);
	sfx_play_at(7, &at, &ship_still, 1);
	if (launcher_enhanced) {
		ship_sparks(ship, 7, 256);
		sfx_play_at(launcher_audio_core == 0 ? 30 : 6, &ship->position, &ship_still, 1);
		shake_start(SHIP_WALL_SHAKE, SHIP_SHAKE_WALL_KIND);
	}
}

// These values index the points array in ship_track_planes_hit, so the two orders must match.
enum {
	SHIP_POINT_NOSE = 0,
	SHIP_POINT_LEFT_REAR = 1,
	SHIP_POINT_RIGHT_REAR = 2,
};

// One contact of a test point with the wall plane: which response, against
// which face, with which sign of L. The rows follow the side of the road,
// the point and the section's junction flags.
static void ship_wall_contact(ship_t *ship, track_face_t *wall, int32_t point_kind, vec3_t point, float d, float l) {
	track_section_t *section = ship->section;
	bool first_half = ship->flags & SHIP_FIRST_HALF;
	bool start = section->flags & SECTION_JUNCTION_START;
	bool end = !start && (section->flags & SECTION_JUNCTION_END);
	bool in_wall = face_holds(point, wall, d);
	// The near side of the road turns the ship away with -L, the far side
	// with +L.
	float s = first_half ? -l : l;

	if (point_kind != SHIP_POINT_NOSE) {
		// A plane has no ends, so at a junction being behind it does not prove contact; the point
		// must also lie within the wall's outline. A rear hit there yaws the ship instead of
		// rolling it.
		if (start || end) {
			if (in_wall) {
				ship_hit_wall_nose(ship, wall, s);
			}
		}
		else {
			ship_hit_wall_side(ship, wall, s);
		}
		return;
	}

	if (first_half) {
		if ((start && (in_wall || face_holds(point, section_face(section->next, 0), d))) ||
			(end && (in_wall || face_holds(point, section_face(section->prev, 0), d))) ||
			(!start && !end)) {
			ship_hit_wall_nose(ship, wall, -l);
		}
		return;
	}

	if (start) {
		if (in_wall) {
			ship_hit_wall_nose(ship, wall, l);
		}
		else if (face_holds(point, section_face(section->next, 3), d)) {
			ship_hit_wall_nose(ship, wall, -l);
		}
	}
	else if (end) {
		track_face_t *f3 = section_face(section->prev, 3);
		if (in_wall) {
			ship_hit_wall_nose(ship, wall, -l);
		}
		else if (face_holds(point, f3, d)) {
			ship_hit_wall_nose(ship, f3, -l);
		}
	}
	else {
		ship_hit_wall_nose(ship, wall, l);
	}
}

void ship_track_planes_hit(ship_t *ship, track_face_t *face) {
	track_section_t *section = ship->section;
	// Only the sign of l is used: a ship facing backwards gets its turning directions reversed.
	float l = vec3_dot(vec3_sub(section->next->center, section->center), ship->dir_forward);
	if (l >= 0) {
		ship->flags |= SHIP_FACING_FORWARD;
	}
	else {
		ship->flags &= ~SHIP_FACING_FORWARD;
	}

	// The walls are looked for only among the section's own faces; with
	// none there is no contact.
	int32_t index = (int32_t)(face - track_state.faces) - section->face_start;
	track_face_t *wall = NULL;
	vec3_t across = vec3_sub(face_corner(face, 0), face_corner(face, 1));
	// True when the ship is on the corner 1 side of the centre. With faces wall, road, road, wall
	// and the road face at index 1, this half takes face 0, while the other half scans 1, 2, 3 and
	// stops at 3.
	if (vec3_dot(vec3_sub(section->center, ship->position), across) > 0) {
		ship->flags |= SHIP_FIRST_HALF;
		wall = section_face(section, index - 1);
	}
	else {
		ship->flags &= ~SHIP_FIRST_HALF;
		for (int32_t i = index; i >= 0 && i < section->face_count && !wall; i++) {
			track_face_t *f = section_face(section, i);
			if (!(f->flags & FACE_TRACK)) {
				wall = f;
			}
		}
	}
	if (!wall) {
		return;
	}

	vec3_t fwd = ship->dir_forward, right = ship->dir_right;
	vec3_t rear = vec3_sub(ship->position, vec3_mulf(fwd, SHIP_REAR));
	vec3_t points[3] = {
		vec3_add(ship->position, vec3_mulf(fwd, SHIP_NOSE)),
		vec3_sub(rear, vec3_mulf(right, SHIP_REAR)),
		vec3_add(rear, vec3_mulf(right, SHIP_REAR)),
	};
	vec3_t origin = face_corner(wall, 0);
	// The nose goes first, and the loop ends at the first contact because the response moves the
	// ship and leaves the other points out of date.
	for (int32_t k = 0; k < 3; k++) {
		float d = plane_distance(points[k], origin, wall->normal);
		if (d <= 0) {
			ship_wall_contact(ship, wall, k, points[k], d, l);
			return;
		}
	}
}

bool ship_ship_contact(ship_t *a, ship_t *b) {
	vec3_t p[SHIP_COLLISION_VERTICES];
	for (int32_t i = 0; i < SHIP_COLLISION_VERTICES; i++) {
		p[i] = vec3_mul_mat4(b->collision_model->vertices[i], &b->matrix);
	}
	// All six pairs of the four vertices, so the box is tested as a tetrahedron.
	static constexpr int32_t edges[6][2] = {{1, 2}, {0, 2}, {3, 2}, {0, 1}, {0, 3}, {1, 3}};

	object_t *model = a->collision_model;
	uint8_t *prim = model->primitives;
	for (int32_t i = 0; i < model->primitives_len; i++) {
		prm_primitive_t prm = prm_primitive_get(prim);
		uint16_t type = prm.header.type;
		// Advancing before the switch lets the skipped primitive types, which differ in size,
		// still move the walk on.
		prim += prm_primitive_size(type);
		const uint16_t *coords;
		switch (type) {
		case PRM_TYPE_F3: coords = prm.f3.coords; break;
		case PRM_TYPE_FT3: coords = prm.ft3.coords; break;
		case PRM_TYPE_G3: coords = prm.g3.coords; break;
		case PRM_TYPE_GT3: coords = prm.gt3.coords; break;
		default: continue;
		}
		vec3_t t0 = vec3_mul_mat4(model->vertices[coords[0]], &a->matrix);
		vec3_t t1 = vec3_mul_mat4(model->vertices[coords[1]], &a->matrix);
		vec3_t t2 = vec3_mul_mat4(model->vertices[coords[2]], &a->matrix);
		vec3_t n = vec3_cross(vec3_sub(t1, t0), vec3_sub(t2, t0));
		for (int32_t e = 0; e < 6; e++) {
			vec3_t o = p[edges[e][0]];
			vec3_t d = vec3_sub(p[edges[e][1]], o);
			float dn = vec3_dot(d, n);
			if (dn == 0) {
				continue;
			}
			// The length of n cancels out, so it need not be a unit vector: 30 / 120 puts the
			// crossing a quarter of the way along the edge.
			float t = vec3_dot(vec3_sub(t0, o), n) / dn;
			if (t < 0 || t > 1) {
				continue;
			}
			vec3_t x = vec3_add(o, vec3_mulf(d, t));
			vec3_t x0 = vec3_sub(t0, x), x1 = vec3_sub(t1, x), x2 = vec3_sub(t2, x);
			if (vec3_angle(x0, x1) + vec3_angle(x1, x2) + vec3_angle(x2, x0) >= SHIP_TRIANGLE_INSIDE_SUM) {
				return true;
			}
		}
	}
	return false;
}

void ships_bounce(ship_t *a, ship_t *b) {
	a->position = vec3_sub(a->position, vec3_divf(a->velocity, 64));
	b->position = vec3_sub(b->position, vec3_divf(b->velocity, 64));

	float ma = a->mass, mb = b->mass;
	vec3_t common = vec3_divf(vec3_add(vec3_mulf(a->velocity, ma), vec3_mulf(b->velocity, mb)), ma + mb);
	// Each ship keeps the shared velocity plus a quarter of its difference, reversed. With equal
	// masses, 1000 and 600 share 800 and become 750 and 850, so momentum is kept. The masses must
	// not add up to zero.
	a->velocity = vec3_add(common, vec3_mulf(vec3_sub(common, a->velocity), 0.25f));
	b->velocity = vec3_add(common, vec3_mulf(vec3_sub(common, b->velocity), 0.25f));

	vec3_t apart = vec3_sub(a->position, b->position);
	// This push ignores mass and grows with the distance between the centres: 300 units apart
	// gives each ship 600 outwards.
	a->velocity = vec3_add(a->velocity, vec3_mulf(apart, 2));
	b->velocity = vec3_sub(b->velocity, vec3_mulf(apart, 2));

	a->position = vec3_add(a->position, vec3_divf(a->velocity, 64));
	b->position = vec3_add(b->position, vec3_divf(b->velocity, 64));

	// The flags are tested before they are set below, so only a new contact sounds, and the timer
	// of a is not restarted by a continuing one.
	if (!(a->flags & SHIP_COLLIDED) && !(b->flags & SHIP_COLLIDED) && ship_impact_sound_due(a)) {
		vec3_t mid = vec3_mulf(vec3_add(a->position, b->position), 0.5f);
		sfx_play_at(0, &mid, &ship_still, 1);
	}
	a->flags |= SHIP_COLLIDED;
	b->flags |= SHIP_COLLIDED;
}
