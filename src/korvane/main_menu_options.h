#ifndef MAIN_MENU_OPTIONS_H
#define MAIN_MENU_OPTIONS_H

#include <stdint.h>

#include "korvane/menu.h"

// The main menu's option pages behind "OPTIONS": game, video and audio
// settings written straight into the save, the rebinding of the nine game
// actions with its countdown, the best-times viewer, and the page that ends
// the program. Stands on the menu engine, the main menu's model show and
// assets, the UI text, the input bindings and capture, the platform clock,
// the screen shake and the save record.

#define MAIN_MENU_AWAITING_SECONDS 3.0

// The option texts of the toggles; each toggle shows options[value].
#define MAIN_MENU_PERCENT_OPTIONS 11
#define MAIN_MENU_ON_OFF_OPTIONS 2
#define MAIN_MENU_UI_SCALE_OPTIONS 5
#define MAIN_MENU_RESOLUTION_OPTIONS 3
#define MAIN_MENU_SHAKE_OPTIONS 4
#define MAIN_MENU_COLLISION_OPTIONS 3
#define MAIN_MENU_DISTANCE_OPTIONS 3

extern const char *const main_menu_percent_options[MAIN_MENU_PERCENT_OPTIONS];
extern const char *const main_menu_on_off_options[MAIN_MENU_ON_OFF_OPTIONS];
extern const char *const main_menu_ui_scale_options[MAIN_MENU_UI_SCALE_OPTIONS];
extern const char *const main_menu_resolution_options[MAIN_MENU_RESOLUTION_OPTIONS];
extern const char *const main_menu_shake_options[MAIN_MENU_SHAKE_OPTIONS];
extern const char *const main_menu_collision_options[MAIN_MENU_COLLISION_OPTIONS];
extern const char *const main_menu_distance_options[MAIN_MENU_DISTANCE_OPTIONS];

// The knob's x offset on the audio page's slider, by volume step.
extern const int32_t main_menu_slide_x[MAIN_MENU_PERCENT_OPTIONS];

void main_menu_init_options(menu_t *menu, int32_t data);
void main_menu_init_game_config(menu_t *menu, int32_t data);
void main_menu_init_controls(menu_t *menu, int32_t data);
void main_menu_init_awaiting_input(menu_t *menu, int32_t data);
void main_menu_init_video(menu_t *menu, int32_t data);
void main_menu_init_audio(menu_t *menu, int32_t data);
void main_menu_init_best_times(menu_t *menu, int32_t data);
void main_menu_init_best_times_viewer(menu_t *menu, int32_t data);
void main_menu_init_quit(menu_t *menu, int32_t data);
void main_menu_quit_confirmed(menu_t *menu, int32_t data);

void main_menu_set_render_distance(menu_t *menu, int32_t data);
void main_menu_set_screen_shake(menu_t *menu, int32_t data);
void main_menu_set_collision_mode(menu_t *menu, int32_t data);
void main_menu_set_fullscreen(menu_t *menu, int32_t data);
void main_menu_set_internal_view_roll(menu_t *menu, int32_t data);
void main_menu_set_ui_scale(menu_t *menu, int32_t data);
void main_menu_set_show_fps(menu_t *menu, int32_t data);
void main_menu_set_screen_resolution(menu_t *menu, int32_t data);
void main_menu_set_vsync(menu_t *menu, int32_t data);
void main_menu_set_music_volume(menu_t *menu, int32_t data);
void main_menu_set_sfx_volume(menu_t *menu, int32_t data);

void main_menu_draw_options(menu_t *menu, int32_t data);
void main_menu_draw_game_config(menu_t *menu, int32_t data);
void main_menu_draw_controls(menu_t *menu, int32_t data);
void main_menu_draw_awaiting_input(menu_t *menu, int32_t data);
void main_menu_draw_video(menu_t *menu, int32_t data);
void main_menu_draw_audio(menu_t *menu, int32_t data);
void main_menu_draw_best_times_menu(menu_t *menu, int32_t data);
void main_menu_draw_best_times(menu_t *menu, int32_t data);

// The input capture of the "AWAITING INPUT" page; user is the menu.
void main_menu_capture_button(void *user, int32_t button, int32_t ascii_char);

// The option a stored setting shows: the value, kept inside a table of len
// options whatever the save holds (unreadable values show the first).
int32_t main_menu_option_index(double value, int32_t len);

#endif
