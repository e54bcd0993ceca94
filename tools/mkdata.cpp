// Writes the game's data folder "korvane/" (and the program directory's
// other files) in the real formats, deterministically, from the writers.
// Usage: korvane-mkdata <program directory>
//
// One function per data area; each writes its archives, pictures and models
// together with the HD replacements that the "Enhanced Version" loads in
// their place.

#include <filesystem>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "gen/gen.h"
#include "writers/writers.h"

static std::string root;

static void put(const std::string &name, const bytes_t &b) {
	gen_put(root, name, b);
}

#define HD_DIR "korvane/tazmornGFX/"

// Pictures ------------------------------------------------------------------

// Eight base colours that tell the pictures apart.
static constexpr uint8_t mkdata_hues[8][3] = {
	{232, 64, 48}, {64, 160, 232}, {240, 200, 40}, {80, 208, 96},
	{200, 96, 224}, {240, 136, 40}, {64, 224, 208}, {224, 224, 224},
};

static uint16_t mkdata_hue(uint32_t seed, int shade) {
	const uint8_t *h = mkdata_hues[seed % 8];
	return (uint16_t)(tim_colour((uint8_t)(h[0] * shade / 4), (uint8_t)(h[1] * shade / 4), (uint8_t)(h[2] * shade / 4)) | 0x8000);
}

// A framed checker of the seed's colour; HD pictures carry a diagonal
// stripe as well, so that a screen shows which of the two was loaded.
static std::vector<uint16_t> mkdata_pattern(uint16_t w, uint16_t h, uint32_t seed, bool hd) {
	std::vector<uint16_t> words((size_t)w * h);
	for (int y = 0; y < h; y++) {
		for (int x = 0; x < w; x++) {
			bool frame = x == 0 || y == 0 || x == w - 1 || y == h - 1;
			bool cell = ((x / 4) + (y / 4) + seed / 8) % 2;
			bool stripe = hd && (x + y) % 8 < 2;
			words[(size_t)y * w + x] = frame || stripe ? mkdata_hue(seed + 7, 4) : mkdata_hue(seed, cell ? 4 : 2);
		}
	}
	return words;
}

static bytes_t mkdata_picture(uint16_t w, uint16_t h, uint32_t seed, bool hd = false) {
	return tim_write_direct(w, h, mkdata_pattern(w, h, seed, hd));
}

// The same pattern with a palette: mode 8 keeps four colours of it, mode 9
// all of them.
static bytes_t mkdata_picture_paletted(uint32_t mode, uint16_t w, uint16_t h, uint32_t seed) {
	std::vector<uint16_t> words = mkdata_pattern(w, h, seed, false);
	std::vector<uint16_t> palette;
	std::vector<uint8_t> indices;
	for (uint16_t word : words) {
		size_t i = 0;
		while (i < palette.size() && palette[i] != word) {
			i++;
		}
		if (i == palette.size()) {
			palette.push_back(word);
		}
		indices.push_back((uint8_t)i);
	}
	palette.resize(mode == 9 ? 256 : 16, 0);
	return tim_write_paletted(mode, w, h, palette, indices);
}

// A soft dark disc on transparency: the shadows are loaded with 0x8000
// transparent too.
static bytes_t mkdata_shadow(uint16_t size, int shade) {
	std::vector<uint16_t> words((size_t)size * size, 0x8000);
	float r = size / 2.0f;
	for (int y = 0; y < size; y++) {
		for (int x = 0; x < size; x++) {
			float dx = x + 0.5f - r, dy = y + 0.5f - r;
			if (dx * dx + dy * dy < r * r) {
				words[(size_t)y * size + x] = tim_colour((uint8_t)(16 * shade), (uint8_t)(16 * shade), (uint8_t)(16 * shade));
			}
		}
	}
	return tim_write_direct(size, size, words);
}

// Models --------------------------------------------------------------------

static prm_write_primitive_t mkdata_prim(uint16_t type, std::vector<uint16_t> corners, uint32_t seed,
	uint16_t texture = 0, uint16_t flags = 0) {
	prm_write_primitive_t p = {};
	p.type = type;
	p.flags = flags;
	p.texture = texture;
	static constexpr uint8_t corner_uv[4][2] = {{0, 0}, {15, 0}, {0, 15}, {15, 15}};
	for (size_t i = 0; i < corners.size() && i < 4; i++) {
		p.vertices[i] = corners[i];
		p.uv[i][0] = corner_uv[i][0];
		p.uv[i][1] = corner_uv[i][1];
		const uint8_t *h = mkdata_hues[(seed + i) % 8];
		for (int c = 0; c < 3; c++) {
			p.colours[i][c] = (uint8_t)(64 + h[c] / 4);
		}
	}
	return p;
}

static prm_write_object_t mkdata_object(const char *name, std::vector<std::vector<int16_t>> vertices) {
	prm_write_object_t o = {};
	o.name = name;
	o.vertices = vertices;
	return o;
}

// Turns every polygon to face away from its object's centre. The game draws
// a polygon's corners in reverse order, and GL shows a triangle on the side
// from which its drawn corners a, b, c run counter-clockwise: the side that
// (b - a) x (c - a) points to.
static void mkdata_face_outward(prm_write_object_t &o) {
	double centre[3] = {0, 0, 0};
	for (const std::vector<int16_t> &v : o.vertices) {
		for (int i = 0; i < 3; i++) {
			centre[i] += v[i] / (double)o.vertices.size();
		}
	}
	for (prm_write_primitive_t &p : o.primitives) {
		bool quad = p.type == 3 || p.type == 4 || p.type == 7 || p.type == 8;
		if (!quad && p.type != 1 && p.type != 2 && p.type != 5 && p.type != 6) {
			continue;
		}
		const std::vector<int16_t> &a = o.vertices[p.vertices[2]], &b = o.vertices[p.vertices[1]], &c = o.vertices[p.vertices[0]];
		double u[3], w[3], side = 0;
		for (int i = 0; i < 3; i++) {
			u[i] = b[i] - a[i];
			w[i] = c[i] - a[i];
		}
		double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
		for (int i = 0; i < 3; i++) {
			side += n[i] * ((a[i] + b[i] + c[i]) / 3.0 - centre[i]);
		}
		if (side < 0) {
			// A quad keeps its corner pattern with its middle corners swapped.
			int x = quad ? 1 : 0, y = 2;
			std::swap(p.vertices[x], p.vertices[y]);
			std::swap(p.uv[x], p.uv[y]);
			std::swap(p.colours[x], p.colours[y]);
		}
	}
}

// Model files of the objects, each facing outward.
static bytes_t mkdata_prm(std::vector<prm_write_object_t> objects) {
	for (prm_write_object_t &o : objects) {
		mkdata_face_outward(o);
	}
	return prm_write(objects);
}

// A box of half sizes x, y, z: vertices 0-3 the top (y negative), 4-7 the
// bottom, each in the order (-x, -z), (x, -z), (-x, z), (x, z).
static std::vector<std::vector<int16_t>> mkdata_box(int16_t x, int16_t y, int16_t z) {
	std::vector<std::vector<int16_t>> v;
	for (int16_t sy : {(int16_t)-y, y}) {
		for (int16_t sz : {(int16_t)-z, z}) {
			for (int16_t sx : {(int16_t)-x, x}) {
				v.push_back({sx, sy, sz});
			}
		}
	}
	return v;
}

// The six faces of a box as quads of the given type, or as two triangles
// each for type 1 (F3).
static void mkdata_box_faces(prm_write_object_t &o, uint16_t type, uint32_t seed, uint16_t textures) {
	static constexpr uint16_t faces[6][4] = {
		{0, 1, 2, 3}, {6, 7, 4, 5}, {2, 3, 6, 7}, {1, 0, 5, 4}, {0, 2, 4, 6}, {3, 1, 7, 5},
	};
	for (int f = 0; f < 6; f++) {
		const uint16_t *c = faces[f];
		uint16_t texture = (uint16_t)(textures ? f % textures : 0);
		if (type == 1) {
			o.primitives.push_back(mkdata_prim(type, {c[0], c[1], c[2]}, seed + f));
			o.primitives.push_back(mkdata_prim(type, {c[2], c[1], c[3]}, seed + f));
		} else {
			o.primitives.push_back(mkdata_prim(type, {c[0], c[1], c[2], c[3]}, seed + f, texture));
		}
	}
}

// Textures ------------------------------------------------------------------

// The 5x7 shapes of the font glyphs A-Z, 0-9, colon and dot, one bit per
// column with the leftmost in bit 4.
static constexpr uint8_t mkdata_glyph_shapes[38][7] = {
	{0x0e, 0x11, 0x11, 0x1f, 0x11, 0x11, 0x11}, {0x1e, 0x11, 0x11, 0x1e, 0x11, 0x11, 0x1e},
	{0x0e, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0e}, {0x1e, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1e},
	{0x1f, 0x10, 0x10, 0x1e, 0x10, 0x10, 0x1f}, {0x1f, 0x10, 0x10, 0x1e, 0x10, 0x10, 0x10},
	{0x0e, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0f}, {0x11, 0x11, 0x11, 0x1f, 0x11, 0x11, 0x11},
	{0x0e, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0e}, {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0c},
	{0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}, {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1f},
	{0x11, 0x1b, 0x15, 0x15, 0x11, 0x11, 0x11}, {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11},
	{0x0e, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0e}, {0x1e, 0x11, 0x11, 0x1e, 0x10, 0x10, 0x10},
	{0x0e, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0d}, {0x1e, 0x11, 0x11, 0x1e, 0x14, 0x12, 0x11},
	{0x0f, 0x10, 0x10, 0x0e, 0x01, 0x01, 0x1e}, {0x1f, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},
	{0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0e}, {0x11, 0x11, 0x11, 0x11, 0x11, 0x0a, 0x04},
	{0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0a}, {0x11, 0x11, 0x0a, 0x04, 0x0a, 0x11, 0x11},
	{0x11, 0x11, 0x11, 0x0a, 0x04, 0x04, 0x04}, {0x1f, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1f},
	{0x0e, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0e}, {0x04, 0x0c, 0x04, 0x04, 0x04, 0x04, 0x0e},
	{0x0e, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1f}, {0x1f, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0e},
	{0x02, 0x06, 0x0a, 0x12, 0x1f, 0x02, 0x02}, {0x1f, 0x10, 0x1e, 0x01, 0x01, 0x11, 0x0e},
	{0x06, 0x08, 0x10, 0x1e, 0x11, 0x11, 0x0e}, {0x1f, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
	{0x0e, 0x11, 0x11, 0x0e, 0x11, 0x11, 0x0e}, {0x0e, 0x11, 0x11, 0x0f, 0x01, 0x02, 0x0c},
	{0x00, 0x0c, 0x0c, 0x00, 0x0c, 0x0c, 0x00}, {0x00, 0x00, 0x00, 0x00, 0x00, 0x0c, 0x0c},
};

// Where the game's three fonts expect each glyph: x, y and width in texels.
static constexpr int16_t mkdata_glyph_boxes[3][38][3] = {
	{
		{0, 0, 25}, {25, 0, 24}, {49, 0, 17}, {66, 0, 24}, {90, 0, 24}, {114, 0, 17}, {131, 0, 25}, {156, 0, 18},
		{174, 0, 7}, {181, 0, 17}, {0, 16, 17}, {17, 16, 17}, {34, 16, 28}, {62, 16, 17}, {79, 16, 24},
		{103, 16, 24}, {127, 16, 26}, {153, 16, 24}, {177, 16, 18}, {195, 16, 17}, {0, 32, 17}, {17, 32, 17},
		{34, 32, 29}, {63, 32, 24}, {87, 32, 17}, {104, 32, 18}, {122, 32, 24}, {146, 32, 10}, {156, 32, 18},
		{174, 32, 17}, {191, 32, 18}, {0, 48, 18}, {18, 48, 18}, {36, 48, 18}, {54, 48, 22}, {76, 48, 25},
		{101, 48, 7}, {108, 48, 7},
	},
	{
		{0, 0, 19}, {19, 0, 19}, {38, 0, 14}, {52, 0, 19}, {71, 0, 19}, {90, 0, 13}, {103, 0, 19}, {122, 0, 14},
		{136, 0, 6}, {142, 0, 13}, {155, 0, 14}, {169, 0, 14}, {0, 12, 22}, {22, 12, 14}, {36, 12, 19},
		{55, 12, 18}, {73, 12, 20}, {93, 12, 19}, {112, 12, 15}, {127, 12, 14}, {141, 12, 13}, {154, 12, 13},
		{167, 12, 22}, {0, 24, 19}, {19, 24, 13}, {32, 24, 14}, {46, 24, 19}, {65, 24, 8}, {73, 24, 15},
		{88, 24, 13}, {101, 24, 14}, {115, 24, 15}, {130, 24, 14}, {144, 24, 15}, {159, 24, 18}, {177, 24, 19},
		{196, 24, 5}, {201, 24, 5},
	},
	{
		{0, 0, 13}, {13, 0, 13}, {26, 0, 10}, {36, 0, 13}, {49, 0, 13}, {62, 0, 9}, {71, 0, 13}, {84, 0, 10},
		{94, 0, 4}, {98, 0, 9}, {107, 0, 10}, {117, 0, 10}, {127, 0, 16}, {143, 0, 10}, {153, 0, 13},
		{166, 0, 13}, {179, 0, 14}, {0, 8, 13}, {13, 8, 10}, {23, 8, 9}, {32, 8, 9}, {41, 8, 9}, {50, 8, 16},
		{66, 8, 14}, {80, 8, 9}, {89, 8, 10}, {99, 8, 13}, {112, 8, 6}, {118, 8, 11}, {129, 8, 10},
		{139, 8, 10}, {149, 8, 11}, {160, 8, 10}, {170, 8, 10}, {180, 8, 12}, {192, 8, 14}, {206, 8, 4},
		{210, 8, 4},
	},
};

// A font picture: each glyph's shape stretched over its box less a texel of
// margin at the sides and the bottom, white on transparency.
static bytes_t mkdata_font(int font, uint16_t w, uint16_t h, int16_t glyph_height) {
	std::vector<uint16_t> words((size_t)w * h, 0x0000);
	for (int g = 0; g < 38; g++) {
		const int16_t *box = mkdata_glyph_boxes[font][g];
		int inner_w = box[2] - 2, inner_h = glyph_height - 1;
		for (int y = 0; y < inner_h; y++) {
			for (int x = 0; x < inner_w; x++) {
				int row = y * 7 / inner_h, column = x * 5 / inner_w;
				if (mkdata_glyph_shapes[g][row] & (0x10 >> column)) {
					words[(size_t)(box[1] + y) * w + box[0] + 1 + x] = 0x7fff;
				}
			}
		}
	}
	return tim_write_direct(w, h, words);
}

// Fonts and UI icons: the three fonts in entries 0-2, the icons in 3-9.
static void mkdata_fonts(void) {
	std::vector<bytes_t> entries = {mkdata_font(0, 256, 64, 16), mkdata_font(1, 256, 36, 12), mkdata_font(2, 256, 16, 8)};
	for (uint32_t i = 3; i < 10; i++) {
		entries.push_back(mkdata_picture_paletted(8, 16, 16, i));
	}
	put("korvane/textures/drfonts.cmp", cmp_write(entries));
	for (int i : {5, 6, 9}) {
		put(HD_DIR "drfonts.cmp." + std::to_string(i) + "tazmorn_HD.tim", mkdata_picture(16, 16, (uint32_t)i, true));
	}
}

// The HUD's speedometer, reticles and weapon icons.
static void mkdata_hud(void) {
	put("korvane/textures/speedo.tim", mkdata_picture(32, 32, 20));
	put("korvane/textures/target2.tim", mkdata_shadow(16, 12));
	std::vector<bytes_t> icons;
	for (uint32_t i = 0; i < 9; i++) {
		icons.push_back(mkdata_picture_paletted(8, 16, 16, 30 + i));
	}
	put("korvane/common/wicons.cmp", cmp_write(icons));

	put(HD_DIR "speedotazmorn_HD.tim", mkdata_picture(32, 32, 20, true));
	for (int i = 1; i <= 6; i++) {
		put(HD_DIR "target" + std::to_string(i) + "tazmorn_HD.tim", mkdata_picture(16, 16, 40 + i, true));
	}
	const char *weapons[] = {"MINE", "MISS", "ROCK", "NEG", "ELEC", "FLAR", "ECM", "SHLD", "TURB", "WALLWeapons"};
	uint32_t seed = 30;
	for (const char *w : weapons) {
		put(HD_DIR + std::string(w) + "tazmorn_HD.tim", mkdata_picture(16, 16, seed++, true));
	}
}

#define MKDATA_SHIPS 8

// One ship: a dart whose upper faces carry the ship's texture, with a fan
// of four exhaust triangles (flag 0x2) meeting in the plume's tip.
static prm_write_object_t mkdata_ship(uint32_t ship) {
	char name[16];
	snprintf(name, sizeof(name), "ship%u", ship);
	prm_write_object_t o = mkdata_object(name, {
		{0, 0, 512}, {-320, 0, -256}, {320, 0, -256}, {0, -128, -192}, {0, 48, -192},
		{-64, -40, -256}, {0, -90, -256}, {64, -40, -256}, {0, 10, -256}, {0, -40, -300},
	});
	uint16_t tex = (uint16_t)ship;
	o.primitives = {
		mkdata_prim(6, {0, 3, 1}, ship, tex), mkdata_prim(6, {0, 2, 3}, ship, tex),
		mkdata_prim(2, {0, 1, 4}, ship + 1, tex), mkdata_prim(2, {0, 4, 2}, ship + 1, tex),
		mkdata_prim(7, {1, 3, 4, 2}, ship + 2),
		mkdata_prim(2, {9, 5, 6}, ship, tex, 0x2), mkdata_prim(2, {9, 6, 7}, ship, tex, 0x2),
		mkdata_prim(2, {9, 7, 8}, ship, tex, 0x2), mkdata_prim(2, {9, 8, 5}, ship, tex, 0x2),
	};
	return o;
}

// Ship models with one texture each, their collision boxes and shadows.
static void mkdata_ships(void) {
	std::vector<bytes_t> textures;
	std::vector<prm_write_object_t> ships;
	std::vector<prm_write_object_t> boxes;
	for (uint32_t i = 0; i < MKDATA_SHIPS; i++) {
		textures.push_back(mkdata_picture_paletted(9, 16, 16, i));
		ships.push_back(mkdata_ship(i));
		prm_write_object_t box = mkdata_object("col", mkdata_box(256, 64, 512));
		mkdata_box_faces(box, 1, i, 0);
		boxes.push_back(box);
		put(HD_DIR "allsh.cmp." + std::to_string(i) + ".tim", mkdata_picture(16, 16, i, true));
	}
	put("korvane/common/allsh.cmp", cmp_write(textures));
	put("korvane/common/allsh.prm", mkdata_prm(ships));
	put("korvane/common/alcol.cmp", cmp_write({mkdata_picture(8, 8, 3)}));
	put(HD_DIR "alcol.cmp.0.tim", mkdata_picture(8, 8, 3, true));
	put("korvane/common/alcol.prm", mkdata_prm(boxes));

	for (int i = 1; i <= 4; i++) {
		put("korvane/textures/shad" + std::to_string(i) + ".tim", mkdata_shadow(16, 1 + i));
		put(HD_DIR "shad" + std::to_string(i) + "tazmorn_HD.tim", mkdata_shadow(32, 1 + i));
	}
	put(HD_DIR "engine_flare.tim", mkdata_picture(16, 16, 5, true));
}

// The rescue droid: a box under a pyramid, its first ten primitives
// textured; entry 2 of its archive has an HD picture drawn at twice its size.
static void mkdata_droid(void) {
	put("korvane/common/rescu.cmp", cmp_write({mkdata_picture(16, 16, 50), mkdata_picture(16, 16, 51), mkdata_picture(16, 16, 52)}));
	put(HD_DIR "rescu.cmp.2tazmorn_HD.tim", mkdata_picture(8, 8, 52, true));
	std::vector<std::vector<int16_t>> v = mkdata_box(200, 120, 200);
	v.push_back({0, -360, 0});
	prm_write_object_t o = mkdata_object("rescu", v);
	mkdata_box_faces(o, 8, 50, 3);
	o.primitives.push_back(mkdata_prim(6, {8, 1, 0}, 53, 2));
	o.primitives.push_back(mkdata_prim(6, {8, 3, 1}, 54, 2));
	o.primitives.push_back(mkdata_prim(6, {8, 2, 3}, 55, 2));
	o.primitives.push_back(mkdata_prim(6, {8, 0, 2}, 56, 2));
	o.primitives.push_back(mkdata_prim(1, {4, 5, 6}, 57));
	put("korvane/common/rescu.prm", mkdata_prm({o}));
}

// Particle pictures and the HD pictures of the enhanced spawns.
static void mkdata_particles(void) {
	std::vector<bytes_t> effects;
	for (uint32_t i = 0; i < 8; i++) {
		effects.push_back(mkdata_picture(16, 16, 60 + i));
	}
	put("korvane/common/effects.cmp", cmp_write(effects));
	for (uint32_t i = 0; i <= 12; i++) {
		put(HD_DIR "effects.cmp." + std::to_string(i) + ".tim", mkdata_picture(16, 16, 60 + i, true));
	}
}

// An octahedron of radius r: vertices on the axes, eight triangles.
static prm_write_object_t mkdata_octahedron(const char *name, int16_t r, uint16_t type, uint32_t seed) {
	prm_write_object_t o = mkdata_object(name, {{r, 0, 0}, {(int16_t)-r, 0, 0}, {0, r, 0}, {0, (int16_t)-r, 0}, {0, 0, r}, {0, 0, (int16_t)-r}});
	static constexpr uint16_t faces[8][3] = {
		{0, 2, 4}, {4, 2, 1}, {1, 2, 5}, {5, 2, 0}, {4, 3, 0}, {1, 3, 4}, {5, 3, 1}, {0, 3, 5},
	};
	for (int f = 0; f < 8; f++) {
		o.primitives.push_back(mkdata_prim(type, {faces[f][0], faces[f][1], faces[f][2]}, seed + f, (uint16_t)(f % 2)));
	}
	return o;
}

// A dart of length l for the rockets and missiles.
static prm_write_object_t mkdata_dart(const char *name, int16_t l, uint32_t seed) {
	int16_t w = (int16_t)(l / 6);
	prm_write_object_t o = mkdata_object(name, {{0, 0, l}, {(int16_t)-w, 0, 0}, {0, (int16_t)-w, 0}, {w, 0, 0}, {0, w, 0}});
	o.primitives = {
		mkdata_prim(6, {0, 1, 2}, seed, 0), mkdata_prim(6, {0, 2, 3}, seed + 1, 1),
		mkdata_prim(6, {0, 3, 4}, seed + 2, 0), mkdata_prim(6, {0, 4, 1}, seed + 3, 1),
		mkdata_prim(8, {1, 2, 4, 3}, seed + 4, 0),
	};
	return o;
}

// Weapon models, all textured from mine.cmp.
static void mkdata_weapons(void) {
	put("korvane/common/mine.cmp", cmp_write({mkdata_picture(16, 16, 70), mkdata_picture_paletted(8, 16, 16, 71)}));
	put("korvane/common/rock.prm", mkdata_prm({mkdata_dart("rock", 300, 70)}));
	put("korvane/common/miss.prm", mkdata_prm({mkdata_dart("miss", 400, 72)}));
	put("korvane/common/mine.prm", mkdata_prm({mkdata_octahedron("mine", 96, 6, 74)}));
	put("korvane/common/shld.prm", mkdata_prm({mkdata_octahedron("shld", 400, 5, 76)}));
	prm_write_object_t bolt = mkdata_object("ebolt", {{-64, -64, 0}, {64, -64, 0}, {-64, 64, 0}, {64, 64, 0},
		{0, -64, -64}, {0, -64, 64}, {0, 64, -64}, {0, 64, 64}});
	bolt.primitives = {mkdata_prim(8, {0, 1, 2, 3}, 78, 0), mkdata_prim(8, {4, 5, 6, 7}, 79, 1)};
	put("korvane/common/ebolt.prm", mkdata_prm({bolt}));
}

// The sound bank: the 31 sounds of ids 0..30 in id order, one region each
// with a silent gap block before it. Ids 0..19 play at half pitch, so they
// are made at 22050 Hz, ids 20..30 at 44100 Hz. Loops hold whole cycles of
// their tones (and a whole noise pattern) so that they wrap cleanly.
static void mkdata_sound(void) {
	enum { TONE, NOISE, LOOP_TONE, LOOP_NOISE };
	struct sound_t {
		int kind;
		double seconds;
		double freq; // Hz; for loops rounded to whole cycles
	};
	static const sound_t sounds[31] = {
		{NOISE, 0.30, 180},      // 0 CRUNCH01
		{TONE, 0.35, 1400},      // 1 LECTRBLT
		{LOOP_NOISE, 0.50, 300}, // 2 ENGINTKS
		{TONE, 0.40, 70},        // 3 ENGRMBLE
		{LOOP_TONE, 0.50, 110},  // 4 ENGTHRST
		{NOISE, 0.60, 90},       // 5 EXPLODE1
		{NOISE, 0.50, 120},      // 6 EXPLODE2
		{NOISE, 0.20, 400},      // 7 IMPACT01
		{TONE, 0.08, 660},       // 8 MENUMOVE
		{TONE, 0.12, 990},       // 9 MENSLECT
		{TONE, 0.15, 520},       // 10 MNUTOMNU
		{TONE, 0.20, 240},       // 11 MINEDROP
		{NOISE, 0.40, 800},      // 12 MISSILE
		{LOOP_TONE, 0.50, 90},   // 13 OTHRSHIP
		{TONE, 0.30, 880},       // 14 POWERUP
		{LOOP_TONE, 0.50, 330},  // 15 SHIELDON
		{TONE, 0.50, 700},       // 16 SIREN
		{LOOP_TONE, 0.50, 200},  // 17 TRACTOR
		{LOOP_NOISE, 0.50, 600}, // 18 TURBLNCE
		{LOOP_NOISE, 0.80, 150}, // 19 NEWCROWD
		{TONE, 0.30, 300},       // 20 S-MINES
		{TONE, 0.30, 340},       // 21 S-MISSLE
		{TONE, 0.30, 380},       // 22 S-ROCKET
		{TONE, 0.30, 420},       // 23 S-REVCON
		{TONE, 0.30, 460},       // 24 S-SHCKWV
		{TONE, 0.30, 500},       // 25 S-SPECAL
		{TONE, 0.25, 440},       // 26 COUNT3
		{TONE, 0.25, 440},       // 27 COUNT2
		{TONE, 0.25, 440},       // 28 COUNT1
		{TONE, 0.40, 880},       // 29 COUNTGO
		{NOISE, 0.30, 2500},     // 30 SCRAPE
	};

	bytes_t bank;
	vb_encoder_t enc = {0, 0};
	uint32_t seed = 0x4b56;
	for (int id = 0; id < 31; id++) {
		const sound_t &s = sounds[id];
		double rate = id < 20 ? 22050.0 : 44100.0;
		size_t len = (size_t)(s.seconds * rate) / VB_BLOCK_SAMPLES * VB_BLOCK_SAMPLES;
		int loop = s.kind == LOOP_TONE || s.kind == LOOP_NOISE;
		double freq = loop ? round(s.freq * len / rate) * rate / len : s.freq;
		std::vector<int16_t> samples(len);
		double smooth = 0.0;
		for (size_t i = 0; i < len; i++) {
			double t = i / rate;
			double phase = 2.0 * M_PI * freq * t;
			double v = 0.0;
			seed = seed * 1664525u + 1013904223u;
			double noise = ((int32_t)seed >> 8) / 8388608.0;
			switch (s.kind) {
			case TONE:
				v = sin(phase) * fmin(1.0, t * 200.0) * exp(-3.0 * t / s.seconds);
				break;
			case NOISE:
				smooth += (noise - smooth) * fmin(1.0, s.freq / 4000.0);
				v = 2.0 * smooth * exp(-5.0 * t / s.seconds);
				break;
			case LOOP_TONE:
				v = 0.6 * sin(phase) + 0.3 * sin(2.0 * phase) + 0.1 * sin(3.0 * phase);
				break;
			case LOOP_NOISE:
				smooth += (noise - smooth) * 0.2;
				v = 1.5 * smooth * (0.7 + 0.3 * sin(phase));
				break;
			}
			v = fmax(-1.0, fmin(1.0, v));
			samples[i] = (int16_t)lround(v * 16000.0);
		}
		vb_put_gap(bank, enc, 1);
		vb_put_sound(bank, enc, samples);
	}
	put("korvane/sound/korvane.vb", bank);
}

// Game-controller mappings: SDL reads only the lines for its platform.
static void mkdata_controller_db(void) {
	std::string db = "# Game-controller mappings, SDL's format\n";
	put("gamecontrollerdb.txt", bytes_t(db.begin(), db.end()));
}

// The intro movie, made by ffmpeg: an MPEG-1 system stream with one video
// stream (a test picture with a running clock) and one 44100 Hz layer II
// stream (a tone on each channel), closely interleaved so neither of the
// player's stream inputs holds much unread data. Bit-exact flags and fixed sources keep it
// byte-identical from run to run.
static void mkdata_intro_movie(void) {
	std::string path = root + "korvane/intro.mpeg";
	std::filesystem::create_directories(root + "korvane");
	std::string command = "ffmpeg -v error -y -nostdin"
		" -f lavfi -i testsrc2=size=160x120:rate=25"
		" -f lavfi -i 'aevalsrc=0.4*sin(440*2*PI*t)|0.4*sin(660*2*PI*t):s=44100' -t 3 -threads 1"
		" -fflags +bitexact -flags:v +bitexact -flags:a +bitexact"
		" -c:v mpeg1video -b:v 400k -maxrate 400k -bufsize 320k -g 12 -bf 2"
		" -c:a mp2 -b:a 192k -ar 44100 -ac 2 -f mpeg '" + path + "'";
	if (system(command.c_str()) != 0) {
		writer_fail("ffmpeg could not write %s", path.c_str());
	}
}

int main(int argc, char **argv) {
	if (argc != 2) {
		fprintf(stderr, "usage: korvane-mkdata <program directory>\n");
		return 2;
	}
	root = std::string(argv[1]) + "/";

	mkdata_controller_db();
	mkdata_fonts();
	mkdata_hud();
	mkdata_ships();
	mkdata_droid();
	mkdata_particles();
	mkdata_weapons();
	mkdata_sound();
	mkdata_intro_movie();
	gen_wav(root);
	gen_launcher(root);

	printf("korvane-mkdata: wrote %skorvane/\n", root.c_str());
	return 0;
}
