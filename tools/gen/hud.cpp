// The HUD's pictures: the speedometer dial with its window over the two bars
// and its figures, the reticles of the target lock and the weapon icons,
// each with the HD picture the "Enhanced Version" loads in its place.
// Shapes are distance functions sampled 4 x 4 times per pixel; a pixel
// that ends up less than half covered is transparent.

#include <math.h>
#include <stdint.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gen/gen.h"

namespace {

struct hud_rgb_t {
	float r, g, b;
};

constexpr hud_rgb_t hud_rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f}; }

// Signed distance to a shape in picture units: negative inside.
typedef std::function<float(float x, float y)> hud_sdf_t;

struct hud_pic_t {
	int w, h;
	float units;   // pixels per unit
	float inset;   // units between the picture's corner and the drawing's origin
	std::vector<float> rgba;
};

hud_pic_t hud_pic(int w, int h, float units) {
	return hud_pic_t{w, h, units, 0, std::vector<float>((size_t)w * h * 4, 0.0f)};
}

// Later shapes drawn within a margin of each edge, as a share of the width.
void hud_inset(hud_pic_t &p, float margin) {
	p.units = p.w * (1 - 2 * margin);
	p.inset = margin / (1 - 2 * margin);
}

// Paints the part of the picture where the distance is below grow.
void hud_paint(hud_pic_t &p, const hud_sdf_t &sdf, hud_rgb_t c, float grow = 0, float alpha = 1) {
	const int n = 4;
	for (int py = 0; py < p.h; py++) {
		for (int px = 0; px < p.w; px++) {
			int hits = 0;
			for (int sy = 0; sy < n; sy++) {
				for (int sx = 0; sx < n; sx++) {
					float x = (px + (sx + 0.5f) / n) / p.units - p.inset, y = (py + (sy + 0.5f) / n) / p.units - p.inset;
					hits += sdf(x, y) < grow;
				}
			}
			float a = alpha * hits / (float)(n * n);
			if (a <= 0) {
				continue;
			}
			float *d = &p.rgba[((size_t)py * p.w + px) * 4];
			d[0] += (c.r - d[0]) * a;
			d[1] += (c.g - d[1]) * a;
			d[2] += (c.b - d[2]) * a;
			d[3] += (1 - d[3]) * a;
		}
	}
}

// Makes the shape's pixels transparent again.
void hud_cut(hud_pic_t &p, const hud_sdf_t &sdf) {
	for (int py = 0; py < p.h; py++) {
		for (int px = 0; px < p.w; px++) {
			if (sdf((px + 0.5f) / p.units - p.inset, (py + 0.5f) / p.units - p.inset) < 0) {
				std::fill_n(&p.rgba[((size_t)py * p.w + px) * 4], 4, 0.0f);
			}
		}
	}
}

bytes_t hud_tim(const hud_pic_t &p) {
	std::vector<uint16_t> words((size_t)p.w * p.h, 0);
	for (size_t i = 0; i < words.size(); i++) {
		const float *s = &p.rgba[i * 4];
		if (s[3] < 0.5f) {
			continue;
		}
		auto byte = [&](float v) { return (uint8_t)std::clamp((int)lroundf(v / s[3] * 255), 0, 255); };
		uint16_t word = tim_colour(byte(s[0]), byte(s[1]), byte(s[2]));
		// Black would read as transparent in pictures loaded with that rule.
		words[i] = (uint16_t)((word ? word : 0x0421) | 0x8000);
	}
	return tim_write_direct((uint16_t)p.w, (uint16_t)p.h, words);
}

// Distance functions ------------------------------------------------------------

hud_sdf_t hud_circle(float cx, float cy, float r) {
	return [=](float x, float y) { return hypotf(x - cx, y - cy) - r; };
}

hud_sdf_t hud_ring(float cx, float cy, float r, float half_width) {
	return [=](float x, float y) { return fabsf(hypotf(x - cx, y - cy) - r) - half_width; };
}

hud_sdf_t hud_stroke(float x0, float y0, float x1, float y1, float half_width) {
	return [=](float x, float y) {
		float dx = x1 - x0, dy = y1 - y0;
		float len2 = dx * dx + dy * dy;
		float t = len2 > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / len2, 0.0f, 1.0f) : 0;
		return hypotf(x - (x0 + t * dx), y - (y0 + t * dy)) - half_width;
	};
}

hud_sdf_t hud_polygon(std::vector<float> xy) {
	return [xy = std::move(xy)](float x, float y) {
		size_t n = xy.size() / 2;
		float best = 1e9f;
		bool inside = false;
		for (size_t i = 0, j = n - 1; i < n; j = i++) {
			float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
			if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) {
				inside = !inside;
			}
			float dx = xj - xi, dy = yj - yi;
			float len2 = dx * dx + dy * dy;
			float t = len2 > 0 ? std::clamp(((x - xi) * dx + (y - yi) * dy) / len2, 0.0f, 1.0f) : 0;
			best = std::min(best, hypotf(x - (xi + t * dx), y - (yi + t * dy)));
		}
		return inside ? -best : best;
	};
}

hud_sdf_t hud_union(std::vector<hud_sdf_t> parts) {
	return [parts = std::move(parts)](float x, float y) {
		float d = 1e9f;
		for (const hud_sdf_t &s : parts) {
			d = std::min(d, s(x, y));
		}
		return d;
	};
}

hud_sdf_t hud_round_box(float x0, float y0, float x1, float y1, float r) {
	return [=](float x, float y) {
		float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
		float qx = fabsf(x - cx) - ((x1 - x0) / 2 - r), qy = fabsf(y - cy) - ((y1 - y0) / 2 - r);
		return hypotf(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
	};
}

// A shape with a dark rim around it, so it reads on any background.
void hud_outlined(hud_pic_t &p, const hud_sdf_t &sdf, hud_rgb_t c, float rim) {
	hud_paint(p, sdf, hud_rgb(16, 18, 26), rim);
	hud_paint(p, sdf, c);
}

// Seven-segment figures: the segments a-g of each digit as bits 0-6.
constexpr uint8_t hud_digit_segments[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};

hud_sdf_t hud_figure(const std::string &text, float x, float y, float w, float h, float gap, float stroke) {
	std::vector<hud_sdf_t> strokes;
	for (char ch : text) {
		uint8_t s = hud_digit_segments[ch - '0'];
		float m = y + h / 2, r = x + w, b = y + h;
		const float lines[7][4] = {
			{x, y, r, y}, {r, y, r, m}, {r, m, r, b}, {x, b, r, b}, {x, m, x, b}, {x, y, x, m}, {x, m, r, m},
		};
		for (int k = 0; k < 7; k++) {
			if (s & (1 << k)) {
				strokes.push_back(hud_stroke(lines[k][0], lines[k][1], lines[k][2], lines[k][3], stroke));
			}
		}
		x += w + gap;
	}
	return hud_union(std::move(strokes));
}

// Speedometer --------------------------------------------------------------------

// The rows the game's bars are built from: x, y, height in dial units; the
// bars lie 5 units below the dial's top.
constexpr int hud_rows[13][3] = {
	{6, 12, 10}, {13, 12, 10}, {20, 12, 10}, {27, 12, 10}, {34, 12, 10}, {41, 12, 10}, {50, 10, 12},
	{59, 8, 12}, {69, 5, 13}, {81, 2, 15}, {95, 1, 16}, {110, 1, 16}, {126, 1, 16},
};
constexpr float hud_bar_drop = 5;
constexpr float hud_speed_per_segment = 21.66f;  // the figure's units per bar segment

hud_sdf_t hud_bar_segment(int i) {
	const int *a = hud_rows[i], *b = hud_rows[i + 1];
	float ax = a[0] + 1.0f, ay = a[1] + hud_bar_drop, bx = (float)b[0], by = b[1] + hud_bar_drop;
	return hud_polygon({ax, ay, bx, by, bx - b[2] / 2, by + b[2], ax - a[2] / 2, ay + a[2]});
}

// Where a figure of the speed reads along the bars' top edge.
float hud_bar_x(float figure) {
	float s = figure / hud_speed_per_segment;
	int i = std::min((int)s, 11);
	return hud_rows[i][0] + 1 + (hud_rows[i + 1][0] - hud_rows[i][0] - 1) * (s - i);
}

bytes_t hud_speedo(float units) {
	hud_pic_t p = hud_pic((int)(128 * units), (int)(33 * units), units);
	std::vector<hud_sdf_t> segments;
	for (int i = 0; i < 12; i++) {
		segments.push_back(hud_bar_segment(i));
	}
	hud_sdf_t bars = hud_union(segments);
	// The housing follows the bars' rising top edge and ends in a flat base.
	std::vector<float> housing = {0, 33, 0, 12 + hud_bar_drop - 3};
	for (int i = 0; i < 13; i++) {
		housing.push_back((float)hud_rows[i][0]);
		housing.push_back(hud_rows[i][1] + hud_bar_drop - 3);
	}
	housing.insert(housing.end(), {128, hud_bar_drop - 2, 128, 33});
	hud_sdf_t shell = hud_polygon(housing);

	hud_paint(p, shell, hud_rgb(150, 160, 182));
	hud_paint(p, shell, hud_rgb(34, 38, 52), -0.8f);
	// A darker band behind the figures.
	hud_paint(p, [&](float x, float y) { return std::max(shell(x, y) + 0.8f, 25.5f - y); }, hud_rgb(20, 22, 32));
	hud_paint(p, bars, hud_rgb(210, 214, 228), 0.9f);
	for (int figure = 50; figure <= 250; figure += 50) {
		std::string text = std::to_string(figure);
		float w = 2.6f, gap = 1.0f;
		float width = text.size() * (w + gap) - gap;
		float x = std::clamp(hud_bar_x((float)figure) - 4 - width / 2, 1.5f, 126.5f - width);
		hud_paint(p, hud_figure(text, x, 27, w, 4.6f, gap, 0.42f), hud_rgb(236, 236, 244));
	}
	hud_cut(p, bars);
	return hud_tim(p);
}

// Reticles --------------------------------------------------------------------------

// Four corner brackets and a centre diamond; the later steps of the lock
// draw thicker and redder as they close in.
bytes_t hud_reticle(int size, int step) {
	hud_pic_t p = hud_pic(size, size, (float)size);
	float t = 0.035f + 0.012f * step, len = 0.26f, m = 0.08f;
	std::vector<hud_sdf_t> parts;
	for (int corner = 0; corner < 4; corner++) {
		float x = corner % 2 ? 1 - m : m, y = corner / 2 ? 1 - m : m;
		float dx = corner % 2 ? -len : len, dy = corner / 2 ? -len : len;
		parts.push_back(hud_stroke(x, y, x + dx, y, t));
		parts.push_back(hud_stroke(x, y, x, y + dy, t));
	}
	parts.push_back(hud_polygon({0.5f, 0.41f, 0.59f, 0.5f, 0.5f, 0.59f, 0.41f, 0.5f}));
	hud_rgb_t c = {1.0f, 0.85f - 0.13f * step, 0.2f - 0.03f * step};
	hud_outlined(p, hud_union(parts), c, 0.03f);
	return hud_tim(p);
}

// Weapon icons ----------------------------------------------------------------------

void hud_icon_mine(hud_pic_t &p) {
	std::vector<hud_sdf_t> spikes;
	for (int i = 0; i < 8; i++) {
		float a = i * (float)M_PI / 4;
		spikes.push_back(hud_stroke(0.5f, 0.53f, 0.5f + cosf(a) * 0.33f, 0.53f + sinf(a) * 0.33f, 0.04f));
	}
	hud_outlined(p, hud_union(spikes), hud_rgb(170, 170, 180), 0.035f);
	hud_outlined(p, hud_circle(0.5f, 0.53f, 0.21f), hud_rgb(92, 96, 110), 0.03f);
	hud_paint(p, hud_circle(0.44f, 0.47f, 0.07f), hud_rgb(150, 155, 170));
	hud_paint(p, hud_circle(0.5f, 0.53f, 0.065f), hud_rgb(255, 40, 30));
}

void hud_icon_missile(hud_pic_t &p) {
	// Along the diagonal from the lower left to the upper right.
	auto at = [](float along, float side) {
		float ux = 0.7071f, uy = -0.7071f;
		return std::vector<float>{0.22f + ux * along - uy * side, 0.78f + uy * along + ux * side};
	};
	auto poly = [&](std::initializer_list<std::pair<float, float>> pts) {
		std::vector<float> xy;
		for (auto [a, s] : pts) {
			std::vector<float> q = at(a, s);
			xy.insert(xy.end(), q.begin(), q.end());
		}
		return hud_polygon(xy);
	};
	hud_outlined(p, poly({{-0.02f, 0}, {0.12f, -0.09f}, {0.16f, 0}, {0.12f, 0.09f}}), hud_rgb(255, 170, 40), 0.03f);
	hud_outlined(p, poly({{0.1f, -0.15f}, {0.26f, -0.06f}, {0.26f, 0.06f}, {0.1f, 0.15f}}), hud_rgb(200, 40, 40), 0.03f);
	hud_outlined(p, poly({{0.12f, -0.06f}, {0.62f, -0.06f}, {0.76f, 0}, {0.62f, 0.06f}, {0.12f, 0.06f}}),
		hud_rgb(225, 228, 236), 0.03f);
	hud_paint(p, poly({{0.62f, -0.06f}, {0.76f, 0}, {0.62f, 0.06f}}), hud_rgb(220, 50, 40));
}

void hud_icon_rockets(hud_pic_t &p) {
	for (int i = 0; i < 3; i++) {
		float x = 0.27f + 0.23f * i, top = i == 1 ? 0.14f : 0.24f, low = top + 0.5f;
		hud_outlined(p, hud_polygon({x - 0.05f, low, x, low + 0.16f, x + 0.05f, low}), hud_rgb(255, 190, 50), 0.03f);
		hud_outlined(p, hud_polygon({x - 0.065f, top + 0.12f, x, top, x + 0.065f, top + 0.12f, x + 0.065f, low,
			x - 0.065f, low}), hud_rgb(240, 120, 40), 0.03f);
		hud_paint(p, hud_polygon({x - 0.065f, top + 0.12f, x, top, x + 0.065f, top + 0.12f}), hud_rgb(250, 230, 210));
	}
}

void hud_icon_neg(hud_pic_t &p) {
	hud_outlined(p, hud_ring(0.5f, 0.5f, 0.3f, 0.07f), hud_rgb(170, 80, 230), 0.03f);
	hud_outlined(p, hud_stroke(0.34f, 0.5f, 0.66f, 0.5f, 0.06f), hud_rgb(235, 200, 255), 0.03f);
}

void hud_icon_bolt(hud_pic_t &p) {
	hud_sdf_t bolt = hud_polygon({0.6f, 0.08f, 0.26f, 0.56f, 0.47f, 0.56f, 0.36f, 0.93f, 0.76f, 0.4f, 0.55f, 0.4f, 0.7f, 0.08f});
	hud_paint(p, bolt, hud_rgb(60, 200, 255), 0.07f, 0.6f);
	hud_outlined(p, bolt, hud_rgb(255, 245, 120), 0.025f);
}

void hud_icon_flare(hud_pic_t &p) {
	std::vector<float> star;
	for (int i = 0; i < 16; i++) {
		float a = i * (float)M_PI / 8 - (float)M_PI / 2, r = i % 2 ? 0.15f : 0.4f;
		star.push_back(0.5f + cosf(a) * r);
		star.push_back(0.5f + sinf(a) * r);
	}
	hud_outlined(p, hud_polygon(star), hud_rgb(255, 200, 60), 0.03f);
	hud_paint(p, hud_circle(0.5f, 0.5f, 0.12f), hud_rgb(255, 255, 235));
}

void hud_icon_ecm(hud_pic_t &p) {
	float cx = 0.26f, cy = 0.74f;
	std::vector<hud_sdf_t> waves = {hud_circle(cx, cy, 0.08f)};
	for (int i = 1; i <= 3; i++) {
		hud_sdf_t ring = hud_ring(cx, cy, 0.06f + 0.17f * i, 0.04f);
		// The quarter towards the upper right only.
		waves.push_back([=](float x, float y) { return std::max({ring(x, y), cx + 0.03f - x, y - (cy - 0.03f)}); });
	}
	hud_outlined(p, hud_union(waves), hud_rgb(90, 240, 120), 0.03f);
}

void hud_icon_shield(hud_pic_t &p) {
	auto shape = [](float inset) {
		std::vector<float> xy = {0.5f, 0.1f + inset, 0.82f - inset, 0.22f + inset * 0.5f, 0.78f - inset, 0.55f,
			0.5f, 0.9f - inset * 1.4f, 0.22f + inset, 0.55f, 0.18f + inset, 0.22f + inset * 0.5f};
		return hud_polygon(xy);
	};
	hud_outlined(p, shape(0), hud_rgb(200, 225, 255), 0.03f);
	hud_paint(p, shape(0.06f), hud_rgb(40, 110, 230));
	hud_paint(p, hud_polygon({0.5f, 0.2f, 0.5f, 0.74f, 0.28f, 0.52f, 0.27f, 0.27f}), hud_rgb(90, 160, 250));
}

void hud_icon_turbo(hud_pic_t &p) {
	for (int i = 0; i < 2; i++) {
		float y = 0.16f + 0.3f * i;
		hud_sdf_t chevron = hud_polygon({0.5f, y, 0.84f, y + 0.3f, 0.84f, y + 0.44f, 0.5f, y + 0.14f, 0.16f, y + 0.44f,
			0.16f, y + 0.3f});
		hud_outlined(p, chevron, i ? hud_rgb(255, 120, 30) : hud_rgb(255, 220, 60), 0.03f);
	}
}

typedef void (*hud_icon_draw_t)(hud_pic_t &p);

// Weapon types 1 to 9, with their HD file names.
struct hud_weapon_t {
	const char *hd_name;
	hud_icon_draw_t draw;
};

constexpr hud_weapon_t hud_weapons[9] = {
	{"MINE", hud_icon_mine}, {"MISS", hud_icon_missile}, {"ROCK", hud_icon_rockets},
	{"NEG", hud_icon_neg}, {"ELEC", hud_icon_bolt}, {"FLAR", hud_icon_flare},
	{"ECM", hud_icon_ecm}, {"SHLD", hud_icon_shield}, {"TURB", hud_icon_turbo},
};

// The frame the HD icons sit in: a dark panel with a bevelled rim.
void hud_frame(hud_pic_t &p) {
	hud_sdf_t panel = hud_round_box(0.03f, 0.03f, 0.97f, 0.97f, 0.14f);
	hud_paint(p, panel, hud_rgb(170, 180, 200));
	hud_paint(p, panel, hud_rgb(70, 76, 96), -0.025f);
	hud_paint(p, panel, hud_rgb(24, 28, 40), -0.06f);
}

}  // namespace

void gen_hud(const std::string &root) {
	gen_put(root, "korvane/textures/speedo.tim", hud_speedo(1));
	gen_put(root, GEN_HD_DIR "speedotazmorn_HD.tim", hud_speedo(2));

	gen_put(root, "korvane/textures/target2.tim", hud_reticle(32, 0));
	for (int i = 1; i <= 6; i++) {
		gen_put(root, GEN_HD_DIR "target" + std::to_string(i) + "tazmorn_HD.tim", hud_reticle(128, i - 1));
	}

	std::vector<bytes_t> icons;
	for (const hud_weapon_t &w : hud_weapons) {
		hud_pic_t small = hud_pic(32, 32, 32);
		hud_frame(small);
		hud_inset(small, 0.08f);
		w.draw(small);
		icons.push_back(hud_tim(small));

		// Over the frame, inside its rim.
		hud_pic_t hd = hud_pic(64, 64, 64);
		hud_inset(hd, 0.08f);
		w.draw(hd);
		gen_put(root, GEN_HD_DIR + std::string(w.hd_name) + "tazmorn_HD.tim", hud_tim(hd));
	}
	gen_put(root, "korvane/common/wicons.cmp", cmp_write(icons));

	hud_pic_t frame = hud_pic(64, 64, 64);
	hud_frame(frame);
	gen_put(root, GEN_HD_DIR "WALLWeaponstazmorn_HD.tim", hud_tim(frame));
}
