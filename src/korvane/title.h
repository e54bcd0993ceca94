#ifndef TITLE_H
#define TITLE_H

#include <stdint.h>

// The title screen (scene 2): the title picture, a blinking "PRESS ENTER",
// in the enhanced version a turning model; select or start opens the main
// menu, and a while without either starts an attract race. Stands on the
// texture and model loaders, the main menu's model show, the UI text, the
// input actions, the game clock and the music stream.

struct object_t;

#define TITLE_IDLE_SECONDS 10.0
#define TITLE_IDLE_SECONDS_AGAIN 5.0

extern uint16_t title_texture;
extern struct object_t *title_model;
extern float title_start_time;
// Both survive scene switches for the whole run.
extern uint8_t title_shown_before;
extern int32_t title_blink_counter;

void title_init(void);
void title_update(void);

#endif
