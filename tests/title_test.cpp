// The splash and the title scenes in the real game under Xvfb: the splash's
// 17 s that no key shortens, the title's way to the main menu, its idle
// time-out into an attract race and the way back from it, the random race
// it sets up, and the "PRESS ENTER" colours of both versions.
#include "ui_fixture.h"

#include "front_fixture.h"

#include <stdlib.h>

#include "korvane/game_state.h"
#include "korvane/race.h"
#include "korvane/splash.h"
#include "korvane/title.h"

namespace {

const testing::Environment *const front_environment = testing::AddGlobalTestEnvironment(new FrontEnvironment);

const std::vector<int32_t> EVERY_MENU_KEY = {FRONT_KEY_UP, FRONT_KEY_DOWN, FRONT_KEY_LEFT, FRONT_KEY_RIGHT,
	FRONT_KEY_BACK, FRONT_KEY_SELECT, FRONT_KEY_START, FRONT_KEY_ESCAPE};

class Front : public FrontTest {
protected:
	void SetUp() override {
		FrontTest::SetUp();
		title_shown_before = 0;
		title_blink_counter = 0;
		game_state.is_attract_mode = 0;
	}
	// The scenes before the main menu set no screen size of their own.
	void enter_screen(int32_t scene) {
		render_screen_set(vec2i(UI_SCREEN_W, UI_SCREEN_H));
		enter(scene);
	}
	// Mean brightness of the window, 0..255.
	double brightness() {
		render_flush();
		std::vector<uint8_t> px((size_t)UI_SCREEN_W * UI_SCREEN_H * 4);
		glReadPixels(0, 0, UI_SCREEN_W, UI_SCREEN_H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
		double sum = 0;
		for (size_t i = 0; i < px.size(); i += 4) {
			sum += (px[i] + px[i + 1] + px[i + 2]) / 3.0;
		}
		return sum / (UI_SCREEN_W * UI_SCREEN_H);
	}
};

TEST_F(Front, SplashLastsSeventeenSecondsWhateverIsPressed) {
	enter_screen(GAME_SCENE_SPLASH);
	EXPECT_EQ(sfx_music->mode.load(), (uint32_t)MUSIC_MODE_INTRO);
	EXPECT_EQ(sfx_music->intro_index, 0);
	EXPECT_NE(sfx_music->file, nullptr) << "intro music not opened";
	frame();
	EXPECT_GT(brightness(), 20.0) << "no splash picture";
	ui_fixture_screenshot("front_splash");
	// 0.1 s frames up to 16.9 s (one has passed), then one to 16.95 s.
	for (int i = 0; i < 170; i++) {
		frame(EVERY_MENU_KEY, i < 169 ? 0.1 : 0.05);
		ASSERT_EQ(game_scene_next, GAME_SCENE_NONE) << "left in frame " << i;
		ASSERT_EQ(game_scene_current, GAME_SCENE_SPLASH);
	}
	frame({}, 0.1);
	EXPECT_EQ(game_scene_next, GAME_SCENE_TITLE);
	frame();
	EXPECT_EQ(game_scene_current, GAME_SCENE_TITLE);
	EXPECT_EQ(sfx_music->mode.load(), (uint32_t)MUSIC_MODE_RANDOM);
}

TEST_F(Front, SelectOrStartOpensTheMainMenu) {
	for (int32_t key : {FRONT_KEY_SELECT, FRONT_KEY_START}) {
		SCOPED_TRACE(key);
		enter_screen(GAME_SCENE_TITLE);
		frame({FRONT_KEY_BACK});
		frame({FRONT_KEY_ESCAPE});
		EXPECT_EQ(game_scene_next, GAME_SCENE_NONE);
		std::vector<uint32_t> sounds = frame({key});
		EXPECT_EQ(sounds, std::vector<uint32_t>{SFX_MENSLECT});
		EXPECT_EQ(game_scene_next, GAME_SCENE_MAIN_MENU);
		frame();
		EXPECT_EQ(game_scene_current, GAME_SCENE_MAIN_MENU);
	}
}

// The attract race's circuit, class and pilot come from the C library's
// generator in that order, after the music mode and the flag.
TEST_F(Front, IdleTimeOutStartsARandomSingleRace) {
	enter_screen(GAME_SCENE_TITLE);
	run_for(9.95);
	EXPECT_EQ(game_scene_next, GAME_SCENE_NONE);
	game_state.race_type = RACE_TYPE_TIME_TRIAL;
	srand(77);
	int32_t pilot = rand() % 8, circuit = rand() % 6, race_class = rand() % 2;
	srand(77);
	frame({}, 0.1);
	EXPECT_EQ(game_scene_next, GAME_SCENE_RACE);
	EXPECT_EQ(game_state.is_attract_mode, 1);
	EXPECT_EQ(title_shown_before, 1);
	EXPECT_EQ(game_state.pilot, pilot);
	EXPECT_EQ(game_state.circuit, circuit);
	EXPECT_EQ(game_state.race_class, race_class);
	EXPECT_EQ(game_state.race_type, RACE_TYPE_SINGLE);
	EXPECT_EQ(sfx_music->mode.load(), (uint32_t)MUSIC_MODE_RANDOM);
	game_scene_next = GAME_SCENE_NONE;

	// Once shown, 5 s; never the bonus circuit, always a single race.
	for (unsigned seed = 1; seed <= 24; seed++) {
		SCOPED_TRACE(seed);
		enter_screen(GAME_SCENE_TITLE);
		run_for(4.95);
		ASSERT_EQ(game_scene_next, GAME_SCENE_NONE);
		srand(seed);
		frame({}, 0.1);
		ASSERT_EQ(game_scene_next, GAME_SCENE_RACE);
		EXPECT_GE(game_state.circuit, 0);
		EXPECT_LT(game_state.circuit, 6);
		EXPECT_GE(game_state.pilot, 0);
		EXPECT_LT(game_state.pilot, GAME_PILOTS_MAX);
		EXPECT_GE(game_state.race_class, 0);
		EXPECT_LT(game_state.race_class, RACE_CLASSES_MAX);
		EXPECT_EQ(game_state.race_type, RACE_TYPE_SINGLE);
		game_scene_next = GAME_SCENE_NONE;
	}
}

// Select in the frame in which the idle time runs out: the race request
// comes later in the frame and wins.
TEST_F(Front, TimeOutInTheFrameOfSelectWins) {
	enter_screen(GAME_SCENE_TITLE);
	run_for(9.95);
	std::vector<uint32_t> sounds = frame({FRONT_KEY_SELECT}, 0.1);
	EXPECT_EQ(sounds, std::vector<uint32_t>{SFX_MENSLECT});
	EXPECT_EQ(game_scene_next, GAME_SCENE_RACE);
	frame();
	EXPECT_EQ(game_scene_current, GAME_SCENE_RACE);
	EXPECT_EQ(game_state.is_attract_mode, 1);
}

// The first attract race shows the credits and lasts 120 s, a later one
// without a page 30 s; each goes back to the title, which then waits 5 s.
TEST_F(Front, AttractRaceReturnsToTheTitle) {
	race_credits_shown = 0;
	enter_screen(GAME_SCENE_TITLE);
	for (int round = 0; round < 2; round++) {
		SCOPED_TRACE(round);
		run_for(title_shown_before ? 4.95 : 9.95);
		ASSERT_EQ(game_scene_next, GAME_SCENE_NONE);
		frame({}, 0.1);
		ASSERT_EQ(game_scene_next, GAME_SCENE_RACE);
		// Not the random credits page a later race may show.
		srand(round == 0 ? 1 : 2);
		frame();
		ASSERT_EQ(game_scene_current, GAME_SCENE_RACE);
		bool credits = race_menu != nullptr;
		EXPECT_EQ(credits, round == 0);
		double limit = credits ? 120 : 30;
		double start = system_time();
		while (game_scene_next == GAME_SCENE_NONE && system_time() - start < limit + 1) {
			frame({}, 0.1);
		}
		EXPECT_EQ(game_scene_next, GAME_SCENE_TITLE);
		EXPECT_NEAR(system_time() - start, limit, 0.15);
		render_screen_set(vec2i(UI_SCREEN_W, UI_SCREEN_H));
		frame();
		ASSERT_EQ(game_scene_current, GAME_SCENE_TITLE);
	}
}

// A glyph pixel of the fixture's small font: 0 neutral, 1 highlight, -1 none.
int press_enter_colour(void) {
	int32_t w = ui_text_width("PRESS ENTER", UI_SIZE_8);
	for (int x = UI_SCREEN_W / 2 - w / 2; x < UI_SCREEN_W / 2 + w / 2; x++) {
		ui_pixel_t p = ui_fixture_pixel(x, UI_SCREEN_H - 40 + 3);
		int green = ui_fixture_font_green(UI_SIZE_8);
		if (p.b >= 245 && abs(p.g - green) <= 3) {
			return 0;
		}
		if (p.b >= 18 && p.b <= 28 && abs(p.g - green * 2 * 98 / 255) <= 3) {
			return 1;
		}
	}
	return -1;
}

TEST_F(Front, PressEnterBlinksByFrameInTheEnhancedVersionOnly) {
	struct {
		uint8_t enhanced;
		std::vector<int> colours;
		const char *shot;
	} const cases[] = {
		{1, {0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 1, 0}, "front_title_enhanced"},
		{0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "front_title"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE((int)c.enhanced);
		launcher_enhanced = c.enhanced;
		title_blink_counter = 0;
		enter_screen(GAME_SCENE_TITLE);
		EXPECT_EQ(title_model != nullptr, c.enhanced == 1);
		frame();
		ui_fixture_screenshot(c.shot);
		EXPECT_GT(brightness(), 20.0) << "no title picture";

		uint16_t fonts[UI_SIZES_MAX];
		for (int i = 0; i < UI_SIZES_MAX; i++) {
			fonts[i] = ui_fonts[i].texture;
		}
		ui_fixture_fonts();
		title_blink_counter = 0;
		std::vector<int> seen;
		for (size_t i = 0; i < c.colours.size(); i++) {
			frame();
			seen.push_back(press_enter_colour());
		}
		for (int i = 0; i < UI_SIZES_MAX; i++) {
			ui_fonts[i].texture = fonts[i];
		}
		EXPECT_EQ(seen, c.colours);
	}
}

}  // namespace
