#include "to_come.h"

#include "game.h"

// Each of these is a stand-in: its module is still to come.

void ui_load_fonts(void) {}
void ui_scale_set(uint16_t scale) { (void)scale; }
void hud_load(void) {}
void ships_load(void) {}
void droid_load(void) {}
void particles_load(void) {}
void weapons_load(void) {}
void shake_init(void) {}

// The scenes hand over along the game's flow so that it runs end to end.
void splash_init(void) {}
void splash_update(void) { game_request_scene(GAME_SCENE_TITLE); }
void title_init(void) {}
void title_update(void) {}
void main_menu_init(void) {}
void main_menu_update(void) {}
void race_init(void) {}
void race_update(void) {}
