#ifndef SPLASH_H
#define SPLASH_H

#include <stdint.h>

// The edition-logo splash (scene 0): one picture over the whole screen
// while the intro music starts, then the title. Stands on the texture
// loader, the 2D view, the game clock and the music stream.

#define SPLASH_SECONDS 17.0

extern uint16_t splash_texture;
extern float splash_start_time;

void splash_init(void);
void splash_update(void);

#endif
