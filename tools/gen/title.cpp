// The pictures between the intro and the main menu: the edition-logo
// splash, the title picture of the plain version and the HD title picture
// of the enhanced version, painted on the generator's canvas with the
// game's name in large chrome letters. The enhanced title's turning model
// (the menus' disc, korvane/common/cdobj.prm with NEG.cmp) comes from the
// menus' area.

#include <math.h>

#include <functional>
#include <string>
#include <vector>

#include "gen/canvas.h"
#include "gen/gen.h"

#define TITLE_W 640
#define TITLE_H 360

static uint32_t title_random_state = 1;

static float title_random(void) {
	title_random_state = title_random_state * 1103515245u + 12345u;
	return (float)((title_random_state >> 8) & 0xffff) / 65536.0f;
}

// Coverage of text on an empty canvas of the picture's size: its alpha.
static menus_canvas_t title_mask(const std::string &text, float x, float y, float cap, float spacing) {
	menus_canvas_t m = canvas_new(TITLE_W, TITLE_H);
	for (char ch : text) {
		x = canvas_text(m, std::string(1, ch), x, y, cap, rgb(255, 255, 255)) + spacing;
	}
	return m;
}

static float title_spaced_width(const std::string &text, float cap, float spacing) {
	float w = 0;
	for (char ch : text) {
		w += text_width(std::string(1, ch), cap) + spacing;
	}
	return w - spacing;
}

static float title_alpha(const menus_canvas_t &m, int x, int y) {
	if (x < 0 || y < 0 || x >= m.w || y >= m.h) {
		return 0;
	}
	return m.px[((size_t)y * m.w + x) * 4 + 3];
}

// The mask spread by radius pixels (the largest cover around each pixel),
// then softened by a box of soften pixels.
static std::vector<float> title_spread(const menus_canvas_t &m, int radius, int soften) {
	std::vector<float> out((size_t)m.w * m.h, 0.0f);
	for (int y = 0; y < m.h; y++) {
		for (int x = 0; x < m.w; x++) {
			float best = 0;
			for (int dy = -radius; dy <= radius; dy++) {
				for (int dx = -radius; dx <= radius; dx++) {
					if (dx * dx + dy * dy <= radius * radius) {
						best = fmaxf(best, title_alpha(m, x + dx, y + dy));
					}
				}
			}
			out[(size_t)y * m.w + x] = best;
		}
	}
	if (soften > 0) {
		std::vector<float> soft(out.size(), 0.0f);
		for (int y = 0; y < m.h; y++) {
			for (int x = 0; x < m.w; x++) {
				float sum = 0;
				int n = 0;
				for (int dy = -soften; dy <= soften; dy++) {
					for (int dx = -soften; dx <= soften; dx++) {
						int sx = x + dx, sy = y + dy;
						if (sx >= 0 && sy >= 0 && sx < m.w && sy < m.h) {
							sum += out[(size_t)sy * m.w + sx];
						}
						n++;
					}
				}
				soft[(size_t)y * m.w + x] = sum / (float)n;
			}
		}
		out = soft;
	}
	return out;
}

static void title_paint(menus_canvas_t &c, const std::vector<float> &alpha, menus_rgb_t col, float strength) {
	for (int y = 0; y < c.h; y++) {
		for (int x = 0; x < c.w; x++) {
			canvas_blend(c, x, y, col, alpha[(size_t)y * c.w + x] * strength);
		}
	}
}

// Words in chrome: a glow, a dark rim, then the letters filled with a sky
// above a bright horizon and the ground below it, from the letters' top at
// y over cap pixels.
static void title_chrome_words(menus_canvas_t &c, const std::string &text, float cap, float y, float spacing,
	menus_rgb_t glow, menus_rgb_t sky, menus_rgb_t ground) {
	float x = (TITLE_W - title_spaced_width(text, cap, spacing)) / 2.0f;
	menus_canvas_t m = title_mask(text, x, y, cap, spacing);
	title_paint(c, title_spread(m, (int)(cap * 0.08f), (int)(cap * 0.12f)), glow, 0.85f);
	title_paint(c, title_spread(m, (int)fmaxf(2.0f, cap * 0.045f), 0), rgb(8, 8, 16), 1.0f);
	for (int py = 0; py < c.h; py++) {
		float t = (py - y) / cap;
		menus_rgb_t col;
		if (t < 0.52f) {
			col = rgb_mix(rgb(255, 255, 255), sky, fmaxf(0.0f, t) / 0.52f);
		} else if (t < 0.56f) {
			col = rgb(255, 255, 255);
		} else {
			col = rgb_mix(ground, rgb_mix(ground, rgb(255, 255, 255), 0.6f), fminf(1.0f, (t - 0.56f) / 0.44f));
		}
		for (int px = 0; px < c.w; px++) {
			canvas_blend(c, px, py, col, title_alpha(m, px, py));
		}
	}
}

// Flat spaced letters, centred, with a thin dark rim.
static void title_plain_words(menus_canvas_t &c, const std::string &text, float cap, float y, float spacing, menus_rgb_t col) {
	float x = (TITLE_W - title_spaced_width(text, cap, spacing)) / 2.0f;
	menus_canvas_t m = title_mask(text, x, y, cap, spacing);
	title_paint(c, title_spread(m, 1, 1), rgb(0, 0, 0), 0.8f);
	for (int py = 0; py < c.h; py++) {
		for (int px = 0; px < c.w; px++) {
			canvas_blend(c, px, py, col, title_alpha(m, px, py));
		}
	}
}

// Night sky over a glowing horizon, stars, a ringed planet, and the track
// running from the viewer to the horizon with its lit edges.
static void title_scene(menus_canvas_t &c, menus_rgb_t sky, menus_rgb_t glow, menus_rgb_t edge, uint32_t seed) {
	const float horizon = TITLE_H * 0.64f;
	for (int y = 0; y < c.h; y++) {
		menus_rgb_t col;
		if (y < horizon) {
			col = rgb_mix(rgb_scale(sky, 0.18f), glow, powf((float)y / horizon, 3.2f) * 0.8f);
		} else {
			col = rgb_mix(rgb_scale(glow, 0.35f), rgb(4, 4, 10), fminf(1.0f, (y - horizon) / (TITLE_H - horizon) * 1.4f));
		}
		for (int x = 0; x < c.w; x++) {
			canvas_blend(c, x, y, col, 1);
		}
	}
	title_random_state = seed;
	for (int i = 0; i < 320; i++) {
		float x = title_random() * TITLE_W, y = title_random() * horizon * 0.9f, b = title_random();
		canvas_blend(c, (int)x, (int)y, rgb_mix(rgb(140, 150, 200), rgb(255, 255, 255), b), 0.3f + 0.7f * b * b);
	}
	// The planet low on the left, lit from the right, with its ring.
	canvas_ellipse(c, 120, 118, 64, 64, rgb_scale(sky, 0.5f), 1);
	canvas_ellipse(c, 132, 112, 56, 58, rgb_mix(sky, glow, 0.35f), 0.9f);
	canvas_ellipse(c, 110, 124, 56, 58, rgb_scale(sky, 0.3f), 0.85f);
	canvas_line(c, 30, 150, 214, 88, 3, rgb_mix(glow, rgb(255, 255, 255), 0.4f), 0.7f);
	// Mountains along the horizon.
	std::vector<float> ridge = {0, horizon};
	for (int i = 0; i <= 32; i++) {
		float x = i * TITLE_W / 32.0f;
		ridge.push_back(x);
		ridge.push_back(horizon - 6 - 22 * title_random() * (0.4f + 0.6f * fabsf(sinf(i * 0.7f))));
	}
	ridge.push_back((float)TITLE_W);
	ridge.push_back(horizon);
	canvas_poly(c, ridge, rgb_scale(sky, 0.12f), 1);
	canvas_line(c, 0, horizon, TITLE_W, horizon, 2, rgb_mix(glow, rgb(255, 255, 255), 0.5f), 0.9f);
	// The road to the vanishing point, its edge lights and centre dashes.
	const float vx = TITLE_W / 2.0f;
	canvas_poly(c, {vx - 6, horizon, vx + 6, horizon, TITLE_W * 0.95f, (float)TITLE_H, TITLE_W * 0.05f, (float)TITLE_H},
		rgb(14, 14, 24), 1);
	for (int side = -1; side <= 1; side += 2) {
		canvas_line(c, vx + side * 6, horizon, vx + side * TITLE_W * 0.45f, TITLE_H, 3.5f, edge, 0.9f);
		canvas_line(c, vx + side * 6, horizon, vx + side * TITLE_W * 0.45f, TITLE_H, 9, edge, 0.25f);
	}
	for (int i = 0; i < 9; i++) {
		float t0 = powf(i / 9.0f, 1.8f), t1 = powf((i + 0.45f) / 9.0f, 1.8f);
		float y0 = horizon + (TITLE_H - horizon) * t0, y1 = horizon + (TITLE_H - horizon) * t1;
		// None behind the title's PRESS ENTER.
		if (y1 < TITLE_H * 0.78f) {
			canvas_line(c, vx, y0, vx, y1, 1 + 5 * t1, rgb(230, 230, 240), 0.6f);
		}
	}
	// Speed streaks from the vanishing point.
	for (int i = 0; i < 26; i++) {
		float a = title_random() * 2.0f * (float)M_PI, r0 = 60 + title_random() * 120, r1 = r0 + 40 + title_random() * 90;
		float ca = cosf(a), sa = sinf(a) * 0.6f;
		canvas_line(c, vx + ca * r0, horizon + sa * r0, vx + ca * r1, horizon + sa * r1, 1.2f, rgb_mix(glow, rgb(255, 255, 255), 0.7f),
			0.25f);
	}
}

// A ship seen from behind, racing down the road: a wedge with its two
// engine glows.
static void title_ship(menus_canvas_t &c, float cx, float cy, float s, menus_rgb_t body, menus_rgb_t engine) {
	canvas_ellipse(c, cx, cy + s * 0.34f, s * 0.9f, s * 0.1f, rgb(0, 0, 0), 0.5f);
	canvas_poly(c, {cx - s, cy + s * 0.18f, cx, cy - s * 0.32f, cx + s, cy + s * 0.18f, cx, cy + s * 0.1f}, rgb_scale(body, 0.55f), 1);
	canvas_poly(c, {cx - s * 0.8f, cy + s * 0.12f, cx, cy - s * 0.26f, cx + s * 0.8f, cy + s * 0.12f, cx, cy + s * 0.04f}, body, 1);
	canvas_poly(c, {cx - s * 0.16f, cy - s * 0.06f, cx, cy - s * 0.22f, cx + s * 0.16f, cy - s * 0.06f}, rgb(150, 220, 255), 1);
	for (int side = -1; side <= 1; side += 2) {
		float ex = cx + side * s * 0.42f, ey = cy + s * 0.1f;
		canvas_ellipse(c, ex, ey, s * 0.2f, s * 0.12f, engine, 0.35f);
		canvas_ellipse(c, ex, ey, s * 0.1f, s * 0.06f, rgb_mix(engine, rgb(255, 255, 255), 0.6f), 1);
	}
}

// A soft dark band low on the picture, where the title writes PRESS ENTER.
static void title_press_enter_band(menus_canvas_t &c) {
	for (int y = (int)(TITLE_H * 0.76f); y < (int)(TITLE_H * 0.97f); y++) {
		float t = (y - TITLE_H * 0.76f) / (TITLE_H * 0.21f);
		float alpha = 0.55f * sinf(t * (float)M_PI);
		for (int x = 0; x < c.w; x++) {
			float edge = 1.0f - fabsf(x - TITLE_W / 2.0f) / (TITLE_W / 2.0f);
			canvas_blend(c, x, y, rgb(0, 0, 0), alpha * fminf(1.0f, edge * 2.5f));
		}
	}
}

static bytes_t title_picture(bool hd) {
	menus_canvas_t c = canvas_new(TITLE_W, TITLE_H);
	if (hd) {
		title_scene(c, rgb(110, 40, 170), rgb(255, 110, 50), rgb(255, 70, 200), 31);
		title_ship(c, 400, 272, 34, rgb(235, 110, 40), rgb(120, 200, 255));
		title_ship(c, 270, 246, 18, rgb(60, 170, 240), rgb(255, 160, 60));
		title_chrome_words(c, "KORVANE", 66, 164, 4, rgb(255, 90, 40), rgb(120, 80, 200), rgb(255, 140, 40));
		title_plain_words(c, "ANTI GRAVITY RACING  3051", 12, 248, 4, rgb(255, 220, 170));
	} else {
		title_scene(c, rgb(30, 70, 160), rgb(60, 170, 255), rgb(60, 220, 255), 17);
		title_ship(c, 390, 272, 34, rgb(230, 200, 40), rgb(255, 140, 40));
		title_chrome_words(c, "KORVANE", 66, 64, 4, rgb(40, 140, 255), rgb(70, 110, 190), rgb(40, 200, 255));
		title_plain_words(c, "ANTI GRAVITY RACING", 12, 148, 4, rgb(200, 230, 255));
	}
	title_press_enter_band(c);
	return canvas_tim(c);
}

// The edition logo: an emblem of a delta ship in a hexagon ring over a
// dark radial glow, the game's name and the edition beneath it.
static bytes_t title_edition_logo(void) {
	menus_canvas_t c = canvas_new(TITLE_W, TITLE_H);
	const float cx = TITLE_W / 2.0f, cy = 118;
	for (int y = 0; y < c.h; y++) {
		for (int x = 0; x < c.w; x++) {
			float dx = (x - cx) / 300.0f, dy = (y - cy) / 220.0f;
			float d = fminf(1.0f, sqrtf(dx * dx + dy * dy));
			canvas_blend(c, x, y, rgb_mix(rgb(26, 34, 70), rgb(2, 2, 8), powf(d, 0.8f)), 1);
		}
	}
	title_random_state = 5;
	for (int i = 0; i < 120; i++) {
		float x = title_random() * TITLE_W, y = title_random() * TITLE_H, b = title_random();
		canvas_blend(c, (int)x, (int)y, rgb(200, 210, 255), 0.15f + 0.5f * b * b);
	}
	const menus_rgb_t gold = rgb(240, 190, 70), gold_dark = rgb(120, 80, 20);
	std::vector<float> outer, inner;
	for (int i = 0; i < 6; i++) {
		float a = ((float)i / 6.0f + 1.0f / 12.0f) * 2.0f * (float)M_PI;
		outer.push_back(cx + cosf(a) * 78);
		outer.push_back(cy + sinf(a) * 78);
	}
	for (int i = 0; i < 6; i++) {
		float a = ((float)i / 6.0f + 1.0f / 12.0f) * 2.0f * (float)M_PI;
		inner.push_back(cx + cosf(a) * 66);
		inner.push_back(cy + sinf(a) * 66);
	}
	canvas_ellipse(c, cx, cy, 120, 120, rgb(60, 90, 200), 0.12f);
	canvas_poly(c, outer, gold_dark, 1);
	{
		std::vector<float> ring = outer;
		for (size_t i = 0; i < ring.size(); i += 2) {
			ring[i] = cx + (ring[i] - cx) * 0.96f;
			ring[i + 1] = cy + (ring[i + 1] - cy) * 0.96f;
		}
		canvas_poly(c, ring, gold, 1);
	}
	canvas_poly(c, inner, rgb(10, 14, 34), 1);
	// The delta ship, nose up, with its canopy and a light trail.
	canvas_poly(c, {cx, cy - 48, cx + 40, cy + 34, cx, cy + 18, cx - 40, cy + 34}, rgb(190, 200, 220), 1);
	canvas_poly(c, {cx, cy - 48, cx + 40, cy + 34, cx, cy + 18}, rgb(120, 130, 160), 1);
	canvas_poly(c, {cx, cy - 22, cx + 8, cy + 2, cx - 8, cy + 2}, rgb(90, 200, 255), 1);
	canvas_ellipse(c, cx, cy + 34, 16, 22, rgb(255, 120, 40), 0.3f);
	canvas_poly(c, {cx - 10, cy + 22, cx + 10, cy + 22, cx, cy + 58}, rgb(255, 150, 50), 0.9f);
	canvas_poly(c, {cx - 5, cy + 22, cx + 5, cy + 22, cx, cy + 42}, rgb(255, 240, 180), 1);

	title_chrome_words(c, "KORVANE", 40, 214, 10, rgb(60, 90, 200), rgb(140, 150, 190), rgb(90, 110, 160));
	canvas_line(c, cx - 150, 272, cx + 150, 272, 1.5f, gold, 0.9f);
	title_plain_words(c, "ENHANCED EDITION", 14, 284, 6, gold);
	return canvas_tim(c);
}

void gen_title(const std::string &root) {
	gen_put(root, GEN_HD_DIR "ENHANCED_LOGO.tim", title_edition_logo());
	gen_put(root, "korvane/textures/kvntitle.tim", title_picture(false));
	gen_put(root, GEN_HD_DIR "korvaneTazmorn_HD.tim", title_picture(true));
}
