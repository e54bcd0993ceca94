/*
 * Shows a picture for a fixed time and then requests the title, with splash_update measuring from
 * the start time that splash_init stamps.
 */
#include "korvane/splash.h"

#include "korvane/game.h"
#include "korvane/image.h"
#include "korvane/sfx.h"
#include "korvane/ui.h"
#include "render.h"
#include "system.h"

uint16_t splash_texture = 0;
float splash_start_time = 0;

void splash_init(void) {
	splash_texture = texture_load_tim("korvane/tazmornGFX/ENHANCED_LOGO.tim");
	splash_start_time = (float)system_time();
	sfx_music_set_mode(MUSIC_MODE_INTRO);
	sfx_music_play_intro(0);
}

// Reads no input: the splash cannot be skipped.
void splash_update(void) {
	render_view_2d();
	render_add_rect(vec2i(0, 0), render_screen_get(), UI_COLOR_NEUTRAL, splash_texture);
	// Stays true once passed, so the request repeats each frame until updates stop.
	if (system_time() - splash_start_time > SPLASH_SECONDS) {
		game_request_scene(GAME_SCENE_TITLE);
	}
}
