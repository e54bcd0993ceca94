/*
 * Builds the option pages of the main menu: game, controls, video, audio and best times, and the
 * question before quitting. An init function pushes a page with toggles set from the current
 * settings. A set function receives the chosen option's index, stores it in the save and marks
 * that dirty; some also apply it at once. Rebinding is the one flow with a waiting state: the
 * awaiting page and the input capture start together and must end together, by a press, by escape
 * or by the deadline. The best times viewer has no entries and reads the menu actions itself.
 */
#include "korvane/main_menu_options.h"

#include "input.h"
#include "korvane/content.h"
#include "korvane/game_state.h"
#include "korvane/main_menu.h"
#include "korvane/save.h"
#include "korvane/sfx.h"
#include "korvane/shake.h"
#include "korvane/ui.h"
#include "platform.h"
#include "port/launcher.h"
#include "render.h"
#include "system.h"

const char *const main_menu_percent_options[MAIN_MENU_PERCENT_OPTIONS] = {
	"0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100"};
const char *const main_menu_on_off_options[MAIN_MENU_ON_OFF_OPTIONS] = {"OFF", "ON"};
const char *const main_menu_ui_scale_options[MAIN_MENU_UI_SCALE_OPTIONS] = {"AUTO", "1X", "2X", "3X", "4X"};
const char *const main_menu_resolution_options[MAIN_MENU_RESOLUTION_OPTIONS] = {"NATIVE", "240P", "480P"};
const char *const main_menu_shake_options[MAIN_MENU_SHAKE_OPTIONS] = {"OFF", "LOW", "NORMAL", "HIGH"};
const char *const main_menu_collision_options[MAIN_MENU_COLLISION_OPTIONS] = {"CLASSIC", "MODERN", "LEGACY"};
const char *const main_menu_distance_options[MAIN_MENU_DISTANCE_OPTIONS] = {"HIGH", "MEDIUM", "LOW"};

// Left edge of the volume knob for each step, from the screen centre. The knob is 24 wide, so its
// middle runs from -128 + 12 = -116 to 103 + 12 = 115, inside the slider's -120 to 120. The gaps
// are uneven, so the values can't be replaced by one factor.
const int32_t main_menu_slide_x[MAIN_MENU_PERCENT_OPTIONS] = {-128, -108, -80, -50, -30, -10, 15, 35, 55, 80, 103};

// In the order of main_menu_distance_options, so index 0, "HIGH", is the farthest.
static const float main_menu_draw_distances[MAIN_MENU_DISTANCE_OPTIONS] = {64000, 38000, 18000};

// In the order of the save's action numbers: the same index picks the name, the row of
// save.buttons and the action to bind.
static const char *const main_menu_action_names[SAVE_ACTIONS] = {
	"UP", "DOWN", "LEFT", "RIGHT", "BRAKE L", "BRAKE R", "THRUST", "FIRE", "VIEW"};

#define MAIN_MENU_KEY_ESCAPE 41
#define MAIN_MENU_SHAKE_PREVIEW 20

// Turns a stored value into a valid table index, so that an odd value in the save can't reach past
// a table. The fraction is cut off: 2.9 gives 2, and with 3 options a 7 gives 2.
int32_t main_menu_option_index(double value, int32_t len) {
	// Written as a negation so that NaN, which fails every comparison, also ends up at 0. Both
	// range checks must come before the cast, as converting a double that does not fit an int32_t
	// is undefined.
	if (!(value >= 0)) {
		return 0;
	}
	if (value >= len) {
		return len - 1;
	}
	return (int32_t)value;
}

// A percentage setting (0..1) as its step of ten; the product is taken in
// single precision, as the setting is stored, so 0.7 shows "70".
static int32_t main_menu_percent_index(float setting) {
	// The cut in main_menu_option_index makes the precision matter: the float nearest 0.7 lies
	// just below it, and its exact product 6.9999999 would be cut to 6, while the single precision
	// product rounds to 7.
	return main_menu_option_index(setting * 10.0f, MAIN_MENU_PERCENT_OPTIONS);
}

// The inverse of main_menu_percent_index: step 7 is stored as about 0.7 and read back as 7, and
// step 10 gives 1.
static float main_menu_percent_value(int32_t step) {
	return (float)step * 0.1f;
}

// Takes the number of options from the table itself, so table must be a real array; a pointer
// would give a wrong count. The starting index is clamped to the same count.
#define MAIN_MENU_TOGGLE(page, text, table, value, func) \
	menu_add_toggle(page, main_menu_option_index(value, (int32_t)(sizeof(table) / sizeof(table[0]))), text, table, \
		(int32_t)(sizeof(table) / sizeof(table[0])), func)

static vec2i_t main_menu_add(vec2i_t a, vec2i_t b) {
	return vec2i(a.x + b.x, a.y + b.y);
}

// The pointer is to the page now on top, so it should not be used after a push or pop.
static menu_page_t *main_menu_top(menu_t *menu) {
	return &menu->pages[menu->index];
}

// The pages reached from the main menu's first page keep its look: title
// near the top, entries near the bottom, the model show between them.
static menu_page_t *main_menu_push_centred(menu_t *menu, const char *title, menu_func_t draw_func) {
	menu_show_back_hint = 1;
	menu_page_t *page = menu_push_page(menu, title, draw_func);
	page->layout_flags |= MENU_LAYOUT_EXPLICIT;
	page->title_pos = vec2i(0, 30);
	page->title_anchor = UI_ANCHOR_CENTER | UI_ANCHOR_TOP;
	page->items_pos = vec2i(0, -110);
	page->items_anchor = UI_ANCHOR_CENTER | UI_ANCHOR_BOTTOM;
	return page;
}

// The setting pages: a left-aligned column around the screen centre with
// each toggle's value at its right end.
static menu_page_t *main_menu_push_settings(menu_t *menu, const char *title, menu_func_t draw_func, int32_t items_y) {
	menu_show_back_hint = 1;
	menu_page_t *page = menu_push_page(menu, title, draw_func);
	// Assigned, not added as on the centred pages: flags the page had before are dropped.
	page->layout_flags = MENU_LAYOUT_EXPLICIT;
	// With the entries starting at -160, a width of 320 centres the column and puts its right end
	// at 160, which main_menu_draw_controls uses for its columns.
	page->block_width = 320;
	page->title_pos = vec2i(-160, -100);
	page->title_anchor = UI_ANCHOR_CENTER | UI_ANCHOR_MIDDLE;
	page->items_pos = vec2i(-160, items_y);
	page->items_anchor = UI_ANCHOR_CENTER | UI_ANCHOR_MIDDLE;
	return page;
}

static float main_menu_angle(void) {
	return (float)system_cycle_time();
}

// Options -------------------------------------------------------------------

void main_menu_init_options(menu_t *menu, int32_t data) {
	(void)data;
	menu_page_t *page = main_menu_push_centred(menu, "OPTIONS", main_menu_draw_options);
	// The numbers select the model in main_menu_draw_options, so the two lists must change
	// together.
	menu_add_action(page, 0, "GAME CONFIG", main_menu_init_game_config);
	menu_add_action(page, 1, "CONTROLLER CONFIG", main_menu_init_controls);
	menu_add_action(page, 2, "GRAPHIC CONFIG", main_menu_init_video);
	menu_add_action(page, 3, "AUDIO", main_menu_init_audio);
	menu_add_action(page, 4, "BEST TIMES", main_menu_init_best_times);
}

void main_menu_draw_options(menu_t *menu, int32_t data) {
	(void)menu;
	main_menu_assets_t *a = &main_menu_assets;
	switch (data) {
	case 0: main_menu_draw_model(a->cd_model, vec3(0, 0, -2000), main_menu_angle()); break;
	case 1: main_menu_draw_model(a->pad_model, vec3(0, 0, -6000), main_menu_angle()); break;
	case 2: main_menu_draw_model(a->droid_model, vec3(0, 0, -700), main_menu_angle()); break;
	case 3: main_menu_draw_model(a->option_models[3], vec3(0, 0, -300), main_menu_angle()); break;
	case 4: main_menu_draw_model(a->option_models[0], vec3(0, 0, -400), main_menu_angle()); break;
	default: break;
	}
}

// Game config ---------------------------------------------------------------

void main_menu_init_game_config(menu_t *menu, int32_t data) {
	(void)data;
	// Done as the page opens, before one of its toggles can start a preview shake.
	shake_init();
	menu_page_t *page = main_menu_push_settings(menu, "GAME CONFIG", main_menu_draw_game_config, -80);
	if (launcher_enhanced) {
		MAIN_MENU_TOGGLE(page, "SCREEN SHAKE", main_menu_shake_options, save.screen_shake, main_menu_set_screen_shake);
		MAIN_MENU_TOGGLE(page, "COLLISION MODE", main_menu_collision_options, save.collision_mode, main_menu_set_collision_mode);
	}
	MAIN_MENU_TOGGLE(page, "RENDER OF DISTANCE", main_menu_distance_options, save.render_distance, main_menu_set_render_distance);
}

void main_menu_draw_game_config(menu_t *menu, int32_t data) {
	(void)menu;
	if (data >= 0 && data <= 4) {
		main_menu_draw_model(main_menu_assets.cd_model, vec3(0, -160, -2000), main_menu_angle());
	}
}

void main_menu_set_screen_shake(menu_t *menu, int32_t data) {
	(void)menu;
	// Stored before the shake starts, so the new value is already in the save during the preview.
	// main_menu_update then carries the shake on.
	save.screen_shake = data;
	shake_start(MAIN_MENU_SHAKE_PREVIEW, 0);
	save.is_dirty = 1;
}

void main_menu_set_collision_mode(menu_t *menu, int32_t data) {
	(void)menu;
	save.collision_mode = data;
	shake_start(MAIN_MENU_SHAKE_PREVIEW, 1);
	save.is_dirty = 1;
}

void main_menu_set_render_distance(menu_t *menu, int32_t data) {
	(void)menu;
	save.render_distance = data;
	// Applies at once, without waiting for the save to be read again: option 1, "MEDIUM", sets
	// 38000. The index is clamped, so the table lookup stays in range.
	draw_distance = main_menu_draw_distances[main_menu_option_index(data, MAIN_MENU_DISTANCE_OPTIONS)];
	save.is_dirty = 1;
}

// Video ---------------------------------------------------------------------

void main_menu_init_video(menu_t *menu, int32_t data) {
	(void)data;
	// The plain version gives the page no draw function, so no ship runs behind the settings.
	menu_page_t *page = main_menu_push_settings(menu, "VIDEO OPTIONS", launcher_enhanced ? main_menu_draw_video : NULL, -60);
	MAIN_MENU_TOGGLE(page, "FULLSCREEN", main_menu_on_off_options, save.fullscreen, main_menu_set_fullscreen);
	MAIN_MENU_TOGGLE(page, "INTERNAL VIEW ROLL", main_menu_percent_options, main_menu_percent_index(save.internal_roll),
		main_menu_set_internal_view_roll);
	MAIN_MENU_TOGGLE(page, "UI SCALE", main_menu_ui_scale_options, save.ui_scale, main_menu_set_ui_scale);
	MAIN_MENU_TOGGLE(page, "SHOW FPS", main_menu_on_off_options, save.show_fps, main_menu_set_show_fps);
	MAIN_MENU_TOGGLE(page, "SCREEN RESOLUTION", main_menu_resolution_options, save.screen_res, main_menu_set_screen_resolution);
	// Starts from the launcher's variable, as that is the one its set function changes.
	MAIN_MENU_TOGGLE(page, "VSYNC", main_menu_on_off_options, launcher_vsync, main_menu_set_vsync);
}

// The carousel of the first page runs on behind the video settings.
void main_menu_draw_video(menu_t *menu, int32_t data) {
	(void)menu;
	if (data >= 0 && data <= 7) {
		// Uses the carousel's own position and ship number, which main_menu_update moves on
		// whichever page is open.
		main_menu_draw_model(game_state.ships[main_menu_ship_index].model, vec3((float)main_menu_ship_x, -190, -1000),
			main_menu_angle());
	}
}

void main_menu_set_fullscreen(menu_t *menu, int32_t data) {
	(void)menu;
	// Any nonzero option is stored as true, and the platform call below gets the same value, so
	// save and window agree.
	save.fullscreen = data != 0;
	save.is_dirty = 1;
	platform_set_fullscreen(data != 0);
}

void main_menu_set_internal_view_roll(menu_t *menu, int32_t data) {
	(void)menu;
	save.internal_roll = main_menu_percent_value(data);
	save.is_dirty = 1;
}

void main_menu_set_ui_scale(menu_t *menu, int32_t data) {
	(void)menu;
	save.ui_scale = (uint8_t)data;
	save.is_dirty = 1;
}

void main_menu_set_show_fps(menu_t *menu, int32_t data) {
	(void)menu;
	save.show_fps = data != 0;
	save.is_dirty = 1;
}

void main_menu_set_screen_resolution(menu_t *menu, int32_t data) {
	(void)menu;
	// Takes effect at once; the same index is stored for later.
	render_set_resolution(data);
	save.screen_res = data;
	save.is_dirty = 1;
}

// For this run only: the launcher's setting, not the save.
void main_menu_set_vsync(menu_t *menu, int32_t data) {
	(void)menu;
	launcher_vsync = data != 0;
}

// Audio ---------------------------------------------------------------------

void main_menu_init_audio(menu_t *menu, int32_t data) {
	(void)data;
	menu_page_t *page = main_menu_push_settings(menu, "AUDIO OPTIONS", launcher_enhanced ? main_menu_draw_audio : NULL, -80);
	MAIN_MENU_TOGGLE(page, "MUSIC VOLUME", main_menu_percent_options, main_menu_percent_index(save.music_volume),
		main_menu_set_music_volume);
	MAIN_MENU_TOGGLE(page, "SOUND EFFECTS VOLUME", main_menu_percent_options, main_menu_percent_index(save.sfx_volume),
		main_menu_set_sfx_volume);
}

void main_menu_draw_audio(menu_t *menu, int32_t data) {
	(void)menu;
	// The data is the volume step of the selected toggle, 0 to 10, and indexes main_menu_slide_x.
	if (data < 0 || data >= MAIN_MENU_PERCENT_OPTIONS) {
		return;
	}
	main_menu_assets_t *a = &main_menu_assets;
	int32_t top = UI_ANCHOR_CENTER | UI_ANCHOR_TOP;
	// The slider goes first so that the knob lies over it. The model comes last because
	// main_menu_draw_model leaves the 3D view set, which these flat rectangles can't use.
	render_add_rect(ui_anchor_pos(top, vec2i(-120, 160)), ui_scale_vec(vec2i(240, 34)), UI_COLOR_NEUTRAL, a->slider);
	render_add_rect(ui_anchor_pos(top, vec2i(main_menu_slide_x[data], 136)), ui_scale_vec(vec2i(24, 82)), UI_COLOR_NEUTRAL,
		a->slide);
	main_menu_draw_model(a->option_models[3], vec3(0, -260, -800), main_menu_angle());
}

void main_menu_set_music_volume(menu_t *menu, int32_t data) {
	(void)menu;
	save.music_volume = main_menu_percent_value(data);
	save.is_dirty = 1;
}

void main_menu_set_sfx_volume(menu_t *menu, int32_t data) {
	(void)menu;
	save.sfx_volume = main_menu_percent_value(data);
	save.is_dirty = 1;
}

// Controls and rebinding ----------------------------------------------------

void main_menu_init_controls(menu_t *menu, int32_t data) {
	(void)data;
	menu_page_t *page = main_menu_push_settings(menu, "CONTROLS", main_menu_draw_controls, -50);
	for (int32_t i = 0; i < SAVE_ACTIONS; i++) {
		// The entry's data is the action number, which the awaiting page keeps until a button
		// arrives.
		menu_add_action(page, i, main_menu_action_names[i], main_menu_init_awaiting_input);
	}
}

// Text whose right edge lies at offset x.
static void main_menu_text_right(const char *text, int32_t anchor, int32_t x, int32_t y, rgba_t color) {
	// The width has to be measured at the size the text is drawn in, or the right edge would move
	// with the length of the text.
	ui_draw_text(text, ui_anchor_pos(anchor, vec2i(x - ui_text_width(text, UI_SIZE_8), y)), UI_SIZE_8, color);
}

static void main_menu_draw_binding(uint8_t button, int32_t anchor, int32_t x, int32_t y, rgba_t color) {
	// 0 stands for no binding, and its place in the column stays empty.
	if (button == 0) {
		return;
	}
	const char *name = input_button_name(button);
	main_menu_text_right(name ? name : "UNKNWN", anchor, x, y, color);
}

// Adds the two binding columns to the entries the menu shows. With items at -160 and a width of
// 320, the joystick column ends at 160 and the keyboard column at 60.
void main_menu_draw_controls(menu_t *menu, int32_t data) {
	menu_show_back_hint = 1;
	const menu_page_t *page = main_menu_top(menu);
	int32_t x0 = page->items_pos.x + page->block_width;
	int32_t y0 = page->items_pos.y;
	int32_t anchor = page->items_anchor;
	main_menu_text_right("KEYBOARD", anchor, x0 - 100, y0 - 20, UI_COLOR_NEUTRAL);
	main_menu_text_right("JOYSTICK", anchor, x0, y0 - 20, UI_COLOR_NEUTRAL);
	for (int32_t i = 0; i < SAVE_ACTIONS; i++) {
		rgba_t color = i == data ? UI_COLOR_HIGHLIGHT : UI_COLOR_NEUTRAL;
		// Row i lies 12 units below the one before: action 3 is at -50 + 36 = -14. The step must
		// match the spacing of the menu's entries, or the buttons would stand beside the wrong
		// action.
		main_menu_draw_binding(save.buttons[i][0], anchor, x0 - 100, y0 + 12 * i, color);
		main_menu_draw_binding(save.buttons[i][1], anchor, x0, y0 + 12 * i, color);
	}
}

// Starts the wait for a button. The deadline is fixed here once, so later frames compare against
// it and need no counter.
void main_menu_init_awaiting_input(menu_t *menu, int32_t data) {
	main_menu_assets_t *a = &main_menu_assets;
	menu_show_back_hint = 1;
	a->awaiting_action = data;
	a->awaiting_deadline = platform_clock() + MAIN_MENU_AWAITING_SECONDS;
	menu_push_page(menu, "AWAITING INPUT", main_menu_draw_awaiting_input);
	// Comes last, as main_menu_capture_button relies on the stored action and pops the page pushed
	// above. The menu is handed over as the user pointer and cast back there.
	input_capture_begin(main_menu_capture_button, menu);
}

static void main_menu_awaiting_end(menu_t *menu) {
	// The capture ends before the page goes, so a later press can't pop another page. Timeout and
	// escape both come through here and leave the bindings as they were.
	input_capture_begin(NULL, NULL);
	menu_pop(menu);
}

// The deadline is kept in double precision: the platform clock counts
// from boot, and a float of it loses whole seconds after some months.
void main_menu_draw_awaiting_input(menu_t *menu, int32_t data) {
	(void)data;
	const menu_page_t *page = main_menu_top(menu);
	double r = main_menu_assets.awaiting_deadline - platform_clock();
	// Adding 1 before the fraction is cut makes the countdown round up: with 1.4 seconds left it
	// shows 2, with 0.5 left it shows 1. More than 3 is held at 3, and a time below zero keeps the
	// preset 0, so one digit is enough.
	double shown = r + 1;
	char digit[2] = {'0', 0};
	if (shown > 3) {
		digit[0] = '3';
	} else if (shown >= 0) {
		digit[0] = (char)('0' + (int32_t)shown);
	}
	ui_draw_text_mid(digit, ui_anchor_pos(page->items_anchor, main_menu_add(page->items_pos, vec2i(0, 24))), UI_SIZE_16,
		UI_COLOR_NEUTRAL);
	// Tested after the digit is drawn, since ending the wait pops the page whose position was used
	// above.
	if (r <= 0) {
		main_menu_awaiting_end(menu);
	}
}

// A button is bound to one action per column: keyboard buttons in the
// first, pad, joystick and mouse buttons in the second. The action's old
// button stays bound until the bindings are rebuilt from the save.
void main_menu_capture_button(void *user, int32_t button, int32_t ascii_char) {
	(void)ascii_char;
	menu_t *menu = (menu_t *)user;
	// Button 0 means unbound in the save, so it can't be bound; the wait goes on.
	if (button == 0) {
		return;
	}
	// Escape cancels the wait and therefore can't be bound on this page.
	if (button == MAIN_MENU_KEY_ESCAPE) {
		main_menu_awaiting_end(menu);
		return;
	}
	int32_t column = button < INPUT_KEY_MAX ? 0 : 1;
	for (int32_t i = 0; i < SAVE_ACTIONS; i++) {
		// Takes the button away from its former action in this column: moving a key from LEFT, row
		// 2, to FIRE, row 7, clears row 2 before row 7 is written below. If the action already had
		// this button, it is cleared here and set again.
		if (save.buttons[i][column] == button) {
			save.buttons[i][column] = 0;
		}
	}
	int32_t action = main_menu_assets.awaiting_action;
	// The press has already switched on the actions the button drove; let
	// go of them now, or their release would reach the new action only and
	// leave them held for the rest of the run.
	input_button_set(button, 0);
	input_capture_begin(NULL, NULL);
	input_bind(INPUT_LAYER_USER, button, action);
	save.is_dirty = 1;
	// Written after the clearing loop, which would otherwise wipe the new binding. The save keeps
	// buttons in one byte, so their numbers must stay below 256.
	save.buttons[action][column] = (uint8_t)button;
	menu_pop(menu);
}

// Best times ----------------------------------------------------------------

void main_menu_init_best_times(menu_t *menu, int32_t data) {
	(void)data;
	menu_page_t *page = main_menu_push_centred(menu, "VIEW BEST TIMES", main_menu_draw_best_times_menu);
	// Reset here and not in the viewer, so the class and circuit last looked at are kept when
	// going back and opening the other tab.
	main_menu_assets.best_times_class = 0;
	main_menu_assets.best_times_circuit = 0;
	menu_add_action(page, HIGHSCORE_TAB_TIME_TRIAL, "TIME TRIAL TIMES", main_menu_init_best_times_viewer);
	menu_add_action(page, HIGHSCORE_TAB_RACE, "RACE TIMES", main_menu_init_best_times_viewer);
}

void main_menu_draw_best_times_menu(menu_t *menu, int32_t data) {
	(void)menu;
	(void)data;
	main_menu_draw_model(main_menu_assets.option_models[0], vec3(0, 0, -400), main_menu_angle());
}

// The viewer has no entries: its title alone, near the top.
void main_menu_init_best_times_viewer(menu_t *menu, int32_t data) {
	// Any number other than the time trial tab is taken as the race tab.
	main_menu_assets.best_times_tab = data == HIGHSCORE_TAB_TIME_TRIAL ? HIGHSCORE_TAB_TIME_TRIAL : HIGHSCORE_TAB_RACE;
	const char *title = data == HIGHSCORE_TAB_TIME_TRIAL ? "BEST TIME TRIAL TIMES" : "BEST RACE TIMES";
	menu_page_t *page = menu_push_page(menu, title, main_menu_draw_best_times);
	page->layout_flags |= MENU_LAYOUT_EXPLICIT;
	page->title_pos = vec2i(0, 30);
	page->title_anchor = UI_ANCHOR_CENTER | UI_ANCHOR_TOP;
}

// Meant for steps of one past either end: with 7 entries, 7 becomes 0 and -1 becomes 6. It is no
// modulo: a value far outside also lands on the first or last entry.
static int32_t main_menu_wrap(int32_t value, int32_t len) {
	if (value >= len) {
		return 0;
	}
	if (value < 0) {
		return len - 1;
	}
	return value;
}

// A stored name of at most three letters, whatever its fourth byte holds.
static void main_menu_draw_name(const char stored[4], vec2i_t pos) {
	char name[4] = {stored[0], stored[1], stored[2], 0};
	ui_draw_text(name, pos, UI_SIZE_16, UI_COLOR_NEUTRAL);
}

// Draws the table for the current class and circuit first and reads the input afterwards, so a
// move shows in the next frame.
void main_menu_draw_best_times(menu_t *menu, int32_t data) {
	(void)menu;
	(void)data;
	main_menu_assets_t *a = &main_menu_assets;
	menu_show_back_hint = 1;
	// Wrapped before use as well as after a move, so the lookup in the save stays in range
	// whatever the stored values are.
	int32_t race_class = main_menu_wrap(a->best_times_class, SAVE_CLASSES);
	int32_t circuit = main_menu_wrap(a->best_times_circuit, SAVE_CIRCUITS);
	// The last index picks the table: 0 for time trials, 1 for races.
	const highscores_t *h = &save.highscores[race_class][circuit][a->best_times_tab == HIGHSCORE_TAB_TIME_TRIAL ? 0 : 1];
	int32_t centre = UI_ANCHOR_CENTER | UI_ANCHOR_MIDDLE;

	ui_draw_text_mid(content_class_names[race_class], ui_anchor_pos(centre, vec2i(0, -70)), UI_SIZE_12, UI_COLOR_NEUTRAL);
	ui_draw_text_mid(content_circuits[circuit].name, ui_anchor_pos(centre, vec2i(0, -54)), UI_SIZE_12, UI_COLOR_HIGHLIGHT);
	for (int32_t i = 0; i < HIGHSCORES_ENTRIES; i++) {
		main_menu_draw_name(h->entries[i].name, ui_anchor_pos(centre, vec2i(-110, -30 + 24 * i)));
		ui_draw_clock(h->entries[i].time, ui_anchor_pos(centre, vec2i(0, -30 + 24 * i)), UI_SIZE_16, UI_COLOR_NEUTRAL);
	}
	ui_draw_text("LAP RECORD", ui_anchor_pos(centre, vec2i(-150, 98)), UI_SIZE_12, UI_COLOR_HIGHLIGHT);
	ui_draw_clock(h->lap_record, ui_anchor_pos(centre, vec2i(30, 94)), UI_SIZE_16, UI_COLOR_NEUTRAL);

	int32_t next_class = race_class, next_circuit = circuit;
	// Up wins over down and left over right when both are pressed, but the class and the circuit
	// can change in the same frame.
	if (input_action_pressed(ACTION_MENU_UP)) {
		next_class--;
	} else if (input_action_pressed(ACTION_MENU_DOWN)) {
		next_class++;
	}
	if (input_action_pressed(ACTION_MENU_LEFT)) {
		next_circuit--;
	} else if (input_action_pressed(ACTION_MENU_RIGHT)) {
		next_circuit++;
	}
	a->best_times_class = main_menu_wrap(next_class, SAVE_CLASSES);
	a->best_times_circuit = main_menu_wrap(next_circuit, SAVE_CIRCUITS);
	// Compared after wrapping, so the sound plays only when the shown class or circuit really
	// changes.
	if (a->best_times_class != race_class || a->best_times_circuit != circuit) {
		sfx_play(MENU_SOUND_MOVE);
	}
}

// Quit ----------------------------------------------------------------------

void main_menu_init_quit(menu_t *menu, int32_t data) {
	(void)data;
	menu_push_confirm(menu, "ARE YOU SURE YOU", "WANT TO QUIT", "YES", "NO", main_menu_quit_confirmed);
}

void main_menu_quit_confirmed(menu_t *menu, int32_t data) {
	// 1 is the answer that quits; any other closes the question and returns to the page below.
	if (data == 1) {
		system_exit();
	} else {
		menu_pop(menu);
	}
}
