/*
 * Draws the ships and their ground shadows, and prepares the exhaust plumes of a ship's model.
 * ship_find_exhaust repaints the marked triangles, picks the plume tips by how often a corner is
 * shared, and keeps a pointer to each tip vertex with its position at that moment.
 * ships_clear_exhausts later writes those positions back into the model. ships_draw renders all
 * visible ships first and then, if enabled, the shadows in a second pass through ship_shadow_draw.
 */
#include "korvane/ship.h"

#include "korvane/game_state.h"
#include "korvane/object.h"
#include "korvane/track.h"
#include "port/launcher.h"
#include "render.h"
#include "utils.h"

// The corners of 21 exhaust triangles.
#define SHIP_EXHAUST_INDICES_MAX 64
// A plume tip is a corner shared by at least this many exhaust triangles.
#define SHIP_EXHAUST_TIP_USES 4
#define SHIP_EXHAUST_FLAG 0x2
#define SHIP_EXHAUST_FOUND 0x4

static const rgba_t ship_exhaust_colour = {180, 97, 120, 140};

// Only textured triangles may be plumes; any other marked polygon is a
// broken model. The messages and lines are the ones the model tools know.
static void ship_exhaust_refuse(uint16_t type) {
	// No case has a break, so this relies on die_at not returning.
	switch (type) {
	case PRM_TYPE_F3: die_at("src/korvane/ship", 305, "F3 ::SE marked polys should be ft3's");
	case PRM_TYPE_F4: die_at("src/korvane/ship", 312, "F4 ::SE marked polys should be ft3's");
	case PRM_TYPE_FT4: die_at("src/korvane/ship", 334, "FT4 ::SE marked polys should be ft3's");
	case PRM_TYPE_G3: die_at("src/korvane/ship", 341, "G3 ::SE marked polys should be ft3's");
	case PRM_TYPE_G4: die_at("src/korvane/ship", 348, "G4 ::SE marked polys should be ft3's");
	case PRM_TYPE_GT4: die_at("src/korvane/ship", 372, "GT4 ::SE marked polys should be ft3's");
	default: break;
	}
}

// Must run while the model's vertices are at rest, since whatever they hold now becomes the saved
// position. Tips are matched by vertex index, so two vertices at the same place count separately.
void ship_find_exhaust(ship_t *ship) {
	object_t *model = ship->model;
	uint16_t indices[SHIP_EXHAUST_INDICES_MAX];
	int32_t len = 0;

	uint8_t *p = model->primitives;
	for (int32_t i = 0; i < model->primitives_len; i++) {
		prm_primitive_t prm = prm_primitive_get(p);
		uint16_t type = prm.header.type;
		// The type also decides how far p moves, so a bad one has to stop the walk here. The casts
		// sign-extend the value for the message: 0xffff prints as ffffffff.
		if (type == 0 || type > PRM_TYPE_GT4) {
			die_at("src/korvane/ship", 378, "cone.c::InitCone:Bad primitive type %x", (int32_t)(int16_t)type);
		}
		if (prm.header.flags & SHIP_EXHAUST_FLAG) {
			const uint16_t *coords = NULL;
			if (type == PRM_TYPE_FT3) {
				prm.ft3.flags |= SHIP_EXHAUST_FOUND;
				prm.ft3.color = ship_exhaust_colour;
				coords = prm.ft3.coords;
			}
			else if (type == PRM_TYPE_GT3) {
				prm.gt3.flags |= SHIP_EXHAUST_FOUND;
				for (int32_t c = 0; c < 3; c++) {
					prm.gt3.color[c] = ship_exhaust_colour;
				}
				coords = prm.gt3.coords;
			}
			else {
				ship_exhaust_refuse(type);
			}
			// prm is a copy; the new flags and colours reach the model only through this write.
			prm_primitive_set(p, &prm);
			// The collection keeps what fits; further plume corners are
			// repainted but take no part in the choice of tips.
			for (int32_t c = 0; c < 3 && len < SHIP_EXHAUST_INDICES_MAX; c++) {
				// With 63 slots filled by 21 triangles, a 22nd adds just its first corner.
				indices[len++] = coords[c];
			}
		}
		p += prm_primitive_size(type);
	}

	int32_t picks[SHIP_EXHAUST_VERTICES];
	int32_t picked = 0;
	for (int32_t i = 0; i < len && picked < SHIP_EXHAUST_VERTICES; i++) {
		int32_t uses = 0;
		// The count includes the entry itself, so a corner shared by four triangles gives 4 and
		// qualifies.
		for (int32_t j = 0; j < len; j++) {
			uses += indices[j] == indices[i];
		}
		// A tip's index turns up once for each triangle using it; without this test one tip could
		// take several picks.
		bool seen = false;
		for (int32_t k = 0; k < picked; k++) {
			seen |= picks[k] == indices[i];
		}
		if (uses >= SHIP_EXHAUST_TIP_USES && !seen) {
			picks[picked++] = indices[i];
		}
	}

	// Every slot is written, so a model with too few tips leaves no stale pointers. NULL marks a
	// slot that ships_clear_exhausts skips.
	for (int32_t k = 0; k < SHIP_EXHAUST_VERTICES; k++) {
		if (k < picked) {
			ship->exhaust[k].vertex = &model->vertices[picks[k]];
			ship->exhaust[k].saved = model->vertices[picks[k]];
		}
		else {
			ship->exhaust[k].vertex = NULL;
			ship->exhaust[k].saved = vec3(0, 0, 0);
		}
	}
}

// Writes through pointers into the models' vertex arrays, so those arrays must still be alive.
void ships_clear_exhausts(void) {
	for (int32_t i = 0; i < SHIPS_MAX; i++) {
		for (int32_t k = 0; k < SHIP_EXHAUST_VERTICES; k++) {
			ship_exhaust_t *e = &game_state.ships[i].exhaust[k];
			if (e->vertex) {
				*e->vertex = e->saved;
			}
		}
	}
}

void ships_draw(void) {
	bool time_trial = game_state.race_type == RACE_TYPE_TIME_TRIAL;
	for (int32_t i = 0; i < SHIPS_MAX; i++) {
		ship_t *ship = &game_state.ships[i];
		bool player = i == game_state.pilot;
		// A ship under rescue counts as seen from outside, even while its internal view flag stays
		// set.
		bool inside = (ship->flags & SHIP_VIEW_INTERNAL) && !(ship->flags & SHIP_RESCUE);
		// The rivals of a time trial never fly, so they have no place to be
		// drawn at, with the cockpit setting too.
		if (time_trial && !player) {
			continue;
		}
		if (launcher_cockpit || !inside) {
			object_render(ship->model, &ship->matrix);
		}
	}

	if (!launcher_shadows) {
		return;
	}
	// Shadow corners are computed in world space, so no ship's matrix may remain in effect.
	mat4_t identity = mat4_identity();
	render_model_matrix(&identity);
	// Shadows lie in the plane of the road: the offset separates the two in depth, and they leave
	// no depth of their own behind. Both settings are put back after the loop, or later drawing
	// would inherit them.
	render_set_depth_write(false);
	render_set_depth_offset(-32);
	render_model_push();
	for (int32_t i = 0; i < SHIPS_MAX; i++) {
		ship_t *ship = &game_state.ships[i];
		if (time_trial && i != game_state.pilot) {
			continue;
		}
		if ((ship->flags & SHIP_SHADOW) && !(ship->flags & SHIP_AIRBORNE)) {
			ship_shadow_draw(ship);
		}
	}
	render_model_pop();
	render_set_depth_offset(0);
	render_set_depth_write(true);
}

// Flattens a triangle under the ship onto the plane of its section's first face. The plane has no
// edges here, so the shadow keeps its shape beyond the face's outline.
void ship_shadow_draw(ship_t *ship) {
	track_face_t *face = track_section_first_face(ship->section);
	vec3_t origin = face->tris[0].vertices[0].pos, normal = face->normal;
	vec3_t fwd = ship->dir_forward, right = ship->dir_right;
	vec3_t back = vec3_sub(ship->position, vec3_mulf(fwd, 384));
	// With unit direction vectors the triangle is 768 long and 512 wide: the tail corners lie 384
	// behind the ship and 256 to either side, the nose 384 ahead.
	vec3_t corners[3] = {
		vec3_sub(back, vec3_mulf(right, 256)),
		vec3_add(back, vec3_mulf(right, 256)),
		vec3_add(ship->position, vec3_mulf(fwd, 384)),
	};
	static constexpr float uvs[3][2] = {{0, 256}, {128, 256}, {64, 0}};
	triangle_t tri = {};
	for (int32_t c = 0; c < 3; c++) {
		vec3_t p = corners[c];
		// Removes the signed distance along the normal: a corner 100 above the plane moves 100
		// back against the normal.
		tri.vertices[c].pos = vec3_sub(p, vec3_mulf(normal, plane_distance(p, origin, normal)));
		tri.vertices[c].uv = vec2(uvs[c][0], uvs[c][1]);
		tri.vertices[c].color = rgba(0, 0, 0, 128);
	}
	render_add_triangles(tri, ship->shadow_texture);
}
