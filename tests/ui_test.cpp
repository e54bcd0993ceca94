// UI text and anchored drawing in a real GL context under Xvfb, read back
// with glReadPixels: glyph advances, anchors, the UI scale, clocks, numbers,
// icons and pictures, characters outside the font's map, and the fonts the
// data generator draws.
#include "ui_fixture.h"

#include <math.h>

#include "korvane/image.h"
#include "mem.h"
#include "port/launcher.h"

namespace {

const testing::Environment *const ui_environment = testing::AddGlobalTestEnvironment(new UiEnvironment);

const rgba_t NEUTRAL = rgba(128, 128, 128, 255);

class Ui : public UiFixtureTest {
protected:
	void SetUp() override {
		UiFixtureTest::SetUp();
		ui_fixture_clear();
	}
	void TearDown() override {
		UiFixtureTest::TearDown();
		render_screen_set(vec2i(UI_SCREEN_W, UI_SCREEN_H));
	}
	// The glyph of each run of w units from x on, on row y: at its middle
	// and at its first and last pixels. Scaled up, the texture's filtering
	// blends a glyph's outermost pixels with its neighbours in the font
	// picture, so those are checked one pixel in.
	void expect_glyphs(int y, int x, int scale, const std::vector<std::pair<int, int>> &runs) {
		int inset = scale > 1 ? 1 : 0;
		for (const auto &[glyph, width] : runs) {
			int w = width * scale;
			EXPECT_EQ(ui_fixture_glyph_at(x + w / 2, y), glyph) << "run at x " << x;
			EXPECT_EQ(ui_fixture_glyph_at(x + inset, y), glyph) << "first column at x " << x;
			EXPECT_EQ(ui_fixture_glyph_at(x + w - 1 - inset, y), glyph) << "last column at x " << x + w - 1;
			x += w;
		}
		EXPECT_EQ(ui_fixture_glyph_at(x + inset, y), -1) << "after the text at x " << x;
	}
};

const int L = 11, A = 0, P = 15, ONE = 27, SPACE = -1;

TEST_F(Ui, GlyphAdvancesPlaceEachLetterAfterTheLast) {
	EXPECT_EQ(ui_text_width("LAP 1", UI_SIZE_16), 17 + 25 + 24 + 8 + 10);
	ui_draw_text("LAP 1", vec2i(10, 20), UI_SIZE_16, NEUTRAL);
	expect_glyphs(28, 10, 1, {{L, 17}, {A, 25}, {P, 24}, {SPACE, 8}, {ONE, 10}});
	// One line, 16 rows high, its top at y.
	EXPECT_EQ(ui_fixture_glyph_at(11, 20), L);
	EXPECT_EQ(ui_fixture_glyph_at(11, 35), L);
	EXPECT_EQ(ui_fixture_glyph_at(11, 19), -1);
	EXPECT_EQ(ui_fixture_glyph_at(11, 36), -1);
	// The neutral colour shows the font's texels as they are.
	ui_pixel_t p = ui_fixture_pixel(12, 25);
	EXPECT_NEAR(p.g, ui_fixture_font_green(UI_SIZE_16), 2);
}

TEST_F(Ui, UiScaleMultipliesAdvancesAndHeight) {
	ui_scale_set(2);
	EXPECT_EQ(ui_scale_get(), 2);
	ui_draw_text("LAP 1", vec2i(4, 100), UI_SIZE_8, NEUTRAL);
	// In the 8-pixel font: L 10, A 13, P 13, space 8, 1 6 units.
	expect_glyphs(108, 4, 2, {{L, 10}, {A, 13}, {P, 13}, {SPACE, 8}, {ONE, 6}});
	EXPECT_EQ(ui_fixture_glyph_at(5, 114), L);
	EXPECT_EQ(ui_fixture_glyph_at(5, 116), -1);
	ui_pixel_t p = ui_fixture_pixel(6, 104);
	EXPECT_NEAR(p.g, ui_fixture_font_green(UI_SIZE_8), 2);
}

TEST_F(Ui, ScaleBelowOneIsOne) {
	ui_scale_set(0);
	EXPECT_EQ(ui_scale_get(), 1);
	ui_scale_set(-3);
	EXPECT_EQ(ui_scale_get(), 1);
	EXPECT_EQ(ui_scale_vec(vec2i(7, -5)).x, 7);
}

struct anchor_case_t {
	vec2i_t screen;
	int32_t scale;
	int32_t flags;
	vec2i_t offset;
	vec2i_t expected;
};

TEST_F(Ui, AnchorsPlaceOffsetsFromEdgesAndCentre) {
	const anchor_case_t cases[] = {
		{{1280, 720}, 2, UI_ANCHOR_RIGHT | UI_ANCHOR_BOTTOM, {-40, -20}, {1200, 680}},
		{{1280, 720}, 2, UI_ANCHOR_CENTER | UI_ANCHOR_MIDDLE, {0, 0}, {640, 360}},
		{{320, 240}, 1, UI_ANCHOR_LEFT | UI_ANCHOR_TOP, {5, 6}, {5, 6}},
		{{320, 240}, 3, UI_ANCHOR_CENTER | UI_ANCHOR_TOP, {0, 30}, {160, 90}},
		{{320, 240}, 2, UI_ANCHOR_CENTER | UI_ANCHOR_BOTTOM, {0, -110}, {160, 20}},
		// Half a size is the size shifted right by one.
		{{321, 241}, 1, UI_ANCHOR_CENTER | UI_ANCHOR_MIDDLE, {0, 0}, {160, 120}},
		// Left wins over centre and right, top over middle and bottom.
		{{320, 240}, 1, UI_ANCHOR_LEFT | UI_ANCHOR_CENTER | UI_ANCHOR_RIGHT | UI_ANCHOR_TOP | UI_ANCHOR_MIDDLE | UI_ANCHOR_BOTTOM,
			{3, 4}, {3, 4}},
		{{320, 240}, 1, UI_ANCHOR_CENTER | UI_ANCHOR_RIGHT | UI_ANCHOR_MIDDLE | UI_ANCHOR_BOTTOM, {0, 0}, {160, 120}},
		{{320, 240}, 1, UI_ANCHOR_RIGHT | UI_ANCHOR_BOTTOM, {-1, -1}, {319, 239}},
		{{640, 480}, 2, UI_ANCHOR_LEFT | UI_ANCHOR_MIDDLE, {-10, -10}, {-20, 220}},
	};
	for (const anchor_case_t &c : cases) {
		render_screen_set(c.screen);
		ui_scale_set(c.scale);
		vec2i_t pos = ui_anchor_pos(c.flags, c.offset);
		EXPECT_EQ(pos.x, c.expected.x) << "flags " << c.flags << " screen " << c.screen.x;
		EXPECT_EQ(pos.y, c.expected.y) << "flags " << c.flags << " screen " << c.screen.x;
	}
}

TEST_F(Ui, AnchoredTextLandsAtTheScaledPosition) {
	ui_scale_set(2);
	// 12 units left of the right edge and 20 above the bottom: a "1" of
	// the 8-pixel font is 6 units wide, so it ends at the edge.
	ui_draw_text("1", ui_anchor_pos(UI_ANCHOR_RIGHT | UI_ANCHOR_BOTTOM, vec2i(-6, -20)), UI_SIZE_8, NEUTRAL);
	EXPECT_EQ(ui_fixture_glyph_at(UI_SCREEN_W - 11, UI_SCREEN_H - 39), ONE);
	EXPECT_EQ(ui_fixture_glyph_at(UI_SCREEN_W - 2, UI_SCREEN_H - 26), ONE);
	EXPECT_EQ(ui_fixture_glyph_at(UI_SCREEN_W - 13, UI_SCREEN_H - 30), -1);
	EXPECT_EQ(ui_fixture_glyph_at(UI_SCREEN_W - 6, UI_SCREEN_H - 41), -1);
	EXPECT_EQ(ui_fixture_glyph_at(UI_SCREEN_W - 6, UI_SCREEN_H - 24), -1);
}

TEST_F(Ui, CentredTextStartsHalfItsScaledWidthLeft) {
	// "AB" in the 16-pixel font is 49 units: at scale 2, 98 pixels, so it
	// starts 49 pixels left of the position.
	ui_scale_set(2);
	ui_draw_text_mid("AB", vec2i(160, 10), UI_SIZE_16, NEUTRAL);
	expect_glyphs(20, 160 - 49, 2, {{A, 25}, {1, 24}});
	ui_fixture_clear();
	// An odd width: "I" is 7 units; (7 x 1) >> 1 = 3.
	ui_scale_set(1);
	ui_draw_text_mid("I", vec2i(100, 100), UI_SIZE_16, NEUTRAL);
	expect_glyphs(105, 97, 1, {{8, 7}});
}

TEST_F(Ui, OnlySpacesDrawNothingAndAdvanceEightUnitsEach) {
	ui_scale_set(2);
	EXPECT_EQ(ui_text_width("   ", UI_SIZE_12), 24);
	EXPECT_EQ(ui_glyph_width(' ', UI_SIZE_8), 8);
	ui_draw_text("   ", vec2i(0, 0), UI_SIZE_12, NEUTRAL);
	for (int x = 0; x < 60; x += 3) {
		EXPECT_EQ(ui_fixture_glyph_at(x, 10), -1) << x;
	}
	ui_draw_text("  A", vec2i(0, 50), UI_SIZE_12, NEUTRAL);
	EXPECT_EQ(ui_fixture_glyph_at(31, 60), -1);
	EXPECT_EQ(ui_fixture_glyph_at(32, 60), A);
}

// Names from the save may hold any byte: a character that maps to no glyph
// is skipped and takes no room.
TEST_F(Ui, CharactersOutsideTheFontMapAreSkipped) {
	const char text[] = {'A', '-', '?', '@', 'z', ':', '.', (char)0xff, (char)0x80, 'B', 0};
	EXPECT_EQ(ui_text_width(text, UI_SIZE_16), 25 + 24);
	for (char c : {'-', '?', '@', 'z', 'i', ':', '.', (char)0xff, (char)0x7f, '\n'}) {
		EXPECT_EQ(ui_glyph_index(c), -1) << (int)(unsigned char)c;
		EXPECT_EQ(ui_glyph_width(c, UI_SIZE_8), 0) << (int)(unsigned char)c;
	}
	ui_draw_text(text, vec2i(20, 40), UI_SIZE_16, NEUTRAL);
	expect_glyphs(48, 20, 1, {{A, 25}, {1, 24}});
	// The mapping itself: digits, capitals, and the clock's "e" and "f".
	EXPECT_EQ(ui_glyph_index('0'), 26);
	EXPECT_EQ(ui_glyph_index('9'), 35);
	EXPECT_EQ(ui_glyph_index('Z'), 25);
	EXPECT_EQ(ui_glyph_index('e'), UI_GLYPH_COLON);
	EXPECT_EQ(ui_glyph_index('f'), UI_GLYPH_DOT);
}

// Lower-case letters other than the clock's two fall on no glyph: not on
// the digits and the blank glyphs that follow the capitals in the table.
TEST_F(Ui, LowerCaseLettersAreNotDrawnAsOtherGlyphs) {
	for (char c = 'a'; c <= 'z'; c++) {
		if (c == 'e' || c == 'f') {
			continue;
		}
		EXPECT_EQ(ui_glyph_index(c), -1) << c;
		EXPECT_EQ(ui_glyph_width(c, UI_SIZE_16), 0) << c;
	}
	ui_draw_text("aBd", vec2i(20, 40), UI_SIZE_16, NEUTRAL);
	expect_glyphs(48, 20, 1, {{1, 24}});
}

struct clock_case_t {
	float seconds;
	const char *text;
};

TEST_F(Ui, ClockShowsMinutesSecondsAndTenths) {
	const clock_case_t cases[] = {
		{0, "00e00f0"},
		{59.99f, "00e59f9"},
		{83.46f, "01e23f4"},
		{60, "01e00f0"},
		{0.09f, "00e00f0"},
		{0.1f, "00e00f1"},
		{599.95f, "09e59f9"},
		{5999.9f, "99e59f9"},
		{6000, "00e00f0"},  // 100 minutes start again at 00
		{6083.5f, "01e23f5"},
		// Negative and unreadable times show as 0.
		{-5, "00e00f0"},
		{NAN, "00e00f0"},
		{-INFINITY, "00e00f0"},
	};
	for (const clock_case_t &c : cases) {
		char text[UI_CLOCK_CHARS + 1];
		ui_clock_text(c.seconds, text);
		EXPECT_STREQ(text, c.text) << c.seconds;
	}
	// Huge times still give seven clock characters.
	for (float s : {1e9f, 3e38f, INFINITY}) {
		char text[UI_CLOCK_CHARS + 1];
		ui_clock_text(s, text);
		ASSERT_EQ(strlen(text), 7u);
		for (int i : {0, 1, 3, 4, 6}) {
			EXPECT_TRUE(text[i] >= '0' && text[i] <= '9') << s << " " << text;
		}
	}
}

TEST_F(Ui, ClockDrawsTheColonAndDotGlyphs) {
	ui_draw_clock(83.46f, vec2i(0, 0), UI_SIZE_16, NEUTRAL);
	// 0 1 : 2 3 . 4
	expect_glyphs(8, 0, 1, {{26, 24}, {27, 10}, {UI_GLYPH_COLON, 7}, {28, 18}, {29, 17}, {UI_GLYPH_DOT, 7}, {30, 18}});
}

TEST_F(Ui, NumbersHaveNoLeadingZeros) {
	EXPECT_EQ(ui_digits_width(0, UI_SIZE_16), 24);
	EXPECT_EQ(ui_digits_width(1204, UI_SIZE_16), 10 + 18 + 24 + 18);
	EXPECT_EQ(ui_digits_width(2147483647, UI_SIZE_8), ui_text_width("2147483647", UI_SIZE_8));
	// Negative numbers show as 0.
	EXPECT_EQ(ui_digits_width(-17, UI_SIZE_16), 24);
	ui_draw_number(1204, vec2i(0, 0), UI_SIZE_16, NEUTRAL);
	expect_glyphs(8, 0, 1, {{27, 10}, {28, 18}, {26, 24}, {30, 18}});
	ui_fixture_clear();
	ui_draw_number(0, vec2i(0, 0), UI_SIZE_16, NEUTRAL);
	expect_glyphs(8, 0, 1, {{26, 24}});
}

TEST_F(Ui, TextTakesTheGivenColour) {
	ui_draw_text("A", vec2i(0, 0), UI_SIZE_16, UI_COLOR_HIGHLIGHT);
	// The renderer doubles the colour and modulates the texel: 2 x 123 on
	// red 10, 2 x 98 on green 60, 2 x 12 on blue 250.
	ui_pixel_t p = ui_fixture_pixel(5, 5);
	EXPECT_NEAR(p.r, 10 * 246 / 255, 2);
	EXPECT_NEAR(p.g, 60 * 196 / 255, 2);
	EXPECT_NEAR(p.b, 250 * 24 / 255, 2);
}

TEST_F(Ui, ImagesAndIconsCoverTheirTextureTimesTheScale) {
	std::vector<rgba_t> green((size_t)16 * 8, rgba(0, 200, 0, 255));
	uint16_t image = render_texture_create(16, 8, green.data());
	std::vector<rgba_t> white((size_t)8 * 8, rgba(255, 255, 255, 255));
	uint16_t saved[UI_ICONS_MAX];
	memcpy(saved, ui_icons, sizeof(saved));
	for (int i = 0; i < UI_ICONS_MAX; i++) {
		ui_icons[i] = render_texture_create(8, 8, white.data());
	}
	uint8_t enhanced = launcher_enhanced;
	ui_scale_set(2);
	ui_draw_image(vec2i(10, 10), image);
	ui_draw_icon(0, vec2i(100, 10), rgba(128, 0, 0, 255));
	launcher_enhanced = 1;
	ui_draw_icon(5, vec2i(150, 10), NEUTRAL);
	launcher_enhanced = 0;
	ui_draw_icon(5, vec2i(200, 10), NEUTRAL);
	launcher_enhanced = enhanced;

	EXPECT_EQ(ui_fixture_pixel(10, 10).g, 200);
	EXPECT_EQ(ui_fixture_pixel(41, 25).g, 200);
	EXPECT_EQ(ui_fixture_pixel(42, 25).g, 0);
	EXPECT_EQ(ui_fixture_pixel(41, 26).g, 0);
	// An icon takes the caller's colour.
	ui_pixel_t icon = ui_fixture_pixel(115, 25);
	EXPECT_EQ(icon.r, 255);
	EXPECT_EQ(icon.g, 0);
	EXPECT_EQ(ui_fixture_pixel(116, 25).r, 0);
	// The enhanced icon 5 is 12 x 12 units whatever its texture.
	EXPECT_EQ(ui_fixture_pixel(173, 33).r, 255);
	EXPECT_EQ(ui_fixture_pixel(174, 33).r, 0);
	EXPECT_EQ(ui_fixture_pixel(215, 25).r, 255);
	EXPECT_EQ(ui_fixture_pixel(216, 25).r, 0);
	memcpy(ui_icons, saved, sizeof(saved));
}

// The generated font archive: ui_load_fonts takes its three fonts and six
// icons, and every glyph the tables map is drawn as a letter that fills
// its box inside a blank border of one texel (ink in the border's next rows
// and columns, a diagonal's tip allowed one column more) and stays inside
// it.
class UiData : public Ui {
protected:
	void SetUp() override {
		Ui::SetUp();
		data = test_data_dir();
		ASSERT_FALSE(data.empty());
		test_assets_from(data);
	}
	void TearDown() override {
		Ui::TearDown();
		std::filesystem::current_path("/");
		std::filesystem::remove_all(data);
	}
	std::string data;
};

bool lit(int x, int y) {
	ui_pixel_t p = ui_fixture_pixel(x, y);
	return p.r + p.g + p.b > 300;
}

TEST_F(UiData, GeneratedFontsFillEveryGlyphBox) {
	ui_load_fonts();
	for (int s = 0; s < UI_SIZES_MAX; s++) {
		vec2i_t size = render_texture_size(ui_fonts[s].texture);
		for (int g = 0; g <= UI_GLYPH_DOT; g++) {
			const ui_glyph_t &box = ui_fonts[s].glyphs[g];
			EXPECT_LE(box.x + box.width, size.x);
			EXPECT_LE(box.y + ui_fonts[s].height, size.y);
		}
	}
	const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ef";
	for (int s = 0; s < UI_SIZES_MAX; s++) {
		for (int g = 0; chars[g]; g++) {
			ui_fixture_clear();
			char text[2] = {chars[g], 0};
			ui_draw_text(text, vec2i(8, 8), s, NEUTRAL);
			int w = ui_fonts[s].glyphs[g].width, h = ui_fonts[s].height;
			int count = 0, min_x = 1000, max_x = -1, min_y = 1000, max_y = -1;
			for (int y = 0; y < h + 16; y++) {
				for (int x = 0; x < w + 16; x++) {
					if (lit(x, y)) {
						bool inside = x >= 8 && x < 8 + w && y >= 8 && y < 8 + h;
						EXPECT_TRUE(inside) << "size " << s << " glyph " << chars[g] << " lit at " << x << ", " << y;
						count++;
						min_x = std::min(min_x, x);
						max_x = std::max(max_x, x);
						min_y = std::min(min_y, y);
						max_y = std::max(max_y, y);
					}
				}
			}
			EXPECT_GE(count, g < UI_GLYPH_COLON ? w * h / 8 : 3) << "size " << s << " glyph " << chars[g];
			if (g < UI_GLYPH_COLON) {
				// Letters and digits reach across their box.
				EXPECT_LE(min_x, 10) << "size " << s << " glyph " << chars[g];
				EXPECT_GE(max_x, 8 + w - 4) << "size " << s << " glyph " << chars[g];
				EXPECT_LE(min_y, 9) << "size " << s << " glyph " << chars[g];
				EXPECT_GE(max_y, 8 + h - 3) << "size " << s << " glyph " << chars[g];
			}
		}
	}
	// A sample of each font at the scale of a 720-line screen.
	ui_fixture_clear();
	ui_scale_set(2);
	ui_draw_text("KORVANE 3051", vec2i(4, 4), UI_SIZE_16, UI_COLOR_HIGHLIGHT);
	ui_draw_text("SELECT RACING CLASS", vec2i(4, 44), UI_SIZE_12, NEUTRAL);
	ui_draw_text("THE QUICK BROWN FOX", vec2i(4, 76), UI_SIZE_8, NEUTRAL);
	ui_draw_text("JUMPS OVER THE LAZY", vec2i(4, 96), UI_SIZE_8, NEUTRAL);
	ui_draw_text("DOG 0123456789", vec2i(4, 116), UI_SIZE_8, NEUTRAL);
	ui_draw_clock(83.46f, vec2i(4, 140), UI_SIZE_16, NEUTRAL);
	ui_draw_clock(83.46f, vec2i(4, 180), UI_SIZE_12, NEUTRAL);
	ui_draw_clock(83.46f, vec2i(170, 180), UI_SIZE_8, NEUTRAL);
	ui_scale_set(1);
	ui_draw_text("VALENTINA ORLOVSKA", vec2i(4, 220), UI_SIZE_8, NEUTRAL);
	ui_fixture_screenshot("ui_fonts");
}

// Scaled up, the font texture's linear filtering blends each glyph's
// outermost screen pixels with the texels just outside its box, which are
// its neighbours' in the font picture: only a glyph whose ink keeps off its
// box edges, next to neighbours that do the same, draws without a sliver of
// the next letter along its edge. Every glyph is drawn alone on black at
// scale 2; the outermost ring of its drawn box must stay black.
TEST_F(UiData, ScaledGlyphsShowNoInkOfTheirNeighbours) {
	ui_load_fonts();
	ui_scale_set(2);
	const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ef";
	const int x0 = 10, y0 = 10;
	std::vector<uint8_t> shot((size_t)UI_SCREEN_W * UI_SCREEN_H * 4);
	auto inked = [&shot](int x, int y) {
		const uint8_t *p = &shot[((size_t)(UI_SCREEN_H - 1 - y) * UI_SCREEN_W + x) * 4];
		return p[0] > 8 || p[1] > 8 || p[2] > 8;
	};
	for (int s = 0; s < UI_SIZES_MAX; s++) {
		for (int g = 0; chars[g]; g++) {
			ui_fixture_clear();
			char text[2] = {chars[g], 0};
			ui_draw_text(text, vec2i(x0, y0), s, NEUTRAL);
			int w = ui_fonts[s].glyphs[g].width * 2, h = ui_fonts[s].height * 2;
			render_flush();
			glReadPixels(0, 0, UI_SCREEN_W, UI_SCREEN_H, GL_RGBA, GL_UNSIGNED_BYTE, shot.data());
			int ring = 0, inside = 0, first_x = 0, first_y = 0;
			for (int y = y0 - 2; y < y0 + h + 2; y++) {
				for (int x = x0 - 2; x < x0 + w + 2; x++) {
					if (!inked(x, y)) {
						continue;
					}
					bool in_box = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
					bool edge = x == x0 || x == x0 + w - 1 || y == y0 || y == y0 + h - 1;
					if ((edge || !in_box) && ring++ == 0) {
						first_x = x - x0;
						first_y = y - y0;
					}
					inside++;
				}
			}
			EXPECT_EQ(ring, 0) << "size " << s << " glyph " << chars[g] << " has ink at " << ring
							   << " pixels on or outside the edge of its " << w << " x " << h << " box, first at "
							   << first_x << ", " << first_y;
			EXPECT_GT(inside - ring, 0) << "size " << s << " glyph " << chars[g] << " draws nothing";
		}
	}
	ui_scale_set(1);
}

TEST_F(UiData, IconsComeFromTheirEntriesAndTheEnhancedFile) {
	uint8_t enhanced = launcher_enhanced;
	launcher_enhanced = 0;
	uint16_t before = render_texture_count();
	ui_load_fonts();
	// Ten entries; icons 0 to 5 are entries 3 and 5 to 9.
	EXPECT_EQ(render_texture_count(), before + 10);
	const uint16_t entries[UI_ICONS_MAX] = {3, 5, 6, 7, 8, 9};
	for (int i = 0; i < UI_ICONS_MAX; i++) {
		EXPECT_EQ(ui_icons[i], before + entries[i]) << i;
	}
	EXPECT_EQ(ui_fonts[UI_SIZE_12].texture, before + 1);
	launcher_enhanced = 1;
	before = render_texture_count();
	ui_load_fonts();
	// One more texture: icon 5's own HD file, 32 x 32.
	EXPECT_EQ(render_texture_count(), before + 11);
	EXPECT_EQ(ui_icons[5], before + 10);
	EXPECT_EQ(render_texture_size(ui_icons[5]).x, 32);
	launcher_enhanced = enhanced;
}

}  // namespace
