#ifndef MAIN_MENU_H
#define MAIN_MENU_H

#include <stdint.h>

#include "korvane/menu.h"
#include "render.h"
#include "types.h"

// The main menu scene and the pages that set up a race: levels, class,
// race type, team, pilot and circuit, each with its model show, ending in
// the request for the race. Stands on the menu engine, the UI text, the
// model and texture loaders, the ship records and the sounds.

struct object_t;

#define MAIN_MENU_TRACK_PREVIEWS 7

typedef struct {
	menu_t *menu;
	uint16_t background;
	uint16_t slider;
	uint16_t slide;
	uint16_t track_previews[MAIN_MENU_TRACK_PREVIEWS];
	struct object_t *class_models[2];
	struct object_t *team_models[4];
	struct object_t *pilot_models[8];
	struct object_t *sequel_circuit_models[8];
	struct object_t *sequel_models[10];
	struct object_t *option_models[5];
	struct object_t *main_models[4];
	struct object_t *droid_model;
	struct object_t *pad_model;
	struct object_t *cd_model;
	struct object_t *neg_model;
	struct object_t *neg2_model;
	struct object_t *pbar_model;
	int32_t best_times_tab;
	int32_t best_times_class;
	int32_t best_times_circuit;
	int32_t awaiting_action;
	double awaiting_deadline;  // platform clock seconds
} main_menu_assets_t;

extern main_menu_assets_t main_menu_assets;

// Set while the second circuit set is chosen; it survives scene switches.
extern uint8_t game_sequel_levels;

// The ship carousel of the enhanced first page and the decoration slide;
// they live for the whole run.
extern int32_t main_menu_ship_x;
extern int32_t main_menu_ship_index;
extern uint8_t main_menu_ship_wait;
extern int32_t main_menu_deco_x;
extern int32_t main_menu_deco_index;

void main_menu_init(void);
void main_menu_update(void);

void main_menu_draw_model(struct object_t *model, vec3_t position, float angle);

bool main_menu_blink(void);
bool main_menu_blink_slow(void);
bool main_menu_blink_fast(void);

void main_menu_start_game(menu_t *menu, int32_t data);
void main_menu_select_levels(menu_t *menu, int32_t data);
void main_menu_select_class(menu_t *menu, int32_t data);
void main_menu_select_race_type(menu_t *menu, int32_t data);
void main_menu_select_team(menu_t *menu, int32_t data);
void main_menu_select_pilot(menu_t *menu, int32_t data);
void main_menu_select_circuit(menu_t *menu, int32_t data);
void main_menu_select_sequel_circuit(menu_t *menu, int32_t data);

void main_menu_draw_start(menu_t *menu, int32_t data);
void main_menu_draw_start_enhanced(menu_t *menu, int32_t data);
void main_menu_draw_levels(menu_t *menu, int32_t data);
void main_menu_draw_class(menu_t *menu, int32_t data);
void main_menu_draw_race_type(menu_t *menu, int32_t data);
void main_menu_draw_team(menu_t *menu, int32_t data);
void main_menu_draw_pilot(menu_t *menu, int32_t data);
void main_menu_draw_circuit(menu_t *menu, int32_t data);
void main_menu_draw_sequel_circuit(menu_t *menu, int32_t data);

#endif
