// The menus' data: the font archive drfonts.cmp with the UI icons, the main
// menu's backgrounds, slider pictures and circuit previews, the pilots'
// portraits, and the menu models (class ships, race-type and option models,
// team emblems, pilot figures, the second set's circuits, the decorations)
// with their HD replacements.
//
// Everything is drawn here at generation time: the letters from a free font
// through FreeType, the pictures on a small anti-aliased canvas, the
// previews and circuit models from the circuits' own track files.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "gen/canvas.h"
#include "gen/gen.h"
#include "korvane/ui_glyphs.h"
#include "writers/writers.h"

static std::string menus_root;

static void menus_put(const std::string &name, const bytes_t &b) {
	gen_put(menus_root, name, b);
}

// Canvas -------------------------------------------------------------------

menus_canvas_t canvas_new(int w, int h) {
	menus_canvas_t c;
	c.w = w;
	c.h = h;
	c.px.assign((size_t)w * h * 4, 0.0f);
	return c;
}

menus_rgb_t rgb(int r, int g, int b) {
	return menus_rgb_t{r / 255.0f, g / 255.0f, b / 255.0f};
}

menus_rgb_t rgb_mix(menus_rgb_t a, menus_rgb_t b, float t) {
	return menus_rgb_t{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

menus_rgb_t rgb_scale(menus_rgb_t a, float f) {
	return menus_rgb_t{fminf(a.r * f, 1.0f), fminf(a.g * f, 1.0f), fminf(a.b * f, 1.0f)};
}

void canvas_blend(menus_canvas_t &c, int x, int y, menus_rgb_t col, float alpha) {
	if (x < 0 || y < 0 || x >= c.w || y >= c.h || alpha <= 0) {
		return;
	}
	alpha = fminf(alpha, 1.0f);
	float *p = &c.px[((size_t)y * c.w + x) * 4];
	p[0] += (col.r - p[0]) * alpha;
	p[1] += (col.g - p[1]) * alpha;
	p[2] += (col.b - p[2]) * alpha;
	p[3] += (1.0f - p[3]) * alpha;
}

static void canvas_fill(menus_canvas_t &c, menus_rgb_t col) {
	for (int y = 0; y < c.h; y++) {
		for (int x = 0; x < c.w; x++) {
			canvas_blend(c, x, y, col, 1);
		}
	}
}

static void canvas_gradient(menus_canvas_t &c, menus_rgb_t top, menus_rgb_t bottom) {
	for (int y = 0; y < c.h; y++) {
		menus_rgb_t col = rgb_mix(top, bottom, (float)y / (float)(c.h > 1 ? c.h - 1 : 1));
		for (int x = 0; x < c.w; x++) {
			canvas_blend(c, x, y, col, 1);
		}
	}
}

#define MENUS_SUBSAMPLES 4

// Even-odd fill of a polygon given as x, y pairs, with 4 x 4 samples a pixel.
void canvas_poly(menus_canvas_t &c, const std::vector<float> &xy, menus_rgb_t col, float alpha) {
	size_t n = xy.size() / 2;
	if (n < 3) {
		return;
	}
	float x0 = xy[0], x1 = xy[0], y0 = xy[1], y1 = xy[1];
	for (size_t i = 1; i < n; i++) {
		x0 = fminf(x0, xy[i * 2]);
		x1 = fmaxf(x1, xy[i * 2]);
		y0 = fminf(y0, xy[i * 2 + 1]);
		y1 = fmaxf(y1, xy[i * 2 + 1]);
	}
	for (int py = (int)floorf(y0); py <= (int)ceilf(y1); py++) {
		for (int px = (int)floorf(x0); px <= (int)ceilf(x1); px++) {
			if (px < 0 || py < 0 || px >= c.w || py >= c.h) {
				continue;
			}
			int inside = 0;
			for (int sy = 0; sy < MENUS_SUBSAMPLES; sy++) {
				for (int sx = 0; sx < MENUS_SUBSAMPLES; sx++) {
					float x = px + (sx + 0.5f) / MENUS_SUBSAMPLES, y = py + (sy + 0.5f) / MENUS_SUBSAMPLES;
					bool in = false;
					for (size_t i = 0, j = n - 1; i < n; j = i++) {
						float xi = xy[i * 2], yi = xy[i * 2 + 1], xj = xy[j * 2], yj = xy[j * 2 + 1];
						if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) {
							in = !in;
						}
					}
					inside += in;
				}
			}
			canvas_blend(c, px, py, col, alpha * inside / (float)(MENUS_SUBSAMPLES * MENUS_SUBSAMPLES));
		}
	}
}

void canvas_ellipse(menus_canvas_t &c, float cx, float cy, float rx, float ry, menus_rgb_t col, float alpha) {
	std::vector<float> xy;
	for (int i = 0; i < 48; i++) {
		float a = (float)i / 48.0f * 2.0f * (float)M_PI;
		xy.push_back(cx + cosf(a) * rx);
		xy.push_back(cy + sinf(a) * ry);
	}
	canvas_poly(c, xy, col, alpha);
}

void canvas_rect(menus_canvas_t &c, float x, float y, float w, float h, menus_rgb_t col, float alpha) {
	canvas_poly(c, {x, y, x + w, y, x + w, y + h, x, y + h}, col, alpha);
}

void canvas_line(menus_canvas_t &c, float x0, float y0, float x1, float y1, float width, menus_rgb_t col, float alpha) {
	float dx = x1 - x0, dy = y1 - y0, len = sqrtf(dx * dx + dy * dy);
	if (len <= 0) {
		return;
	}
	float nx = -dy / len * width / 2, ny = dx / len * width / 2;
	canvas_poly(c, {x0 + nx, y0 + ny, x1 + nx, y1 + ny, x1 - nx, y1 - ny, x0 - nx, y0 - ny}, col, alpha);
}

// A rounded box: a rectangle with quarter circles in its corners.
static void canvas_round_rect(menus_canvas_t &c, float x, float y, float w, float h, float r, menus_rgb_t col, float alpha) {
	std::vector<float> xy;
	const float corners[4][2] = {{x + w - r, y + r}, {x + w - r, y + h - r}, {x + r, y + h - r}, {x + r, y + r}};
	for (int k = 0; k < 4; k++) {
		for (int i = 0; i <= 6; i++) {
			float a = ((float)k * 0.5f - 0.5f + (float)i / 12.0f) * (float)M_PI;
			xy.push_back(corners[k][0] + cosf(a) * r);
			xy.push_back(corners[k][1] + sinf(a) * r);
		}
	}
	canvas_poly(c, xy, col, alpha);
}

// Colour words of the picture: pixels under half cover are transparent, and
// an opaque black keeps its flag so that it is not read as transparent.
static std::vector<uint16_t> canvas_words(const menus_canvas_t &c) {
	std::vector<uint16_t> words((size_t)c.w * c.h);
	for (size_t i = 0; i < words.size(); i++) {
		const float *p = &c.px[i * 4];
		if (p[3] < 0.5f) {
			words[i] = 0x0000;
			continue;
		}
		auto byte = [](float v) { return (uint8_t)fminf(fmaxf(v * 255.0f + 0.5f, 0.0f), 255.0f); };
		words[i] = (uint16_t)(tim_colour(byte(p[0]), byte(p[1]), byte(p[2])) | 0x8000);
	}
	return words;
}

bytes_t canvas_tim(const menus_canvas_t &c) {
	return tim_write_direct((uint16_t)c.w, (uint16_t)c.h, canvas_words(c));
}

// Letters --------------------------------------------------------------------

static const char *const menus_font_files[] = {
	"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
	"/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf",
};

static FT_Library menus_ft;
static FT_Face menus_face;

#define MENUS_RENDER_PIXELS 192

static void menus_font_open(void) {
	if (menus_face) {
		return;
	}
	if (FT_Init_FreeType(&menus_ft)) {
		writer_fail("FreeType does not start");
	}
	for (const char *path : menus_font_files) {
		if (FT_New_Face(menus_ft, path, 0, &menus_face) == 0) {
			FT_Set_Pixel_Sizes(menus_face, 0, MENUS_RENDER_PIXELS);
			return;
		}
	}
	writer_fail("no DejaVu Sans Bold font (Debian package fonts-dejavu-core) for the menu letters");
}

// One character rendered large: its coverage bitmap, where its ink lies,
// and where the baseline and the capital height lie in it.
typedef struct {
	int w, h;
	std::vector<float> cover;
	int ink_x0, ink_y0, ink_x1, ink_y1;  // ink rectangle, exclusive ends
	int baseline;                        // bitmap row of the baseline
	int cap_top;                         // bitmap row of the capitals' top
} menus_glyph_t;

static int menus_cap_height(void) {
	if (FT_Load_Char(menus_face, 'H', FT_LOAD_RENDER)) {
		writer_fail("FreeType cannot draw the letter H");
	}
	return menus_face->glyph->bitmap_top;
}

static menus_glyph_t menus_glyph_render(char ch) {
	menus_font_open();
	int cap = menus_cap_height();
	if (FT_Load_Char(menus_face, (FT_ULong)(unsigned char)ch, FT_LOAD_RENDER)) {
		writer_fail("FreeType cannot draw the character %c", ch);
	}
	FT_GlyphSlot slot = menus_face->glyph;
	const FT_Bitmap &bm = slot->bitmap;
	menus_glyph_t g;
	g.w = (int)bm.width;
	g.h = (int)bm.rows;
	g.cover.assign((size_t)g.w * g.h, 0.0f);
	g.ink_x0 = g.w;
	g.ink_y0 = g.h;
	g.ink_x1 = 0;
	g.ink_y1 = 0;
	for (int y = 0; y < g.h; y++) {
		for (int x = 0; x < g.w; x++) {
			float v = bm.buffer[y * bm.pitch + x] / 255.0f;
			g.cover[(size_t)y * g.w + x] = v;
			if (v > 0.05f) {
				g.ink_x0 = x < g.ink_x0 ? x : g.ink_x0;
				g.ink_y0 = y < g.ink_y0 ? y : g.ink_y0;
				g.ink_x1 = x + 1 > g.ink_x1 ? x + 1 : g.ink_x1;
				g.ink_y1 = y + 1 > g.ink_y1 ? y + 1 : g.ink_y1;
			}
		}
	}
	g.baseline = slot->bitmap_top;
	g.cap_top = slot->bitmap_top - cap;
	return g;
}

// The mean coverage of the glyph's region (sx0, sy0)-(sx1, sy1).
static float menus_glyph_sample(const menus_glyph_t &g, float sx0, float sy0, float sx1, float sy1) {
	float sum = 0;
	const int n = 6;
	for (int j = 0; j < n; j++) {
		for (int i = 0; i < n; i++) {
			int x = (int)(sx0 + (sx1 - sx0) * (i + 0.5f) / n);
			int y = (int)(sy0 + (sy1 - sy0) * (j + 0.5f) / n);
			if (x >= 0 && y >= 0 && x < g.w && y < g.h) {
				sum += g.cover[(size_t)y * g.w + x];
			}
		}
	}
	return sum / (n * n);
}

// Draws the glyph's region (sx0, sy0)-(sx1, sy1) stretched over the canvas
// rectangle (x, y, w, h).
static void menus_glyph_draw(menus_canvas_t &c, const menus_glyph_t &g, float sx0, float sy0, float sx1, float sy1,
	int x, int y, int w, int h, menus_rgb_t col, float threshold) {
	for (int ty = 0; ty < h; ty++) {
		for (int tx = 0; tx < w; tx++) {
			float u0 = sx0 + (sx1 - sx0) * tx / w, u1 = sx0 + (sx1 - sx0) * (tx + 1) / w;
			float v0 = sy0 + (sy1 - sy0) * ty / h, v1 = sy0 + (sy1 - sy0) * (ty + 1) / h;
			float cover = menus_glyph_sample(g, u0, v0, u1, v1);
			if (threshold > 0) {
				// Hard-edged for the fonts (one bit of alpha), brighter in the
				// stems than at the edges.
				if (cover >= threshold) {
					canvas_blend(c, x + tx, y + ty, rgb_scale(col, 0.7f + 0.3f * cover), 1);
				}
			} else {
				canvas_blend(c, x + tx, y + ty, col, cover);
			}
		}
	}
}

// Text in the font's own proportions with its capitals height pixels high,
// left edge at x and capitals' top at y; returns the advance.
float canvas_text(menus_canvas_t &c, const std::string &text, float x, float y, float height, menus_rgb_t col) {
	menus_font_open();
	float scale = height / (float)menus_cap_height();
	for (char ch : text) {
		if (ch == ' ') {
			x += height * 0.4f;
			continue;
		}
		menus_glyph_t g = menus_glyph_render(ch);
		float advance = (float)menus_face->glyph->advance.x / 64.0f * scale;
		int left = (int)(x + (float)menus_face->glyph->bitmap_left * scale);
		int top = (int)(y + (float)g.cap_top * scale);
		int w = (int)ceilf((float)g.w * scale), h = (int)ceilf((float)g.h * scale);
		if (w > 0 && h > 0) {
			menus_glyph_draw(c, g, 0, 0, (float)g.w, (float)g.h, left, top, w, h, col, 0);
		}
		x += advance;
	}
	return x;
}

float text_width(const std::string &text, float height) {
	menus_canvas_t scratch = canvas_new(1, 1);
	return canvas_text(scratch, text, 0, -1000, height, rgb(0, 0, 0));
}

static char menus_glyph_char(int glyph) {
	if (glyph < UI_GLYPH_DIGIT_0) {
		return (char)('A' + glyph);
	}
	if (glyph < UI_GLYPH_COLON) {
		return (char)('0' + glyph - UI_GLYPH_DIGIT_0);
	}
	return glyph == UI_GLYPH_COLON ? ':' : '.';
}

// One font picture: every mapped glyph fills its box less a free border of
// one texel all round. The boxes touch one another in the picture, and the
// game's linear filtering reaches half a texel past a box's edge once the
// letters are drawn larger than the picture: with the border, what it
// reaches is always blank, never the neighbouring letter's ink. The border
// columns also space the letters. Letters and digits are stretched over the
// inner box, the colon and the dot keep their place between the capitals'
// top and the baseline.
static bytes_t menus_font(int size) {
	int height = ui_glyph_heights[size];
	int pic_w = 0, pic_h = 0;
	for (int i = 0; i < UI_GLYPHS_MAX; i++) {
		const ui_glyph_t &box = ui_glyph_table[size][i];
		pic_w = box.x + box.width > pic_w ? box.x + box.width : pic_w;
		pic_h = box.y + height > pic_h ? box.y + height : pic_h;
	}
	pic_w = (pic_w + 3) & ~3;
	menus_canvas_t c = canvas_new(pic_w, pic_h);
	const int border = 1;
	int ink_h = height - 2 * border;
	for (int i = 0; i <= UI_GLYPH_DOT; i++) {
		const ui_glyph_t &box = ui_glyph_table[size][i];
		int ink_w = box.width - 2 * border;
		if (ink_w < 1) {
			ink_w = 1;
		}
		menus_glyph_t g = menus_glyph_render(menus_glyph_char(i));
		if (i < UI_GLYPH_COLON) {
			menus_glyph_draw(c, g, (float)g.ink_x0, (float)g.ink_y0, (float)g.ink_x1, (float)g.ink_y1,
				box.x + border, box.y + border, ink_w, ink_h, rgb(255, 255, 255), 0.42f);
		} else {
			float ink = (float)(g.ink_x1 - g.ink_x0);
			float span = fmaxf(ink, (float)(g.baseline - g.cap_top) * ink_w / ink_h);
			float cx = (float)(g.ink_x0 + g.ink_x1) / 2;
			menus_glyph_draw(c, g, cx - span / 2, (float)g.cap_top, cx + span / 2, (float)g.baseline,
				box.x + border, box.y + border, ink_w, ink_h, rgb(255, 255, 255), 0.35f);
		}
	}
	return canvas_tim(c);
}

// Icons ----------------------------------------------------------------------

// A key cap: a rounded dark box with a light rim.
static void icon_key(menus_canvas_t &c, menus_rgb_t rim) {
	float s = (float)c.w;
	canvas_round_rect(c, 0, 0, s, s, s * 0.22f, rim, 1);
	canvas_round_rect(c, s * 0.09f, s * 0.09f, s * 0.82f, s * 0.82f, s * 0.16f, rgb(28, 30, 44), 1);
}

// The arrow of the return key: down, then left to its head.
static void icon_return_arrow(menus_canvas_t &c, menus_rgb_t col) {
	float s = (float)c.w;
	canvas_line(c, s * 0.70f, s * 0.25f, s * 0.70f, s * 0.62f, s * 0.13f, col, 1);
	canvas_line(c, s * 0.76f, s * 0.62f, s * 0.40f, s * 0.62f, s * 0.13f, col, 1);
	canvas_poly(c, {s * 0.22f, s * 0.62f, s * 0.44f, s * 0.42f, s * 0.44f, s * 0.82f}, col, 1);
}

static void icon_left_arrow(menus_canvas_t &c, menus_rgb_t col) {
	float s = (float)c.w;
	canvas_line(c, s * 0.42f, s * 0.5f, s * 0.78f, s * 0.5f, s * 0.15f, col, 1);
	canvas_poly(c, {s * 0.2f, s * 0.5f, s * 0.46f, s * 0.28f, s * 0.46f, s * 0.72f}, col, 1);
}

// A ship seen from above, nose up: the lives of the championship.
static void icon_ship(menus_canvas_t &c) {
	float s = (float)c.w;
	canvas_poly(c, {s * 0.5f, s * 0.04f, s * 0.94f, s * 0.86f, s * 0.5f, s * 0.7f, s * 0.06f, s * 0.86f}, rgb(20, 60, 90), 1);
	canvas_poly(c, {s * 0.5f, s * 0.12f, s * 0.84f, s * 0.78f, s * 0.5f, s * 0.64f, s * 0.16f, s * 0.78f}, rgb(90, 210, 255), 1);
	canvas_poly(c, {s * 0.5f, s * 0.3f, s * 0.58f, s * 0.5f, s * 0.42f, s * 0.5f}, rgb(255, 255, 255), 1);
	canvas_rect(c, s * 0.36f, s * 0.78f, s * 0.1f, s * 0.14f, rgb(255, 150, 40), 1);
	canvas_rect(c, s * 0.54f, s * 0.78f, s * 0.1f, s * 0.14f, rgb(255, 150, 40), 1);
}

enum {
	ICON_POINTER,
	ICON_SPARE,
	ICON_SELECT,
	ICON_BACK,
	ICON_END,
	ICON_DELETE,
	ICON_LIFE,
};

static bytes_t menus_icon(int kind, int size, bool hd) {
	menus_canvas_t c = canvas_new(size, size);
	float s = (float)size;
	menus_rgb_t rim = hd ? rgb(250, 214, 90) : rgb(220, 190, 80);
	switch (kind) {
	case ICON_POINTER:
		canvas_poly(c, {s * 0.2f, s * 0.12f, s * 0.88f, s * 0.5f, s * 0.2f, s * 0.88f}, rgb(255, 255, 255), 1);
		break;
	case ICON_SPARE:
		canvas_poly(c, {s * 0.5f, s * 0.15f, s * 0.85f, s * 0.5f, s * 0.5f, s * 0.85f, s * 0.15f, s * 0.5f}, rgb(200, 200, 220), 1);
		break;
	case ICON_SELECT:
		icon_key(c, rim);
		icon_return_arrow(c, rgb(255, 255, 255));
		break;
	case ICON_BACK:
		icon_key(c, rim);
		icon_left_arrow(c, rgb(255, 255, 255));
		break;
	case ICON_END:
		canvas_line(c, s * 0.14f, s * 0.55f, s * 0.4f, s * 0.8f, s * 0.18f, rgb(110, 240, 120), 1);
		canvas_line(c, s * 0.36f, s * 0.8f, s * 0.88f, s * 0.2f, s * 0.18f, rgb(110, 240, 120), 1);
		break;
	case ICON_DELETE:
		canvas_poly(c, {s * 0.04f, s * 0.5f, s * 0.32f, s * 0.16f, s * 0.96f, s * 0.16f, s * 0.96f, s * 0.84f, s * 0.32f, s * 0.84f},
			rgb(240, 90, 80), 1);
		canvas_line(c, s * 0.44f, s * 0.32f, s * 0.78f, s * 0.68f, s * 0.12f, rgb(255, 255, 255), 1);
		canvas_line(c, s * 0.78f, s * 0.32f, s * 0.44f, s * 0.68f, s * 0.12f, rgb(255, 255, 255), 1);
		break;
	default:
		icon_ship(c);
		break;
	}
	return canvas_tim(c);
}

static void menus_fonts(void) {
	std::vector<bytes_t> entries;
	for (int size = 0; size < UI_SIZES_MAX; size++) {
		entries.push_back(menus_font(size));
	}
	// Entries 3 to 9; the game takes its icons 0 to 5 from 3 and 5 to 9.
	const int kinds[] = {ICON_POINTER, ICON_SPARE, ICON_SELECT, ICON_BACK, ICON_END, ICON_DELETE, ICON_LIFE};
	for (int kind : kinds) {
		entries.push_back(menus_icon(kind, 16, false));
	}
	menus_put("korvane/textures/drfonts.cmp", cmp_write(entries));
	menus_put(GEN_HD_DIR "drfonts.cmp.5tazmorn_HD.tim", menus_icon(ICON_SELECT, 32, true));
	menus_put(GEN_HD_DIR "drfonts.cmp.6tazmorn_HD.tim", menus_icon(ICON_BACK, 32, true));
	menus_put(GEN_HD_DIR "drfonts.cmp.9tazmorn_HD.tim", menus_icon(ICON_LIFE, 32, true));
}

// Pictures -------------------------------------------------------------------

// A small deterministic generator for stars and speckles.
static uint32_t menus_random_state = 1;

static float menus_random(void) {
	menus_random_state = menus_random_state * 1103515245u + 12345u;
	return (float)((menus_random_state >> 8) & 0xffff) / 65536.0f;
}

// Deep space over a glowing horizon and a floor grid running to it; the
// middle stays dark for the models and the words.
static bytes_t menus_background(menus_rgb_t sky, menus_rgb_t glow, menus_rgb_t grid, uint32_t seed) {
	const int w = 640, h = 360;
	menus_canvas_t c = canvas_new(w, h);
	int horizon = h * 62 / 100;
	for (int y = 0; y < h; y++) {
		float t = y < horizon ? (float)y / horizon : 1.0f - (float)(y - horizon) / (h - horizon) * 0.7f;
		menus_rgb_t col = rgb_mix(rgb_scale(sky, 0.25f), glow, powf(t, 3.0f) * 0.75f);
		for (int x = 0; x < w; x++) {
			canvas_blend(c, x, y, col, 1);
		}
	}
	menus_random_state = seed;
	for (int i = 0; i < 260; i++) {
		float x = menus_random() * w, y = menus_random() * horizon * 0.95f, b = menus_random();
		canvas_blend(c, (int)x, (int)y, rgb_mix(rgb(120, 130, 170), rgb(255, 255, 255), b), 0.35f + b * 0.65f);
	}
	for (int i = -14; i <= 14; i++) {
		float x0 = w / 2.0f + i * 16.0f, x1 = w / 2.0f + i * 130.0f;
		canvas_line(c, x0, (float)horizon, x1, (float)h, 1.4f, grid, 0.5f);
	}
	for (int i = 1; i < 12; i++) {
		float y = horizon + (h - horizon) * powf((float)i / 11.0f, 2.2f);
		canvas_line(c, 0, y, (float)w, y, 1.0f + i * 0.12f, grid, 0.45f);
	}
	canvas_line(c, 0, (float)horizon, (float)w, (float)horizon, 2.0f, rgb_mix(glow, rgb(255, 255, 255), 0.5f), 0.9f);
	// Darker bands behind the titles and the entries.
	canvas_rect(c, 0, 0, (float)w, 44, rgb(0, 0, 0), 0.35f);
	canvas_rect(c, 0, (float)h - 130, (float)w, 110, rgb(0, 0, 0), 0.3f);
	return canvas_tim(c);
}

static void menus_sliders(void) {
	menus_canvas_t bar = canvas_new(128, 16);
	canvas_round_rect(bar, 0, 4, 128, 8, 4, rgb(70, 76, 96), 1);
	canvas_round_rect(bar, 1, 5, 126, 6, 3, rgb(16, 18, 28), 1);
	for (int i = 0; i <= 10; i++) {
		float x = 4 + i * 12.0f;
		canvas_line(bar, x, 1, x, 4, 1, rgb(200, 200, 220), 1);
	}
	menus_put(GEN_HD_DIR "slider1Tazmorn_HD.tim", canvas_tim(bar));

	// The knob is drawn half again as wide and five times as tall as its
	// picture, standing over the bar: a fader cap, with grooves across its
	// middle and a light edge on its left.
	menus_canvas_t knob = canvas_new(16, 16);
	canvas_round_rect(knob, 2, 0, 12, 16, 2, rgb(40, 30, 8), 1);
	canvas_round_rect(knob, 3, 0.5f, 10, 15, 1.5f, rgb(232, 180, 56), 1);
	canvas_rect(knob, 4, 1, 1.5f, 14, rgb(255, 236, 170), 0.8f);
	for (float y : {6.5f, 8.0f, 9.5f}) {
		canvas_rect(knob, 4, y, 8, 0.6f, rgb(90, 64, 16), 1);
	}
	menus_put(GEN_HD_DIR "slide1Tazmorn_HD.tim", canvas_tim(knob));
}

// Track files ------------------------------------------------------------------

static bytes_t menus_read(const std::string &name) {
	bytes_t b;
	FILE *f = fopen((menus_root + name).c_str(), "rb");
	if (!f) {
		return b;
	}
	uint8_t buf[65536];
	size_t n;
	while ((n = fread(buf, 1, sizeof(buf), f)) > 0) {
		b.insert(b.end(), buf, buf + n);
	}
	fclose(f);
	return b;
}

static int32_t be32(const bytes_t &b, size_t at) {
	return (int32_t)((uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 | b[at + 3]);
}

static int16_t be16(const bytes_t &b, size_t at) {
	return (int16_t)(b[at] << 8 | b[at + 1]);
}

#define TRV_BYTES 16
#define TRF_BYTES 20
#define TRS_BYTES 156
#define TRF_FLAG_TRACK 0x01

typedef struct {
	float x, y, z;
} menus_point_t;

// The road faces of a circuit as quads of (x, z) points seen from above,
// and the centres of its sections along the main ring; both empty when the
// circuit's files are not there.
typedef struct {
	std::vector<menus_point_t> road;  // four corners per face
	std::vector<menus_point_t> ring;
} menus_circuit_t;

static menus_circuit_t menus_circuit_read(const std::string &folder) {
	menus_circuit_t circuit = {};
	bytes_t trv = menus_read(folder + "track.trv");
	bytes_t trf = menus_read(folder + "track.trf");
	bytes_t trs = menus_read(folder + "track.trs");
	size_t vertices = trv.size() / TRV_BYTES, faces = trf.size() / TRF_BYTES, sections = trs.size() / TRS_BYTES;
	for (size_t f = 0; f < faces; f++) {
		const size_t at = f * TRF_BYTES;
		if (!(trf[at + 15] & TRF_FLAG_TRACK)) {
			continue;
		}
		menus_point_t quad[4];
		bool inside = true;
		for (int k = 0; k < 4; k++) {
			int16_t v = be16(trf, at + (size_t)k * 2);
			if (v < 0 || (size_t)v >= vertices) {
				inside = false;
				break;
			}
			quad[k] = {(float)be32(trv, (size_t)v * TRV_BYTES), (float)be32(trv, (size_t)v * TRV_BYTES + 4),
				(float)be32(trv, (size_t)v * TRV_BYTES + 8)};
		}
		if (inside) {
			circuit.road.insert(circuit.road.end(), quad, quad + 4);
		}
	}
	if (sections > 0) {
		int32_t s = 0;
		for (size_t n = 0; n < sections; n++) {
			size_t at = (size_t)s * TRS_BYTES;
			circuit.ring.push_back({(float)be32(trs, at + 12), (float)be32(trs, at + 16), (float)be32(trs, at + 20)});
			s = be32(trs, at + 8);
			if (s <= 0 || (size_t)s >= sections) {
				break;
			}
		}
	}
	return circuit;
}

// Previews ---------------------------------------------------------------------

// Class 0 folders of the first set's circuits, in circuit order.
static const char *const menus_first_set_folders[7] = {
	"korvane/track02/", "korvane/track04/", "korvane/track01/", "korvane/track12/",
	"korvane/track08/", "korvane/track09/", "korvane/track10/",
};

static const char *const menus_second_set_folders[8] = {
	"DRAVENSHOLD", "KELTARNA", "MIRANDOSA", "ZOLVERAPARK", "PORTADALMERA", "TORINKEYS", "KASPARISLAND", "BRELLENHOLT",
};

// A stand-in outline for a circuit whose files are missing: an oval of
// section centres, so the generator still writes a complete folder.
static void menus_circuit_fallback(menus_circuit_t &circuit, uint32_t seed) {
	for (int i = 0; i < 64; i++) {
		float a = (float)i / 64.0f * 2.0f * (float)M_PI;
		float r = 20000.0f * (1.0f + 0.25f * sinf(a * (float)(2 + seed % 3)));
		circuit.ring.push_back({cosf(a) * r * 1.6f, 0, sinf(a) * r});
	}
}

// The circuit from above: road faces (or the ring of centres) fitted into
// the picture with a margin, over a dark panel with a frame.
static bytes_t menus_preview(const menus_circuit_t &circuit, menus_rgb_t accent) {
	const int w = 320, h = 184;
	menus_canvas_t c = canvas_new(w, h);
	canvas_gradient(c, rgb(10, 14, 30), rgb(4, 6, 14));
	for (int x = 0; x < w; x += 16) {
		canvas_line(c, (float)x, 0, (float)x, (float)h, 1, accent, 0.08f);
	}
	for (int y = 0; y < h; y += 16) {
		canvas_line(c, 0, (float)y, (float)w, (float)y, 1, accent, 0.08f);
	}
	const std::vector<menus_point_t> &pts = circuit.road.empty() ? circuit.ring : circuit.road;
	float x0 = 1e30f, x1 = -1e30f, z0 = 1e30f, z1 = -1e30f;
	for (const menus_point_t &p : pts) {
		x0 = fminf(x0, p.x);
		x1 = fmaxf(x1, p.x);
		z0 = fminf(z0, p.z);
		z1 = fmaxf(z1, p.z);
	}
	float margin = 16;
	float scale = fminf((w - 2 * margin) / fmaxf(x1 - x0, 1), (h - 2 * margin) / fmaxf(z1 - z0, 1));
	float ox = (w - (x1 - x0) * scale) / 2, oz = (h - (z1 - z0) * scale) / 2;
	auto map_x = [&](float x) { return ox + (x - x0) * scale; };
	auto map_y = [&](float z) { return oz + (z1 - z) * scale; };
	// A shadow, a glow in the accent colour, then the road; each face grows a
	// little about its centre so that neighbours close their seams.
	const float shifts[3] = {3, 0, 0}, grow[3] = {1.5f, 2.5f, 0.8f}, alphas[3] = {0.6f, 0.5f, 1.0f};
	const menus_rgb_t colours[3] = {rgb(0, 0, 0), accent, rgb_mix(accent, rgb(255, 255, 255), 0.6f)};
	for (int pass = 0; pass < 3; pass++) {
		float shift = shifts[pass];
		if (circuit.road.empty()) {
			for (size_t i = 0; i < pts.size(); i++) {
				const menus_point_t &a = pts[i], &b = pts[(i + 1) % pts.size()];
				canvas_line(c, map_x(a.x) + shift, map_y(a.z) + shift, map_x(b.x) + shift, map_y(b.z) + shift,
					4 + grow[pass] * 2, colours[pass], alphas[pass]);
			}
			continue;
		}
		for (size_t f = 0; f + 3 < pts.size(); f += 4) {
			float sx[4], sy[4], mx = 0, my = 0;
			for (int k = 0; k < 4; k++) {
				sx[k] = map_x(pts[f + (size_t)k].x) + shift;
				sy[k] = map_y(pts[f + (size_t)k].z) + shift;
				mx += sx[k] / 4;
				my += sy[k] / 4;
			}
			std::vector<float> xy;
			for (int k : {0, 1, 3, 2}) {
				float dx = sx[k] - mx, dy = sy[k] - my, len = sqrtf(dx * dx + dy * dy);
				float g = len > 0 ? grow[pass] / len : 0;
				xy.push_back(sx[k] + dx * g);
				xy.push_back(sy[k] + dy * g);
			}
			canvas_poly(c, xy, colours[pass], alphas[pass]);
		}
	}
	// The start: the centre of the first section.
	const menus_point_t &start = circuit.ring.empty() ? pts[0] : circuit.ring[0];
	canvas_ellipse(c, map_x(start.x), map_y(start.z), 5, 5, rgb(255, 60, 40), 1);
	canvas_rect(c, 0, 0, (float)w, 2, accent, 1);
	canvas_rect(c, 0, (float)h - 2, (float)w, 2, accent, 1);
	canvas_rect(c, 0, 0, 2, (float)h, accent, 1);
	canvas_rect(c, (float)w - 2, 0, 2, (float)h, accent, 1);
	return canvas_tim(c);
}

static menus_circuit_t menus_circuit_or_fallback(const std::string &folder, uint32_t seed) {
	menus_circuit_t circuit = menus_circuit_read(folder);
	if (circuit.road.empty() && circuit.ring.size() < 3) {
		fprintf(stderr, "korvane-mkdata: no track files in %s; its menu picture shows a stand-in outline\n", folder.c_str());
		circuit.road.clear();
		circuit.ring.clear();
		menus_circuit_fallback(circuit, seed);
	}
	return circuit;
}

static void menus_previews(void) {
	for (int i = 0; i < 7; i++) {
		menus_circuit_t circuit = menus_circuit_or_fallback(menus_first_set_folders[i], (uint32_t)i);
		menus_rgb_t accent = i == 6 ? rgb(255, 180, 40) : rgb(60, 200, 255);
		menus_put(GEN_HD_DIR "track.cmp." + std::to_string(i) + "tazmorn_HD.tim", menus_preview(circuit, accent));
	}
}

// Portraits ----------------------------------------------------------------------

typedef struct {
	const char *file;
	menus_rgb_t skin;
	menus_rgb_t hair;
	bool long_hair;
	int team;
} menus_pilot_look_t;

static const menus_rgb_t menus_team_colours[4] = {
	{0.86f, 0.18f, 0.16f}, {0.18f, 0.42f, 0.92f}, {0.96f, 0.78f, 0.12f}, {0.16f, 0.74f, 0.36f},
};

// In the order of the pilots of the game's content tables.
static const menus_pilot_look_t menus_pilot_looks[8] = {
	{"malk", {0.87f, 0.69f, 0.56f}, {0.25f, 0.16f, 0.10f}, false, 0},
	{"renno", {0.62f, 0.44f, 0.32f}, {0.08f, 0.07f, 0.07f}, false, 0},
	{"mirei", {0.93f, 0.80f, 0.68f}, {0.05f, 0.05f, 0.08f}, true, 1},
	{"valen", {0.95f, 0.82f, 0.72f}, {0.92f, 0.80f, 0.45f}, true, 1},
	{"jaxme", {0.42f, 0.28f, 0.20f}, {0.10f, 0.08f, 0.06f}, false, 2},
	{"sorak", {0.90f, 0.76f, 0.62f}, {0.55f, 0.20f, 0.45f}, true, 2},
	{"elena", {0.80f, 0.60f, 0.46f}, {0.35f, 0.12f, 0.06f}, true, 3},
	{"gregh", {0.92f, 0.74f, 0.62f}, {0.60f, 0.58f, 0.56f}, false, 3},
};

// A head and shoulders in the team's suit; the winner's picture (entry 1)
// has a golden ground, laurels and a smile.
static bytes_t menus_portrait(const menus_pilot_look_t &look, bool winner) {
	const int w = 64, h = 72;
	menus_canvas_t c = canvas_new(w, h);
	menus_rgb_t team = menus_team_colours[look.team];
	if (winner) {
		canvas_gradient(c, rgb(250, 214, 90), rgb(150, 90, 20));
	} else {
		canvas_gradient(c, rgb_scale(team, 0.45f), rgb(12, 12, 20));
	}
	if (look.long_hair) {
		canvas_poly(c, {14, 24, 50, 24, 54, 58, 10, 58}, look.hair, 1);
	}
	canvas_poly(c, {4, 72, 8, 56, 22, 50, 42, 50, 56, 56, 60, 72}, team, 1);
	canvas_poly(c, {24, 50, 40, 50, 36, 60, 28, 60}, rgb_scale(look.skin, 0.85f), 1);
	canvas_line(c, 32, 60, 32, 72, 3, rgb(240, 240, 240), 1);
	canvas_ellipse(c, 32, 32, 14, 18, look.skin, 1);
	canvas_ellipse(c, 32, 18, 15, 9, look.hair, 1);
	canvas_rect(c, 17, 16, 30, 6, look.hair, 1);
	canvas_ellipse(c, 26, 31, 2.4f, 1.8f, rgb(255, 255, 255), 1);
	canvas_ellipse(c, 38, 31, 2.4f, 1.8f, rgb(255, 255, 255), 1);
	canvas_ellipse(c, 26, 31, 1.2f, 1.4f, rgb(30, 40, 60), 1);
	canvas_ellipse(c, 38, 31, 1.2f, 1.4f, rgb(30, 40, 60), 1);
	canvas_line(c, 22, 27, 29, 26, 1.2f, rgb_scale(look.hair, 0.8f), 1);
	canvas_line(c, 35, 26, 42, 27, 1.2f, rgb_scale(look.hair, 0.8f), 1);
	canvas_line(c, 32, 32, 31, 39, 1.2f, rgb_scale(look.skin, 0.7f), 1);
	if (winner) {
		canvas_poly(c, {25, 42, 39, 42, 36, 46, 28, 46}, rgb(150, 40, 40), 1);
		canvas_rect(c, 27, 42, 10, 1.6f, rgb(255, 255, 255), 1);
		for (int i = 0; i < 5; i++) {
			float y = 56 - i * 8.0f;
			canvas_ellipse(c, 6 + i * 0.8f, y, 3, 1.6f, rgb(60, 140, 50), 1);
			canvas_ellipse(c, 58 - i * 0.8f, y, 3, 1.6f, rgb(60, 140, 50), 1);
		}
	} else {
		canvas_line(c, 27, 43, 37, 43, 1.4f, rgb(130, 50, 50), 1);
	}
	return canvas_tim(c);
}

static void menus_portraits(void) {
	for (const menus_pilot_look_t &look : menus_pilot_looks) {
		menus_put(std::string("korvane/textures/") + look.file + ".cmp", cmp_write({menus_portrait(look, false), menus_portrait(look, true)}));
	}
}

// Models -------------------------------------------------------------------------

typedef struct {
	std::vector<std::vector<int16_t>> vertices;
	std::vector<prm_write_primitive_t> primitives;
} menus_mesh_t;

static int16_t clamp16(float v) {
	return (int16_t)fminf(fmaxf(roundf(v), -32767.0f), 32767.0f);
}

static uint16_t mesh_vertex(menus_mesh_t &m, float x, float y, float z) {
	m.vertices.push_back({clamp16(x), clamp16(y), clamp16(z)});
	return (uint16_t)(m.vertices.size() - 1);
}

// Light baked into the colours: faces turned up and towards the viewer are
// brighter. Models are drawn from both sides, so only the slope counts.
static float mesh_light(const menus_mesh_t &m, uint16_t a, uint16_t b, uint16_t c) {
	const std::vector<int16_t> &p = m.vertices[a], &q = m.vertices[b], &r = m.vertices[c];
	float u[3], v[3];
	for (int i = 0; i < 3; i++) {
		u[i] = (float)(q[i] - p[i]);
		v[i] = (float)(r[i] - p[i]);
	}
	float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
	float len = sqrtf(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
	if (len <= 0) {
		return 1;
	}
	float d = fabsf((-0.45f * n[0] - 0.75f * n[1] + 0.5f * n[2]) / len);
	return 0.55f + 0.6f * d;
}

static void prim_colour(prm_write_primitive_t &p, int corner, menus_rgb_t col, float light) {
	p.colours[corner][0] = (uint8_t)fminf(col.r * light * 255.0f, 255.0f);
	p.colours[corner][1] = (uint8_t)fminf(col.g * light * 255.0f, 255.0f);
	p.colours[corner][2] = (uint8_t)fminf(col.b * light * 255.0f, 255.0f);
}

#define PRM_G3 5
#define PRM_FT3 2

// A triangle seen from both sides, flat-shaded by its slope.
static void mesh_tri(menus_mesh_t &m, uint16_t a, uint16_t b, uint16_t c, menus_rgb_t col) {
	float light = mesh_light(m, a, b, c);
	for (int side = 0; side < 2; side++) {
		prm_write_primitive_t p = {};
		p.type = PRM_G3;
		p.vertices[0] = a;
		p.vertices[1] = side ? c : b;
		p.vertices[2] = side ? b : c;
		for (int k = 0; k < 3; k++) {
			prim_colour(p, k, col, light);
		}
		m.primitives.push_back(p);
	}
}

static void mesh_quad(menus_mesh_t &m, uint16_t a, uint16_t b, uint16_t c, uint16_t d, menus_rgb_t col) {
	mesh_tri(m, a, b, c, col);
	mesh_tri(m, a, c, d, col);
}

typedef struct {
	uint8_t u, v;
} menus_uv_t;

// A textured triangle seen from both sides; the colour 128 shows the
// texture as it is.
static void mesh_tri_tex(menus_mesh_t &m, uint16_t a, uint16_t b, uint16_t c, menus_uv_t ua, menus_uv_t ub, menus_uv_t uc,
	uint16_t texture) {
	float light = mesh_light(m, a, b, c);
	for (int side = 0; side < 2; side++) {
		prm_write_primitive_t p = {};
		p.type = PRM_FT3;
		p.texture = texture;
		uint16_t v[3] = {a, side ? c : b, side ? b : c};
		menus_uv_t uv[3] = {ua, side ? uc : ub, side ? ub : uc};
		for (int k = 0; k < 3; k++) {
			p.vertices[k] = v[k];
			p.uv[k][0] = uv[k].u;
			p.uv[k][1] = uv[k].v;
		}
		prim_colour(p, 0, rgb(128, 128, 128), light);
		m.primitives.push_back(p);
	}
}

// A surface of revolution about the y axis: the profile's (radius, y)
// points turned through segments steps; colours per profile band.
static void mesh_lathe(menus_mesh_t &m, const std::vector<float> &profile, int segments, const std::vector<menus_rgb_t> &colours,
	float cx = 0, float cy = 0, float cz = 0) {
	size_t rows = profile.size() / 2;
	std::vector<std::vector<uint16_t>> ring(rows);
	for (size_t r = 0; r < rows; r++) {
		for (int s = 0; s < segments; s++) {
			float a = (float)s / segments * 2.0f * (float)M_PI;
			ring[r].push_back(mesh_vertex(m, cx + cosf(a) * profile[r * 2], cy + profile[r * 2 + 1], cz + sinf(a) * profile[r * 2]));
		}
	}
	for (size_t r = 0; r + 1 < rows; r++) {
		menus_rgb_t col = colours[r % colours.size()];
		for (int s = 0; s < segments; s++) {
			int t = (s + 1) % segments;
			if (profile[r * 2] <= 0) {
				mesh_tri(m, ring[r][0], ring[r + 1][s], ring[r + 1][t], col);
			} else if (profile[(r + 1) * 2] <= 0) {
				mesh_tri(m, ring[r][s], ring[r + 1][0], ring[r][t], col);
			} else {
				mesh_quad(m, ring[r][s], ring[r + 1][s], ring[r + 1][t], ring[r][t], col);
			}
		}
	}
}

// A flat outline (x, y pairs, star-shaped about its first point's centre)
// given depth along z: front and back faces as fans, sides as quads.
static void mesh_extrude(menus_mesh_t &m, const std::vector<float> &outline, float depth, menus_rgb_t face, menus_rgb_t side,
	float oz = 0) {
	size_t n = outline.size() / 2;
	float cx = 0, cy = 0;
	for (size_t i = 0; i < n; i++) {
		cx += outline[i * 2] / n;
		cy += outline[i * 2 + 1] / n;
	}
	uint16_t front_c = mesh_vertex(m, cx, cy, oz - depth / 2), back_c = mesh_vertex(m, cx, cy, oz + depth / 2);
	std::vector<uint16_t> front, back;
	for (size_t i = 0; i < n; i++) {
		front.push_back(mesh_vertex(m, outline[i * 2], outline[i * 2 + 1], oz - depth / 2));
		back.push_back(mesh_vertex(m, outline[i * 2], outline[i * 2 + 1], oz + depth / 2));
	}
	for (size_t i = 0; i < n; i++) {
		size_t j = (i + 1) % n;
		mesh_tri(m, front_c, front[i], front[j], face);
		mesh_tri(m, back_c, back[j], back[i], face);
		mesh_quad(m, front[i], back[i], back[j], front[j], side);
	}
}

static void mesh_box(menus_mesh_t &m, float x, float y, float z, float hx, float hy, float hz, menus_rgb_t col) {
	uint16_t v[8];
	for (int i = 0; i < 8; i++) {
		v[i] = mesh_vertex(m, x + (i & 1 ? hx : -hx), y + (i & 2 ? hy : -hy), z + (i & 4 ? hz : -hz));
	}
	mesh_quad(m, v[0], v[1], v[3], v[2], col);
	mesh_quad(m, v[4], v[5], v[7], v[6], col);
	mesh_quad(m, v[0], v[1], v[5], v[4], col);
	mesh_quad(m, v[2], v[3], v[7], v[6], col);
	mesh_quad(m, v[0], v[2], v[6], v[4], col);
	mesh_quad(m, v[1], v[3], v[7], v[5], col);
}

static prm_write_object_t mesh_object(const char *name, const menus_mesh_t &m) {
	prm_write_object_t o = {};
	o.name = name;
	o.vertices = m.vertices;
	o.primitives = m.primitives;
	return o;
}

// An anti-gravity ship of the given length, nose towards +z, y up being
// negative: a wedge hull, a canopy, swept wings with fins and two engine
// pods. With a texture, the hull's top carries it.
static menus_mesh_t menus_ship(float len, float span, menus_rgb_t body, menus_rgb_t trim, int texture) {
	menus_mesh_t m;
	float l = len / 2;
	uint16_t nose = mesh_vertex(m, 0, 0, l);
	uint16_t top = mesh_vertex(m, 0, -len * 0.12f, -l * 0.2f);
	uint16_t tail_top = mesh_vertex(m, 0, -len * 0.09f, -l);
	uint16_t left = mesh_vertex(m, -span * 0.2f, 0, -l * 0.3f), right = mesh_vertex(m, span * 0.2f, 0, -l * 0.3f);
	uint16_t tail_l = mesh_vertex(m, -span * 0.16f, 0, -l), tail_r = mesh_vertex(m, span * 0.16f, 0, -l);
	uint16_t belly = mesh_vertex(m, 0, len * 0.06f, -l * 0.3f);
	if (texture >= 0) {
		uint16_t t = (uint16_t)texture;
		mesh_tri_tex(m, nose, top, left, {32, 0}, {32, 40}, {0, 44}, t);
		mesh_tri_tex(m, nose, right, top, {32, 0}, {63, 44}, {32, 40}, t);
		mesh_tri_tex(m, top, tail_top, tail_l, {32, 40}, {32, 63}, {4, 63}, t);
		mesh_tri_tex(m, top, tail_l, left, {32, 40}, {4, 63}, {0, 44}, t);
		mesh_tri_tex(m, top, tail_r, tail_top, {32, 40}, {60, 63}, {32, 63}, t);
		mesh_tri_tex(m, top, right, tail_r, {32, 40}, {63, 44}, {60, 63}, t);
	} else {
		mesh_tri(m, nose, top, left, body);
		mesh_tri(m, nose, right, top, body);
		mesh_quad(m, top, tail_top, tail_l, left, body);
		mesh_quad(m, top, right, tail_r, tail_top, body);
	}
	mesh_tri(m, nose, left, belly, rgb_scale(body, 0.6f));
	mesh_tri(m, nose, belly, right, rgb_scale(body, 0.6f));
	mesh_quad(m, left, belly, belly, tail_l, rgb_scale(body, 0.5f));
	mesh_quad(m, right, tail_r, belly, belly, rgb_scale(body, 0.5f));
	mesh_tri(m, tail_l, tail_top, tail_r, rgb(60, 60, 70));
	// Canopy.
	uint16_t c0 = mesh_vertex(m, 0, -len * 0.1f, l * 0.35f), c1 = mesh_vertex(m, -span * 0.06f, -len * 0.1f, 0);
	uint16_t c2 = mesh_vertex(m, span * 0.06f, -len * 0.1f, 0), c3 = mesh_vertex(m, 0, -len * 0.17f, -l * 0.05f);
	mesh_tri(m, c0, c1, c3, rgb(120, 200, 255));
	mesh_tri(m, c0, c3, c2, rgb(150, 220, 255));
	// Wings and fins.
	for (int s = -1; s <= 1; s += 2) {
		uint16_t w0 = mesh_vertex(m, s * span * 0.18f, 0, -l * 0.05f), w1 = mesh_vertex(m, s * span * 0.5f, len * 0.02f, -l * 0.75f);
		uint16_t w2 = mesh_vertex(m, s * span * 0.48f, len * 0.02f, -l), w3 = mesh_vertex(m, s * span * 0.16f, 0, -l * 0.9f);
		mesh_quad(m, w0, w1, w2, w3, trim);
		uint16_t f0 = mesh_vertex(m, s * span * 0.46f, 0, -l * 0.8f), f1 = mesh_vertex(m, s * span * 0.48f, -len * 0.16f, -l * 1.02f);
		uint16_t f2 = mesh_vertex(m, s * span * 0.48f, 0, -l);
		mesh_tri(m, f0, f1, f2, body);
		mesh_box(m, s * span * 0.27f, len * 0.02f, -l * 0.78f, span * 0.06f, len * 0.035f, l * 0.25f, rgb(70, 72, 84));
		mesh_box(m, s * span * 0.27f, len * 0.02f, -l * 1.04f, span * 0.045f, len * 0.025f, l * 0.02f, rgb(255, 150, 40));
	}
	return m;
}

// A ring-shaped star outline of points tips.
static std::vector<float> menus_star(int points, float outer, float inner, float turn = 0) {
	std::vector<float> xy;
	for (int i = 0; i < points * 2; i++) {
		float a = (float)i / (points * 2) * 2.0f * (float)M_PI + turn;
		float r = i % 2 ? inner : outer;
		xy.push_back(sinf(a) * r);
		xy.push_back(-cosf(a) * r);
	}
	return xy;
}

static menus_mesh_t menus_trophy(float h) {
	menus_mesh_t m;
	menus_rgb_t gold = rgb(250, 200, 60), dark = rgb(180, 130, 30);
	mesh_lathe(m, {0, h * 0.5f, h * 0.32f, h * 0.5f, h * 0.3f, h * 0.38f, h * 0.1f, h * 0.32f, h * 0.06f, h * 0.1f,
		h * 0.1f, 0, h * 0.3f, -h * 0.18f, h * 0.38f, -h * 0.5f, 0, -h * 0.42f}, 16, {dark, gold, gold, dark, gold, gold, gold, gold});
	for (int s = -1; s <= 1; s += 2) {
		mesh_box(m, s * h * 0.42f, -h * 0.28f, 0, h * 0.05f, h * 0.14f, h * 0.03f, gold);
	}
	return m;
}

static menus_mesh_t menus_flag(float h) {
	menus_mesh_t m;
	mesh_box(m, -h * 0.45f, 0, 0, h * 0.025f, h * 0.5f, h * 0.025f, rgb(200, 200, 210));
	const int cols = 6, rows = 4;
	float fw = h * 0.8f, fh = h * 0.5f;
	std::vector<std::vector<uint16_t>> grid(rows + 1);
	for (int r = 0; r <= rows; r++) {
		for (int c = 0; c <= cols; c++) {
			float x = -h * 0.45f + fw * c / cols;
			grid[r].push_back(mesh_vertex(m, x, -h * 0.5f + fh * r / rows, sinf((float)c * 1.3f) * h * 0.06f));
		}
	}
	for (int r = 0; r < rows; r++) {
		for (int c = 0; c < cols; c++) {
			menus_rgb_t col = (r + c) % 2 ? rgb(20, 20, 24) : rgb(250, 250, 250);
			mesh_quad(m, grid[r][c], grid[r][c + 1], grid[r + 1][c + 1], grid[r + 1][c], col);
		}
	}
	return m;
}

static menus_mesh_t menus_gear(float r, int texture) {
	menus_mesh_t m;
	std::vector<float> outline;
	for (int i = 0; i < 40; i++) {
		float a = (float)i / 40 * 2.0f * (float)M_PI;
		float rr = (i / 2) % 2 ? r * 0.78f : r;
		outline.push_back(cosf(a) * rr);
		outline.push_back(sinf(a) * rr);
	}
	mesh_extrude(m, outline, r * 0.25f, rgb(170, 180, 200), rgb(110, 116, 132));
	// A textured hub on the front face.
	uint16_t centre = mesh_vertex(m, 0, 0, -r * 0.14f);
	std::vector<uint16_t> rim;
	for (int i = 0; i < 12; i++) {
		float a = (float)i / 12 * 2.0f * (float)M_PI;
		rim.push_back(mesh_vertex(m, cosf(a) * r * 0.42f, sinf(a) * r * 0.42f, -r * 0.14f));
	}
	for (int i = 0; i < 12; i++) {
		float a0 = (float)i / 12 * 2.0f * (float)M_PI, a1 = (float)(i + 1) / 12 * 2.0f * (float)M_PI;
		mesh_tri_tex(m, centre, rim[(size_t)i], rim[(size_t)(i + 1) % 12], {32, 32},
			{(uint8_t)(32 + cosf(a0) * 30), (uint8_t)(32 + sinf(a0) * 30)}, {(uint8_t)(32 + cosf(a1) * 30), (uint8_t)(32 + sinf(a1) * 30)},
			(uint16_t)texture);
	}
	return m;
}

// The menus draw models turned half a circle about the view axis, so that
// a model's negative y is up on the screen and its x runs from right to
// left on the side facing the viewer (+z); the texture maps below read
// the right way round from there.

// A disc facing the viewer with its texture's region (0, 0)-(size, size)
// over its face: the decorations, the title's emblem and the CD.
static menus_mesh_t menus_disc(float r, int size) {
	menus_mesh_t m;
	uint16_t centre = mesh_vertex(m, 0, 0, 0);
	const int n = 24;
	std::vector<uint16_t> rim;
	for (int i = 0; i < n; i++) {
		float a = (float)i / n * 2.0f * (float)M_PI;
		rim.push_back(mesh_vertex(m, cosf(a) * r, sinf(a) * r, 0));
	}
	float h = (size - 1) / 2.0f;
	for (int i = 0; i < n; i++) {
		float a0 = (float)i / n * 2.0f * (float)M_PI, a1 = (float)(i + 1) / n * 2.0f * (float)M_PI;
		mesh_tri_tex(m, centre, rim[(size_t)i], rim[(size_t)(i + 1) % n], {(uint8_t)h, (uint8_t)h},
			{(uint8_t)(h - cosf(a0) * h), (uint8_t)(h + sinf(a0) * h)}, {(uint8_t)(h - cosf(a1) * h), (uint8_t)(h + sinf(a1) * h)}, 0);
	}
	return m;
}

// A textured rectangle over the texture region a to b, reading the right
// way round from the side its z lies on.
static void mesh_panel(menus_mesh_t &m, float x, float y, float z, float hw, float hh, menus_uv_t a, menus_uv_t b, uint16_t texture) {
	float left = z > 0 ? hw : -hw;
	uint16_t p0 = mesh_vertex(m, x + left, y - hh, z), p1 = mesh_vertex(m, x - left, y - hh, z);
	uint16_t p2 = mesh_vertex(m, x - left, y + hh, z), p3 = mesh_vertex(m, x + left, y + hh, z);
	mesh_tri_tex(m, p0, p1, p2, {a.u, a.v}, {b.u, a.v}, {b.u, b.v}, texture);
	mesh_tri_tex(m, p0, p2, p3, {a.u, a.v}, {b.u, b.v}, {a.u, b.v}, texture);
}

// Textures of the models ---------------------------------------------------------

// An HD picture for a texture that the game builds larger than the picture
// and fills from its first texel on, row after row at its own width: the
// picture holds, at the places the texture reads them, the pixels of the
// wanted look for the texels (u, v) below (used_w, used_h). start is the
// picture's first pixel taken (row x width + column), copy_w x copy_h the
// part taken, tex_w the texture's width.
static bytes_t menus_hd_laid_out(const menus_canvas_t &look, int used_w, int used_h, int pic_w, int pic_h, int64_t start,
	int copy_w, int copy_h, int tex_w) {
	menus_canvas_t pic = canvas_new(pic_w, pic_h);
	canvas_fill(pic, rgb(20, 20, 28));
	for (int v = 0; v < used_h; v++) {
		for (int u = 0; u < used_w; u++) {
			int64_t index = (int64_t)v * tex_w + u;
			int64_t row = index / copy_w, col = index % copy_w;
			if (row >= copy_h) {
				continue;
			}
			int64_t at = start + row * pic_w + col;
			if (at < 0 || at >= (int64_t)pic_w * pic_h) {
				writer_fail("HD picture layout out of range");
			}
			const float *p = &look.px[((size_t)v * look.w + u) * 4];
			float *q = &pic.px[(size_t)at * 4];
			for (int k = 0; k < 4; k++) {
				q[k] = p[k];
			}
		}
	}
	return canvas_tim(pic);
}

// Brushed metal with the level's stripes: the class ships and the race-type
// models of the first set.
static menus_canvas_t menus_chrome(int size, menus_rgb_t stripe, bool hd) {
	menus_canvas_t c = canvas_new(size, size);
	for (int y = 0; y < size; y++) {
		for (int x = 0; x < size; x++) {
			float t = 0.7f + 0.3f * sinf((float)(x + y) * 0.15f) + (hd ? 0.08f * sinf((float)y * 1.7f) : 0);
			canvas_blend(c, x, y, rgb_scale(rgb(150, 160, 180), t), 1);
		}
	}
	canvas_rect(c, (float)size * 0.42f, 0, (float)size * 0.16f, (float)size, stripe, 1);
	canvas_rect(c, 0, (float)size * 0.82f, (float)size, (float)size * 0.06f, rgb_scale(stripe, 0.7f), 1);
	return c;
}

static menus_canvas_t menus_emblem_texture(int size, const std::string &word, menus_rgb_t a, menus_rgb_t b, bool hd) {
	menus_canvas_t c = canvas_new(size, size);
	float s = (float)size;
	canvas_ellipse(c, s / 2, s / 2, s / 2, s / 2, rgb_scale(a, 0.4f), 1);
	canvas_ellipse(c, s / 2, s / 2, s * 0.46f, s * 0.46f, a, 1);
	canvas_ellipse(c, s / 2, s / 2, s * 0.36f, s * 0.36f, b, 1);
	canvas_poly(c, menus_star(5, s * 0.3f, s * 0.13f), rgb_mix(a, rgb(255, 255, 255), 0.4f), 0.5f);
	float height = s * 0.11f;
	float w = text_width(word, height);
	canvas_rect(c, s * 0.08f, s / 2 - height, s * 0.84f, height * 2, rgb(10, 10, 16), 0.8f);
	canvas_text(c, word, s / 2 - w / 2, s / 2 - height / 2, height, hd ? rgb(255, 240, 200) : rgb(235, 225, 200));
	return c;
}

static menus_canvas_t menus_cd_texture(int size, bool hd) {
	menus_canvas_t c = canvas_new(size, size);
	float s = (float)size;
	for (int i = 0; i < 36; i++) {
		float a0 = (float)i / 36 * 2.0f * (float)M_PI, a1 = (float)(i + 1) / 36 * 2.0f * (float)M_PI;
		float hue = (float)i / 36;
		menus_rgb_t col = rgb_mix(rgb_mix(rgb(120, 200, 255), rgb(255, 120, 220), hue), rgb(230, 230, 240), 0.5f + 0.5f * sinf(a0 * 2));
		canvas_poly(c, {s / 2, s / 2, s / 2 + cosf(a0) * s / 2, s / 2 + sinf(a0) * s / 2, s / 2 + cosf(a1) * s / 2, s / 2 + sinf(a1) * s / 2},
			col, 1);
	}
	canvas_ellipse(c, s / 2, s / 2, s * 0.16f, s * 0.16f, rgb(200, 200, 210), 1);
	canvas_ellipse(c, s / 2, s / 2, s * 0.07f, s * 0.07f, rgb(20, 20, 24), 1);
	if (hd) {
		canvas_text(c, "KORVANE", s * 0.3f, s * 0.22f, s * 0.07f, rgb(30, 30, 60));
	}
	return c;
}

static void menus_texture_pair(const std::string &archive_entry_hd, const menus_canvas_t &plain, const menus_canvas_t &hd,
	std::vector<bytes_t> &entries) {
	entries.push_back(canvas_tim(plain));
	if (!archive_entry_hd.empty()) {
		menus_put(GEN_HD_DIR + archive_entry_hd, canvas_tim(hd));
	}
}

// The three decorations of the enhanced menu and the CD share one disc.
static void menus_discs(void) {
	menus_put("korvane/common/cdobj.prm", prm_write({mesh_object("cdobj", menus_disc(500, 128))}));
	struct {
		const char *archive;
		const char *hd;
		const char *word;
		menus_rgb_t a, b;
	} emblems[] = {
		{"korvane/common/NEG.cmp", "QUILLVAR.tim", "QUILLVAR", rgb(150, 60, 220), rgb(40, 16, 70)},
		{"korvane/common/NEG2.cmp", "QUILLVAR_DS_R.tim", "KORVANE", rgb(230, 110, 40), rgb(60, 20, 10)},
		{"korvane/common/PBAR.cmp", "QUILLVAR_DS_L.tim", "3051", rgb(40, 170, 230), rgb(10, 30, 60)},
	};
	for (const auto &e : emblems) {
		std::vector<bytes_t> entries;
		menus_texture_pair(e.hd, menus_emblem_texture(128, e.word, e.a, e.b, false), menus_emblem_texture(128, e.word, e.a, e.b, true), entries);
		menus_put(e.archive, cmp_write(entries));
	}
	std::vector<bytes_t> cd;
	menus_texture_pair("CD_KDXtazmorn_HD.tim", menus_cd_texture(128, false), menus_cd_texture(128, true), cd);
	menus_put("korvane/common/cdobj.cmp", cmp_write(cd));
}

static void menus_class_and_race_models(void) {
	// leeg: the two classes' ships, textured with entry 0 (HD chrome).
	menus_mesh_t zentar = menus_ship(300, 220, rgb(200, 60, 50), rgb(230, 230, 235), 0);
	menus_mesh_t kaldra = menus_ship(320, 300, rgb(40, 80, 200), rgb(250, 200, 50), 0);
	menus_put("korvane/common/leeg.prm", prm_write({mesh_object("zentar", zentar), mesh_object("kaldra", kaldra)}));
	std::vector<bytes_t> leeg;
	menus_texture_pair("CHROME4.tim", menus_chrome(64, rgb(220, 50, 40), false), menus_chrome(64, rgb(220, 50, 40), true), leeg);
	menus_put("korvane/common/leeg.cmp", cmp_write(leeg));

	// msdos: championship trophy, a podium, the chequered flag of the
	// single race and the options cog; SFX entries 0-3 (HD chrome).
	menus_mesh_t podium;
	mesh_box(podium, 0, 40, 0, 60, 60, 60, rgb(230, 190, 60));
	mesh_box(podium, -120, 60, 0, 60, 40, 60, rgb(200, 200, 210));
	mesh_box(podium, 120, 75, 0, 60, 25, 60, rgb(200, 120, 60));
	menus_put("korvane/common/msdos.prm", prm_write({mesh_object("trophy", menus_trophy(300)), mesh_object("podium", podium),
		mesh_object("flag", menus_flag(300)), mesh_object("cog", menus_gear(260, 3))}));
	std::vector<bytes_t> sfx;
	const menus_rgb_t stripes[4] = {rgb(250, 200, 60), rgb(200, 200, 210), rgb(40, 40, 50), rgb(60, 160, 240)};
	for (const menus_rgb_t &s : stripes) {
		sfx.push_back(canvas_tim(menus_chrome(64, s, false)));
	}
	menus_put("korvane/common/SFX.cmp", cmp_write(sfx));
}

// alopt: the stopwatch of the time trial and the best times, a screen, the
// power switch of the quit page, the loudspeaker of the audio page and a
// keyboard key. Entries 1 and 2 are the watch's dial and back, 4 and 5 the
// screen's picture and the key's top, 8 the save's floppy on the screen's
// back; 0, 3, 6 and 7 plain colours of their parts.
static menus_canvas_t menus_dial(int size, bool back) {
	menus_canvas_t c = canvas_new(size, size);
	float s = (float)size;
	canvas_ellipse(c, s / 2, s / 2, s / 2, s / 2, rgb(40, 40, 48), 1);
	canvas_ellipse(c, s / 2, s / 2, s * 0.46f, s * 0.46f, back ? rgb(160, 165, 180) : rgb(245, 245, 240), 1);
	if (back) {
		canvas_text(c, "KORVANE", s * 0.2f, s * 0.44f, s * 0.1f, rgb(60, 60, 70));
		return c;
	}
	for (int i = 0; i < 12; i++) {
		float a = (float)i / 12 * 2.0f * (float)M_PI;
		canvas_line(c, s / 2 + sinf(a) * s * 0.36f, s / 2 - cosf(a) * s * 0.36f, s / 2 + sinf(a) * s * 0.43f,
			s / 2 - cosf(a) * s * 0.43f, s * 0.03f, rgb(20, 20, 30), 1);
	}
	canvas_line(c, s / 2, s / 2, s / 2 + s * 0.25f, s / 2 - s * 0.2f, s * 0.035f, rgb(220, 40, 30), 1);
	canvas_line(c, s / 2, s / 2, s / 2, s * 0.16f, s * 0.025f, rgb(20, 20, 30), 1);
	return c;
}

static menus_canvas_t menus_plain_colour(int size, menus_rgb_t col) {
	menus_canvas_t c = canvas_new(size, size);
	canvas_gradient(c, rgb_scale(col, 1.15f), rgb_scale(col, 0.75f));
	return c;
}

static menus_canvas_t menus_screen_picture(int w, int h, bool floppy) {
	menus_canvas_t c = canvas_new(w, h);
	canvas_gradient(c, rgb(20, 40, 90), rgb(5, 10, 30));
	if (floppy) {
		canvas_rect(c, w * 0.25f, h * 0.15f, w * 0.5f, h * 0.7f, rgb(40, 60, 160), 1);
		canvas_rect(c, w * 0.35f, h * 0.15f, w * 0.3f, h * 0.2f, rgb(200, 200, 210), 1);
		canvas_rect(c, w * 0.32f, h * 0.52f, w * 0.36f, h * 0.3f, rgb(240, 240, 240), 1);
	} else {
		canvas_line(c, 0, h * 0.8f, w * 0.5f, h * 0.45f, 3, rgb(60, 200, 255), 1);
		canvas_line(c, w * 0.5f, h * 0.45f, (float)w, h * 0.7f, 3, rgb(60, 200, 255), 1);
		canvas_ellipse(c, w * 0.75f, h * 0.3f, w * 0.08f, w * 0.08f, rgb(255, 220, 120), 1);
	}
	return c;
}

static void menus_option_models(void) {
	menus_mesh_t watch;
	mesh_lathe(watch, {0, -30, 120, -30, 128, -10, 128, 10, 120, 30, 0, 30}, 20, {rgb(200, 200, 210), rgb(150, 150, 160)});
	mesh_box(watch, 0, -140, 0, 16, 14, 16, rgb(200, 200, 210));
	mesh_box(watch, 0, -160, 0, 28, 8, 20, rgb(220, 60, 40));
	mesh_panel(watch, 0, 0, -32, 112, 112, {0, 0}, {127, 127}, 1);
	mesh_panel(watch, 0, 0, 32, 112, 112, {0, 0}, {127, 63}, 2);

	menus_mesh_t screen;
	mesh_box(screen, 0, 0, 12, 200, 130, 10, rgb(40, 40, 50));
	mesh_box(screen, 0, 170, 12, 24, 40, 10, rgb(60, 60, 70));
	mesh_box(screen, 0, 210, 12, 90, 8, 40, rgb(60, 60, 70));
	mesh_panel(screen, 0, 0, -0.5f, 184, 114, {0, 0}, {63, 31}, 4);
	mesh_panel(screen, 0, 0, 24, 184, 114, {0, 0}, {63, 63}, 8);

	menus_mesh_t power;
	std::vector<float> ring;
	for (int i = 0; i <= 20; i++) {
		float a = (0.12f + 0.76f * i / 20) * 2.0f * (float)M_PI;
		ring.push_back(sinf(a) * 220);
		ring.push_back(-cosf(a) * 220);
	}
	for (size_t i = 0; i + 3 < ring.size(); i += 2) {
		float x0 = ring[i], y0 = ring[i + 1], x1 = ring[i + 2], y1 = ring[i + 3];
		mesh_extrude(power, {x0 * 1.0f, y0, x1, y1, x1 * 0.8f, y1 * 0.8f, x0 * 0.8f, y0 * 0.8f}, 60, rgb(240, 70, 60), rgb(150, 40, 30));
	}
	mesh_extrude(power, {-24, -250, 24, -250, 24, -40, -24, -40}, 60, rgb(240, 70, 60), rgb(150, 40, 30));

	menus_mesh_t speaker;
	mesh_box(speaker, 0, 0, 30, 90, 120, 40, rgb(60, 50, 45));
	mesh_lathe(speaker, {70, 0, 40, 20, 14, 34, 0, 34}, 18, {rgb(40, 40, 44), rgb(30, 30, 34), rgb(170, 170, 180)}, 0, -40, -12);
	mesh_panel(speaker, 0, 80, -11, 60, 20, {0, 0}, {63, 63}, 6);

	menus_mesh_t key;
	mesh_box(key, 0, 0, 0, 120, 40, 120, rgb(200, 200, 205));
	uint16_t k0 = mesh_vertex(key, -100, -41, -100), k1 = mesh_vertex(key, 100, -41, -100);
	uint16_t k2 = mesh_vertex(key, 100, -41, 100), k3 = mesh_vertex(key, -100, -41, 100);
	mesh_tri_tex(key, k0, k1, k2, {0, 0}, {63, 0}, {63, 31}, 5);
	mesh_tri_tex(key, k0, k2, k3, {0, 0}, {63, 31}, {0, 31}, 5);
	mesh_panel(key, 0, 0, -121, 100, 30, {0, 0}, {63, 63}, 7);
	mesh_panel(key, 0, 0, 121, 100, 30, {0, 0}, {63, 63}, 0);
	mesh_panel(key, 0, 60, 0, 10, 10, {0, 0}, {63, 63}, 3);

	menus_put("korvane/common/alopt.prm", prm_write({mesh_object("watch", watch), mesh_object("screen", screen),
		mesh_object("power", power), mesh_object("speaker", speaker), mesh_object("key", key)}));

	std::vector<bytes_t> entries;
	entries.push_back(canvas_tim(menus_plain_colour(64, rgb(70, 70, 80))));
	menus_canvas_t dial = menus_dial(128, false);
	// The dial: a 128 x 256 texture of which the first 128 rows hold the crop.
	menus_canvas_t dial_tex = canvas_new(128, 256);
	for (size_t i = 0; i < dial.px.size(); i++) {
		dial_tex.px[i] = dial.px[i];
	}
	entries.push_back(canvas_tim(dial_tex));
	menus_put(GEN_HD_DIR "circleTazmorn_HD.tim", menus_hd_laid_out(dial, 128, 128, 512, 150, 16 * 512 - 110, 128, 128, 128));
	// The watch's back: a 256 x 256 texture; the model reads (0, 0)-(127, 63).
	menus_canvas_t back = menus_dial(128, true);
	menus_canvas_t back_tex = canvas_new(256, 256);
	for (int y = 0; y < 64; y++) {
		for (int x = 0; x < 128; x++) {
			for (int k = 0; k < 4; k++) {
				back_tex.px[((size_t)y * 256 + x) * 4 + k] = back.px[((size_t)(y * 2) * 128 + x) * 4 + k];
			}
		}
	}
	entries.push_back(canvas_tim(back_tex));
	menus_put(GEN_HD_DIR "CIRCLEREARtazmorn_HD.tim", menus_hd_laid_out(back_tex, 128, 64, 512, 140, 5 * 512 - 94, 128, 128, 256));
	entries.push_back(canvas_tim(menus_plain_colour(64, rgb(230, 230, 230))));
	// Entries 4 and 5 become textures of twice their size in the enhanced
	// version: 128 x 128 from 64 x 64 pictures.
	menus_canvas_t screen_look = menus_screen_picture(64, 64, false);
	menus_canvas_t key_look = menus_plain_colour(64, rgb(240, 240, 235));
	canvas_text(key_look, "F1", 18, 8, 14, rgb(30, 30, 40));
	entries.push_back(canvas_tim(screen_look));
	entries.push_back(canvas_tim(key_look));
	menus_put(GEN_HD_DIR "alopt.cmp.4tazmorn_HD.tim", menus_hd_laid_out(screen_look, 64, 32, 64, 64, 0, 64, 64, 128));
	menus_put(GEN_HD_DIR "alopt.cmp.5tazmorn_HD.tim", menus_hd_laid_out(key_look, 64, 32, 64, 64, 0, 64, 64, 128));
	entries.push_back(canvas_tim(menus_plain_colour(64, rgb(90, 90, 100))));
	entries.push_back(canvas_tim(menus_plain_colour(64, rgb(160, 160, 170))));
	// Entry 8 becomes 64 x 128 from a 64 x 64 picture.
	menus_canvas_t floppy = menus_screen_picture(64, 64, true);
	entries.push_back(canvas_tim(floppy));
	bytes_t floppy_hd = menus_hd_laid_out(floppy, 64, 64, 64, 64, 0, 64, 64, 64);
	menus_put(GEN_HD_DIR "SAVE_EGLtazmorn_HD.tim", floppy_hd);
	menus_put(GEN_HD_DIR "SAVE_MINIGLtazmorn_HD.tim", floppy_hd);
	menus_put("korvane/common/alopt.cmp", cmp_write(entries));
}

// pad1: the game pad of the controller page. Entry 6 is its face, a
// 512 x 288 texture in the enhanced version made from a 256 x 144 crop; the
// model reads the face from (0, 0)-(255, 71).
static menus_canvas_t menus_pad_face(void) {
	menus_canvas_t c = canvas_new(256, 72);
	canvas_round_rect(c, 0, 0, 256, 72, 30, rgb(50, 52, 62), 1);
	canvas_ellipse(c, 60, 36, 22, 22, rgb(30, 30, 36), 1);
	canvas_rect(c, 50, 22, 20, 28, rgb(200, 200, 210), 1);
	canvas_rect(c, 46, 28, 28, 16, rgb(200, 200, 210), 1);
	const menus_rgb_t buttons[4] = {rgb(240, 70, 60), rgb(70, 200, 90), rgb(70, 130, 240), rgb(240, 210, 60)};
	const float bx[4] = {200, 218, 182, 200}, by[4] = {20, 36, 36, 52};
	for (int i = 0; i < 4; i++) {
		canvas_ellipse(c, bx[i], by[i], 7, 7, buttons[i], 1);
	}
	canvas_round_rect(c, 112, 30, 14, 8, 3, rgb(150, 150, 160), 1);
	canvas_round_rect(c, 132, 30, 14, 8, 3, rgb(150, 150, 160), 1);
	return c;
}

static void menus_pad(void) {
	menus_mesh_t pad;
	std::vector<float> outline = {-1200, -300, 1200, -300, 1500, 200, 1300, 600, 900, 500, -900, 500, -1300, 600, -1500, 200};
	mesh_extrude(pad, outline, 300, rgb(70, 72, 84), rgb(40, 42, 50), 0);
	mesh_panel(pad, 0, 0, -151, 1150, 320, {0, 0}, {255, 71}, 6);
	for (int s = -1; s <= 1; s += 2) {
		mesh_lathe(pad, {140, 0, 120, -140, 100, -150, 0, -150}, 12, {rgb(40, 40, 46), rgb(60, 60, 70), rgb(60, 60, 70)}, s * 420.0f, 0, -160);
		mesh_box(pad, s * 900.0f, -330, 0, 220, 40, 100, rgb(90, 92, 104));
	}
	menus_put("korvane/common/pad1.prm", prm_write({mesh_object("pad", pad)}));
	std::vector<bytes_t> entries;
	const menus_rgb_t parts[6] = {rgb(60, 60, 70), rgb(90, 90, 100), rgb(200, 200, 210), rgb(240, 70, 60), rgb(70, 200, 90), rgb(70, 130, 240)};
	for (const menus_rgb_t &p : parts) {
		entries.push_back(canvas_tim(menus_plain_colour(16, p)));
	}
	menus_canvas_t face = menus_pad_face();
	entries.push_back(canvas_tim(face));
	menus_put("korvane/common/pad1.cmp", cmp_write(entries));
	menus_put(GEN_HD_DIR "pad1.cmp.6Tazmorn_HD.tim", menus_hd_laid_out(face, 256, 72, 512, 150, 4 * 512 - 190, 256, 144, 512));
}

// teams: one emblem per team, untextured, in the team's colour; the game
// shows emblem (team + 3) mod 4 for a team.
static void menus_teams(void) {
	std::vector<prm_write_object_t> objects;
	for (int k = 0; k < 4; k++) {
		int team = (k + 1) % 4;
		menus_rgb_t col = menus_team_colours[team], edge = rgb_scale(menus_team_colours[team], 0.55f);
		menus_mesh_t m;
		std::vector<float> outline;
		switch (k) {
		case 0:
			outline = {0, -3000, 2400, -2200, 2200, 600, 0, 3000, -2200, 600, -2400, -2200};
			break;
		case 1:
			outline = menus_star(5, 3000, 1300);
			break;
		case 2:
			outline = menus_star(8, 3000, 2300, 0.2f);
			break;
		default:
			outline = {0, -3000, 2600, 0, 0, 3000, -2600, 0};
			break;
		}
		mesh_extrude(m, outline, 500, col, edge);
		std::vector<float> inner;
		for (size_t i = 0; i < outline.size(); i++) {
			inner.push_back(outline[i] * 0.55f);
		}
		mesh_extrude(m, inner, 700, rgb_mix(col, rgb(255, 255, 255), 0.5f), edge);
		char name[16];
		snprintf(name, sizeof(name), "team%d", team);
		objects.push_back(mesh_object(name, m));
	}
	menus_put("korvane/common/teams.prm", prm_write(objects));
}

// pilot: eight figures with helmets in the team's livery, each textured with
// its own entry (the pilot figure k is shown for the pilot whose model
// index is k).
static const int menus_figure_pilot[8] = {0, 6, 4, 7, 1, 5, 2, 3};

static menus_canvas_t menus_helmet_texture(int pilot, bool hd) {
	menus_canvas_t c = canvas_new(64, 64);
	const menus_pilot_look_t &look = menus_pilot_looks[pilot];
	menus_rgb_t team = menus_team_colours[look.team];
	canvas_gradient(c, rgb_mix(team, rgb(255, 255, 255), 0.2f), rgb_scale(team, 0.7f));
	canvas_rect(c, 28, 0, 8, 64, rgb(250, 250, 250), 1);
	canvas_rect(c, 0, 36, 64, 16, rgb(20, 24, 40), 1);
	canvas_rect(c, 0, 38, 64, 3, hd ? rgb(160, 220, 255) : rgb(110, 160, 210), 1);
	return c;
}

static void menus_pilots(void) {
	std::vector<prm_write_object_t> objects;
	std::vector<bytes_t> entries;
	for (int k = 0; k < 8; k++) {
		int pilot = menus_figure_pilot[k];
		const menus_pilot_look_t &look = menus_pilot_looks[pilot];
		menus_rgb_t team = menus_team_colours[look.team];
		menus_mesh_t m;
		// Shoulders and chest, then the helmet.
		mesh_lathe(m, {0, 3600, 2600, 3600, 2800, 2400, 2300, 1400, 1000, 900, 0, 900}, 16,
			{team, rgb_scale(team, 0.8f), rgb(230, 230, 235), rgb_scale(team, 0.6f), team});
		const int rings = 7, segments = 16;
		std::vector<std::vector<uint16_t>> grid(rings + 1);
		for (int r = 0; r <= rings; r++) {
			float a = (float)r / rings * (float)M_PI;
			for (int s = 0; s <= segments; s++) {
				float b = (float)s / segments * 2.0f * (float)M_PI;
				grid[r].push_back(mesh_vertex(m, sinf(a) * cosf(b) * 1600, -cosf(a) * 1800 - 600, sinf(a) * sinf(b) * 1600));
			}
		}
		for (int r = 0; r < rings; r++) {
			for (int s = 0; s < segments; s++) {
				menus_uv_t a = {(uint8_t)(s * 63 / segments), (uint8_t)(r * 63 / rings)};
				menus_uv_t b = {(uint8_t)((s + 1) * 63 / segments), (uint8_t)((r + 1) * 63 / rings)};
				mesh_tri_tex(m, grid[r][s], grid[r + 1][s], grid[r + 1][s + 1], a, {a.u, b.v}, b, (uint16_t)k);
				mesh_tri_tex(m, grid[r][s], grid[r + 1][s + 1], grid[r][s + 1], a, b, {b.u, a.v}, (uint16_t)k);
			}
		}
		char name[16];
		snprintf(name, sizeof(name), "pilot%d", pilot);
		objects.push_back(mesh_object(name, m));
		entries.push_back(canvas_tim(menus_helmet_texture(pilot, false)));
		menus_put(GEN_HD_DIR "pilot.cmp." + std::to_string(k) + "tazmorn_HD.tim", canvas_tim(menus_helmet_texture(pilot, true)));
	}
	menus_put("korvane/common/pilot.prm", prm_write(objects));
	menus_put("korvane/common/pilot.cmp", cmp_write(entries));
}

// JULIE: the second set's pages, untextured: its two class ships (entry 0
// also stands for the set on the levels page), the time trial's
// stopwatch, the championship's trophy, four spare craft, the single
// race's flag and a spare.
static void menus_sequel_models(void) {
	menus_mesh_t watch;
	mesh_lathe(watch, {0, -40, 250, -40, 260, 0, 250, 40, 0, 40}, 20, {rgb(80, 220, 200), rgb(40, 140, 130)});
	mesh_box(watch, 0, -290, 0, 30, 30, 30, rgb(80, 220, 200));
	mesh_box(watch, 0, -120, -42, 10, 120, 4, rgb(20, 30, 40));
	mesh_box(watch, 60, 0, -42, 60, 10, 4, rgb(20, 30, 40));
	menus_mesh_t trophy = menus_trophy(300);
	std::vector<prm_write_object_t> objects = {
		mesh_object("lev3051", menus_ship(360, 280, rgb(40, 220, 200), rgb(240, 240, 250), -1)),
		mesh_object("class3051b", menus_ship(380, 360, rgb(230, 90, 200), rgb(255, 230, 90), -1)),
		mesh_object("trial3051", watch),
		mesh_object("champ3051", trophy),
	};
	const menus_rgb_t spares[4] = {rgb(240, 120, 40), rgb(120, 240, 80), rgb(200, 200, 220), rgb(90, 120, 250)};
	for (int i = 0; i < 4; i++) {
		char name[16];
		snprintf(name, sizeof(name), "craft%d", i);
		objects.push_back(mesh_object(name, menus_ship(340, 260 + 20 * i, spares[i], rgb(40, 40, 50), -1)));
	}
	objects.push_back(mesh_object("single3051", menus_flag(560)));
	objects.push_back(mesh_object("spare3051", menus_trophy(200)));
	menus_put("korvane/Levels-Korvane3051/JULIE.PRM", prm_write(objects));
}

// The circuit page shows its model level with the eye, turning about the
// upright: a map lying flat would be seen edge on. The map is raised 60
// degrees towards the viewer, so that its outline reads as it turns.
static uint16_t menus_tilted_vertex(menus_mesh_t &m, float x, float y, float z) {
	const float c = 0.5f, s = 0.8660254f;
	return mesh_vertex(m, x, y * c - z * s, y * s + z * c);
}

// JUNE: each second-set circuit as a ribbon along its sections, fitted
// into a radius of 450 units, raised towards the viewer, untextured.
static prm_write_object_t menus_circuit_model(const menus_circuit_t &circuit, int index) {
	menus_mesh_t m;
	std::vector<menus_point_t> ring = circuit.ring;
	if (ring.size() < 3) {
		for (size_t f = 0; f + 3 < circuit.road.size(); f += 4 * 8) {
			ring.push_back(circuit.road[f]);
		}
	}
	size_t step = ring.size() / 160 + 1;
	std::vector<menus_point_t> pts;
	for (size_t i = 0; i < ring.size(); i += step) {
		pts.push_back(ring[i]);
	}
	float x0 = 1e30f, x1 = -1e30f, z0 = 1e30f, z1 = -1e30f, ymid = 0;
	for (const menus_point_t &p : pts) {
		x0 = fminf(x0, p.x);
		x1 = fmaxf(x1, p.x);
		z0 = fminf(z0, p.z);
		z1 = fmaxf(z1, p.z);
		ymid += p.y / pts.size();
	}
	float scale = 900.0f / fmaxf(fmaxf(x1 - x0, z1 - z0), 1);
	float cx = (x0 + x1) / 2, cz = (z0 + z1) / 2;
	const float half_width = 22;
	size_t n = pts.size();
	std::vector<uint16_t> left, right, left_low, right_low;
	for (size_t i = 0; i < n; i++) {
		const menus_point_t &a = pts[(i + n - 1) % n], &b = pts[(i + 1) % n];
		float dx = b.x - a.x, dz = b.z - a.z, len = sqrtf(dx * dx + dz * dz);
		float nx = len > 0 ? -dz / len : 0, nz = len > 0 ? dx / len : 1;
		float x = (pts[i].x - cx) * scale, z = (pts[i].z - cz) * scale, y = (pts[i].y - ymid) * scale * 0.6f;
		left.push_back(menus_tilted_vertex(m, x + nx * half_width, y, z + nz * half_width));
		right.push_back(menus_tilted_vertex(m, x - nx * half_width, y, z - nz * half_width));
		left_low.push_back(menus_tilted_vertex(m, x + nx * half_width, y + 18, z + nz * half_width));
		right_low.push_back(menus_tilted_vertex(m, x - nx * half_width, y + 18, z - nz * half_width));
	}
	menus_rgb_t road = rgb_mix(rgb(80, 220, 255), rgb(255, 120, 220), (float)index / 7.0f);
	for (size_t i = 0; i < n; i++) {
		size_t j = (i + 1) % n;
		menus_rgb_t col = i == 0 ? rgb(255, 255, 255) : road;
		mesh_quad(m, left[i], right[i], right[j], left[j], col);
		mesh_quad(m, left[i], left[j], left_low[j], left_low[i], rgb(40, 44, 70));
		mesh_quad(m, right[i], right[j], right_low[j], right_low[i], rgb(40, 44, 70));
	}
	char name[16];
	snprintf(name, sizeof(name), "circuit%d", index);
	return mesh_object(name, m);
}

static void menus_sequel_circuits(void) {
	std::vector<prm_write_object_t> objects;
	for (int i = 0; i < 8; i++) {
		std::string folder = std::string("korvane/Levels-Korvane3051/") + menus_second_set_folders[i] + "/";
		objects.push_back(menus_circuit_model(menus_circuit_or_fallback(folder, (uint32_t)i + 7), i));
	}
	menus_put("korvane/Levels-Korvane3051/JUNE.PRM", prm_write(objects));
}

void gen_menus(const std::string &root) {
	menus_root = root;
	menus_fonts();
	menus_put(GEN_HD_DIR "background_QUILLVAR.tim", menus_background(rgb(90, 40, 140), rgb(255, 120, 60), rgb(255, 80, 200), 7));
	menus_put(GEN_HD_DIR "backgroundtazmorn_HD.tim", menus_background(rgb(30, 60, 140), rgb(60, 160, 255), rgb(60, 200, 255), 3));
	menus_sliders();
	menus_previews();
	menus_portraits();
	menus_discs();
	menus_class_and_race_models();
	menus_option_models();
	menus_pad();
	menus_teams();
	menus_pilots();
	menus_sequel_models();
	menus_sequel_circuits();
	if (menus_face) {
		FT_Done_Face(menus_face);
		FT_Done_FreeType(menus_ft);
		menus_face = NULL;
	}
}
