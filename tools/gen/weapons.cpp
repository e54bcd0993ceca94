// Weapons, their explosion and trail particles, and the rescue droid: the
// archives, pictures and models the weapons, particles and droid modules
// load, with their HD pictures.

#include <math.h>
#include <stdio.h>

#include <string>
#include <utility>
#include <vector>

#include "gen/gen.h"

// Pictures ------------------------------------------------------------------

struct wg_colour_t {
	float r, g, b, a;
};

struct wg_image_t {
	int w, h;
	std::vector<wg_colour_t> px;

	wg_image_t(int width, int height) : w(width), h(height), px((size_t)width * height, wg_colour_t{0, 0, 0, 0}) {}
	wg_colour_t &at(int x, int y) { return px[(size_t)y * w + x]; }
};

static float wg_clamp(float v, float lo, float hi) {
	return v < lo ? lo : v > hi ? hi : v;
}

static float wg_mix(float a, float b, float t) {
	return a + (b - a) * t;
}

static wg_colour_t wg_mix(wg_colour_t a, wg_colour_t b, float t) {
	return {wg_mix(a.r, b.r, t), wg_mix(a.g, b.g, t), wg_mix(a.b, b.b, t), wg_mix(a.a, b.a, t)};
}

// A repeatable value in [0, 1) for a lattice point.
static float wg_hash(int x, int y, uint32_t seed) {
	uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + seed * 2246822519u;
	h = (h ^ (h >> 13)) * 1274126177u;
	h ^= h >> 16;
	return (h & 0xffffff) / 16777216.0f;
}

// Smooth value noise with a lattice every `cell` pixels.
static float wg_noise(float x, float y, float cell, uint32_t seed) {
	float fx = x / cell, fy = y / cell;
	int ix = (int)floorf(fx), iy = (int)floorf(fy);
	float tx = fx - ix, ty = fy - iy;
	tx = tx * tx * (3 - 2 * tx);
	ty = ty * ty * (3 - 2 * ty);
	float a = wg_mix(wg_hash(ix, iy, seed), wg_hash(ix + 1, iy, seed), tx);
	float b = wg_mix(wg_hash(ix, iy + 1, seed), wg_hash(ix + 1, iy + 1, seed), tx);
	return wg_mix(a, b, ty);
}

// TIM colour words: transparent pixels are 0, an opaque black keeps the
// flag bit so that it stays opaque.
static std::vector<uint16_t> wg_words(const wg_image_t &img) {
	std::vector<uint16_t> words;
	for (const wg_colour_t &c : img.px) {
		if (c.a < 0.5f) {
			words.push_back(0);
			continue;
		}
		uint16_t w = tim_colour((uint8_t)(wg_clamp(c.r, 0, 1) * 255), (uint8_t)(wg_clamp(c.g, 0, 1) * 255),
			(uint8_t)(wg_clamp(c.b, 0, 1) * 255));
		words.push_back(w ? w : 0x8000);
	}
	return words;
}

static bytes_t wg_tim(const wg_image_t &img) {
	return tim_write_direct((uint16_t)img.w, (uint16_t)img.h, wg_words(img));
}

// An HD picture for a texture made at twice the file's width and height
// from the file's pixels in row order: a file half as wide and twice as
// high as the picture carries the picture's rows, so the texture's top
// rows show it texel for texel.
static bytes_t wg_tim_reflowed(const wg_image_t &img) {
	return tim_write_direct((uint16_t)(img.w / 2), (uint16_t)(img.h * 2), wg_words(img));
}

// Metal plating: panels of `panel` pixels with dark seams, rivets near the
// corners and a faint grain.
static wg_image_t wg_plating(int size, wg_colour_t base, int panel, uint32_t seed, bool hd) {
	wg_image_t img(size, size);
	for (int y = 0; y < size; y++) {
		for (int x = 0; x < size; x++) {
			float grain = wg_noise((float)x, (float)y, hd ? 2.0f : 3.0f, seed) * 0.16f - 0.08f;
			int px = x % panel, py = y % panel;
			float shade = 1.0f + grain - 0.12f * (float)py / panel;
			if (px == 0 || py == 0) {
				shade *= 0.45f;
			} else if (px == 1 || py == 1) {
				shade *= 1.15f;
			}
			int rx = panel / 4;
			bool rivet = (px == rx || px == panel - rx) && (py == rx || py == panel - rx);
			if (rivet) {
				shade *= 1.35f;
			}
			img.at(x, y) = {base.r * shade, base.g * shade, base.b * shade, 1};
		}
	}
	return img;
}

// Diagonal warning stripes of two colours.
static wg_image_t wg_stripes(int size, wg_colour_t a, wg_colour_t b, uint32_t seed) {
	wg_image_t img(size, size);
	for (int y = 0; y < size; y++) {
		for (int x = 0; x < size; x++) {
			bool first = ((x + y) / (size / 4)) % 2 == 0;
			float wear = 0.9f + 0.2f * wg_noise((float)x, (float)y, 2, seed);
			wg_colour_t c = first ? a : b;
			img.at(x, y) = {c.r * wear, c.g * wear, c.b * wear, 1};
		}
	}
	return img;
}

// A round lamp lens: bright centre, darker rim, a highlight up and left.
static wg_image_t wg_lamp(int size) {
	wg_image_t img(size, size);
	float r = size / 2.0f;
	for (int y = 0; y < size; y++) {
		for (int x = 0; x < size; x++) {
			float dx = (x + 0.5f - r) / r, dy = (y + 0.5f - r) / r;
			float d = sqrtf(dx * dx + dy * dy);
			float v = d < 0.8f ? 1.0f - 0.3f * d : 0.35f;
			float hx = dx + 0.35f, hy = dy + 0.35f;
			v += 0.4f * fmaxf(0, 1 - sqrtf(hx * hx + hy * hy) * 4);
			img.at(x, y) = {v, v, v, 1};
		}
	}
	return img;
}

// Glass: a dark blue vertical gradient with a light streak.
static wg_image_t wg_glass(int size, bool hd) {
	wg_image_t img(size, size);
	for (int y = 0; y < size; y++) {
		for (int x = 0; x < size; x++) {
			float t = (float)y / size;
			float streak = fabsf((float)(x - y) - size * 0.25f) < (hd ? 1.5f : 2.0f) ? 0.35f : 0.0f;
			img.at(x, y) = {0.10f + streak, 0.18f + 0.2f * t + streak, 0.35f + 0.3f * t + streak, 1};
		}
	}
	return img;
}

// A grille: dark slots between light bars.
static wg_image_t wg_grille(int size) {
	wg_image_t img(size, size);
	for (int y = 0; y < size; y++) {
		for (int x = 0; x < size; x++) {
			bool slot = (y % 4) >= 2 && x > 1 && x < size - 2;
			float v = slot ? 0.12f : 0.55f;
			img.at(x, y) = {v, v, v * 1.05f, 1};
		}
	}
	return img;
}

enum {
	WG_GLOW_SPARK,     // white-hot centre and rays
	WG_GLOW_FIREBALL,  // billowing fire
	WG_GLOW_SMOKE,     // a dim hot puff
	WG_GLOW_ELECTRIC,  // blue arcs round a white core
	WG_GLOW_FLASH,     // a soft white flash
	WG_GLOW_STAR,      // a small four-pointed star
	WG_GLOW_DEBRIS,    // fire with dark fragments
	WG_GLOW_STREAK,    // an orange streak of scraped metal
	WG_GLOW_RING,      // a shock ring
	WG_GLOW_FLAME,     // an engine flame, seen end on
	WG_GLOW_BOLT,      // a ball of lightning: white core and arcs, no halo
	WG_GLOW_PLUME,     // an engine flame from the side: the nozzle at the top
};

// Fire colours from white (heat 1) through yellow and orange to dark red.
static wg_colour_t wg_fire(float heat) {
	static const wg_colour_t ramp[5] = {
		{0.35f, 0.04f, 0.0f, 1}, {0.85f, 0.25f, 0.02f, 1}, {1.0f, 0.55f, 0.08f, 1}, {1.0f, 0.85f, 0.35f, 1}, {1.0f, 1.0f, 0.9f, 1},
	};
	float t = wg_clamp(heat, 0, 1) * 4;
	int i = (int)t < 4 ? (int)t : 3;
	return wg_mix(ramp[i], ramp[i + 1], t - i);
}

// Glowing pictures on transparency, drawn additively or as sprites.
static wg_image_t wg_glow(int kind, int size, uint32_t seed) {
	wg_image_t img(size, size);
	float r = size / 2.0f;
	float s = size / 32.0f;
	for (int y = 0; y < size; y++) {
		for (int x = 0; x < size; x++) {
			float dx = (x + 0.5f - r) / r, dy = (y + 0.5f - r) / r;
			float d = sqrtf(dx * dx + dy * dy);
			float angle = atan2f(dy, dx);
			float n = wg_noise((float)x, (float)y, 4 * s, seed);
			float fine = wg_noise((float)x, (float)y, 1.5f * s, seed + 1);
			wg_colour_t c = {0, 0, 0, 0};
			switch (kind) {
			case WG_GLOW_SPARK: {
				float rays = powf(fabsf(cosf(angle * 3 + 0.3f)), 12.0f) * (1 - d);
				float heat = fmaxf(1 - d * 2.2f, 0) + rays * 1.2f;
				if (heat > 0.08f) {
					c = wg_fire(0.35f + heat);
				}
				break;
			}
			case WG_GLOW_FIREBALL:
			case WG_GLOW_DEBRIS: {
				float edge = 0.75f + 0.35f * (n - 0.5f) + 0.15f * (fine - 0.5f);
				if (d < edge) {
					float heat = (1 - d / edge) * 0.9f + 0.25f * (fine - 0.3f);
					c = wg_fire(heat);
					if (kind == WG_GLOW_DEBRIS && wg_hash(x / (int)(3 * s + 1), y / (int)(3 * s + 1), seed + 7) > 0.88f) {
						c = {0.1f, 0.06f, 0.04f, 1};
					}
				}
				break;
			}
			case WG_GLOW_SMOKE: {
				float edge = 0.7f + 0.3f * (n - 0.5f);
				if (d < edge) {
					float v = (1 - d / edge) * (0.6f + 0.4f * fine);
					c = {0.72f * v + 0.06f, 0.66f * v + 0.05f, 0.6f * v + 0.05f, 1};
				}
				break;
			}
			case WG_GLOW_ELECTRIC:
			case WG_GLOW_FLASH: {
				float core = fmaxf(1 - d * 2.5f, 0);
				float halo = fmaxf(1 - d, 0) * 0.5f;
				float arcs = 0;
				if (kind == WG_GLOW_ELECTRIC) {
					// Jagged arcs: bands of the noise field that run round the core.
					float band = fabsf(wg_noise((float)x, (float)y, 3 * s, seed + 3) - 0.5f);
					arcs = band < 0.04f && d < 0.95f ? 1.0f - d * 0.6f : 0.0f;
				}
				float v = core + halo + arcs;
				if (v > 0.1f) {
					float white = fminf(core * 2 + arcs * 0.6f, 1);
					c = kind == WG_GLOW_FLASH ? wg_colour_t{v, v, v * 0.95f, 1}
						: wg_colour_t{wg_mix(0.15f, 1, white) * fminf(v * 1.5f, 1), wg_mix(0.4f, 1, white) * fminf(v * 1.5f, 1), fminf(v * 1.6f, 1), 1};
				}
				break;
			}
			case WG_GLOW_BOLT: {
				float core = fmaxf(1 - d * 2.2f, 0);
				float band = fabsf(wg_noise((float)x, (float)y, 3 * s, seed + 3) - 0.5f);
				float arcs = band < 0.07f && d < 0.92f ? 1.0f - band * 8 : 0.0f;
				float v = core * 1.6f + arcs;
				if (v > 0.3f) {
					float white = fminf(core * 2.5f, 1);
					c = {wg_mix(0.45f, 1, white), wg_mix(0.75f, 1, white), 1, 1};
				}
				break;
			}
			case WG_GLOW_PLUME: {
				// Full width at the nozzle, narrowing to a flickering tip.
				float along = (y + 0.5f) / size;
				float width = 0.75f * (1 - along) * (0.85f + 0.3f * n);
				if (fabsf(dx) < width && along < 0.95f) {
					float heat = (1 - fabsf(dx) / width) * (1.1f - along) + 0.1f * (fine - 0.5f);
					c = wg_fire(heat);
				}
				break;
			}
			case WG_GLOW_STAR: {
				float cross = fminf(fabsf(dx), fabsf(dy));
				float v = fmaxf(1 - d * 3, 0) + fmaxf(0.12f - cross, 0) * 6 * (1 - d);
				if (v > 0.1f) {
					c = {1, 1, wg_mix(0.4f, 1, fminf(v, 1)), 1};
					c = {c.r * fminf(v * 1.5f, 1), c.g * fminf(v * 1.4f, 1), c.b * fminf(v * 1.2f, 1), 1};
				}
				break;
			}
			case WG_GLOW_STREAK: {
				// Along a diagonal, thin and bright in the middle.
				float along = (dx + dy) * 0.7071f, across = (dx - dy) * 0.7071f;
				float v = fmaxf(1 - fabsf(along), 0) * fmaxf(1 - fabsf(across) * 5, 0);
				if (v > 0.08f) {
					c = wg_fire(0.3f + v);
				}
				break;
			}
			case WG_GLOW_RING: {
				float v = fmaxf(1 - fabsf(d - 0.7f) * 8, 0) * (0.7f + 0.3f * fine);
				if (v > 0.1f) {
					c = {0.8f * v, 0.9f * v, v, 1};
				}
				break;
			}
			case WG_GLOW_FLAME: {
				float edge = 0.85f + 0.2f * (n - 0.5f);
				if (d < edge) {
					c = wg_fire(1.05f - d / edge + 0.15f * (fine - 0.5f));
				}
				break;
			}
			}
			img.at(x, y) = c;
		}
	}
	return img;
}

// Models --------------------------------------------------------------------

struct wg_v3 {
	double x, y, z;
};

static wg_v3 operator+(wg_v3 a, wg_v3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
static wg_v3 operator-(wg_v3 a, wg_v3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
static wg_v3 operator*(wg_v3 a, double f) { return {a.x * f, a.y * f, a.z * f}; }
static double wg_dot(wg_v3 a, wg_v3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
static wg_v3 wg_cross(wg_v3 a, wg_v3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

struct wg_rgb_t {
	uint8_t r, g, b;
};

// One corner of a polygon: a vertex, its texel and its colour.
struct wg_corner_t {
	uint16_t v;
	uint8_t u, t;
	wg_rgb_t c;
};

struct wg_mesh_t {
	prm_write_object_t o;

	explicit wg_mesh_t(const char *name) { o.name = name; }

	uint16_t vertex(wg_v3 p) {
		o.vertices.push_back({(int16_t)lround(p.x), (int16_t)lround(p.y), (int16_t)lround(p.z)});
		return (uint16_t)(o.vertices.size() - 1);
	}
	wg_v3 pos(uint16_t v) const {
		const std::vector<int16_t> &p = o.vertices[v];
		return {(double)p[0], (double)p[1], (double)p[2]};
	}

	// The game draws a triangle's corners in reverse order and GL shows the
	// side from which the drawn corners run counter-clockwise: with corners
	// c0, c1, c2 that is the side (c1 - c2) x (c0 - c2) points to. Corners
	// are reordered so that this side faces `out`.
	void polygon(uint16_t type, std::vector<wg_corner_t> k, uint16_t texture, wg_v3 out) {
		wg_v3 n = wg_cross(pos(k[1].v) - pos(k[2].v), pos(k[0].v) - pos(k[2].v));
		if (wg_dot(n, out) < 0) {
			// A quad keeps its corner pattern with its middle corners swapped.
			if (k.size() == 4) {
				std::swap(k[1], k[2]);
			} else {
				std::swap(k[0], k[2]);
			}
		}
		prm_write_primitive_t p = {};
		p.type = type;
		p.texture = texture;
		for (size_t i = 0; i < k.size(); i++) {
			p.vertices[i] = k[i].v;
			p.uv[i][0] = k[i].u;
			p.uv[i][1] = k[i].t;
			p.colours[i][0] = k[i].c.r;
			p.colours[i][1] = k[i].c.g;
			p.colours[i][2] = k[i].c.b;
		}
		o.primitives.push_back(p);
	}
	// Both sides, for thin fins and blades.
	void polygon_two_sided(uint16_t type, const std::vector<wg_corner_t> &k, uint16_t texture, wg_v3 out) {
		polygon(type, k, texture, out);
		polygon(type, k, texture, out * -1);
	}
	// A textured quad, both sides: corners in the quad pattern (0-1 the
	// texture's top edge, 2-3 its bottom edge).
	void card(const wg_v3 corners[4], uint16_t texture, wg_rgb_t c) {
		uint16_t v[4];
		for (int i = 0; i < 4; i++) {
			v[i] = vertex(corners[i]);
		}
		wg_v3 normal = wg_cross(corners[1] - corners[0], corners[2] - corners[0]);
		polygon_two_sided(8, {{v[0], 0, 0, c}, {v[1], 31, 0, c}, {v[2], 0, 31, c}, {v[3], 31, 31, c}}, texture, normal);
	}
};

enum {
	WG_F3 = 1,
	WG_G3 = 5,
	WG_GT3 = 6,
	WG_G4 = 7,
	WG_GT4 = 8,
};

static wg_rgb_t wg_shade(wg_rgb_t c, double f) {
	return {(uint8_t)wg_clamp((float)(c.r * f), 0, 255), (uint8_t)wg_clamp((float)(c.g * f), 0, 255), (uint8_t)wg_clamp((float)(c.b * f), 0, 255)};
}

// Light from above and a little ahead: a face's brightness by its outward
// direction (y grows downward).
static double wg_light(wg_v3 out) {
	double len = sqrt(wg_dot(out, out));
	if (len == 0) {
		return 1;
	}
	return 0.75 + 0.35 * wg_dot(out * (1 / len), wg_v3{0.25, -0.85, 0.45});
}

// A body of revolution along z: rings of (z, radius), each with `sides`
// corners, textured around and along; closed at a ring of radius 0.
static void wg_lathe(wg_mesh_t &m, const std::vector<std::pair<double, double>> &rings, int sides, uint16_t texture,
	wg_rgb_t colour, double roll) {
	std::vector<std::vector<uint16_t>> v;
	for (const std::pair<double, double> &ring : rings) {
		std::vector<uint16_t> row;
		for (int s = 0; s < sides; s++) {
			double a = roll + 2 * M_PI * s / sides;
			row.push_back(m.vertex({cos(a) * ring.second, sin(a) * ring.second, ring.first}));
		}
		v.push_back(row);
	}
	for (size_t i = 0; i + 1 < rings.size(); i++) {
		uint8_t t0 = (uint8_t)(31 * i / (rings.size() - 1)), t1 = (uint8_t)(31 * (i + 1) / (rings.size() - 1));
		for (int s = 0; s < sides; s++) {
			int s1 = (s + 1) % sides;
			// Outward: radial, tilted back where the radius grows towards
			// the tail; a flat cap (no step in z) faces along the axis.
			double a = roll + 2 * M_PI * (s + 0.5) / sides;
			double dz = rings[i + 1].first - rings[i].first, dr = rings[i + 1].second - rings[i].second;
			wg_v3 out = dz != 0 ? wg_v3{cos(a), sin(a), -dr / dz} : wg_v3{0.01 * cos(a), 0.01 * sin(a), dr < 0 ? -1.0 : 1.0};
			wg_rgb_t c = wg_shade(colour, wg_light(out));
			uint8_t u0 = (uint8_t)(31 * s / sides), u1 = (uint8_t)(31 * (s + 1) / sides);
			if (rings[i + 1].second == 0) {
				m.polygon(WG_GT3, {{v[i][s], u0, t0, c}, {v[i][s1], u1, t0, c}, {v[i + 1][s], u0, t1, c}}, texture, out);
			} else if (rings[i].second == 0) {
				m.polygon(WG_GT3, {{v[i][s], u0, t0, c}, {v[i + 1][s1], u1, t1, c}, {v[i + 1][s], u0, t1, c}}, texture, out);
			} else {
				m.polygon(WG_GT4, {{v[i][s], u0, t0, c}, {v[i][s1], u1, t0, c}, {v[i + 1][s], u0, t1, c}, {v[i + 1][s1], u1, t1, c}}, texture, out);
			}
		}
	}
}

// Four swept fins at the tail, in the planes of the x and y axes.
static void wg_fins(wg_mesh_t &m, double z_front, double z_back, double root, double span, uint16_t texture, wg_rgb_t colour) {
	for (int f = 0; f < 4; f++) {
		double a = M_PI / 4 + f * M_PI / 2;
		double ca = cos(a), sa = sin(a);
		uint16_t r0 = m.vertex({ca * root, sa * root, z_front});
		uint16_t r1 = m.vertex({ca * root, sa * root, z_back});
		uint16_t tip = m.vertex({ca * span, sa * span, z_back - (z_front - z_back) * 0.3});
		wg_rgb_t c = wg_shade(colour, 0.9);
		m.polygon_two_sided(WG_GT3, {{r0, 0, 0, c}, {r1, 31, 0, c}, {tip, 31, 31, c}}, texture, {-sa, ca, 0});
	}
}

// An engine flame behind a tail at z: a plume in two crossed planes
// along the axis, seen from the sides, and a round glow at the nozzle,
// seen from behind.
static void wg_flame(wg_mesh_t &m, double z, double radius, double length, uint16_t plume, uint16_t glow) {
	wg_rgb_t c = {128, 128, 128};
	for (int plane = 0; plane < 2; plane++) {
		wg_v3 across = plane ? wg_v3{0, 1, 0} : wg_v3{1, 0, 0};
		wg_v3 corners[4] = {across * -(radius * 1.6) + wg_v3{0, 0, z}, across * (radius * 1.6) + wg_v3{0, 0, z},
			across * -(radius * 1.6) + wg_v3{0, 0, z - length}, across * (radius * 1.6) + wg_v3{0, 0, z - length}};
		m.card(corners, plume, c);
	}
	double r = radius * 2.2;
	wg_v3 disc[4] = {{-r, -r, z - 2}, {r, -r, z - 2}, {-r, r, z - 2}, {r, r, z - 2}};
	m.card(disc, glow, c);
}

// Weapon textures, entries of mine.cmp.
enum {
	WG_MINE_HULL = 0,
	WG_MINE_FLAME = 1,
	WG_MINE_ELECTRIC = 2,
	WG_MINE_STRIPES = 3,
	WG_MINE_LAMP = 4,
	WG_MINE_GLOW = 5,
};

static const wg_colour_t wg_gunmetal = {0.55f, 0.58f, 0.62f, 1};

// A homing missile: a slim white body with a red nose band and swept fins,
// its motor burning at the tail.
static prm_write_object_t wg_missile(void) {
	wg_mesh_t m("miss");
	wg_lathe(m, {{240, 0}, {200, 14}, {150, 28}, {120, 30}, {-170, 30}, {-190, 24}, {-190, 0}}, 8, WG_MINE_HULL, {150, 150, 158}, 0);
	wg_lathe(m, {{150, 31}, {120, 33}}, 8, WG_MINE_STRIPES, {200, 60, 50}, 0);
	wg_fins(m, -90, -180, 30, 80, WG_MINE_HULL, {170, 60, 50});
	wg_flame(m, -190, 22, 190, WG_MINE_FLAME, WG_MINE_GLOW);
	return m.o;
}

// An unguided rocket: short, fat and red with a blunt nose and a bigger
// flame.
static prm_write_object_t wg_rocket(void) {
	wg_mesh_t m("rock");
	wg_lathe(m, {{170, 0}, {150, 26}, {110, 40}, {-130, 40}, {-150, 32}, {-150, 0}}, 8, WG_MINE_HULL, {190, 70, 55}, M_PI / 8);
	wg_lathe(m, {{60, 43}, {30, 43}}, 8, WG_MINE_STRIPES, {170, 170, 120}, M_PI / 8);
	wg_fins(m, -60, -150, 40, 95, WG_MINE_HULL, {90, 90, 96});
	wg_flame(m, -150, 30, 240, WG_MINE_FLAME, WG_MINE_GLOW);
	return m.o;
}

// A floating mine: eight lamp faces first (the game pulses their colours),
// then a spike on each axis.
static prm_write_object_t wg_mine(void) {
	wg_mesh_t m("mine");
	const double r = 90;
	wg_v3 axis[6] = {{r, 0, 0}, {-r, 0, 0}, {0, r, 0}, {0, -r, 0}, {0, 0, r}, {0, 0, -r}};
	uint16_t v[6];
	for (int i = 0; i < 6; i++) {
		v[i] = m.vertex(axis[i]);
	}
	static constexpr int faces[8][3] = {{0, 2, 4}, {4, 2, 1}, {1, 2, 5}, {5, 2, 0}, {4, 3, 0}, {1, 3, 4}, {5, 3, 1}, {0, 3, 5}};
	for (const int *f : faces) {
		wg_v3 out = axis[f[0]] + axis[f[1]] + axis[f[2]];
		m.polygon(WG_GT3, {{v[f[0]], 8, 0, {230, 0, 0}}, {v[f[1]], 0, 15, {128, 64, 0}}, {v[f[2]], 15, 15, {128, 64, 0}}},
			WG_MINE_LAMP, out);
	}
	for (int i = 0; i < 6; i++) {
		wg_v3 dir = axis[i] * (1 / r);
		wg_v3 side1 = fabs(dir.y) > 0.5 ? wg_v3{1, 0, 0} : wg_v3{0, 1, 0};
		wg_v3 side2 = wg_cross(dir, side1);
		uint16_t tip = m.vertex(dir * (r * 1.9));
		uint16_t b[4];
		for (int k = 0; k < 4; k++) {
			double a = k * M_PI / 2;
			b[k] = m.vertex(dir * (r * 0.55) + side1 * (cos(a) * 24) + side2 * (sin(a) * 24));
		}
		for (int k = 0; k < 4; k++) {
			double a = (k + 0.5) * M_PI / 2;
			wg_v3 out = dir * 0.3 + side1 * cos(a) + side2 * sin(a);
			wg_rgb_t c = wg_shade({120, 120, 128}, wg_light(out));
			m.polygon(WG_GT3, {{b[k], 0, 31, c}, {b[(k + 1) % 4], 31, 31, c}, {tip, 16, 0, c}}, WG_MINE_HULL, out);
		}
	}
	return m.o;
}

// The shield: a bubble round the ship, gouraud triangles only (their
// colours shimmer in the game). A subdivided icosahedron, stretched along
// the ship.
static prm_write_object_t wg_shield(void) {
	wg_mesh_t m("shld");
	const double t = (1 + sqrt(5.0)) / 2;
	std::vector<wg_v3> p = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
		{0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
	std::vector<std::vector<int>> tris = {{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
		{11, 10, 2}, {10, 7, 6}, {7, 1, 8}, {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8}, {3, 8, 9}, {4, 9, 5}, {2, 4, 11},
		{6, 2, 10}, {8, 6, 7}, {9, 8, 1}};
	for (wg_v3 &q : p) {
		q = q * (1 / sqrt(wg_dot(q, q)));
	}
	// One subdivision, midpoints shared between neighbours.
	std::vector<std::vector<int>> fine;
	std::vector<std::pair<std::pair<int, int>, int>> mids;
	auto mid = [&](int a, int b) {
		std::pair<int, int> key = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
		for (const std::pair<std::pair<int, int>, int> &e : mids) {
			if (e.first == key) {
				return e.second;
			}
		}
		wg_v3 q = (p[a] + p[b]) * 0.5;
		p.push_back(q * (1 / sqrt(wg_dot(q, q))));
		mids.push_back({key, (int)p.size() - 1});
		return (int)p.size() - 1;
	};
	for (const std::vector<int> &f : tris) {
		int a = mid(f[0], f[1]), b = mid(f[1], f[2]), c = mid(f[2], f[0]);
		fine.push_back({f[0], a, c});
		fine.push_back({f[1], b, a});
		fine.push_back({f[2], c, b});
		fine.push_back({a, b, c});
	}
	const wg_v3 radii = {540, 320, 800};
	for (const wg_v3 &q : p) {
		m.vertex({q.x * radii.x, q.y * radii.y, q.z * radii.z});
	}
	for (const std::vector<int> &f : fine) {
		wg_v3 out = p[f[0]] + p[f[1]] + p[f[2]];
		wg_rgb_t c = {90, 110, 255};
		m.polygon(WG_G3, {{(uint16_t)f[0], 0, 0, c}, {(uint16_t)f[1], 0, 0, c}, {(uint16_t)f[2], 0, 0, c}}, 0, out);
	}
	return m.o;
}

// The electro bolt: a crackling ball of light with three crossed blades
// of lightning round it.
static prm_write_object_t wg_ebolt(void) {
	wg_mesh_t m("ebolt");
	wg_rgb_t c = {140, 170, 255};
	for (int b = 0; b < 3; b++) {
		double a = b * M_PI / 3;
		wg_v3 across = {cos(a), sin(a), 0};
		wg_v3 normal = {-sin(a), cos(a), 0};
		uint16_t front = m.vertex({0, 0, 150});
		uint16_t back = m.vertex({0, 0, -260});
		uint16_t l = m.vertex(across * 90 + wg_v3{0, 0, -20});
		uint16_t r = m.vertex(across * -90 + wg_v3{0, 0, -40});
		m.polygon_two_sided(WG_GT4, {{front, 16, 0, c}, {l, 0, 16, c}, {r, 31, 16, c}, {back, 16, 31, c}}, WG_MINE_ELECTRIC, normal);
	}
	// The ball: one card in each axis plane.
	const double r = 150;
	wg_v3 xy[4] = {{-r, -r, 0}, {r, -r, 0}, {-r, r, 0}, {r, r, 0}};
	wg_v3 yz[4] = {{0, -r, -r}, {0, -r, r}, {0, r, -r}, {0, r, r}};
	wg_v3 xz[4] = {{-r, 0, -r}, {r, 0, -r}, {-r, 0, r}, {r, 0, r}};
	m.card(xy, WG_MINE_ELECTRIC, {128, 128, 128});
	m.card(yz, WG_MINE_ELECTRIC, {128, 128, 128});
	m.card(xz, WG_MINE_ELECTRIC, {128, 128, 128});
	return m.o;
}

static void gen_weapon_files(const std::string &root) {
	std::vector<bytes_t> textures = {
		wg_tim(wg_plating(32, wg_gunmetal, 16, 70, false)),
		wg_tim(wg_glow(WG_GLOW_PLUME, 32, 71)),
		wg_tim(wg_glow(WG_GLOW_BOLT, 32, 72)),
		wg_tim(wg_stripes(32, {0.95f, 0.8f, 0.1f, 1}, {0.12f, 0.12f, 0.12f, 1}, 73)),
		wg_tim(wg_lamp(16)),
		wg_tim(wg_glow(WG_GLOW_FLAME, 32, 75)),
	};
	gen_put(root, "korvane/common/mine.cmp", cmp_write(textures));
	// The HD chain names the weapon pictures by these files.
	gen_put(root, GEN_HD_DIR "mine.cmp.0tazmorn_HD.tim", wg_tim(wg_plating(64, wg_gunmetal, 32, 70, true)));
	gen_put(root, GEN_HD_DIR "mine.cmp.1tazmorn_HD.tim", wg_tim(wg_glow(WG_GLOW_PLUME, 64, 71)));

	gen_put(root, "korvane/common/rock.prm", prm_write({wg_rocket()}));
	gen_put(root, "korvane/common/mine.prm", prm_write({wg_mine()}));
	gen_put(root, "korvane/common/miss.prm", prm_write({wg_missile()}));
	gen_put(root, "korvane/common/shld.prm", prm_write({wg_shield()}));
	gen_put(root, "korvane/common/ebolt.prm", prm_write({wg_ebolt()}));
}

// Particles -----------------------------------------------------------------

// effects.cmp by particle type: 0 sparks of a hit, 1 explosion, 2 trail
// smoke, 3 electric, 4 flash, 5 small sparks, 6 burning debris, 7 scrape
// streaks.
static const int wg_effect_kinds[8] = {
	WG_GLOW_SPARK, WG_GLOW_FIREBALL, WG_GLOW_SMOKE, WG_GLOW_ELECTRIC, WG_GLOW_FLASH, WG_GLOW_STAR, WG_GLOW_DEBRIS, WG_GLOW_STREAK,
};

// The enhanced spawns' own pictures, effects.cmp.6.tim to .12.tim, for the
// types 1, 2, 3, 4, 5, 7 and 8. Files 6 and 7 also stand in for the
// archive's entries 6 and 7 in the enhanced version.
static const int wg_enhanced_kinds[7] = {
	WG_GLOW_FIREBALL, WG_GLOW_SMOKE, WG_GLOW_ELECTRIC, WG_GLOW_FLASH, WG_GLOW_STAR, WG_GLOW_STREAK, WG_GLOW_RING,
};

static void gen_particle_files(const std::string &root) {
	std::vector<bytes_t> effects;
	for (uint32_t i = 0; i < 8; i++) {
		effects.push_back(wg_tim(wg_glow(wg_effect_kinds[i], 32, 60 + i)));
	}
	gen_put(root, "korvane/common/effects.cmp", cmp_write(effects));
	for (uint32_t i = 0; i < 6; i++) {
		gen_put(root, GEN_HD_DIR "effects.cmp." + std::to_string(i) + ".tim", wg_tim(wg_glow(wg_effect_kinds[i], 64, 60 + i)));
	}
	for (uint32_t i = 0; i < 7; i++) {
		gen_put(root, GEN_HD_DIR "effects.cmp." + std::to_string(6 + i) + ".tim", wg_tim(wg_glow(wg_enhanced_kinds[i], 64, 80 + i)));
	}
}

// The rescue droid ------------------------------------------------------------

// rescu.cmp; 2, 3 and 6 have HD pictures.
enum {
	WG_DROID_LIVERY = 0,
	WG_DROID_UNDERSIDE = 1,
	WG_DROID_CHEVRONS = 2,
	WG_DROID_GLASS = 3,
	WG_DROID_GRILLE = 4,
	WG_DROID_CLAW = 5,
	WG_DROID_LAMP = 6,
};

// A box between two corners, textured, each face shaded by the light.
static void wg_box(wg_mesh_t &m, wg_v3 lo, wg_v3 hi, uint16_t texture, wg_rgb_t colour) {
	uint16_t v[8];
	for (int i = 0; i < 8; i++) {
		v[i] = m.vertex({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
	}
	static constexpr int faces[6][4] = {{0, 1, 4, 5}, {2, 3, 6, 7}, {0, 2, 4, 6}, {1, 3, 5, 7}, {0, 1, 2, 3}, {4, 5, 6, 7}};
	static constexpr double outs[6][3] = {{0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 0, 1}};
	for (int f = 0; f < 6; f++) {
		wg_v3 out = {outs[f][0], outs[f][1], outs[f][2]};
		wg_rgb_t c = wg_shade(colour, wg_light(out));
		const int *k = faces[f];
		m.polygon(WG_GT4, {{v[k[0]], 0, 0, c}, {v[k[1]], 31, 0, c}, {v[k[2]], 0, 31, c}, {v[k[3]], 31, 31, c}}, texture, out);
	}
}

// A flat square lamp facing `out`, centred on p.
static void wg_lamp_quad(wg_mesh_t &m, wg_v3 p, wg_v3 a, wg_v3 b, wg_v3 out, wg_rgb_t colour) {
	uint16_t v0 = m.vertex(p - a - b), v1 = m.vertex(p + a - b), v2 = m.vertex(p - a + b), v3 = m.vertex(p + a + b);
	m.polygon(WG_GT4, {{v0, 0, 0, colour}, {v1, 31, 0, colour}, {v2, 0, 31, colour}, {v3, 31, 31, colour}}, WG_DROID_LAMP, out);
}

// A tow craft: a broad hull in rescue yellow with a glazed cab at the
// front, four engine pods glowing blue underneath and a pair of tow claws
// reaching down to where the carried ship hangs. Its first ten polygons are
// its lamps, which the game pulses: two green beacons on top, the four
// engine glows and four red corner lights.
static prm_write_object_t wg_droid(void) {
	wg_mesh_t m("rescu");
	wg_rgb_t lamp = {128, 128, 128};
	wg_lamp_quad(m, {-120, -92, -120}, {30, 0, 0}, {0, 0, 30}, {0, -1, 0}, lamp);
	wg_lamp_quad(m, {120, -92, -120}, {30, 0, 0}, {0, 0, 30}, {0, -1, 0}, lamp);
	static constexpr double pods[4][2] = {{-330, 300}, {330, 300}, {-330, -300}, {330, -300}};
	for (const double *p : pods) {
		wg_lamp_quad(m, {p[0], 81, p[1]}, {55, 0, 0}, {0, 0, 55}, {0, 1, 0}, lamp);
	}
	static constexpr double corners[4][2] = {{-250, 452}, {250, 452}, {-250, -452}, {250, -452}};
	for (const double *c : corners) {
		wg_lamp_quad(m, {c[0], -20, c[1]}, {22, 0, 0}, {0, 22, 0}, {0, 0, c[1]}, lamp);
	}

	// Hull, cab and the chevron band over the top.
	wg_box(m, {-260, -90, -450}, {260, 60, 450}, WG_DROID_LIVERY, {200, 170, 70});
	wg_box(m, {-160, -170, 180}, {160, -90, 400}, WG_DROID_GLASS, {128, 128, 140});
	wg_box(m, {-262, -92, -60}, {262, -40, 60}, WG_DROID_CHEVRONS, {150, 150, 150});
	wg_box(m, {-200, 60, -380}, {200, 90, 380}, WG_DROID_UNDERSIDE, {110, 110, 115});
	// Engine pods on short pylons.
	for (const double *p : pods) {
		double side = p[0] > 0 ? 1 : -1;
		wg_box(m, {side * 255 - 5, -40, p[1] - 30}, {side * 275 + 5, 20, p[1] + 30}, WG_DROID_CLAW, {120, 120, 128});
		wg_box(m, {p[0] - 60, -50, p[1] - 90}, {p[0] + 60, 80, p[1] + 90}, WG_DROID_GRILLE, {150, 140, 120});
	}
	// Tow claws: a beam across under the hull, two arms down and hooks
	// turned inward.
	wg_box(m, {-230, 90, -30}, {230, 130, 30}, WG_DROID_CLAW, {140, 140, 150});
	for (double side : {-1.0, 1.0}) {
		wg_box(m, {side * 210 - 20, 130, -25}, {side * 210 + 20, 290, 25}, WG_DROID_CLAW, {140, 140, 150});
		double inner = side * 210 - side * 80;
		wg_box(m, {fmin(side * 210, inner) - 10, 270, -30}, {fmax(side * 210, inner) + 10, 300, 30}, WG_DROID_CHEVRONS, {150, 150, 150});
	}
	return m.o;
}

static void gen_droid_files(const std::string &root) {
	std::vector<wg_image_t> pictures = {
		wg_plating(32, {0.95f, 0.72f, 0.18f, 1}, 16, 50, false),
		wg_plating(32, {0.42f, 0.42f, 0.45f, 1}, 8, 51, false),
		wg_stripes(32, {0.95f, 0.75f, 0.1f, 1}, {0.1f, 0.1f, 0.1f, 1}, 52),
		wg_glass(32, false),
		wg_grille(32),
		wg_plating(32, {0.6f, 0.62f, 0.66f, 1}, 32, 55, false),
		wg_lamp(32),
	};
	std::vector<bytes_t> entries;
	for (const wg_image_t &p : pictures) {
		entries.push_back(wg_tim(p));
	}
	gen_put(root, "korvane/common/rescu.cmp", cmp_write(entries));
	gen_put(root, GEN_HD_DIR "rescu.cmp.2tazmorn_HD.tim", wg_tim_reflowed(wg_stripes(32, {1.0f, 0.8f, 0.15f, 1}, {0.06f, 0.06f, 0.08f, 1}, 152)));
	gen_put(root, GEN_HD_DIR "rescu.cmp.3tazmorn_HD.tim", wg_tim_reflowed(wg_glass(32, true)));
	gen_put(root, GEN_HD_DIR "rescu.cmp.6tazmorn_HD.tim", wg_tim_reflowed(wg_lamp(32)));
	gen_put(root, "korvane/common/rescu.prm", prm_write({wg_droid()}));
}

void gen_weapons(const std::string &root) {
	gen_weapon_files(root);
	gen_particle_files(root);
	gen_droid_files(root);
}
