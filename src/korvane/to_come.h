#ifndef TO_COME_H
#define TO_COME_H

#include <stdint.h>

// Modules the game core and the program entry call that are not built yet;
// each function moves to its own module's header when that module lands.

void hud_load(void);

void splash_init(void);
void splash_update(void);
void title_init(void);
void title_update(void);

struct menu_t;
void hud_load_hint_icons(void);
void hud_button_hints(int32_t x, int32_t y, uint8_t show_back);
void main_menu_init_options(struct menu_t *menu, int32_t data);
void main_menu_init_quit(struct menu_t *menu, int32_t data);


// Called by the race scene.
struct camera_t;
struct ship_t;
void scene_load(const char *folder, float sky_y_offset);
void scene_reset(void);
void scene_draw(struct camera_t *camera);
void scene_update(void);
void scene_aurora_setup(void);
void scene_set_start_lights(int32_t stage);
void hud_draw(struct ship_t *ship);

#endif
