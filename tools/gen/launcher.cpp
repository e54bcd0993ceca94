// The launcher window's pictures: the game's banner (a ship racing over a
// neon grid towards a setting sun, under the title) and the studio's round
// logo, as PNG files in "Datas/" of the program directory.

#include <math.h>
#include <string.h>

#include <vector>

#include "gen/gen.h"

// Paints two pictures in floating-point colour and writes them as PNG files. The banner and logo
// painters each fill a canvas pixel by pixel, laying shapes over one another from back to front
// through one blending helper, and put their lettering on top. Text is first turned into a
// coverage map, which is then widened for the outline and the glow, so all three share the same
// letter shapes. The finished canvas is clamped to bytes only when it is encoded. The star field
// draws from a fixed-seed generator held in file-level state.
#define GEN_BANNER_W 640
#define GEN_BANNER_H 160
#define GEN_LOGO_SIZE 132
#define GEN_GLYPH_ROWS 7

// Channels run from 0 to 1. Values are clamped only in gen_canvas_png, so the painting steps keep
// full precision between layers.
typedef struct {
	double r, g, b, a;
} gen_rgba_t;

// Pixels are stored row by row from the top, so (x, y) is px[y * w + x], and px must hold w * h
// entries.
typedef struct {
	int w, h;
	std::vector<gen_rgba_t> px;
} gen_canvas_t;

// The width is taken from rows[0] alone, so all seven strings of a glyph must have the same
// length; widths may differ between glyphs.
typedef struct {
	char c;
	const char *rows[GEN_GLYPH_ROWS];
} gen_glyph_t;

// A bold face of the capitals the pictures spell.
static const gen_glyph_t gen_glyphs[] = {
	{'A', {" #### ", "##  ##", "##  ##", "######", "##  ##", "##  ##", "##  ##"}},
	{'D', {"##### ", "##  ##", "##  ##", "##  ##", "##  ##", "##  ##", "##### "}},
	{'E', {"######", "##    ", "##    ", "##### ", "##    ", "##    ", "######"}},
	{'H', {"##  ##", "##  ##", "##  ##", "######", "##  ##", "##  ##", "##  ##"}},
	{'I', {"####", " ## ", " ## ", " ## ", " ## ", " ## ", "####"}},
	{'K', {"##  ##", "## ## ", "####  ", "###   ", "####  ", "## ## ", "##  ##"}},
	{'L', {"##    ", "##    ", "##    ", "##    ", "##    ", "##    ", "######"}},
	{'M', {"##   ##", "### ###", "#######", "## # ##", "##   ##", "##   ##", "##   ##"}},
	{'N', {"##   ##", "###  ##", "#### ##", "## ####", "##  ###", "##   ##", "##   ##"}},
	{'O', {" #### ", "##  ##", "##  ##", "##  ##", "##  ##", "##  ##", " #### "}},
	{'Q', {" #### ", "##  ##", "##  ##", "##  ##", "## ###", "##  ##", " ### #"}},
	{'R', {"##### ", "##  ##", "##  ##", "##### ", "####  ", "## ## ", "##  ##"}},
	{'T', {"######", "  ##  ", "  ##  ", "  ##  ", "  ##  ", "  ##  ", "  ##  "}},
	{'U', {"##  ##", "##  ##", "##  ##", "##  ##", "##  ##", "##  ##", " #### "}},
	{'V', {"##  ##", "##  ##", "##  ##", "##  ##", "##  ##", " #### ", "  ##  "}},
	{' ', {"   ", "   ", "   ", "   ", "   ", "   ", "   "}},
};

static const gen_glyph_t *gen_glyph(char c) {
	for (const gen_glyph_t &g : gen_glyphs) {
		if (g.c == c) {
			return &g;
		}
	}
	// Callers dereference the result without a check, so a new character in a title needs an entry
	// in the table first.
	writer_fail("launcher pictures: no glyph '%c'", c);
}

// Each glyph takes its width plus one blank column, and the gap after the last one is dropped:
// "DROMELITH" has 53 columns of letters and 8 gaps, 61 cells.
static int gen_text_cells(const char *text) {
	int w = 0;
	for (const char *c = text; *c; c++) {
		w += (int)strlen(gen_glyph(*c)->rows[0]) + 1;
	}
	return w - 1;
}

// Coverage (0..1) of the text at canvas position (x, y): cells of `cell`
// pixels from (ox, oy), leaning right by `slant` per pixel of height.
static double gen_text_cover(const char *text, double ox, double oy, double cell, double slant, double x, double y) {
	double hits = 0;
	for (int sy = 0; sy < 4; sy++) {
		for (int sx = 0; sx < 4; sx++) {
			double py = (y + (sy + 0.5) / 4 - oy) / cell;
			// The lean is zero at the foot of the letters and grows upwards: with cells of 9 and a
			// slant of 0.25, the top edge sits 0.25 * 63 = 15.75 pixels further right.
			double px = (x + (sx + 0.5) / 4 - ox + slant * (y - oy - GEN_GLYPH_ROWS * cell)) / cell;
			// Negative positions must go before the casts below, which round towards zero and
			// would turn -0.5 into column 0.
			if (py < 0 || py >= GEN_GLYPH_ROWS || px < 0) {
				continue;
			}
			int col = (int)px;
			for (const char *c = text; *c; c++) {
				const gen_glyph_t *g = gen_glyph(*c);
				int w = (int)strlen(g->rows[0]);
				if (col < w) {
					hits += g->rows[(int)py][col] == '#';
					break;
				}
				// Steps past the glyph and its gap. After a glyph 6 wide, column 6 becomes -1,
				// which is the gap and counts as blank, and column 7 becomes column 0 of the next
				// glyph.
				col -= w + 1;
				if (col < 0) {
					break;
				}
			}
		}
	}
	return hits / 16.0;
}

// A coverage map of the text over the whole canvas.
static std::vector<double> gen_text_mask(int w, int h, const char *text, double ox, double oy, double cell,
	double slant) {
	std::vector<double> m((size_t)w * h, 0.0);
	// Only the rows the text can touch are sampled, and the rest stay 0. The start may lie above
	// the canvas, hence the check on y inside.
	for (int y = (int)oy - 1; y < (int)(oy + GEN_GLYPH_ROWS * cell) + 1; y++) {
		for (int x = 0; x < w; x++) {
			if (y >= 0 && y < h) {
				m[(size_t)y * w + x] = gen_text_cover(text, ox, oy, cell, slant, x, y);
			}
		}
	}
	return m;
}

// The largest coverage within `r` pixels (a box), for outlines and glows.
static std::vector<double> gen_spread(const std::vector<double> &m, int w, int h, int r) {
	std::vector<double> row((size_t)w * h, 0.0), out((size_t)w * h, 0.0);
	for (int y = 0; y < h; y++) {
		for (int x = 0; x < w; x++) {
			double v = 0;
			for (int k = -r; k <= r; k++) {
				int xx = x + k;
				if (xx >= 0 && xx < w) {
					v = fmax(v, m[(size_t)y * w + xx]);
				}
			}
			row[(size_t)y * w + x] = v;
		}
	}
	for (int y = 0; y < h; y++) {
		for (int x = 0; x < w; x++) {
			double v = 0;
			for (int k = -r; k <= r; k++) {
				int yy = y + k;
				if (yy >= 0 && yy < h) {
					v = fmax(v, row[(size_t)yy * w + x]);
				}
			}
			out[(size_t)y * w + x] = v;
		}
	}
	return out;
}

static void gen_blend(gen_rgba_t &d, gen_rgba_t s, double a) {
	// The clamp lets callers pass a raw distance as coverage: a negative value leaves the pixel
	// unchanged.
	a = fmax(0.0, fmin(1.0, a * s.a));
	d.r += (s.r - d.r) * a;
	d.g += (s.g - d.g) * a;
	d.b += (s.b - d.b) * a;
	d.a = d.a + (1.0 - d.a) * a;
}

static gen_rgba_t gen_mix(gen_rgba_t a, gen_rgba_t b, double t) {
	// Callers rely on this clamp to hold the end colours when their ramp runs past 0 or 1.
	t = fmax(0.0, fmin(1.0, t));
	return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Draws the text with a glow, a dark outline and a fill that runs from
// `top` to `bottom` colour.
static void gen_draw_title(gen_canvas_t &c, const char *text, double ox, double oy, double cell, double slant,
	gen_rgba_t top, gen_rgba_t bottom, gen_rgba_t glow, int outline) {
	std::vector<double> m = gen_text_mask(c.w, c.h, text, ox, oy, cell, slant);
	std::vector<double> edge = gen_spread(m, c.w, c.h, outline);
	std::vector<double> halo = gen_spread(m, c.w, c.h, outline * 3);
	for (int y = 0; y < c.h; y++) {
		// t is 0 at the top of the letters and 1 at their foot. The upper half climbs to 80%
		// white, the lower half starts at white and reaches `bottom` at t = 0.83.
		double t = (y - oy) / (GEN_GLYPH_ROWS * cell);
		// A chrome band across the middle of the letters.
		gen_rgba_t fill = t < 0.5 ? gen_mix(top, {1, 1, 1, 1}, t * 1.6) : gen_mix({1, 1, 1, 1}, bottom, (t - 0.5) * 3.0);
		for (int x = 0; x < c.w; x++) {
			size_t i = (size_t)y * c.w + x;
			// The order matters: the widened maps also cover the letters themselves, so the glow
			// and outline must be down before the fill.
			gen_blend(c.px[i], glow, halo[i] * 0.35);
			gen_blend(c.px[i], {0.02, 0.02, 0.06, 1}, edge[i]);
			gen_blend(c.px[i], fill, m[i]);
		}
	}
}

// Fixed, so each run of the program begins the same sequence. It is not reset between calls, so a
// second banner in one run would get other stars.
static uint32_t gen_art_seed = 0x6b6f7276;
static double gen_art_random(void) {
	gen_art_seed = gen_art_seed * 1103515245u + 12345u;
	// Uses the upper 24 bits, giving a value from 0 up to but never reaching 1, so scaling by a
	// width stays a valid index.
	return ((gen_art_seed >> 8) & 0xffffff) / 16777216.0;
}

static bytes_t gen_canvas_png(const gen_canvas_t &c) {
	std::vector<uint8_t> rgba;
	for (const gen_rgba_t &p : c.px) {
		rgba.push_back((uint8_t)lround(fmax(0.0, fmin(1.0, p.r)) * 255));
		rgba.push_back((uint8_t)lround(fmax(0.0, fmin(1.0, p.g)) * 255));
		rgba.push_back((uint8_t)lround(fmax(0.0, fmin(1.0, p.b)) * 255));
		rgba.push_back((uint8_t)lround(fmax(0.0, fmin(1.0, p.a)) * 255));
	}
	return png_write_rgba((uint32_t)c.w, (uint32_t)c.h, rgba);
}

// Inside the triangle (a, b, c), by the signs of the edge functions.
static bool gen_in_triangle(double x, double y, const double t[6]) {
	double d1 = (x - t[2]) * (t[1] - t[3]) - (t[0] - t[2]) * (y - t[3]);
	double d2 = (x - t[4]) * (t[3] - t[5]) - (t[2] - t[4]) * (y - t[5]);
	double d3 = (x - t[0]) * (t[5] - t[1]) - (t[4] - t[0]) * (y - t[1]);
	bool neg = d1 < 0 || d2 < 0 || d3 < 0;
	bool pos = d1 > 0 || d2 > 0 || d3 > 0;
	return !(neg && pos);
}

static gen_canvas_t gen_banner(void) {
	gen_canvas_t c = {GEN_BANNER_W, GEN_BANNER_H, std::vector<gen_rgba_t>((size_t)GEN_BANNER_W * GEN_BANNER_H)};
	const double horizon = 104.0, vx = 540.0;
	const gen_rgba_t sky_top = {0.02, 0.03, 0.10, 1}, sky_low = {0.22, 0.05, 0.30, 1};
	for (int y = 0; y < c.h; y++) {
		for (int x = 0; x < c.w; x++) {
			gen_rgba_t &p = c.px[(size_t)y * c.w + x];
			if (y < horizon) {
				p = gen_mix(sky_top, sky_low, pow(y / horizon, 1.6));
				// The setting sun, striped towards its foot.
				double dx = x - vx, dy = y - (horizon - 6);
				double d = sqrt(dx * dx + dy * dy);
				// Gaps recur every 8 rows and widen downwards: one row at y = 72, four rows at y =
				// 93 to 96.
				bool gap = y > horizon - 36 && fmod(horizon - y, 8.0) < (36.0 - (horizon - y)) / 8.0;
				if (d < 52 && !gap) {
					gen_blend(p, gen_mix({1.0, 0.85, 0.3, 1}, {1.0, 0.2, 0.5, 1}, (y - (horizon - 58)) / 58.0),
						fmin(1.0, 52 - d));
				}
				// Inside the sun's radius the exponent is 0, so the disc and its gaps take the
				// full 0.35 tint; beyond it the halo fades.
				gen_blend(p, {1.0, 0.5, 0.4, 1}, 0.35 * exp(-fmax(0.0, d - 52) / 14.0));
				gen_blend(p, {1.0, 0.3, 0.6, 1}, 0.6 * exp(-(horizon - y) / 10.0));
			} else {
				double depth = (y - horizon) / (c.h - horizon);
				p = gen_mix({0.10, 0.02, 0.16, 1}, {0.01, 0.0, 0.03, 1}, depth);
				// The grid: rows closer together towards the horizon, columns
				// meeting at the sun.
				double z = 1.0 / fmax(depth, 0.02);
				double row = fabs(fmod(z * 3.0, 1.0) - 0.5);
				// The added .5 makes col 0 at x = vx, so one line runs straight down from the sun.
				// Neighbouring lines are 60 * depth pixels apart, 30 at half depth.
				double col = fabs(fmod((x - vx) / fmax(depth, 0.02) / 60.0 + 100.5, 1.0) - 0.5);
				// The squared depth cancels the perspective division in col, so beyond the 0.02
				// floor the column lines keep the same width in pixels at every row.
				double line = fmax(exp(-row * row * 400.0 * depth), exp(-col * col * 2000.0 * depth * depth));
				gen_blend(p, {0.1, 0.9, 1.0, 1}, line * (0.25 + 0.75 * depth));
				gen_blend(p, {1.0, 0.3, 0.6, 1}, 0.5 * exp(-(y - horizon) / 6.0));
			}
		}
	}
	for (int k = 0; k < 140; k++) {
		int x = (int)(gen_art_random() * c.w), y = (int)(gen_art_random() * (horizon - 20));
		double b = 0.3 + 0.7 * gen_art_random();
		gen_blend(c.px[(size_t)y * c.w + x], {1, 1, 1, 1}, b);
	}

	// The ship: a low wedge with swept fins, its engines burning blue.
	const double hull[6] = {360, 126, 170, 146, 215, 158};
	const double fin[6] = {280, 134, 178, 124, 205, 146};
	const double cockpit[6] = {325, 130, 262, 139, 276, 144};
	// The box holds the whole ship, and the engine glow has faded to practically nothing at its
	// edges.
	for (int y = 110; y < c.h; y++) {
		for (int x = 0; x < 400; x++) {
			gen_rgba_t &p = c.px[(size_t)y * c.w + x];
			double ex = x - 176, ey = y - 151;
			gen_blend(p, {0.3, 0.8, 1.0, 1}, exp(-(ex * ex / 400.0 + ey * ey / 20.0)));
			gen_blend(p, {1, 1, 1, 1}, exp(-(ex * ex / 40.0 + ey * ey / 6.0)));
			// Fin, hull and cockpit are opaque and overlap, so this order decides which one shows;
			// all three cover the engine glow painted before them.
			if (gen_in_triangle(x, y, fin)) {
				gen_blend(p, {0.55, 0.1, 0.12, 1}, 1.0);
			}
			if (gen_in_triangle(x, y, hull)) {
				gen_blend(p, gen_mix({0.95, 0.92, 0.88, 1}, {0.35, 0.35, 0.45, 1}, (y - 120) / 32.0), 1.0);
			}
			if (gen_in_triangle(x, y, cockpit)) {
				gen_blend(p, {0.1, 0.6, 0.9, 1}, 1.0);
			}
		}
	}

	const char *title = "KORVANE";
	double cell = 9.0;
	double tx = 36;
	// The letters fill rows 12 to 75 and their glow reaches 9 pixels further, which ends above the
	// subtitle at 90. The subtitle is 14 pixels high and stands on the horizon at 104.
	gen_draw_title(c, title, tx, 12, cell, 0.25, {1.0, 0.75, 0.2, 1}, {0.9, 0.3, 0.05, 1}, {1.0, 0.4, 0.8, 1}, 3);
	const char *subtitle = "QUILLVAR EDITION";
	double sub = 2.0;
	gen_draw_title(c, subtitle, tx + 12, 90, sub, 0.25, {0.7, 0.95, 1.0, 1}, {0.3, 0.8, 1.0, 1},
		{0.1, 0.6, 1.0, 1}, 1);
	return c;
}

static gen_canvas_t gen_logo(void) {
	const int n = GEN_LOGO_SIZE;
	// Starts fully transparent, so whatever no shape touches stays see-through in the PNG.
	gen_canvas_t c = {n, n, std::vector<gen_rgba_t>((size_t)n * n, {0, 0, 0, 0})};
	const double cx = n / 2.0, cy = n / 2.0 - 6, r = n / 2.0 - 4;
	for (int y = 0; y < n; y++) {
		for (int x = 0; x < n; x++) {
			gen_rgba_t &p = c.px[(size_t)y * n + x];
			double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = sqrt(dx * dx + dy * dy);
			// A dark disc in a bronze ring.
			gen_blend(p, gen_mix({0.12, 0.10, 0.20, 1}, {0.03, 0.02, 0.06, 1}, d / r), fmin(1.0, r - d));
			gen_blend(p, gen_mix({0.95, 0.75, 0.4, 1}, {0.5, 0.3, 0.1, 1}, (dy / r + 1) / 2),
				fmax(0.0, 1.0 - fabs(d - (r - 3)) / 2.5));
			// The monolith: a tall slab with a slanted top, lit from the left.
			double top = 28 + (x - 46) * 0.25;
			// The slab is 40 pixels wide about the centre at 66, and its top falls from y = 28 on
			// the left to about 38 on the right.
			if (x >= 46 && x < 86 && y > top && y < 96) {
				gen_blend(p, gen_mix({0.75, 0.7, 0.95, 1}, {0.25, 0.2, 0.4, 1}, (x - 46) / 40.0), 1.0);
				if (y < top + 2 || x < 48) {
					gen_blend(p, {1, 1, 1, 1}, 0.8);
				}
			}
			// Its light across the ground.
			if (y >= 96 && y < 100 && d < r - 6) {
				gen_blend(p, {0.95, 0.75, 0.4, 1}, 0.8 * (1.0 - fabs(x - cx) / (r - 6)));
			}
		}
	}
	const char *name = "DROMELITH";
	double cell = 1.5;
	// Centres the name: 61 cells of 1.5 pixels are 91.5 wide, which leaves 20.25 on each side of
	// the 132.
	double tx = (n - gen_text_cells(name) * cell) / 2.0;
	gen_draw_title(c, name, tx, n - 4 - GEN_GLYPH_ROWS * cell - 10, cell, 0.0, {1.0, 0.9, 0.6, 1},
		{0.9, 0.6, 0.2, 1}, {0, 0, 0, 1}, 1);
	return c;
}

void gen_launcher(const std::string &root) {
	gen_put(root, "Datas/korvane-vantrel-banner.png", gen_canvas_png(gen_banner()));
	gen_put(root, "Datas/Dromelith_Logo.png", gen_canvas_png(gen_logo()));
}
