// The CPU cost of a race frame: eight ships under computer pilots (the
// player's ship too, so nobody waits for keys), weapons and particles in
// flight, on the first generated circuit. One frame's object updates and
// the building of its draw batch are timed separately, each as a share of
// a 60 Hz frame (16.67 ms); the batch's final hand-over to GL at the frame
// end and the buffer swap are not counted. Mesa's no-op driver takes the
// GL calls, so that what is timed is the game's own work and not the
// software rasteriser's (GALLIUM_NOOP=0 in the environment times both).
//
// Needs a display (run under Xvfb) and the generator built next to it.

#include <SDL2/SDL.h>
#include <algorithm>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>

#include "input.h"
#include "korvane/game.h"
#include "korvane/game_state.h"
#include "korvane/main_menu.h"
#include "korvane/particle.h"
#include "korvane/race.h"
#include "korvane/ship_ai.h"
#include "korvane/weapon.h"
#include "platform.h"
#include "port/launcher.h"
#include "render.h"
#include "system.h"
#include "tests_common.h"

static const double BENCH_TICK = 1.0 / 60.0;
static const int BENCH_WARM_FRAMES = 600;   // past the countdown: everyone racing
static const int BENCH_FRAMES = 3000;       // 50 s of racing
static const int BENCH_RUNS = 5;

static double bench_now;

static void bench_clock_step(void) {
	bench_now += BENCH_TICK;
	system_clock_step(bench_now);
}

static void bench_frame(void) {
	bench_clock_step();
	render_frame_begin();
	game_update();
	render_frame_end();
	input_clear();
}

int main(void) {
	setenv("GALLIUM_NOOP", "1", 0);
	test_platform_paths();
	platform_perf_frequency = SDL_GetPerformanceFrequency();
	if (!test_game_window_open(1280, 720)) {
		fprintf(stderr, "race_bench: no display (run it under xvfb-run)\n");
		return 1;
	}
	std::string data = test_data_dir();
	if (data.empty()) {
		fprintf(stderr, "race_bench: no generated data (build korvane-mkdata)\n");
		return 1;
	}
	path_assets = data.c_str();
	path_userdata = data.c_str();
	launcher_fullscreen = 0;
	system_init();
	game_scene_next = GAME_SCENE_NONE;
	bench_now = platform_clock();
	system_clock_step(bench_now);

	game_state.race_class = RACE_CLASS_ZENTAR;
	game_state.race_type = RACE_TYPE_SINGLE;
	game_state.highscore_tab = HIGHSCORE_TAB_RACE;
	game_state.pilot = 0;
	game_state.circuit = 0;
	game_state.is_attract_mode = 0;
	game_sequel_levels = 0;
	game_request_scene(GAME_SCENE_RACE);
	bench_frame();
	ship_cpu_init(&game_state.ships[game_state.pilot]);

	for (int i = 0; i < BENCH_WARM_FRAMES; i++) {
		bench_frame();
	}

	// The fastest of the runs: the least disturbed by the rest of the machine.
	double best_update = 1e9, best_draw = 1e9;
	int32_t weapons_seen = 0, particles_seen = 0;
	for (int run = 0; run < BENCH_RUNS; run++) {
		double update = 0, draw = 0;
		for (int i = 0; i < BENCH_FRAMES; i++) {
			bench_clock_step();
			render_frame_begin();
			double t0 = platform_clock();
			race_update_objects();
			double t1 = platform_clock();
			race_draw();
			double t2 = platform_clock();
			render_frame_end();
			input_clear();
			update += t1 - t0;
			draw += t2 - t1;
			weapons_seen = std::max(weapons_seen, weapons_active);
			particles_seen = std::max(particles_seen, particles_active);
		}
		best_update = std::min(best_update, update / BENCH_FRAMES);
		best_draw = std::min(best_draw, draw / BENCH_FRAMES);
	}

	int32_t laps = 0;
	for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
		laps = std::max(laps, game_state.ships[i].lap);
	}
	const double frame = 1.0 / 60.0;
	printf("race: 8 ships on circuit %d, %d frames x %d runs at 60 Hz; leader on lap %d; up to %d weapons and %d particles live\n",
		game_state.circuit, BENCH_FRAMES, BENCH_RUNS, laps, weapons_seen, particles_seen);
	printf("update: %.1f us, %.2f %% of a 60 Hz frame\n", best_update * 1e6, 100 * best_update / frame);
	printf("draw batch: %.1f us, %.2f %% of a 60 Hz frame\n", best_draw * 1e6, 100 * best_draw / frame);
	printf("race frame: %.2f %% of a 60 Hz frame\n", 100 * (best_update + best_draw) / frame);

	system_cleanup();
	test_game_window_close();
	return 0;
}
