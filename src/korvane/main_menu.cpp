#include "korvane/main_menu.h"

// The main menu is still to come: only its circuit-set choice exists.
uint8_t game_sequel_levels = 0;
