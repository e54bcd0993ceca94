#include "korvane/shake.h"

#include <SDL2/SDL.h>
#include <stdlib.h>
#include <time.h>

#include "korvane/save.h"
#include "port/launcher.h"
#include "render.h"

int16_t shake_table[SHAKE_TABLE_LEN];
int32_t shake_counter = 0;
uint8_t shake_kind = 0;

static int32_t shake_read_index = 0;

// Screen sizes by the save's resolution index; other indices use 320 x 240.
static constexpr int32_t shake_sizes[15][2] = {
	{320, 240}, {426, 240}, {640, 360}, {640, 480}, {800, 600},
	{854, 480}, {960, 720}, {1024, 768}, {1152, 864}, {1280, 768},
	{1280, 960}, {1400, 1050}, {1600, 1200}, {1856, 1392}, {1920, 1080},
};

void shake_init(void) {
	srand((unsigned)time(NULL));
	for (int i = 0; i < SHAKE_TABLE_LEN; i++) {
		shake_table[i] = (int16_t)(rand() & 0x7fff);
	}
	shake_read_index = 0;
}

int16_t shake_next(void) {
	int16_t v = shake_table[shake_read_index];
	shake_read_index = (shake_read_index + 1) % SHAKE_TABLE_LEN;
	return v;
}

void shake_start(int32_t amount, int32_t kind) {
	if (save.screen_shake == 0) {
		return;
	}
	int32_t extra;
	if (machine_without_spe) {
		extra = save.screen_shake == 1 ? 58 : 38;
	} else {
		extra = save.screen_shake == 1 ? 38 : 18;
	}
	shake_kind = (uint8_t)kind;
	shake_counter = amount + extra;
}

// The strongest setting takes up to 80 pixels a unit of its vertical step
// off the height, which can pass below nothing: the picture then shrinks to
// a line instead of asking for a viewport of negative size.
static void shake_screen_set(int32_t w, int32_t h) {
	render_screen_set(vec2i(w > 1 ? w : 1, h > 1 ? h : 1));
}

void shake_update(void) {
	int32_t index = save.shake_res_index;
	if (index < 0 || index > 14) {
		index = 0;
	}
	int32_t w = shake_sizes[index][0];
	int32_t h = shake_sizes[index][1];

	int32_t n = shake_counter;
	if (n <= 1) {
		shake_counter = 0;
		shake_screen_set(w, h - 40);
		return;
	}
	int32_t half = n / 2;
	int32_t a = shake_next();
	int32_t b = shake_next();
	int32_t dx = half - a % n;
	int32_t dy = half - b % n;
	shake_counter = n - 1;

	int32_t ax = abs(dx >> 3);
	int32_t ay = abs(80 * dy);
	if (dy == 0 && (dx >> 3) == 0) {
		shake_screen_set(w, h - 40);
		return;
	}
	if (shake_kind == 0) {
		switch (save.screen_shake) {
		case 1:
			shake_screen_set(w + ay, h + ax);
			break;
		case 2:
			shake_screen_set(w + ax, h + ay);
			break;
		default:
			shake_screen_set(w + ax, h - ay);
			break;
		}
	} else {
		static constexpr int32_t lift[3] = {25, 50, 100};
		int32_t mode = save.collision_mode >= 0 && save.collision_mode <= 2 ? save.collision_mode : 0;
		shake_screen_set(w + ax, h + ax - lift[mode]);
	}
	if (ax > 100) {
		SDL_Delay(1);
	}
	if (ay > 100) {
		SDL_Delay(1);
	}
}
