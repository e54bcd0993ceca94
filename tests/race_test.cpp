#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <filesystem>
#include <math.h>
#include <string.h>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "korvane/camera.h"
#include "korvane/content.h"
#include "korvane/game.h"
#include "korvane/game_state.h"
#include "korvane/main_menu.h"
#include "korvane/race.h"
#include "korvane/save.h"
#include "korvane/ship.h"
#include "korvane/ship_ai.h"
#include "korvane/to_come.h"
#include "korvane/track.h"
#include "input.h"
#include "mem.h"
#include "platform.h"
#include "port/launcher.h"
#include "render.h"
#include "system.h"
#include "tests_common.h"
#include "writers/writers.h"

// The end of a race and the championship, worked on the game state and
// the save alone: no circuit is loaded.
class RaceEnd : public testing::Test {
protected:
	void *mark;

	void SetUp() override {
		mark = mem_hunk_mark();
		ingame_menus_init();
		game_state = game_state_t{};
		save = save_t{};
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

// A ring circuit of the track writers (no scenery): sections of 4 faces, a
// wall, two road halves and a wall, 1000 apart round a circle, pads on
// three sections and every tenth section flagged.
static void ring_circuit_write(const std::string &folder) {
	const int32_t n = 96;
	const double radius = n * 1000 / (2 * M_PI);
	std::vector<track_write_vertex_t> v;
	for (int32_t i = 0; i < n; i++) {
		double a = 2 * M_PI * i / n;
		double rx = sin(a), rz = cos(a);
		auto at = [&](double offset, int32_t y) {
			return track_write_vertex_t{{(int32_t)((radius + offset) * rx), y, (int32_t)((radius + offset) * rz)}};
		};
		v.push_back(at(1200, 0));     // 5i: outer edge
		v.push_back(at(1200, -600));  // 5i + 1: outer wall top
		v.push_back(at(0, 0));        // 5i + 2: centre line
		v.push_back(at(-1200, 0));    // 5i + 3: inner edge
		v.push_back(at(-1200, -600)); // 5i + 4: inner wall top
	}
	std::vector<track_write_face_t> f;
	std::vector<track_write_section_t> s;
	for (int32_t i = 0; i < n; i++) {
		int16_t x = (int16_t)(5 * i), y = (int16_t)(5 * ((i + 1) % n));
		double a = 2 * M_PI * (i + 0.5) / n;
		int16_t nx = (int16_t)(4096 * sin(a)), nz = (int16_t)(4096 * cos(a));
		uint8_t pad_a = i % 24 == 20 ? FACE_WEAPON_PAD_A : 0;
		uint8_t speed = i % 24 == 8 ? FACE_SPEED_PAD : 0;
		f.push_back({{x, (int16_t)(x + 1), (int16_t)(y + 1), y}, {(int16_t)-nx, 0, (int16_t)-nz}, 1, 0, {128, 128, 128}});
		f.push_back({{(int16_t)(x + 2), x, y, (int16_t)(y + 2)}, {0, -4096, 0}, 0, (uint8_t)(FACE_TRACK | pad_a), {128, 128, 128}});
		f.push_back({{(int16_t)(x + 3), (int16_t)(x + 2), (int16_t)(y + 2), (int16_t)(y + 3)}, {0, -4096, 0}, 0, (uint8_t)(FACE_TRACK | speed), {128, 128, 128}});
		f.push_back({{(int16_t)(y + 3), (int16_t)(y + 4), (int16_t)(x + 4), (int16_t)(x + 3)}, {nx, 0, nz}, 1, 0, {128, 128, 128}});
		int32_t c0 = 5 * i + 2, c1 = 5 * ((i + 1) % n) + 2;
		s.push_back({-1, (i + n - 1) % n, (i + 1) % n,
			{(v[c0].xyz[0] + v[c1].xyz[0]) / 2, 0, (v[c0].xyz[2] + v[c1].xyz[2]) / 2},
			8, (int16_t)(4 * i), 4, (uint16_t)(i % 10 == 0 ? SECTION_OUTLINE_TEST : 0), (int16_t)i});
	}
	std::vector<uint16_t> road(32 * 32), wall(32 * 32);
	for (int32_t p = 0; p < 32 * 32; p++) {
		int32_t px = p % 32, py = p / 32;
		road[p] = px == 0 || px == 31 ? tim_colour(230, 230, 230) : (py / 4) % 2 ? tim_colour(70, 70, 80) : tim_colour(60, 60, 70);
		wall[p] = py < 4 ? tim_colour(230, 40, 40) : tim_colour(40, 60, 120);
	}
	std::vector<track_write_tiles_t> tiles(2);
	for (int32_t k = 0; k < 16; k++) {
		tiles[0].tiles[k] = 0;
		tiles[1].tiles[k] = 1;
	}
	std::filesystem::create_directories(folder);
	bytes_write_file(folder + "library.ttf", track_write_tiles(tiles));
	bytes_write_file(folder + "library.cmp", cmp_write({tim_write_direct(32, 32, road), tim_write_direct(32, 32, wall)}));
	bytes_write_file(folder + "track.trv", track_write_vertices(v));
	bytes_write_file(folder + "track.trf", track_write_faces(f));
	bytes_write_file(folder + "track.trs", track_write_sections(s));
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
	void SetUp() override {
		if (!test_game_window_open(1280, 720)) {
			GTEST_SKIP() << "no display";
		}
		env.data = test_data_dir();
		ASSERT_FALSE(env.data.empty());
		ring_circuit_write(env.data + "korvane/track02/");
		path_assets = env.data.c_str();
		path_userdata = env.data.c_str();
		env.mark = mem_hunk_mark();
		env.textures = render_texture_count();
		env.fullscreen = launcher_fullscreen;
		launcher_fullscreen = 0;
		ready = true;

		system_init();
		game_scene_next = GAME_SCENE_NONE;
		save.is_dirty = 0;
		save.fullscreen = 0;
		race_credits_shown = 0;
		now = platform_clock();
		system_clock_step(now);

		game_state.race_class = RACE_CLASS_ZENTAR;
		game_state.race_type = RACE_TYPE_SINGLE;
		game_state.highscore_tab = HIGHSCORE_TAB_RACE;
		game_state.team = 0;
		game_state.pilot = 0;
		game_state.circuit = 0;
		game_state.is_attract_mode = 0;
		game_sequel_levels = 0;
		game_championship_reset();
	}
	void TearDown() override {
		if (ready) {
			game_sequel_levels = 0;
			system_cleanup();
			test_game_env_end(&env);
		}
	}

	// One frame of the main loop, the game clock advanced by tick.
	void frame(double tick = 1.0 / 30.0) {
		now += tick;
		system_clock_step(now);
		render_frame_begin();
		game_update();
		render_frame_end();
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

// The back buffer as a PNG under the build's artefacts folder; returns the
// pixels, top row first.
static std::vector<uint8_t> screenshot(const char *name) {
	vec2i_t size;
	SDL_GL_GetDrawableSize(platform_window, &size.x, &size.y);
	std::vector<uint8_t> pixels((size_t)size.x * size.y * 4);
	glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
	std::vector<uint8_t> flipped(pixels.size());
	size_t row = (size_t)size.x * 4;
	for (int32_t y = 0; y < size.y; y++) {
		memcpy(&flipped[(size_t)y * row], &pixels[(size_t)(size.y - 1 - y) * row], row);
	}
	std::string dir = std::string(KORVANE_BINARY_DIR) + "/artefacts";
	std::filesystem::create_directories(dir);
	std::string path = dir + "/" + name + ".png";
	EXPECT_NE(stbi_write_png(path.c_str(), size.x, size.y, 4, flipped.data(), (int)row), 0) << path;
	return flipped;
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

TEST_F(RaceScene, TheChaseViewShowsTheRoadTheGridAndTheShadows) {
	enter_race();
	frames(45);
	// The shot is taken of the frame just drawn, before it is shown.
	now += 1.0 / 30.0;
	system_clock_step(now);
	render_frame_begin();
	game_update();
	render_frame_end();
	std::vector<uint8_t> pixels = screenshot("race_chase");
	input_clear();

	// The lower half, where the road lies, is not one flat colour.
	vec2i_t size;
	SDL_GL_GetDrawableSize(platform_window, &size.x, &size.y);
	int32_t lit = 0;
	for (int32_t y = size.y / 2; y < size.y; y++) {
		for (int32_t x = 0; x < size.x; x++) {
			const uint8_t *p = &pixels[((size_t)y * size.x + x) * 4];
			if (p[0] + p[1] + p[2] > 60) {
				lit++;
			}
		}
	}
	EXPECT_GT(lit, size.x * size.y / 8);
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
	// Start goes to the page, which takes it for select.
	press(BUTTON_START);
	EXPECT_EQ(race_paused, 0);
	EXPECT_EQ(game_scene_next, GAME_SCENE_MAIN_MENU);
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
