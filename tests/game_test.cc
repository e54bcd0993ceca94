#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

#include "flavour.h"
#include "input.h"
#include "korvane/game.h"
#include "korvane/game_state.h"
#include "korvane/save.h"
#include "mem.h"
#include "platform.h"
#include "port/launcher.h"
#include "render.h"
#include "system.h"
#include "tests_common.h"
#include "writers/writers.h"

namespace fs = std::filesystem;

// "PROGDIR:" is the directory of this test program; the save file lands there.
static std::string save_path() {
	return fs::canonical("/proc/self/exe").parent_path().string() + "/" + FLAVOUR_SAVE_FILE;
}

class Game : public testing::Test {
protected:
	std::string user_dir;

	static void SetUpTestSuite() {
		test_platform_paths();
		platform_perf_frequency = SDL_GetPerformanceFrequency();
	}
	void SetUp() override {
		// Only the save-file test uses the program directory, so that tests
		// running side by side never share a save file.
		user_dir = test_temp_dir("u");
		path_userdata = user_dir.c_str();
		input_init();
		// With no window the full-screen flag reads 0; keep the save rule
		// quiet unless a test is about it.
		save.is_dirty = 0;
		save.fullscreen = 0;
	}
	void TearDown() override {
		path_userdata = "PROGDIR:";
		fs::remove_all(user_dir);
	}
};

// Scenes that log what the game core calls and what they see then.
struct scene_log_t {
	std::vector<std::string> calls;
	std::vector<double> cycle;
	std::vector<bool> at_marks;
};
static scene_log_t scene_log;
static int32_t request_from_init = GAME_SCENE_NONE;
static int32_t request_from_update = GAME_SCENE_NONE;

static void log_call(const char *what) {
	scene_log.calls.push_back(what);
	scene_log.cycle.push_back(system_cycle_time());
	scene_log.at_marks.push_back(mem_hunk_mark() == game_memory_mark && render_texture_count() == game_textures_mark);
}

static void take_requests(int32_t &request) {
	if (request != GAME_SCENE_NONE) {
		int32_t scene = request;
		request = GAME_SCENE_NONE;
		game_request_scene(scene);
	}
}

// Every scene leaves bump memory and textures behind, which the next switch
// must free.
static void scene_leave_texture(void) {
	static rgba_t pixels[8 * 8];
	render_texture_create(8, 8, pixels);
}
static void scene_a_init(void) {
	log_call("a.init");
	mem_hunk_alloc(1000);
	scene_leave_texture();
	take_requests(request_from_init);
}
static void scene_a_update(void) {
	log_call("a.update");
	mem_hunk_alloc(10);
	take_requests(request_from_update);
}
static void scene_b_init(void) {
	log_call("b.init");
	mem_hunk_alloc(2000);
	scene_leave_texture();
	scene_leave_texture();
	take_requests(request_from_init);
}
static void scene_b_update(void) {
	log_call("b.update");
	take_requests(request_from_update);
}

// The scene tests run after a real start-up (the scene switch stops the
// sounds it loaded and deletes textures), with two logging scenes in the
// table.
class Scenes : public Game {
protected:
	game_scene_t saved[GAME_SCENES_MAX];
	test_game_env_t env;
	bool ready = false;

	void SetUp() override {
		Game::SetUp();
		if (!test_game_env_begin(&env)) {
			GTEST_SKIP() << "no display";
		}
		ready = true;
		system_init();
		// Not the intro: the tests choose the scenes.
		game_scene_next = GAME_SCENE_NONE;
		save.is_dirty = 0;
		save.fullscreen = 0;
		memcpy(saved, game_scene_table, sizeof(saved));
		game_scene_table[GAME_SCENE_TITLE] = {scene_a_init, scene_a_update};
		game_scene_table[GAME_SCENE_RACE] = {scene_b_init, scene_b_update};
		scene_log = {};
		request_from_init = request_from_update = GAME_SCENE_NONE;
		// A few frames so that the cycle time is well above 0.
		system_update();
		system_update();
	}
	void TearDown() override {
		if (ready) {
			memcpy(game_scene_table, saved, sizeof(saved));
			system_cleanup();
			test_game_env_end(&env);
		}
		Game::TearDown();
	}
	uint8_t *mark() const {
		return (uint8_t *)game_memory_mark;
	}
};

TEST_F(Scenes, SwitchFreesTheOldSceneThenRunsInitAndUpdate) {
	game_request_scene(GAME_SCENE_TITLE);
	EXPECT_EQ(game_scene_next, GAME_SCENE_TITLE);
	EXPECT_EQ(game_scene_current, GAME_SCENE_NONE);
	system_update();
	EXPECT_EQ(game_scene_current, GAME_SCENE_TITLE);
	EXPECT_EQ(game_scene_next, GAME_SCENE_NONE);
	system_update();

	game_request_scene(GAME_SCENE_RACE);
	system_update();
	EXPECT_EQ(scene_log.calls, (std::vector<std::string>{"a.init", "a.update", "a.update", "b.init", "b.update"}));
	// The inits start from the marks: the previous scene's memory is gone.
	EXPECT_TRUE(scene_log.at_marks[0]);
	EXPECT_TRUE(scene_log.at_marks[3]);
	EXPECT_EQ((uint8_t *)mem_hunk_mark(), mark() + 2000);
	EXPECT_EQ(render_texture_count(), game_textures_mark + 2);

	// Init and update of a switch frame see a cycle time of 0; later frames
	// do not.
	EXPECT_EQ(scene_log.cycle[0], 0.0);
	EXPECT_EQ(scene_log.cycle[1], 0.0);
	EXPECT_GT(scene_log.cycle[2], 0.0);
	EXPECT_EQ(scene_log.cycle[3], 0.0);
	EXPECT_EQ(scene_log.cycle[4], 0.0);
}

TEST_F(Scenes, RequestFromInitWaitsForTheNextFrame) {
	request_from_init = GAME_SCENE_RACE;
	game_request_scene(GAME_SCENE_TITLE);
	system_update();
	// The new scene's update still runs in the frame of its init.
	EXPECT_EQ(scene_log.calls, (std::vector<std::string>{"a.init", "a.update"}));
	EXPECT_EQ(game_scene_next, GAME_SCENE_RACE);
	system_update();
	EXPECT_EQ(scene_log.calls, (std::vector<std::string>{"a.init", "a.update", "b.init", "b.update"}));
}

TEST_F(Scenes, RequestFromUpdateTakesEffectNextFrame) {
	game_request_scene(GAME_SCENE_TITLE);
	system_update();
	request_from_update = GAME_SCENE_RACE;
	system_update();
	system_update();
	EXPECT_EQ(scene_log.calls, (std::vector<std::string>{"a.init", "a.update", "a.update", "b.init", "b.update"}));
}

TEST_F(Scenes, EmptySceneRunsNothing) {
	game_request_scene(GAME_SCENE_TITLE);
	system_update();
	game_request_scene(GAME_SCENE_EMPTY);
	system_update();
	system_update();
	EXPECT_EQ(game_scene_current, GAME_SCENE_EMPTY);
	EXPECT_EQ(scene_log.calls, (std::vector<std::string>{"a.init", "a.update"}));
	// The switch still freed the old scene.
	EXPECT_EQ((uint8_t *)mem_hunk_mark(), mark());
	EXPECT_EQ(render_texture_count(), game_textures_mark);

	game_request_scene(GAME_SCENE_RACE);
	system_update();
	EXPECT_EQ(scene_log.calls, (std::vector<std::string>{"a.init", "a.update", "b.init", "b.update"}));
}

TEST_F(Scenes, NoSceneBeforeTheFirstRequest) {
	system_update();
	EXPECT_TRUE(scene_log.calls.empty());
	EXPECT_EQ(game_scene_current, GAME_SCENE_NONE);
}

TEST(GameCore, UiScaleForScreenHeights) {
	struct {
		int32_t height;
		uint16_t scale;
	} const cases[] = {
		{0, 1}, {200, 1}, {240, 1}, {479, 1}, {480, 2}, {719, 2}, {720, 2},
		{1079, 2}, {1080, 3}, {1440, 4}, {2160, 6},
	};
	for (const auto &c : cases) {
		EXPECT_EQ(game_ui_scale(c.height, 0), c.scale) << c.height;
		EXPECT_EQ(game_ui_scale(c.height, 1), 1) << c.height;
		EXPECT_EQ(game_ui_scale(c.height, 2), c.scale > 2 ? 2 : c.scale) << c.height;
		// A limit above the scale changes nothing.
		EXPECT_EQ(game_ui_scale(c.height, 200), c.scale) << c.height;
	}
}

TEST(GameCore, FpsOffsetForLauncherAndMachineFlags) {
	struct {
		int hardcore, without_spe, vsync;
		float gles, minigl;
	} const cases[] = {
		{1, 1, 1, 7.0f, 4.2f},
		{1, 1, 0, 7.0f, 4.2f},
		{1, 0, 1, 7.0f, 4.2f},
		{1, 0, 0, 7.0f, 4.2f},
		{0, 1, 1, -1.2f, -2.2f},
		{0, 1, 0, 4.0f, 2.0f},
		{0, 0, 1, 1.9f, 1.8f},
		{0, 0, 0, 4.0f, 3.6f},
	};
	for (const auto &c : cases) {
		float expected = FLAVOUR_MINIGL ? c.minigl : c.gles;
		EXPECT_EQ(game_fps_offset_for(c.hardcore, c.without_spe, c.vsync), expected)
			<< c.hardcore << c.without_spe << c.vsync;
	}
}

TEST(GameCore, ClockFactorForLauncherAndMachineFlags) {
	struct {
		int hardcore, without_spe, vsync;
		float gles, minigl;
	} const cases[] = {
		{1, 1, 1, 1.4f, 1.4f},
		{1, 1, 0, 1.4f, 1.4f},
		{1, 0, 1, 1.346f, 1.346f},
		{1, 0, 0, 1.346f, 1.346f},
		{0, 1, 1, 1.0f, 1.0f},
		{0, 1, 0, 1.146f, 1.122f},
		{0, 0, 1, 1.3f, 1.3f},
		{0, 0, 0, 1.3f, 1.3f},
	};
	for (const auto &c : cases) {
		float expected = FLAVOUR_MINIGL ? c.minigl : c.gles;
		EXPECT_EQ(system_clock_factor(c.hardcore, c.without_spe, c.vsync), expected)
			<< c.hardcore << c.without_spe << c.vsync;
	}
	// At start-up the launcher has not run: the built-in flags give 1.
	EXPECT_EQ(system_clock_factor(launcher_hardcore, machine_without_spe, launcher_vsync), 1.0f);
}

TEST_F(Game, FrameReadsTheFpsOffsetFromTheLauncherFlags) {
	uint8_t hardcore = launcher_hardcore;
	launcher_hardcore = 1;
	game_update();
	EXPECT_EQ(game_fps_offset, FLAVOUR_MINIGL ? 4.2f : 7.0f);
	launcher_hardcore = hardcore;
	game_update();
	EXPECT_EQ(game_fps_offset, FLAVOUR_MINIGL ? -2.2f : -1.2f);
	EXPECT_GE(game_state.frame_time, 0.0f);
}

// The figure the HUD shows: offset + 0.95 x the last figure + 0.05 / dt, in
// double, with dt the duration of the update as stored in the frame time.
TEST_F(Game, FrameRateFigureSmoothsTheUpdateDuration) {
	const float starts[] = {0.0f, 100.0f, 240.0f};
	for (float start : starts) {
		game_state.frame_rate = start;
		game_update();
		float dt = game_state.frame_time;
		ASSERT_GT(dt, 0.0f);
		float want = (float)(game_fps_offset + 0.95 * start + 0.05 / dt);
		EXPECT_EQ(game_state.frame_rate, want) << "from " << start;
	}
	game_state.frame_rate = 0;
}

// A save file of the wrong size or magic is ignored with a message and the
// record keeps its values; a good one replaces them.
TEST_F(Game, SaveFileOfTheWrongSizeOrMagicIsIgnoredWithAMessage) {
	save_t kept = save;
	std::string path = user_dir + FLAVOUR_SAVE_FILE;
	save_t other = save;
	other.ui_scale = 3;
	save_t previous = save;
	save = other;
	std::vector<uint8_t> good(SAVE_BYTES);
	save_write(good.data());
	save = previous;

	std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
	std::vector<uint8_t> longer = good;
	longer.push_back(0);
	std::vector<uint8_t> magic = good;
	magic[0] ^= 0x20;
	const std::vector<uint8_t> *bad[] = {&shorter, &longer, &magic};
	for (const auto *bytes : bad) {
		bytes_write_file(path, *bytes);
		save.ui_scale = 0;
		testing::internal::CaptureStdout();
		game_settings_load();
		EXPECT_EQ(testing::internal::GetCapturedStdout(), "unexpected size/magic for save data\n") << bytes->size();
		EXPECT_EQ(save.ui_scale, 0) << bytes->size();
		EXPECT_EQ(mem_temp_objects(), 0u);
	}

	bytes_write_file(path, good);
	save.ui_scale = 0;
	testing::internal::CaptureStdout();
	game_settings_load();
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	EXPECT_EQ(save.ui_scale, 3);
	EXPECT_EQ(mem_temp_objects(), 0u);
	save = kept;
}

TEST_F(Game, ChampionshipResetRanksPilotsInOrder) {
	game_state.lives = 0;
	game_state.championship_ranks[3] = {7, 99};
	game_championship_reset();
	for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
		EXPECT_EQ(game_state.championship_ranks[i].pilot, i);
		EXPECT_EQ(game_state.championship_ranks[i].points, 0);
	}
	EXPECT_EQ(game_state.lives, 3);
}

// One test for everything that touches the real save file, so no two test
// processes of this program write it at once.
TEST_F(Game, SaveFileRules) {
	path_userdata = "PROGDIR:";
	std::string path = save_path();
	fs::remove(path);

	// Dirty: written, with the dirty byte cleared first.
	save.is_dirty = 1;
	game_update();
	std::vector<uint8_t> bytes = test_read_file(path);
	ASSERT_EQ(bytes.size(), (size_t)SAVE_BYTES);
	EXPECT_EQ(bytes[4], 0);
	EXPECT_EQ(save.is_dirty, 0);

	// Nothing changed: not written.
	fs::remove(path);
	game_update();
	game_update();
	EXPECT_FALSE(fs::exists(path));

	// Full screen differs from the save's byte: written, and the byte follows.
	save.fullscreen = 1;
	game_update();
	EXPECT_EQ(save.fullscreen, 0);
	bytes = test_read_file(path);
	ASSERT_EQ(bytes.size(), (size_t)SAVE_BYTES);
	EXPECT_EQ(bytes[4], 0);
	fs::remove(path);
	game_update();
	EXPECT_FALSE(fs::exists(path));

	// A file of another size is never read (a 20 MB one is larger than temp
	// memory), nor is a directory or a FIFO in its place, which must not
	// block: the message, and the defaults
	struct {
		const char *what;
		int kind;
	} others[] = {{"20 MB file", 0}, {"directory", 1}, {"FIFO", 2}};
	for (const auto &o : others) {
		fs::remove_all(path);
		if (o.kind == 0) {
			bytes_write_file(path, std::vector<uint8_t>(20 * 1024 * 1024, 0x6b));
		} else if (o.kind == 1) {
			fs::create_directory(path);
		} else {
			ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
		}
		save.ui_scale = 2;
		save_t defaults_marker = save;
		testing::internal::CaptureStdout();
		game_settings_load();
		EXPECT_EQ(testing::internal::GetCapturedStdout(), "unexpected size/magic for save data\n") << o.what;
		EXPECT_EQ(save.ui_scale, defaults_marker.ui_scale) << o.what;
		EXPECT_EQ(mem_temp_objects(), 0u) << o.what;
	}
	// The FIFO is replaced by the next write
	save.is_dirty = 1;
	game_update();
	EXPECT_EQ(test_read_file(path).size(), (size_t)SAVE_BYTES);
	fs::remove_all(path);

	// A directory is not: the first frame's write ends the program in the
	// file layer, as an unwritable file does
	fs::create_directory(path);
	testing::internal::CaptureStdout();
	game_settings_load();
	testing::internal::GetCapturedStdout();
	save.is_dirty = 1;
	EXPECT_EXIT(game_update(), testing::ExitedWithCode(1), "Could not write file file .*" FLAVOUR_SAVE_FILE);
	EXPECT_TRUE(fs::is_directory(path));
	fs::remove_all(path);

	// An empty save file is no save file: no message, no abort, no buffer.
	bytes_write_file(path, {});
	testing::internal::CaptureStdout();
	game_settings_load();
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(out, "");
	EXPECT_EQ(mem_temp_objects(), 0u);
	EXPECT_EQ(save.magic, (uint32_t)SAVE_DATA_MAGIC);
	fs::remove(path);

	// No save file at all: the same.
	testing::internal::CaptureStdout();
	game_settings_load();
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	EXPECT_EQ(mem_temp_objects(), 0u);

	// Alt+Return on a real window: the save is written in that same frame.
	if (!test_game_window_open(64, 48)) {
		GTEST_SKIP() << "no display for the full-screen part";
	}
	platform_poll_events();
	game_update();
	fs::remove(path);
	SDL_Event ev = {};
	ev.type = SDL_KEYDOWN;
	ev.key.keysym.scancode = SDL_SCANCODE_RETURN;
	ev.key.keysym.mod = KMOD_LALT;
	SDL_PushEvent(&ev);
	platform_poll_events();
	game_update();
	EXPECT_EQ(save.fullscreen, 1);
	EXPECT_EQ(test_read_file(path).size(), (size_t)SAVE_BYTES);
	fs::remove(path);
	test_game_window_close();
	launcher_fullscreen = 1;
	save.fullscreen = 0;
}

TEST_F(Game, SettingsLoadTakesTheLauncherChoices) {
	int res = launcher_res_index;
	launcher_res_index = 3;
	save.shake_res_index = 0;
	game_settings_load();
	EXPECT_EQ(save.shake_res_index, 3);
	EXPECT_EQ(save.fullscreen, 1);
	launcher_res_index = res;
	save.fullscreen = 0;
}

TEST_F(Game, RenderDistanceSetsTheDrawDistance) {
	struct {
		int32_t setting;
		float before, after;
	} const cases[] = {
		{0, 1.0f, 64000.0f}, {1, 1.0f, 38000.0f}, {2, 1.0f, 18000.0f},
		{3, 5.0f, 5.0f}, {7, 5.0f, 5.0f}, {-1, 5.0f, 5.0f},
	};
	int32_t saved = save.render_distance;
	for (const auto &c : cases) {
		save.render_distance = c.setting;
		draw_distance = c.before;
		game_settings_load();
		EXPECT_EQ(draw_distance, c.after) << c.setting;
	}
	save.render_distance = saved;
	draw_distance = 64000.0f;
}

TEST_F(Game, InitInstallsTheBindingsAndRequestsTheIntro) {
	// game_init loads the game's long-lived data: give it a window and the
	// generated data folder, as main does.
	test_game_env_t env;
	if (!test_game_env_begin(&env)) {
		GTEST_SKIP() << "no display";
	}

	uint8_t saved_buttons[SAVE_ACTIONS][2];
	memcpy(saved_buttons, save.buttons, sizeof(saved_buttons));
	memset(save.buttons, 0, sizeof(save.buttons));
	save.buttons[ACTION_THRUST][0] = 27; // "X", also the menu's select
	save.buttons[ACTION_THRUST][1] = 108;
	save.buttons[ACTION_SWITCH_VIEW][1] = 119;
	save.buttons[ACTION_UP][0] = 82;

	// Through system_init, which readies input and renderer first.
	system_init();
	EXPECT_EQ(game_scene_next, GAME_SCENE_INTRO);
	EXPECT_EQ(game_memory_mark, mem_hunk_mark());
	EXPECT_EQ(game_textures_mark, render_texture_count());

	// Button → the actions it switches on, in action order.
	struct {
		int32_t button;
		std::vector<int32_t> actions;
	} const cases[] = {
		{82, {ACTION_UP, ACTION_MENU_UP}},
		{81, {ACTION_MENU_DOWN}},
		{80, {ACTION_MENU_LEFT}},
		{79, {ACTION_MENU_RIGHT}},
		{42, {ACTION_MENU_BACK}},
		{6, {ACTION_MENU_BACK}},
		{25, {ACTION_MENU_BACK}},
		{27, {ACTION_THRUST, ACTION_MENU_SELECT}},
		{40, {ACTION_MENU_START}},
		{41, {ACTION_MENU_QUIT}},
		{120, {ACTION_MENU_UP}},
		{121, {ACTION_MENU_DOWN}},
		{122, {ACTION_MENU_LEFT}},
		{123, {ACTION_MENU_RIGHT}},
		{125, {ACTION_MENU_UP}},
		{126, {ACTION_MENU_DOWN}},
		{127, {ACTION_MENU_LEFT}},
		{128, {ACTION_MENU_RIGHT}},
		{111, {ACTION_MENU_BACK}},
		{110, {ACTION_MENU_BACK}},
		{108, {ACTION_THRUST, ACTION_MENU_SELECT}},
		{117, {ACTION_MENU_START}},
		{119, {ACTION_SWITCH_VIEW}},
		{4, {}},
		{109, {}},
		{0, {}},
	};
	for (const auto &c : cases) {
		input_button_set(c.button, 1.0f);
		std::vector<int32_t> on;
		for (int32_t a = 0; a < INPUT_ACTION_MAX; a++) {
			if (input_action_value(a) != 0) {
				on.push_back(a);
			}
		}
		EXPECT_EQ(on, c.actions) << "button " << c.button;
		input_button_set(c.button, 0.0f);
	}

	memcpy(save.buttons, saved_buttons, sizeof(saved_buttons));
	system_cleanup();
	test_game_env_end(&env);
}
