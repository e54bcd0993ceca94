/*
 * Draws text, clocks, numbers, pictures and icons through the renderer, with glyph positions from
 * fixed tables and textures that ui_load_fonts fills in, so it must run before any drawing.
 * Drawing positions are screen pixels, while glyph and text widths are in unscaled units; the
 * shared ui_scale converts between them. Measuring and drawing use the same glyph lookup, which
 * keeps centred text in step with what appears.
 */
#include "korvane/ui.h"

#include "korvane/image.h"
#include "port/launcher.h"
#include "render.h"

// The glyph tables are fixed; only the textures are filled at load.
static constexpr ui_font_t ui_font_make(int32_t size) {
	ui_font_t font = {};
	font.height = ui_glyph_heights[size];
	for (int32_t i = 0; i < UI_GLYPHS_MAX; i++) {
		font.glyphs[i] = ui_glyph_table[size][i];
	}
	return font;
}

// The order matters twice: a size value indexes this array, and ui_load_fonts gives entry i of the
// archive to font i.
ui_font_t ui_fonts[UI_SIZES_MAX] = {ui_font_make(UI_SIZE_16), ui_font_make(UI_SIZE_12), ui_font_make(UI_SIZE_8)};

uint16_t ui_icons[UI_ICONS_MAX];

static int32_t ui_scale = 1;

// Archive entries of the six icons; entry 4 is not used.
static const uint16_t ui_icon_entries[UI_ICONS_MAX] = {3, 5, 6, 7, 8, 9};
// This is the index into ui_icons, not the archive entry, which is 9.
#define UI_ICON_HD 5
#define UI_ICON_HD_UNITS 12

void ui_load_fonts(void) {
	texture_list_t list = texture_list_load_cmp("korvane/textures/drfonts.cmp");
	for (int32_t i = 0; i < UI_SIZES_MAX; i++) {
		ui_fonts[i].texture = texture_list_get(list, (uint16_t)i);
	}
	for (int32_t i = 0; i < UI_ICONS_MAX; i++) {
		ui_icons[i] = texture_list_get(list, ui_icon_entries[i]);
	}
	// The replacement picture comes from its own file, so ui_draw_icon gives it a fixed size
	// instead of its texture size.
	if (launcher_enhanced) {
		ui_icons[UI_ICON_HD] = texture_load_tim("korvane/tazmornGFX/drfonts.cmp.9tazmorn_HD.tim");
	}
}

void ui_scale_set(int32_t scale) {
	// Zero and negative scales become 1, so text never vanishes or mirrors.
	ui_scale = scale < 1 ? 1 : scale;
}

int32_t ui_scale_get(void) {
	return ui_scale;
}

vec2i_t ui_scale_vec(vec2i_t v) {
	return vec2i(v.x * ui_scale, v.y * ui_scale);
}

// Only the offset is scaled, not the screen size. With CENTER and BOTTOM, offset (0, -110), scale
// 2 and a 640 x 480 screen, the result is (320, 260). Without a flag an axis starts at the left or
// top edge.
vec2i_t ui_anchor_pos(int32_t flags, vec2i_t offset) {
	vec2i_t screen = render_screen_get();
	vec2i_t pos = ui_scale_vec(offset);
	if (flags & UI_ANCHOR_LEFT) {
	} else if (flags & UI_ANCHOR_CENTER) {
		pos.x += screen.x >> 1;
	} else if (flags & UI_ANCHOR_RIGHT) {
		pos.x += screen.x;
	}
	if (flags & UI_ANCHOR_TOP) {
	} else if (flags & UI_ANCHOR_MIDDLE) {
		pos.y += screen.y >> 1;
	} else if (flags & UI_ANCHOR_BOTTOM) {
		pos.y += screen.y;
	}
	return pos;
}

// The font holds the capitals, the digits and the clock's colon and dot,
// which the clock writes as "e" and "f". Names from the save reach these
// functions, so every other character, the other lower-case letters among
// them, is skipped rather than shown as whatever glyph follows the capitals.
int32_t ui_glyph_index(char c) {
	if (c >= 'A' && c <= 'Z') {
		return c - 'A' + UI_GLYPH_A;
	}
	if (c >= '0' && c <= '9') {
		return c - '0' + UI_GLYPH_DIGIT_0;
	}
	if (c == 'e') {
		return UI_GLYPH_COLON;
	}
	if (c == 'f') {
		return UI_GLYPH_DOT;
	}
	return -1;
}

int32_t ui_glyph_width(char c, int32_t size) {
	// The space has no glyph, so its width has to be answered before the lookup.
	if (c == ' ') {
		return UI_SPACE_WIDTH;
	}
	int32_t glyph = ui_glyph_index(c);
	return glyph < 0 ? 0 : ui_fonts[size].glyphs[glyph].width;
}

int32_t ui_text_width(const char *text, int32_t size) {
	int32_t width = 0;
	for (const char *c = text; *c; c++) {
		width += ui_glyph_width(*c, size);
	}
	return width;
}

// Enough for the 10 digits of 2147483647 and the terminator.
#define UI_NUMBER_DIGITS 12

// The decimal digits of a number, most significant first; negative numbers
// show as 0.
static void ui_number_text(int32_t number, char text[UI_NUMBER_DIGITS]) {
	char reversed[UI_NUMBER_DIGITS];
	int32_t len = 0;
	uint32_t n = number < 0 ? 0 : (uint32_t)number;
	// The loop body runs once even for 0, which therefore shows as "0". For 407 it collects 7, 0,
	// 4 and the copy below turns them round.
	do {
		reversed[len++] = (char)('0' + n % 10);
		n /= 10;
	} while (n > 0);
	for (int32_t i = 0; i < len; i++) {
		text[i] = reversed[len - 1 - i];
	}
	text[len] = 0;
}

int32_t ui_digits_width(int32_t number, int32_t size) {
	char text[UI_NUMBER_DIGITS];
	ui_number_text(number, text);
	return ui_text_width(text, size);
}

void ui_draw_text(const char *text, vec2i_t pos, int32_t size, rgba_t color) {
	const ui_font_t *font = &ui_fonts[size];
	for (const char *c = text; *c; c++) {
		if (*c == ' ') {
			pos.x += UI_SPACE_WIDTH * ui_scale;
			continue;
		}
		int32_t index = ui_glyph_index(*c);
		// Skipped characters do not move the position, just as ui_glyph_width counts them as 0.
		if (index < 0) {
			continue;
		}
		const ui_glyph_t *glyph = &font->glyphs[index];
		render_add_tile(pos, vec2i(glyph->x, glyph->y), vec2i(glyph->width, font->height),
			vec2i(glyph->width * ui_scale, font->height * ui_scale), color, font->texture);
		pos.x += glyph->width * ui_scale;
	}
}

void ui_draw_text_mid(const char *text, vec2i_t pos, int32_t size, rgba_t color) {
	// The measured width is in units, so it is scaled before half of it is taken off the pixel
	// position.
	pos.x -= (ui_text_width(text, size) * ui_scale) >> 1;
	ui_draw_text(text, pos, size, color);
}

// Clocks past 99 minutes start again at 00; negative and unreadable times
// show as 0.
void ui_clock_text(float seconds, char *text) {
	// Written as a negated comparison so that NaN, which fails every comparison, also becomes 0.
	if (!(seconds > 0)) {
		seconds = 0;
	}
	// Keeps the conversion to an integer in range, for infinity too.
	if (seconds > 1e9f) {
		seconds = 1e9f;
	}
	// 83.5 seconds give m = 83500, so 1 minute, 23 seconds and 5 tenths: "01e23f5". Digits below a
	// tenth are cut off, not rounded.
	int64_t m = (int64_t)(seconds * 1000.0f);
	int64_t minutes = m / 60000;
	int64_t secs = (m / 1000) % 60;
	text[0] = (char)('0' + (minutes / 10) % 10);
	text[1] = (char)('0' + minutes % 10);
	text[2] = 'e';
	text[3] = (char)('0' + secs / 10);
	text[4] = (char)('0' + secs % 10);
	text[5] = 'f';
	text[6] = (char)('0' + (m / 100) % 10);
	text[7] = 0;
}

void ui_draw_clock(float seconds, vec2i_t pos, int32_t size, rgba_t color) {
	char text[UI_CLOCK_CHARS + 1];
	ui_clock_text(seconds, text);
	ui_draw_text(text, pos, size, color);
}

void ui_draw_number(int32_t number, vec2i_t pos, int32_t size, rgba_t color) {
	char text[UI_NUMBER_DIGITS];
	ui_number_text(number, text);
	ui_draw_text(text, pos, size, color);
}

void ui_draw_image(vec2i_t pos, uint16_t texture) {
	render_add_rect(pos, ui_scale_vec(render_texture_size(texture)), UI_COLOR_NEUTRAL, texture);
}

void ui_draw_icon(int32_t icon, vec2i_t pos, rgba_t color) {
	vec2i_t size = render_texture_size(ui_icons[icon]);
	if (icon == UI_ICON_HD && launcher_enhanced) {
		size = vec2i(UI_ICON_HD_UNITS, UI_ICON_HD_UNITS);
	}
	render_add_rect(pos, ui_scale_vec(size), color, ui_icons[icon]);
}
