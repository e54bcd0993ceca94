/*
 * Runs the top page of a stack once per frame: the cursor moves, the page's own draw function
 * runs, the title and entries are drawn, and last the input becomes a pop or an entry's callback.
 * Pages live in the menu's fixed array, so a push or pop moves an index and allocates nothing. The
 * index must be -1 before the first push, which menu_reset sees to.
 */
#include "korvane/menu.h"

#include <math.h>

#include "input.h"
#include "korvane/sfx.h"
#include "korvane/ui.h"
#include "render.h"
#include "system.h"
#include "utils.h"

uint8_t menu_show_back_hint = 0;

void menu_reset(menu_t *menu) {
	menu->index = -1;
}

// The abort messages of this module name their lines, and players' logs
// and the tests know them: keep each die call on its line (24, 39, 62, 71
// and 85) when editing above them.

menu_page_t *menu_push_page(menu_t *menu, const char *title, menu_func_t draw_func) {
	if (menu->index >= MENU_PAGES_MAX - 1) {
		die("MENU_PAGES_MAX exceeded");
	}
	// The slot may still hold an earlier page, so the other fields are set afresh and entries_len
	// 0 hides the old entries. The returned pointer means this page only until its slot is pushed
	// again.
	menu_page_t *page = &menu->pages[++menu->index];
	page->title = title;
	page->subtitle = NULL;
	page->layout_flags = MENU_LAYOUT_CENTRED;
	page->draw_func = draw_func;
	page->entries_len = page->index = 0;
	page->block_width = 320;
	page->title_pos = page->items_pos = vec2i(0, 0);
	page->title_anchor = page->items_anchor = UI_ANCHOR_CENTER | UI_ANCHOR_MIDDLE;
	return page;
}
menu_page_t *menu_push_confirm(menu_t *menu, const char *title, const char *subtitle, const char *yes_text, const char *no_text, menu_func_t func) {
	if (menu->index >= MENU_PAGES_MAX - 1) {
		die("MENU_PAGES_MAX exceeded");
	}
	menu_page_t *page = menu_push_page(menu, title, NULL);
	page->subtitle = subtitle;
	page->layout_flags = MENU_LAYOUT_HORIZONTAL;
	menu_add_action(page, 1, yes_text, func);
	menu_add_action(page, 0, no_text, func);
	// Both answers call the same function, with data 1 for yes and 0 for no. The cursor starts on
	// the no, so an immediate select passes 0.
	page->index = 1;
	return page;
}

// The bottom page stays, so popping cannot empty the stack.
void menu_pop(menu_t *menu) {
	if (menu->index > 0) {
		menu->index--;
	}
}

static menu_entry_t *menu_entry_add(menu_page_t *page) {
	return &page->entries[page->entries_len++];
}

void menu_add_action(menu_page_t *page, int32_t data, const char *text, menu_func_t select_func) {
	if (page->entries_len >= MENU_ENTRIES_MAX) {
		die("MENU_ENTRIES_MAX exceeded");
	}
	*menu_entry_add(page) = menu_entry_t{MENU_ENTRY_ACTION, data, text, select_func, NULL, 0};
}

// A toggle's data is the index of its current option.
void menu_add_toggle(menu_page_t *page, int32_t data, const char *text,
	const char *const *options, int32_t options_len, menu_func_t select_func) {
	// data must lie in 0 to options_len - 1, since drawing indexes the options with it directly.
	if (page->entries_len >= MENU_ENTRIES_MAX) {
		die("MENU_ENTRIES_MAX exceeded");
	}
	*menu_entry_add(page) = menu_entry_t{MENU_ENTRY_TOGGLE, data, text, select_func, options, options_len};
}

static void menu_draw_page(const menu_page_t *page);
static void menu_navigate(menu_page_t *page);
static void menu_act(menu_t *menu, menu_page_t *page);
static rgba_t menu_entry_color(const menu_page_t *page, int32_t i);

// Callbacks run inside the update and may push, pop or reset the menu; what
// they push is first drawn in the next frame.
void menu_update(menu_t *menu) {
	if (menu->index < 0) {
		die("Attempt to update menu without a page");
	}
	render_view_2d();
	menu_page_t *page = &menu->pages[menu->index];
	menu_navigate(page);
	// Read after the cursor has moved, so the draw function gets the entry highlighted in this
	// frame, or 0 on a page without entries.
	int32_t data = page->entries_len > 0 ? page->entries[page->index].data : 0;
	if (page->draw_func) {
		page->draw_func(menu, data);
	}
	// The draw function may have left another view set, so the 2D view is chosen again before the
	// text.
	render_view_2d();
	menu_draw_page(page);
	menu_act(menu, page);
}

static void menu_navigate(menu_page_t *page) {
	if (page->entries_len == 0) {
		return;
	}
	int32_t before = page->index;
	if (page->layout_flags & MENU_LAYOUT_HORIZONTAL) {
		if (input_action_pressed(ACTION_MENU_LEFT)) {
			page->index--;
		} else if (input_action_pressed(ACTION_MENU_RIGHT)) {
			page->index++;
		}
	} else {
		if (input_action_pressed(ACTION_MENU_UP)) {
			page->index--;
		}
		if (input_action_pressed(ACTION_MENU_DOWN)) {
			page->index++;
		}
	}
	// Wraps at both ends: with 5 entries, down from 4 gives 5 and then 0, up from 0 gives -1 and
	// then 4.
	if (page->index >= page->entries_len) {
		page->index = 0;
	} else if (page->index < 0) {
		page->index = page->entries_len - 1;
	}
	if (page->index != before) {
		sfx_play(MENU_SOUND_MOVE);
	}
}

// Back is handled before anything else; the page it was pressed on may
// have been replaced by its draw function, so the stack decides.
static void menu_act(menu_t *menu, menu_page_t *page) {
	if (input_action_pressed(ACTION_MENU_BACK) || input_action_pressed(ACTION_MENU_QUIT)) {
		if (menu->index > 0) {
			menu_pop(menu);
			sfx_play(MENU_SOUND_SELECT);
		}
		if (menu->index <= 0) {
			menu_show_back_hint = 0;
		}
		return;
	}
	if (page->entries_len == 0) {
		return;
	}
	menu_entry_t *entry = &page->entries[page->index];
	bool step_up = input_action_pressed(ACTION_MENU_SELECT) || input_action_pressed(ACTION_MENU_START);
	if (entry->type == MENU_ENTRY_TOGGLE) {
		if (input_action_pressed(ACTION_MENU_LEFT)) {
			// Of 3 options, left from 0 gives 2 and right from 2 gives 3 % 3 = 0. The new index is
			// stored before the callback gets it.
			entry->data = entry->data - 1 < 0 ? entry->options_len - 1 : entry->data - 1;
		} else if (step_up || input_action_pressed(ACTION_MENU_RIGHT)) {
			entry->data = (entry->data + 1) % entry->options_len;
		} else {
			return;
		}
		sfx_play(MENU_SOUND_SELECT);
		if (entry->select_func) {
			entry->select_func(menu, entry->data);
		}
	} else if (step_up && entry->select_func) {
		sfx_play(MENU_SOUND_SELECT);
		entry->select_func(menu, entry->data);
	}
}

static rgba_t menu_entry_color(const menu_page_t *page, int32_t i) {
	// The selected entry blinks: in each 1/15 s of cycle time it is highlighted for the first 1/30
	// s and neutral for the rest.
	if (i == page->index && fmod(system_cycle_time(), 1.0 / 15.0) < 1.0 / 30.0) {
		return UI_COLOR_HIGHLIGHT;
	}
	return UI_COLOR_NEUTRAL;
}

static void menu_draw_text(const menu_page_t *page, const char *text, vec2i_t pos, int32_t size, rgba_t color) {
	if (page->layout_flags & MENU_LAYOUT_CENTRED) {
		ui_draw_text_mid(text, pos, size, color);
	} else {
		ui_draw_text(text, pos, size, color);
	}
}

static void menu_draw_horizontal(const menu_page_t *page) {
	ui_draw_text_mid(page->title, ui_anchor_pos(page->title_anchor, vec2i(0, -20)), UI_SIZE_8, UI_COLOR_NEUTRAL);
	if (page->subtitle) {
		ui_draw_text_mid(page->subtitle, ui_anchor_pos(page->title_anchor, vec2i(0, -8)), UI_SIZE_8, UI_COLOR_NEUTRAL);
	}
	// The layout has places for two entries, at x -50 and 60. A subtitle moves them from y -4 down
	// to 8.
	vec2i_t pos = vec2i(-50, page->subtitle ? 8 : -4);
	for (int32_t i = 0; i < page->entries_len; i++) {
		ui_draw_text_mid(page->entries[i].text, ui_anchor_pos(page->items_anchor, pos), UI_SIZE_16, menu_entry_color(page, i));
		pos.x = 60;
	}
}

static void menu_draw_column(const menu_page_t *page) {
	vec2i_t title_pos = page->title_pos;
	vec2i_t items_pos = page->items_pos;
	if (!(page->layout_flags & MENU_LAYOUT_EXPLICIT)) {
		// Centres title and entries as one block: 5 entries give h = (60 + 20) / 2 = 40, so the
		// title sits at -40 and the entries run from -20 to 28.
		int32_t h = (page->entries_len * 12 + 20) / 2;
		title_pos = vec2i(0, -h);
		items_pos = vec2i(0, 20 - h);
	}
	menu_draw_text(page, page->title, ui_anchor_pos(page->title_anchor, title_pos), UI_SIZE_12, UI_COLOR_HIGHLIGHT);
	for (int32_t i = 0; i < page->entries_len; i++) {
		const menu_entry_t *entry = &page->entries[i];
		rgba_t color = menu_entry_color(page, i);
		menu_draw_text(page, entry->text, ui_anchor_pos(page->items_anchor, items_pos), UI_SIZE_8, color);
		if (entry->type == MENU_ENTRY_TOGGLE) {
			const char *option = entry->options[entry->data];
			// Right-aligns the option at block_width: with the default 320, a text 40 wide starts
			// 280 right of the entries' x.
			vec2i_t option_pos = vec2i(items_pos.x + page->block_width - ui_text_width(option, UI_SIZE_8), items_pos.y);
			ui_draw_text(option, ui_anchor_pos(page->items_anchor, option_pos), UI_SIZE_8, color);
		}
		items_pos.y += 12;
	}
}

static void menu_draw_page(const menu_page_t *page) {
	if (page->layout_flags & MENU_LAYOUT_HORIZONTAL) {
		menu_draw_horizontal(page);
	} else {
		menu_draw_column(page);
	}
}
