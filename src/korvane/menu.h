#ifndef MENU_H
#define MENU_H

#include <stdint.h>

#include "types.h"

// The menu engine: a stack of pages of text entries (actions and toggles)
// that every menu of the game is built from. Stands on the input actions,
// the 2D view, the UI text functions and the menu sounds.

#define MENU_PAGES_MAX 8
#define MENU_ENTRIES_SLOTS 36
#define MENU_ENTRIES_MAX 35

enum {
	MENU_ENTRY_ACTION = 0,
	MENU_ENTRY_TOGGLE = 1,
};

enum {
	MENU_LAYOUT_HORIZONTAL = 2,
	MENU_LAYOUT_EXPLICIT = 4,
	MENU_LAYOUT_CENTRED = 8,
};

// Sound ids of the menus.
enum {
	MENU_SOUND_MOVE = 8,
	MENU_SOUND_SELECT = 9,
};

struct menu_t;
typedef void (*menu_func_t)(struct menu_t *menu, int32_t data);

// Texts, option tables and callbacks are borrowed, never copied.
typedef struct {
	int32_t type;
	int32_t data;  // an action's value, or a toggle's current option
	const char *text;
	menu_func_t select_func;
	const char *const *options;
	int32_t options_len;
} menu_entry_t;

typedef struct {
	const char *title;
	const char *subtitle;  // null for none
	int32_t layout_flags;
	menu_func_t draw_func;
	menu_entry_t entries[MENU_ENTRIES_SLOTS];
	int32_t entries_len;
	int32_t index;
	int32_t block_width;
	vec2i_t title_pos;
	int32_t title_anchor;
	vec2i_t items_pos;
	int32_t items_anchor;
} menu_page_t;

typedef struct menu_t {
	menu_page_t pages[MENU_PAGES_MAX];
	int32_t index;  // top page, -1 when empty
} menu_t;

// Whether the button hints show "BACK".
extern uint8_t menu_show_back_hint;

void menu_reset(menu_t *menu);
menu_page_t *menu_push_page(menu_t *menu, const char *title, menu_func_t draw_func);
menu_page_t *menu_push_confirm(menu_t *menu, const char *title, const char *subtitle,
	const char *yes_text, const char *no_text, menu_func_t func);
void menu_pop(menu_t *menu);
void menu_add_action(menu_page_t *page, int32_t data, const char *text, menu_func_t select_func);
void menu_add_toggle(menu_page_t *page, int32_t data, const char *text,
	const char *const *options, int32_t options_len, menu_func_t select_func);
void menu_update(menu_t *menu);

#endif
