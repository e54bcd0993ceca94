#ifndef UI_FIXTURE_H
#define UI_FIXTURE_H

// For the UI and menu tests: a 320 x 240 game window with the renderer,
// fonts whose glyph boxes are each filled with a colour of their own (so a
// pixel tells which glyph of which font covers it), pixel read-back and
// screenshots under <build>/artefacts/.

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <filesystem>
#include <string.h>
#include <string>
#include <vector>

#include "input.h"
#include "korvane/menu.h"
#include "korvane/sfx.h"
#include "korvane/ui.h"
#include "render.h"
#include "tests_common.h"

// The game core's menu bindings for these keys.
enum {
	KEY_UP = 82,
	KEY_DOWN = 81,
	KEY_LEFT = 80,
	KEY_RIGHT = 79,
	KEY_BACK = 42,
	KEY_SELECT = 27,
	KEY_START = 40,
	KEY_QUIT = 41,
};

static constexpr int UI_SCREEN_W = 320;
static constexpr int UI_SCREEN_H = 240;

class UiEnvironment : public testing::Environment {
public:
	void SetUp() override {
		GTEST_FLAG_SET(death_test_style, "threadsafe");
		ASSERT_TRUE(test_game_window_open(UI_SCREEN_W, UI_SCREEN_H)) << "no display";
		render_init(vec2i(UI_SCREEN_W, UI_SCREEN_H));
	}
	void TearDown() override {
		render_cleanup();
		test_game_window_close();
	}
};

// Glyph g of font size s shows red 10 + 6 g and green 60 + 60 s.
static inline int ui_fixture_glyph_red(int glyph) { return 10 + 6 * glyph; }
static inline int ui_fixture_font_green(int size) { return 60 + 60 * size; }

static inline void ui_fixture_fonts(void) {
	for (int s = 0; s < UI_SIZES_MAX; s++) {
		const int w = 256, h = 64;
		std::vector<rgba_t> px((size_t)w * h, rgba(0, 0, 0, 0));
		for (int g = 0; g < UI_GLYPHS_MAX; g++) {
			const ui_glyph_t &box = ui_fonts[s].glyphs[g];
			for (int y = box.y; y < box.y + ui_fonts[s].height; y++) {
				for (int x = box.x; x < box.x + box.width; x++) {
					px[(size_t)y * w + x] = rgba((uint8_t)ui_fixture_glyph_red(g), (uint8_t)ui_fixture_font_green(s), 250, 255);
				}
			}
		}
		ui_fonts[s].texture = render_texture_create(w, h, px.data());
	}
}

// Each test draws with the test fonts at scale 1 and leaves the textures
// and fonts as it found them.
class UiFixtureTest : public testing::Test {
protected:
	void SetUp() override {
		fixture_textures = render_texture_count();
		for (int s = 0; s < UI_SIZES_MAX; s++) {
			fixture_fonts[s] = ui_fonts[s].texture;
		}
		ui_fixture_fonts();
		ui_scale_set(1);
	}
	void TearDown() override {
		render_frame_end();
		render_texture_truncate(fixture_textures);
		for (int s = 0; s < UI_SIZES_MAX; s++) {
			ui_fonts[s].texture = fixture_fonts[s];
		}
		ui_scale_set(1);
	}
	uint16_t fixture_textures = 0;
	uint16_t fixture_fonts[UI_SIZES_MAX] = {};
};

struct ui_pixel_t {
	int r, g, b;
};

static inline ui_pixel_t ui_fixture_pixel(int x, int y) {
	render_flush();
	uint8_t p[4] = {};
	glReadPixels(x, UI_SCREEN_H - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
	return ui_pixel_t{p[0], p[1], p[2]};
}

// The glyph whose colour covers the pixel, or -1 for none; drawn in the
// neutral or in the highlight colour (red doubled to 246 of 255, blue to 24).
static inline int ui_fixture_glyph_at(int x, int y) {
	ui_pixel_t p = ui_fixture_pixel(x, y);
	int red;
	if (p.b >= 200) {
		red = p.r;
	} else if (p.b >= 18 && p.b <= 28) {
		red = (p.r * 255 + 123) / 246;
	} else {
		return -1;
	}
	return (red - 10 + 3) / 6;
}

static inline void ui_fixture_clear(void) {
	render_frame_begin();
	render_view_2d();
}

// The back buffer as a PNG under the build's artefacts folder.
// One frame of the menu with the keys pressed in it, drawn on a clear
// screen; returns the sounds it played on the test's sound nodes.
static inline std::vector<uint32_t> ui_fixture_menu_frame(menu_t *menu, sfx_t (&nodes)[SFX_NODES_MAX],
	const std::vector<int32_t> &keys) {
	for (sfx_t &n : nodes) {
		n.flags.store(0);
	}
	for (int32_t k : keys) {
		input_button_set(k, 1);
	}
	ui_fixture_clear();
	menu_update(menu);
	input_clear();
	for (int32_t k : keys) {
		input_button_set(k, 0);
	}
	std::vector<uint32_t> played;
	for (sfx_t &n : nodes) {
		if (n.flags.load() & SFX_PLAYING) {
			played.push_back(n.source.load());
		}
	}
	return played;
}

static inline void ui_fixture_screenshot(const char *name) {
	render_flush();
	EXPECT_TRUE(test_screenshot(name, UI_SCREEN_W, UI_SCREEN_H)) << name;
}

#endif
