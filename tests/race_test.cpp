#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <algorithm>
#include <filesystem>
#include <math.h>
#include <string.h>
#include <string>
#include <vector>

#include "flavour.h"
#include "korvane/camera.h"
#include "korvane/content.h"
#include "korvane/droid.h"
#include "korvane/game.h"
#include "korvane/game_state.h"
#include "korvane/ingame_menus.h"
#include "korvane/main_menu.h"
#include "korvane/race.h"
#include "korvane/save.h"
#include "korvane/ship.h"
#include "korvane/ship_ai.h"
#include "korvane/ship_player.h"
#include "korvane/sfx.h"
#include "korvane/track.h"
#include "korvane/weapon.h"
#include "input.h"
#include "mem.h"
#include "platform.h"
#include "port/launcher.h"
#include "port/wav_engine.h"
#include "render.h"
#include "system.h"
#include "tests_common.h"
#include "writers/writers.h"

// The save as the program starts with it: its defaults.
static const save_t save_at_start = save;

// The end of a race and the championship, worked on the game state and
// the save alone: no circuit is loaded.
class RaceEnd : public testing::Test {
protected:
	void *mark;

	void SetUp() override {
		mark = mem_hunk_mark();
		test_ingame_menu_without_portrait();
		game_state = game_state_t{};
		save = save_at_start;
		save.is_dirty = 0;
		game_sequel_levels = 0;
		game_scene_next = GAME_SCENE_NONE;
		race_menu = nullptr;
		race_menu_undimmed = 0;
		race_end_text = RACE_END_TEXT_NONE;
		game_state.pilot = 3;
		game_state.race_class = RACE_CLASS_ZENTAR;
		game_state.race_type = RACE_TYPE_SINGLE;
		game_state.highscore_tab = HIGHSCORE_TAB_RACE;
		game_state.circuit = 2;
		game_championship_reset();
		for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
			game_state.race_ranks[i].pilot = (uint16_t)i;
		}
		set_records(100, 200);
		player()->flags = SHIP_RACING | SHIP_VIEW_INTERNAL;
		player()->race_position = 2;
	}
	void TearDown() override {
		game_scene_next = GAME_SCENE_NONE;
		game_sequel_levels = 0;
		save = save_at_start;
		mem_hunk_release(mark);
	}

	ship_t *player() { return &game_state.ships[game_state.pilot]; }

	// Every block of the save: the lap record and five times from first up.
	void set_records(float lap, float first) {
		for (auto &by_class : save.highscores) {
			for (auto &by_circuit : by_class) {
				for (auto &h : by_circuit) {
					h.lap_record = lap;
					for (int32_t i = 0; i < HIGHSCORES_ENTRIES; i++) {
						memcpy(h.entries[i].name, "ABC", 4);
						h.entries[i].time = first + 10.0f * (float)i;
					}
				}
			}
		}
	}
	highscores_t *block() { return &save.highscores[game_state.race_class][game_state.circuit][game_state.highscore_tab]; }
	void laps(float a, float b, float c) {
		game_state.lap_times[game_state.pilot][0] = a;
		game_state.lap_times[game_state.pilot][1] = b;
		game_state.lap_times[game_state.pilot][2] = c;
	}
};

TEST_F(RaceEnd, HandsTheShipToTheComputerPilotAndOpensTheEndPage) {
	laps(31, 32, 33);
	race_end();
	EXPECT_FALSE(player()->flags & SHIP_RACING);
	EXPECT_TRUE(player()->flags & SHIP_VIEW_INTERNAL);  // the chooser clears it when it runs
	EXPECT_FLOAT_EQ(player()->speed, 3160);
	EXPECT_FLOAT_EQ(player()->pilot_acceleration, 32);
	EXPECT_FLOAT_EQ(player()->pilot_target_speed, 3160);
	EXPECT_EQ(game_state.race_position, 2);
	EXPECT_EQ(game_state.camera.update_func, camera_mode_attract_pick);
	ASSERT_NE(race_menu, nullptr);
}

TEST_F(RaceEnd, BestLapAndRaceTime) {
	struct {
		float l0, l1, l2;
		float best, total;
	} cases[] = {
		{30.0f, 29.5f, 29.5f, 29.5f, 89.0f},
		{25.0f, 26.0f, 27.0f, 25.0f, 78.0f},
		{27.0f, 26.0f, 25.0f, 25.0f, 78.0f},
		{40.0f, 20.5f, 41.0f, 20.5f, 101.5f},
	};
	for (auto &c : cases) {
		laps(c.l0, c.l1, c.l2);
		race_end();
		EXPECT_FLOAT_EQ(game_state.best_lap, c.best);
		EXPECT_FLOAT_EQ(game_state.race_time, c.total);
	}
}

TEST_F(RaceEnd, OnlyAStrictlySmallerLapBeatsTheRecord) {
	struct {
		float best_lap;
		bool new_record;
	} cases[] = {{30.0f, false}, {29.999f, true}, {30.001f, false}};
	for (auto &c : cases) {
		set_records(30.0f, 200);
		save.is_dirty = 0;
		game_state.is_new_lap_record = 0;
		laps(c.best_lap, 40, 40);
		race_end();
		EXPECT_EQ(game_state.is_new_lap_record, c.new_record) << c.best_lap;
		EXPECT_EQ(save.is_dirty, c.new_record) << c.best_lap;
		EXPECT_FLOAT_EQ(block()->lap_record, c.new_record ? c.best_lap : 30.0f);
	}
}

TEST_F(RaceEnd, ARaceTimeBelowAnyOfTheFiveIsANewHighscore) {
	// Entries 200, 210, 220, 230, 240; a lap record no lap beats.
	set_records(1.0f, 200);
	struct {
		float race_time;
		bool highscore;
	} cases[] = {{240.0f, false}, {239.99f, true}, {150.0f, true}, {300.0f, false}};
	for (auto &c : cases) {
		game_state.is_new_race_record = 0;
		laps(c.race_time / 3, c.race_time / 3, c.race_time - 2 * (c.race_time / 3));
		race_end();
		EXPECT_EQ(game_state.is_new_race_record, c.highscore) << c.race_time;
		// The entry is the hall of fame's to write, after the name.
		EXPECT_FLOAT_EQ(block()->entries[4].time, 240.0f);
		EXPECT_FALSE(save.is_dirty);
	}
}

TEST_F(RaceEnd, TheRecordsOfTheClassCircuitAndTabRacedAreTheOnesRead) {
	game_state.race_class = RACE_CLASS_KALDRA;
	game_state.circuit = 6;
	game_state.highscore_tab = HIGHSCORE_TAB_TIME_TRIAL;
	block()->lap_record = 50;
	laps(45, 45, 45);
	race_end();
	EXPECT_FLOAT_EQ(save.highscores[1][6][0].lap_record, 45);
	EXPECT_FLOAT_EQ(save.highscores[1][6][1].lap_record, 100);
	EXPECT_FLOAT_EQ(save.highscores[0][6][0].lap_record, 100);
	EXPECT_FLOAT_EQ(save.highscores[1][5][0].lap_record, 100);
}

TEST_F(RaceEnd, TheEighthCircuitOfTheSecondSetHasNoRecords) {
	// Its records would lie past the save's last block (class 1) or on the
	// first circuit of the next class (class 0).
	game_sequel_levels = 1;
	game_state.circuit = 7;
	for (int32_t race_class = 0; race_class < RACE_CLASSES_MAX; race_class++) {
		game_state.race_class = race_class;
		uint8_t before[SAVE_BYTES];
		save_write(before);
		laps(1, 1, 1);
		race_end();
		uint8_t after[SAVE_BYTES];
		save_write(after);
		EXPECT_EQ(memcmp(before, after, SAVE_BYTES), 0);
		EXPECT_EQ(game_state.is_new_lap_record, 0);
		EXPECT_EQ(game_state.is_new_race_record, 0);
		EXPECT_FLOAT_EQ(game_state.race_time, 3);
		EXPECT_EQ(race_highscores(), nullptr);
	}
}

TEST_F(RaceEnd, SingleRacesAndTimeTrialsAwardNoPoints) {
	for (int32_t type : {RACE_TYPE_SINGLE, RACE_TYPE_TIME_TRIAL}) {
		game_state.race_type = type;
		laps(30, 30, 30);
		race_end();
		for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
			EXPECT_EQ(game_state.race_ranks[i].points, 0);
			EXPECT_EQ(game_state.championship_ranks[i].points, 0);
			EXPECT_EQ(game_state.championship_ranks[i].pilot, i);
		}
	}
}

TEST_F(RaceEnd, PointsByPlaceAndTheTableResortedWithTiesInTheirOrder) {
	game_state.race_type = RACE_TYPE_CHAMPIONSHIP;
	// Finishing order of this race.
	const uint16_t finish[GAME_PILOTS_MAX] = {5, 2, 7, 0, 1, 3, 6, 4};
	// The table before it, in its order, with its points.
	const pilot_points_t table[GAME_PILOTS_MAX] = {
		{0, 20}, {1, 16}, {2, 14}, {3, 12}, {4, 9}, {5, 7}, {6, 5}, {7, 3},
	};
	for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
		game_state.race_ranks[i].pilot = finish[i];
		game_state.championship_ranks[i] = table[i];
	}
	laps(30, 30, 30);
	race_end();

	const uint16_t race_points[GAME_PILOTS_MAX] = {9, 7, 5, 3, 2, 1, 0, 0};
	for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
		EXPECT_EQ(game_state.race_ranks[i].pilot, finish[i]);
		EXPECT_EQ(game_state.race_ranks[i].points, race_points[i]);
	}
	// After: 0: 23, 1: 18, 2: 21, 3: 13, 4: 9, 5: 16, 6: 5, 7: 8.
	// Pilots 0 and 2 are not level; 5 passes 3 and 4.
	const pilot_points_t want[GAME_PILOTS_MAX] = {
		{0, 23}, {2, 21}, {1, 18}, {5, 16}, {3, 13}, {4, 9}, {7, 8}, {6, 5},
	};
	for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
		EXPECT_EQ(game_state.championship_ranks[i].pilot, want[i].pilot) << "place " << i;
		EXPECT_EQ(game_state.championship_ranks[i].points, want[i].points) << "place " << i;
	}
}

TEST_F(RaceEnd, PilotsLevelOnPointsKeepTheirTableOrder) {
	game_state.race_type = RACE_TYPE_CHAMPIONSHIP;
	// A first race: everyone on 0, so the table is pilot order. The winner
	// of this race is pilot 6; pilots 4 and 7 come last on 0 points and keep
	// their order, as do 1 and 2 below them in the table.
	const uint16_t finish[GAME_PILOTS_MAX] = {6, 5, 3, 0, 2, 1, 7, 4};
	for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
		game_state.race_ranks[i].pilot = finish[i];
	}
	laps(30, 30, 30);
	race_end();
	const uint16_t want[GAME_PILOTS_MAX] = {6, 5, 3, 0, 2, 1, 4, 7};
	for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
		EXPECT_EQ(game_state.championship_ranks[i].pilot, want[i]) << "place " << i;
	}

	// A second race that leaves 2 and 1 level: 2 was above 1 and stays so.
	const uint16_t finish2[GAME_PILOTS_MAX] = {4, 3, 7, 1, 2, 6, 5, 0};
	for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
		game_state.race_ranks[i].pilot = finish2[i];
	}
	race_end();
	// 6: 9 + 1, 5: 7, 3: 5 + 7, 0: 3, 2: 2 + 2, 1: 1 + 3, 4: 9, 7: 5.
	const pilot_points_t want2[GAME_PILOTS_MAX] = {
		{3, 12}, {6, 10}, {4, 9}, {5, 7}, {7, 5}, {2, 4}, {1, 4}, {0, 3},
	};
	for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
		EXPECT_EQ(game_state.championship_ranks[i].pilot, want2[i].pilot) << "place " << i;
		EXPECT_EQ(game_state.championship_ranks[i].points, want2[i].points) << "place " << i;
	}
}

TEST_F(RaceEnd, TheChampionshipGoesOnToTheNextCircuitOrEnds) {
	struct {
		int32_t bonus_before, faster_before;
		int32_t race_class;
		int32_t circuit;
		int32_t next_circuit;  // -1: the championship ends
		int32_t end_text;
		int32_t bonus_after, faster_after;
	} cases[] = {
		// Six circuits while the bonus circuit is locked.
		{0, 0, RACE_CLASS_ZENTAR, 0, 1, RACE_END_TEXT_NONE, 0, 0},
		{0, 0, RACE_CLASS_ZENTAR, 4, 5, RACE_END_TEXT_NONE, 0, 0},
		{0, 0, RACE_CLASS_ZENTAR, 5, -1, RACE_END_TEXT_FASTER_CLASS, 0, 1},
		{0, 1, RACE_CLASS_ZENTAR, 5, -1, RACE_END_TEXT_FASTER_CLASS, 0, 1},
		{0, 1, RACE_CLASS_KALDRA, 4, 5, RACE_END_TEXT_NONE, 0, 1},
		{0, 1, RACE_CLASS_KALDRA, 5, -1, RACE_END_TEXT_BONUS_CIRCUIT, 1, 1},
		// Seven once it is open.
		{1, 1, RACE_CLASS_ZENTAR, 5, 6, RACE_END_TEXT_NONE, 1, 1},
		{1, 1, RACE_CLASS_KALDRA, 5, 6, RACE_END_TEXT_NONE, 1, 1},
		{1, 0, RACE_CLASS_ZENTAR, 6, -1, RACE_END_TEXT_SLOWER_COMPLETE, 1, 1},
		{1, 1, RACE_CLASS_ZENTAR, 6, -1, RACE_END_TEXT_SLOWER_COMPLETE, 1, 1},
		{1, 1, RACE_CLASS_KALDRA, 6, -1, RACE_END_TEXT_GAME_COMPLETE, 1, 1},
	};
	for (auto &c : cases) {
		SCOPED_TRACE(testing::Message() << "bonus " << c.bonus_before << " faster " << c.faster_before << " class " << c.race_class << " circuit " << c.circuit);
		save.has_bonus_circuit = c.bonus_before;
		save.has_faster_class = c.faster_before;
		save.is_dirty = 0;
		game_state.race_type = RACE_TYPE_CHAMPIONSHIP;
		game_state.race_class = c.race_class;
		game_state.circuit = c.circuit;
		game_state.lives = 2;
		game_state.championship_ranks[0].points = 40;
		game_scene_next = GAME_SCENE_NONE;
		race_menu = nullptr;
		race_menu_undimmed = 0;
		race_end_text = RACE_END_TEXT_NONE;

		race_advance_championship();

		if (c.next_circuit >= 0) {
			EXPECT_EQ(game_state.circuit, c.next_circuit);
			EXPECT_EQ(game_scene_next, GAME_SCENE_RACE);
			EXPECT_EQ(race_menu, nullptr);
			EXPECT_EQ(save.is_dirty, 0);
		} else {
			EXPECT_EQ(game_state.circuit, c.circuit);
			EXPECT_EQ(game_scene_next, GAME_SCENE_NONE);
			EXPECT_NE(race_menu, nullptr);
			EXPECT_EQ(race_menu_undimmed, 1);
			EXPECT_EQ(save.is_dirty, 1);  // also when nothing new was unlocked
		}
		EXPECT_EQ(race_end_text, c.end_text);
		EXPECT_EQ(save.has_bonus_circuit, c.bonus_after);
		EXPECT_EQ(save.has_faster_class, c.faster_after);
		// The table and the lives are the next championship's to reset.
		EXPECT_EQ(game_state.lives, 2);
		EXPECT_EQ(game_state.championship_ranks[0].points, 40);
	}
}

// A game state that no menu can leave ends the program naming the value.
TEST_F(RaceEnd, AStateOutOfRangeEndsTheProgram) {
	testing::FLAGS_gtest_death_test_style = "threadsafe";
	game_state.pilot = 8;
	EXPECT_EXIT(race_end(), testing::ExitedWithCode(1), "Abort at .*race.cpp.*Pilot 8 out of range");
	game_state.pilot = -1;
	EXPECT_EXIT(race_end(), testing::ExitedWithCode(1), "Pilot -1 out of range");
	game_state.pilot = 3;

	game_state.highscore_tab = 2;
	EXPECT_EXIT(race_end(), testing::ExitedWithCode(1), "Record of class 0, tab 2 out of range");
	game_state.highscore_tab = HIGHSCORE_TAB_RACE;
	game_state.race_class = 2;
	EXPECT_EXIT(race_end(), testing::ExitedWithCode(1), "Record of class 2, tab 1 out of range");

}

// The race scene as the game runs it: a real start-up on the generated data
// folder, the game state set as the menus leave it, scene 5 requested, and
// frames driven with a game clock of fixed ticks.
class RaceScene : public testing::Test {
protected:
	test_game_env_t env;
	bool ready = false;
	double now = 0;

	static void SetUpTestSuite() {
		test_platform_paths();
		platform_perf_frequency = SDL_GetPerformanceFrequency();
	}
	// Small, so that the software rasteriser keeps the tests quick.
	virtual int window_width() { return 320; }
	void SetUp() override {
		save = save_at_start;
		bool data = test_game_env_begin(&env, window_width(), window_width() * 9 / 16);
		if (!platform_window) {
			GTEST_SKIP() << "no display";
		}
		ASSERT_TRUE(data) << "no data folder";
		ready = true;

		system_init();
		race_credits_shown = 0;
		race_end_text = RACE_END_TEXT_NONE;
		now = test_race_state_begin(RACE_CLASS_ZENTAR, RACE_TYPE_SINGLE, 0);
	}
	void TearDown() override {
		if (ready) {
			game_sequel_levels = 0;
			system_cleanup();
			test_game_env_end(&env);
		}
	}

	// A frame's update and drawing, the game clock advanced by tick; the
	// picture is left in the back buffer.
	void frame_drawn(double tick = 1.0 / 30.0) {
		now += tick;
		system_clock_step(now);
		render_frame_begin();
		game_update();
		render_frame_end();
	}
	// One frame of the main loop.
	void frame(double tick = 1.0 / 30.0) {
		frame_drawn(tick);
		input_clear();
		if (mem_temp_len() > 0) {
			FAIL() << "temp memory held at the end of a frame";
		}
	}
	void frames(int n, double tick = 1.0 / 30.0) {
		for (int i = 0; i < n; i++) {
			frame(tick);
		}
	}
	// Game seconds from now until a frame requests a scene (at most n
	// frames; no frame runs after the request).
	double frames_until_request(double tick, int n) {
		double start = system_time();
		for (int i = 0; i < n && game_scene_next == GAME_SCENE_NONE; i++) {
			frame(tick);
		}
		return system_time() - start;
	}
	void enter_race(void) {
		game_request_scene(GAME_SCENE_RACE);
		frame();
		ASSERT_EQ(game_scene_current, GAME_SCENE_RACE);
	}
	void press(int32_t button) {
		input_button_set(button, 1);
		frame();
		input_button_set(button, 0);
	}
	ship_t *player() { return &game_state.ships[game_state.pilot]; }
};

// Bound by the game core's menu bindings.
static const int32_t BUTTON_START = 40;  // return
static const int32_t BUTTON_QUIT = 41;   // escape
static const int32_t BUTTON_SELECT = 27; // x

// The window's picture, kept under the build's artefacts folder; returns
// the pixels, top row first.
static std::vector<uint8_t> screenshot(const char *name) {
	return test_window_screenshot(name);
}

// The game is started from its data folder and the music opens its tracks
// from there: the track game_init chose is open, for either table.
TEST_F(RaceScene, TheChosenMusicTrackIsOpenFromTheDataFolder) {
	uint8_t enhanced = launcher_enhanced;
	for (uint8_t version : {0, 1}) {
		SCOPED_TRACE(testing::Message() << "enhanced " << (int)version);
		launcher_enhanced = version;
		for (uint32_t index : {0u, (uint32_t)CONTENT_MUSIC_TRACKS - 1}) {
			sfx_music_play(index);
			EXPECT_NE(sfx_music->file, nullptr) << "track " << index;
		}
		if (version) {
			sfx_music_play(CONTENT_MUSIC_TRACKS_ENHANCED - 1);
			EXPECT_NE(sfx_music->file, nullptr) << "the last track of the enhanced table";
		}
	}
	launcher_enhanced = enhanced;
}

TEST_F(RaceScene, EnteredTwiceLeavesHunkAndTexturesWhereTheyWere) {
	enter_race();
	frames(10);
	uint8_t *hunk = (uint8_t *)mem_hunk_mark();
	uint16_t textures = render_texture_count();
	EXPECT_GT(hunk, (uint8_t *)game_memory_mark);
	EXPECT_GT(textures, game_textures_mark);

	enter_race();
	EXPECT_EQ((uint8_t *)mem_hunk_mark(), hunk);
	EXPECT_EQ(render_texture_count(), textures);
	frames(10);
	EXPECT_EQ((uint8_t *)mem_hunk_mark(), hunk);
	EXPECT_EQ(render_texture_count(), textures);

	// Leaving gives everything back.
	game_request_scene(GAME_SCENE_EMPTY);
	frame();
	EXPECT_EQ(mem_hunk_mark(), game_memory_mark);
	EXPECT_EQ(render_texture_count(), game_textures_mark);
}

TEST_F(RaceScene, StartsBehindTheShipWithTheRaceResultsCleared) {
	game_state.best_lap = 12;
	game_state.race_time = 40;
	game_state.is_new_lap_record = 1;
	game_state.is_new_race_record = 1;
	game_state.lap_times[5][2] = 20;
	game_state.race_ranks[0] = {4, 9};
	game_state.lives = 2;
	game_state.race_position = 6;
	game_state.championship_ranks[0] = {3, 30};
	enter_race();

	EXPECT_EQ(game_state.camera.update_func, camera_mode_chase);
	EXPECT_EQ(race_paused, 0);
	EXPECT_EQ(race_menu, nullptr);
	EXPECT_EQ(game_state.best_lap, 0);
	EXPECT_EQ(game_state.race_time, 0);
	EXPECT_EQ(game_state.is_new_lap_record, 0);
	EXPECT_EQ(game_state.is_new_race_record, 0);
	EXPECT_EQ(game_state.lap_times[5][2], 0);
	// The first frame's update has already put the ranks in grid order.
	uint32_t pilots = 0;
	for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
		pilots |= 1u << game_state.race_ranks[i].pilot;
		EXPECT_EQ(game_state.race_ranks[i].points, 0);
	}
	EXPECT_EQ(pilots, 0xffu);
	// Lives, position and the championship are not the race start's.
	EXPECT_EQ(game_state.lives, 2);
	EXPECT_EQ(game_state.race_position, 6);
	EXPECT_EQ(game_state.championship_ranks[0].pilot, 3);
	EXPECT_EQ(game_state.championship_ranks[0].points, 30);

	// The camera trails the player's ship: behind it, above it, looking
	// its way.
	frames(30);
	ship_t *ship = player();
	vec3_t back = vec3_sub(game_state.camera.position, ship->position);
	EXPECT_LT(vec3_dot(back, ship->dir_forward), -600);
	EXPECT_LT(game_state.camera.position.y, ship->position.y - 100);
	EXPECT_FLOAT_EQ(game_state.camera.angles.y, ship->angles.y);
}

// The window of the launcher's default resolution, for a picture.
class RaceShot : public RaceScene {
	int window_width() override { return 1280; }
};

// The share of the screenshot's lower half brighter than near black.
static float lit_in_lower_half(const std::vector<uint8_t> &pixels) {
	vec2i_t size;
	SDL_GL_GetDrawableSize(platform_window, &size.x, &size.y);
	int32_t lit = 0;
	for (int32_t y = size.y / 2; y < size.y; y++) {
		for (int32_t x = 0; x < size.x; x++) {
			const uint8_t *p = &pixels[((size_t)y * size.x + x) * 4];
			lit += p[0] + p[1] + p[2] > 60;
		}
	}
	return (float)lit / (float)(size.x * (size.y - size.y / 2));
}

TEST_F(RaceShot, TheChaseViewShowsTheRoadTheGridAndTheShadows) {
	enter_race();
	// Late in the countdown, when the rescue droid has lifted away from
	// over the grid.
	frames(135);
	frame_drawn();
	std::vector<uint8_t> pixels = screenshot("race_chase");
	input_clear();

	// The lower half, where the road lies, is not one flat colour.
	EXPECT_GT(lit_in_lower_half(pixels), 0.25);
}

// Five seconds after the lights the field has drawn out along the road. The
// picture looks from high behind the last ship down the road ahead, over the
// rest of the field.
TEST_F(RaceShot, DuringTheRaceTheShipsAreSpreadAlongTheTrack) {
	game_state.circuit = 3;
	game_state.pilot = 5;
	srand(3);
	enter_race();
	ship_cpu_init(player());
	const double tick = 1.0 / 30.0;
	for (int32_t i = 0; i < 12 * 30; i++) {
		now += tick;
		system_clock_step(now);
		race_update_objects();
		input_clear();
	}

	ship_t *last = &game_state.ships[0];
	int16_t first_progress = INT16_MIN;
	for (ship_t &ship : game_state.ships) {
		first_progress = std::max(first_progress, ship.progress);
		if (ship.progress < last->progress) {
			last = &ship;
		}
	}
	// No longer a grid (its places lie within 12 sections).
	EXPECT_GT(first_progress - last->progress, 15);

	// The view: high over the sections behind the last ship, aimed at the
	// road some way ahead of it.
	track_section_t *behind = last->section->prev->prev->prev;
	track_section_t *ahead = last->section;
	for (int32_t i = 0; i < 14; i++) {
		ahead = ahead->next;
	}
	camera_t *camera = &game_state.camera;
	camera->position = vec3_add(behind->center, vec3(0, -1800, 0));
	vec3_t along = vec3_sub(ahead->center, camera->position);
	camera->angles = vec3(-atan2f(along.y, sqrtf(along.x * along.x + along.z * along.z)), -atan2f(along.x, along.z), 0);

	render_frame_begin();
	race_draw();
	std::vector<uint8_t> pixels = screenshot("race_field_spread");
	render_frame_end();

	// Several ships ahead in the picture, strung out rather than a pack.
	vec3_t heading;
	camera_heading(&heading, camera);
	std::vector<float> depths;
	for (const ship_t &ship : game_state.ships) {
		vec3_t to = vec3_sub(ship.position, camera->position);
		float depth = vec3_dot(to, heading);
		if (depth > 0 && depth / vec3_len(to) > cosf(0.45f)) {
			depths.push_back(depth);
		}
	}
	ASSERT_GE(depths.size(), 3u);
	std::sort(depths.begin(), depths.end());
	EXPECT_GT(depths.back() - depths.front(), 3000);

	// Road and ships fill most of the lower half.
	EXPECT_GT(lit_in_lower_half(pixels), 0.25);
}

TEST_F(RaceScene, StartPausesAndQuitResumes) {
	enter_race();
	frames(5);
	press(BUTTON_START);
	EXPECT_EQ(race_paused, 1);
	// The pause page is built in the first paused frame.
	frame();
	ASSERT_NE(race_menu, nullptr);

	// Nothing moves while paused; the scene is still drawn.
	vec3_t camera = game_state.camera.position;
	float timer = player()->state_timer;
	frames(10);
	EXPECT_EQ(player()->state_timer, timer);
	EXPECT_EQ(game_state.camera.position.x, camera.x);

	press(BUTTON_QUIT);
	EXPECT_EQ(race_paused, 0);
	EXPECT_EQ(race_menu, nullptr);
	frame();
	EXPECT_NE(player()->state_timer, timer);

	press(BUTTON_QUIT);
	EXPECT_EQ(race_paused, 1);
	frame();
	race_unpause();
	EXPECT_EQ(race_paused, 0);
	EXPECT_EQ(race_menu, nullptr);
}

TEST_F(RaceScene, NoPauseWhileAResultPageIsOpen) {
	enter_race();
	frames(5);
	race_menu = ingame_menus_race_end();
	press(BUTTON_QUIT);
	EXPECT_EQ(race_paused, 0);
	// Start goes to the page, which takes it for select: a single race
	// without a new highscore goes on to the restart-or-quit page.
	press(BUTTON_START);
	EXPECT_EQ(race_paused, 0);
	ASSERT_NE(race_menu, nullptr);
	EXPECT_STREQ(race_menu->pages[race_menu->index].subtitle, "RESTART RACE");
	EXPECT_EQ(game_scene_next, GAME_SCENE_NONE);
}

// The circuit's settings are looked up once the race's menu and the pilot's
// portrait are loaded.
TEST_F(RaceScene, ACircuitOrClassOutOfRangeEndsTheProgram) {
	testing::FLAGS_gtest_death_test_style = "threadsafe";
	// The first set has seven circuits, the second eight.
	game_state.race_class = RACE_CLASS_ZENTAR;
	game_state.circuit = 7;
	EXPECT_EXIT(race_init(), testing::ExitedWithCode(1), "Circuit 7 out of range");
	game_sequel_levels = 1;
	game_state.circuit = 8;
	EXPECT_EXIT(race_init(), testing::ExitedWithCode(1), "Circuit 8 out of range");
	game_state.circuit = 0;
	game_state.race_class = -1;
	EXPECT_EXIT(race_init(), testing::ExitedWithCode(1), "Race class -1 out of range");
}

TEST_F(RaceScene, ARestartFliesInAndCostsALifeInAChampionship) {
	game_state.race_type = RACE_TYPE_CHAMPIONSHIP;
	game_state.lives = 3;
	enter_race();
	frames(5);
	race_restart(nullptr);
	EXPECT_EQ(game_state.lives, 2);
	EXPECT_EQ(game_state.camera.update_func, camera_mode_fly_in);
	EXPECT_EQ(game_scene_next, GAME_SCENE_NONE);
	frames(3);
	EXPECT_EQ(game_state.camera.update_func, camera_mode_fly_in);
	// The fly-in hands over to the cockpit view a third of the way into
	// the countdown.
	frames(150);
	EXPECT_EQ(game_state.camera.update_func, camera_mode_cockpit);
	EXPECT_TRUE(player()->flags & SHIP_VIEW_INTERNAL);

	// A single race restarts for nothing.
	game_state.race_type = RACE_TYPE_SINGLE;
	race_restart(nullptr);
	EXPECT_EQ(game_state.lives, 2);
	EXPECT_EQ(game_state.camera.update_func, camera_mode_fly_in);
}

TEST_F(RaceScene, ARestartWithTheLastLifeIsGameOver) {
	game_state.race_type = RACE_TYPE_CHAMPIONSHIP;
	game_state.lives = 1;
	enter_race();
	frames(5);
	race_paused = 1;
	race_restart(nullptr);
	EXPECT_EQ(game_state.lives, 0);
	EXPECT_EQ(race_paused, 0);
	EXPECT_EQ(game_state.camera.update_func, camera_mode_attract_pick);
	EXPECT_FALSE(player()->flags & SHIP_RACING);
	EXPECT_FLOAT_EQ(player()->speed, 3160);
	EXPECT_FLOAT_EQ(player()->pilot_acceleration, 32);
	EXPECT_FLOAT_EQ(player()->pilot_target_speed, 3160);
	ASSERT_NE(race_menu, nullptr);
	EXPECT_EQ(game_scene_next, GAME_SCENE_NONE);

	// The race is not restarted: it goes on under the page, the computer
	// flying the player's ship and the camera cycling the attract views.
	frames(200);
	EXPECT_EQ(player()->update_func, ship_cpu_race);
	EXPECT_NE(game_state.camera.update_func, camera_mode_fly_in);
	EXPECT_NE(game_state.camera.update_func, camera_mode_chase);
	EXPECT_NE(race_menu, nullptr);
}

TEST_F(RaceScene, TheFirstAttractRaceShowsTheCreditsAndEndsAfterTwoMinutes) {
	game_state.is_attract_mode = 1;
	game_state.race_type = RACE_TYPE_SINGLE;
	enter_race();
	for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
		EXPECT_EQ(game_state.ships[i].update_func, ship_cpu_race) << i;
		EXPECT_FALSE(game_state.ships[i].flags & (SHIP_RACING | SHIP_VIEW_INTERNAL)) << i;
	}
	EXPECT_GE(game_state.pilot, 0);
	EXPECT_LT(game_state.pilot, GAME_PILOTS_MAX);
	EXPECT_NE(game_state.camera.update_func, camera_mode_chase);
	ASSERT_NE(race_menu, nullptr);
	EXPECT_EQ(race_menu_undimmed, 1);
	EXPECT_EQ(race_credits_shown, 1);

	// With the credits page open the limit is 120 s, not 30 s.
	EXPECT_NEAR(frames_until_request(0.1, 1300), 120, 0.15);
	EXPECT_EQ(game_scene_next, GAME_SCENE_TITLE);
}

TEST_F(RaceScene, ALaterAttractRaceWithoutCreditsEndsAfterThirtySeconds) {
	game_state.is_attract_mode = 1;
	game_state.race_type = RACE_TYPE_SINGLE;
	race_credits_shown = 1;
	// A seed whose draws after the start skip the one-in-ten credits.
	for (unsigned int seed = 1;; seed++) {
		srand(seed);
		enter_race();
		if (!race_menu) {
			break;
		}
	}
	EXPECT_NEAR(frames_until_request(0.1, 400), 30, 0.15);
	EXPECT_EQ(game_scene_next, GAME_SCENE_TITLE);
}

TEST_F(RaceScene, StartOrSelectInAnAttractRaceGoesToTheMainMenu) {
	game_state.is_attract_mode = 1;
	race_credits_shown = 1;
	for (int32_t button : {BUTTON_START, BUTTON_SELECT}) {
		enter_race();
		frames(3);
		press(button);
		EXPECT_EQ(game_scene_next, GAME_SCENE_MAIN_MENU) << button;
		// Start never pauses an attract race.
		EXPECT_EQ(race_paused, 0);
	}
}

TEST_F(RaceScene, ATimeTrialLeavesThePadsDark) {
	game_state.race_type = RACE_TYPE_TIME_TRIAL;
	game_state.highscore_tab = HIGHSCORE_TAB_TIME_TRIAL;
	enter_race();
	frames(20);
	ASSERT_GT(track_state.pickups_len, 0);
	for (int32_t i = 0; i < track_state.pickups_len; i++) {
		EXPECT_FALSE(track_state.pickups[i].face->flags & FACE_PAD_ACTIVE) << i;
	}

	game_state.race_type = RACE_TYPE_SINGLE;
	game_state.highscore_tab = HIGHSCORE_TAB_RACE;
	enter_race();
	frames(2);
	for (int32_t i = 0; i < track_state.pickups_len; i++) {
		EXPECT_TRUE(track_state.pickups[i].face->flags & FACE_PAD_ACTIVE) << i;
	}
}

// With the cockpit setting every ship is drawn, but the rivals of a time
// trial never race: they have no place, and nothing of them may be drawn
// at the world origin where their untouched matrices would put them. Seen
// from above the origin, the ships drawn with the setting are those drawn
// without it, the player's ship in the chase view.
TEST_F(RaceScene, ATimeTrialDrawsNoRivalsWithTheCockpitSettingEither) {
	uint8_t cockpit = launcher_cockpit;
	game_state.race_type = RACE_TYPE_TIME_TRIAL;
	game_state.highscore_tab = HIGHSCORE_TAB_TIME_TRIAL;
	enter_race();
	frames(30);
	player()->flags &= ~SHIP_VIEW_INTERNAL;

	// The race's own screen size follows the save's resolution; this view
	// fills the window.
	vec2i_t window;
	SDL_GL_GetDrawableSize(platform_window, &window.x, &window.y);
	vec3_t eye = vec3(0, -900, -2400);
	vec3_t along = vec3_inv(eye);
	vec3_t angles = vec3(-atan2f(along.y, sqrtf(along.x * along.x + along.z * along.z)), -atan2f(along.x, along.z), 0);
	auto ships_seen = [&](uint8_t setting, const char *name) {
		launcher_cockpit = setting;
		render_frame_begin();
		render_screen_set(window);
		render_view_3d(eye, angles);
		ships_draw();
		render_flush();
		std::vector<uint8_t> pixels = screenshot(name);
		render_frame_end();
		return pixels;
	};
	std::vector<uint8_t> with = ships_seen(1, "race_time_trial_origin_cockpit");
	std::vector<uint8_t> without = ships_seen(0, "race_time_trial_origin");
	launcher_cockpit = cockpit;
	ASSERT_EQ(with.size(), without.size());
	size_t differing = 0;
	for (size_t i = 0; i < with.size(); i++) {
		differing += with[i] != without[i];
	}
	EXPECT_EQ(differing, 0u);
}

// An attract race whose followed ship ends its third lap before the time
// out: the followed ship is put on its last lap, so that it crosses the line
// within seconds of the start, under the credits page.
class AttractEnd : public RaceScene {
protected:
	void SetUp() override {
		RaceScene::SetUp();
		if (IsSkipped()) {
			return;
		}
		game_state.is_attract_mode = 1;
		game_state.race_type = RACE_TYPE_SINGLE;
		race_credits_shown = 0;
	}
	bool race_end_page_open() {
		return race_menu && race_menu->pages[race_menu->index].draw_func == ingame_menus_draw_statistics;
	}
	// Enters the attract race and runs it until the race-end page opens;
	// false when it does not within a minute.
	bool run_to_race_end() {
		enter_race();
		EXPECT_EQ(race_menu_undimmed, 1) << "the credits page";
		ship_t *followed = player();
		followed->lap = GAME_LAPS - 1;
		followed->best_lap_reached = GAME_LAPS - 1;
		for (int32_t i = 0; i < 600 && !race_end_page_open(); i++) {
			frame(0.1);
		}
		return race_end_page_open();
	}
};

TEST_F(AttractEnd, TheRaceEndPageOverTheCreditsIsDimmed) {
	ASSERT_TRUE(run_to_race_end());
	EXPECT_EQ(race_menu_undimmed, 0);
	// Drawn over the race with the dim layer: darker than the same frame
	// drawn without it.
	frame_drawn();
	std::vector<uint8_t> dimmed = screenshot("race_attract_end_page");
	input_clear();
	race_menu_undimmed = 1;
	render_frame_begin();
	race_draw();
	std::vector<uint8_t> bright = screenshot("race_attract_end_page_undimmed");
	render_frame_end();
	race_menu_undimmed = 0;
	uint64_t sum_dimmed = 0, sum_bright = 0;
	for (size_t i = 0; i < dimmed.size() && i < bright.size(); i += 4) {
		sum_dimmed += dimmed[i] + dimmed[i + 1] + dimmed[i + 2];
		sum_bright += bright[i] + bright[i + 1] + bright[i + 2];
	}
	EXPECT_LT((double)sum_dimmed, 0.75 * (double)sum_bright);
}

// Records are the player's: a demonstration race writes none, and the save
// leaves the whole attract race, back to the title, as it entered it.
TEST_F(AttractEnd, AWholeAttractRaceLeavesTheSaveAsItWas) {
	frame();
	uint8_t before[SAVE_BYTES];
	save_write(before);
	std::vector<uint8_t> file_before = test_read_file(env.data + FLAVOUR_SAVE_FILE);

	ASSERT_TRUE(run_to_race_end());
	// Its laps are far off any record: two of them were never flown.
	EXPECT_EQ(game_state.best_lap, 0.0f);
	EXPECT_EQ(game_state.is_new_lap_record, 0);
	EXPECT_EQ(game_state.is_new_race_record, 0);
	EXPECT_EQ(save.is_dirty, 0);
	// The race goes on under the page until the attract race times out.
	frames_until_request(0.1, 1300);
	ASSERT_EQ(game_scene_next, GAME_SCENE_TITLE);
	frame();
	ASSERT_EQ(game_scene_current, GAME_SCENE_TITLE);

	uint8_t after[SAVE_BYTES];
	save_write(after);
	EXPECT_EQ(memcmp(before, after, SAVE_BYTES), 0);
	EXPECT_EQ(test_read_file(env.data + FLAVOUR_SAVE_FILE), file_before);
}

// The echo of the HUD's section: sounds echo while the HUD says so, and
// never once no race HUD is drawn, whether the race goes on under its
// result pages or was left for the main menu.
TEST_F(RaceScene, TheEchoFlagIsClearedOnceNoHudIsDrawn) {
	const int32_t BUTTON_DOWN = 81, BUTTON_LEFT = 80;
	enum { RACE_END, QUIT };
	for (int32_t way : {RACE_END, QUIT}) {
		SCOPED_TRACE(way == QUIT ? "quit" : "race end");
		enter_race();
		frames(5);
		// A section of seven faces under the hovering ship: its own four and
		// the next section's first three.
		track_section_t *section = player()->section;
		int16_t faces = section->face_count;
		section->face_count = 7;
		frame();
		ASSERT_EQ(wav_echo, 1);

		if (way == RACE_END) {
			race_end();
			frame();
			EXPECT_EQ(wav_echo, 0);
			frames(10);
			EXPECT_EQ(wav_echo, 0);
		} else {
			press(BUTTON_START);
			frame();
			ASSERT_NE(race_menu, nullptr);
			press(BUTTON_DOWN);
			press(BUTTON_DOWN);
			press(BUTTON_SELECT);
			ASSERT_STREQ(race_menu->pages[race_menu->index].subtitle, "WANT TO QUIT");
			press(BUTTON_LEFT);
			press(BUTTON_SELECT);
			ASSERT_EQ(game_scene_next, GAME_SCENE_MAIN_MENU);
			frame();
			ASSERT_EQ(game_scene_current, GAME_SCENE_MAIN_MENU);
			EXPECT_EQ(wav_echo, 0);
			frames(10);
			EXPECT_EQ(wav_echo, 0);
		}
		section->face_count = faces;
	}
}

// What a whole race run by the computer pilots leaves to check.
struct whole_race_t {
	int32_t frames;
	float worst_distance;   // ship from its section's centre
	int32_t bad_frames;     // a position not a number or a section off the track
	bool player_finished;
	int32_t race_position;  // the player's at its finish
	bool ranks_in_order;    // the race ranks at the finish follow progress
	int32_t weapons_most;   // live weapons in the busiest frame
	int32_t rival_hits;     // computer ships struck by another computer's weapon
};

// A computer ship with a weapon of another computer's close by.
static bool rival_weapon_near(const ship_t *ship) {
	const ship_t *player = &game_state.ships[game_state.pilot];
	for (int32_t w = 0; w < weapons_active; w++) {
		const weapon_t *weapon = &weapons[w];
		if (weapon->model && weapon->owner != ship && weapon->owner != player &&
			vec3_distance(weapon->position, ship->position) < 1024) {
			return true;
		}
	}
	return false;
}

// Flies the loaded race with the player's ship under the computer pilot
// until every ship has done three laps (or the time bound is reached),
// updating without drawing.
static whole_race_t fly_whole_race(double &now, double seconds_max) {
	whole_race_t r = {0, 0, 0, false, 0, false, 0, 0};
	ship_cpu_init(&game_state.ships[game_state.pilot]);
	const double tick = 1.0 / 30.0;
	for (; r.frames < seconds_max / tick; r.frames++) {
		ship_t *player = &game_state.ships[game_state.pilot];
		bool was_racing = player->flags & SHIP_RACING;
		// A rival's weapon next to a computer ship, and the ship's state
		// before the frame: a strike cuts its speed or electrifies it.
		bool threatened[GAME_PILOTS_MAX];
		float speed_before[GAME_PILOTS_MAX];
		uint32_t flags_before[GAME_PILOTS_MAX];
		for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
			ship_t *ship = &game_state.ships[i];
			threatened[i] = ship != player && rival_weapon_near(ship);
			speed_before[i] = ship->speed;
			flags_before[i] = ship->flags;
		}
		now += tick;
		system_clock_step(now);
		race_update_objects();
		input_clear();
		r.weapons_most = std::max(r.weapons_most, weapons_active);
		for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
			ship_t *ship = &game_state.ships[i];
			bool electrified = (ship->flags & SHIP_ELECTRIFIED) && !(flags_before[i] & SHIP_ELECTRIFIED);
			if (threatened[i] && (ship->speed < speed_before[i] * 0.25f || electrified)) {
				r.rival_hits++;
			}
		}

		bool all_done = true;
		for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
			ship_t *ship = &game_state.ships[i];
			vec3_t p = ship->position;
			ptrdiff_t index = ship->section - track_state.sections;
			if (isnan(p.x) || isnan(p.y) || isnan(p.z) || !ship->section || index < 0 || index >= track_state.section_count) {
				r.bad_frames++;
				continue;
			}
			r.worst_distance = std::max(r.worst_distance, vec3_distance(p, ship->section->center));
			all_done = all_done && ship->lap >= GAME_LAPS;
		}

		if (was_racing && !(player->flags & SHIP_RACING)) {
			r.player_finished = true;
			r.race_position = game_state.race_position;
			r.ranks_in_order = true;
			for (int32_t i = 0; i + 1 < GAME_PILOTS_MAX; i++) {
				if (game_state.ships[game_state.race_ranks[i].pilot].progress < game_state.ships[game_state.race_ranks[i + 1].pilot].progress) {
					r.ranks_in_order = false;
				}
			}
		}
		if (all_done && r.player_finished) {
			break;
		}
	}
	return r;
}

TEST_F(RaceScene, EveryGeneratedCircuitIsFlownForThreeLapsByEveryShip) {
	game_state.race_type = RACE_TYPE_SINGLE;
	for (int32_t set = 0; set < 2; set++) {
		int32_t circuits = set ? CONTENT_CIRCUITS_SEQUEL : CONTENT_CIRCUITS;
		for (int32_t circuit = 0; circuit < circuits; circuit++) {
			for (int32_t race_class = 0; race_class < RACE_CLASSES_MAX; race_class++) {
				const circuit_t *c = set ? &content_circuits_sequel[circuit] : &content_circuits[circuit];
				SCOPED_TRACE(c->settings[race_class].path);
				game_sequel_levels = (uint8_t)set;
				game_state.circuit = circuit;
				game_state.race_class = race_class;
				game_state.pilot = (circuit + race_class) % GAME_PILOTS_MAX;
				srand(7 + circuit);
				enter_race();

				whole_race_t r = fly_whole_race(now, 900);
				EXPECT_EQ(r.bad_frames, 0);
				EXPECT_TRUE(r.player_finished);
				EXPECT_TRUE(r.ranks_in_order);
				EXPECT_GE(r.race_position, 1);
				EXPECT_LE(r.race_position, GAME_PILOTS_MAX);
				// Ships keep to their sections: no ship ever far off the road.
				EXPECT_LT(r.worst_distance, 8000);
				// Three laps for all in well under the bound.
				EXPECT_LT(r.frames * (1.0 / 30.0), 600);
				for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
					EXPECT_GE(game_state.ships[i].lap, GAME_LAPS) << "ship " << i;
				}
				printf("%s class %d: %.0f s, player %d, worst distance %.0f\n", c->settings[race_class].path, race_class,
					r.frames / 30.0, r.race_position, r.worst_distance);
			}
		}
	}
}

// The player's ship, last on the grid, is flown by a computer pilot set to
// twice the pole ship's target speed, as a good player would fly it: the
// rivals set their pace by the player's, press it and fire at it, and
// would otherwise always win.
static void fly_like_the_pole(void) {
	ship_t *player = &game_state.ships[game_state.pilot];
	for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
		ship_t *pole = &game_state.ships[i];
		if (pole->race_position == 1) {
			player->pilot_target_speed = pole->pilot_target_speed * 2;
			player->pilot_acceleration = pole->pilot_acceleration * 2;
			player->catch_up_timer = pole->catch_up_timer;
		}
	}
}

// What a rescue of the player's ship leaves to check.
struct rescue_t {
	bool found_place;      // the droid waiting and the ship over an open-edged section
	double to_call;        // seconds from the push to the droid's coming
	bool camera_on_droid;  // the droid's view while it carries the ship
	double to_hook;        // seconds from the call to the hook
	double to_release;     // seconds from the hook to the ship flying on
	bool back_on_road;     // the ship released over or just past a waiting place, near the road
	bool droid_waits;      // the droid back at its waiting place, its loop silent
};

// Frames of the loaded race until the condition holds or the seconds are
// up; false if they ran out.
template <typename F> static bool fly_until(double &now, double seconds, F done) {
	for (double t = 0; t < seconds; t += 1.0 / 30.0) {
		if (done()) {
			return true;
		}
		now += 1.0 / 30.0;
		system_clock_step(now);
		race_update_objects();
		input_clear();
	}
	return done();
}

// The player's ship, under the computer pilot, flies on until the droid
// has taken up its waiting place and the ship is over one of those
// sections, where the road's outline is tested; there the player's own piloting takes it back and it is thrown
// off the road. The droid fetches it and the auto-pilot puts it back over
// the road.
static rescue_t push_off_the_road_and_rescue(double &now) {
	rescue_t r = {};
	ship_t *ship = &game_state.ships[game_state.pilot];
	droid_t *droid = &game_state.droid;
	ship_cpu_init(ship);
	r.found_place = fly_until(now, 120, [&] {
		return droid->update_func == droid_state_hover && (ship->flags & SHIP_RACING) &&
			(ship->section->flags & SECTION_OUTLINE_TEST);
	});
	if (!r.found_place) {
		return r;
	}
	// A blow throws it over the wall, out beside the road, still moving
	// away from it.
	ship->update_func = ship_pilot_race;
	ship->position = vec3_add(ship->position, vec3_add(vec3_mulf(ship->dir_up, 1500), vec3_mulf(ship->dir_right, 10000)));
	ship->velocity = vec3_add(ship->velocity, vec3_mulf(ship->dir_right, 8000));

	double t0 = system_time();
	if (!fly_until(now, 30, [&] { return droid->update_func == droid_state_carry; })) {
		return r;
	}
	r.to_call = system_time() - t0;
	r.camera_on_droid = game_state.camera.update_func == camera_mode_droid && (droid->sound->flags.load() & SFX_PLAYING);
	t0 = system_time();
	if (!fly_until(now, 30, [&] { return (ship->flags & SHIP_DROID_HOOKED) != 0; })) {
		return r;
	}
	r.to_hook = system_time() - t0;
	t0 = system_time();
	if (!fly_until(now, 60, [&] { return !(ship->flags & SHIP_RESCUE); })) {
		return r;
	}
	r.to_release = system_time() - t0;
	// The rescue target starts over a waiting place and creeps on along the
	// road while the droid tows the ship, so the ship is let go over that
	// waiting place or a few sections past it.
	bool past_waiting_place = false;
	track_section_t *s = ship->section;
	for (int32_t i = 0; i < 4 && !past_waiting_place; i++, s = s->prev) {
		past_waiting_place = (s->flags & SECTION_OUTLINE_TEST) != 0;
	}
	r.back_on_road = ship->update_func == ship_pilot_race && !(ship->flags & SHIP_CARRIED) && past_waiting_place &&
		vec3_distance(ship->position, ship->section->center) < 3000;
	// The droid leaves the ship in the frame after the ship is let go.
	fly_until(now, 1, [] { return false; });
	r.droid_waits = droid->update_func == droid_state_hover && (droid->section->flags & SECTION_OUTLINE_TEST) &&
		!(droid->sound->flags.load() & SFX_PLAYING);
	return r;
}

TEST_F(RaceScene, AWholeChampionshipAdvancesCircuitByCircuitToItsEnd) {
	game_state.race_type = RACE_TYPE_CHAMPIONSHIP;
	game_state.pilot = 2;
	// A player who has unlocked nothing yet (the built-in save has it all).
	save.has_faster_class = 0;
	save.has_bonus_circuit = 0;
	float lap_records[SAVE_CIRCUITS];
	for (int32_t c = 0; c < SAVE_CIRCUITS; c++) {
		lap_records[c] = save.highscores[RACE_CLASS_ZENTAR][c][HIGHSCORE_TAB_RACE].lap_record;
	}
	srand(11);

	game_request_scene(GAME_SCENE_RACE);
	int32_t races = 0, circuits_done = 0;
	int32_t weapons_seen = 0, rival_hits = 0;
	while (races < 20 && race_end_text == RACE_END_TEXT_NONE) {
		frame();
		ASSERT_EQ(game_scene_current, GAME_SCENE_RACE);
		int32_t circuit = game_state.circuit;
		races++;
		if (races == 1) {
			// On the first circuit the player's ship is pushed off the road
			// and fetched back by the droid.
			rescue_t rescue = push_off_the_road_and_rescue(now);
			ASSERT_TRUE(rescue.found_place);
			EXPECT_GT(rescue.to_call, 0);
			EXPECT_LT(rescue.to_call, 10);
			EXPECT_TRUE(rescue.camera_on_droid);
			EXPECT_GT(rescue.to_hook, 0);
			EXPECT_LT(rescue.to_hook, 10);
			EXPECT_GT(rescue.to_release, 0);
			EXPECT_LT(rescue.to_release, 30);
			EXPECT_TRUE(rescue.back_on_road);
			EXPECT_TRUE(rescue.droid_waits);
			printf("rescue: called after %.1f s, hooked %.1f s later, let go %.1f s after that\n", rescue.to_call,
				rescue.to_hook, rescue.to_release);
		}
		fly_like_the_pole();
		whole_race_t r = fly_whole_race(now, 900);
		ASSERT_TRUE(r.player_finished) << "circuit " << circuit;
		EXPECT_EQ(r.bad_frames, 0);
		weapons_seen = std::max(weapons_seen, r.weapons_most);
		rival_hits += r.rival_hits;
		ASSERT_NE(race_menu, nullptr);

		// What the result pages would do: on to the next circuit, or a
		// retry that costs a life.
		if (game_state.race_position <= 3) {
			EXPECT_LT(game_state.race_position, 4);
			circuits_done++;
			race_advance_championship();
			if (race_end_text == RACE_END_TEXT_NONE) {
				EXPECT_EQ(game_state.circuit, circuit + 1);
				EXPECT_EQ(game_scene_next, GAME_SCENE_RACE);
			}
		} else {
			int32_t lives = game_state.lives;
			race_restart(nullptr);
			ASSERT_EQ(game_state.lives, lives - 1);
			ASSERT_GT(game_state.lives, 0) << "game over on circuit " << circuit << " in place " << r.race_position;
			fly_like_the_pole();
			frames(5);
		}
	}
	EXPECT_EQ(circuits_done, 6);
	EXPECT_EQ(game_state.circuit, 5);
	EXPECT_EQ(race_end_text, RACE_END_TEXT_FASTER_CLASS);
	EXPECT_EQ(race_menu_undimmed, 1);
	EXPECT_EQ(save.has_faster_class, 1);
	EXPECT_EQ(save.has_bonus_circuit, 0);

	// The championship's table holds everyone once, with the points of six
	// races: 27 for each place, 162 in all (plus retries' points).
	uint32_t pilots = 0;
	int32_t points = 0;
	for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
		pilots |= 1u << game_state.championship_ranks[i].pilot;
		points += game_state.championship_ranks[i].points;
		if (i > 0) {
			EXPECT_GE(game_state.championship_ranks[i - 1].points, game_state.championship_ranks[i].points);
		}
	}
	EXPECT_EQ(pilots, 0xffu);
	EXPECT_EQ(points % 27, 0);
	EXPECT_GE(points, 6 * 27);

	// The lap records of the six circuits are the computer's laps where they
	// were better, and the save is written at the end of this frame.
	EXPECT_EQ(save.is_dirty, 1);
	int32_t records = 0;
	for (int32_t c = 0; c < 6; c++) {
		float record = save.highscores[RACE_CLASS_ZENTAR][c][HIGHSCORE_TAB_RACE].lap_record;
		EXPECT_LE(record, lap_records[c]);
		records += record < lap_records[c];
	}
	EXPECT_EQ(save.highscores[RACE_CLASS_ZENTAR][6][HIGHSCORE_TAB_RACE].lap_record, lap_records[6]);
	// The rivals fired at the leading player on the way, and struck one
	// another.
	EXPECT_GT(weapons_seen, 0);
	EXPECT_GT(rival_hits, 0);
	printf("%d races, %d new lap records, up to %d weapons at once, %d strikes among the rivals\n", races, records,
		weapons_seen, rival_hits);
	frame();
	EXPECT_EQ(save.is_dirty, 0);
	std::vector<uint8_t> file = test_read_file(env.data + FLAVOUR_SAVE_FILE);
	ASSERT_EQ(file.size(), (size_t)SAVE_BYTES);
	save_t saved = save;
	save = save_t{};
	ASSERT_EQ(save_read(file.data(), (uint32_t)file.size()), 1);
	EXPECT_EQ(save.has_faster_class, 1);
	EXPECT_EQ(save.highscores[RACE_CLASS_ZENTAR][0][HIGHSCORE_TAB_RACE].lap_record, saved.highscores[RACE_CLASS_ZENTAR][0][HIGHSCORE_TAB_RACE].lap_record);
	save = saved;
}
