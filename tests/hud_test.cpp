// The HUD in a real GL context under Xvfb, read back with glReadPixels: the
// fonts are the UI fixture's (each glyph box a colour of its own) and every
// picture is a flat test texture, so each pixel tells what covers it. Known
// race states are drawn and checked at the positions they must land on.
#include "ui_fixture.h"

#include <math.h>

#include <algorithm>
#include <filesystem>

#include "korvane/game_state.h"
#include "korvane/image.h"
#include "korvane/hud.h"
#include "korvane/save.h"
#include "korvane/ship.h"
#include "korvane/track.h"
#include "korvane/weapon.h"
#include "port/launcher.h"
#include "port/wav_engine.h"
#include "tests_common.h"

namespace {

const testing::Environment *const hud_environment = testing::AddGlobalTestEnvironment(new UiEnvironment);

// Glyphs of the fixture fonts.
const int G_A = 0, G_B = 1, G_F = 5, G_K = 10, G_L = 11, G_O = 14, G_P = 15, G_S = 18, G_W = 22, G_Y = 24;
int digit(int d) { return UI_GLYPH_DIGIT_0 + d; }

struct hud_text_t {
	int glyph;      // -1: no glyph
	int size;       // font of the glyph, -1 when none
	bool highlight; // drawn in the highlight colour
	bool operator==(const hud_text_t &o) const { return glyph == o.glyph && size == o.size && highlight == o.highlight; }
};

std::ostream &operator<<(std::ostream &os, const hud_text_t &t) {
	return os << "{glyph " << t.glyph << ", size " << t.size << (t.highlight ? ", highlight}" : ", neutral}");
}

const hud_text_t NONE = {-1, -1, false};
hud_text_t hl(int glyph, int size) { return {glyph, size, true}; }
hud_text_t nt(int glyph, int size) { return {glyph, size, false}; }

// The glyph, font and colour of the text covering a pixel.
hud_text_t text_at(int x, int y) {
	int glyph = ui_fixture_glyph_at(x, y);
	if (glyph < 0) {
		return NONE;
	}
	ui_pixel_t p = ui_fixture_pixel(x, y);
	bool highlight = p.b < 200;
	for (int s = 0; s < UI_SIZES_MAX; s++) {
		int g = ui_fixture_font_green(s);
		int expected = highlight ? g * 196 / 255 : g;
		if (abs(p.g - expected) <= 2) {
			return {glyph, s, highlight};
		}
	}
	return {glyph, -2, highlight};
}

uint16_t solid(int w, int h, rgba_t c) {
	std::vector<rgba_t> px((size_t)w * h, c);
	return render_texture_create(w, h, px.data());
}

// Left half transparent, right half the colour.
uint16_t half(int w, int h, rgba_t c) {
	std::vector<rgba_t> px((size_t)w * h, rgba(0, 0, 0, 0));
	for (int y = 0; y < h; y++) {
		for (int x = w / 2; x < w; x++) {
			px[(size_t)y * w + x] = c;
		}
	}
	return render_texture_create(w, h, px.data());
}

const rgba_t CLEAR = {0, 0, 0, 0};
const rgba_t DIAL = {0, 150, 60, 255};
const rgba_t FRAME = {0, 60, 0, 255};
const rgba_t LIFE = {250, 250, 0, 255};
rgba_t icon_colour(int type) { return rgba((uint8_t)(20 * type), 170, 0, 255); }
rgba_t target_colour(int image) { return rgba(0, (uint8_t)(100 + 20 * image), 0, 255); }
const rgba_t HINT_SELECT = {0, 0, 90, 255};
const rgba_t HINT_BACK = {0, 90, 90, 255};

class Hud : public UiFixtureTest {
protected:
	uint8_t enhanced = 0;
	uint16_t saved_icons[UI_ICONS_MAX] = {};
	save_t saved_save = {};
	track_section_t section = {};
	ship_t *ship = nullptr;

	void SetUp() override {
		UiFixtureTest::SetUp();
		enhanced = launcher_enhanced;
		saved_save = save;
		memcpy(saved_icons, ui_icons, sizeof(saved_icons));
		ui_icons[5] = solid(8, 8, LIFE);

		hud_textures = hud_textures_t{};
		textures(CLEAR);
		hud_reticle_count = 0;
		hud_reticle_step = 0;

		game_state = game_state_t{};
		game_state.pilot = 2;
		game_state.race_type = RACE_TYPE_SINGLE;
		game_state.race_class = RACE_CLASS_ZENTAR;
		game_state.highscore_tab = HIGHSCORE_TAB_RACE;
		game_state.circuit = 1;
		save.show_fps = 0;
		save.ui_scale = 0;
		ship = &game_state.ships[game_state.pilot];
		ship->lap = -1;
		ship->flags = SHIP_RACING | SHIP_FACING_FORWARD;
		ship->race_position = 4;
		section.face_count = 4;
		ship->section = &section;
		ui_fixture_clear();
	}
	void TearDown() override {
		launcher_enhanced = enhanced;
		save = saved_save;
		memcpy(ui_icons, saved_icons, sizeof(saved_icons));
		hud_textures = hud_textures_t{};
		UiFixtureTest::TearDown();
	}

	// Pictures for both versions: a dial of 32 x 8 texels in the given
	// colour, icons half transparent over a frame, one colour per target.
	void textures(rgba_t dial) {
		hud_textures.speedo = solid(32, 8, dial);
		for (int i = 0; i < HUD_TARGETS; i++) {
			hud_textures.target[i] = solid(16, 16, target_colour(i));
		}
		hud_textures.reticle = hud_textures.target[0];
		for (int t = 1; t <= 9; t++) {
			hud_textures.weapon_icon[t - 1] = half(16, 16, icon_colour(t));
		}
		hud_textures.weapon_icon[HUD_WEAPON_FRAME] = solid(16, 16, FRAME);
		uint16_t first = render_texture_count();
		for (int t = 1; t <= 9; t++) {
			solid(8, 8, icon_colour(t));
		}
		hud_textures.weapon_icons = texture_list_t{first, 9};
		first = render_texture_count();
		for (int i = 0; i < 7; i++) {
			solid(8, 8, i == 5 ? HINT_SELECT : i == 6 ? HINT_BACK : rgba(90, 0, 0, 255));
		}
		hud_textures.hint_icons = texture_list_t{first, 7};
	}
	void draw() {
		hud_draw(ship);
		render_flush();
	}
	int pixel_g(int x, int y) { return ui_fixture_pixel(x, y).g; }
};

TEST_F(Hud, BeforeTheStartLineNoLapTimeAndZeroOfThree) {
	draw();
	// The running lap time's place, bottom left.
	EXPECT_EQ(text_at(17, UI_SCREEN_H - 30 + 2), NONE);
	EXPECT_EQ(text_at(16, 9), hl(G_L, UI_SIZE_8));
	EXPECT_EQ(text_at(11, 20), nt(digit(0), UI_SIZE_16));
	int w = ui_glyph_width('0', UI_SIZE_16);
	EXPECT_EQ(text_at(11 + w, 28), hl(G_O, UI_SIZE_8));
	EXPECT_EQ(text_at(33 + w, 20), nt(digit(3), UI_SIZE_16));
	ui_fixture_screenshot("hud_before_start");
}

TEST_F(Hud, LapTimesOfTheCompletedLapsStandAboveTheRunningOne) {
	struct lap_case_t {
		int lap;
		int listed;
	};
	for (lap_case_t c : {lap_case_t{0, 0}, {1, 1}, {2, 2}, {3, 2}}) {
		SCOPED_TRACE(testing::Message() << "lap " << c.lap);
		ui_fixture_clear();
		ship->lap = c.lap;
		ship->lap_time = 75.4f;  // 01:15.4
		game_state.lap_times[game_state.pilot][0] = 20;   // 00:20.0
		game_state.lap_times[game_state.pilot][1] = 130;  // 02:10.0
		game_state.lap_times[0][0] = 600;                 // another pilot's
		draw();
		int bottom = UI_SCREEN_H;
		EXPECT_EQ(text_at(17, bottom - 30 + 2), nt(digit(0), UI_SIZE_16));
		int second = 16 + 2 * ui_glyph_width('0', UI_SIZE_16) + ui_glyph_width(':', UI_SIZE_16);
		EXPECT_EQ(text_at(second + 1, bottom - 30 + 2), nt(digit(1), UI_SIZE_16));
		for (int k = 0; k < 2; k++) {
			int y = bottom - 45 - 10 * k + 1;
			int minutes = 16 + ui_glyph_width('0', UI_SIZE_8);
			if (k < c.listed) {
				EXPECT_EQ(text_at(minutes + 1, y), hl(digit(k == 0 ? 0 : 2), UI_SIZE_8)) << "lap time " << k;
			} else {
				EXPECT_EQ(text_at(minutes + 1, y), NONE) << "lap time " << k;
			}
		}
		int w = ui_glyph_width((char)('0' + c.lap + 1), UI_SIZE_16);
		EXPECT_EQ(text_at(11, 20), nt(digit(c.lap + 1), UI_SIZE_16));
		EXPECT_EQ(text_at(11 + w, 28), hl(G_O, UI_SIZE_8));
		EXPECT_EQ(text_at(33 + w, 20), nt(digit(3), UI_SIZE_16));
		if (c.lap == 2) {
			ui_fixture_screenshot("hud_third_lap");
		}
	}
}

TEST_F(Hud, PositionLivesAndTheirAbsenceByRaceType) {
	struct type_case_t {
		int race_type;
		bool position;
		bool lives;
	};
	for (type_case_t c : {type_case_t{RACE_TYPE_CHAMPIONSHIP, true, true}, {RACE_TYPE_SINGLE, true, false},
			{RACE_TYPE_TIME_TRIAL, false, false}}) {
		SCOPED_TRACE(testing::Message() << "race type " << c.race_type);
		ui_fixture_clear();
		game_state.race_type = c.race_type;
		game_state.lives = 3;
		draw();
		EXPECT_EQ(text_at(UI_SCREEN_W - 90 + 1, 9), c.position ? hl(G_P, UI_SIZE_8) : NONE);
		EXPECT_EQ(text_at(UI_SCREEN_W - 60 + 1, 20), c.position ? nt(digit(4), UI_SIZE_16) : NONE);
		for (int i = 0; i < 4; i++) {
			int x = UI_SCREEN_W - 26 - 13 * i, y = UI_SCREEN_H - 50;
			bool drawn = c.lives && i < 3;
			EXPECT_EQ(ui_fixture_pixel(x + 4, y + 4).r, drawn ? 250 : 0) << "life " << i;
		}
	}
}

TEST_F(Hud, FrameRateOnlyWhenTheSaveShowsIt) {
	game_state.frame_rate = 59.97f;
	draw();
	EXPECT_EQ(text_at(17, 79), NONE);
	ui_fixture_clear();
	save.show_fps = 1;
	draw();
	EXPECT_EQ(text_at(17, 79), hl(G_F, UI_SIZE_8));
	EXPECT_EQ(text_at(17, 91), nt(digit(5), UI_SIZE_8));
	int x = 16 + ui_glyph_width('5', UI_SIZE_8);
	EXPECT_EQ(text_at(x + 1, 91), nt(digit(9), UI_SIZE_8));
	// Truncated, not rounded: no third digit.
	x += ui_glyph_width('9', UI_SIZE_8);
	EXPECT_EQ(text_at(x + 1, 91), NONE);
}

TEST_F(Hud, LapRecordOfTheRacedClassCircuitAndTab) {
	game_state.race_class = RACE_CLASS_KALDRA;
	game_state.circuit = 4;
	game_state.highscore_tab = HIGHSCORE_TAB_TIME_TRIAL;
	save.highscores[RACE_CLASS_KALDRA][4][HIGHSCORE_TAB_TIME_TRIAL].lap_record = 3 * 60 + 7;  // 03:07.0
	save.highscores[RACE_CLASS_KALDRA][4][HIGHSCORE_TAB_RACE].lap_record = 60;
	draw();
	EXPECT_EQ(text_at(16, 44), hl(G_L, UI_SIZE_8));
	int minutes = 15 + ui_glyph_width('0', UI_SIZE_8);
	EXPECT_EQ(text_at(minutes + 1, 56), nt(digit(3), UI_SIZE_8));

	// The second set's eighth circuit keeps no records: no line at all.
	ui_fixture_clear();
	game_state.circuit = 7;
	draw();
	EXPECT_EQ(text_at(16, 44), NONE);
	EXPECT_EQ(text_at(minutes + 1, 56), NONE);
}

TEST_F(Hud, WrongWayCentredWhileTheShipFacesBackwards) {
	int width = ui_text_width("WRONG WAY", UI_SIZE_16);
	int x = UI_SCREEN_W / 2 - 20 - width / 2;
	draw();
	EXPECT_EQ(text_at(x + 1, UI_SCREEN_H / 2 + 2), NONE);
	ui_fixture_clear();
	ship->flags &= ~SHIP_FACING_FORWARD;
	draw();
	EXPECT_EQ(text_at(x + 1, UI_SCREEN_H / 2 + 2), hl(G_W, UI_SIZE_16));
	EXPECT_EQ(text_at(x - 1, UI_SCREEN_H / 2 + 2), NONE);
	EXPECT_EQ(text_at(x + width - 2, UI_SCREEN_H / 2 + 2), hl(G_Y, UI_SIZE_16));
	EXPECT_EQ(text_at(x + width + 1, UI_SCREEN_H / 2 + 2), NONE);
}

TEST_F(Hud, EchoFlagFromTheFacesOfTheShipsSection) {
	for (int faces : {6, 7, 12}) {
		section.face_count = (int16_t)faces;
		wav_echo = faces >= 7 ? 0 : 1;
		draw();
		EXPECT_EQ(wav_echo, faces >= 7 ? 1 : 0) << faces << " faces";
	}
}

// The dial and the figure: the HD dial has a size of its own, the other
// the texture's; the figure moves beside the HD dial and loses its unit.
TEST_F(Hud, DialAndSpeedFigureOfEitherVersion) {
	hud_textures = hud_textures_t{};
	textures(DIAL);
	ship->speed = 12345;  // figure 123
	vec2i_t dial = vec2i(UI_SCREEN_W - 141, UI_SCREEN_H - 45);

	launcher_enhanced = 0;
	draw();
	EXPECT_EQ(pixel_g(dial.x, dial.y), 150);
	EXPECT_EQ(pixel_g(dial.x + 31, dial.y + 7), 150);
	EXPECT_EQ(pixel_g(dial.x + 32, dial.y + 7), 0);
	EXPECT_EQ(pixel_g(dial.x + 31, dial.y + 8), 0);
	EXPECT_EQ(text_at(UI_SCREEN_W - 140 + 1, UI_SCREEN_H - 70 + 2), nt(digit(1), UI_SIZE_16));
	EXPECT_EQ(text_at(UI_SCREEN_W - 75 + 1, UI_SCREEN_H - 70 + 1), hl(G_K, UI_SIZE_8));
	EXPECT_EQ(text_at(UI_SCREEN_W - 170 + 1, UI_SCREEN_H - 47 + 2), NONE);

	ui_fixture_clear();
	launcher_enhanced = 1;
	draw();
	EXPECT_EQ(pixel_g(dial.x + 127, dial.y + 32), 150);
	EXPECT_EQ(pixel_g(dial.x + 128, dial.y + 16), 0);
	EXPECT_EQ(text_at(UI_SCREEN_W - 170 + 1, UI_SCREEN_H - 47 + 2), nt(digit(1), UI_SIZE_16));
	EXPECT_EQ(text_at(UI_SCREEN_W - 75 + 1, UI_SCREEN_H - 70 + 1), NONE);
	ui_fixture_screenshot("hud_dial_enhanced");
}

// A segment's middle: halfway along its top edge, half its height down,
// shifted left by the slant.
vec2i_t segment_middle(vec2i_t pos, int i) {
	const hud_speedo_row_t &a = hud_speedo_rows[i], &b = hud_speedo_rows[i + 1];
	int x = (a.x + 1 + b.x) / 2 - a.height / 4;
	return vec2i(pos.x + x, pos.y + a.y + a.height / 2);
}

TEST_F(Hud, SpeedometerBarsCoverAboutTheirValueInSegments) {
	struct bar_case_t {
		float value;
		int full;  // segments lit at their middle
	};
	vec2i_t pos = vec2i(20, 40);
	for (bar_case_t c : {bar_case_t{0, 0}, {-3, 0}, {0.5f, 0}, {0.95f, 0}, {3, 2}, {5.25f, 4}, {5.75f, 5}, {12.7f, 12}, {13, 12}, {20, 12}}) {
		SCOPED_TRACE(testing::Message() << "value " << c.value);
		ui_fixture_clear();
		hud_speedometer(pos, rgba(255, 0, 0, 128), c.value);
		for (int i = 0; i < 12; i++) {
			vec2i_t m = segment_middle(pos, i);
			EXPECT_EQ(ui_fixture_pixel(m.x, m.y).r > 0, i < c.full) << "segment " << i;
		}
	}
	// A value just under a whole one fills that segment; a whole one shows
	// a tenth of the next.
	ui_fixture_clear();
	hud_speedometer(pos, rgba(255, 0, 0, 128), 0.5f);
	vec2i_t first = segment_middle(pos, 0);
	EXPECT_GT(ui_fixture_pixel(pos.x + 7 - 2, first.y).r, 0);
	EXPECT_EQ(ui_fixture_pixel(pos.x + 12, first.y).r, 0);
	ui_fixture_clear();
	hud_speedometer(pos, rgba(255, 0, 0, 128), 0.95f);
	EXPECT_EQ(ui_fixture_pixel(first.x, first.y).r, 0);
	ui_fixture_clear();
	hud_speedometer(pos, rgba(255, 0, 0, 128), 0.9f);
	EXPECT_GT(ui_fixture_pixel(first.x, first.y).r, 0);
}

TEST_F(Hud, SegmentTakesTheRowsColoursOnlyWithAlphaZero) {
	vec2i_t pos = vec2i(20, 40);
	const hud_speedo_row_t &a = hud_speedo_rows[11], &b = hud_speedo_rows[12];
	hud_speedometer_segment(pos, &hud_speedo_rows[5], &hud_speedo_rows[6], rgba(0, 0, 0, 0), 1);
	hud_speedometer_segment(pos, &a, &b, rgba(0, 0, 0, 0), 0.5f);
	render_flush();
	// Row 5's colour (66, 173, 115) at the near edge, just inside, row 6's
	// (99, 206, 58) at the far one; the renderer doubles vertex colours up
	// to 255 over its default texture of half intensity.
	auto shown = [](int c) { return std::min(2 * c, 255) / 2; };
	ui_pixel_t near = ui_fixture_pixel(pos.x + 42, pos.y + 13);
	EXPECT_NEAR(near.r, shown(66), 12);
	EXPECT_NEAR(near.g, shown(173), 12);
	EXPECT_NEAR(near.b, shown(115), 12);
	ui_pixel_t far_edge = ui_fixture_pixel(pos.x + 48, pos.y + 11);
	EXPECT_NEAR(far_edge.r, shown(99), 12);
	EXPECT_NEAR(far_edge.g, shown(206), 12);
	EXPECT_NEAR(far_edge.b, shown(58), 12);
	// Half of segment 11: its far edge is at x 110 + 1 + (126 - 111) / 2.
	int far = 111 + (b.x - 111) / 2;
	EXPECT_GT(ui_fixture_pixel(pos.x + far - 2, pos.y + 3).r, 0);
	EXPECT_EQ(ui_fixture_pixel(pos.x + far + 2, pos.y + 3).r, 0);

	// A colour with alpha paints every corner in itself.
	ui_fixture_clear();
	hud_speedometer_segment(pos, &hud_speedo_rows[5], &hud_speedo_rows[6], rgba(0, 64, 0, 255), 1);
	render_flush();
	ui_pixel_t flat = ui_fixture_pixel(pos.x + 45, pos.y + 15);
	EXPECT_EQ(flat.r, 0);
	EXPECT_NEAR(flat.g, 64, 2);
}

TEST_F(Hud, ThrustAndSpeedBarsUnderTheDial) {
	vec2i_t bars = vec2i(UI_SCREEN_W - 141, UI_SCREEN_H - 40);
	draw();
	for (int i = 0; i < 12; i++) {
		vec2i_t m = segment_middle(bars, i);
		EXPECT_EQ(ui_fixture_pixel(m.x, m.y).r, 0) << "a still ship lights segment " << i;
	}

	// Thrust 65 x 6.95 lights six segments red; speed 2166 x 13 lights all
	// twelve over it in the table's colours.
	ui_fixture_clear();
	ship->thrust_mag = 65 * 6.95f;
	draw();
	for (int i = 0; i < 12; i++) {
		vec2i_t m = segment_middle(bars, i);
		ui_pixel_t p = ui_fixture_pixel(m.x, m.y);
		EXPECT_EQ(p.r > 0 && p.g == 0, i < 6) << "thrust segment " << i;
	}
	ui_fixture_clear();
	ship->thrust_mag = 0;
	ship->speed = 2166 * 13;
	draw();
	for (int i = 0; i < 12; i++) {
		vec2i_t m = segment_middle(bars, i);
		EXPECT_GT(ui_fixture_pixel(m.x, m.y).g, 0) << "speed segment " << i;
	}
	ui_fixture_screenshot("hud_full_speed");
}

TEST_F(Hud, HeldWeaponIconOverItsFrameOrFromTheArchive) {
	vec2i_t pos = vec2i(UI_SCREEN_W / 2 - 16, 20);
	for (int weapon : {WEAPON_TYPE_MINE, WEAPON_TYPE_SHIELD, WEAPON_TYPE_TURBO}) {
		SCOPED_TRACE(testing::Message() << "weapon " << weapon);
		ship->weapon = (uint8_t)weapon;
		launcher_enhanced = 1;
		ui_fixture_clear();
		draw();
		// 40 x 40: the frame shows through the icon's clear left half.
		EXPECT_EQ(ui_fixture_pixel(pos.x + 5, pos.y + 20).g, 60);
		ui_pixel_t icon = ui_fixture_pixel(pos.x + 30, pos.y + 20);
		EXPECT_EQ(icon.r, 20 * weapon);
		EXPECT_EQ(icon.g, 170);
		EXPECT_EQ(ui_fixture_pixel(pos.x + 39, pos.y + 39).g, 170);
		EXPECT_EQ(ui_fixture_pixel(pos.x + 40, pos.y + 39).g, 0);

		launcher_enhanced = 0;
		ui_fixture_clear();
		draw();
		EXPECT_EQ(ui_fixture_pixel(pos.x, pos.y).r, 20 * weapon);
		EXPECT_EQ(ui_fixture_pixel(pos.x + 31, pos.y + 31).r, 20 * weapon);
		EXPECT_EQ(ui_fixture_pixel(pos.x + 32, pos.y + 31).g, 0);
	}
	ship->weapon = WEAPON_TYPE_NONE;
	ui_fixture_clear();
	draw();
	EXPECT_EQ(ui_fixture_pixel(pos.x + 10, pos.y + 10).g, 0);
}

TEST_F(Hud, AWeaponByteWithoutAnIconEndsTheProgram) {
	ship->weapon = WEAPON_TYPES_MAX;
	EXPECT_EXIT(draw(), testing::ExitedWithCode(1), "Weapon type 10 has no HUD icon");
}

// The camera at the origin looking along +z: a point straight ahead
// projects to the middle of the screen.
class HudReticle : public Hud {
protected:
	ship_t *target = nullptr;
	void SetUp() override {
		Hud::SetUp();
		target = &game_state.ships[5];
		ship->target = target;
		target->position = vec3(0, 0, 1000);
		view();
	}
	void view() {
		render_frame_begin();
		render_view_3d(vec3(0, 0, 0), vec3(0, 0, 0));
		render_view_2d();
	}
	// The reticle's top-left corner for a square of the size: the target's
	// projection to the screen, less half the size.
	vec2i_t corner(int size) {
		vec3_t p = render_transform(target->position);
		return vec2i((int)((p.x + 1) / 2 * UI_SCREEN_W - size / 2.0f), (int)((1 - p.y) / 2 * UI_SCREEN_H - size / 2.0f));
	}
	// Whether the reticle's colour, at half strength, covers the pixel.
	bool reticle_at(int x, int y, int image) {
		ui_pixel_t p = ui_fixture_pixel(x, y);
		return p.r == 0 && abs(p.g - target_colour(image).g / 2) <= 2;
	}
};

TEST_F(HudReticle, CentredOnTheTargetAtTheTexturesSize) {
	launcher_enhanced = 0;
	draw();
	vec2i_t c = corner(16);
	EXPECT_NEAR(c.x, UI_SCREEN_W / 2 - 8, 1);
	EXPECT_NEAR(c.y, UI_SCREEN_H / 2 - 8, 1);
	EXPECT_TRUE(reticle_at(c.x, c.y, 0));
	EXPECT_TRUE(reticle_at(c.x + 15, c.y + 15, 0));
	EXPECT_FALSE(reticle_at(c.x - 1, c.y + 8, 0));
	EXPECT_FALSE(reticle_at(c.x + 16, c.y + 8, 0));
	EXPECT_FALSE(reticle_at(c.x + 8, c.y + 16, 0));
	EXPECT_EQ(hud_reticle_count, 0) << "only the enhanced reticle is animated";
}

TEST_F(HudReticle, NotDrawnBehindTheCameraOrOutsideTheView) {
	launcher_enhanced = 0;
	struct place_t {
		vec3_t position;
		bool drawn;
	};
	for (place_t c : {place_t{vec3(0, 0, -1000), false}, {vec3(3000, 0, 1000), false}, {vec3(-3000, 0, 1000), false},
			{vec3(0, 3000, 1000), false}, {vec3(200, -100, 1000), true}}) {
		SCOPED_TRACE(testing::Message() << "target at " << c.position.x << ", " << c.position.y << ", " << c.position.z);
		view();
		target->position = c.position;
		draw();
		vec3_t p = render_transform(c.position);
		int found = 0;
		for (int y = 0; y < UI_SCREEN_H; y += 2) {
			for (int x = 0; x < UI_SCREEN_W; x += 2) {
				found += reticle_at(x, y, 0);
			}
		}
		EXPECT_EQ(found > 0, c.drawn) << "projected to " << p.x << ", " << p.y << ", " << p.z;
	}
}

// The shrinking lock of the enhanced version: ten per frame on the count,
// a step at every 40 and back to the start at 280, whether the target is
// in view or not.
TEST_F(HudReticle, EnhancedLockShrinksStepByStepOverTwentyEightFrames) {
	launcher_enhanced = 1;
	target->position = vec3(0, 0, -1000);  // behind: not drawn, still counted
	std::vector<int> steps;
	for (int frame = 0; frame < 30; frame++) {
		draw();
		steps.push_back(hud_reticle_step);
	}
	std::vector<int> expected = {0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 0, 0, 0};
	EXPECT_EQ(steps, expected);
	EXPECT_EQ(hud_reticle_count, 20);

	// No target: the lock holds.
	ship->target = nullptr;
	draw();
	EXPECT_EQ(hud_reticle_count, 20);

	// In view, each step draws its own picture at its own size.
	ship->target = target;
	target->position = vec3(0, 0, 1000);
	hud_reticle_count = 0;
	hud_reticle_step = 0;
	for (int frame = 0; frame < 27; frame++) {
		view();
		draw();
		int step = hud_reticle_step;
		int image = step == 6 ? 0 : step;
		int size = hud_reticle_sizes[step];
		vec2i_t c = corner(size);
		int cy = c.y + size / 2;
		SCOPED_TRACE(testing::Message() << "frame " << frame << " step " << step);
		EXPECT_NEAR(c.x, UI_SCREEN_W / 2 - size / 2, 1);
		EXPECT_TRUE(reticle_at(c.x, cy, image));
		EXPECT_TRUE(reticle_at(c.x + size - 1, cy, image));
		EXPECT_FALSE(reticle_at(c.x - 1, cy, image));
		EXPECT_FALSE(reticle_at(c.x + size, cy, image));
		if (frame == 13) {
			ui_fixture_screenshot("hud_reticle_step3");
		}
	}
}

// Hints of the main menu: texts at scaled positions, icons from the
// centre of the top edge.
TEST_F(Hud, ButtonHintsOfBothLayouts) {
	struct hint_case_t {
		uint8_t wide;
		int x, y;
		uint8_t show_back;
		vec2i_t select_text, select_icon, back_text, back_icon;
	};
	int c = UI_SCREEN_W / 2;
	const hint_case_t cases[] = {
		{0, 70, 40, 1, {6, 42}, {c - 70, 40}, {340, 42}, {c + 70, 40}},
		{0, -220, 100, 1, {-284, 102}, {c + 220, 100}, {50, 102}, {c - 220, 100}},
		{1, 40, -300, 1, {20, 60}, {c - 638, 57}, {888, 60}, {c + 300, 57}},
		{1, 700, -250, 1, {680, 110}, {c + 22, 107}, {1548, 110}, {c + 960, 107}},
		{1, -780, -180, 1, {-800, 180}, {c - 1458, 177}, {68, 180}, {c - 520, 177}},
	};
	auto on_screen = [](vec2i_t p) { return p.x >= 0 && p.x + 12 < UI_SCREEN_W && p.y >= 0 && p.y + 12 < UI_SCREEN_H; };
	for (const hint_case_t &h : cases) {
		for (uint8_t show_back : {(uint8_t)0, (uint8_t)1}) {
			SCOPED_TRACE(testing::Message() << "wide " << (int)h.wide << " at " << h.x << ", " << h.y << " back " << (int)show_back);
			ui_fixture_clear();
			save.ui_scale = h.wide;
			hud_button_hints(h.x, h.y, show_back);
			render_flush();
			if (on_screen(h.select_text)) {
				EXPECT_EQ(text_at(h.select_text.x + 1, h.select_text.y + 1), hl(G_S, UI_SIZE_8));
			}
			if (on_screen(h.select_icon)) {
				EXPECT_EQ(ui_fixture_pixel(h.select_icon.x + 1, h.select_icon.y + 1).b, 90);
				EXPECT_EQ(ui_fixture_pixel(h.select_icon.x + 11, h.select_icon.y + 11).b, 90);
				EXPECT_EQ(ui_fixture_pixel(h.select_icon.x + 12, h.select_icon.y + 6).b, 0);
			}
			if (on_screen(h.back_text)) {
				EXPECT_EQ(text_at(h.back_text.x + 1, h.back_text.y + 1), show_back ? hl(G_B, UI_SIZE_8) : NONE);
			}
			if (on_screen(h.back_icon)) {
				ui_pixel_t p = ui_fixture_pixel(h.back_icon.x + 6, h.back_icon.y + 6);
				EXPECT_EQ(p.g, show_back ? 90 : 0);
			}
		}
	}
}

TEST_F(Hud, TheUiScaleMultipliesOffsetsAndSizes) {
	ui_scale_set(2);
	ship->weapon = WEAPON_TYPE_ROCKET;
	launcher_enhanced = 0;
	draw();
	EXPECT_EQ(text_at(31, 17), hl(G_L, UI_SIZE_8));
	EXPECT_EQ(text_at(21, 39), nt(digit(0), UI_SIZE_16));
	// The icon at centre - 32, 40, 64 pixels wide.
	EXPECT_EQ(ui_fixture_pixel(UI_SCREEN_W / 2 - 32, 40).r, 60);
	EXPECT_EQ(ui_fixture_pixel(UI_SCREEN_W / 2 + 31, 103).r, 60);
	EXPECT_NE(ui_fixture_pixel(UI_SCREEN_W / 2 - 33, 70).r, 60);
	ui_fixture_screenshot("hud_scale_two");
}

// The generated pictures, loaded as the game loads them in either version.
class HudData : public Hud {
protected:
	std::string data;
	void SetUp() override {
		Hud::SetUp();
		data = test_data_dir();
		ASSERT_FALSE(data.empty());
		test_assets_from(data);
	}
	void TearDown() override {
		std::filesystem::current_path("/");
		std::filesystem::remove_all(data);
		Hud::TearDown();
	}
	// A white ground and the picture over it, so that its transparent
	// texels show white.
	void over_white(vec2i_t pos, vec2i_t size, uint16_t texture) {
		render_add_rect(pos, size, rgba(128, 128, 128, 255), white);
		render_add_rect(pos, size, UI_COLOR_NEUTRAL, texture);
		render_flush();
	}
	bool white_at(int x, int y) {
		ui_pixel_t p = ui_fixture_pixel(x, y);
		return p.r > 240 && p.g > 240 && p.b > 240;
	}
	uint16_t white = 0;
};

// The dial is see-through exactly where the bars lie: their middles show
// what is under it, the housing just above and below them does not.
TEST_F(HudData, TheDialsWindowLiesOverTheBars) {
	white = solid(8, 8, rgba(255, 255, 255, 255));
	ui_scale_set(2);
	for (uint8_t version : {(uint8_t)1, (uint8_t)0}) {
		SCOPED_TRACE(version ? "enhanced" : "plain");
		launcher_enhanced = version;
		hud_load();
		vec2i_t dial = ui_anchor_pos(UI_ANCHOR_RIGHT | UI_ANCHOR_BOTTOM, vec2i(-141, -45));
		ui_fixture_clear();
		vec2i_t size = version ? ui_scale_vec(vec2i(128, 33)) : ui_scale_vec(render_texture_size(hud_textures.speedo));
		EXPECT_EQ(size.x, 256);
		EXPECT_EQ(size.y, 66);
		over_white(dial, size, hud_textures.speedo);
		ui_fixture_screenshot(version ? "hud_dial_generated_enhanced" : "hud_dial_generated_plain");
		// In units from the dial's corner; the bars lie 5 units lower.
		auto px = [&](float ux, float uy) { return vec2i(dial.x + (int)(ux * 2), dial.y + (int)(uy * 2)); };
		for (int i = 0; i < 12; i++) {
			const hud_speedo_row_t &a = hud_speedo_rows[i], &b = hud_speedo_rows[i + 1];
			float mid = (a.x + 1 + b.x) / 2.0f;
			vec2i_t m = px(mid - a.height / 4.0f, a.y + 5 + a.height / 2.0f);
			EXPECT_TRUE(white_at(m.x, m.y)) << "segment " << i << " middle";
			float top = (a.y + b.y) / 2.0f + 5, bottom = top + (a.height + b.height) / 2.0f;
			vec2i_t above = px(mid, top - 1.5f);
			EXPECT_FALSE(white_at(above.x, above.y)) << "above segment " << i;
			vec2i_t below = px(mid - a.height / 2.0f, bottom + 1.5f);
			EXPECT_FALSE(white_at(below.x, below.y)) << "below segment " << i;
		}
	}
}

// Every weapon has its picture: the HD ones leave the frame's rim to show
// round them, the plain ones carry a panel of their own.
TEST_F(HudData, WeaponPicturesOfBothVersions) {
	white = solid(8, 8, rgba(255, 255, 255, 255));
	launcher_enhanced = 1;
	hud_load();
	ui_fixture_clear();
	for (int t = 1; t <= 9; t++) {
		vec2i_t pos = vec2i(4 + (t - 1) % 5 * 48, 4 + (t - 1) / 5 * 48);
		over_white(pos, vec2i(40, 40), hud_textures.weapon_icon[t - 1]);
		EXPECT_TRUE(white_at(pos.x + 1, pos.y + 1)) << "weapon " << t << ": the icon's corner is clear";
		int ink = 0;
		for (int y = 8; y < 32; y++) {
			for (int x = 8; x < 32; x++) {
				ink += !white_at(pos.x + x, pos.y + y);
			}
		}
		EXPECT_GT(ink, 24 * 24 / 6) << "weapon " << t << " draws something in its middle";
		EXPECT_LT(ink, 24 * 24) << "weapon " << t << " is not a flat block";
	}
	ui_fixture_screenshot("hud_weapons_hd");

	ui_fixture_clear();
	for (int t = 1; t <= 9; t++) {
		vec2i_t pos = vec2i(4 + (t - 1) % 5 * 48, 4 + (t - 1) / 5 * 48);
		render_add_rect(pos, vec2i(40, 40), UI_COLOR_NEUTRAL, hud_textures.weapon_icon[HUD_WEAPON_FRAME]);
		render_add_rect(pos, vec2i(40, 40), UI_COLOR_NEUTRAL, hud_textures.weapon_icon[t - 1]);
	}
	render_flush();
	ui_fixture_screenshot("hud_weapons_hd_framed");

	launcher_enhanced = 0;
	hud_load();
	ASSERT_GE(hud_textures.weapon_icons.len, 9);
	ui_fixture_clear();
	for (int t = 1; t <= 9; t++) {
		vec2i_t pos = vec2i(4 + (t - 1) % 5 * 40, 110 + (t - 1) / 5 * 40);
		uint16_t icon = texture_list_get(hud_textures.weapon_icons, (uint16_t)(t - 1));
		EXPECT_EQ(render_texture_size(icon).x, 32);
		over_white(pos, vec2i(32, 32), icon);
		EXPECT_FALSE(white_at(pos.x + 16, pos.y + 3)) << "weapon " << t << ": a panel behind the picture";
	}
	ui_fixture_screenshot("hud_weapons_plain");
}

TEST_F(HudData, ReticlesCloseInAsBracketsRoundAClearMiddle) {
	white = solid(8, 8, rgba(255, 255, 255, 255));
	launcher_enhanced = 1;
	hud_load();
	ui_fixture_clear();
	for (int i = 0; i < HUD_TARGETS; i++) {
		vec2i_t pos = vec2i(4 + i % 3 * 100, 4 + i / 3 * 100);
		EXPECT_EQ(render_texture_size(hud_textures.target[i]).x, 128);
		over_white(pos, vec2i(96, 96), hud_textures.target[i]);
		EXPECT_FALSE(white_at(pos.x + 12, pos.y + 8)) << "target " << i << ": a bracket's arm at the corner";
		EXPECT_TRUE(white_at(pos.x + 48, pos.y + 8)) << "target " << i << ": clear between the brackets";
		EXPECT_TRUE(white_at(pos.x + 30, pos.y + 48)) << "target " << i << ": clear round the middle";
		EXPECT_FALSE(white_at(pos.x + 48, pos.y + 48)) << "target " << i << ": the middle mark";
	}
	ui_fixture_screenshot("hud_reticles_hd");

	// The plain one is loaded with black transparent as well.
	launcher_enhanced = 0;
	hud_load();
	ui_fixture_clear();
	EXPECT_EQ(render_texture_size(hud_textures.target[0]).x, 32);
	over_white(vec2i(10, 10), vec2i(64, 64), hud_textures.target[0]);
	EXPECT_TRUE(white_at(10 + 32, 10 + 4));
	EXPECT_FALSE(white_at(10 + 32, 10 + 32));
}

}  // namespace
