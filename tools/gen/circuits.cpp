// The circuits: for every track folder of the two circuit sets a closed ring
// of sections (tile library, vertices, faces, sections), its scenery and its
// sky. Each ring is laid out by a turtle from a seeded sequence of bends both
// ways and straights, as long as its lap record asks for, closed exactly by
// lengthening two straights, then given hills to a share of its extent,
// banking in the bends, walls, pads and, on some circuits, a side branch.
// The road is wide and the bends open enough that a ship flown well keeps
// off the walls at full speed, where the computer pilots lose speed to every
// turn; speed pads, which lift their speed for long, are few.

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "gen/gen.h"

// Track face and section flags, as the game reads them.
enum {
	CIRCUITS_FACE_TRACK = 0x01,
	CIRCUITS_FACE_PAD_A = 0x02,
	CIRCUITS_FACE_FLIP = 0x04,
	CIRCUITS_FACE_PAD_B = 0x08,
	CIRCUITS_FACE_SPEED = 0x20,
	CIRCUITS_SECTION_FLAG_1 = 0x01,     // the droid waits over it; the road outline is tested
	CIRCUITS_SECTION_JUNCTION_END = 0x08,
	CIRCUITS_SECTION_JUNCTION_START = 0x10,
	CIRCUITS_SECTION_BRANCH = 0x20,
};

#define CIRCUITS_SECTION_LENGTH 800.0
#define CIRCUITS_ROAD_HALF 1700.0   // each of the two road faces
#define CIRCUITS_WALL_HEIGHT 520.0
#define CIRCUITS_START_STRAIGHT 36  // sections: camera, grid and start line
#define CIRCUITS_SLOPE_MAX 0.12     // rise over run
#define CIRCUITS_AGAINST_MIN 130     // degrees of turning against the ring's sense
#define CIRCUITS_BRANCH_SECTIONS 14
#define CIRCUITS_BRANCH_SPREAD 4200.0

// Textures of the tile library, in record order.
enum {
	TEX_ROAD,
	TEX_ROAD_LINE,
	TEX_WALL,
	TEX_PAD,
	TEX_SPEED,
	TEX_WALL_BANNER,
	TEX_SKIRT,
	TEX_COUNT,
};

enum {
	ENV_GRASS,
	ENV_DESERT,
	ENV_SNOW,
	ENV_CITY,
	ENV_VOLCANO,
	ENV_ISLANDS,
	ENV_AUTUMN,
};

struct circuits_rgb_t {
	double r, g, b;
};

struct circuits_design_t {
	const char *folder;
	int start_offset;    // the start line lies between sections numbered S and S + 1
	uint32_t seed;
	int env;
	double hue;          // degrees, the circuit's own colour
	double radius_min, radius_max;
	double left_share;   // share of bends against the ring's turning sense
	double hills;        // height range, a share of the horizontal extent
	int sections;        // length of a lap: a lap flown well takes about the stock lap record
	int turns_min, turns_max;
	bool counter_clockwise;
	bool branch;
};

// Start offsets as the grid and lap line read them: the first set's table by
// circuit index (the second set's eighth circuit has its own).
static const circuits_design_t circuits_designs[] = {
	{"korvane/track01/", 27, 101, ENV_GRASS, 120, 7500, 11000, 0.30, 0.030, 765, 19, 27, false, false},
	{"korvane/track02/", 27, 102, ENV_GRASS, 210, 7500, 11000, 0.30, 0.035, 1180, 29, 42, false, false},
	{"korvane/track03/", 27, 103, ENV_DESERT, 30, 8000, 20000, 0.30, 0.040, 1414, 23, 33, true, true},
	{"korvane/track04/", 16, 104, ENV_SNOW, 190, 7500, 11000, 0.30, 0.045, 724, 18, 25, false, false},
	{"korvane/track05/", 16, 105, ENV_CITY, 300, 8000, 20000, 0.35, 0.035, 910, 15, 21, true, true},
	{"korvane/track06/", 27, 106, ENV_VOLCANO, 0, 8000, 20000, 0.30, 0.030, 809, 13, 19, false, false},
	{"korvane/track07/", 16, 107, ENV_ISLANDS, 175, 8000, 20000, 0.30, 0.035, 1393, 23, 33, true, false},
	{"korvane/track08/", 16, 108, ENV_AUTUMN, 45, 7500, 11000, 0.30, 0.040, 1180, 29, 42, false, true},
	{"korvane/track09/", 16, 109, ENV_CITY, 260, 7500, 11000, 0.30, 0.045, 876, 21, 31, false, false},
	{"korvane/track10/", 27, 110, ENV_VOLCANO, 330, 7500, 11000, 0.40, 0.035, 873, 21, 31, true, true},
	{"korvane/track11/", 16, 111, ENV_DESERT, 55, 8000, 20000, 0.30, 0.030, 1263, 21, 30, true, false},
	{"korvane/track12/", 16, 112, ENV_SNOW, 230, 7500, 11000, 0.30, 0.035, 1212, 30, 43, false, false},
	{"korvane/track13/", 16, 113, ENV_SNOW, 160, 8000, 20000, 0.30, 0.040, 1080, 18, 25, true, true},
	{"korvane/track14/", 27, 114, ENV_ISLANDS, 280, 8000, 20000, 0.38, 0.045, 1000, 16, 23, false, false},
	{"korvane/Levels-Korvane3051/DRAVENSHOLD/", 27, 201, ENV_AUTUMN, 15, 5000, 16000, 0.30, 0.030, 1313, 21, 31, true, true},
	{"korvane/Levels-Korvane3051/KELTARNA/", 16, 202, ENV_CITY, 200, 5000, 16000, 0.35, 0.035, 745, 12, 17, false, false},
	{"korvane/Levels-Korvane3051/MIRANDOSA/", 27, 203, ENV_ISLANDS, 95, 5000, 16000, 0.30, 0.040, 761, 12, 18, false, true},
	{"korvane/Levels-Korvane3051/ZOLVERAPARK/", 16, 204, ENV_GRASS, 75, 5000, 16000, 0.32, 0.045, 1210, 20, 28, true, false},
	{"korvane/Levels-Korvane3051/PORTADALMERA/", 16, 205, ENV_DESERT, 340, 5000, 16000, 0.30, 0.035, 1195, 19, 28, false, false},
	{"korvane/Levels-Korvane3051/TORINKEYS/", 16, 206, ENV_VOLCANO, 250, 5000, 16000, 0.35, 0.030, 900, 15, 21, true, false},
	{"korvane/Levels-Korvane3051/KASPARISLAND/", 27, 207, ENV_ISLANDS, 140, 5000, 16000, 0.30, 0.035, 988, 16, 23, false, true},
	{"korvane/Levels-Korvane3051/BRELLENHOLT/", 16, 208, ENV_SNOW, 275, 5000, 16000, 0.33, 0.040, 900, 15, 21, true, false},
};

// Small helpers ---------------------------------------------------------------

struct circuits_vec_t {
	double x, y, z;
};

static circuits_vec_t cv(double x, double y, double z) { return {x, y, z}; }
static circuits_vec_t cv_add(circuits_vec_t a, circuits_vec_t b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
static circuits_vec_t cv_sub(circuits_vec_t a, circuits_vec_t b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
static circuits_vec_t cv_mul(circuits_vec_t a, double f) { return {a.x * f, a.y * f, a.z * f}; }
static double cv_dot(circuits_vec_t a, circuits_vec_t b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
static circuits_vec_t cv_cross(circuits_vec_t a, circuits_vec_t b) {
	return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
static circuits_vec_t cv_norm(circuits_vec_t a) {
	double l = sqrt(cv_dot(a, a));
	return l > 0 ? cv_mul(a, 1.0 / l) : a;
}

// A deterministic generator of its own, so that the data does not depend on
// the C library's rand.
struct circuits_rng_t {
	uint64_t state;
	double next(void) {
		state = state * 6364136223846793005ull + 1442695040888963407ull;
		return (double)(state >> 11) / 9007199254740992.0;
	}
	double range(double a, double b) { return a + (b - a) * next(); }
	int irange(int a, int b) { return a + (int)(next() * (b - a + 1)) % (b - a + 1); }
};

static double circuits_hash(int x, int y, uint32_t seed) {
	uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + seed * 2246822519u;
	h = (h ^ (h >> 13)) * 1274126177u;
	return ((h ^ (h >> 16)) & 0xffffff) / 16777216.0;
}

static double circuits_clamp(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }
static double circuits_smooth(double t) {
	t = circuits_clamp(t, 0, 1);
	return t * t * (3 - 2 * t);
}

static circuits_rgb_t circuits_hsv(double h, double s, double v) {
	h = fmod(fmod(h, 360) + 360, 360) / 60;
	int i = (int)h;
	double f = h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
	switch (i) {
	case 0: return {v, t, p};
	case 1: return {q, v, p};
	case 2: return {p, v, t};
	case 3: return {p, q, v};
	case 4: return {t, p, v};
	default: return {v, p, q};
	}
}

static circuits_rgb_t circuits_mix(circuits_rgb_t a, circuits_rgb_t b, double t) {
	return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

static circuits_rgb_t circuits_shade(circuits_rgb_t a, double f) { return {a.r * f, a.g * f, a.b * f}; }

static uint8_t circuits_byte(double v) { return (uint8_t)circuits_clamp(lround(v * 255), 0, 255); }

// Pictures --------------------------------------------------------------------

struct circuits_picture_t {
	int w, h;
	std::vector<circuits_rgb_t> px;
	circuits_rgb_t &at(int x, int y) { return px[(size_t)y * w + x]; }
};

static circuits_picture_t circuits_picture(int w, int h, circuits_rgb_t fill) {
	return {w, h, std::vector<circuits_rgb_t>((size_t)w * h, fill)};
}

// Black stays opaque: every word carries bit 15.
static std::vector<uint16_t> circuits_words(const circuits_picture_t &p, int x0, int y0, int w, int h) {
	std::vector<uint16_t> words;
	for (int y = 0; y < h; y++) {
		for (int x = 0; x < w; x++) {
			const circuits_rgb_t &c = p.px[(size_t)(y0 + y) * p.w + x0 + x];
			words.push_back((uint16_t)(tim_colour(circuits_byte(c.r), circuits_byte(c.g), circuits_byte(c.b)) | 0x8000));
		}
	}
	return words;
}

static bytes_t circuits_tim(const circuits_picture_t &p) {
	return tim_write_direct((uint16_t)p.w, (uint16_t)p.h, circuits_words(p, 0, 0, p.w, p.h));
}

// The circuit's colours.
struct circuits_palette_t {
	circuits_rgb_t asphalt, edge, centre, wall, wall_stripe, accent;
	circuits_rgb_t sky_top, sky_horizon, ground, ground_far, mountains, foliage, building;
	bool night;
};

// The land and sky of each kind of circuit, indexed by ENV_*.
struct circuits_environment_t {
	circuits_rgb_t sky_top, sky_horizon, ground, mountains, foliage, building;
	bool night;
};

static const circuits_environment_t circuits_environments[] = {
	{{0.18, 0.38, 0.78}, {0.72, 0.84, 0.95}, {0.24, 0.48, 0.18}, {0.30, 0.42, 0.45}, {0.12, 0.40, 0.12}, {0.75, 0.72, 0.66}, false},
	{{0.35, 0.25, 0.55}, {0.98, 0.62, 0.35}, {0.80, 0.62, 0.38}, {0.55, 0.33, 0.25}, {0.40, 0.50, 0.20}, {0.85, 0.70, 0.52}, false},
	{{0.40, 0.55, 0.80}, {0.88, 0.92, 0.98}, {0.90, 0.92, 0.96}, {0.55, 0.60, 0.72}, {0.10, 0.28, 0.20}, {0.55, 0.52, 0.55}, false},
	{{0.02, 0.03, 0.10}, {0.25, 0.15, 0.35}, {0.16, 0.16, 0.20}, {0.08, 0.08, 0.14}, {0.10, 0.25, 0.15}, {0.30, 0.32, 0.40}, true},
	{{0.12, 0.05, 0.08}, {0.80, 0.30, 0.12}, {0.22, 0.16, 0.14}, {0.16, 0.08, 0.07}, {0.30, 0.20, 0.12}, {0.35, 0.30, 0.28}, false},
	{{0.10, 0.45, 0.85}, {0.75, 0.90, 0.98}, {0.10, 0.40, 0.60}, {0.20, 0.50, 0.30}, {0.10, 0.55, 0.20}, {0.95, 0.93, 0.88}, false},
	{{0.30, 0.40, 0.62}, {0.95, 0.80, 0.62}, {0.42, 0.38, 0.16}, {0.35, 0.30, 0.32}, {0.80, 0.40, 0.10}, {0.70, 0.55, 0.45}, false},
};

static circuits_palette_t circuits_palette_of(const circuits_design_t &d) {
	circuits_palette_t p;
	double h = d.hue;
	p.asphalt = circuits_mix(circuits_rgb_t{0.22, 0.22, 0.24}, circuits_hsv(h, 0.3, 0.3), 0.25);
	p.edge = circuits_hsv(h, 0.85, 0.95);
	p.centre = {0.92, 0.92, 0.88};
	p.wall = circuits_hsv(h + 180, 0.25, 0.55);
	p.wall_stripe = circuits_hsv(h, 0.9, 1.0);
	p.accent = circuits_hsv(h + 40, 0.7, 0.9);
	const circuits_environment_t &env = circuits_environments[d.env];
	p.sky_top = env.sky_top;
	p.sky_horizon = env.sky_horizon;
	p.ground = env.ground;
	p.mountains = env.mountains;
	p.foliage = env.foliage;
	p.building = env.building;
	p.night = env.night;
	// An aurora shows only at night.
	if (gen_scene_has_aurora(d.folder)) {
		p.sky_top = {0.01, 0.02, 0.07};
		p.sky_horizon = {0.05, 0.10, 0.20};
		p.night = true;
	}
	p.ground_far = circuits_mix(p.ground, p.sky_horizon, 0.35);
	return p;
}

// Grain of a surface: a little value noise over the base colour.
static circuits_rgb_t circuits_grain(circuits_rgb_t base, int x, int y, uint32_t seed, double amount) {
	double n = circuits_hash(x, y, seed) - 0.5 + 0.5 * (circuits_hash(x / 4, y / 4, seed + 1) - 0.5);
	return circuits_shade(base, 1.0 + amount * n);
}

// Road half: x runs from the outer edge (0) to the centre line (128), y along
// the track; the second half is drawn mirrored, so both share one picture.
static circuits_picture_t circuits_road(const circuits_palette_t &p, uint32_t seed, bool line) {
	circuits_picture_t pic = circuits_picture(128, 128, p.asphalt);
	for (int y = 0; y < 128; y++) {
		for (int x = 0; x < 128; x++) {
			circuits_rgb_t c = circuits_grain(p.asphalt, x, y, seed, 0.35);
			if (x < 5) {
				c = ((y / 16) % 2) ? circuits_rgb_t{0.9, 0.9, 0.9} : p.edge;  // kerb
			} else if (x >= 9 && x < 15) {
				c = circuits_grain(p.edge, x, y, seed, 0.1);                  // edge stripe
			} else if (x >= 121 && y >= 8 && y < 72) {
				c = circuits_grain(p.centre, x, y, seed, 0.08);               // dashed centre line
			} else if (x >= 62 && x < 66 && (y / 8) % 4 == 0) {
				c = circuits_shade(p.centre, 0.55);                          // faint racing-line studs
			}
			if (line && y < 32) {
				c = ((x / 8 + y / 8) % 2) ? circuits_rgb_t{0.05, 0.05, 0.05} : circuits_rgb_t{0.95, 0.95, 0.95};
			}
			pic.at(x, y) = c;
		}
	}
	return pic;
}

// Wall: x runs from the top of the wall (0) to its foot (128), y along the
// track.
static circuits_picture_t circuits_wall(const circuits_palette_t &p, uint32_t seed, bool banner, bool skirt) {
	circuits_picture_t pic = circuits_picture(128, 128, p.wall);
	for (int y = 0; y < 128; y++) {
		for (int x = 0; x < 128; x++) {
			circuits_rgb_t c = circuits_grain(p.wall, x, y, seed, 0.18);
			if (skirt) {
				c = circuits_shade(circuits_grain(p.wall, x, y, seed, 0.3), 0.45);
			} else if (x < 12) {
				c = p.wall_stripe;
			} else if (x < 15 || x > 118 || y < 3) {
				c = circuits_shade(p.wall, 0.45);  // rims and panel seams
			} else if (banner && x > 30 && x < 100) {
				bool chequer = ((x - 30) / 10 + y / 10) % 2;
				c = chequer ? circuits_rgb_t{0.95, 0.95, 0.95} : circuits_rgb_t{0.08, 0.08, 0.08};
			} else if ((x == 64 || x == 65) || ((x - 40) % 48 == 0 && y % 32 == 16)) {
				c = circuits_shade(p.wall, 0.7);   // groove and rivets
			} else if (x > 20 && x < 58 && ((x + y) % 32) < 6) {
				c = circuits_shade(p.accent, 0.9);  // chevrons along the panel
			}
			pic.at(x, y) = c;
		}
	}
	return pic;
}

// Weapon pad: a light plate the pulsing pad colours show on.
static circuits_picture_t circuits_pad(const circuits_palette_t &p, uint32_t seed) {
	circuits_picture_t pic = circuits_road(p, seed, false);
	for (int y = 14; y < 114; y++) {
		for (int x = 18; x < 114; x++) {
			double dx = fabs(x - 66.0), dy = fabs(y - 64.0);
			bool rim = x < 24 || x >= 108 || y < 20 || y >= 108;
			bool diamond = dx + dy < 30;
			bool ring = dx + dy < 40 && dx + dy >= 34;
			double v = rim ? 0.95 : diamond ? 1.0 : ring ? 0.9 : 0.55;
			pic.at(x, y) = circuits_grain(circuits_rgb_t{v, v, v}, x, y, seed, 0.06);
		}
	}
	return pic;
}

// Speed pad: chevrons pointing along the track; the game paints the face
// blue, so the picture is light.
static circuits_picture_t circuits_speed(uint32_t seed) {
	circuits_picture_t pic = circuits_picture(128, 128, circuits_rgb_t{0.4, 0.4, 0.4});
	for (int y = 0; y < 128; y++) {
		for (int x = 0; x < 128; x++) {
			double dx = fabs(x - 64.0);
			int phase = ((int)(y - dx * 0.8) % 42 + 42) % 42;
			bool chevron = dx < 50 && phase < 16;
			double v = chevron ? 1.0 : (x < 8 || x > 120) ? 0.8 : 0.45;
			pic.at(x, y) = circuits_grain(circuits_rgb_t{v, v, v}, x, y, seed, 0.08);
		}
	}
	return pic;
}

// The tile library: every texture cut into 4 x 4 tiles of 32 x 32, equal
// tiles stored once.
static void circuits_library(const std::string &root, const circuits_design_t &d, const circuits_palette_t &p) {
	std::vector<circuits_picture_t> textures(TEX_COUNT);
	textures[TEX_ROAD] = circuits_road(p, d.seed, false);
	textures[TEX_ROAD_LINE] = circuits_road(p, d.seed, true);
	textures[TEX_WALL] = circuits_wall(p, d.seed, false, false);
	textures[TEX_PAD] = circuits_pad(p, d.seed);
	textures[TEX_SPEED] = circuits_speed(d.seed);
	textures[TEX_WALL_BANNER] = circuits_wall(p, d.seed, true, false);
	textures[TEX_SKIRT] = circuits_wall(p, d.seed, false, true);

	std::vector<bytes_t> tiles;
	std::map<std::vector<uint16_t>, int16_t> seen;
	std::vector<track_write_tiles_t> records;
	for (const circuits_picture_t &t : textures) {
		track_write_tiles_t r = {};
		for (int k = 0; k < 4; k++) {
			for (int j = 0; j < 4; j++) {
				std::vector<uint16_t> words = circuits_words(t, 32 * j, 32 * k, 32, 32);
				auto it = seen.find(words);
				if (it == seen.end()) {
					it = seen.emplace(words, (int16_t)tiles.size()).first;
					tiles.push_back(tim_write_direct(32, 32, words));
				}
				r.tiles[k * 4 + j] = it->second;
			}
		}
		records.push_back(r);
	}
	gen_put(root, std::string(d.folder) + "library.ttf", track_write_tiles(records));
	gen_put(root, std::string(d.folder) + "library.cmp", cmp_write(tiles));
}

// Layout ------------------------------------------------------------------------

struct circuits_segment_t {
	double length;  // of a straight, or of the arc
	double turn;    // radians, positive to the right; 0 for a straight
};

// Headings: forward = (sin a, 0, cos a), right = (cos a, 0, -sin a).
struct circuits_path_t {
	std::vector<double> s, x, z, a;
};

static circuits_path_t circuits_walk(const std::vector<circuits_segment_t> &segments) {
	circuits_path_t p;
	double x = 0, z = 0, a = 0, s = 0;
	p.s.push_back(0); p.x.push_back(0); p.z.push_back(0); p.a.push_back(0);
	for (const circuits_segment_t &seg : segments) {
		int steps = (int)ceil(seg.length / 40.0);
		double ds = seg.length / steps, da = seg.turn / steps;
		for (int i = 0; i < steps; i++) {
			// Midpoint heading keeps the arc closed to rounding.
			double mid = a + da / 2;
			x += sin(mid) * ds;
			z += cos(mid) * ds;
			a += da;
			s += ds;
			p.s.push_back(s); p.x.push_back(x); p.z.push_back(z); p.a.push_back(a);
		}
	}
	return p;
}

// One cross-section of the road.
struct circuits_edge_t {
	circuits_vec_t c, f, right, across, up;
	double curvature;
};

struct circuits_layout_t {
	std::vector<circuits_edge_t> edges;  // one per main section, the ring closes on edge 0
	int branch_at;                       // main section holding the junction, -1 without
	std::vector<circuits_edge_t> branch; // CIRCUITS_BRANCH_SECTIONS + 2 edges
};

static double circuits_lookup(const std::vector<double> &s, const std::vector<double> &v, double at, size_t &i) {
	while (i + 2 < s.size() && s[i + 1] < at) {
		i++;
	}
	double t = (at - s[i]) / (s[i + 1] - s[i]);
	return v[i] + (v[i + 1] - v[i]) * t;
}

// Parts of the road that are near along it may come close (a hairpin's two
// legs); parts far apart along it keep well clear of each other.
static bool circuits_clear(const std::vector<circuits_vec_t> &points, double near_clear, double far_clear) {
	int n = (int)points.size();
	for (int i = 0; i < n; i++) {
		for (int j = i + 8; j < n; j++) {
			int gap = j - i < n - (j - i) ? j - i : n - (j - i);
			if (gap < 8) {
				continue;
			}
			double need = gap < 30 ? near_clear : far_clear;
			double dx = points[(size_t)i].x - points[(size_t)j].x, dz = points[(size_t)i].z - points[(size_t)j].z;
			if (dx * dx + dz * dz < need * need) {
				return false;
			}
		}
	}
	return true;
}

// A seeded sequence of bends and straights after the start straight; the ring
// closes by lengthening two straights that are far from parallel. Bends
// against the ring's sense come as S-bends and chicanes; the straights share
// what the bends leave of the lap's length.
static bool circuits_try_layout(const circuits_design_t &d, circuits_rng_t &rng, std::vector<circuits_segment_t> &out) {
	double sense = d.counter_clockwise ? -1 : 1;
	int turns = rng.irange(d.turns_min, d.turns_max);
	std::vector<circuits_segment_t> seg;
	seg.push_back({CIRCUITS_START_STRAIGHT * CIRCUITS_SECTION_LENGTH, 0});
	double with = 0, against = 0;
	std::vector<double> weights;
	for (int i = 0; i < turns; i++) {
		double angle = rng.range(35, 150) * M_PI / 180;
		double sign = rng.next() < d.left_share ? -sense : sense;
		(sign == sense ? with : against) += angle;
		seg.push_back({rng.range(d.radius_min, d.radius_max), sign * angle});
		// Now and then the bend runs straight into one the other way.
		double w = rng.next() < 0.2 ? 0.0 : rng.range(0.3, 1.7);
		seg.push_back({w, 0});
		weights.push_back(w);
	}
	if (against < CIRCUITS_AGAINST_MIN * M_PI / 180) {
		return false;
	}
	// Scale the bends with the ring's sense so that the turning adds up to a
	// full circle.
	double scale = (2 * M_PI + against) / with;
	double bends = 0;
	for (circuits_segment_t &s : seg) {
		if (s.turn != 0) {
			if ((s.turn > 0) == (sense > 0)) {
				s.turn *= scale;
			}
			if (fabs(s.turn) > 200 * M_PI / 180) {
				return false;
			}
			s.length = s.length * fabs(s.turn);  // radius times angle
			bends += s.length;
		}
	}
	double weight = 0;
	for (double w : weights) {
		weight += w;
	}
	double rest = d.sections * CIRCUITS_SECTION_LENGTH - bends - (CIRCUITS_START_STRAIGHT + 4) * CIRCUITS_SECTION_LENGTH;
	if (rest < turns * CIRCUITS_SECTION_LENGTH) {
		return false;
	}
	for (size_t i = 1, k = 0; i < seg.size(); i++) {
		if (seg[i].turn == 0) {
			seg[i].length = CIRCUITS_SECTION_LENGTH * fmax(1.0, round(rest * weights[k++] / weight / CIRCUITS_SECTION_LENGTH));
		}
	}
	seg.push_back({4 * CIRCUITS_SECTION_LENGTH, 0});

	circuits_path_t path = circuits_walk(seg);
	double ex = path.x.back(), ez = path.z.back();
	// Headings at the start of each straight.
	std::vector<double> heading(seg.size());
	double a = 0;
	for (size_t i = 0; i < seg.size(); i++) {
		heading[i] = a;
		a += seg[i].turn;
	}
	for (size_t i = 1; i < seg.size(); i++) {
		for (size_t j = i + 1; j < seg.size(); j++) {
			if (seg[i].turn != 0 || seg[j].turn != 0) {
				continue;
			}
			double ax = sin(heading[i]), az = cos(heading[i]), bx = sin(heading[j]), bz = cos(heading[j]);
			double det = ax * bz - az * bx;
			if (fabs(det) < 0.6) {
				continue;
			}
			// ax * u + bx * v = -ex, az * u + bz * v = -ez
			double u = (-ex * bz + ez * bx) / det, v = (-ez * ax + ex * az) / det;
			if (seg[i].length + u < CIRCUITS_SECTION_LENGTH || seg[j].length + v < CIRCUITS_SECTION_LENGTH ||
				fabs(u + v) > 0.06 * d.sections * CIRCUITS_SECTION_LENGTH) {
				continue;
			}
			seg[i].length += u;
			seg[j].length += v;
			out = seg;
			return true;
		}
	}
	return false;
}

static circuits_layout_t circuits_layout(const circuits_design_t &d) {
	circuits_rng_t rng = {d.seed * 0x9e3779b97f4a7c15ull};
	for (int attempt = 0; attempt < 20000; attempt++) {
		std::vector<circuits_segment_t> seg;
		if (!circuits_try_layout(d, rng, seg)) {
			continue;
		}
		circuits_path_t path = circuits_walk(seg);
		double total = path.s.back();
		int n = (int)lround(total / CIRCUITS_SECTION_LENGTH);
		if (fabs(n - d.sections) > 0.06 * d.sections) {
			continue;
		}
		double len = total / n;
		circuits_layout_t l;
		l.branch_at = -1;
		l.edges.resize((size_t)n);
		size_t i = 0;
		for (int e = 0; e < n; e++) {
			circuits_edge_t &edge = l.edges[(size_t)e];
			double at = e * len;
			edge.c = cv(circuits_lookup(path.s, path.x, at, i), 0, circuits_lookup(path.s, path.z, at, i));
			double a = circuits_lookup(path.s, path.a, at, i);
			edge.f = cv(sin(a), 0, cos(a));
			edge.right = cv(cos(a), 0, -sin(a));
		}
		std::vector<circuits_vec_t> centres;
		for (const circuits_edge_t &e : l.edges) {
			centres.push_back(e.c);
		}
		if (!circuits_clear(centres, 5600, 9000)) {
			continue;
		}

		// Curvature from the heading change, smoothed over a few sections.
		std::vector<double> k((size_t)n);
		for (int e = 0; e < n; e++) {
			circuits_vec_t f0 = l.edges[(size_t)((e + n - 1) % n)].f, f1 = l.edges[(size_t)((e + 1) % n)].f;
			k[(size_t)e] = cv_dot(cv_sub(f1, f0), l.edges[(size_t)e].right) / (2 * len);
		}
		for (int e = 0; e < n; e++) {
			double sum = 0;
			for (int o = -3; o <= 3; o++) {
				sum += k[(size_t)((e + o + n) % n)];
			}
			l.edges[(size_t)e].curvature = sum / 7;
		}

		if (d.branch) {
			// The branch leaves to the left: where the ring bends left its
			// radius must leave room for the branch's spread.
			int span = CIRCUITS_BRANCH_SECTIONS + 2;
			for (int m = CIRCUITS_START_STRAIGHT + 20; m + span + 12 < n && l.branch_at < 0; m++) {
				bool ok = true;
				for (int e = m - 2; e <= m + span + 2 && ok; e++) {
					double c = l.edges[(size_t)e].curvature;
					ok = c > -1.0 / (CIRCUITS_BRANCH_SPREAD + 2 * CIRCUITS_ROAD_HALF + 4000) && fabs(c) < 1.0 / 5000;
				}
				// The branch keeps clear of the rest of the ring.
				for (int b = 0; b < span && ok; b++) {
					const circuits_edge_t &e = l.edges[(size_t)(m + 1 + b)];
					circuits_vec_t far_point = cv_sub(e.c, cv_mul(e.right, 2 * CIRCUITS_ROAD_HALF + CIRCUITS_BRANCH_SPREAD));
					for (int j = 0; j < n && ok; j++) {
						if (j >= m - 6 && j <= m + span + 6) {
							continue;
						}
						double dx = far_point.x - centres[(size_t)j].x, dz = far_point.z - centres[(size_t)j].z;
						ok = dx * dx + dz * dz > 6500.0 * 6500.0;
					}
				}
				if (ok) {
					l.branch_at = m;
				}
			}
			if (l.branch_at < 0) {
				continue;
			}
		}
		return l;
	}
	writer_fail("no layout found for %s", d.folder);
}

// Heights, banking and the cross-section vectors of every edge.
static void circuits_shape(const circuits_design_t &d, circuits_layout_t &l) {
	int n = (int)l.edges.size();
	circuits_rng_t rng = {d.seed * 31 + 7};
	double m1 = rng.irange(2, 3), m2 = rng.irange(4, 7), p1 = rng.range(0, 2 * M_PI), p2 = rng.range(0, 2 * M_PI);
	int flat_end = CIRCUITS_START_STRAIGHT + 2;
	// The hills span a share of the circuit's extent; the steepest climb
	// stays one a ship holds the road over.
	double min_x = 1e9, max_x = -1e9, min_z = 1e9, max_z = -1e9;
	for (const circuits_edge_t &e : l.edges) {
		min_x = fmin(min_x, e.c.x); max_x = fmax(max_x, e.c.x);
		min_z = fmin(min_z, e.c.z); max_z = fmax(max_z, e.c.z);
	}
	std::vector<double> height((size_t)n);
	double ramp = n / 8.0;  // from the flat start straight into the hills and back
	double low = 1e9, high = -1e9;
	for (int e = 0; e < n; e++) {
		double t = (double)e / n;
		double window = circuits_smooth((e - flat_end) / ramp) * circuits_smooth((n - 6 - e) / ramp);
		double hill = 0.6 * sin(2 * M_PI * m1 * t + p1) + 0.4 * sin(2 * M_PI * m2 * t + p2);
		double base = 0.6 * sin(p1) + 0.4 * sin(p2);
		height[(size_t)e] = window * (hill - base);
		low = fmin(low, height[(size_t)e]);
		high = fmax(high, height[(size_t)e]);
	}
	double amplitude = d.hills * fmax(max_x - min_x, max_z - min_z) / (high - low);
	double steepest = 0;
	for (int e = 0; e < n; e++) {
		steepest = fmax(steepest, fabs(height[(size_t)((e + 1) % n)] - height[(size_t)e]) / CIRCUITS_SECTION_LENGTH);
	}
	amplitude = fmin(amplitude, CIRCUITS_SLOPE_MAX / steepest);
	for (int e = 0; e < n; e++) {
		// y grows downward: a rise is negative.
		l.edges[(size_t)e].c.y = -amplitude * height[(size_t)e];
	}
	double bank_max = d.radius_min > 6000 ? 0.14 : 0.34;
	for (int e = 0; e < n; e++) {
		circuits_edge_t &edge = l.edges[(size_t)e];
		double bank = circuits_clamp(edge.curvature * 950, -bank_max, bank_max);
		if (l.branch_at >= 0 && e >= l.branch_at - 4 && e <= l.branch_at + CIRCUITS_BRANCH_SECTIONS + 6) {
			bank = 0;
		}
		circuits_vec_t next = l.edges[(size_t)((e + 1) % n)].c, prev = l.edges[(size_t)((e + n - 1) % n)].c;
		edge.f = cv_norm(cv_sub(next, prev));
		// Right side lower in a right-hand bend.
		edge.across = cv_add(cv_mul(edge.right, cos(bank)), cv_mul(cv(0, 1, 0), sin(bank)));
		edge.up = cv_norm(cv_cross(edge.across, edge.f));
	}
	if (l.branch_at >= 0) {
		// Edges 0, 1 and k, k + 1 lie right beside the ring, where the two
		// roads are open to each other.
		int k = CIRCUITS_BRANCH_SECTIONS;
		l.branch.resize((size_t)k + 2);
		for (int b = 0; b <= k + 1; b++) {
			const circuits_edge_t &main = l.edges[(size_t)(l.branch_at + 1 + b)];
			double spread = CIRCUITS_BRANCH_SPREAD * circuits_smooth((b - 1) / 4.0) * circuits_smooth((k - b) / 4.0);
			l.branch[(size_t)b] = main;
			l.branch[(size_t)b].c = cv_sub(main.c, cv_mul(main.right, 2 * CIRCUITS_ROAD_HALF + spread));
		}
		for (int b = 0; b <= k + 1; b++) {
			circuits_edge_t &edge = l.branch[(size_t)b];
			circuits_vec_t next = b <= k ? l.branch[(size_t)b + 1].c : cv_add(edge.c, edge.f);
			circuits_vec_t prev = b > 0 ? l.branch[(size_t)b - 1].c : cv_sub(edge.c, edge.f);
			edge.f = cv_norm(cv_sub(next, prev));
			edge.right = cv_norm(cv(edge.f.z, 0, -edge.f.x));
			edge.across = edge.right;
			edge.up = cv_norm(cv_cross(edge.across, edge.f));
		}
	}
}

// Track files -----------------------------------------------------------------

struct circuits_track_t {
	std::vector<track_write_vertex_t> vertices;
	std::vector<track_write_face_t> faces;
	std::vector<track_write_section_t> sections;
	double lowest;  // the largest y of the road
};

static int16_t circuits_vertex(circuits_track_t &t, circuits_vec_t v) {
	t.vertices.push_back({{(int32_t)lround(v.x), (int32_t)lround(v.y), (int32_t)lround(v.z)}});
	return (int16_t)(t.vertices.size() - 1);
}

static void circuits_normal(int16_t out[3], circuits_vec_t n) {
	out[0] = (int16_t)lround(n.x * 4096);
	out[1] = (int16_t)lround(n.y * 4096);
	out[2] = (int16_t)lround(n.z * 4096);
}

// A quad face; its normal is the plane's, turned to the side given.
static track_write_face_t circuits_face(circuits_track_t &t, const circuits_vec_t corner[4], circuits_vec_t side,
	uint8_t texture, uint8_t flags, double shade) {
	track_write_face_t f = {};
	for (int i = 0; i < 4; i++) {
		f.vertices[i] = circuits_vertex(t, corner[i]);
	}
	circuits_vec_t n = cv_norm(cv_cross(cv_sub(corner[1], corner[0]), cv_sub(corner[3], corner[0])));
	if (cv_dot(n, side) < 0) {
		n = cv_mul(n, -1);
	}
	circuits_normal(f.normal, n);
	f.texture = texture;
	f.flags = flags;
	// Light from high up on one side: walls facing it are brighter.
	circuits_vec_t light = cv_norm(cv(0.5, -1.0, 0.3));
	uint8_t c = (uint8_t)circuits_clamp(lround(shade * (112 + 26 * cv_dot(n, light))), 0, 255);
	f.colour[0] = f.colour[1] = f.colour[2] = c;
	return f;
}

// One section between two edges: left wall, the two road halves, right wall.
// An open side has a low skirt below the road instead of a wall, so ships
// cross between the ring and the branch there.
static void circuits_section(circuits_track_t &t, const circuits_edge_t &x, const circuits_edge_t &y,
	uint8_t road_texture[2], uint8_t road_flags[2], uint8_t wall_texture, bool open_left, bool open_right) {
	double w = CIRCUITS_ROAD_HALF;
	circuits_vec_t lx = cv_sub(x.c, cv_mul(x.across, w)), ly = cv_sub(y.c, cv_mul(y.across, w));
	circuits_vec_t rx = cv_add(x.c, cv_mul(x.across, w)), ry = cv_add(y.c, cv_mul(y.across, w));
	double left_h = open_left ? -300 : CIRCUITS_WALL_HEIGHT, right_h = open_right ? -300 : CIRCUITS_WALL_HEIGHT;
	circuits_vec_t ltx = cv_add(lx, cv_mul(x.up, left_h)), lty = cv_add(ly, cv_mul(y.up, left_h));
	circuits_vec_t rtx = cv_add(rx, cv_mul(x.up, right_h)), rty = cv_add(ry, cv_mul(y.up, right_h));
	circuits_vec_t inward = x.across;
	circuits_vec_t wall1[4] = {lx, ltx, lty, ly};
	circuits_vec_t road1[4] = {x.c, lx, ly, y.c};
	circuits_vec_t road2[4] = {rx, x.c, y.c, ry};
	circuits_vec_t wall2[4] = {rx, rtx, rty, ry};
	t.faces.push_back(circuits_face(t, wall1, inward, open_left ? (uint8_t)TEX_SKIRT : wall_texture, 0, 1.0));
	t.faces.push_back(circuits_face(t, road1, cv(0, -1, 0), road_texture[0], (uint8_t)(CIRCUITS_FACE_TRACK | road_flags[0]), 1.12));
	t.faces.push_back(circuits_face(t, road2, cv(0, -1, 0), road_texture[1],
		(uint8_t)(CIRCUITS_FACE_TRACK | CIRCUITS_FACE_FLIP | road_flags[1]), 1.12));
	t.faces.push_back(circuits_face(t, wall2, cv_mul(inward, -1), open_right ? (uint8_t)TEX_SKIRT : wall_texture, 0, 1.0));
	for (const circuits_vec_t &v : {lx, ly, rx, ry}) {
		t.lowest = v.y > t.lowest ? v.y : t.lowest;
	}
}

static track_write_section_t circuits_section_record(const circuits_edge_t &x, const circuits_edge_t &y, int32_t prev,
	int32_t next, int16_t face_start, uint16_t flags, int16_t num) {
	track_write_section_t s = {};
	s.junction = -1;
	s.prev = prev;
	s.next = next;
	circuits_vec_t c = cv_mul(cv_add(x.c, y.c), 0.5);
	s.centre[0] = (int32_t)lround(c.x);
	s.centre[1] = (int32_t)lround(c.y);
	s.centre[2] = (int32_t)lround(c.z);
	s.version = 8;
	s.face_start = face_start;
	s.face_count = 4;
	s.flags = flags;
	s.num = num;
	return s;
}

static circuits_track_t circuits_track(const circuits_design_t &d, const circuits_layout_t &l) {
	circuits_track_t t;
	t.lowest = -1e9;
	int n = (int)l.edges.size();
	int m = l.branch_at, k = CIRCUITS_BRANCH_SECTIONS;
	int join = m + 2 + k;  // the ring section the branch comes back into
	bool has_branch = m >= 0;
	auto in_branch_region = [&](int i) { return has_branch && i >= m - 2 && i <= join + 2; };

	int speed_runs = 0, pads_a = 0, pads_b = 0;
	for (int i = 0; i < n; i++) {
		const circuits_edge_t &x = l.edges[(size_t)i], &y = l.edges[(size_t)((i + 1) % n)];
		uint8_t texture[2] = {TEX_ROAD, TEX_ROAD}, flags[2] = {0, 0};
		if (i == d.start_offset + 1) {
			texture[0] = texture[1] = TEX_ROAD_LINE;
		}
		bool straight = fabs(x.curvature) < 1.0 / 20000 && fabs(l.edges[(size_t)((i + 3) % n)].curvature) < 1.0 / 20000;
		if (i > d.start_offset + 4 && i < n - 3 && !in_branch_region(i)) {
			int from_line = i - d.start_offset;
			if (from_line % 13 == 6) {
				int half = (from_line / 13) % 2;
				flags[half] = (from_line / 26) % 2 ? CIRCUITS_FACE_PAD_B : CIRCUITS_FACE_PAD_A;
				if (from_line % 39 == 6) {
					flags[1 - half] = flags[half] == CIRCUITS_FACE_PAD_A ? CIRCUITS_FACE_PAD_B : CIRCUITS_FACE_PAD_A;
				}
			} else if (straight && from_line % 37 == 2) {
				flags[(from_line / 9) % 2] = CIRCUITS_FACE_SPEED;
				speed_runs++;
			}
		}
		for (int h = 0; h < 2; h++) {
			if (flags[h] & (CIRCUITS_FACE_PAD_A | CIRCUITS_FACE_PAD_B)) {
				texture[h] = TEX_PAD;
				pads_a += (flags[h] & CIRCUITS_FACE_PAD_A) != 0;
				pads_b += (flags[h] & CIRCUITS_FACE_PAD_B) != 0;
			} else if (flags[h] & CIRCUITS_FACE_SPEED) {
				texture[h] = TEX_SPEED;
			}
		}
		bool banner = i >= d.start_offset - 3 && i <= d.start_offset + 3;
		bool open_left = has_branch && (i == m + 1 || i == join - 1);
		int16_t start = (int16_t)t.faces.size();
		circuits_section(t, x, y, texture, flags, banner ? TEX_WALL_BANNER : TEX_WALL, open_left, false);

		uint16_t sflags = 0;
		if (i % 8 == 4 && !in_branch_region(i)) {
			sflags |= CIRCUITS_SECTION_FLAG_1;
		}
		if (has_branch && i == m + 1) {
			sflags |= CIRCUITS_SECTION_JUNCTION_START;
		}
		if (has_branch && i == join - 1) {
			sflags |= CIRCUITS_SECTION_JUNCTION_END;
		}
		int16_t num = (int16_t)(has_branch && i > m ? i - 1 : i);
		t.sections.push_back(circuits_section_record(x, y, (i + n - 1) % n, (i + 1) % n, start, sflags, num));
	}
	if (speed_runs == 0 || pads_a == 0 || pads_b == 0) {
		writer_fail("%s has %d speed pads and %d + %d weapon pads", d.folder, speed_runs, pads_a, pads_b);
	}

	if (has_branch) {
		t.sections[(size_t)m].junction = n;
		for (int b = 0; b <= k; b++) {
			uint8_t texture[2] = {TEX_ROAD, TEX_ROAD}, flags[2] = {0, 0};
			if (b == k / 2 || b == k / 2 + 1) {
				texture[0] = texture[1] = TEX_SPEED;
				flags[0] = flags[1] = CIRCUITS_FACE_SPEED;  // the short cut is quick
			}
			const circuits_edge_t &x = l.branch[(size_t)b];
			const circuits_edge_t &y = l.branch[(size_t)b + 1];
			int16_t start = (int16_t)t.faces.size();
			bool open_right = b == 0 || b == k;
			circuits_section(t, x, y, texture, flags, TEX_WALL, false, open_right);
			uint16_t sflags = CIRCUITS_SECTION_BRANCH;
			if (b == 0) {
				sflags |= CIRCUITS_SECTION_JUNCTION_START;
			}
			if (b == k) {
				sflags |= CIRCUITS_SECTION_JUNCTION_END;
			}
			int32_t prev = b == 0 ? m : n + b - 1;
			int32_t next = b == k ? join : n + b + 1;
			// The last branch section keeps the number of the ring section
			// beside it; the loader numbers the others.
			int16_t num = (int16_t)(b < k ? m + 1 + b : m + k);
			track_write_section_t s = circuits_section_record(x, y, prev, next, start, sflags, num);
			if (b == k) {
				s.junction = join;
			}
			t.sections.push_back(s);
		}
	}
	return t;
}

// Scenery -----------------------------------------------------------------------

enum {
	SCENE_TEX_CONCRETE,
	SCENE_TEX_FACADE,
	SCENE_TEX_CROWD,
	SCENE_TEX_LAMP,
	SCENE_TEX_FOLIAGE,
	SCENE_TEX_GROUND,
	SCENE_TEX_BANNER,
	SCENE_TEX_METAL,
	SCENE_TEX_COUNT,
};

// Grained panels of 32 x 32 with seams: rows of concrete or columns of metal.
static circuits_picture_t circuits_panels(circuits_rgb_t base, uint32_t seed, double grain, circuits_rgb_t seam, bool columns) {
	circuits_picture_t pic = circuits_picture(32, 32, base);
	for (int y = 0; y < 32; y++) {
		for (int x = 0; x < 32; x++) {
			bool on_seam = columns ? x % 8 == 0 : y % 16 == 0;
			pic.at(x, y) = on_seam ? seam : circuits_grain(base, x, y, seed, grain);
		}
	}
	return pic;
}

// Two rows of spectators on their benches, eight seats to a row, as seen
// from the track: a head with its hair (or a cap) over shoulders in a shirt
// of its own colour, now and then arms up, now and then an empty seat; the
// seat edge runs below each row. The seats of one row sit half a seat along
// from the other's, and a row's last seat runs over into its first, so the
// picture repeats seamlessly along a stand.
static circuits_picture_t circuits_crowd(const circuits_palette_t &p, uint32_t seed) {
	const int w = 64, h = 32, row_h = 16, seat_w = 8;
	static const circuits_rgb_t skins[] = {
		{0.96, 0.80, 0.66}, {0.88, 0.66, 0.50}, {0.72, 0.50, 0.34}, {0.50, 0.33, 0.22}, {0.36, 0.24, 0.16},
	};
	static const circuits_rgb_t hairs[] = {
		{0.10, 0.08, 0.06}, {0.30, 0.18, 0.10}, {0.80, 0.66, 0.36}, {0.60, 0.28, 0.12}, {0.62, 0.62, 0.62},
	};
	circuits_rgb_t step = {0.26, 0.26, 0.28};
	circuits_rgb_t seat = circuits_shade(p.accent, 0.55);
	circuits_picture_t pic = circuits_picture(w, h, step);
	for (int row = 0; row < h / row_h; row++) {
		int y0 = row * row_h;
		for (int y = y0; y < y0 + row_h; y++) {
			for (int x = 0; x < w; x++) {
				// The bench's front edge with the shadow under it; the dark gap
				// at the top is the back of the row in front's bench.
				int ry = y - y0;
				pic.at(x, y) = ry >= 14 ? circuits_shade(seat, 0.6) : ry >= 12 ? seat : ry < 1 ? circuits_shade(step, 0.6) : step;
			}
		}
		for (int i = 0; i < w / seat_w; i++) {
			double pick = circuits_hash(i, row, seed);
			int cx = i * seat_w + (row % 2) * (seat_w / 2) + 3 + (circuits_hash(i, row, seed + 1) < 0.3 ? 1 : 0);
			auto put = [&](int x, int y, circuits_rgb_t c) { pic.at(((x % w) + w) % w, y0 + y) = c; };
			if (pick < 0.08) {
				// An empty seat: its back shows.
				for (int y = 8; y < 12; y++) {
					for (int x = cx - 3; x <= cx + 3; x++) {
						put(x, y, circuits_shade(seat, y == 8 ? 1.15 : 0.9));
					}
				}
				continue;
			}
			circuits_rgb_t skin = skins[(int)(circuits_hash(i, row, seed + 2) * 5) % 5];
			circuits_rgb_t hair = hairs[(int)(circuits_hash(i, row, seed + 3) * 5) % 5];
			circuits_rgb_t shirt = circuits_hash(i, row, seed + 4) < 0.15 ? circuits_rgb_t{0.92, 0.92, 0.90}
				: circuits_hsv(circuits_hash(i, row, seed + 5) * 360, 0.75, 0.55 + 0.35 * circuits_hash(i, row, seed + 6));
			bool cap = circuits_hash(i, row, seed + 7) < 0.2;
			bool cheering = circuits_hash(i, row, seed + 8) < 0.25;
			int top = 2 + (circuits_hash(i, row, seed + 9) < 0.3 ? 1 : 0);  // some sit lower
			// Shoulders and body, narrower at the neck.
			for (int y = top + 5; y < 12; y++) {
				int half = y == top + 5 ? 2 : 3;
				for (int x = cx - half; x <= cx + half; x++) {
					put(x, y, circuits_shade(shirt, x == cx - half ? 0.75 : 1.0));
				}
			}
			// The head: three wide, four high, hair or a cap on top.
			for (int y = top; y < top + 5; y++) {
				for (int x = cx - 1; x <= cx + 1; x++) {
					bool crown = y == top;
					put(x, y, crown ? (cap ? shirt : hair) : y == top + 4 && x != cx ? circuits_shade(skin, 0.8) : skin);
				}
			}
			if (cap) {
				put(cx + 2, top + 1, shirt);  // the peak
			} else {
				put(cx - 1, top + 1, hair);
				put(cx + 1, top + 1, hair);
			}
			if (cheering) {
				for (int y = top - 1; y < top + 6; y++) {
					put(cx - 3, y, y < top + 1 ? skin : shirt);
					put(cx + 3, y, y < top + 1 ? skin : shirt);
				}
			}
		}
	}
	return pic;
}

static std::vector<bytes_t> circuits_scene_textures(const circuits_palette_t &p, uint32_t seed) {
	std::vector<bytes_t> out;
	out.push_back(circuits_tim(circuits_panels({0.62, 0.61, 0.58}, seed + 10, 0.25, {0.4, 0.4, 0.38}, false)));

	circuits_picture_t facade = circuits_picture(64, 64, p.building);
	for (int y = 0; y < 64; y++) {
		for (int x = 0; x < 64; x++) {
			bool window = x % 16 >= 3 && x % 16 < 13 && y % 16 >= 4 && y % 16 < 12;
			circuits_rgb_t lit = circuits_hash(x / 16, y / 16, seed + 11) < (p.night ? 0.55 : 0.2) ? circuits_rgb_t{1.0, 0.88, 0.55}
				: circuits_rgb_t{0.15, 0.22, 0.32};
			facade.at(x, y) = window ? lit : circuits_grain(p.building, x, y, seed + 12, 0.15);
		}
	}
	out.push_back(circuits_tim(facade));

	out.push_back(circuits_tim(circuits_crowd(p, seed + 13)));

	circuits_picture_t lamp = circuits_picture(16, 16, {1, 1, 1});
	for (int y = 0; y < 16; y++) {
		for (int x = 0; x < 16; x++) {
			double r = hypot(x - 7.5, y - 7.5);
			double v = r < 6 ? 1.0 - r / 14 : 0.35;
			lamp.at(x, y) = {v, v, v};
		}
	}
	out.push_back(circuits_tim(lamp));

	circuits_picture_t foliage = circuits_picture(32, 32, p.foliage);
	for (int y = 0; y < 32; y++) {
		for (int x = 0; x < 32; x++) {
			foliage.at(x, y) = circuits_grain(p.foliage, x, y, seed + 15, 0.6);
		}
	}
	out.push_back(circuits_tim(foliage));

	circuits_picture_t ground = circuits_picture(64, 64, p.ground);
	for (int y = 0; y < 64; y++) {
		for (int x = 0; x < 64; x++) {
			ground.at(x, y) = circuits_grain(p.ground, x, y, seed + 16, 0.35);
		}
	}
	out.push_back(circuits_tim(ground));

	circuits_picture_t banner = circuits_picture(64, 32, p.accent);
	for (int y = 0; y < 32; y++) {
		for (int x = 0; x < 64; x++) {
			bool stripe = ((x + y) / 6) % 2;
			bool frame = y < 3 || y > 28 || x < 3 || x > 60;
			banner.at(x, y) = frame ? circuits_rgb_t{0.95, 0.95, 0.95} : stripe ? p.edge : circuits_shade(p.accent, 0.5);
		}
	}
	out.push_back(circuits_tim(banner));

	out.push_back(circuits_tim(circuits_panels({0.55, 0.57, 0.6}, seed + 17, 0.12, {0.35, 0.36, 0.38}, true)));
	return out;
}

static const int circuits_scene_tex_size[SCENE_TEX_COUNT][2] = {
	{32, 32}, {64, 64}, {64, 32}, {16, 16}, {32, 32}, {64, 64}, {64, 32}, {32, 32},
};

struct circuits_object_t {
	prm_write_object_t o;
	circuits_vec_t origin;
	const char *folder;
};

static void circuits_object_begin(circuits_object_t &obj, const std::string &name, circuits_vec_t origin) {
	obj.o = prm_write_object_t{};
	obj.o.name = name;
	obj.origin = origin;
	obj.o.origin[0] = (int32_t)lround(origin.x);
	obj.o.origin[1] = (int32_t)lround(origin.y);
	obj.o.origin[2] = (int32_t)lround(origin.z);
}

static uint16_t circuits_object_vertex(circuits_object_t &obj, circuits_vec_t world) {
	circuits_vec_t v = cv_sub(world, obj.origin);
	for (double c : {v.x, v.y, v.z}) {
		if (fabs(c) > 32000) {
			writer_fail("%s: object %s reaches %.0f from its origin", obj.folder, obj.o.name.c_str(), c);
		}
	}
	obj.o.vertices.push_back({(int16_t)lround(v.x), (int16_t)lround(v.y), (int16_t)lround(v.z)});
	return (uint16_t)(obj.o.vertices.size() - 1);
}

static void circuits_colour(uint8_t out[4], circuits_rgb_t c) {
	out[0] = circuits_byte(c.r);
	out[1] = circuits_byte(c.g);
	out[2] = circuits_byte(c.b);
	out[3] = 0;
}

// A textured quad (GT4) over corners a, b, c, d in drawing order; colours
// are 128-neutral, one per corner.
static void circuits_quad(circuits_object_t &obj, const circuits_vec_t corner[4], int texture, const circuits_rgb_t colour[4]) {
	prm_write_primitive_t p = {};
	p.type = 8;
	p.texture = (uint16_t)texture;
	int w = circuits_scene_tex_size[texture][0] - 1, h = circuits_scene_tex_size[texture][1] - 1;
	const uint8_t uv[4][2] = {{0, 0}, {(uint8_t)w, 0}, {0, (uint8_t)h}, {(uint8_t)w, (uint8_t)h}};
	for (int i = 0; i < 4; i++) {
		p.vertices[i] = circuits_object_vertex(obj, corner[i]);
		p.uv[i][0] = uv[i][0];
		p.uv[i][1] = uv[i][1];
		circuits_colour(p.colours[i], colour[i]);
	}
	obj.o.primitives.push_back(p);
}

static void circuits_quad_flat(circuits_object_t &obj, const circuits_vec_t corner[4], int texture, circuits_rgb_t colour) {
	circuits_rgb_t c[4] = {colour, colour, colour, colour};
	circuits_quad(obj, corner, texture, c);
}

// A box standing on base, extending half sizes along the right and forward
// axes and height upward (y negative), the four sides and the top.
static void circuits_box(circuits_object_t &obj, circuits_vec_t base, circuits_vec_t right, circuits_vec_t forward,
	double half_w, double half_d, double height, int texture, circuits_rgb_t colour) {
	circuits_vec_t r = cv_mul(right, half_w), f = cv_mul(forward, half_d), up = cv(0, -height, 0);
	circuits_vec_t b[4] = {cv_sub(cv_sub(base, r), f), cv_sub(cv_add(base, r), f), cv_add(cv_add(base, r), f), cv_add(cv_sub(base, r), f)};
	for (int i = 0; i < 4; i++) {
		circuits_vec_t p0 = b[i], p1 = b[(i + 1) % 4];
		circuits_vec_t side[4] = {cv_add(p0, up), cv_add(p1, up), p0, p1};
		double light = 0.8 + 0.2 * ((i % 2) ? 1 : -1) * (i < 2 ? 1 : 0.5);
		circuits_quad_flat(obj, side, texture, circuits_shade(colour, light));
	}
	circuits_vec_t top[4] = {cv_add(b[0], up), cv_add(b[1], up), cv_add(b[3], up), cv_add(b[2], up)};
	circuits_quad_flat(obj, top, texture, circuits_shade(colour, 1.1));
}

// A cone of a tree: four leaning quads meeting at the tip.
static void circuits_tree(circuits_object_t &obj, circuits_vec_t base, double radius, double height, circuits_rgb_t tint) {
	circuits_box(obj, base, cv(1, 0, 0), cv(0, 0, 1), radius * 0.12, radius * 0.12, height * 0.3, SCENE_TEX_CONCRETE,
		{0.35, 0.25, 0.18});
	circuits_vec_t tip = cv_add(base, cv(0, -height, 0)), low = cv_add(base, cv(0, -height * 0.25, 0));
	for (int i = 0; i < 6; i++) {
		double a0 = i * M_PI / 3, a1 = (i + 1) * M_PI / 3;
		circuits_vec_t p0 = cv_add(low, cv(cos(a0) * radius, 0, sin(a0) * radius));
		circuits_vec_t p1 = cv_add(low, cv(cos(a1) * radius, 0, sin(a1) * radius));
		circuits_vec_t quad[4] = {tip, tip, p0, p1};
		circuits_rgb_t c[4] = {circuits_shade(tint, 1.2), circuits_shade(tint, 1.2), circuits_shade(tint, 0.8 + 0.1 * (i % 3)),
			circuits_shade(tint, 0.8 + 0.1 * ((i + 1) % 3))};
		circuits_quad(obj, quad, SCENE_TEX_FOLIAGE, c);
	}
}

// A square bar from p0 to p1, half_w thick either side: its four sides
// and both ends.
static void circuits_bar(circuits_object_t &obj, circuits_vec_t p0, circuits_vec_t p1, double half_w, int texture,
	circuits_rgb_t colour) {
	circuits_vec_t d = cv_norm(cv_sub(p1, p0));
	circuits_vec_t ref = fabs(d.x) > 0.9 ? cv(0, 1, 0) : cv(1, 0, 0);
	circuits_vec_t u = cv_mul(cv_norm(cv_cross(d, ref)), half_w);
	circuits_vec_t v = cv_mul(cv_norm(cv_cross(d, u)), half_w);
	circuits_vec_t off[4] = {cv_add(u, v), cv_sub(u, v), cv_mul(cv_add(u, v), -1), cv_sub(v, u)};
	for (int i = 0; i < 4; i++) {
		circuits_vec_t a = off[i], b = off[(i + 1) % 4];
		circuits_vec_t q[4] = {cv_add(p1, a), cv_add(p1, b), cv_add(p0, a), cv_add(p0, b)};
		circuits_quad_flat(obj, q, texture, circuits_shade(colour, 0.8 + 0.1 * (i % 2) + 0.1 * (i < 2)));
	}
	for (circuits_vec_t p : {p0, p1}) {
		circuits_vec_t q[4] = {cv_add(p, off[0]), cv_add(p, off[1]), cv_add(p, off[3]), cv_add(p, off[2])};
		circuits_quad_flat(obj, q, texture, colour);
	}
}

// The pump jack's walking beam lies along z through its bearing, this high
// over the ground; the horse head's face is an arc about the bearing, so
// the rod hangs straight down from it. The beam rocks a radian either way,
// so every part of it stays closer to the bearing than the ground is.
#define CIRCUITS_PUMP_PIVOT 1900.0
#define CIRCUITS_PUMP_HEAD_RADIUS 1500.0
#define CIRCUITS_PUMP_TAIL 1400.0
#define CIRCUITS_PUMP_ARM 720.0

// The standing parts, on the ground at base: a concrete plinth, the A-frame
// of two legs a side up to the bearing, the gearbox at the tail with its
// motor and its two cranks with their counterweights, and the well head
// with the polished rod under the horse head.
static void circuits_pump_base(circuits_object_t &obj, circuits_vec_t base, const circuits_palette_t &pal) {
	circuits_vec_t x = cv(1, 0, 0), z = cv(0, 0, 1);
	circuits_rgb_t frame = circuits_shade(pal.accent, 0.55), steel = {0.42, 0.42, 0.44};
	auto at = [&](double px, double height, double pz) { return cv_add(base, cv(px, -height, pz)); };
	circuits_box(obj, at(0, 0, -550), x, z, 420, 1600, 120, SCENE_TEX_CONCRETE, {0.55, 0.55, 0.55});
	double apex = CIRCUITS_PUMP_PIVOT - 160;
	for (int side = -1; side <= 1; side += 2) {
		circuits_vec_t top = at(side * 130, apex, 0);
		circuits_bar(obj, at(side * 360, 120, -900), top, 55, SCENE_TEX_METAL, frame);
		circuits_bar(obj, at(side * 360, 120, 800), top, 55, SCENE_TEX_METAL, frame);
		circuits_bar(obj, at(side * 300, 700, -620), at(side * 300, 700, 560), 40, SCENE_TEX_METAL, frame);
	}
	// The bearing block the beam rests on.
	circuits_box(obj, at(0, apex - 40, 0), x, z, 230, 110, 140, SCENE_TEX_METAL, steel);
	// Gearbox and motor, and beside the gearbox the two cranks up to the
	// pitman arms' pins with their counterweights below the shaft.
	circuits_box(obj, at(0, 120, -CIRCUITS_PUMP_TAIL), x, z, 260, 320, 800, SCENE_TEX_METAL, frame);
	circuits_box(obj, at(0, 120, -CIRCUITS_PUMP_TAIL - 560), x, z, 170, 200, 380, SCENE_TEX_METAL, steel);
	for (int side = -1; side <= 1; side += 2) {
		circuits_bar(obj, at(side * 310, 720, -CIRCUITS_PUMP_TAIL), at(side * 310, CIRCUITS_PUMP_PIVOT - CIRCUITS_PUMP_ARM,
			-CIRCUITS_PUMP_TAIL + 40), 45, SCENE_TEX_METAL, steel);
		circuits_box(obj, at(side * 310, 250, -CIRCUITS_PUMP_TAIL - 80), x, z, 50, 240, 420, SCENE_TEX_METAL,
			circuits_shade(steel, 0.7));
	}
	// The well head and the rod up to the horse head.
	double well = CIRCUITS_PUMP_HEAD_RADIUS + 30;
	circuits_box(obj, at(0, 0, well), x, z, 170, 170, 180, SCENE_TEX_METAL, steel);
	circuits_box(obj, at(0, 180, well), x, z, 70, 70, 420, SCENE_TEX_METAL, steel);
	circuits_box(obj, at(0, 600, well), x, z, 120, 120, 110, SCENE_TEX_METAL, circuits_shade(steel, 0.8));
	circuits_bar(obj, at(0, 710, well), at(0, CIRCUITS_PUMP_PIVOT - 300, well), 14, SCENE_TEX_METAL, {0.8, 0.8, 0.82});
	circuits_box(obj, at(0, CIRCUITS_PUMP_PIVOT - 340, well), x, z, 120, 30, 40, SCENE_TEX_METAL, steel);
}

// The rocking part, about the bearing at pivot: the walking beam, the horse
// head at its +z end and the pitman arms hanging from the equaliser at its
// tail.
static void circuits_pump_beam(circuits_object_t &obj, circuits_vec_t pivot, const circuits_palette_t &pal) {
	circuits_vec_t x = cv(1, 0, 0), z = cv(0, 0, 1);
	circuits_rgb_t paint = pal.accent, steel = {0.42, 0.42, 0.44};
	auto at = [&](double px, double down, double pz) { return cv_add(pivot, cv(px, down, pz)); };
	const double beam_front = 1300, beam_back = -CIRCUITS_PUMP_TAIL - 20;
	circuits_box(obj, at(0, 110, (beam_front + beam_back) / 2), x, z, 95, (beam_front - beam_back) / 2, 220, SCENE_TEX_METAL,
		paint);
	// The horse head: an arc from a little above the beam to well below it,
	// as thick as the beam is wide and a little more.
	const int arcs = 6;
	const double hw = 170, r0 = 1130, r1 = CIRCUITS_PUMP_HEAD_RADIUS, a_top = -0.22, a_low = 0.5;
	for (int i = 0; i < arcs; i++) {
		double t0 = a_top + (a_low - a_top) * i / arcs, t1 = a_top + (a_low - a_top) * (i + 1) / arcs;
		auto rim = [&](double r, double t, double px) { return at(px, r * sin(t), r * cos(t)); };
		circuits_rgb_t c = circuits_shade(paint, 0.9 + 0.15 * (i % 2));
		circuits_vec_t face[4] = {rim(r1, t0, -hw), rim(r1, t0, hw), rim(r1, t1, -hw), rim(r1, t1, hw)};
		circuits_quad_flat(obj, face, SCENE_TEX_METAL, circuits_shade(steel, 1.1));
		circuits_vec_t back[4] = {rim(r0, t0, -hw), rim(r0, t0, hw), rim(r0, t1, -hw), rim(r0, t1, hw)};
		circuits_quad_flat(obj, back, SCENE_TEX_METAL, circuits_shade(c, 0.8));
		for (double px : {-hw, hw}) {
			circuits_vec_t q[4] = {rim(r0, t0, px), rim(r1, t0, px), rim(r0, t1, px), rim(r1, t1, px)};
			circuits_quad_flat(obj, q, SCENE_TEX_METAL, c);
		}
		for (double t : {t0, t1}) {
			if ((t == t0 && i == 0) || (t == t1 && i == arcs - 1)) {
				circuits_vec_t q[4] = {rim(r0, t, -hw), rim(r0, t, hw), rim(r1, t, -hw), rim(r1, t, hw)};
				circuits_quad_flat(obj, q, SCENE_TEX_METAL, circuits_shade(c, 0.9));
			}
		}
	}
	// The equaliser across the tail and the two pitman arms down to the
	// cranks.
	circuits_box(obj, at(0, 60, -CIRCUITS_PUMP_TAIL + 40), x, z, 330, 70, 120, SCENE_TEX_METAL, steel);
	for (int side = -1; side <= 1; side += 2) {
		circuits_bar(obj, at(side * 310, 60, -CIRCUITS_PUMP_TAIL + 40), at(side * 310, CIRCUITS_PUMP_ARM, -CIRCUITS_PUMP_TAIL + 40),
			35, SCENE_TEX_METAL, steel);
	}
}

struct circuits_scene_t {
	std::vector<circuits_object_t> objects;
	std::vector<circuits_vec_t> taken;  // footprints of the placed scenery
	std::vector<circuits_vec_t> road;   // points along every road
};

static bool circuits_free(const circuits_scene_t &s, circuits_vec_t p, double road_clear, double other_clear) {
	for (const circuits_vec_t &r : s.road) {
		double dx = r.x - p.x, dz = r.z - p.z;
		if (dx * dx + dz * dz < road_clear * road_clear) {
			return false;
		}
	}
	for (const circuits_vec_t &t : s.taken) {
		double dx = t.x - p.x, dz = t.z - p.z;
		if (dx * dx + dz * dz < other_clear * other_clear) {
			return false;
		}
	}
	return true;
}

static void circuits_scenery(const std::string &root, const circuits_design_t &d, const circuits_palette_t &pal,
	const circuits_layout_t &l, const circuits_track_t &t) {
	circuits_scene_t s;
	int n = (int)l.edges.size();
	for (const circuits_edge_t &e : l.edges) {
		s.road.push_back(e.c);
		s.road.push_back(cv_add(e.c, cv_mul(e.f, CIRCUITS_SECTION_LENGTH / 2)));
	}
	for (const circuits_edge_t &e : l.branch) {
		s.road.push_back(e.c);
	}
	double ground_y = t.lowest + 1600;
	circuits_rgb_t neutral = {0.5, 0.5, 0.5};
	circuits_object_t obj;
	obj.folder = d.folder;

	// The start boom over the line: its first three quads are the lights.
	{
		const circuits_edge_t &e = l.edges[(size_t)(d.start_offset + 1)];
		circuits_object_begin(obj, "start01", e.c);
		double span = CIRCUITS_ROAD_HALF + 500, top = 1700;
		circuits_vec_t beam = cv_add(e.c, cv(0, -top, 0));
		circuits_vec_t face = cv_sub(beam, cv_mul(e.f, 160));
		for (int i = 0; i < 3; i++) {
			circuits_vec_t c = cv_add(face, cv_mul(e.right, (i - 1) * 420.0));
			circuits_vec_t r = cv_mul(e.right, 170), u = cv(0, -170, 0);
			circuits_vec_t q[4] = {cv_sub(cv_add(c, u), r), cv_add(cv_add(c, u), r), cv_sub(cv_sub(c, u), r), cv_add(cv_sub(c, u), r)};
			circuits_quad_flat(obj, q, SCENE_TEX_LAMP, {32 / 255.0, 32 / 255.0, 32 / 255.0});
		}
		circuits_box(obj, cv_add(beam, cv(0, 260, 0)), e.right, e.f, span, 120, 520, SCENE_TEX_BANNER, neutral);
		for (int side = -1; side <= 1; side += 2) {
			circuits_vec_t foot = cv_add(e.c, cv_mul(e.right, side * span));
			circuits_box(obj, cv_add(foot, cv(0, 600, 0)), e.right, e.f, 120, 120, top + 600, SCENE_TEX_METAL, neutral);
		}
		s.objects.push_back(obj);
	}

	// Grandstands along the start straight, facing the road.
	int stands = 0;
	for (int i = 4; i <= CIRCUITS_START_STRAIGHT - 4 && stands < 6; i += 7) {
		const circuits_edge_t &e = l.edges[(size_t)i];
		int side = stands % 2 ? 1 : -1;
		circuits_vec_t base = cv_add(e.c, cv_mul(e.right, side * (CIRCUITS_ROAD_HALF + 1400)));
		char name[16];
		snprintf(name, sizeof(name), "stad_%02d", stands + 1);
		circuits_object_begin(obj, name, base);
		circuits_vec_t out = cv_mul(e.right, side);
		// Five tiers of two rows of spectators each; every tier is cut into
		// five lengths, so that the seated figures keep their proportions.
		const int tiers = 5, lengths = 5;
		const double half_length = 2400;
		for (int step = 0; step < tiers; step++) {
			circuits_vec_t front = cv_add(base, cv_add(cv_mul(out, step * 420.0), cv(0, -step * 300.0 - 100, 0)));
			circuits_vec_t back = cv_add(front, cv_add(cv_mul(out, 420), cv(0, -300, 0)));
			for (int k = 0; k < lengths; k++) {
				circuits_vec_t a0 = cv_mul(e.f, -half_length + 2 * half_length * k / lengths);
				circuits_vec_t a1 = cv_mul(e.f, -half_length + 2 * half_length * (k + 1) / lengths);
				circuits_vec_t q[4] = {cv_add(back, a0), cv_add(back, a1), cv_add(front, a0), cv_add(front, a1)};
				circuits_quad_flat(obj, q, SCENE_TEX_CROWD, neutral);
			}
		}
		// Side walls closing the tiers at both ends, down to the stand's foot.
		for (int end = -1; end <= 1; end += 2) {
			circuits_vec_t a = cv_mul(e.f, end * half_length);
			circuits_vec_t low_front = cv_add(base, a);
			circuits_vec_t top_back = cv_add(base, cv_add(a, cv_add(cv_mul(out, tiers * 420.0), cv(0, -tiers * 300.0 - 100, 0))));
			circuits_vec_t low_back = cv_add(base, cv_add(a, cv_mul(out, tiers * 420.0)));
			circuits_vec_t q[4] = {top_back, top_back, low_front, low_back};
			circuits_quad_flat(obj, q, SCENE_TEX_CONCRETE, circuits_shade(neutral, 0.85));
		}
		circuits_box(obj, cv_add(base, cv_mul(out, 2300)), e.right, e.f, 120, 2400, 1900, SCENE_TEX_CONCRETE, neutral);
		// A roof on posts, sloping down to the back.
		circuits_vec_t roof_front = cv_add(base, cv(0, -2500, 0)), roof_back = cv_add(base, cv_add(cv_mul(out, 2300), cv(0, -2200, 0)));
		circuits_vec_t a = cv_mul(e.f, 2450);
		circuits_vec_t roof[4] = {cv_sub(roof_back, a), cv_add(roof_back, a), cv_sub(roof_front, a), cv_add(roof_front, a)};
		circuits_quad_flat(obj, roof, SCENE_TEX_METAL, circuits_shade(pal.accent, 0.6));
		for (int post = -1; post <= 1; post++) {
			circuits_vec_t foot = cv_add(base, cv_mul(e.f, post * 2300.0));
			circuits_box(obj, foot, e.right, e.f, 50, 50, 2500, SCENE_TEX_METAL, neutral);
		}
		s.objects.push_back(obj);
		s.taken.push_back(base);
		stands++;
	}

	// Red warning lights on the outside of the four sharpest bends.
	std::vector<int> bends;
	for (int i = CIRCUITS_START_STRAIGHT; i < n; i++) {
		double c = fabs(l.edges[(size_t)i].curvature);
		bool peak = c > 1.0 / 12000 && c >= fabs(l.edges[(size_t)(i - 1)].curvature) && c >= fabs(l.edges[(size_t)((i + 1) % n)].curvature);
		if (peak) {
			bool near = false;
			for (int b : bends) {
				near |= abs(b - i) < 10;
			}
			if (!near) {
				bends.push_back(i);
			}
		}
	}
	for (size_t j = 1; j < bends.size(); j++) {
		for (size_t k = j; k > 0 && fabs(l.edges[(size_t)bends[k]].curvature) > fabs(l.edges[(size_t)bends[k - 1]].curvature); k--) {
			std::swap(bends[k], bends[k - 1]);
		}
	}
	int lights = 0;
	for (size_t j = 0; j < bends.size() && lights < 4; j++) {
		const circuits_edge_t &e = l.edges[(size_t)bends[j]];
		double side = e.curvature > 0 ? -1 : 1;  // outside of the bend
		circuits_vec_t foot = cv_add(e.c, cv_mul(e.right, side * (CIRCUITS_ROAD_HALF + 700)));
		foot.y = e.c.y;
		char name[16];
		snprintf(name, sizeof(name), "redl%02d", lights + 1);
		circuits_object_begin(obj, name, foot);
		circuits_vec_t lamp = cv_add(foot, cv(0, -1500, 0));
		circuits_vec_t r = cv_mul(e.f, 220), u = cv(0, -220, 0);
		circuits_vec_t q[4] = {cv_sub(cv_add(lamp, u), r), cv_add(cv_add(lamp, u), r), cv_sub(cv_sub(lamp, u), r), cv_add(cv_sub(lamp, u), r)};
		circuits_quad_flat(obj, q, SCENE_TEX_LAMP, {1, 0, 0});
		circuits_box(obj, cv_add(foot, cv(0, 400, 0)), e.right, e.f, 60, 60, 1700, SCENE_TEX_METAL, neutral);
		s.objects.push_back(obj);
		lights++;
	}

	// Supports under the road where it stands high over the ground.
	for (int i = 2; i < n; i += 4) {
		const circuits_edge_t &e = l.edges[(size_t)i];
		double h = ground_y - e.c.y;
		if (h < 500) {
			continue;
		}
		char name[16];
		snprintf(name, sizeof(name), "pyl_%03d", i);
		circuits_object_begin(obj, name, cv(e.c.x, ground_y, e.c.z));
		circuits_box(obj, cv(e.c.x, ground_y, e.c.z), e.right, e.f, 380, 380, h - 60, SCENE_TEX_CONCRETE, {0.45, 0.45, 0.45});
		s.objects.push_back(obj);
	}

	circuits_rng_t rng = {d.seed * 977 + 3};
	// Oil pumps in the fields, pump jacks: the base with its A-frame, the
	// gearbox with its cranks and the well head stands still; the walking
	// beam with its horse head rocks about the bearing on the A-frame.
	for (int pump = 0; pump < 2; pump++) {
		for (int attempt = 0; attempt < 200; attempt++) {
			const circuits_edge_t &e = l.edges[(size_t)rng.irange(CIRCUITS_START_STRAIGHT, n - 1)];
			circuits_vec_t at = cv_add(e.c, cv_mul(e.right, rng.range(5000, 9000) * (rng.next() < 0.5 ? -1 : 1)));
			at.y = ground_y;
			if (!circuits_free(s, at, 4500, 3000)) {
				continue;
			}
			s.taken.push_back(at);
			char name[16];
			snprintf(name, sizeof(name), "pumpbase%02d", pump + 1);
			circuits_object_begin(obj, name, at);
			circuits_pump_base(obj, at, pal);
			s.objects.push_back(obj);
			snprintf(name, sizeof(name), "donkey%02d", pump + 1);
			circuits_vec_t pivot = cv_add(at, cv(0, -CIRCUITS_PUMP_PIVOT, 0));
			circuits_object_begin(obj, name, pivot);
			circuits_pump_beam(obj, pivot, pal);
			s.objects.push_back(obj);
			break;
		}
	}

	// Billboards along the straights.
	int boards = 0;
	for (int i = CIRCUITS_START_STRAIGHT + 3; i < n && boards < 10; i += n / 10) {
		const circuits_edge_t &e = l.edges[(size_t)i];
		double side = (boards % 2) ? 1 : -1;
		circuits_vec_t base = cv_add(e.c, cv_mul(e.right, side * (CIRCUITS_ROAD_HALF + 900)));
		if (!circuits_free(s, base, CIRCUITS_ROAD_HALF + 700, 1500)) {
			continue;
		}
		char name[16];
		snprintf(name, sizeof(name), "board%02d", boards + 1);
		circuits_object_begin(obj, name, base);
		circuits_vec_t top = cv_add(base, cv(0, -1900, 0)), low = cv_add(base, cv(0, -900, 0));
		circuits_vec_t a = cv_mul(e.f, 1100);
		circuits_vec_t q[4] = {cv_sub(top, a), cv_add(top, a), cv_sub(low, a), cv_add(low, a)};
		circuits_quad_flat(obj, q, SCENE_TEX_BANNER, neutral);
		for (int leg = -1; leg <= 1; leg += 2) {
			circuits_box(obj, cv_add(cv_add(base, cv_mul(e.f, leg * 900.0)), cv(0, 300, 0)), e.right, e.f, 50, 50, 1300,
				SCENE_TEX_METAL, neutral);
		}
		s.objects.push_back(obj);
		s.taken.push_back(base);
		boards++;
	}

	// Buildings and trees in the land around the road.
	// As many for every 200 sections of road.
	int buildings = (d.env == ENV_CITY ? 60 : d.env == ENV_ISLANDS || d.env == ENV_SNOW ? 14 : 24) * n / 200;
	int trees = (d.env == ENV_CITY ? 20 : d.env == ENV_DESERT || d.env == ENV_VOLCANO ? 30 : 80) * n / 200;
	for (int b = 0, attempt = 0; b < buildings && attempt < 40 * n; attempt++) {
		const circuits_edge_t &e = l.edges[(size_t)rng.irange(0, n - 1)];
		double lateral = rng.range(4500, 16000) * (rng.next() < 0.5 ? -1 : 1);
		circuits_vec_t at = cv_add(e.c, cv_mul(e.right, lateral));
		at.y = ground_y;
		double half = rng.range(700, 1600);
		if (!circuits_free(s, at, half * 1.5 + 2600, half + 1800)) {
			continue;
		}
		s.taken.push_back(at);
		char name[16];
		snprintf(name, sizeof(name), "bld_%03d", b);
		circuits_object_begin(obj, name, at);
		double height = d.env == ENV_CITY ? rng.range(3000, 14000) : rng.range(1500, 5000);
		circuits_rgb_t tint = circuits_shade(neutral, rng.range(0.85, 1.15));
		circuits_box(obj, at, e.right, e.f, half, half * rng.range(0.7, 1.3), height, SCENE_TEX_FACADE, tint);
		s.objects.push_back(obj);
		b++;
	}
	for (int tr = 0, attempt = 0; tr < trees && attempt < 40 * n; attempt++) {
		const circuits_edge_t &e = l.edges[(size_t)rng.irange(0, n - 1)];
		double lateral = rng.range(3200, 14000) * (rng.next() < 0.5 ? -1 : 1);
		circuits_vec_t at = cv_add(e.c, cv_mul(e.right, lateral));
		at.y = ground_y;
		if (!circuits_free(s, at, 3000, 900)) {
			continue;
		}
		s.taken.push_back(at);
		char name[16];
		snprintf(name, sizeof(name), "tree_%03d", tr);
		circuits_object_begin(obj, name, at);
		double size = rng.range(0.7, 1.4);
		circuits_tree(obj, at, 600 * size, 2800 * size, circuits_shade(neutral, rng.range(0.8, 1.2)));
		s.objects.push_back(obj);
		tr++;
	}

	// The ground: tiles of 8 x 8 quads of 4000 under the whole circuit.
	double min_x = 1e9, max_x = -1e9, min_z = 1e9, max_z = -1e9;
	for (const circuits_vec_t &r : s.road) {
		min_x = fmin(min_x, r.x); max_x = fmax(max_x, r.x);
		min_z = fmin(min_z, r.z); max_z = fmax(max_z, r.z);
	}
	const double tile = 32000, cell = 4000, margin = 24000;
	int tiles_x = (int)ceil((max_x - min_x + 2 * margin) / tile), tiles_z = (int)ceil((max_z - min_z + 2 * margin) / tile);
	int ground_tiles = 0;
	for (int tz = 0; tz < tiles_z; tz++) {
		for (int tx = 0; tx < tiles_x; tx++) {
			circuits_vec_t centre = cv(min_x - margin + (tx + 0.5) * tile, ground_y, min_z - margin + (tz + 0.5) * tile);
			char name[16];
			snprintf(name, sizeof(name), "ground%03u", (unsigned)(ground_tiles++ % 1000));
			circuits_object_begin(obj, name, centre);
			for (int cz = 0; cz < 8; cz++) {
				for (int cx = 0; cx < 8; cx++) {
					double x0 = centre.x - tile / 2 + cx * cell, z0 = centre.z - tile / 2 + cz * cell;
					circuits_vec_t q[4] = {cv(x0, ground_y, z0), cv(x0 + cell, ground_y, z0), cv(x0, ground_y, z0 + cell),
						cv(x0 + cell, ground_y, z0 + cell)};
					circuits_rgb_t c[4];
					for (int k = 0; k < 4; k++) {
						int gx = (int)lround(q[k].x / cell), gz = (int)lround(q[k].z / cell);
						c[k] = circuits_shade(neutral, 0.82 + 0.3 * circuits_hash(gx, gz, d.seed + 40));
					}
					circuits_quad(obj, q, SCENE_TEX_GROUND, c);
				}
			}
			s.objects.push_back(obj);
		}
	}

	std::vector<prm_write_object_t> objects;
	for (const circuits_object_t &o : s.objects) {
		objects.push_back(o.o);
	}
	gen_put(root, std::string(d.folder) + "scene.prm", prm_write(objects));
	gen_put(root, std::string(d.folder) + "scene.cmp", cmp_write(circuits_scene_textures(pal, d.seed)));
}

// Sky -------------------------------------------------------------------------------

// A dome around the camera: ground colour below the horizon, a haze band,
// the sky shading up to its zenith, a ring of far mountains and, at night,
// stars. Textured quads and triangles only.
static void circuits_sky(const std::string &root, const circuits_design_t &d, const circuits_palette_t &pal) {
	const double radius = 30000;
	const int around = 20;
	const double rings[] = {-40, -8, -1, 4, 12, 24, 40, 60, 78};
	const int ring_count = (int)(sizeof(rings) / sizeof(rings[0]));
	circuits_object_t obj;
	obj.folder = d.folder;
	circuits_object_begin(obj, "sky", cv(0, 0, 0));
	bool aurora = gen_scene_has_aurora(d.folder);
	auto ring_colour = [&](double elevation) {
		if (elevation < 0) {
			return circuits_mix(pal.ground_far, circuits_shade(pal.ground, 0.6), circuits_clamp(-elevation / 30, 0, 1));
		}
		return circuits_mix(pal.sky_horizon, pal.sky_top, pow(circuits_clamp(elevation / 78, 0, 1), 0.6));
	};
	auto point = [&](double azimuth, double elevation, double r) {
		double a = azimuth * M_PI / 180, e = elevation * M_PI / 180;
		return cv(cos(a) * cos(e) * r, -sin(e) * r, sin(a) * cos(e) * r);
	};
	// Colours are at half strength: the renderer doubles them.
	for (int ring = 0; ring + 1 < ring_count; ring++) {
		for (int i = 0; i < around; i++) {
			double a0 = i * 360.0 / around, a1 = (i + 1) * 360.0 / around;
			circuits_vec_t q[4] = {point(a0, rings[ring + 1], radius), point(a1, rings[ring + 1], radius),
				point(a0, rings[ring], radius), point(a1, rings[ring], radius)};
			circuits_rgb_t top = circuits_shade(ring_colour(rings[ring + 1]), 0.5), low = circuits_shade(ring_colour(rings[ring]), 0.5);
			circuits_rgb_t c[4] = {top, top, low, low};
			prm_write_primitive_t p = {};
			p.type = 8;
			for (int k = 0; k < 4; k++) {
				p.vertices[k] = circuits_object_vertex(obj, q[k]);
				p.uv[k][0] = (uint8_t)(k % 2 ? 31 : 0);
				p.uv[k][1] = (uint8_t)(k < 2 ? 0 : 31);
				circuits_colour(p.colours[k], c[k]);
			}
			// Under an aurora the high quads of the dome become triangle
			// pairs, so that the aurora's curtains are the quads it animates.
			if (aurora && q[0].y < -6000) {
				prm_write_primitive_t t[2] = {p, p};
				static const int corners[2][3] = {{0, 1, 2}, {1, 3, 2}};
				for (int h = 0; h < 2; h++) {
					t[h].type = 6;
					for (int k = 0; k < 3; k++) {
						int from = corners[h][k];
						t[h].vertices[k] = p.vertices[from];
						memcpy(t[h].uv[k], p.uv[from], 2);
						memcpy(t[h].colours[k], p.colours[from], 4);
					}
					obj.o.primitives.push_back(t[h]);
				}
				continue;
			}
			obj.o.primitives.push_back(p);
		}
	}
	// The cap.
	circuits_vec_t zenith = point(0, 90, radius);
	circuits_rgb_t zc = circuits_shade(pal.sky_top, 0.5);
	for (int i = 0; i < around; i++) {
		double a0 = i * 360.0 / around, a1 = (i + 1) * 360.0 / around;
		prm_write_primitive_t p = {};
		p.type = 6;
		circuits_vec_t v[3] = {zenith, point(a1, rings[ring_count - 1], radius), point(a0, rings[ring_count - 1], radius)};
		circuits_rgb_t c[3] = {zc, circuits_shade(ring_colour(rings[ring_count - 1]), 0.5), circuits_shade(ring_colour(rings[ring_count - 1]), 0.5)};
		for (int k = 0; k < 3; k++) {
			p.vertices[k] = circuits_object_vertex(obj, v[k]);
			p.uv[k][0] = (uint8_t)(k == 1 ? 31 : 0);
			p.uv[k][1] = (uint8_t)(k == 0 ? 0 : 31);
			circuits_colour(p.colours[k], c[k]);
		}
		obj.o.primitives.push_back(p);
	}
	// Mountains: a jagged ring just inside the dome.
	const int peaks = 48;
	for (int i = 0; i < peaks; i++) {
		double a0 = i * 360.0 / peaks, a1 = (i + 1) * 360.0 / peaks;
		auto height = [&](int k) {
			k %= peaks;
			return 1.5 + 7.0 * circuits_hash(k, 1, d.seed + 50) * (0.4 + 0.6 * circuits_hash(k / 6, 2, d.seed + 51));
		};
		circuits_vec_t q[4] = {point(a0, height(i), radius * 0.95), point(a1, height(i + 1), radius * 0.95),
			point(a0, -3, radius * 0.95), point(a1, -3, radius * 0.95)};
		circuits_rgb_t top = circuits_shade(circuits_mix(pal.mountains, pal.sky_horizon, 0.15), 0.5);
		circuits_rgb_t low = circuits_shade(circuits_mix(pal.mountains, pal.ground_far, 0.5), 0.5);
		circuits_rgb_t c[4] = {top, top, low, low};
		prm_write_primitive_t p = {};
		p.type = 8;
		p.texture = 1;
		for (int k = 0; k < 4; k++) {
			p.vertices[k] = circuits_object_vertex(obj, q[k]);
			p.uv[k][0] = (uint8_t)(k % 2 ? 31 : 0);
			p.uv[k][1] = (uint8_t)(k < 2 ? 0 : 31);
			circuits_colour(p.colours[k], c[k]);
		}
		obj.o.primitives.push_back(p);
	}
	if (aurora) {
		gen_scene_aurora(obj.o, 2);
	}
	if (pal.night) {
		circuits_rng_t rng = {d.seed * 13 + 5};
		for (int i = 0; i < 120; i++) {
			double az = rng.range(0, 360), el = rng.range(15, 85), size = rng.range(0.25, 0.6);
			circuits_vec_t q[4] = {point(az, el + size, radius * 0.98), point(az + size, el + size, radius * 0.98),
				point(az, el, radius * 0.98), point(az + size, el, radius * 0.98)};
			prm_write_primitive_t p = {};
			p.type = 8;
			double v = rng.range(0.35, 0.5);
			for (int k = 0; k < 4; k++) {
				p.vertices[k] = circuits_object_vertex(obj, q[k]);
				p.uv[k][0] = (uint8_t)(k % 2 ? 31 : 0);
				p.uv[k][1] = (uint8_t)(k < 2 ? 0 : 31);
				circuits_colour(p.colours[k], {v, v, v * 1.05});
			}
			obj.o.primitives.push_back(p);
		}
	}
	gen_put(root, std::string(d.folder) + "sky.prm", prm_write({obj.o}));

	// A soft white cloud texture and a rock texture; vertex colours do the rest.
	circuits_picture_t clouds = circuits_picture(32, 32, {0.8, 0.8, 0.8});
	circuits_picture_t rock = circuits_picture(32, 32, {0.8, 0.8, 0.8});
	for (int y = 0; y < 32; y++) {
		for (int x = 0; x < 32; x++) {
			// Soft bands that wrap at the picture's edges.
			double v = 0.9 + 0.05 * sin(2 * M_PI * (x / 32.0 + 0.3 * sin(2 * M_PI * y / 32.0))) + 0.04 * cos(2 * M_PI * 2 * y / 32.0);
			clouds.at(x, y) = {v, v, v};
			rock.at(x, y) = circuits_grain(circuits_rgb_t{0.85, 0.85, 0.85}, x, y, d.seed + 61, 0.5);
		}
	}
	std::vector<bytes_t> sky_textures = {circuits_tim(clouds), circuits_tim(rock)};
	if (aurora) {
		sky_textures.push_back(gen_scene_aurora_texture());
	}
	gen_put(root, std::string(d.folder) + "sky.cmp", cmp_write(sky_textures));
}

// Circuits ------------------------------------------------------------------------

static void circuits_write(const std::string &root, const circuits_design_t &d) {
	circuits_palette_t pal = circuits_palette_of(d);
	circuits_layout_t layout = circuits_layout(d);
	circuits_shape(d, layout);
	circuits_track_t t = circuits_track(d, layout);
	if (t.faces.size() > 32767 || t.vertices.size() > 32767) {
		writer_fail("%s has %zu faces and %zu vertices", d.folder, t.faces.size(), t.vertices.size());
	}
	std::string folder = d.folder;
	gen_put(root, folder + "track.trv", track_write_vertices(t.vertices));
	gen_put(root, folder + "track.trf", track_write_faces(t.faces));
	gen_put(root, folder + "track.trs", track_write_sections(t.sections));
	circuits_library(root, d, pal);
	circuits_scenery(root, d, pal, layout, t);
	circuits_sky(root, d, pal);
}

void gen_circuits(const std::string &root) {
	for (const circuits_design_t &d : circuits_designs) {
		circuits_write(root, d);
	}
}

void gen_circuit_short(const std::string &root, const std::string &folder, int sections) {
	for (const circuits_design_t &d : circuits_designs) {
		if (folder == d.folder) {
			circuits_design_t s = d;
			s.sections = sections;
			s.radius_min = 14000;
			s.radius_max = 22000;
			s.turns_min = 4;
			s.turns_max = 6;
			s.branch = false;
			circuits_write(root, s);
			return;
		}
	}
	writer_fail("no circuit folder %s", folder.c_str());
}
