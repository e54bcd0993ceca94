#ifndef TO_COME_H
#define TO_COME_H

#include <stdint.h>

// Modules the game core and the program entry call that are not built yet;
// each function moves to its own module's header when that module lands.

void ui_load_fonts(void);
void ui_scale_set(uint16_t scale);
void hud_load(void);
void ships_load(void);
void droid_load(void);
void particles_load(void);
void weapons_load(void);
void shake_init(void);

void splash_init(void);
void splash_update(void);
void title_init(void);
void title_update(void);
void main_menu_init(void);
void main_menu_update(void);
void race_init(void);
void race_update(void);

#endif
