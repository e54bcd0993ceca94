// The in-game menus inside the running race scene on the generated data:
// the pause page and its confirm pages with the race's pause and quit
// rules, the music page playing what it names, and each result page in
// the real fonts and pictures, screenshots under <build>/artefacts/.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <string.h>

#include "input.h"
#include "korvane/camera.h"
#include "korvane/content.h"
#include "korvane/game.h"
#include "korvane/game_state.h"
#include "korvane/ingame_menus.h"
#include "korvane/main_menu.h"
#include "korvane/menu.h"
#include "korvane/race.h"
#include "korvane/save.h"
#include "korvane/sfx.h"
#include "korvane/ship.h"
#include "korvane/text_scroll.h"
#include "korvane/track.h"
#include "mem.h"
#include "platform.h"
#include "port/launcher.h"
#include "render.h"
#include "system.h"
#include "tests_common.h"

static const save_t save_at_start = save;

class IngameRace : public testing::Test {
protected:
	test_game_env_t env;
	bool ready = false;
	double now = 0;

	static void SetUpTestSuite() {
		test_platform_paths();
		platform_perf_frequency = SDL_GetPerformanceFrequency();
	}
	void SetUp() override {
		save = save_at_start;
		// A window of one of the launcher's sizes, which the race's screen
		// follows.
		if (!test_game_env_begin(&env, 640, 480)) {
			GTEST_SKIP() << "no display";
		}
		ready = true;
		system_init();
		save.shake_res_index = 3;
		now = test_race_state_begin(RACE_CLASS_ZENTAR, RACE_TYPE_SINGLE, 0);
	}
	void TearDown() override {
		if (ready) {
			system_cleanup();
			test_game_env_end(&env);
		}
	}
	// One frame of the main loop; the picture stays in the back buffer.
	void frame(double tick = 1.0 / 30.0) {
		test_game_frame(&now, tick);
	}
	void frames(int n) {
		for (int i = 0; i < n; i++) {
			frame();
		}
	}
	void press(int32_t button) {
		input_button_set(button, 1);
		frame();
		input_button_set(button, 0);
	}
	void enter_race(void) {
		game_request_scene(GAME_SCENE_RACE);
		frame();
		ASSERT_EQ(game_scene_current, GAME_SCENE_RACE);
		frames(5);
	}
	menu_page_t *top() { return &race_menu->pages[race_menu->index]; }
	ship_t *player() { return &game_state.ships[game_state.pilot]; }
};

// Bound by the game core's menu bindings.
static const int32_t BUTTON_UP = 82;
static const int32_t BUTTON_DOWN = 81;
static const int32_t BUTTON_LEFT = 80;
static const int32_t BUTTON_START = 40;   // return
static const int32_t BUTTON_QUIT = 41;    // escape
static const int32_t BUTTON_SELECT = 27;  // x

TEST_F(IngameRace, QuitWhilePausedResumesAtOnceEvenFromAConfirmPage) {
	enter_race();
	press(BUTTON_START);
	ASSERT_EQ(race_paused, 1);
	frame();
	ASSERT_NE(race_menu, nullptr);
	EXPECT_STREQ(top()->title, "PAUSED");
	test_window_screenshot("ingame_pause");
	// Down to "QUIT", open its confirm page.
	press(BUTTON_DOWN);
	press(BUTTON_DOWN);
	press(BUTTON_SELECT);
	EXPECT_STREQ(top()->subtitle, "WANT TO QUIT");
	frame();
	test_window_screenshot("ingame_pause_confirm_quit");
	vec3_t camera = game_state.camera.position;
	frames(5);
	EXPECT_EQ(game_state.camera.position.x, camera.x) << "nothing moves while paused";

	press(BUTTON_QUIT);
	EXPECT_EQ(race_paused, 0);
	EXPECT_EQ(race_menu, nullptr);
	EXPECT_EQ(game_scene_next, GAME_SCENE_NONE);
	frame();
	EXPECT_NE(game_state.camera.position.x, camera.x);
}

TEST_F(IngameRace, ThePauseConfirmPagesRestartOrLeaveTheRace) {
	enter_race();
	// "NO" on the quit page goes back to the pause page.
	press(BUTTON_START);
	frame();
	press(BUTTON_DOWN);
	press(BUTTON_DOWN);
	press(BUTTON_SELECT);
	press(BUTTON_SELECT);
	ASSERT_NE(race_menu, nullptr);
	EXPECT_EQ(race_menu->index, 0);
	EXPECT_STREQ(top()->title, "PAUSED");
	EXPECT_EQ(race_paused, 1);

	// "YES" on the restart page restarts the race unpaused, flying in.
	press(BUTTON_UP);
	press(BUTTON_SELECT);
	EXPECT_STREQ(top()->subtitle, "WANT TO RESTART");
	press(BUTTON_LEFT);
	press(BUTTON_SELECT);
	EXPECT_EQ(race_paused, 0);
	EXPECT_EQ(race_menu, nullptr);
	EXPECT_EQ(game_state.camera.update_func, camera_mode_fly_in);
	EXPECT_EQ(game_scene_next, GAME_SCENE_NONE);

	// "CONTINUE" resumes.
	frames(3);
	press(BUTTON_START);
	frame();
	press(BUTTON_SELECT);
	EXPECT_EQ(race_paused, 0);
	EXPECT_EQ(race_menu, nullptr);

	// "YES" on the quit page leads to the main menu.
	press(BUTTON_START);
	frame();
	press(BUTTON_DOWN);
	press(BUTTON_DOWN);
	press(BUTTON_SELECT);
	press(BUTTON_LEFT);
	press(BUTTON_SELECT);
	EXPECT_EQ(game_scene_next, GAME_SCENE_MAIN_MENU);
}

TEST_F(IngameRace, TheMusicPagePlaysTheTitleChosen) {
	for (int enhanced = 0; enhanced < 2; enhanced++) {
		launcher_enhanced = (uint8_t)enhanced;
		enter_race();
		press(BUTTON_START);
		frame();
		press(BUTTON_UP);  // wraps to "MUSIC"
		press(BUTTON_SELECT);
		ASSERT_STREQ(top()->title, "MUSIC");
		frame();
		if (enhanced) {
			test_window_screenshot("ingame_music");
		}
		int tracks = enhanced ? CONTENT_MUSIC_TRACKS_ENHANCED : CONTENT_MUSIC_TRACKS;
		EXPECT_EQ(top()->entries_len, tracks + 1);
		// The third title.
		press(BUTTON_DOWN);
		press(BUTTON_DOWN);
		press(BUTTON_SELECT);
		EXPECT_EQ(sfx_music->current_index, 2);
		EXPECT_EQ(sfx_music->mode.load(), (uint32_t)MUSIC_MODE_LOOP);
		// "RANDOM", last on the page.
		press(BUTTON_UP);
		press(BUTTON_UP);
		press(BUTTON_UP);
		press(BUTTON_SELECT);
		EXPECT_EQ(sfx_music->mode.load(), (uint32_t)MUSIC_MODE_RANDOM);
		EXPECT_GE(sfx_music->current_index, 0);
		EXPECT_LT(sfx_music->current_index, tracks);
		press(BUTTON_QUIT);
		EXPECT_EQ(race_paused, 0);
	}
	launcher_enhanced = 1;
}

// A championship race's results one page after the other, as the player
// sees them over the running race.
TEST_F(IngameRace, TheResultPagesOfAChampionshipRace) {
	game_state.race_type = RACE_TYPE_CHAMPIONSHIP;
	game_state.circuit = 1;
	enter_race();
	ship_t *ship = player();
	game_state.lap_times[game_state.pilot][0] = 41.7f;
	game_state.lap_times[game_state.pilot][1] = 40.2f;
	game_state.lap_times[game_state.pilot][2] = 40.9f;
	ship->race_position = 2;
	for (int i = 0; i < GAME_PILOTS_MAX; i++) {
		game_state.race_ranks[i].pilot = (uint16_t)((i + 7) % 8);
	}
	race_end();
	ASSERT_TRUE(game_state.is_new_race_record);
	frames(3);
	EXPECT_STREQ(top()->title, "CONGRATULATIONS");
	test_window_screenshot("ingame_race_end");
	press(BUTTON_SELECT);
	frame();
	EXPECT_STREQ(top()->title, "RACE POINTS");
	test_window_screenshot("ingame_race_points_real");
	press(BUTTON_SELECT);
	frame();
	EXPECT_STREQ(top()->title, "CHAMPIONSHIP TABLE");
	test_window_screenshot("ingame_championship_table_real");
	press(BUTTON_SELECT);
	frame();
	EXPECT_STREQ(top()->title, "HALL OF FAME");
	// Type "KV" over the stored name.
	strcpy(ingame_state.hof_name, "");
	ingame_state.hof_cursor = 10;
	press(BUTTON_SELECT);
	for (int i = 0; i < 11; i++) {
		press(BUTTON_UP);
	}
	press(BUTTON_SELECT);
	frame();
	EXPECT_STREQ(ingame_state.hof_name, "KV");
	test_window_screenshot("ingame_hall_of_fame_real");
	// From V (21) down past A round to the end choice.
	for (int i = 0; i < 22; i++) {
		press(BUTTON_DOWN);
	}
	EXPECT_EQ(ingame_state.hof_cursor, INGAME_HOF_END);
	frame();
	test_window_screenshot("ingame_hall_of_fame_end_choice");
	press(BUTTON_SELECT);
	frame();
	const highscores_t *h = &save.highscores[game_state.race_class][1][game_state.highscore_tab];
	EXPECT_STREQ(h->entries[0].name, "KV");
	EXPECT_FLOAT_EQ(h->entries[0].time, 41.7f + 40.2f + 40.9f);
	EXPECT_EQ(game_scene_next, GAME_SCENE_RACE);
	EXPECT_EQ(game_state.circuit, 2);
}

TEST_F(IngameRace, TheResultPagesOfAFailedRaceAndTheGameOver) {
	game_state.race_type = RACE_TYPE_CHAMPIONSHIP;
	game_state.lives = 1;
	enter_race();
	game_state.lap_times[game_state.pilot][0] = 90;
	game_state.lap_times[game_state.pilot][1] = 90;
	game_state.lap_times[game_state.pilot][2] = 90;
	player()->race_position = 6;
	race_end();
	frames(3);
	EXPECT_STREQ(top()->title, "FAILED TO QUALIFY");
	test_window_screenshot("ingame_failed_to_qualify");
	press(BUTTON_SELECT);
	frame();
	EXPECT_STREQ(top()->title, "CONTINUE QUALIFYING OR QUIT");
	EXPECT_EQ(top()->index, 0);
	test_window_screenshot("ingame_qualify");
	press(BUTTON_SELECT);
	frame();
	ASSERT_NE(race_menu, nullptr);
	EXPECT_STREQ(top()->title, "GAME OVER");
	test_window_screenshot("ingame_game_over");
	press(BUTTON_START);
	EXPECT_EQ(game_scene_next, GAME_SCENE_MAIN_MENU);
}

TEST_F(IngameRace, ASingleRaceEndsOnRestartOrQuit) {
	enter_race();
	game_state.lap_times[game_state.pilot][0] = 200;
	game_state.lap_times[game_state.pilot][1] = 200;
	game_state.lap_times[game_state.pilot][2] = 200;
	race_end();
	ASSERT_FALSE(game_state.is_new_race_record);
	press(BUTTON_SELECT);
	frame();
	EXPECT_STREQ(top()->subtitle, "RESTART RACE");
	test_window_screenshot("ingame_restart_race");
	// "QUIT" is selected: the main menu.
	press(BUTTON_SELECT);
	EXPECT_EQ(game_scene_next, GAME_SCENE_MAIN_MENU);
}

TEST_F(IngameRace, TheCreditsRiseOverTheAttractRace) {
	game_state.is_attract_mode = 1;
	race_credits_shown = 0;
	game_request_scene(GAME_SCENE_RACE);
	frame();
	ASSERT_NE(race_menu, nullptr);
	for (int i = 0; i < 30 * 6; i++) {
		frame();
	}
	test_window_screenshot("ingame_credits");
	for (int i = 0; i < 30 * 10; i++) {
		frame();
	}
	test_window_screenshot("ingame_credits_later");
	race_end_text = RACE_END_TEXT_GAME_COMPLETE;
	race_menu = ingame_menus_text_scroll(text_scroll_championship_end[race_end_text], race_end_text_lines[race_end_text]);
	for (int i = 0; i < 30 * 7; i++) {
		frame();
	}
	test_window_screenshot("ingame_championship_end");
}
