#ifndef WEAPON_FIXTURE_H
#define WEAPON_FIXTURE_H

// What the weapon, particle and droid tests share: a game window with the
// renderer, the generated data folder's weapon, particle and droid assets
// loaded as game initialisation loads them, the game clock set to a chosen
// time, and screenshots under the build's artefacts folder.

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "korvane/droid.h"
#include "korvane/image.h"
#include "korvane/object.h"
#include "korvane/particle.h"
#include "korvane/weapon.h"
#include "mem.h"
#include "platform.h"
#include "port/launcher.h"
#include "render.h"
#include "system.h"
#include "tests_common.h"

static constexpr int WEAPON_SCREEN_W = 640;
static constexpr int WEAPON_SCREEN_H = 360;

// Loaded once per test program (death tests start the program again, so
// that no child shares the parent's X connection).
static bool weapon_assets_ready = false;
static std::string weapon_data_dir;
static uint16_t weapon_textures_loaded = 0;
// The generated ship models, to show weapons and the droid with a ship.
static object_t *weapon_ship_models = nullptr;

class WeaponAssetsEnvironment : public testing::Environment {
public:
	void SetUp() override {
		GTEST_FLAG_SET(death_test_style, "threadsafe");
		test_platform_paths();
		if (!test_game_window_open(WEAPON_SCREEN_W, WEAPON_SCREEN_H)) {
			return;
		}
		render_init(vec2i(WEAPON_SCREEN_W, WEAPON_SCREEN_H));
		weapon_data_dir = test_data_dir();
		if (weapon_data_dir.empty()) {
			return;
		}
		path_assets = weapon_data_dir.c_str();
		launcher_enhanced = 1;
		droid_load();
		particles_load();
		weapons_load();
		weapon_ship_models = object_load_prm("korvane/common/allsh.prm", texture_list_load_cmp("korvane/common/allsh.cmp"));
		weapon_textures_loaded = render_texture_count();
		weapon_assets_ready = true;
	}
	void TearDown() override {
		if (!weapon_data_dir.empty()) {
			std::filesystem::remove_all(weapon_data_dir);
		}
	}
};

static const bool weapon_environment_registered = (testing::AddGlobalTestEnvironment(new WeaponAssetsEnvironment), true);

#define WEAPON_REQUIRE_ASSETS()                                  \
	do {                                                         \
		if (!weapon_assets_ready) {                              \
			GTEST_SKIP() << "no display or no generated data";   \
		}                                                        \
	} while (0)

// Advances the game clock in steps the tick cap allows until the game time
// is `target` (later than now), so that the cycle time is that too.
static inline void weapon_game_time_set(double target) {
	system_clock_step(0.0);
	double real = 0.0;
	while (system_time() < target) {
		double step = target - system_time();
		real += step > 0.09 ? 0.09 : step;
		system_clock_step(real);
	}
}

// The vertex indices and colours of a gouraud primitive in a copied record.
static inline int weapon_primitive_corners(prm_primitive_t *prm, uint16_t **coords, rgba_t **colours) {
	switch (prm->header.type) {
	case PRM_TYPE_G3: *coords = prm->g3.coords; *colours = prm->g3.color; return 3;
	case PRM_TYPE_GT3: *coords = prm->gt3.coords; *colours = prm->gt3.color; return 3;
	case PRM_TYPE_G4: *coords = prm->g4.coords; *colours = prm->g4.color; return 4;
	case PRM_TYPE_GT4: *coords = prm->gt4.coords; *colours = prm->gt4.color; return 4;
	default: return 0;
	}
}

// An object in the hunk with these primitive types, in order; primitive k
// has vertex indices 3k, 3k + 1, ... and every colour (100, 100, 100, 255);
// its vertices all lie at the origin.
static inline object_t *object_of(std::vector<uint16_t> types) {
	object_t *o = (object_t *)mem_hunk_alloc_aligned(sizeof(object_t));
	uint32_t bytes = 0;
	for (uint16_t t : types) {
		bytes += prm_primitive_size(t);
	}
	o->primitives = (uint8_t *)mem_hunk_alloc(bytes);
	o->primitives_len = (int16_t)types.size();
	// Vertices for every index, all at the origin, so that it can be drawn.
	o->vertices_len = (int16_t)(3 * types.size() + 1);
	o->vertices = (vec3_t *)mem_hunk_alloc_aligned((uint32_t)(o->vertices_len * sizeof(vec3_t)));
	uint8_t *p = o->primitives;
	for (size_t k = 0; k < types.size(); k++) {
		prm_primitive_t prm = {};
		prm.header.type = types[k];
		uint16_t *coords = nullptr;
		rgba_t *colours = nullptr;
		int corners = weapon_primitive_corners(&prm, &coords, &colours);
		for (int c = 0; c < corners; c++) {
			coords[c] = (uint16_t)(3 * k + c);
			colours[c] = rgba(100, 100, 100, 255);
		}
		prm_primitive_set(p, &prm);
		p += prm_primitive_size(types[k]);
	}
	return o;
}

static inline prm_primitive_t primitive_at(const object_t *o, int index) {
	const uint8_t *p = o->primitives;
	for (int i = 0; i < index; i++) {
		p += prm_primitive_size(prm_primitive_get(p).header.type);
	}
	return prm_primitive_get(p);
}

// A square of flat colour at height y under the scene, seen from either side.
static inline void weapon_draw_floor(float y, float half, rgba_t colour) {
	mat4_t identity = mat4_identity();
	render_model_matrix(&identity);
	render_set_cull_backface(false);
	vec3_t c[4] = {vec3(-half, y, -half), vec3(half, y, -half), vec3(-half, y, half), vec3(half, y, half)};
	static const int corners[2][3] = {{0, 1, 2}, {2, 1, 3}};
	for (const int *k : corners) {
		triangle_t t = {};
		for (int i = 0; i < 3; i++) {
			t.vertices[i].pos = c[k[i]];
			t.vertices[i].color = colour;
		}
		render_add_triangles(t, render_default_texture);
	}
	render_set_cull_backface(true);
}

// The back buffer as a PNG under the build's artefacts folder; returns the
// pixels as RGBA, top row first.
static inline std::vector<uint8_t> weapon_screenshot(const char *name) {
	std::vector<uint8_t> pixels((size_t)WEAPON_SCREEN_W * WEAPON_SCREEN_H * 4);
	glReadBuffer(GL_BACK);
	glReadPixels(0, 0, WEAPON_SCREEN_W, WEAPON_SCREEN_H, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
	std::string dir = std::string(KORVANE_BINARY_DIR) + "/artefacts";
	std::filesystem::create_directories(dir);
	std::string path = dir + "/" + name + ".png";
	stbi_flip_vertically_on_write(1);
	EXPECT_NE(stbi_write_png(path.c_str(), WEAPON_SCREEN_W, WEAPON_SCREEN_H, 4, pixels.data(), WEAPON_SCREEN_W * 4), 0) << path;
	std::vector<uint8_t> top_first(pixels.size());
	size_t row = (size_t)WEAPON_SCREEN_W * 4;
	for (int y = 0; y < WEAPON_SCREEN_H; y++) {
		memcpy(&top_first[(size_t)y * row], &pixels[(size_t)(WEAPON_SCREEN_H - 1 - y) * row], row);
	}
	return top_first;
}

// Pixels of the shot whose colour differs from the cleared background by
// more than a little, in a rectangle.
static inline int weapon_pixels_lit(const std::vector<uint8_t> &rgba, int x0, int y0, int x1, int y1, int threshold) {
	int lit = 0;
	for (int y = y0; y < y1; y++) {
		for (int x = x0; x < x1; x++) {
			const uint8_t *p = &rgba[((size_t)y * WEAPON_SCREEN_W + x) * 4];
			if (p[0] + p[1] + p[2] > threshold) {
				lit++;
			}
		}
	}
	return lit;
}

#endif
