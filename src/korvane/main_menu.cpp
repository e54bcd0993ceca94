#include "korvane/main_menu.h"

#include "korvane/object.h"

main_menu_assets_t main_menu_assets;
uint8_t game_sequel_levels = 0;

int32_t main_menu_ship_x = 0;
int32_t main_menu_ship_index = 0;
uint8_t main_menu_ship_wait = 0;
int32_t main_menu_deco_x = -5800;
int32_t main_menu_deco_index = 0;

// Being built: the scene and its pages follow.
void main_menu_init(void) {}
void main_menu_update(void) {}
