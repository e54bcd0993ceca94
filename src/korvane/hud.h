#ifndef HUD_H
#define HUD_H

#include <stdint.h>

#include "render.h"
#include "types.h"

// The race information over the player's ship, drawn in screen space every
// frame while the ship races: laps and lap times, position, lap record,
// frame-rate figure, wrong-way warning, the speedometer, the held weapon,
// the lives of a championship and the reticle on the target. It keeps the
// WAV engine's echo flag and draws the main menu's button hints. Stands on
// the UI text and anchors, the renderer's 2D batch and 3D projection, the
// texture loaders, the save, the game state and the launcher's settings.

struct ship_t;

#define HUD_TARGETS 6
#define HUD_WEAPON_ICONS 10   // weapon types 1..9, then the frame
#define HUD_WEAPON_FRAME 9
#define HUD_SPEEDO_ROWS 13
#define HUD_RETICLE_STEPS 7

typedef struct {
	uint16_t speedo;
	uint16_t target[HUD_TARGETS];
	uint16_t weapon_icon[HUD_WEAPON_ICONS];
	texture_list_t weapon_icons;
	texture_list_t hint_icons;
	uint16_t reticle;
} hud_textures_t;

typedef struct {
	int32_t x;
	int32_t y;
	uint16_t height;
	rgba_t color;
} hud_speedo_row_t;

extern hud_textures_t hud_textures;
extern const hud_speedo_row_t hud_speedo_rows[HUD_SPEEDO_ROWS];
// The reticle animation; both persist across races.
extern int32_t hud_reticle_count;
extern int32_t hud_reticle_step;
// Unscaled square size of each animation step.
extern const int32_t hud_reticle_sizes[HUD_RETICLE_STEPS];

void hud_load(void);
void hud_load_hint_icons(void);
void hud_draw(struct ship_t *ship);
void hud_speedometer(vec2i_t pos, rgba_t color, float value);
void hud_speedometer_segment(vec2i_t pos, const hud_speedo_row_t *a, const hud_speedo_row_t *b, rgba_t color, float t);
void hud_button_hints(int32_t x, int32_t y, uint8_t show_back);

#endif
