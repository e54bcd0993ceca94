#include "to_come.h"

#include "game.h"
#include "korvane/menu.h"
#include "korvane/ui.h"

// Each of these is a stand-in: its module is still to come.

void hud_load(void) {}

// The scenes hand over along the game's flow so that it runs end to end.
void splash_init(void) {}
void splash_update(void) { game_request_scene(GAME_SCENE_TITLE); }
void title_init(void) {}
void title_update(void) { game_request_scene(GAME_SCENE_MAIN_MENU); }

void hud_load_hint_icons(void) {}
void hud_button_hints(int32_t x, int32_t y, uint8_t show_back) {
	(void)x;
	(void)y;
	(void)show_back;
}

// The option pages and the quit page: an empty page of the real title, left
// with the back action.
static void to_come_page(struct menu_t *menu, const char *title) {
	menu_show_back_hint = 1;
	menu_page_t *page = menu_push_page(menu, title, NULL);
	page->layout_flags |= MENU_LAYOUT_EXPLICIT;
	page->title_pos = vec2i(0, 30);
	page->title_anchor = UI_ANCHOR_CENTER | UI_ANCHOR_TOP;
	page->items_pos = vec2i(0, -110);
	page->items_anchor = UI_ANCHOR_CENTER | UI_ANCHOR_BOTTOM;
}
void main_menu_init_options(struct menu_t *menu, int32_t data) {
	(void)data;
	to_come_page(menu, "OPTIONS");
}
void main_menu_init_quit(struct menu_t *menu, int32_t data) {
	(void)data;
	to_come_page(menu, "QUIT TO AMIGADOS");
}

// The scene objects and the HUD of the race are still to come.
void scene_load(const char *folder, float sky_y_offset) {
	(void)folder;
	(void)sky_y_offset;
}
void scene_reset(void) {}
void scene_draw(struct camera_t *camera) { (void)camera; }
void scene_update(void) {}
void scene_aurora_setup(void) {}
void scene_set_start_lights(int32_t stage) { (void)stage; }
void hud_draw(struct ship_t *ship) { (void)ship; }
