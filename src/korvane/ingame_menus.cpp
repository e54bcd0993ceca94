/*
 * Builds the menus shown during and after a race and draws the result pages. Each action handler
 * pushes or resets pages on the one menu in ingame_state, so the flow is a chain of callbacks:
 * statistics, then in a championship the points and the table, then name entry for a new record,
 * then the next race or a restart question. Page draw functions run with the menu, and the hall of
 * fame page handles its input there as well. ingame_menus_init has to run first, because the other
 * functions use the menu and portrait it sets up.
 */
#include "korvane/ingame_menus.h"

#include <string.h>

#include "input.h"
#include "korvane/content.h"
#include "korvane/game.h"
#include "korvane/game_state.h"
#include "korvane/menu.h"
#include "korvane/race.h"
#include "korvane/save.h"
#include "korvane/sfx.h"
#include "korvane/ui.h"
#include "mem.h"
#include "port/launcher.h"
#include "render.h"
#include "system.h"
#include "utils.h"

ingame_state_t ingame_state;

// The cursor value is the index here: 0 is A, 26 is the digit 0 and 35 is 9. The extra byte holds
// the terminating zero.
static const char ingame_hof_alphabet[INGAME_HOF_ALPHABET_LEN + 1] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// The UI icons of the name entry's delete and end choices.
enum {
	INGAME_ICON_END = 3,
	INGAME_ICON_DELETE = 4,
};

// Result pages lay out from the title at (0, -100) off the screen centre.
static const vec2i_t ingame_title_pos = {0, -100};

void ingame_menus_init(void) {
	// Checked here because the pilot indexes content_pilots below and the lap times on the
	// statistics page.
	if (game_state.pilot < 0 || game_state.pilot >= GAME_PILOTS_MAX) {
		die("Pilot %d out of range", game_state.pilot);
	}
	ingame_state.portrait = texture_list_load_cmp(content_pilots[game_state.pilot].portrait);
	ingame_state.menu = (menu_t *)mem_hunk_alloc_aligned(sizeof(menu_t));
	menu_reset(ingame_state.menu);
}

// Drops whatever pages were open, so the page pushed next is the bottom one with nothing to go
// back to.
static menu_t *ingame_fresh_menu(void) {
	sfx_play(MENU_SOUND_SELECT);
	menu_reset(ingame_state.menu);
	return ingame_state.menu;
}

// Pushes a page with fixed positions instead of the menu's own layout; the result pages place
// their texts relative to this title.
static menu_page_t *ingame_push_explicit(menu_t *menu, const char *title, menu_func_t draw_func) {
	menu_page_t *page = menu_push_page(menu, title, draw_func);
	page->layout_flags |= MENU_LAYOUT_EXPLICIT;
	page->title_pos = ingame_title_pos;
	page->items_pos = vec2i(0, 0);
	return page;
}

// A UI position given from the top page's title.
static vec2i_t ingame_pos(const menu_t *menu, int32_t dx, int32_t dy) {
	// Needs at least one page on the menu. With the title at (0, -100), an offset of (-140, 32)
	// gives (-140, -68) from the title's anchor.
	const menu_page_t *page = &menu->pages[menu->index];
	return ui_anchor_pos(page->title_anchor, vec2i(page->title_pos.x + dx, page->title_pos.y + dy));
}

menu_t *ingame_menus_pause(void) {
	menu_t *menu = ingame_fresh_menu();
	menu_page_t *page = menu_push_page(menu, "PAUSED", NULL);
	menu_add_action(page, 0, "CONTINUE", ingame_menus_continue);
	menu_add_action(page, 0, "RESTART", ingame_menus_confirm_restart);
	menu_add_action(page, 0, "QUIT", ingame_menus_confirm_quit);
	menu_add_action(page, 0, "MUSIC", ingame_menus_music);
	return menu;
}

// The page has a single entry without text, whose data of 1 makes ingame_menus_quit_answer go to
// the main menu.
menu_t *ingame_menus_game_over(void) {
	menu_t *menu = ingame_fresh_menu();
	menu_page_t *page = menu_push_page(menu, "GAME OVER", NULL);
	menu_add_action(page, 1, "", ingame_menus_quit_answer);
	return menu;
}

menu_t *ingame_menus_race_end(void) {
	menu_t *menu = ingame_fresh_menu();
	// The first three places count as qualified, the same limit that ingame_menus_next uses to
	// choose the next page.
	const char *title = game_state.race_type == RACE_TYPE_TIME_TRIAL ? ""
		: game_state.race_position <= 3 ? "CONGRATULATIONS" : "FAILED TO QUALIFY";
	menu_page_t *page = ingame_push_explicit(menu, title, ingame_menus_draw_statistics);
	menu_add_action(page, 1, "", ingame_menus_next);
	return menu;
}

// Keeps the pointer to the lines without copying them, so they must outlive the page. The scroll
// position follows from the start time taken here. Unlike the other openers it plays no select
// sound.
menu_t *ingame_menus_text_scroll(const char *const *lines, int32_t count) {
	ingame_state.scroll_len = count;
	ingame_state.scroll_lines = lines;
	ingame_state.scroll_start = system_time();
	menu_t *menu = ingame_state.menu;
	menu_reset(menu);
	menu_page_t *page = menu_push_page(menu, "", ingame_menus_draw_text_scroll);
	menu_add_action(page, 1, "", ingame_menus_quit_answer);
	return menu;
}

void ingame_menus_continue(menu_t *menu, int32_t data) {
	(void)menu;
	(void)data;
	race_unpause();
}

void ingame_menus_confirm_restart(menu_t *menu, int32_t data) {
	(void)data;
	menu_push_confirm(menu, "ARE YOU SURE YOU", "WANT TO RESTART", "YES", "NO", ingame_menus_restart_answer);
}

void ingame_menus_confirm_quit(menu_t *menu, int32_t data) {
	(void)data;
	menu_push_confirm(menu, "ARE YOU SURE YOU", "WANT TO QUIT", "YES", "NO", ingame_menus_quit_answer);
}

// 1 restarts the race; any other answer closes the question and returns to the page below.
void ingame_menus_restart_answer(menu_t *menu, int32_t data) {
	if (data == 1) {
		race_restart(menu);
	} else {
		menu_pop(menu);
	}
}

// Also serves the game over and text scroll pages, whose one entry passes 1 and so leaves for the
// main menu.
void ingame_menus_quit_answer(menu_t *menu, int32_t data) {
	if (data == 1) {
		game_request_scene(GAME_SCENE_MAIN_MENU);
	} else {
		menu_pop(menu);
	}
}

// For questions asked after a race: unlike the two handlers above, the other answer leaves for the
// main menu instead of returning to the page below.
void ingame_menus_restart_or_quit(menu_t *menu, int32_t data) {
	if (data == 1) {
		race_restart(menu);
	} else {
		game_request_scene(GAME_SCENE_MAIN_MENU);
	}
}

void ingame_menus_qualify_answer(menu_t *menu, int32_t data) {
	ingame_menus_restart_or_quit(menu, data);
}

// The length and the table depend on the same flag and must be chosen together, since callers
// index the table up to that length.
static const music_track_t *ingame_music_table(int32_t *len) {
	*len = launcher_enhanced ? CONTENT_MUSIC_TRACKS_ENHANCED : CONTENT_MUSIC_TRACKS;
	return launcher_enhanced ? content_music_enhanced : content_music;
}

void ingame_menus_music(menu_t *menu, int32_t data) {
	(void)data;
	menu_page_t *page = menu_push_page(menu, "MUSIC", NULL);
	int32_t len;
	const music_track_t *tracks = ingame_music_table(&len);
	// The table index goes along as the action's data and comes back to ingame_menus_select_music
	// as the track number.
	for (int32_t i = 0; i < len; i++) {
		menu_add_action(page, i, tracks[i].title, ingame_menus_select_music);
	}
	menu_add_action(page, 0, "RANDOM", ingame_menus_select_random_music);
}

void ingame_menus_select_music(menu_t *menu, int32_t data) {
	(void)menu;
	sfx_music_play((uint32_t)data);
	sfx_music_set_mode(MUSIC_MODE_LOOP);
}

void ingame_menus_select_random_music(menu_t *menu, int32_t data) {
	(void)menu;
	(void)data;
	int32_t len;
	// Just the length is wanted here, as the bound for the random track number.
	ingame_music_table(&len);
	sfx_music_play((uint32_t)random_int(0, len));
	sfx_music_set_mode(MUSIC_MODE_RANDOM);
}

// The pages that follow the results.

static void ingame_push_restart_race(menu_t *menu) {
	menu_push_confirm(menu, "", "RESTART RACE", "RESTART", "QUIT", ingame_menus_restart_or_quit);
}

// Starts name entry with the name saved last time, so that a returning player can confirm it
// directly. The menu is reset first, which leaves no result page to go back to.
static void ingame_open_hall_of_fame(menu_t *menu) {
	menu_reset(menu);
	ingame_push_explicit(menu, "HALL OF FAME", ingame_menus_hall_of_fame);
	// A name from outside the entry may lack its terminating zero.
	memcpy(ingame_state.hof_name, save.highscores_name, INGAME_HOF_NAME_MAX);
	ingame_state.hof_name[INGAME_HOF_NAME_MAX] = 0;
	ingame_state.hof_time = game_state.race_time;
	ingame_state.hof_cursor = 0;
	// Must be cleared, or the page would store the old name at its first draw without waiting for
	// input.
	ingame_state.hof_done = 0;
}

// A new highscore leads to the name entry, when the circuit keeps records.
static void ingame_records_or_restart(menu_t *menu) {
	// race_highscores returns null when no records are kept, and then there is nothing to enter a
	// name for.
	if (game_state.is_new_race_record && race_highscores()) {
		ingame_open_hall_of_fame(menu);
	} else {
		ingame_push_restart_race(menu);
	}
}

// Follows the statistics page. In a championship, the first three places go on to the points,
// while a lower place leads straight to the question whether to try again, with no table or name
// entry. Other race types go to the record check at once.
void ingame_menus_next(menu_t *menu, int32_t data) {
	(void)data;
	if (game_state.race_type == RACE_TYPE_CHAMPIONSHIP) {
		if (game_state.race_position <= 3) {
			ingame_push_explicit(menu, "RACE POINTS", ingame_menus_draw_race_points);
			menu_add_action(&menu->pages[menu->index], 1, "", ingame_menus_after_race_points);
		} else {
			menu_page_t *page = menu_push_confirm(menu, "CONTINUE QUALIFYING OR QUIT", "", "QUALIFY", "QUIT", ingame_menus_qualify_answer);
			page->index = 0;
		}
		return;
	}
	ingame_records_or_restart(menu);
}

void ingame_menus_after_race_points(menu_t *menu, int32_t data) {
	(void)data;
	if (game_state.race_type == RACE_TYPE_CHAMPIONSHIP) {
		menu_page_t *page = ingame_push_explicit(menu, "CHAMPIONSHIP TABLE", ingame_menus_draw_championship);
		menu_add_action(page, 1, "", ingame_menus_after_championship_table);
		return;
	}
	ingame_records_or_restart(menu);
}

// Name entry comes before the championship moves on; ingame_hof_store then advances it itself, so
// both branches end in the same step.
void ingame_menus_after_championship_table(menu_t *menu, int32_t data) {
	(void)data;
	if (game_state.is_new_race_record && race_highscores()) {
		ingame_open_hall_of_fame(menu);
	} else if (game_state.race_type == RACE_TYPE_CHAMPIONSHIP) {
		race_advance_championship();
	} else {
		ingame_push_restart_race(menu);
	}
}

// The result pages' drawing.

void ingame_menus_draw_statistics(menu_t *menu, int32_t data) {
	(void)data;
	if (game_state.race_type != RACE_TYPE_TIME_TRIAL) {
		// The portrait archive needs at least two pictures: 1 for a qualifying place, 0 for a
		// lower one.
		uint16_t portrait = texture_list_get(ingame_state.portrait, game_state.race_position <= 3 ? 1 : 0);
		vec2i_t pos = ingame_pos(menu, 40, 32);
		// The half-transparent black rectangle has to be drawn before the portrait to lie behind
		// it.
		render_add_rect(pos, ui_scale_vec(render_texture_size(portrait)), rgba(0, 0, 0, 128), render_default_texture);
		ui_draw_image(pos, portrait);

		ui_draw_text("RACE POSITION", ingame_pos(menu, -140, 32), UI_SIZE_8, UI_COLOR_HIGHLIGHT);
		// The label is measured so that the number follows it with a gap of 8, whatever the width
		// of the font.
		int32_t after = ui_text_width("RACE POSITION", UI_SIZE_8) + 8;
		ui_draw_number(game_state.race_position, ingame_pos(menu, -140 + after, 32), UI_SIZE_8, UI_COLOR_NEUTRAL);
	}

	ui_draw_text("RACE STATISTICS", ingame_pos(menu, -140, 64), UI_SIZE_8, UI_COLOR_HIGHLIGHT);
	for (int32_t lap = 0; lap < GAME_LAPS; lap++) {
		// Laps are 12 apart: the first at 80, the third at 104. The race time below is fixed at
		// 148, so the last lap has to end above that.
		int32_t row = 80 + 12 * lap;
		ui_draw_text("LAP", ingame_pos(menu, -132, row), UI_SIZE_8, UI_COLOR_HIGHLIGHT);
		ui_draw_number(lap + 1, ingame_pos(menu, -90, row), UI_SIZE_8, UI_COLOR_HIGHLIGHT);
		ui_draw_clock(game_state.lap_times[game_state.pilot][lap], ingame_pos(menu, -68, row), UI_SIZE_8, UI_COLOR_NEUTRAL);
	}
	ui_draw_text("RACE TIME", ingame_pos(menu, -140, 148), UI_SIZE_8, UI_COLOR_HIGHLIGHT);
	ui_draw_clock(game_state.race_time, ingame_pos(menu, -132, 160), UI_SIZE_8, UI_COLOR_NEUTRAL);
	ui_draw_text("BEST LAP", ingame_pos(menu, -140, 172), UI_SIZE_8, UI_COLOR_HIGHLIGHT);
	ui_draw_clock(game_state.best_lap, ingame_pos(menu, -132, 184), UI_SIZE_8, UI_COLOR_NEUTRAL);
}

// Shared by the race points and the championship table, which differ only in the ranks passed in.
// Rows appear in the order of the array, with the player's own pilot highlighted.
static void ingame_draw_ranks(const menu_t *menu, const pilot_points_t *ranks) {
	ui_draw_text("PILOT NAME", ingame_pos(menu, -140, 32), UI_SIZE_8, UI_COLOR_HIGHLIGHT);
	ui_draw_text("POINTS", ingame_pos(menu, 82, 32), UI_SIZE_8, UI_COLOR_HIGHLIGHT);
	for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
		const pilot_points_t *rank = &ranks[i];
		if (rank->pilot >= GAME_PILOTS_MAX) {
			die("Pilot %d out of range", rank->pilot);
		}
		rgba_t color = rank->pilot == game_state.pilot ? UI_COLOR_HIGHLIGHT : UI_COLOR_NEUTRAL;
		int32_t row = 56 + 12 * i;
		ui_draw_text(content_pilots[rank->pilot].name, ingame_pos(menu, -140, row), UI_SIZE_8, color);
		// Right-aligns the points at 140: a number 24 wide starts at 116.
		int32_t digits = ui_digits_width(rank->points, UI_SIZE_8);
		ui_draw_number(rank->points, ingame_pos(menu, 140 - digits, row), UI_SIZE_8, color);
	}
}

void ingame_menus_draw_race_points(menu_t *menu, int32_t data) {
	(void)data;
	ingame_draw_ranks(menu, game_state.race_ranks);
}

void ingame_menus_draw_championship(menu_t *menu, int32_t data) {
	(void)data;
	ingame_draw_ranks(menu, game_state.championship_ranks);
}

// The hall of fame.

// Where a time goes among the five: after every entry as fast or faster.
static int32_t ingame_hof_place(const highscores_t *h, float time) {
	// Relies on the entries being sorted from fastest to slowest. With 60, 62, 62, 65 and 70
	// stored, a time of 62 goes to index 3, and a time of 70 gets HIGHSCORES_ENTRIES, meaning no
	// place.
	for (int32_t k = 0; k < HIGHSCORES_ENTRIES; k++) {
		if (h->entries[k].time > time) {
			return k;
		}
	}
	return HIGHSCORES_ENTRIES;
}

// Finishes name entry. The name is kept in the save even if no time is stored, because the next
// entry starts from it. Then the championship advances or the restart question replaces this page.
static void ingame_hof_store(void) {
	sfx_play(MENU_SOUND_SELECT);
	memcpy(save.highscores_name, ingame_state.hof_name, sizeof(save.highscores_name));
	save.is_dirty = 1;

	highscores_t *h = race_highscores();
	if (h) {
		int32_t k = ingame_hof_place(h, ingame_state.hof_time);
		if (k < HIGHSCORES_ENTRIES) {
			// Shifts from the bottom up so that each entry is copied before it is overwritten; the
			// slowest one drops out. For place 3, entry 3 moves to 4 and slot 3 becomes free.
			for (int32_t i = HIGHSCORES_ENTRIES - 1; i > k; i--) {
				h->entries[i] = h->entries[i - 1];
			}
			memcpy(h->entries[k].name, ingame_state.hof_name, sizeof(h->entries[k].name));
			h->entries[k].time = ingame_state.hof_time;
		}
	}

	if (game_state.race_type == RACE_TYPE_CHAMPIONSHIP) {
		race_advance_championship();
	} else {
		menu_reset(ingame_state.menu);
		ingame_push_restart_race(ingame_state.menu);
	}
}

static int32_t ingame_hof_name_len(void) {
	// The length is bounded by the maximum, so a full name counts as INGAME_HOF_NAME_MAX.
	return (int32_t)strnlen(ingame_state.hof_name, INGAME_HOF_NAME_MAX);
}

// The cursor moves over the alphabet, delete and end; end only once there
// is a name, and only delete and end once it is full.
static void ingame_hof_move_cursor(int32_t n) {
	int32_t first = n >= INGAME_HOF_NAME_MAX ? INGAME_HOF_DELETE : 0;
	int32_t last = n == 0 ? INGAME_HOF_DELETE : INGAME_HOF_END;
	if (input_action_pressed(ACTION_MENU_UP)) {
		ingame_state.hof_cursor++;
	} else if (input_action_pressed(ACTION_MENU_DOWN)) {
		ingame_state.hof_cursor--;
	}
	// Besides wrapping at both ends, this moves a cursor that the range has left behind: once the
	// last letter fills the name, a cursor still on C falls below first and lands on end.
	if (ingame_state.hof_cursor < first) {
		ingame_state.hof_cursor = last;
	} else if (ingame_state.hof_cursor > last) {
		ingame_state.hof_cursor = first;
	}
}

static void ingame_hof_draw_cursor(vec2i_t pos) {
	int32_t cursor = ingame_state.hof_cursor;
	if (cursor < INGAME_HOF_ALPHABET_LEN) {
		char glyph[2] = {ingame_hof_alphabet[cursor], 0};
		ui_draw_text(glyph, pos, UI_SIZE_16, UI_COLOR_HIGHLIGHT);
	} else {
		ui_draw_icon(cursor == INGAME_HOF_DELETE ? INGAME_ICON_DELETE : INGAME_ICON_END, pos, UI_COLOR_HIGHLIGHT);
	}
}

// n is the name's length before this choice, so it is also the index of the next free letter.
static void ingame_hof_choose(int32_t n) {
	int32_t cursor = ingame_state.hof_cursor;
	if (cursor < INGAME_HOF_ALPHABET_LEN) {
		sfx_play(MENU_SOUND_SELECT);
		if (n < INGAME_HOF_NAME_MAX) {
			ingame_state.hof_name[n] = ingame_hof_alphabet[cursor];
			// With the last letter this writes index INGAME_HOF_NAME_MAX, so the buffer needs one
			// byte more than the name.
			ingame_state.hof_name[n + 1] = 0;
		}
	} else if (cursor == INGAME_HOF_DELETE) {
		sfx_play(MENU_SOUND_SELECT);
		if (n > 0) {
			ingame_state.hof_name[n - 1] = 0;
		}
	} else {
		// Just sets a flag; the name is stored at the next draw, so this frame can still finish
		// drawing the page.
		ingame_state.hof_done = 1;
	}
}

// The stored rows with the entered one in its place; stored names are shown
// as their first three letters at most.
static void ingame_hof_draw_rows(const menu_t *menu, const highscores_t *h, int32_t place) {
	if (!h) {
		return;
	}
	// Counts stored entries apart from screen rows. With place 2, rows 0 and 1 show entries 0 and
	// 1, rows 3 and 4 show entries 2 and 3, and the last entry is not shown. If the time has no
	// place, no row is skipped.
	int32_t stored = 0;
	for (int32_t r = 0; r < HIGHSCORES_ENTRIES; r++) {
		if (r == place) {
			continue;
		}
		const highscores_entry_t *entry = &h->entries[stored++];
		// Stored names are copied into a longer buffer because they need not end in a zero.
		char name[INGAME_HOF_NAME_MAX + 1];
		memcpy(name, entry->name, INGAME_HOF_NAME_MAX);
		name[INGAME_HOF_NAME_MAX] = 0;
		int32_t row = 48 + 24 * r;
		ui_draw_text(name, ingame_pos(menu, -120, row), UI_SIZE_16, UI_COLOR_NEUTRAL);
		ui_draw_clock(entry->time, ingame_pos(menu, 0, row), UI_SIZE_16, UI_COLOR_NEUTRAL);
	}
}

// Runs once per draw and does input and drawing together. The length is taken before input, the
// cursor moves within the range this allows, and then the choice is applied.
void ingame_menus_hall_of_fame(menu_t *menu, int32_t data) {
	(void)data;
	if (ingame_state.hof_done) {
		ingame_hof_store();
		// Storing has replaced the page or moved the championship on, so nothing more may be laid
		// out from the old title.
		return;
	}

	const highscores_t *h = race_highscores();
	// Without a table the new time stands in the first row. A time that has no place gets the row
	// below the last stored one.
	int32_t place = h ? ingame_hof_place(h, ingame_state.hof_time) : 0;
	ingame_hof_draw_rows(menu, h, place);

	int32_t n = ingame_hof_name_len();
	int32_t row = 48 + 24 * place;
	ingame_hof_move_cursor(n);
	ingame_hof_draw_cursor(ingame_pos(menu, -120 + ui_text_width(ingame_state.hof_name, UI_SIZE_16), row));
	if (input_action_pressed(ACTION_MENU_SELECT)) {
		ingame_hof_choose(n);
	}
	// Drawn after the choice, so a letter added or deleted shows in the same frame.
	ui_draw_text(ingame_state.hof_name, ingame_pos(menu, -120, row), UI_SIZE_16, UI_COLOR_HIGHLIGHT);
	ui_draw_clock(ingame_state.hof_time, ingame_pos(menu, 0, row), UI_SIZE_16, UI_COLOR_NEUTRAL);
}

// The scrolling text, in screen pixels from the bottom edge upwards.

void ingame_menus_draw_text_scroll(menu_t *menu, int32_t data) {
	(void)menu;
	(void)data;
	int32_t s = ui_scale_get();
	vec2i_t screen = render_screen_get();
	double e = system_time() - ingame_state.scroll_start;
	// Starts at the bottom edge and rises 32 scaled pixels a second: on a screen 720 high at scale
	// 2, the text begins at 720 - 320 = 400 after 5 seconds. Using the elapsed time keeps the
	// speed independent of the frame rate.
	double top = (double)screen.y - 32.0 * s * e;
	// Long past its end the text stays far above the screen.
	if (top < -1e9) {
		// The limit also keeps the value within int32_t for the conversion below, with room to add
		// the line heights.
		top = -1e9;
	}
	int32_t y = (int32_t)top;
	int32_t x = screen.x / 2;
	for (int32_t i = 0; i < ingame_state.scroll_len; i++) {
		const char *line = ingame_state.scroll_lines[i];
		// A leading # marks a heading and is not drawn. A heading takes 48 above and 32 below,
		// against 12 for a plain line; an empty line counts as plain and leaves a gap of 12.
		if (line[0] == '#') {
			y += 48 * s;
			ui_draw_text_mid(line + 1, vec2i(x, y), UI_SIZE_16, UI_COLOR_HIGHLIGHT);
			y += 32 * s;
		} else {
			ui_draw_text_mid(line, vec2i(x, y), UI_SIZE_8, UI_COLOR_NEUTRAL);
			y += 12 * s;
		}
	}
}
