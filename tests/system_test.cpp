#include <gtest/gtest.h>

#include <filesystem>
#include <math.h>
#include <string>

#include "flavour.h"
#include "input.h"
#include "korvane/game.h"
#include "korvane/save.h"
#include "mem.h"
#include "platform.h"
#include "render.h"
#include "system.h"
#include "tests_common.h"

// The clock statics carry over from test to test in one program, so every
// test looks at differences from where the clock stands.

TEST(Clock, TickIsTheTimeSinceTheLastFrame) {
	system_clock_step(1000.0);
	system_clock_step(1000.02);
	EXPECT_NEAR(system_tick(), 0.02, 1e-9);
	double t = system_time();
	system_clock_step(1000.05);
	EXPECT_NEAR(system_tick(), 0.03, 1e-9);
	EXPECT_NEAR(system_time() - t, 0.03, 1e-9);
}

TEST(Clock, SlowFrameAdvancesGameTimeByATenth) {
	system_clock_step(2000.0);
	double t = system_time();
	system_clock_step(2000.5);
	EXPECT_EQ(system_tick(), 0.1);
	EXPECT_NEAR(system_time() - t, 0.1, 1e-9);
	// Exactly 0.1 stays 0.1; just below passes through.
	system_clock_step(2000.6);
	EXPECT_NEAR(system_tick(), 0.1, 1e-9);
	system_clock_step(2000.69);
	EXPECT_NEAR(system_tick(), 0.09, 1e-9);
	EXPECT_LT(system_tick(), 0.1);
}

TEST(Clock, CycleResetLastsUntilTheNextFrame) {
	system_clock_step(3000.0);
	system_clock_step(3000.05);
	ASSERT_GT(system_cycle_time(), 0.0);
	system_cycle_reset();
	EXPECT_EQ(system_cycle_time(), 0.0);
	system_clock_step(3000.1);
	EXPECT_EQ(system_cycle_time(), system_time());
}

TEST(Clock, CycleTimeWrapsOnceAt3600Pi) {
	EXPECT_DOUBLE_EQ(SYSTEM_CYCLE_WRAP, 3600.0 * M_PI);
	const double wrap = 11309.733552923255;

	// Whole seconds per call: every tick is the capped 0.1.
	double now = 5000.0;
	system_clock_step(now);
	while (system_time() <= wrap) {
		now += 1.0;
		system_clock_step(now);
		if (system_time() <= wrap) {
			ASSERT_EQ(system_cycle_time(), system_time());
		}
	}
	// Just past 3600 pi the cycle restarts near 0.
	EXPECT_DOUBLE_EQ(system_cycle_time(), system_time() - wrap);
	EXPECT_LE(system_cycle_time(), 0.1 + 1e-6);
	EXPECT_GT(system_cycle_time(), 0.0);

	while (system_time() <= 2 * wrap + 50) {
		now += 1.0;
		system_clock_step(now);
		ASSERT_DOUBLE_EQ(system_cycle_time(), system_time() - wrap);
	}
	// Beyond 7200 pi it is past 3600 pi and keeps growing.
	EXPECT_GT(system_cycle_time(), wrap + 49);
	double before = system_cycle_time();
	system_clock_step(now + 1.0);
	EXPECT_NEAR(system_cycle_time() - before, 0.1, 1e-6);
}

class Frame : public testing::Test {
protected:
	static void SetUpTestSuite() {
		test_platform_paths();
		platform_perf_frequency = SDL_GetPerformanceFrequency();
		input_init();
	}
	void SetUp() override {
		// The save rule of the game update would write the save file next
		// to the test program; nothing here is about it.
		save.is_dirty = 0;
		save.fullscreen = 0;
		// The clock tests above drove the clock by hand; take up the
		// platform clock again.
		system_clock_step(platform_clock());
	}
};

TEST_F(Frame, LeftoverTempMemoryEndsTheFrameWithAnAbort) {
	auto leaky_frame = []() {
		mem_temp_alloc(100);
		system_update();
	};
	EXPECT_EXIT(leaky_frame(), testing::ExitedWithCode(1),
		"Abort at \"src/system\\.cpp\" line [0-9]+: Temp memory not free: 1 object\\(s\\)");
	auto leaky_frame_3 = []() {
		mem_temp_alloc(8);
		mem_temp_alloc(8);
		void *c = mem_temp_alloc(8);
		mem_temp_alloc(8);
		mem_temp_free(c);
		system_update();
	};
	EXPECT_EXIT(leaky_frame_3(), testing::ExitedWithCode(1), "Temp memory not free: 3 object\\(s\\)");
}

TEST_F(Frame, FrameWithTempMemoryFreedRunsOn) {
	void *p = mem_temp_alloc(100);
	mem_temp_free(p);
	double t = system_time();
	system_update();
	EXPECT_GT(system_time(), t);
	EXPECT_LE(system_tick(), 0.1);
}

TEST_F(Frame, FrameEndClearsPressedFlagsButKeepsStates) {
	input_bind(INPUT_LAYER_USER, 9, ACTION_FIRE);
	input_button_set(9, 1.0f);
	ASSERT_EQ(input_action_pressed(ACTION_FIRE), 1);
	system_update();
	EXPECT_EQ(input_action_pressed(ACTION_FIRE), 0);
	EXPECT_EQ(input_action_value(ACTION_FIRE), 1.0f);
	input_button_set(9, 0.0f);
}

TEST_F(Frame, ExitRequestEndsTheLoop) {
	platform_wants_exit = 0;
	system_exit();
	EXPECT_EQ(platform_wants_exit, 1);
	platform_wants_exit = 0;
}

// Start-up as main does it, in a real window with the generated data:
// the input module is ready before the game installs its bindings, the
// renderer gets the drawable size and the clock starts at the platform clock.
TEST_F(Frame, InitPreparesInputRendererAndGame) {
	test_game_env_t env;
	if (!test_game_env_begin(&env)) {
		GTEST_SKIP() << "no display";
	}
	save.is_dirty = 1;

	// A clock far behind: system_init must take up the platform clock.
	system_clock_step(0.0);
	double started = platform_clock();
	system_init();
	EXPECT_EQ(render_screen_get().x, 320);
	EXPECT_EQ(render_screen_get().y, 240);
	EXPECT_EQ(game_scene_next, GAME_SCENE_INTRO);
	input_button_set(40, 1.0f);
	EXPECT_EQ(input_action_pressed(ACTION_MENU_START), 1);
	input_button_set(40, 0.0f);

	system_update();
	double elapsed = platform_clock() - started;
	EXPECT_LE(system_tick(), elapsed);
	if (elapsed < 0.1) {
		EXPECT_LT(system_tick(), 0.1);
	}
	// The first frame writes the save (its dirty byte starts at 1).
	EXPECT_TRUE(std::filesystem::exists(env.data + FLAVOUR_SAVE_FILE));

	system_cleanup();
	test_game_env_end(&env);
}
