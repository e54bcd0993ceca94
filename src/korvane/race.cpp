#include "korvane/race.h"

uint8_t race_paused = 0;
struct menu_t *race_menu = nullptr;
float race_attract_time = 0;
uint8_t race_menu_undimmed = 0;
uint8_t race_credits_shown = 0;
int32_t race_end_text = RACE_END_TEXT_NONE;

const int32_t race_end_text_lines[RACE_END_TEXTS_MAX] = {15, 19, 26, 24};

void race_init(void) {}
void race_update(void) {}
void race_start(void) {}
void race_unpause(void) {}
void race_end(void) {}
void race_restart(struct menu_t *menu) { (void)menu; }
void race_advance_championship(void) {}
