#ifndef FRONT_FIXTURE_H
#define FRONT_FIXTURE_H

// For the front-end scene tests: the real game started once per test
// program in a 320 x 240 window on the generated data folder, with the
// sound effects on the mixer's nodes; frames driven by a clock of the
// test's own and real key presses through the input module.

#include <gtest/gtest.h>

#include <filesystem>
#include <math.h>
#include <string.h>
#include <string>
#include <vector>

#include "flavour.h"
#include "input.h"
#include "korvane/game.h"
#include "korvane/save.h"
#include "korvane/sfx.h"
#include "mem.h"
#include "platform.h"
#include "port/launcher.h"
#include "render.h"
#include "system.h"
#include "tests_common.h"

// Keys of the game's fixed menu bindings and of the default game bindings.
enum {
	FRONT_KEY_UP = 82,
	FRONT_KEY_DOWN = 81,
	FRONT_KEY_LEFT = 80,
	FRONT_KEY_RIGHT = 79,
	FRONT_KEY_BACK = 42,
	FRONT_KEY_SELECT = 27,
	FRONT_KEY_START = 40,
	FRONT_KEY_ESCAPE = 41,
};

class FrontEnvironment : public testing::Environment {
public:
	void SetUp() override {
		GTEST_FLAG_SET(death_test_style, "threadsafe");
		test_platform_paths();
		platform_perf_frequency = SDL_GetPerformanceFrequency();
		launcher_audio_core = 1;
		// The screen's table entry: 320 x 240, as the window.
		launcher_res_index = 0;
		ready = test_game_env_begin(&env);
		if (ready) {
			// Music files are opened relative to the current directory.
			std::filesystem::current_path(env.data);
			system_init();
			save.shake_res_index = 0;
			defaults = save;
		}
	}
	void TearDown() override {
		if (ready) {
			system_cleanup();
			test_game_env_end(&env);
		}
	}
	static inline test_game_env_t env;
	static inline bool ready = false;
	static inline save_t defaults;
};

class FrontTest : public testing::Test {
protected:
	void SetUp() override {
		if (!FrontEnvironment::ready) {
			GTEST_SKIP() << "no display";
		}
		save = FrontEnvironment::defaults;
		save.is_dirty = 0;
		save.fullscreen = 0;
		launcher_enhanced = 1;
		platform_wants_exit = 0;
		input_capture_begin(nullptr, nullptr);
		std::filesystem::remove(save_path());
	}
	void TearDown() override {
		launcher_enhanced = 1;
		input_capture_begin(nullptr, nullptr);
	}

	std::string save_path() const {
		return FrontEnvironment::env.data + FLAVOUR_SAVE_FILE;
	}

	// One frame of the real game with the keys pressed at its start;
	// returns the sounds started in it.
	std::vector<uint32_t> frame(std::vector<int32_t> keys = {}, double tick = 1.0 / 60.0) {
		for (int i = 0; i < SFX_NODES_MAX; i++) {
			sfx_nodes[i].flags.store(0);
		}
		for (int32_t k : keys) {
			input_button_set(k, 1);
		}
		test_game_frame(&now, tick);
		for (int32_t k : keys) {
			input_button_set(k, 0);
		}
		std::vector<uint32_t> played;
		for (int i = 0; i < SFX_NODES_MAX; i++) {
			if (sfx_nodes[i].flags.load() & SFX_PLAYING) {
				played.push_back(sfx_nodes[i].source.load());
			}
		}
		return played;
	}
	// Frames of tick seconds until the game time has advanced by seconds.
	void run_for(double seconds, double tick = 0.1) {
		double end = system_time() + seconds;
		while (system_time() < end - 1e-9) {
			frame({}, fmin(tick, end - system_time()));
		}
	}
	// Enters a scene through the game core's switch.
	void enter(int32_t scene) {
		game_request_scene(scene);
		frame();
		ASSERT_EQ(game_scene_current, scene);
	}

	double now = 1000.0;
};

#endif
