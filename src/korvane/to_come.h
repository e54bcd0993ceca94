#ifndef TO_COME_H
#define TO_COME_H

#include <stdint.h>

// Modules the game core and the program entry call that are not built yet;
// each function moves to its own module's header when that module lands.

struct menu_t;


// Called by the race scene.
void ingame_menus_init(void);
struct menu_t *ingame_menus_pause(void);
struct menu_t *ingame_menus_game_over(void);
struct menu_t *ingame_menus_race_end(void);
struct menu_t *ingame_menus_text_scroll(const char *const *lines, int32_t count);
#define TEXT_SCROLL_CREDITS_LINES 128
extern const char *const text_scroll_credits[TEXT_SCROLL_CREDITS_LINES];
// By race_end_text; each as long as race_end_text_lines says.
extern const char *const *const text_scroll_championship_end[4];

#endif
