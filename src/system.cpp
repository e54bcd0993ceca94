/*
 * Runs one frame at a time and keeps the game clock. system_init records the starting time before
 * it brings up input, rendering and the game; system_update then steps the clock, runs the game
 * between the render frame calls and clears input.
 */
#include "system.h"

#include "flavour.h"
#include "input.h"
#include "korvane/game.h"
#include "mem.h"
#include "platform.h"
#include "render.h"
#include "utils.h"

#define SYSTEM_TICK_MAX 0.1

static double system_time_real = 0;
static double system_tick_value = 0;
static double system_time_value = 0;
static double system_cycle_value = 0;

float system_clock_factor(int hardcore, int without_spe, int vsync) {
	// Hardcore ignores the vsync argument.
	if (hardcore) {
		return without_spe ? 1.4f : 1.346f;
	}
	if (without_spe) {
		return vsync ? 1.0f : FLAVOUR_CLOCK_FACTOR_NO_VSYNC;
	}
	return 1.3f;
}

void system_init(void) {
	// Otherwise the first tick would count from 0. Time spent in the rest of the setup still
	// counts, up to the 0.1 second cap.
	system_time_real = platform_clock();
	input_init();
	render_init(platform_drawable_size());
	game_init();
}

void system_cleanup(void) {
	render_cleanup();
}

void system_exit(void) {
	platform_exit();
}

void system_clock_step(double now) {
	double tick = now - system_time_real;
	system_time_real = now;
	// A slow frame slows the game down rather than jumping it ahead.
	if (tick >= SYSTEM_TICK_MAX) {
		tick = SYSTEM_TICK_MAX;
	}
	system_tick_value = tick;
	system_time_value += tick;

	if (system_time_value <= SYSTEM_CYCLE_WRAP) {
		system_cycle_value = system_time_value;
	} else {
		system_cycle_value = system_time_value - SYSTEM_CYCLE_WRAP;
	}
}

void system_update(void) {
	// Steps before game_update, so the game reads this frame's tick.
	system_clock_step(platform_clock());

	render_frame_begin();
	game_update();
	render_frame_end();
	input_clear();

	// Temp memory must not outlive the frame that took it.
	if (mem_temp_len() > 0) {
		die("Temp memory not free: %d object(s)", (int)mem_temp_objects());
	}
}

void system_cycle_reset(void) {
	system_cycle_value = 0;
}

void system_resize(vec2i_t size) {
	render_resize(size);
}

double system_tick(void) {
	return system_tick_value;
}

double system_time(void) {
	return system_time_value;
}

double system_cycle_time(void) {
	return system_cycle_value;
}
