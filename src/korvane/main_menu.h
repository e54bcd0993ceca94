#ifndef MAIN_MENU_H
#define MAIN_MENU_H

#include <stdint.h>

// Set while the second circuit set is chosen; it survives scene switches.
extern uint8_t game_sequel_levels;

#endif
