#ifndef SHAKE_H
#define SHAKE_H

#include <stdint.h>

// Screen shake: impacts enlarge the renderer's screen size by pseudo-random
// amounts for a number of frames, so the whole picture jumps. The amounts
// come from a table filled once per run. Stands on the renderer's screen
// size, the save's shake settings and the machine flag of the launcher.

#define SHAKE_TABLE_LEN 2000

extern int16_t shake_table[SHAKE_TABLE_LEN];
extern int32_t shake_counter;  // frames left; also the amplitude
extern uint8_t shake_kind;     // 0 impacts, 1 track-edge collisions

// Seeds the C library's generator with the time in seconds and fills the
// table; the read position goes back to the first value.
void shake_init(void);
int16_t shake_next(void);
// Replaces any running shake; nothing while the save's setting is off.
void shake_start(int32_t amount, int32_t kind);
// Once per frame: sets the screen size, shaken or at rest.
void shake_update(void);

#endif
