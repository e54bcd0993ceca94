#ifndef RACE_H
#define RACE_H

#include <stdint.h>

#include "korvane/save.h"

// The race scene (scene slot 5): loading a circuit, the grid, the frame's
// order of updates and drawing, pausing, the attract race; and the end of a
// race with its records, the restart and the championship.

struct menu_t;

// The championship end texts, by what the finished championship unlocked.
enum {
	RACE_END_TEXT_NONE = -1,
	RACE_END_TEXT_FASTER_CLASS = 0,       // slower class done, bonus circuit locked: 15 lines
	RACE_END_TEXT_SLOWER_COMPLETE = 1,    // slower class done, bonus circuit unlocked: 19 lines
	RACE_END_TEXT_BONUS_CIRCUIT = 2,      // faster class done, bonus circuit locked: 26 lines
	RACE_END_TEXT_GAME_COMPLETE = 3,      // faster class done, everything unlocked: 24 lines
	RACE_END_TEXTS_MAX = 4,
};

extern const int32_t race_end_text_lines[RACE_END_TEXTS_MAX];

extern uint8_t race_paused;
extern struct menu_t *race_menu;
extern float race_attract_time;
extern uint8_t race_menu_undimmed;
extern uint8_t race_credits_shown;
// The end text the last finished championship chose, RACE_END_TEXT_NONE
// before any.
extern int32_t race_end_text;

void race_init(void);
void race_update(void);
void race_start(void);
void race_unpause(void);
// The two halves of a frame that is not paused: every race object's update
// in the race's order, then the whole scene drawn.
void race_update_objects(void);
void race_draw(void);

void race_end(void);
void race_restart(struct menu_t *menu);
void race_advance_championship(void);

// The save's records of the circuit, class and tab being raced; null for a
// circuit that has no place among them.
highscores_t *race_highscores(void);
// Championship points for the race ranks' places, then the championship
// table in order of points.
void race_award_points(void);

#endif
