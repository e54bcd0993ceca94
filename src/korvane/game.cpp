#include "game.h"

#include <stdio.h>
#include <stdlib.h>

#include "flavour.h"
#include "game_state.h"
#include "input.h"
#include "korvane/droid.h"
#include "korvane/hud.h"
#include "korvane/intro/intro.h"
#include "korvane/main_menu.h"
#include "korvane/particle.h"
#include "korvane/shake.h"
#include "korvane/splash.h"
#include "korvane/title.h"
#include "korvane/ui.h"
#include "korvane/weapon.h"
#include "mem.h"
#include "platform.h"
#include "port/launcher.h"
#include "port/wav_engine.h"
#include "race.h"
#include "render.h"
#include "save.h"
#include "sfx.h"
#include "system.h"
#include "utils.h"

game_state_t game_state;

game_scene_t game_scene_table[GAME_SCENES_MAX] = {
	{splash_init, splash_update},       // GAME_SCENE_SPLASH
	{intro_init, intro_update},         // GAME_SCENE_INTRO
	{title_init, title_update},         // GAME_SCENE_TITLE
	{main_menu_init, main_menu_update}, // GAME_SCENE_MAIN_MENU
	{NULL, NULL},                       // GAME_SCENE_EMPTY
	{race_init, race_update},           // GAME_SCENE_RACE
};

int32_t game_scene_next = GAME_SCENE_NONE;
int32_t game_scene_current = GAME_SCENE_NONE;
uint16_t game_textures_mark = 0;
void *game_memory_mark = NULL;
float game_fps_offset = 0;

typedef struct {
	uint8_t button;
	uint8_t action;
} game_binding_t;

static const game_binding_t game_menu_bindings[] = {
	{82, ACTION_MENU_UP},
	{81, ACTION_MENU_DOWN},
	{80, ACTION_MENU_LEFT},
	{79, ACTION_MENU_RIGHT},
	{42, ACTION_MENU_BACK},
	{6, ACTION_MENU_BACK},
	{25, ACTION_MENU_BACK},
	{27, ACTION_MENU_SELECT},
	{40, ACTION_MENU_START},
	{41, ACTION_MENU_QUIT},
	{120, ACTION_MENU_UP},
	{121, ACTION_MENU_DOWN},
	{122, ACTION_MENU_LEFT},
	{123, ACTION_MENU_RIGHT},
	{125, ACTION_MENU_UP},
	{126, ACTION_MENU_DOWN},
	{127, ACTION_MENU_LEFT},
	{128, ACTION_MENU_RIGHT},
	{111, ACTION_MENU_BACK},
	{110, ACTION_MENU_BACK},
	{108, ACTION_MENU_SELECT},
	{117, ACTION_MENU_START},
};

static const float game_draw_distances[] = {64000, 38000, 18000};

void game_settings_load(void) {
	save.fullscreen = launcher_fullscreen ? 1 : 0;

	// Only a file of the save's own size is read at all: any other (a huge
	// one, a directory or FIFO in its place) keeps the defaults. The first
	// frame's write replaces a file or a FIFO; a directory cannot be
	// replaced, so that write ends the program in the file layer, as an
	// unwritable save file does.
	int64_t size = platform_user_file_size(FLAVOUR_SAVE_FILE);
	// An empty file is no save at all
	if (size != FILE_SIZE_MISSING && size != 0) {
		uint32_t len = 0;
		uint8_t *data = size == SAVE_BYTES ? platform_load_user_file(FLAVOUR_SAVE_FILE, &len) : NULL;
		if (!data || !save_read(data, len)) {
			printf("unexpected size/magic for save data\n");
		}
		if (data) {
			mem_temp_free(data);
		}
	}
	// After the load, so that the viewport follows the window chosen in this
	// run rather than the first run's choice kept in the file.
	save.shake_res_index = launcher_res_index;

	if (save.render_distance >= 0 && save.render_distance < (int32_t)(sizeof(game_draw_distances) / sizeof(float))) {
		draw_distance = game_draw_distances[save.render_distance];
	}

	platform_set_fullscreen(launcher_fullscreen != 0);
	render_set_resolution(save.screen_res);
	render_set_post_effect(save.post_effect);
}

void game_init(void) {
	game_settings_load();
	shake_init();
	srand(random_seed_from_clock(platform_clock()));

	ui_load_fonts();
	sfx_load();
	hud_load();
	ships_load();
	droid_load();
	particles_load();
	weapons_load();

	game_textures_mark = render_texture_count();
	game_memory_mark = mem_hunk_mark();

	sfx_music_set_mode(0);
	sfx_music_play((uint32_t)random_int(0, launcher_enhanced ? 25 : 11));

	for (const game_binding_t &b : game_menu_bindings) {
		input_bind(INPUT_LAYER_SYSTEM, b.button, b.action);
	}
	for (int32_t action = 0; action < SAVE_ACTIONS; action++) {
		for (int device = 0; device < 2; device++) {
			if (save.buttons[action][device]) {
				input_bind(INPUT_LAYER_USER, save.buttons[action][device], action);
			}
		}
	}

	game_request_scene(GAME_SCENE_INTRO);
}

void game_request_scene(int32_t scene) {
	sfx_reset();
	game_scene_next = scene;
}

void game_championship_reset(void) {
	for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
		game_state.championship_ranks[i].pilot = i;
		game_state.championship_ranks[i].points = 0;
	}
	game_state.lives = 3;
}

uint16_t game_ui_scale(int32_t screen_height, uint8_t limit) {
	int32_t s = screen_height >= 720 ? screen_height / 360 : screen_height / 240;
	if (s < 1) {
		s = 1;
	}
	if (limit != 0 && s > limit) {
		s = limit;
	}
	return (uint16_t)s;
}

float game_fps_offset_for(int hardcore, int without_spe, int vsync) {
	if (hardcore) {
		return flavour_fps_offsets[0];
	}
	if (without_spe) {
		return flavour_fps_offsets[vsync ? 1 : 2];
	}
	return flavour_fps_offsets[vsync ? 3 : 4];
}

static void game_save_write(void) {
	uint8_t image[SAVE_BYTES];
	save.is_dirty = 0;
	save_write(image);
	platform_save_user_file(FLAVOUR_SAVE_FILE, image, SAVE_BYTES);
}

void game_update(void) {
	double t0 = platform_clock();

	ui_scale_set(game_ui_scale(render_screen_get().y, save.ui_scale));

	if (game_scene_next != GAME_SCENE_NONE) {
		game_scene_current = game_scene_next;
		game_scene_next = GAME_SCENE_NONE;
		render_texture_truncate(game_textures_mark);
		mem_hunk_release(game_memory_mark);
		system_cycle_reset();
		// Sounds echo only while a race's HUD says so; a new scene has none yet.
		wav_echo = 0;
		if (game_scene_current >= 0 && game_scene_current < GAME_SCENES_MAX && game_scene_table[game_scene_current].init) {
			game_scene_table[game_scene_current].init();
		}
	}

	if (game_scene_current >= 0 && game_scene_current < GAME_SCENES_MAX && game_scene_table[game_scene_current].update) {
		game_scene_table[game_scene_current].update();
	}

	uint8_t fullscreen = (uint8_t)platform_get_fullscreen();
	if (fullscreen != save.fullscreen) {
		save.fullscreen = fullscreen;
		game_save_write();
	} else if (save.is_dirty) {
		game_save_write();
	}

	game_fps_offset = game_fps_offset_for(launcher_hardcore, machine_without_spe, launcher_vsync);

	float dt = (float)(platform_clock() - t0);
	game_state.frame_time = dt;
	if (dt > 0) {
		game_state.frame_rate = (float)(game_fps_offset + 0.95 * game_state.frame_rate + 0.05 / dt);
	}
}
