// The aurora over the two circuits whose races in the faster class set it
// up: curtains of textured quads high in their night sky. The race walks
// the sky's textured quads in order and animates the first 80 whose first
// corner lies above 6000 units, so the curtains are exactly those 80: the
// sky around them keeps its own quads lower or splits them into triangles.

#include <math.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gen/gen.h"

#define SCENE_AURORA_COLUMNS 20
#define SCENE_AURORA_BANDS 4
#define SCENE_AURORA_TEX 32

// Tops of the bands from the lowest up, and the lowest band's foot. The
// lowest band changes along its top edge only (its first corner between
// 6000 and 6800 up), the highest along its bottom edge only (above 11000).
static const double scene_aurora_heights[SCENE_AURORA_BANDS + 1] = {-4600, -6400, -8300, -10300, -13500};

bool gen_scene_has_aurora(const std::string &folder) {
	return folder == "korvane/track13/" || folder == "korvane/Levels-Korvane3051/TORINKEYS/";
}

static uint16_t scene_vertex(prm_write_object_t &sky, double x, double y, double z) {
	sky.vertices.push_back({(int16_t)lround(x), (int16_t)lround(y), (int16_t)lround(z)});
	return (uint16_t)(sky.vertices.size() - 1);
}

static void scene_colour(uint8_t out[4], double v) {
	uint8_t c = (uint8_t)std::clamp((int)lround(v), 0, 255);
	out[0] = out[1] = out[2] = c;
	out[3] = 0;
}

void gen_scene_aurora(prm_write_object_t &sky, uint16_t texture) {
	// A wavy ring round the whole sky, seen from every part of the circuit.
	auto at = [](int column) {
		double a = 2 * M_PI * column / SCENE_AURORA_COLUMNS;
		double r = 23000 + 3500 * sin(3 * a + 0.7);
		return std::pair<double, double>{cos(a) * r, sin(a) * r};
	};
	for (int band = 0; band < SCENE_AURORA_BANDS; band++) {
		double top = scene_aurora_heights[band + 1], foot = scene_aurora_heights[band];
		uint8_t v_top = (uint8_t)((SCENE_AURORA_BANDS - 1 - band) * SCENE_AURORA_TEX / SCENE_AURORA_BANDS);
		uint8_t v_foot = (uint8_t)(v_top + SCENE_AURORA_TEX / SCENE_AURORA_BANDS - 1);
		for (int column = 0; column < SCENE_AURORA_COLUMNS; column++) {
			auto [x0, z0] = at(column);
			auto [x1, z1] = at(column + 1);
			prm_write_primitive_t p = {};
			p.type = 8;
			p.texture = texture;
			p.vertices[0] = scene_vertex(sky, x0, top, z0);
			p.vertices[1] = scene_vertex(sky, x1, top, z1);
			p.vertices[2] = scene_vertex(sky, x0, foot, z0);
			p.vertices[3] = scene_vertex(sky, x1, foot, z1);
			const uint8_t u[4] = {0, SCENE_AURORA_TEX - 1, 0, SCENE_AURORA_TEX - 1};
			const uint8_t v[4] = {v_top, v_top, v_foot, v_foot};
			for (int k = 0; k < 4; k++) {
				p.uv[k][0] = u[k];
				p.uv[k][1] = v[k];
				// The fringes that do not change fade out.
				bool top_fringe = band == SCENE_AURORA_BANDS - 1 && k < 2;
				bool foot_fringe = band == 0 && k >= 2;
				scene_colour(p.colours[k], top_fringe ? 24 : foot_fringe ? 80 : 190);
			}
			sky.primitives.push_back(p);
		}
	}
}

// Rays of green light rising into violet, on the night sky's dark blue;
// the rays end in a ragged foot through which the sky shows.
bytes_t gen_scene_aurora_texture(void) {
	std::vector<uint16_t> words((size_t)SCENE_AURORA_TEX * SCENE_AURORA_TEX, 0);
	for (int y = 0; y < SCENE_AURORA_TEX; y++) {
		for (int x = 0; x < SCENE_AURORA_TEX; x++) {
			int foot = 1 + (int)lround(2.5 + 2.5 * sin(x * 2 * M_PI * 2 / SCENE_AURORA_TEX + 0.4) * cos(x * 2 * M_PI * 7 / SCENE_AURORA_TEX));
			if (SCENE_AURORA_TEX - 1 - y < foot) {
				continue;
			}
			double up = 1.0 - y / (SCENE_AURORA_TEX - 1.0);
			double ray = 0.55 + 0.45 * sin(x * 2 * M_PI * 3 / SCENE_AURORA_TEX) * sin(x * 2 * M_PI * 5 / SCENE_AURORA_TEX + 1.3);
			double glow = ray * (0.35 + 0.65 * sin(M_PI * std::min(1.0, (1 - up) * 1.15)));
			double r = 0.03 + glow * (0.15 + 0.55 * up * up);
			double g = 0.05 + glow * (0.95 - 0.6 * up);
			double b = 0.12 + glow * (0.35 + 0.4 * up);
			words[(size_t)y * SCENE_AURORA_TEX + x] = (uint16_t)(tim_colour((uint8_t)std::min(255.0, r * 255),
				(uint8_t)std::min(255.0, g * 255), (uint8_t)std::min(255.0, b * 255)) | 0x8000);
		}
	}
	return tim_write_direct(SCENE_AURORA_TEX, SCENE_AURORA_TEX, words);
}
