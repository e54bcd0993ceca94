#ifndef INGAME_MENUS_H
#define INGAME_MENUS_H

#include <stdint.h>

#include "korvane/image.h"

// The race's menus and result pages: pause with its confirm pages and the
// music choice, race end with the statistics, the race points and
// championship tables, qualification, game over, the hall of fame with its
// name entry, restart or quit, and the scrolling text pages. All share one
// menu in the hunk that the race shows through race_menu. Stands on the menu
// engine, the UI text, the race end and championship, the save's records,
// the texture loaders and the music streaming.

struct menu_t;

// "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"; after it the cursor's two other
// choices.
#define INGAME_HOF_ALPHABET_LEN 36
enum {
	INGAME_HOF_DELETE = 36,
	INGAME_HOF_END = 37,
};
#define INGAME_HOF_NAME_MAX 3

typedef struct {
	texture_list_t portrait;  // entry 0 beaten, entry 1 on the podium
	double scroll_start;
	int32_t scroll_len;
	const char *const *scroll_lines;
	char hof_name[INGAME_HOF_NAME_MAX + 1];
	float hof_time;
	int32_t hof_cursor;
	uint8_t hof_done;
	struct menu_t *menu;
} ingame_state_t;

extern ingame_state_t ingame_state;

void ingame_menus_init(void);
struct menu_t *ingame_menus_pause(void);
struct menu_t *ingame_menus_game_over(void);
struct menu_t *ingame_menus_race_end(void);
// A page of text lines rising from the bottom of the screen; select leads
// to the main menu. Lines starting with '#' are headings.
struct menu_t *ingame_menus_text_scroll(const char *const *lines, int32_t count);

// Page callbacks.
void ingame_menus_continue(struct menu_t *menu, int32_t data);
void ingame_menus_confirm_restart(struct menu_t *menu, int32_t data);
void ingame_menus_confirm_quit(struct menu_t *menu, int32_t data);
void ingame_menus_restart_answer(struct menu_t *menu, int32_t data);
void ingame_menus_quit_answer(struct menu_t *menu, int32_t data);
void ingame_menus_restart_or_quit(struct menu_t *menu, int32_t data);
void ingame_menus_qualify_answer(struct menu_t *menu, int32_t data);
void ingame_menus_music(struct menu_t *menu, int32_t data);
void ingame_menus_select_music(struct menu_t *menu, int32_t data);
void ingame_menus_select_random_music(struct menu_t *menu, int32_t data);
void ingame_menus_next(struct menu_t *menu, int32_t data);
void ingame_menus_after_race_points(struct menu_t *menu, int32_t data);
void ingame_menus_after_championship_table(struct menu_t *menu, int32_t data);

// Page draw functions.
void ingame_menus_draw_statistics(struct menu_t *menu, int32_t data);
void ingame_menus_draw_race_points(struct menu_t *menu, int32_t data);
void ingame_menus_draw_championship(struct menu_t *menu, int32_t data);
void ingame_menus_hall_of_fame(struct menu_t *menu, int32_t data);
void ingame_menus_draw_text_scroll(struct menu_t *menu, int32_t data);

#endif
