#include "to_come.h"

#include "game.h"
#include "korvane/game_state.h"
#include "korvane/menu.h"
#include "korvane/race.h"
#include "korvane/ui.h"
#include "mem.h"

// Each of these is a stand-in: its module is still to come.

// The in-game menus of the race are still to come. Each menu page has its
// real title and at most one invisible entry, so that a race can be paused
// and can run to its end and on.

static menu_t *to_come_ingame_menu;

void ingame_menus_init(void) {
	to_come_ingame_menu = (menu_t *)mem_hunk_alloc_aligned(sizeof(menu_t));
	menu_reset(to_come_ingame_menu);
}

static void to_come_quit_to_menu(struct menu_t *menu, int32_t data) {
	(void)menu;
	(void)data;
	game_request_scene(GAME_SCENE_MAIN_MENU);
}

// What follows the race-end page, short of its points and records pages.
static void to_come_race_next(struct menu_t *menu, int32_t data) {
	(void)data;
	if (game_state.race_type != RACE_TYPE_CHAMPIONSHIP) {
		game_request_scene(GAME_SCENE_MAIN_MENU);
	} else if (game_state.race_position <= 3) {
		race_advance_championship();
	} else {
		race_restart(menu);
	}
}

static menu_t *to_come_ingame_page(const char *title, menu_func_t func) {
	menu_reset(to_come_ingame_menu);
	menu_page_t *page = menu_push_page(to_come_ingame_menu, title, NULL);
	if (func) {
		menu_add_action(page, 1, "", func);
	}
	return to_come_ingame_menu;
}

struct menu_t *ingame_menus_pause(void) { return to_come_ingame_page("PAUSED", NULL); }
struct menu_t *ingame_menus_game_over(void) { return to_come_ingame_page("GAME OVER", to_come_quit_to_menu); }
struct menu_t *ingame_menus_race_end(void) {
	const char *title = game_state.race_type == RACE_TYPE_TIME_TRIAL ? "" : game_state.race_position <= 3 ? "CONGRATULATIONS" : "FAILED TO QUALIFY";
	return to_come_ingame_page(title, to_come_race_next);
}
struct menu_t *ingame_menus_text_scroll(const char *const *lines, int32_t count) {
	(void)lines;
	(void)count;
	return to_come_ingame_page("", to_come_quit_to_menu);
}

// Blank until the texts are written.
const char *const text_scroll_credits[TEXT_SCROLL_CREDITS_LINES] = {
	"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
	"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
	"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
	"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
	"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
	"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
	"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
	"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
};
const char *const *const text_scroll_championship_end[4] = {
	text_scroll_credits, text_scroll_credits, text_scroll_credits, text_scroll_credits};
