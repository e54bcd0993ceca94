#ifndef UI_H
#define UI_H

#include <stdint.h>

#include "korvane/ui_glyphs.h"
#include "render.h"
#include "types.h"

// Writing and pictures on screen: the three bitmap fonts and the UI icons
// of "korvane/textures/drfonts.cmp", the integer UI scale and anchored
// screen positions. Stands on the renderer's 2D rectangles and tiles and on
// the texture loaders.

#define UI_ICONS_MAX 6
#define UI_SPACE_WIDTH 8

enum {
	UI_ANCHOR_LEFT = 1,
	UI_ANCHOR_CENTER = 2,
	UI_ANCHOR_RIGHT = 4,
	UI_ANCHOR_TOP = 8,
	UI_ANCHOR_MIDDLE = 16,
	UI_ANCHOR_BOTTOM = 32,
};

typedef struct {
	uint16_t texture;
	uint16_t height;  // texels, and the line height in unscaled units
	ui_glyph_t glyphs[UI_GLYPHS_MAX];
} ui_font_t;

extern ui_font_t ui_fonts[UI_SIZES_MAX];
extern uint16_t ui_icons[UI_ICONS_MAX];

// The neutral and the highlight colour of every menu and HUD text.
constexpr rgba_t UI_COLOR_NEUTRAL = {128, 128, 128, 255};
constexpr rgba_t UI_COLOR_HIGHLIGHT = {123, 98, 12, 255};

void ui_load_fonts(void);

void ui_scale_set(int32_t scale);
int32_t ui_scale_get(void);
vec2i_t ui_scale_vec(vec2i_t v);
vec2i_t ui_anchor_pos(int32_t flags, vec2i_t offset);

// The glyph of a character, or -1 for a space and for every character the
// fonts do not map.
int32_t ui_glyph_index(char c);
int32_t ui_glyph_width(char c, int32_t size);
int32_t ui_text_width(const char *text, int32_t size);
int32_t ui_digits_width(int32_t number, int32_t size);

void ui_draw_text(const char *text, vec2i_t pos, int32_t size, rgba_t color);
void ui_draw_text_mid(const char *text, vec2i_t pos, int32_t size, rgba_t color);
// Fills text (at least UI_CLOCK_CHARS + 1 bytes) with the characters the
// clock draws for a time in seconds.
#define UI_CLOCK_CHARS 7
void ui_clock_text(float seconds, char *text);
void ui_draw_clock(float seconds, vec2i_t pos, int32_t size, rgba_t color);
void ui_draw_number(int32_t number, vec2i_t pos, int32_t size, rgba_t color);
void ui_draw_image(vec2i_t pos, uint16_t texture);
void ui_draw_icon(int32_t icon, vec2i_t pos, rgba_t color);

#endif
