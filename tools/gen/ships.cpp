// The eight racing ships: their models in allsh.prm with the liveries in
// allsh.cmp, the collision hulls in alcol.prm, the four team shadows and the
// HD replacements of all of them.
//
// Model space: +z is forward (the nose), +x the ship's right, y grows
// downward, so the top of a ship lies at negative y. The engines sit at the
// back, at z = -300, each a ring of four exhaust triangles (flag 0x2) that
// meet in a tip vertex; the game pulls that tip back into a flame.

#include <math.h>
#include <stdio.h>

#include <string>
#include <utility>
#include <vector>

#include "gen/gen.h"

#define GEN_SHIPS 8
#define GEN_TEAMS 4
#define GEN_LIVERY_SIZE 64
#define GEN_GLASS_SIZE 32
#define GEN_SHADOW_WIDTH 128
#define GEN_SHADOW_HEIGHT 256
#define GEN_REAR_Z (-300)
#define GEN_EXHAUST_FLAG 0x2

// Archive entries of allsh.cmp: a livery per ship, then the engine glow and
// the cockpit glass that every ship shares.
#define GEN_TEXTURE_GLOW 8
#define GEN_TEXTURE_GLASS 9

// The ship model order of the game: object k of the files is ship order[k].
static constexpr int gen_ship_order[GEN_SHIPS] = {6, 4, 7, 1, 5, 2, 3, 0};

typedef struct {
	uint8_t body[3];
	uint8_t trim[3];
	uint8_t accent[3];
	int16_t nose;       // z of the nose tip
	int16_t body_half;  // half width of the hull
	int16_t span;       // half span of the wings
	int16_t fin;        // height of the wing-tip fins
	int engines;        // thruster housings beside the main engine: 2 or 4
} gen_team_look_t;

// Team n flies ships 2n and 2n + 1: TALVIK, MERODYNE, VOSKAR, LUMINEL.
static constexpr gen_team_look_t gen_team_looks[GEN_TEAMS] = {
	{{196, 28, 36}, {236, 236, 236}, {24, 24, 28}, 560, 120, 300, 120, 2},
	{{28, 72, 200}, {250, 204, 32}, {220, 232, 250}, 500, 150, 340, 90, 2},
	{{36, 150, 64}, {28, 28, 28}, {250, 136, 24}, 600, 110, 280, 150, 4},
	{{132, 48, 184}, {200, 204, 216}, {48, 220, 230}, 540, 130, 360, 60, 2},
};

static uint16_t gen_opaque(const uint8_t c[3], float shade) {
	auto ch = [shade](uint8_t v) {
		float f = v * shade;
		return (uint8_t)(f > 255 ? 255 : f < 0 ? 0 : f);
	};
	// Bit 15 keeps black opaque.
	return (uint16_t)(tim_colour(ch(c[0]), ch(c[1]), ch(c[2])) | 0x8000);
}

// Liveries ------------------------------------------------------------------

// A ship's paint seen from above, nose at the top row: the team's body colour
// with a trim stripe down the spine, accent pinstripes, panel seams and the
// pilot's mark (one chevron for the team's first pilot, two for the second)
// near the tail. The HD picture adds rivets and a sheen along the spine.
std::vector<uint16_t> gen_ship_livery(int ship, bool hd) {
	const gen_team_look_t &t = gen_team_looks[ship / 2];
	const int n = GEN_LIVERY_SIZE;
	std::vector<uint16_t> words((size_t)n * n);
	for (int y = 0; y < n; y++) {
		for (int x = 0; x < n; x++) {
			int dx = x < n / 2 ? n / 2 - 1 - x : x - n / 2;  // 0 at the spine
			float shade = 1.0f - dx * 0.006f;
			const uint8_t *c = t.body;
			if (dx < 5) {
				c = t.trim;
			}
			else if (dx == 11 || dx == 12) {
				c = t.accent;
			}
			// Chevrons pointing to the nose.
			int chevrons = ship % 2 + 1;
			for (int k = 0; k < chevrons; k++) {
				int row = 36 + k * 6 + dx / 2;
				if (y >= row && y < row + 3 && dx < 22) {
					c = t.trim;
				}
			}
			if (y % 16 == 15 && dx >= 5) {
				shade *= 0.7f;
			}
			if (x == 0 || x == n - 1) {
				shade *= 0.6f;
			}
			if (hd) {
				if (dx >= 6 && y % 16 == 13 && x % 4 == 1) {
					shade *= 0.55f;
				}
				if (dx < 3) {
					shade *= 1.12f;
				}
			}
			words[(size_t)y * n + x] = gen_opaque(c, shade);
		}
	}
	return words;
}

static bytes_t gen_livery(int ship, bool hd) {
	return tim_write_direct(GEN_LIVERY_SIZE, GEN_LIVERY_SIZE, gen_ship_livery(ship, hd));
}

// Engine glow: white heat in the middle fading through blue to dark.
static bytes_t gen_glow(bool hd) {
	const int n = GEN_GLASS_SIZE;
	std::vector<uint16_t> words((size_t)n * n);
	for (int y = 0; y < n; y++) {
		for (int x = 0; x < n; x++) {
			float dx = x + 0.5f - n / 2.0f, dy = y + 0.5f - n / 2.0f;
			float r = sqrtf(dx * dx + dy * dy) / (n / 2.0f);
			if (r > 1) {
				r = 1;
			}
			float heat = 1 - r;
			if (hd) {
				heat = heat * heat * (3 - 2 * heat);
			}
			uint8_t c[3] = {(uint8_t)(60 + 195 * heat * heat), (uint8_t)(90 + 165 * heat), 255};
			words[(size_t)y * n + x] = gen_opaque(c, 0.35f + 0.65f * heat);
		}
	}
	return tim_write_direct(n, n, words);
}

// Cockpit glass: deep blue with a pale streak of reflected sky.
static bytes_t gen_glass(bool hd) {
	const int n = GEN_GLASS_SIZE;
	std::vector<uint16_t> words((size_t)n * n);
	for (int y = 0; y < n; y++) {
		for (int x = 0; x < n; x++) {
			uint8_t c[3] = {20, 40, 90};
			float shade = 0.6f + 0.5f * (float)y / n;
			int streak = x - y;
			if (streak > 4 && streak < (hd ? 9 : 8)) {
				c[0] = 170;
				c[1] = 200;
				c[2] = 240;
			}
			words[(size_t)y * n + x] = gen_opaque(c, shade);
		}
	}
	return tim_write_direct(n, n, words);
}

// Models --------------------------------------------------------------------

typedef std::vector<std::vector<int16_t>> gen_vertices_t;

static int16_t gen_i16(float v) {
	return (int16_t)lrintf(v);
}

// Which side a face shows: it is turned so that its normal points along the
// hint. The game draws a polygon's corners in reverse order, and GL shows a
// triangle on the side that (b - a) x (c - a) of its drawn corners a, b, c
// points to.
static void gen_turn_to(prm_write_primitive_t &p, const gen_vertices_t &v, const float hint[3]) {
	const std::vector<int16_t> &a = v[p.vertices[2]], &b = v[p.vertices[1]], &c = v[p.vertices[0]];
	float u[3], w[3];
	for (int i = 0; i < 3; i++) {
		u[i] = (float)(b[i] - a[i]);
		w[i] = (float)(c[i] - a[i]);
	}
	float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
	if (n[0] * hint[0] + n[1] * hint[1] + n[2] * hint[2] < 0) {
		std::swap(p.vertices[1], p.vertices[2]);
		std::swap(p.uv[1], p.uv[2]);
		std::swap(p.colours[1], p.colours[2]);
	}
}

typedef struct {
	prm_write_object_t o;
	const gen_team_look_t *look;
} gen_ship_t;

static int gen_vertex(gen_ship_t &s, float x, float y, float z) {
	s.o.vertices.push_back({gen_i16(x), gen_i16(y), gen_i16(z)});
	return (int)s.o.vertices.size() - 1;
}

// The livery is laid on from above: across the span and from nose to tail.
static void gen_top_uv(const gen_ship_t &s, int vertex, uint8_t uv[2]) {
	const std::vector<int16_t> &p = s.o.vertices[vertex];
	float span = s.look->span + 20.0f;
	float u = (p[0] + span) / (2 * span) * (GEN_LIVERY_SIZE - 1);
	float v = (s.look->nose - p[2]) / (float)(s.look->nose - GEN_REAR_Z + 40) * (GEN_LIVERY_SIZE - 1);
	uv[0] = (uint8_t)(u < 0 ? 0 : u > GEN_LIVERY_SIZE - 1 ? GEN_LIVERY_SIZE - 1 : u);
	uv[1] = (uint8_t)(v < 0 ? 0 : v > GEN_LIVERY_SIZE - 1 ? GEN_LIVERY_SIZE - 1 : v);
}

// One gouraud-textured hull triangle. Its light comes from above and a
// little from the front, so tops shine, flanks are mid and bellies dark.
static void gen_hull_face(gen_ship_t &s, int a, int b, int c, uint16_t texture, const float hint[3]) {
	prm_write_primitive_t p = {};
	p.type = 6;
	p.texture = texture;
	int corners[3] = {a, b, c};
	float len = sqrtf(hint[0] * hint[0] + hint[1] * hint[1] + hint[2] * hint[2]);
	float light = (-hint[1] * 0.8f + hint[2] * 0.3f) / len;
	for (int i = 0; i < 3; i++) {
		p.vertices[i] = (uint16_t)corners[i];
		if (texture == GEN_TEXTURE_GLASS) {
			p.uv[i][0] = (uint8_t)(i == 1 ? 31 : 0);
			p.uv[i][1] = (uint8_t)(i == 2 ? 31 : 0);
		}
		else {
			gen_top_uv(s, corners[i], p.uv[i]);
		}
		float shade = 104 + 40 * light + s.o.vertices[corners[i]][2] * 0.02f;
		uint8_t g = (uint8_t)(shade < 40 ? 40 : shade > 160 ? 160 : shade);
		p.colours[i][0] = p.colours[i][1] = p.colours[i][2] = g;
	}
	gen_turn_to(p, s.o.vertices, hint);
	s.o.primitives.push_back(p);
}

// A face seen from both sides (wings and fins).
static void gen_hull_sheet(gen_ship_t &s, int a, int b, int c, uint16_t texture, const float hint[3]) {
	float back[3] = {-hint[0], -hint[1], -hint[2]};
	gen_hull_face(s, a, b, c, texture, hint);
	gen_hull_face(s, a, b, c, texture, back);
}

// One engine: a ring of four exhaust triangles around the nozzle at the
// back, meeting in the tip that the game stretches into the flame.
static void gen_engine(gen_ship_t &s, float x, float y, float radius) {
	float z = GEN_REAR_Z - 2;
	int ring[4] = {
		gen_vertex(s, x, y - radius, z), gen_vertex(s, x + radius, y, z),
		gen_vertex(s, x, y + radius, z), gen_vertex(s, x - radius, y, z),
	};
	int tip = gen_vertex(s, x, y, z - 10);
	static constexpr float out[4][2] = {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
	for (int i = 0; i < 4; i++) {
		prm_write_primitive_t p = {};
		p.type = 2;
		p.flags = GEN_EXHAUST_FLAG;
		p.texture = GEN_TEXTURE_GLOW;
		p.vertices[0] = (uint16_t)ring[i];
		p.vertices[1] = (uint16_t)ring[(i + 1) % 4];
		p.vertices[2] = (uint16_t)tip;
		p.uv[0][0] = 0;
		p.uv[1][0] = 31;
		p.uv[2][0] = 16;
		p.uv[2][1] = 16;
		p.colours[0][0] = p.colours[0][1] = p.colours[0][2] = 128;
		float hint[3] = {out[i][0], out[i][1], -0.2f};
		gen_turn_to(p, s.o.vertices, hint);
		s.o.primitives.push_back(p);
	}
}

// A thruster housing: a dark square nozzle flush with the tail plate, lit
// by a gouraud rim.
static void gen_thruster(gen_ship_t &s, float x, float y, float r) {
	float z = GEN_REAR_Z - 4;
	int c[4] = {gen_vertex(s, x - r, y - r, z), gen_vertex(s, x + r, y - r, z), gen_vertex(s, x - r, y + r, z), gen_vertex(s, x + r, y + r, z)};
	prm_write_primitive_t p = {};
	p.type = 7;
	static constexpr uint8_t shades[4] = {90, 70, 40, 24};
	for (int i = 0; i < 4; i++) {
		p.vertices[i] = (uint16_t)c[i];
		p.colours[i][0] = p.colours[i][1] = shades[i];
		p.colours[i][2] = (uint8_t)(shades[i] + 20);
	}
	static constexpr float back[3] = {0, 0, -1};
	gen_turn_to(p, s.o.vertices, back);
	s.o.primitives.push_back(p);

	// The nozzle's hot core, a little behind the housing. It carries no
	// exhaust flag: the flames come from the main engine alone.
	float g = r * 0.6f;
	int glow[4] = {gen_vertex(s, x - g, y - g, z - 2), gen_vertex(s, x + g, y - g, z - 2), gen_vertex(s, x - g, y + g, z - 2), gen_vertex(s, x + g, y + g, z - 2)};
	prm_write_primitive_t core = {};
	core.type = 4;
	core.texture = GEN_TEXTURE_GLOW;
	static constexpr uint8_t uv[4][2] = {{0, 0}, {31, 0}, {0, 31}, {31, 31}};
	for (int i = 0; i < 4; i++) {
		core.vertices[i] = (uint16_t)glow[i];
		core.uv[i][0] = uv[i][0];
		core.uv[i][1] = uv[i][1];
	}
	core.colours[0][0] = core.colours[0][1] = core.colours[0][2] = 128;
	gen_turn_to(core, s.o.vertices, back);
	s.o.primitives.push_back(core);
}

prm_write_object_t gen_ship_model(int ship) {
	gen_ship_t s = {};
	s.look = &gen_team_looks[ship / 2];
	char name[16];
	snprintf(name, sizeof(name), "ship%d", ship);
	s.o.name = name;
	const float n = s.look->nose, b = s.look->body_half, w = s.look->span, f = s.look->fin;
	const float rz = GEN_REAR_Z;
	const uint16_t livery = (uint16_t)ship;

	int nose = gen_vertex(s, 0, 20, n);
	int ridge = gen_vertex(s, 0, -45, n * 0.4f);
	int shoulder_l = gen_vertex(s, -b, 10, n * 0.25f);
	int shoulder_r = gen_vertex(s, b, 10, n * 0.25f);
	int screen = gen_vertex(s, 0, -80, 140);
	int canopy = gen_vertex(s, 0, -118, -80);
	int cockpit_l = gen_vertex(s, -b * 0.55f, -58, 30);
	int cockpit_r = gen_vertex(s, b * 0.55f, -58, 30);
	int top_l = gen_vertex(s, -b, -70, rz);
	int top_r = gen_vertex(s, b, -70, rz);
	int bottom_l = gen_vertex(s, -b, 45, rz);
	int bottom_r = gen_vertex(s, b, 45, rz);
	int belly = gen_vertex(s, 0, 55, n * 0.2f);
	int spine = gen_vertex(s, 0, -92, rz);
	int root_l = gen_vertex(s, -b, 15, -40);
	int root_r = gen_vertex(s, b, 15, -40);
	int tip_front_l = gen_vertex(s, -w, 15, -180);
	int tip_front_r = gen_vertex(s, w, 15, -180);
	int tip_rear_l = gen_vertex(s, -w, 15, rz - 20);
	int tip_rear_r = gen_vertex(s, w, 15, rz - 20);
	int root_rear_l = gen_vertex(s, -b, 15, rz);
	int root_rear_r = gen_vertex(s, b, 15, rz);
	int fin_l = gen_vertex(s, -w, 15 - f, rz - 40);
	int fin_r = gen_vertex(s, w, 15 - f, rz - 40);

	static constexpr float up_l[3] = {-0.4f, -1, 0.3f}, up_r[3] = {0.4f, -1, 0.3f};
	static constexpr float up[3] = {0, -1, 0}, down[3] = {0, 1, 0}, back[3] = {0, 0, -1};
	static constexpr float left[3] = {-1, -0.2f, 0}, right[3] = {1, -0.2f, 0};
	static constexpr float left_low[3] = {-1, 0.5f, 0.2f}, right_low[3] = {1, 0.5f, 0.2f};

	// Nose and front deck.
	gen_hull_face(s, nose, ridge, shoulder_l, livery, up_l);
	gen_hull_face(s, nose, shoulder_r, ridge, livery, up_r);
	gen_hull_face(s, nose, shoulder_l, belly, livery, left_low);
	gen_hull_face(s, nose, belly, shoulder_r, livery, right_low);
	gen_hull_face(s, ridge, cockpit_l, shoulder_l, livery, up_l);
	gen_hull_face(s, ridge, shoulder_r, cockpit_r, livery, up_r);
	// Cockpit: windscreen and canopy.
	gen_hull_face(s, ridge, screen, cockpit_l, GEN_TEXTURE_GLASS, up_l);
	gen_hull_face(s, ridge, cockpit_r, screen, GEN_TEXTURE_GLASS, up_r);
	gen_hull_face(s, screen, canopy, cockpit_l, GEN_TEXTURE_GLASS, up_l);
	gen_hull_face(s, screen, cockpit_r, canopy, GEN_TEXTURE_GLASS, up_r);
	// Upper hull behind the cockpit.
	gen_hull_face(s, shoulder_l, cockpit_l, top_l, livery, up_l);
	gen_hull_face(s, shoulder_r, top_r, cockpit_r, livery, up_r);
	gen_hull_face(s, cockpit_l, canopy, top_l, livery, up_l);
	gen_hull_face(s, cockpit_r, top_r, canopy, livery, up_r);
	gen_hull_face(s, canopy, spine, top_l, livery, up_l);
	gen_hull_face(s, canopy, top_r, spine, livery, up_r);
	// Flanks and belly.
	gen_hull_face(s, shoulder_l, top_l, bottom_l, livery, left);
	gen_hull_face(s, shoulder_l, bottom_l, belly, livery, left_low);
	gen_hull_face(s, shoulder_r, bottom_r, top_r, livery, right);
	gen_hull_face(s, shoulder_r, belly, bottom_r, livery, right_low);
	gen_hull_face(s, belly, bottom_l, bottom_r, livery, down);
	// The tail plate the engines sit on.
	gen_hull_face(s, spine, top_l, bottom_l, livery, back);
	gen_hull_face(s, spine, bottom_l, bottom_r, livery, back);
	gen_hull_face(s, spine, bottom_r, top_r, livery, back);
	// Swept wings with a fin at each tip.
	gen_hull_sheet(s, root_l, tip_front_l, tip_rear_l, livery, up);
	gen_hull_sheet(s, root_l, tip_rear_l, root_rear_l, livery, up);
	gen_hull_sheet(s, root_r, tip_front_r, tip_rear_r, livery, up);
	gen_hull_sheet(s, root_r, tip_rear_r, root_rear_r, livery, up);
	gen_hull_sheet(s, tip_front_l, tip_rear_l, fin_l, livery, left);
	gen_hull_sheet(s, tip_front_r, tip_rear_r, fin_r, livery, right);

	// The main engine in the middle of the tail plate, with a pair of
	// smaller thruster housings beside it (two for most teams, four for the
	// heavier ones).
	gen_engine(s, 0, -15, b * 0.42f);
	for (int k = 0; k < s.look->engines; k++) {
		float x = (k % 2 ? 1 : -1) * b * 0.72f, y = k < 2 ? 20.0f : -45.0f;
		gen_thruster(s, x, y, b * 0.18f);
	}
	return s.o;
}

// The collision hull: a box around the ship from the tail plate to near
// the nose, as wide as most of the wing span; the faces are flat triangles
// turned outward. The game tests the edges between the first four vertices
// against the other ship's triangles: they are the corners of the box's
// middle layer, half way between its top and bottom, so that they meet the
// other box's flanks, nose and tail whether this ship flies a little
// higher or lower than the other. The box's own corners follow them.
static prm_write_object_t gen_collision_model(int ship) {
	const gen_team_look_t &t = gen_team_looks[ship / 2];
	prm_write_object_t o = {};
	char name[16];
	snprintf(name, sizeof(name), "col%d", ship);
	o.name = name;
	int16_t x = (int16_t)(t.span * 0.8f), front = (int16_t)(t.nose - 40), back = GEN_REAR_Z;
	const int16_t top = -110, bottom = 50, middle = (top + bottom) / 2;
	for (int16_t y : {middle, top, bottom}) {
		for (int16_t z : {front, back}) {
			for (int16_t sx : {(int16_t)-x, x}) {
				o.vertices.push_back({sx, y, z});
			}
		}
	}
	// Top, bottom, front, back, left, right; the back and front in colours
	// of their own so that a view shows which side it sees.
	static constexpr int quads[6][4] = {{4, 5, 6, 7}, {8, 9, 10, 11}, {4, 5, 8, 9}, {6, 7, 10, 11}, {4, 6, 8, 10}, {5, 7, 9, 11}};
	static constexpr uint8_t colours[6][3] = {{96, 96, 96}, {48, 48, 48}, {40, 110, 40}, {120, 40, 40}, {72, 72, 88}, {72, 72, 88}};
	const float centre[3] = {0, (float)middle, (front + back) / 2.0f};
	for (int f = 0; f < 6; f++) {
		const int *q = quads[f];
		int corners[2][3] = {{q[0], q[1], q[2]}, {q[2], q[1], q[3]}};
		for (const int *c : corners) {
			prm_write_primitive_t p = {};
			p.type = 1;
			float hint[3];
			for (int i = 0; i < 3; i++) {
				p.vertices[i] = (uint16_t)c[i];
			}
			for (int k = 0; k < 3; k++) {
				hint[k] = (o.vertices[q[0]][k] + o.vertices[q[3]][k]) / 2.0f - centre[k];
				p.colours[0][k] = colours[f][k];
			}
			gen_turn_to(p, o.vertices, hint);
			o.primitives.push_back(p);
		}
	}
	return o;
}

// Shadows -------------------------------------------------------------------

// Whether a point of model space lies inside the team's outline seen from
// above: the hull narrowing to the nose, and the swept wings.
static bool gen_planform_inside(const gen_team_look_t &t, float x, float z) {
	x = fabsf(x);
	if (z > t.nose || z < GEN_REAR_Z - 20) {
		return false;
	}
	float shoulder = t.nose * 0.25f;
	float hull = z > shoulder ? t.body_half * (t.nose - z) / (t.nose - shoulder) : t.body_half;
	if (z >= GEN_REAR_Z && x <= hull) {
		return true;
	}
	if (z > -40) {
		return false;
	}
	float wing = z >= -180 ? t.body_half + (t.span - t.body_half) * (-40 - z) / 140 : t.span;
	return x <= wing;
}

// The shadow is laid on a triangle that reaches 384 ahead of the ship and
// 384 behind it, 256 to either side at the back; texel (u, v) of it lies at
// x = (u - 64) x 4, z = 384 - 3 v. The team's outline is drawn into it a
// little smaller than the ship, dark on transparency; the HD picture gives
// it a soft rim.
static bytes_t gen_shadow(int team, bool hd) {
	const gen_team_look_t &t = gen_team_looks[team];
	const int w = GEN_SHADOW_WIDTH, h = GEN_SHADOW_HEIGHT;
	float scale = 700.0f / (t.nose - GEN_REAR_Z + 20);
	float shift = (t.nose + GEN_REAR_Z - 20) / 2.0f;
	std::vector<uint16_t> palette = {0x0000, tim_colour(24, 24, 28), tim_colour(56, 56, 64)};
	palette.resize(16, 0);
	std::vector<uint8_t> indices((size_t)w * h, 0);
	for (int v = 0; v < h; v++) {
		for (int u = 0; u < w; u++) {
			float x = (u + 0.5f - 64) * 4 / scale;
			float z = (384 - 3 * (v + 0.5f)) / scale + shift;
			if (!gen_planform_inside(t, x, z)) {
				continue;
			}
			bool rim = hd && (!gen_planform_inside(t, x + 24, z) || !gen_planform_inside(t, x - 24, z) ||
				!gen_planform_inside(t, x, z + 24) || !gen_planform_inside(t, x, z - 24));
			indices[(size_t)v * w + u] = rim ? 2 : 1;
		}
	}
	return tim_write_paletted(8, w, h, palette, indices);
}

// The engine flare of the enhanced version: kept by the game, never drawn.
static bytes_t gen_flare(void) {
	const int n = GEN_GLASS_SIZE;
	std::vector<uint16_t> words((size_t)n * n, 0x0000);
	for (int y = 0; y < n; y++) {
		for (int x = 0; x < n; x++) {
			float dx = x + 0.5f - n / 2.0f, dy = (y + 0.5f - n / 2.0f) * 3;
			float r = sqrtf(dx * dx + dy * dy) / (n / 2.0f);
			if (r < 1) {
				uint8_t c[3] = {200, 220, 255};
				words[(size_t)y * n + x] = gen_opaque(c, 1 - r * 0.7f);
			}
		}
	}
	return tim_write_direct(n, n, words);
}

void gen_ships(const std::string &root) {
	std::vector<bytes_t> textures;
	for (int ship = 0; ship < GEN_SHIPS; ship++) {
		textures.push_back(gen_livery(ship, false));
		gen_put(root, GEN_HD_DIR "allsh.cmp." + std::to_string(ship) + ".tim", gen_livery(ship, true));
	}
	textures.push_back(gen_glow(false));
	textures.push_back(gen_glass(false));
	gen_put(root, GEN_HD_DIR "allsh.cmp.8blue.tim", gen_glow(true));
	gen_put(root, GEN_HD_DIR "allsh.cmp.9tazmorn_HD.tim", gen_glass(true));
	gen_put(root, "korvane/common/allsh.cmp", cmp_write(textures));

	std::vector<prm_write_object_t> ships, hulls;
	for (int k = 0; k < GEN_SHIPS; k++) {
		ships.push_back(gen_ship_model(gen_ship_order[k]));
		hulls.push_back(gen_collision_model(gen_ship_order[k]));
	}
	gen_put(root, "korvane/common/allsh.prm", prm_write(ships));
	gen_put(root, "korvane/common/alcol.prm", prm_write(hulls));
	// The collision hulls are never drawn; their archive holds one grey tile.
	std::vector<uint16_t> grey(8 * 8, (uint16_t)(tim_colour(128, 128, 128) | 0x8000));
	gen_put(root, "korvane/common/alcol.cmp", cmp_write({tim_write_direct(8, 8, grey)}));
	gen_put(root, GEN_HD_DIR "alcol.cmp.0.tim", tim_write_direct(8, 8, grey));

	for (int team = 0; team < GEN_TEAMS; team++) {
		std::string n = std::to_string(team + 1);
		gen_put(root, "korvane/textures/shad" + n + ".tim", gen_shadow(team, false));
		gen_put(root, GEN_HD_DIR "shad" + n + "tazmorn_HD.tim", gen_shadow(team, true));
	}
	gen_put(root, GEN_HD_DIR "engine_flare.tim", gen_flare());
}
