/*
 * Shows the title picture and its prompt, opens the main menu on a key press and starts an attract
 * race after a long enough wait. title_init loads the plain or enhanced assets and stamps the
 * start time, so it must run before title_update. The model exists only in the enhanced look, and
 * the same launcher flag guards its drawing.
 */
#include "korvane/title.h"

#include "input.h"
#include "korvane/game.h"
#include "korvane/game_state.h"
#include "korvane/image.h"
#include "korvane/main_menu.h"
#include "korvane/object.h"
#include "korvane/sfx.h"
#include "korvane/ui.h"
#include "port/launcher.h"
#include "render.h"
#include "system.h"
#include "utils.h"

uint16_t title_texture = 0;
object_t *title_model = nullptr;
float title_start_time = 0;
uint8_t title_shown_before = 0;
int32_t title_blink_counter = 0;

#define TITLE_BLINK_LAST 5

// The abort below is reported at its line number: keep it on line 33.
static object_t *title_load_model(void) {
	texture_list_t textures = texture_list_load_cmp("korvane/common/NEG.cmp");
	object_t *model = object_load_prm("korvane/common/cdobj.prm", textures);
	int32_t found = 0;
	for (object_t *o = model; o; o = o->next) {
		found++;
	}
	if (found < 1) {
		die("expected %d models got %d", 1, found);
	}
	return model;
}

void title_init(void) {
	if (launcher_enhanced) {
		title_model = title_load_model();
		title_texture = texture_load_tim("korvane/tazmornGFX/korvaneTazmorn_HD.tim");
	} else {
		title_model = nullptr;
		title_texture = texture_load_tim("korvane/textures/kvntitle.tim");
	}
	title_start_time = (float)system_time();
	sfx_music_set_mode(MUSIC_MODE_RANDOM);
}

// Odd counter values highlight the prompt; in the plain look it never blinks.
static rgba_t title_press_enter_color(void) {
	if (launcher_enhanced && (title_blink_counter & 1)) {
		return UI_COLOR_HIGHLIGHT;
	}
	return UI_COLOR_NEUTRAL;
}

static void title_start_attract(void) {
	sfx_music_set_mode(MUSIC_MODE_RANDOM);
	// Makes later visits to the title wait TITLE_IDLE_SECONDS_AGAIN instead of the first-time
	// limit.
	title_shown_before = 1;
	game_state.is_attract_mode = 1;
	game_state.pilot = random_int(0, GAME_PILOTS_MAX);
	game_state.circuit = random_int(0, 6);
	game_state.race_class = random_int(0, RACE_CLASSES_MAX);
	game_state.race_type = RACE_TYPE_SINGLE;
	game_request_scene(GAME_SCENE_RACE);
}

void title_update(void) {
	render_view_2d();
	render_add_rect(vec2i(0, 0), render_screen_get(), UI_COLOR_NEUTRAL, title_texture);

	ui_draw_text_mid("PRESS ENTER", ui_anchor_pos(UI_ANCHOR_CENTER | UI_ANCHOR_BOTTOM, vec2i(0, -40)), UI_SIZE_8,
		title_press_enter_color());
	// The prompt has already been drawn with 5, and the increment below still runs this frame. The
	// counter therefore goes 4, 5, 1, 2, and the highlight holds for two frames at the wrap.
	if (launcher_enhanced && title_blink_counter == TITLE_BLINK_LAST) {
		title_blink_counter = 0;
	}

	if (launcher_enhanced) {
		main_menu_draw_model(title_model, vec3(0, -1800, -4000), (float)system_cycle_time());
	}

	// The update goes on: a later request in this frame takes its place.
	if (input_action_pressed(ACTION_MENU_SELECT) || input_action_pressed(ACTION_MENU_START)) {
		sfx_play(SFX_MENSLECT);
		game_request_scene(GAME_SCENE_MAIN_MENU);
	}

	if (launcher_enhanced) {
		title_blink_counter++;
	}

	double idle = title_shown_before ? TITLE_IDLE_SECONDS_AGAIN : TITLE_IDLE_SECONDS;
	// Time counts from title_init and key presses do not restart it. If it runs out on the frame
	// of a key press, the race request comes last.
	if (system_time() - title_start_time > idle) {
		title_start_attract();
	}
}
