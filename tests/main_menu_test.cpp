// The main menu scene on the generated data folder under Xvfb: the first
// page, the race set-up chain with its titles, entries and layouts, the
// locked faster class and bonus circuit, the championship's start, the
// plain version, the team voices, and the abort on a model file with too
// few objects.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <algorithm>
#include <filesystem>
#include <string.h>
#include <string>
#include <vector>

#include "flavour.h"
#include "input.h"
#include "korvane/content.h"
#include "korvane/game.h"
#include "korvane/game_state.h"
#include "korvane/main_menu.h"
#include "korvane/menu.h"
#include "korvane/save.h"
#include "korvane/sfx.h"
#include "korvane/ui.h"
#include "mem.h"
#include "platform.h"
#include "port/launcher.h"
#include "render.h"
#include "ship_pilot_fixture.h"
#include "system.h"
#include "tests_common.h"
#include "writers/writers.h"

namespace {

// The save as the program starts with it: everything unlocked.
const save_t save_at_start = save;

// Bound by the game core's menu bindings.
const int32_t BUTTON_UP = 82;
const int32_t BUTTON_DOWN = 81;
const int32_t BUTTON_BACK = 42;
const int32_t BUTTON_SELECT = 27;

class MainMenu : public testing::Test {
protected:
	test_game_env_t env;
	bool ready = false;
	double now = 0;
	uint8_t enhanced = 0;
	uint8_t audio_core = 0;
	sfx_t *saved_nodes = nullptr;
	sfx_source_t *saved_sources = nullptr;
	int32_t saved_sources_len = 0;

	static void SetUpTestSuite() {
		GTEST_FLAG_SET(death_test_style, "threadsafe");
		test_platform_paths();
		platform_perf_frequency = SDL_GetPerformanceFrequency();
	}
	void SetUp() override {
		save = save_at_start;
		enhanced = launcher_enhanced;
		audio_core = launcher_audio_core;
		if (!test_game_env_begin(&env)) {
			GTEST_SKIP() << "no display";
		}
		ready = true;
		system_init();
		saved_nodes = sfx_nodes;
		saved_sources = sfx_sources;
		saved_sources_len = sfx_sources_len;
		pilot_sfx_setup();
		game_scene_next = GAME_SCENE_NONE;
		save.is_dirty = 0;
		save.fullscreen = 0;
		game_sequel_levels = 0;
		now = platform_clock();
		system_clock_step(now);
	}
	void TearDown() override {
		if (ready) {
			game_sequel_levels = 0;
			system_cleanup();
			sfx_nodes = saved_nodes;
			sfx_sources = saved_sources;
			sfx_sources_len = saved_sources_len;
			test_game_env_end(&env);
		}
		launcher_enhanced = enhanced;
		launcher_audio_core = audio_core;
		save = save_at_start;
	}

	void clear_sounds() {
		for (sfx_t &n : pilot_nodes) {
			n.flags.store(0);
			n.source.store(0);
		}
	}
	// Ids of the nodes that the sounds since the last clear took: a
	// one-shot sound of the mixer engine stays flagged playing in its node,
	// the WAV engine's leaves its id in the node it takes.
	std::vector<uint32_t> sounds(bool flagged_only = true) {
		std::vector<uint32_t> ids;
		for (sfx_t &n : pilot_nodes) {
			uint32_t f = n.flags.load();
			if ((flagged_only ? (f & SFX_PLAYING) != 0 : n.source.load() != 0) && !(f & SFX_RESERVED)) {
				ids.push_back(n.source.load());
			}
		}
		return ids;
	}

	void frame(double tick = 1.0 / 60.0) {
		test_game_frame(&now, tick);
	}
	void press(int32_t button) {
		input_button_set(button, 1);
		frame();
		input_button_set(button, 0);
	}
	// Into the main menu scene, on its first page.
	void enter() {
		game_request_scene(GAME_SCENE_MAIN_MENU);
		frame();
		ASSERT_EQ(game_scene_current, GAME_SCENE_MAIN_MENU);
		ASSERT_EQ(menu()->index, 0);
		clear_sounds();
	}
	menu_t *menu() { return main_menu_assets.menu; }
	menu_page_t *top() { return &menu()->pages[menu()->index]; }
	std::string title() { return top()->title; }
	std::vector<std::string> texts() {
		std::vector<std::string> t;
		for (int32_t i = 0; i < top()->entries_len; i++) {
			t.push_back(top()->entries[i].text);
		}
		return t;
	}
	std::vector<int32_t> data() {
		std::vector<int32_t> d;
		for (int32_t i = 0; i < top()->entries_len; i++) {
			d.push_back(top()->entries[i].data);
		}
		return d;
	}
	// Moves the selection down n times and selects.
	void choose(int32_t n) {
		for (int32_t i = 0; i < n; i++) {
			press(BUTTON_DOWN);
		}
		press(BUTTON_SELECT);
	}
	// The set-up layout: title near the top, entries near the bottom.
	void expect_set_up_layout(int32_t items_y) {
		SCOPED_TRACE(title());
		EXPECT_TRUE(top()->layout_flags & MENU_LAYOUT_EXPLICIT);
		EXPECT_EQ(top()->title_pos.x, 0);
		EXPECT_EQ(top()->title_pos.y, 30);
		EXPECT_EQ(top()->title_anchor, UI_ANCHOR_CENTER | UI_ANCHOR_TOP);
		EXPECT_EQ(top()->items_pos.x, 0);
		EXPECT_EQ(top()->items_pos.y, items_y);
		EXPECT_EQ(top()->items_anchor, UI_ANCHOR_CENTER | UI_ANCHOR_BOTTOM);
		EXPECT_EQ(menu_show_back_hint, 1);
	}
};

TEST_F(MainMenu, TheFirstPageOffersTheGameTheOptionsAndTheQuitPage) {
	for (uint8_t e : {1, 0}) {
		SCOPED_TRACE(e ? "enhanced" : "plain");
		launcher_enhanced = e;
		main_menu_ship_index = 5;
		enter();
		EXPECT_EQ(title(), "OPTIONS");
		EXPECT_EQ(texts(), (std::vector<std::string>{"START GAME", "OPTIONS", "QUIT TO AMIGADOS"}));
		EXPECT_EQ(data(), e ? (std::vector<int32_t>{5, 8, 9}) : (std::vector<int32_t>{0, 1, 2}));
		EXPECT_EQ(top()->draw_func, e ? main_menu_draw_start_enhanced : main_menu_draw_start);
		EXPECT_EQ(top()->layout_flags, MENU_LAYOUT_CENTRED | MENU_LAYOUT_EXPLICIT);
		EXPECT_EQ(top()->title_anchor, UI_ANCHOR_CENTER | UI_ANCHOR_TOP);
		EXPECT_EQ(top()->items_anchor, UI_ANCHOR_CENTER | UI_ANCHOR_BOTTOM);
		EXPECT_EQ(top()->items_pos.y, -110);
		EXPECT_EQ(menu_show_back_hint, 0);
		EXPECT_EQ(game_state.is_attract_mode, 0);
		// The options entry leads to the options page, the quit entry to the
		// question whether to quit.
		press(BUTTON_DOWN);
		press(BUTTON_SELECT);
		EXPECT_EQ(title(), "OPTIONS");
		EXPECT_EQ(menu()->index, 1);
		press(BUTTON_BACK);
		press(BUTTON_DOWN);
		press(BUTTON_SELECT);
		EXPECT_EQ(title(), "ARE YOU SURE YOU");
	}
	main_menu_ship_index = 0;
}

// Every page of the chain for a single race on each set: titles, entries
// and their data, layout and the back hint, and what each choice sets.
TEST_F(MainMenu, TheSetUpChainOfASingleRaceOnEachSet) {
	for (int32_t set = 0; set < 2; set++) {
		SCOPED_TRACE(set ? "second set" : "first set");
		launcher_enhanced = 1;
		enter();
		press(BUTTON_SELECT);
		EXPECT_EQ(title(), "SELECT KORVANE CORE LEVELS");
		EXPECT_EQ(texts(), (std::vector<std::string>{"KORVANE 1995 LEVELS", "KORVANE 3051 LEVELS"}));
		EXPECT_EQ(data(), (std::vector<int32_t>{0, 1}));
		// Pushed with the default layout; its drawing sets the shared one.
		frame();
		expect_set_up_layout(-110);

		choose(set);
		EXPECT_EQ(game_sequel_levels, set);
		EXPECT_EQ(title(), "SELECT RACING CLASS");
		EXPECT_EQ(texts(), (std::vector<std::string>{content_class_names[0], content_class_names[1]}));
		frame();
		expect_set_up_layout(-110);

		choose(1);
		EXPECT_EQ(game_state.race_class, 1);
		EXPECT_EQ(title(), "SELECT RACE TYPE");
		EXPECT_EQ(texts(), (std::vector<std::string>{"CHAMPIONSHIP RACE", "SINGLE RACE", "TIME TRIAL"}));
		EXPECT_EQ(data(), (std::vector<int32_t>{0, 1, 2}));
		expect_set_up_layout(-110);

		choose(1);
		EXPECT_EQ(game_state.race_type, RACE_TYPE_SINGLE);
		EXPECT_EQ(game_state.highscore_tab, HIGHSCORE_TAB_RACE);
		EXPECT_EQ(title(), "SELECT YOUR TEAM");
		std::vector<std::string> teams;
		for (int32_t i = 0; i < CONTENT_TEAMS; i++) {
			teams.push_back(content_teams[i].name);
		}
		EXPECT_EQ(texts(), teams);
		EXPECT_EQ(data(), (std::vector<int32_t>{0, 1, 2, 3}));
		expect_set_up_layout(-110);

		choose(3);
		EXPECT_EQ(game_state.team, 3);
		EXPECT_EQ(title(), "CHOOSE YOUR PILOT");
		const team_t *team = &content_teams[3];
		EXPECT_EQ(texts(), (std::vector<std::string>{content_pilots[team->pilots[0]].name, content_pilots[team->pilots[1]].name}));
		EXPECT_EQ(data(), (std::vector<int32_t>{team->pilots[0], team->pilots[1]}));
		expect_set_up_layout(-110);

		game_state.lives = 1;
		choose(1);
		EXPECT_EQ(game_state.pilot, team->pilots[1]);
		EXPECT_EQ(title(), set ? "SELECT KORVANE 3051 RACING CIRCUT" : "SELECT KORVANE 1995 RACING CIRCUT");
		EXPECT_EQ(top()->draw_func, set ? main_menu_draw_sequel_circuit : main_menu_draw_circuit);
		expect_set_up_layout(-100);
		const circuit_t *circuits = set ? content_circuits_sequel : content_circuits;
		std::vector<std::string> names;
		for (int32_t i = 0; i < (set ? CONTENT_CIRCUITS_SEQUEL : CONTENT_CIRCUITS); i++) {
			names.push_back(circuits[i].name);
		}
		EXPECT_EQ(texts(), names);
		EXPECT_EQ(game_scene_next, GAME_SCENE_NONE);

		choose(2);
		EXPECT_EQ(game_state.circuit, 2);
		EXPECT_EQ(game_scene_next, GAME_SCENE_RACE);
		// No championship reset for a single race.
		EXPECT_EQ(game_state.lives, 1);
		game_scene_next = GAME_SCENE_NONE;
	}
}

TEST_F(MainMenu, RaceTypesSetTheHighscoreTab) {
	const struct {
		int32_t race_type;
		int32_t tab;
	} rows[] = {{RACE_TYPE_CHAMPIONSHIP, HIGHSCORE_TAB_RACE}, {RACE_TYPE_SINGLE, HIGHSCORE_TAB_RACE}, {RACE_TYPE_TIME_TRIAL, HIGHSCORE_TAB_TIME_TRIAL}};
	enter();
	for (auto &row : rows) {
		game_state.highscore_tab = -1;
		main_menu_select_race_type(menu(), row.race_type);
		EXPECT_EQ(game_state.race_type, row.race_type);
		EXPECT_EQ(game_state.highscore_tab, row.tab) << row.race_type;
		EXPECT_EQ(title(), "SELECT YOUR TEAM");
		menu_pop(menu());
	}
}

TEST_F(MainMenu, TheLockedFasterClassStaysOnItsPageAndSaysSo) {
	save.has_faster_class = 0;
	enter();
	press(BUTTON_SELECT);
	press(BUTTON_SELECT);
	ASSERT_EQ(title(), "SELECT RACING CLASS");
	game_state.race_class = 0;
	press(BUTTON_DOWN);
	clear_sounds();
	press(BUTTON_SELECT);
	EXPECT_EQ(title(), "SELECT RACING CLASS");
	EXPECT_EQ(game_state.race_class, 0);
	EXPECT_EQ(sounds(), std::vector<uint32_t>{MENU_SOUND_SELECT});

	// Unlocked, the same choice goes on.
	save.has_faster_class = 1;
	press(BUTTON_SELECT);
	EXPECT_EQ(title(), "SELECT RACE TYPE");
	EXPECT_EQ(game_state.race_class, 1);
}

TEST_F(MainMenu, TheBonusCircuitIsOfferedLastOnceUnlocked) {
	enter();
	game_state.race_type = RACE_TYPE_SINGLE;
	for (int32_t unlocked : {0, 1}) {
		save.has_bonus_circuit = unlocked;
		game_sequel_levels = 0;
		main_menu_select_pilot(menu(), 0);
		EXPECT_EQ(data(), unlocked ? (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}) : (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
		EXPECT_EQ(texts().back(), unlocked ? content_circuits[6].name : content_circuits[5].name);
		menu_pop(menu());
		// The second set has no bonus circuit: all eight either way.
		game_sequel_levels = 1;
		main_menu_select_pilot(menu(), 0);
		EXPECT_EQ(data(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
		menu_pop(menu());
	}
}

TEST_F(MainMenu, AChampionshipStartsOnTheFirstCircuitWithAFreshTable) {
	enter();
	game_state.race_type = RACE_TYPE_CHAMPIONSHIP;
	game_state.circuit = 4;
	game_state.lives = 1;
	for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
		game_state.championship_ranks[i].pilot = GAME_PILOTS_MAX - 1 - i;
		game_state.championship_ranks[i].points = 10 * i;
	}
	int32_t index = menu()->index;
	main_menu_select_pilot(menu(), 6);
	EXPECT_EQ(menu()->index, index);
	EXPECT_EQ(game_state.pilot, 6);
	EXPECT_EQ(game_state.circuit, 0);
	EXPECT_EQ(game_state.lives, 3);
	for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
		EXPECT_EQ(game_state.championship_ranks[i].pilot, i);
		EXPECT_EQ(game_state.championship_ranks[i].points, 0);
	}
	EXPECT_EQ(game_scene_next, GAME_SCENE_RACE);
	game_scene_next = GAME_SCENE_NONE;
}

TEST_F(MainMenu, ThePlainVersionGoesStraightToTheClassesAndKeepsTheSet) {
	launcher_enhanced = 0;
	for (uint8_t set : {0, 1}) {
		game_sequel_levels = set;
		enter();
		press(BUTTON_SELECT);
		EXPECT_EQ(title(), "SELECT RACING CLASS");
		EXPECT_EQ(game_sequel_levels, set);
	}
}

TEST_F(MainMenu, LevelsChoicesSetAndClearTheSecondSet) {
	enter();
	press(BUTTON_SELECT);
	choose(1);
	EXPECT_EQ(game_sequel_levels, 1);
	press(BUTTON_BACK);
	ASSERT_EQ(title(), "SELECT KORVANE CORE LEVELS");
	press(BUTTON_UP);
	press(BUTTON_SELECT);
	EXPECT_EQ(game_sequel_levels, 0);
	// Any other value leaves it.
	game_sequel_levels = 1;
	main_menu_select_levels(menu(), 2);
	EXPECT_EQ(game_sequel_levels, 1);
	EXPECT_EQ(title(), "SELECT RACING CLASS");
}

// The team voices play only in the enhanced version with the WAV engine.
TEST_F(MainMenu, TeamVoicesWithTheEnhancedVersionAndTheWavEngineOnly) {
	const struct {
		uint8_t enhanced;
		uint8_t core;
		int32_t team;
		uint32_t voice;  // 0: none
	} rows[] = {
		{1, 0, 0, 31}, {1, 0, 1, 32}, {1, 0, 2, 34}, {1, 0, 3, 33},
		{0, 0, 2, 0}, {1, 1, 2, 0}, {0, 1, 3, 0},
	};
	enter();
	for (auto &row : rows) {
		launcher_enhanced = row.enhanced;
		launcher_audio_core = row.core;
		clear_sounds();
		main_menu_select_team(menu(), row.team);
		launcher_audio_core = 1;
		EXPECT_EQ(title(), "CHOOSE YOUR PILOT");
		std::vector<uint32_t> taken = sounds(false);
		std::vector<uint32_t> want;
		if (row.voice) {
			want.push_back(row.voice);
		}
		EXPECT_EQ(taken, want) << "enhanced " << (int)row.enhanced << " core " << (int)row.core << " team " << row.team;
		menu_pop(menu());
	}
}

// Pixels of the back buffer that are not black in a rectangle (x, y from
// the top left).
static int lit_pixels(int x0, int y0, int x1, int y1) {
	std::vector<uint8_t> px((size_t)320 * 240 * 4);
	glReadBuffer(GL_BACK);
	glReadPixels(0, 0, 320, 240, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
	int n = 0;
	for (int y = y0; y < y1; y++) {
		for (int x = x0; x < x1; x++) {
			const uint8_t *p = &px[((size_t)(239 - y) * 320 + x) * 4];
			n += (p[0] | p[1] | p[2]) != 0;
		}
	}
	return n;
}

// The plain version's circuit page shows the HD preview in its own smaller
// frame, 128 x 74 from (-64, -62) off the centre, for every circuit of the
// first set; the second set's page shows nothing there. Drawn alone, on a
// screen the size of the window.
TEST_F(MainMenu, ThePlainVersionsCircuitPagesShowTheirPreviewsInTheSmallFrame) {
	launcher_enhanced = 0;
	enter();
	ui_scale_set(1);
	for (uint8_t set : {0, 1}) {
		for (int32_t i = 0; i < (set ? CONTENT_CIRCUITS_SEQUEL : CONTENT_CIRCUITS); i++) {
			render_frame_begin();
			render_screen_set(vec2i(320, 240));
			if (set) {
				main_menu_draw_sequel_circuit(menu(), i);
			} else {
				main_menu_draw_circuit(menu(), i);
			}
			render_frame_end();
			int inside = lit_pixels(160 - 64 + 2, 120 - 62 + 2, 160 + 64 - 2, 120 + 12 - 2);
			int all = lit_pixels(0, 0, 320, 240);
			if (set) {
				EXPECT_EQ(all, 0) << "circuit " << i;
			} else {
				EXPECT_GT(inside, 124 * 70 * 95 / 100) << "circuit " << i;
				EXPECT_LE(all, 128 * 74) << "circuit " << i;
			}
		}
	}
}

// Every page's model show puts its model on the screen for every entry,
// in both sets: no missing model, none out of sight. Drawn alone, on a
// screen the size of the window.
TEST_F(MainMenu, EveryModelShowIsOnTheScreen) {
	enter();
	ui_scale_set(1);
	const struct {
		const char *page;
		menu_func_t draw;
		int32_t first, last;  // entry data
	} rows[] = {
		{"start", main_menu_draw_start, 0, 2},
		{"start enhanced", main_menu_draw_start_enhanced, 0, 9},
		{"levels", main_menu_draw_levels, 0, 1},
		{"class", main_menu_draw_class, 0, 1},
		{"race type", main_menu_draw_race_type, 0, 2},
		{"team", main_menu_draw_team, 0, 3},
		{"pilot", main_menu_draw_pilot, 0, 7},
		{"second-set circuit", main_menu_draw_sequel_circuit, 0, 7},
	};
	main_menu_ship_x = 0;
	for (uint8_t set : {0, 1}) {
		game_sequel_levels = set;
		for (auto &row : rows) {
			for (int32_t d = row.first; d <= row.last; d++) {
				render_frame_begin();
				render_screen_set(vec2i(320, 240));
				row.draw(menu(), d);
				render_frame_end();
				EXPECT_GT(lit_pixels(0, 0, 320, 240), 200)
					<< row.page << " entry " << d << (set ? " second set" : " first set");
			}
		}
	}
	game_sequel_levels = 0;
}

// The second set's circuit models turn about the upright at eye level on
// their page: each must stand up far enough to show its outline, not lie
// flat and be seen edge on.
TEST_F(MainMenu, TheSecondSetsCircuitModelsStandUpToTheViewer) {
	enter();
	for (int32_t i = 0; i < CONTENT_CIRCUITS_SEQUEL; i++) {
		const object_t *o = main_menu_assets.sequel_circuit_models[i];
		ASSERT_NE(o, nullptr);
		ASSERT_GT(o->vertices_len, 0);
		vec3_t lo = o->vertices[0], hi = o->vertices[0];
		for (int32_t v = 0; v < o->vertices_len; v++) {
			lo = vec3(fminf(lo.x, o->vertices[v].x), fminf(lo.y, o->vertices[v].y), fminf(lo.z, o->vertices[v].z));
			hi = vec3(fmaxf(hi.x, o->vertices[v].x), fmaxf(hi.y, o->vertices[v].y), fmaxf(hi.z, o->vertices[v].z));
		}
		EXPECT_GT(hi.y - lo.y, 0.4f * fmaxf(hi.x - lo.x, hi.z - lo.z)) << "circuit " << i;
	}
}

// Seconds from the cycle time to a moment just inside the next slow-blink
// window (which opens at every whole 3 s).
static double seconds_to_slow_blink(void) {
	double t = fmod(system_cycle_time() + 60.0, 3.0);
	return 3.0 - t + 0.001;
}

// The carousel ship slides in at 100 units a frame, waits at the centre
// until a frame falls into the slow blink, slides out, and the next ship
// record follows, 7 wrapping to 0.
TEST_F(MainMenu, TheCarouselShipWaitsAtTheCentreForTheSlowBlink) {
	enter();
	// Start just after a window, so that the frames below miss the next.
	while (seconds_to_slow_blink() > 0.05) {
		frame(std::min(0.05, seconds_to_slow_blink() - 0.02));
	}
	frame(seconds_to_slow_blink() + 0.01);
	ASSERT_FALSE(main_menu_blink_slow());
	main_menu_ship_x = -1600;
	main_menu_ship_index = 7;
	main_menu_ship_wait = 0;
	for (int32_t i = 1; i <= 16; i++) {
		frame();
		EXPECT_EQ(main_menu_ship_x, -1600 + 100 * i);
	}
	EXPECT_EQ(main_menu_ship_wait, 1);
	// A second of frames outside the window: it stays.
	for (int32_t i = 0; i < 60; i++) {
		frame();
		ASSERT_FALSE(main_menu_blink_slow());
		EXPECT_EQ(main_menu_ship_x, 0);
	}
	// Up to the window in frames that stay out of it, then one frame in it.
	while (seconds_to_slow_blink() > 0.05) {
		frame(std::min(0.04, seconds_to_slow_blink() - 0.01));
		EXPECT_EQ(main_menu_ship_x, 0);
	}
	frame(seconds_to_slow_blink());
	ASSERT_TRUE(main_menu_blink_slow());
	EXPECT_EQ(main_menu_ship_x, 100);
	EXPECT_EQ(main_menu_ship_wait, 0);
	for (int32_t i = 0; i < 15; i++) {
		frame();
	}
	EXPECT_EQ(main_menu_ship_x, 1600);
	EXPECT_EQ(main_menu_ship_index, 7);
	frame();
	EXPECT_EQ(main_menu_ship_x, -1600);
	EXPECT_EQ(main_menu_ship_index, 0);
	main_menu_ship_x = 0;
	main_menu_ship_wait = 0;
}

// The decoration slides 10 units in frames that fall into the fast blink
// only, passes 0 without stopping, and at 5800 starts again from -5800
// with the other model.
TEST_F(MainMenu, TheDecorationSlidesInBlinkFramesAndSwapsModelsAtItsEnd) {
	enter();
	main_menu_deco_x = -20;
	main_menu_deco_index = 0;
	int32_t expected = -20;
	for (int32_t i = 0; i < 40; i++) {
		// Frames 1/40 s apart fall in and out of the 1/15 s blink cycle.
		frame(1.0 / 40.0);
		if (main_menu_blink()) {
			expected += 10;
		}
		ASSERT_EQ(main_menu_deco_x, expected) << i;
	}
	EXPECT_GT(expected, 0);
	EXPECT_LT(expected, 40 * 10);
	main_menu_deco_x = 5800;
	for (int32_t i = 0; i < 10 && main_menu_deco_x == 5800; i++) {
		frame(1.0 / 40.0);
	}
	EXPECT_EQ(main_menu_deco_x, -5800);
	EXPECT_EQ(main_menu_deco_index, 1);
	main_menu_deco_x = -5800;
	main_menu_deco_index = 0;
}

using MainMenuDeathTest = MainMenu;

// A models file with nine objects where ten are taken.
TEST_F(MainMenuDeathTest, AModelFileWithTooFewObjectsAborts) {
	std::vector<prm_write_object_t> objects(9);
	for (size_t i = 0; i < objects.size(); i++) {
		objects[i].name = "PART" + std::to_string(i);
		objects[i].vertices = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}};
		objects[i].normals = {{0, -4096, 0}};
		prm_write_primitive_t tri = {};
		tri.type = 1;  // flat triangle
		tri.vertices[1] = 1;
		tri.vertices[2] = 2;
		tri.colours[0][0] = 200;
		objects[i].primitives = {tri};
	}
	bytes_t file = prm_write(objects);
	std::string path = env.data + "korvane/Levels-Korvane3051/JULIE.PRM";
	FILE *f = fopen(path.c_str(), "wb");
	ASSERT_NE(f, nullptr);
	ASSERT_EQ(fwrite(file.data(), 1, file.size(), f), file.size());
	fclose(f);
	EXPECT_EXIT(enter(), testing::ExitedWithCode(1), "expected 10 models got 9");
}

}  // namespace
