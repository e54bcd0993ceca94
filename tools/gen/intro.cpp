// The intro movies: the game's eight ships racing over one of its circuits
// under a synthwave sunset, ending on the name KORVANE formed on screen,
// with a cut of the intro theme and the ships' whooshes as sound. The
// frames are drawn here by a small software rasteriser (the ships' own
// models and liveries, the circuit's own track files) and handed as raw
// pictures and samples to ffmpeg, which writes MPEG-1 system streams with
// layer II sound at 44100 Hz. Bit-exact flags, one encoder thread and
// pictures converted here keep the bytes the same on every run.
//
// The original movie is 320 x 240; the remastered one is the same sequence
// at 640 x 480 with the HD liveries, light trails, finer grids and glow; the
// remake is a cut of its own at 848 x 480 over a circuit of the second set.

#include <math.h>
#include <signal.h>
#include <stdio.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gen/canvas.h"
#include "gen/gen.h"
#include "libs/zea/zea.h"

#define INTRO_RATE 44100
#define INTRO_FPS 25
// The intro theme's bar (four beats at 100 a minute): shots cut on bars.
#define INTRO_BAR 2.4
#define INTRO_SHIPS 8
#define INTRO_SS 2          // samples per pixel across and down
#define INTRO_NEAR 40.0f
#define INTRO_WORKERS_MAX 4

// Vectors ----------------------------------------------------------------------

typedef struct {
	float x, y, z;
} intro_vec_t;

static intro_vec_t iv(float x, float y, float z) {
	return intro_vec_t{x, y, z};
}
static intro_vec_t iv_add(intro_vec_t a, intro_vec_t b) {
	return iv(a.x + b.x, a.y + b.y, a.z + b.z);
}
static intro_vec_t iv_sub(intro_vec_t a, intro_vec_t b) {
	return iv(a.x - b.x, a.y - b.y, a.z - b.z);
}
static intro_vec_t iv_mul(intro_vec_t a, float f) {
	return iv(a.x * f, a.y * f, a.z * f);
}
static float iv_dot(intro_vec_t a, intro_vec_t b) {
	return a.x * b.x + a.y * b.y + a.z * b.z;
}
static intro_vec_t iv_cross(intro_vec_t a, intro_vec_t b) {
	return iv(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
static intro_vec_t iv_norm(intro_vec_t a) {
	float l = sqrtf(iv_dot(a, a));
	return l > 0 ? iv_mul(a, 1.0f / l) : a;
}
static intro_vec_t iv_lerp(intro_vec_t a, intro_vec_t b, float t) {
	return iv_add(a, iv_mul(iv_sub(b, a), t));
}

static float intro_clamp(float v, float lo, float hi) {
	return v < lo ? lo : v > hi ? hi : v;
}
static float intro_smooth(float t) {
	t = intro_clamp(t, 0, 1);
	return t * t * (3 - 2 * t);
}
// 0 before a, 1 after b, smooth between.
static float intro_ramp(float t, float a, float b) {
	return intro_smooth((t - a) / (b - a));
}

static float intro_max(float a, float b) {
	return a > b ? a : b;
}
static float intro_min(float a, float b) {
	return a < b ? a : b;
}
// A bell of q = (distance / radius) squared, like exp(-q) but cheap and
// reaching 0 at q = 4.
static float intro_bell(float q) {
	float k = 1.0f - q * 0.25f;
	return k > 0 ? k * k * k : 0;
}

static uint32_t intro_hash(uint32_t x) {
	x ^= x >> 16;
	x *= 0x7feb352du;
	x ^= x >> 15;
	x *= 0x846ca68bu;
	x ^= x >> 16;
	return x;
}
static float intro_hash01(uint32_t x) {
	return (float)(intro_hash(x) & 0xffffff) / 16777216.0f;
}

// The circuit ----------------------------------------------------------------------

#define INTRO_FACE_TRACK 0x01
#define INTRO_FACE_PADS 0x0a
#define INTRO_FACE_SPEED 0x20
#define INTRO_TEXTURE_START_LINE 1

typedef struct {
	intro_vec_t v[4];
	intro_vec_t normal;
	uint8_t texture, flags;
	int section;  // ring position, -1 off the ring
} intro_face_t;

typedef struct {
	std::vector<intro_face_t> faces;
	std::vector<intro_vec_t> centre;  // the ring's sections in order
	std::vector<intro_vec_t> up;      // their road's normal, towards the sky
	float ground;                     // y of the plane far below the road
	int start;                        // ring position of the start line
} intro_circuit_t;

static bytes_t intro_read(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	return bytes_t(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

static int32_t intro_be32(const bytes_t &b, size_t at) {
	return (int32_t)((uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 | b[at + 3]);
}

static int16_t intro_be16(const bytes_t &b, size_t at) {
	return (int16_t)(b[at] << 8 | b[at + 1]);
}

// Reads the ring of sections and every face from the circuit's files.
static intro_circuit_t intro_circuit_read(const std::string &folder) {
	intro_circuit_t c = {};
	bytes_t trv = intro_read(folder + "track.trv"), trf = intro_read(folder + "track.trf"), trs = intro_read(folder + "track.trs");
	size_t vertices = trv.size() / 16, faces = trf.size() / 20, sections = trs.size() / 156;
	if (vertices == 0 || faces == 0 || sections < 8) {
		writer_fail("the intro needs the track files of %s", folder.c_str());
	}
	std::vector<int> ring_of_face(faces, -1);
	int32_t s = 0;
	for (size_t n = 0; n < sections; n++) {
		size_t at = (size_t)s * 156;
		c.centre.push_back(iv((float)intro_be32(trs, at + 12), (float)intro_be32(trs, at + 16), (float)intro_be32(trs, at + 20)));
		int first = intro_be16(trs, at + 142), count = intro_be16(trs, at + 144);
		intro_vec_t up = iv(0, 0, 0);
		for (int f = first; f >= 0 && f < first + count && (size_t)f < faces; f++) {
			ring_of_face[(size_t)f] = (int)n;
			if (trf[(size_t)f * 20 + 15] & INTRO_FACE_TRACK) {
				up = iv_add(up, iv(intro_be16(trf, (size_t)f * 20 + 8), intro_be16(trf, (size_t)f * 20 + 10),
					intro_be16(trf, (size_t)f * 20 + 12)));
			}
		}
		up = iv_norm(up);
		c.up.push_back(up.y < -0.1f ? up : iv(0, -1, 0));
		s = intro_be32(trs, at + 8);
		if (s <= 0 || (size_t)s >= sections) {
			break;
		}
	}
	float lowest = -1e30f;
	c.start = 0;
	for (size_t f = 0; f < faces; f++) {
		intro_face_t face = {};
		size_t at = f * 20;
		bool inside = true;
		for (int k = 0; k < 4; k++) {
			int16_t v = intro_be16(trf, at + (size_t)k * 2);
			if (v < 0 || (size_t)v >= vertices) {
				inside = false;
				break;
			}
			face.v[k] = iv((float)intro_be32(trv, (size_t)v * 16), (float)intro_be32(trv, (size_t)v * 16 + 4),
				(float)intro_be32(trv, (size_t)v * 16 + 8));
			lowest = intro_max(lowest, face.v[k].y);
		}
		if (!inside) {
			continue;
		}
		face.normal = iv_norm(iv(intro_be16(trf, at + 8), intro_be16(trf, at + 10), intro_be16(trf, at + 12)));
		face.texture = trf[at + 14];
		face.flags = trf[at + 15];
		face.section = ring_of_face[f];
		if ((face.flags & INTRO_FACE_TRACK) && face.texture == INTRO_TEXTURE_START_LINE && face.section >= 0) {
			c.start = face.section;
		}
		c.faces.push_back(face);
	}
	c.ground = lowest + 2600;
	return c;
}

// A point of the ring at s sections from its first (Catmull-Rom through the
// centres), and the road's frame there.
typedef struct {
	intro_vec_t pos, fwd, right, up;
} intro_frame_t;

static intro_vec_t intro_ring_point(const intro_circuit_t &c, float s) {
	int n = (int)c.centre.size();
	float fl = floorf(s);
	float t = s - fl;
	int i = (((int)fl % n) + n) % n;
	const intro_vec_t &p0 = c.centre[(size_t)((i + n - 1) % n)], &p1 = c.centre[(size_t)i];
	const intro_vec_t &p2 = c.centre[(size_t)((i + 1) % n)], &p3 = c.centre[(size_t)((i + 2) % n)];
	float t2 = t * t, t3 = t2 * t;
	intro_vec_t r = iv_mul(p1, 2);
	r = iv_add(r, iv_mul(iv_sub(p2, p0), t));
	r = iv_add(r, iv_mul(iv_add(iv_sub(iv_add(iv_mul(p0, 2), iv_mul(p2, 4)), iv_mul(p1, 5)), iv_mul(p3, -1)), t2));
	r = iv_add(r, iv_mul(iv_add(iv_sub(iv_mul(p1, 3), iv_mul(p2, 3)), iv_sub(p3, p0)), t3));
	return iv_mul(r, 0.5f);
}

static intro_frame_t intro_ring_frame(const intro_circuit_t &c, float s) {
	int n = (int)c.centre.size();
	intro_frame_t f;
	f.pos = intro_ring_point(c, s);
	f.fwd = iv_norm(iv_sub(intro_ring_point(c, s + 0.5f), intro_ring_point(c, s - 0.5f)));
	float fl = floorf(s);
	int i = (((int)fl % n) + n) % n;
	intro_vec_t up = iv_norm(iv_lerp(c.up[(size_t)i], c.up[(size_t)((i + 1) % n)], s - fl));
	f.right = iv_norm(iv_cross(f.fwd, up));
	f.up = iv_cross(f.right, f.fwd);
	return f;
}

// The ships --------------------------------------------------------------------------

#define INTRO_TEX_LIVERY 0
#define INTRO_TEX_GLOW 8
#define INTRO_TEX_GLASS 9
#define INTRO_EXHAUST 0x2  // the engines' flame triangles

typedef struct {
	prm_write_object_t model;
	std::vector<uint16_t> livery;
} intro_ship_t;

// Where ship k flies at movie time t: its distance along the ring in
// sections and its offset across the road. All wait on the grid, in pairs,
// until the start; then each pulls away at its own pace, weaving a little.
typedef struct {
	float s;
	float across;
	float hover;
} intro_flight_t;

typedef struct {
	float start_time;  // seconds of movie time
	float grid_s;      // ring position of the grid's front row
	float speed;       // sections a second at full pace
} intro_race_t;

static intro_flight_t intro_flight(const intro_race_t &race, int k, float t) {
	float pace = race.speed * (1.0f + 0.035f * (float)((k * 5) % 8) / 7.0f - 0.02f * (float)(k % 3));
	float accel = pace / 2.2f;
	float go = t - race.start_time - 0.08f * (float)k;
	float d = 0;
	if (go > 0) {
		float ramp = pace / accel;
		d = go < ramp ? 0.5f * accel * go * go : 0.5f * accel * ramp * ramp + pace * (go - ramp);
	}
	intro_flight_t f;
	f.s = race.grid_s - 2.2f * (float)(k / 2) + d;
	float side = (k % 2) ? 1.0f : -1.0f;
	float weave = go > 0 ? intro_smooth(go / 2.0f) : 0.0f;
	f.across = side * 560.0f * (1.0f - 0.5f * weave) + weave * 640.0f * sinf(0.9f * t + (float)k * 1.7f);
	f.hover = 170.0f + 24.0f * sinf(2.6f * t + (float)k);
	return f;
}

// A ship's frame over the road: along the ring, banked into the bends.
static intro_frame_t intro_ship_frame(const intro_circuit_t &c, const intro_flight_t &f) {
	intro_frame_t r = intro_ring_frame(c, f.s);
	intro_frame_t ahead = intro_ring_frame(c, f.s + 3.0f);
	float turn = iv_dot(iv_sub(ahead.fwd, r.fwd), r.right);
	float bank = intro_clamp(turn * 2.2f, -0.6f, 0.6f);
	intro_vec_t right = iv_add(iv_mul(r.right, cosf(bank)), iv_mul(r.up, -sinf(bank)));
	intro_vec_t up = iv_cross(right, r.fwd);
	r.pos = iv_add(iv_add(r.pos, iv_mul(r.right, f.across)), iv_mul(r.up, f.hover));
	r.right = right;
	r.up = up;
	return r;
}

// Looks ------------------------------------------------------------------------------

typedef struct {
	float r, g, b;
} intro_rgb_t;

static intro_rgb_t ic(int r, int g, int b) {
	return intro_rgb_t{r / 255.0f, g / 255.0f, b / 255.0f};
}
static intro_rgb_t ic_mix(intro_rgb_t a, intro_rgb_t b, float t) {
	return intro_rgb_t{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
static intro_rgb_t ic_mul(intro_rgb_t a, float f) {
	return intro_rgb_t{a.r * f, a.g * f, a.b * f};
}

typedef struct {
	intro_rgb_t zenith, sky, horizon;  // sky from top to the horizon's glow
	intro_rgb_t sun_top, sun_bottom;
	intro_rgb_t grid, ground;
	intro_rgb_t edge, wall, road, road_grid;
	intro_rgb_t mountains, rim;
	intro_rgb_t title_top, title_bottom, title_glow;
	float sun_azimuth;                 // radians, world yaw of the sun
} intro_palette_t;

// The menus' sunset: deep purple sky, orange horizon, magenta grid.
static const intro_palette_t intro_sunset = {
	ic(8, 3, 22), ic(60, 22, 92), ic(255, 120, 60),
	ic(255, 236, 120), ic(255, 60, 150),
	ic(255, 70, 200), ic(14, 4, 24),
	ic(255, 60, 200), ic(60, 220, 255), ic(14, 12, 30), ic(90, 40, 160),
	ic(26, 8, 44), ic(255, 120, 200),
	ic(255, 255, 255), ic(255, 140, 40), ic(255, 90, 40),
	0.35f,
};

// The plain title's night: deep blue sky over a cyan horizon.
static const intro_palette_t intro_night = {
	ic(2, 4, 16), ic(20, 40, 110), ic(60, 170, 255),
	ic(255, 250, 210), ic(255, 90, 170),
	ic(60, 200, 255), ic(2, 6, 18),
	ic(60, 220, 255), ic(255, 80, 200), ic(10, 14, 30), ic(40, 90, 200),
	ic(6, 12, 34), ic(120, 220, 255),
	ic(255, 255, 255), ic(40, 200, 255), ic(40, 140, 255),
	-0.5f,
};

// The picture being drawn ------------------------------------------------------------

typedef struct {
	intro_vec_t pos, right, down, fwd;
	float focal;  // pixels of the supersampled picture
} intro_camera_t;

typedef struct {
	int w, h;  // supersampled
	std::vector<float> rgb;
	std::vector<float> depth;
	std::vector<float> back;  // the background alone, for the haze
} intro_canvas_t;

static intro_camera_t intro_look(intro_vec_t from, intro_vec_t at, intro_vec_t up, float focal) {
	intro_camera_t c;
	c.pos = from;
	c.fwd = iv_norm(iv_sub(at, from));
	c.right = iv_norm(iv_cross(c.fwd, up));
	c.down = iv_cross(c.fwd, c.right);
	c.focal = focal;
	return c;
}

// A camera rolled by angle about its view axis.
static intro_camera_t intro_roll(intro_camera_t c, float angle) {
	intro_vec_t r = iv_add(iv_mul(c.right, cosf(angle)), iv_mul(c.down, sinf(angle)));
	c.down = iv_cross(c.fwd, r);
	c.right = r;
	return c;
}

static intro_vec_t intro_view(const intro_camera_t &cam, intro_vec_t p) {
	intro_vec_t d = iv_sub(p, cam.pos);
	return iv(iv_dot(d, cam.right), iv_dot(d, cam.down), iv_dot(d, cam.fwd));
}

// Settings of one movie.
typedef struct {
	const char *name;
	int w, h;
	bool hd;              // HD liveries, trails, finer grids, glow
	bool remake;
	const char *circuit;  // folder
	const intro_palette_t *look;
	double music_from;    // seconds into the intro theme
	double seconds;
	const char *video_rate;
	const char *audio_rate;
} intro_movie_t;

// Background: sky, stars, sun, mountains and the grid far below, for each
// pixel of the final size from the direction it looks in.
static void intro_background(intro_canvas_t &cv, const intro_camera_t &cam, const intro_movie_t &m, const intro_circuit_t &circuit,
	float time) {
	const intro_palette_t &p = *m.look;
	int W = cv.w / INTRO_SS, H = cv.h / INTRO_SS;
	float focal = cam.focal / INTRO_SS;
	intro_vec_t sun = iv_norm(iv(sinf(p.sun_azimuth), -0.075f, cosf(p.sun_azimuth)));
	const float sun_radius = 0.2f;
	float star_cells = m.hd ? 60.0f : 36.0f;
	for (int y = 0; y < H; y++) {
		for (int x = 0; x < W; x++) {
			float sx = (x + 0.5f - W * 0.5f) / focal, sy = (y + 0.5f - H * 0.5f) / focal;
			intro_vec_t d = iv_norm(iv_add(cam.fwd, iv_add(iv_mul(cam.right, sx), iv_mul(cam.down, sy))));
			float el = -d.y;  // up is negative y
			intro_rgb_t col;
			if (el > 0) {
				float t = intro_clamp(1.0f - el * 2.2f, 0, 1);
				t = t * t * t;
				col = ic_mix(ic_mix(p.zenith, p.sky, intro_clamp(1.0f - el * 1.4f, 0, 1)), p.horizon, t * 0.85f);
				// Stars, fading towards the horizon's glow: at most one in each
				// cell of a grid over the directions, placed in it at random.
				float gx = d.x * star_cells, gy = d.y * star_cells, gz = d.z * star_cells;
				int cx = (int)floorf(gx), cy = (int)floorf(gy), cz = (int)floorf(gz);
				uint32_t h = (uint32_t)cx * 73856093u ^ (uint32_t)cy * 19349663u ^ (uint32_t)cz * 83492791u;
				if (intro_hash01(h) < 0.12f) {
					intro_vec_t star = iv(cx + 0.2f + 0.6f * intro_hash01(h + 1), cy + 0.2f + 0.6f * intro_hash01(h + 2),
						cz + 0.2f + 0.6f * intro_hash01(h + 3));
					intro_vec_t off = iv_sub(iv(gx, gy, gz), star);
					// Pixels from the star: its offset across the view.
					float along = iv_dot(off, d);
					float r2 = (iv_dot(off, off) - along * along) * (focal / star_cells) * (focal / star_cells);
					float b = intro_hash01(h + 4);
					float twinkle = 0.75f + 0.25f * sinf(time * (2 + 5 * b) + b * 40);
					float s = intro_bell(r2 * 1.6f) * (0.35f + 0.65f * b * b) * twinkle * intro_clamp(el * 8.0f - 0.2f, 0, 1);
					col = ic_mix(col, ic(255, 255, 255), intro_clamp(s, 0, 1));
				}
				// The sun: a striped disc low over the horizon, with a halo.
				intro_vec_t ds = iv_sub(d, sun);
				float dist = sqrtf(iv_dot(ds, ds));
				float halo = expf(-dist * 5.0f) * 0.55f;
				col = ic_mix(col, p.horizon, intro_clamp(halo, 0, 1));
				if (dist < sun_radius) {
					float v_sun = (sun.y - d.y) / sun_radius;  // 1 at the top, -1 at the bottom
					float band = 0.5f - 0.5f * v_sun;
					bool gap = v_sun < 0.15f && fmodf((1.0f - v_sun) * (6.0f + 2.0f * band), 1.0f) < 0.18f + 0.45f * band;
					if (!gap) {
						float edge = intro_clamp((sun_radius - dist) * focal * 0.8f, 0, 1);
						col = ic_mix(col, ic_mix(p.sun_top, p.sun_bottom, band), edge);
					}
				}
				// Mountains along the horizon, with a lit rim.
				float az = el < 0.1f ? atan2f(d.x, d.z) : 0;
				float ridge = 0.028f + 0.03f * fabsf(sinf(az * 3.0f + 1.0f)) * (0.6f + 0.4f * sinf(az * 11.0f)) +
					0.012f * fabsf(sinf(az * 23.0f));
				if (el < ridge) {
					float rim = intro_clamp(1.0f - (ridge - el) * focal * 0.7f, 0, 1);
					col = ic_mix(p.mountains, p.rim, rim * 0.8f);
				}
			} else {
				// The ground plane far below the road, with its grid.
				float t = (circuit.ground - cam.pos.y) / intro_max(d.y, 1e-4f);
				col = p.ground;
				if (t > 0 && t < 4e6f) {
					// Soft lines at least a pixel and a half wide, fading with
					// distance: sharp far lines only shimmer.
					const float cell = 3000.0f;
					float gx = (cam.pos.x + d.x * t) / cell, gz = (cam.pos.z + d.z * t) / cell;
					float foot = t / focal / cell;  // grid cells a pixel covers
					float wline = intro_max(m.hd ? 0.02f : 0.03f, foot * 1.5f);
					float fx = fabsf(gx - floorf(gx + 0.5f)), fz = fabsf(gz - floorf(gz + 0.5f));
					float lx = intro_bell(fx * fx / (wline * wline)), lz = intro_bell(fz * fz / (wline * wline));
					float line = intro_max(lx, lz) * intro_clamp(0.05f / wline, 0, 1) * intro_clamp(1.0f - t / 250000.0f, 0, 1) * 1.4f;
					col = ic_mix(col, p.grid, intro_clamp(line, 0, 1) * 0.85f);
				}
				float haze = intro_clamp(1.0f + el * 6.0f, 0, 1);
				haze = haze * haze * haze;
				haze *= haze;
				col = ic_mix(col, p.horizon, haze * 0.8f);
			}
			for (int j = 0; j < INTRO_SS; j++) {
				for (int i = 0; i < INTRO_SS; i++) {
					size_t at = ((size_t)(y * INTRO_SS + j) * cv.w + (size_t)(x * INTRO_SS + i)) * 3;
					cv.rgb[at] = col.r;
					cv.rgb[at + 1] = col.g;
					cv.rgb[at + 2] = col.b;
				}
			}
		}
	}
	cv.back = cv.rgb;
	std::fill(cv.depth.begin(), cv.depth.end(), 1e30f);
}

// Triangles -------------------------------------------------------------------------------

enum {
	INTRO_MAT_FLAT,     // the colour as it is
	INTRO_MAT_TEXTURE,  // a 64 x 64 livery times the colour
	INTRO_MAT_ROAD,     // the colour with a glowing grid laid on (u along, v across)
	INTRO_MAT_GLASS,    // translucent, over what is behind
	INTRO_MAT_ADD,      // light added to what is behind
};

#define INTRO_ATTRS 5  // r, g, b, u, v

typedef struct {
	intro_vec_t p;  // view space
	float a[INTRO_ATTRS];
} intro_vertex_t;

typedef struct {
	int material;
	const std::vector<uint16_t> *texture;
	float alpha;
	intro_rgb_t grid;
	float fog;  // view distance at which the haze is whole
} intro_paint_t;

static void intro_texel(const std::vector<uint16_t> &tex, int x, int y, float out[3], float f) {
	uint16_t w = tex[(size_t)(y & 63) * 64 + (size_t)(x & 63)];
	out[0] += (float)(w & 31) / 31.0f * f;
	out[1] += (float)((w >> 5) & 31) / 31.0f * f;
	out[2] += (float)((w >> 10) & 31) / 31.0f * f;
}

// Bilinear, clamped to the picture.
static void intro_tex_rgb(const std::vector<uint16_t> &tex, float u, float v, float out[3]) {
	u = intro_clamp(u, 0.5f, 62.5f) - 0.5f;
	v = intro_clamp(v, 0.5f, 62.5f) - 0.5f;
	int x = (int)u, y = (int)v;
	float fx = u - x, fy = v - y;
	out[0] = out[1] = out[2] = 0;
	intro_texel(tex, x, y, out, (1 - fx) * (1 - fy));
	intro_texel(tex, x + 1, y, out, fx * (1 - fy));
	intro_texel(tex, x, y + 1, out, (1 - fx) * fy);
	intro_texel(tex, x + 1, y + 1, out, fx * fy);
}

static void intro_raster(intro_canvas_t &cv, const intro_camera_t &cam, const intro_vertex_t *v, const intro_paint_t &paint) {
	float cx = cv.w * 0.5f, cy = cv.h * 0.5f;
	float sx[3], sy[3], iz[3];
	for (int i = 0; i < 3; i++) {
		iz[i] = 1.0f / v[i].p.z;
		sx[i] = cx + v[i].p.x * cam.focal * iz[i];
		sy[i] = cy + v[i].p.y * cam.focal * iz[i];
	}
	float area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
	if (fabsf(area) < 1e-6f) {
		return;
	}
	int y0 = (int)intro_max(0, floorf(intro_min(sy[0], intro_min(sy[1], sy[2]))));
	int y1 = (int)intro_min((float)cv.h - 1, ceilf(intro_max(sy[0], intro_max(sy[1], sy[2]))));
	float inv_area = 1.0f / area;
	// Barycentric weights are linear on the screen: l = a x + b y + c.
	float la[3], lb[3], lc[3];
	for (int i = 0; i < 3; i++) {
		int j = (i + 1) % 3, k = (i + 2) % 3;
		la[i] = (sy[j] - sy[k]) * inv_area;
		lb[i] = (sx[k] - sx[j]) * inv_area;
		lc[i] = (sx[j] * sy[k] - sx[k] * sy[j]) * inv_area;
	}
	// Every value drawn is a plane over the screen, divided by the one of 1/z.
	const int n = INTRO_ATTRS + 1;
	float pa[n], pb[n], pc[n];
	for (int k = 0; k < n; k++) {
		float q[3];
		for (int i = 0; i < 3; i++) {
			q[i] = k == 0 ? iz[i] : v[i].a[k - 1] * iz[i];
		}
		pa[k] = q[0] * la[0] + q[1] * la[1] + q[2] * la[2];
		pb[k] = q[0] * lb[0] + q[1] * lb[1] + q[2] * lb[2];
		pc[k] = q[0] * lc[0] + q[1] * lc[1] + q[2] * lc[2];
	}
	for (int y = y0; y <= y1; y++) {
		float py = y + 0.5f;
		// The span of the row inside all three edges.
		float xl = 0, xr = (float)cv.w;
		bool empty = false;
		for (int i = 0; i < 3 && !empty; i++) {
			float b = lb[i] * py + lc[i];
			if (fabsf(la[i]) < 1e-12f) {
				empty = b < 0;
			} else if (la[i] > 0) {
				xl = intro_max(xl, -b / la[i]);
			} else {
				xr = intro_min(xr, -b / la[i]);
			}
		}
		if (empty) {
			continue;
		}
		int x0 = (int)intro_max(0, ceilf(xl - 0.5f)), x1 = (int)intro_min((float)cv.w - 1, floorf(xr - 0.5f));
		float row[n];
		for (int k = 0; k < n; k++) {
			row[k] = pb[k] * py + pc[k] + pa[k] * (x0 + 0.5f);
		}
		for (int x = x0; x <= x1; x++) {
			float z = 1.0f / row[0];
			size_t at = (size_t)y * cv.w + x;
			if (row[0] <= 0 || z >= cv.depth[at]) {
				for (int k = 0; k < n; k++) {
					row[k] += pa[k];
				}
				continue;
			}
			float a[INTRO_ATTRS];
			for (int k = 0; k < INTRO_ATTRS; k++) {
				a[k] = row[k + 1] * z;
			}
			for (int k = 0; k < n; k++) {
				row[k] += pa[k];
			}
			float *out = &cv.rgb[at * 3];
			const float *back = &cv.back[at * 3];
			float fog = paint.fog > 0 ? intro_clamp(z / paint.fog, 0, 1) : 0;
			fog = fog * fog;
			float col[3] = {a[0], a[1], a[2]};
			switch (paint.material) {
			case INTRO_MAT_TEXTURE: {
				float t[3];
				intro_tex_rgb(*paint.texture, a[3], a[4], t);
				for (int k = 0; k < 3; k++) {
					col[k] *= t[k];
				}
				break;
			}
			case INTRO_MAT_ROAD: {
				// Lines across every section and along the lanes.
				float fu = fabsf(a[3] - floorf(a[3] + 0.5f)), fv = fabsf(a[4] * 4.0f - floorf(a[4] * 4.0f + 0.5f));
				float width = intro_max(0.035f, z / cam.focal / 250.0f);
				float line = intro_max(intro_bell(fu * fu / (width * width)), intro_bell(fv * fv / (width * width)));
				line *= intro_clamp(0.06f / width, 0, 1) * intro_clamp(1.0f - z / 120000.0f, 0, 1);
				col[0] += paint.grid.r * line;
				col[1] += paint.grid.g * line;
				col[2] += paint.grid.b * line;
				break;
			}
			default:
				break;
			}
			if (paint.material == INTRO_MAT_ADD) {
				for (int k = 0; k < 3; k++) {
					out[k] += col[k] * (1.0f - fog);
				}
				continue;
			}
			if (paint.material == INTRO_MAT_GLASS) {
				for (int k = 0; k < 3; k++) {
					out[k] += (col[k] - out[k]) * paint.alpha * (1.0f - fog);
				}
				continue;
			}
			for (int k = 0; k < 3; k++) {
				out[k] = col[k] + (back[k] - col[k]) * fog;
			}
			cv.depth[at] = z;
		}
	}
}

// A convex polygon in view space, cut at the near plane, as a fan.
static void intro_polygon(intro_canvas_t &cv, const intro_camera_t &cam, const intro_vertex_t *in, int n, const intro_paint_t &paint) {
	intro_vertex_t clipped[8];
	int m = 0;
	for (int i = 0; i < n && m < 7; i++) {
		const intro_vertex_t &a = in[i], &b = in[(i + 1) % n];
		bool ia = a.p.z >= INTRO_NEAR, ib = b.p.z >= INTRO_NEAR;
		if (ia) {
			clipped[m++] = a;
		}
		if (ia != ib) {
			float t = (INTRO_NEAR - a.p.z) / (b.p.z - a.p.z);
			intro_vertex_t c;
			c.p = iv_lerp(a.p, b.p, t);
			for (int k = 0; k < INTRO_ATTRS; k++) {
				c.a[k] = a.a[k] + (b.a[k] - a.a[k]) * t;
			}
			clipped[m++] = c;
		}
	}
	for (int i = 1; i + 1 < m; i++) {
		intro_vertex_t tri[3] = {clipped[0], clipped[i], clipped[i + 1]};
		intro_raster(cv, cam, tri, paint);
	}
}

// A glowing line between two world points, width in world units (at least
// a pixel), hidden where the picture holds something nearer.
static void intro_line(intro_canvas_t &cv, const intro_camera_t &cam, intro_vec_t wa, intro_vec_t wb, float width, intro_rgb_t col,
	float strength) {
	intro_vec_t a = intro_view(cam, wa), b = intro_view(cam, wb);
	if (a.z < INTRO_NEAR && b.z < INTRO_NEAR) {
		return;
	}
	if (a.z < INTRO_NEAR) {
		a = iv_lerp(a, b, (INTRO_NEAR - a.z) / (b.z - a.z));
	} else if (b.z < INTRO_NEAR) {
		b = iv_lerp(b, a, (INTRO_NEAR - b.z) / (a.z - b.z));
	}
	float cx = cv.w * 0.5f, cy = cv.h * 0.5f;
	float ax = cx + a.x * cam.focal / a.z, ay = cy + a.y * cam.focal / a.z;
	float bx = cx + b.x * cam.focal / b.z, by = cy + b.y * cam.focal / b.z;
	// Near the camera a line keeps to a few pixels: a glowing edge, not a bar.
	float rmax = 2.2f * INTRO_SS;
	float ra = intro_clamp(width * cam.focal / a.z, 0.6f * INTRO_SS, rmax), rb = intro_clamp(width * cam.focal / b.z, 0.6f * INTRO_SS, rmax);
	float reach = intro_max(ra, rb) * 2.5f + 1;
	int y0 = (int)intro_max(0, floorf(intro_min(ay, by) - reach)), y1 = (int)intro_min((float)cv.h - 1, ceilf(intro_max(ay, by) + reach));
	float dx = bx - ax, dy = by - ay, len2 = intro_max(dx * dx + dy * dy, 1e-6f);
	float iza = 1.0f / a.z, izb = 1.0f / b.z;
	for (int y = y0; y <= y1; y++) {
		// The part of the row within reach of the segment.
		float py = y + 0.5f;
		float t0 = 0, t1 = 1;
		if (fabsf(dy) > 1e-4f) {
			t0 = (py - reach - ay) / dy;
			t1 = (py + reach - ay) / dy;
			if (t0 > t1) {
				std::swap(t0, t1);
			}
			t0 = intro_max(t0, 0);
			t1 = intro_min(t1, 1);
			if (t0 > t1) {
				continue;
			}
		}
		float xa = ax + dx * t0, xb = ax + dx * t1;
		int x0 = (int)intro_max(0, floorf(intro_min(xa, xb) - reach)), x1 = (int)intro_min((float)cv.w - 1, ceilf(intro_max(xa, xb) + reach));
		for (int x = x0; x <= x1; x++) {
			float px = x + 0.5f - ax, qy = py - ay;
			float t = intro_clamp((px * dx + qy * dy) / len2, 0, 1);
			float ex = px - dx * t, ey = qy - dy * t;
			float d2 = ex * ex + ey * ey;
			float r = ra + (rb - ra) * t;
			if (d2 > (r * 2.5f + 1) * (r * 2.5f + 1)) {
				continue;
			}
			float z = 1.0f / (iza + (izb - iza) * t);
			size_t at = (size_t)y * cv.w + x;
			if (z > cv.depth[at] + 60.0f) {
				continue;
			}
			float d = sqrtf(d2);
			float core = intro_clamp(r + 0.5f - d, 0, 1);
			float halo = intro_bell(d2 / (r * r * 2.0f + 1.0f)) * 0.5f;
			float s = (core + halo) * strength;
			float *out = &cv.rgb[at * 3];
			out[0] += col.r * s;
			out[1] += col.g * s;
			out[2] += col.b * s;
		}
	}
}

// A round glow around a world point, radius in world units.
static void intro_glow(intro_canvas_t &cv, const intro_camera_t &cam, intro_vec_t wp, float radius, intro_rgb_t col, float strength) {
	intro_vec_t p = intro_view(cam, wp);
	if (p.z < INTRO_NEAR) {
		return;
	}
	float cx = cv.w * 0.5f + p.x * cam.focal / p.z, cy = cv.h * 0.5f + p.y * cam.focal / p.z;
	float r = intro_max(radius * cam.focal / p.z, 1.5f);
	int x0 = (int)intro_max(0, cx - r * 3), x1 = (int)intro_min((float)cv.w - 1, cx + r * 3);
	int y0 = (int)intro_max(0, cy - r * 3), y1 = (int)intro_min((float)cv.h - 1, cy + r * 3);
	for (int y = y0; y <= y1; y++) {
		for (int x = x0; x <= x1; x++) {
			size_t at = (size_t)y * cv.w + x;
			if (p.z > cv.depth[at] + radius) {
				continue;
			}
			float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
			float s = intro_bell((dx * dx + dy * dy) / (r * r)) * strength;
			float *out = &cv.rgb[at * 3];
			out[0] += col.r * s;
			out[1] += col.g * s;
			out[2] += col.b * s;
		}
	}
}

// The circuit: road faces with their grid, walls as tinted glass with lit
// edges, pads and speed pads glowing, the start line chequered.
static void intro_draw_circuit(intro_canvas_t &cv, const intro_camera_t &cam, const intro_circuit_t &c, const intro_movie_t &m) {
	const intro_palette_t &p = *m.look;
	float fog = 120000.0f;
	int n = (int)c.centre.size();
	std::vector<const intro_face_t *> walls;
	for (const intro_face_t &f : c.faces) {
		intro_vec_t mid = iv_mul(iv_add(iv_add(f.v[0], f.v[1]), iv_add(f.v[2], f.v[3])), 0.25f);
		intro_vec_t vm = intro_view(cam, mid);
		if (vm.z < -3000 || vm.z > fog * 1.1f) {
			continue;
		}
		if (!(f.flags & INTRO_FACE_TRACK)) {
			walls.push_back(&f);
			continue;
		}
		intro_vec_t centre = f.section >= 0 ? c.centre[(size_t)f.section] : mid;
		intro_vec_t next = f.section >= 0 ? c.centre[(size_t)((f.section + 1) % n)] : iv_add(mid, iv(0, 0, 800));
		intro_vec_t along = iv_sub(next, centre);
		float along_len2 = intro_max(iv_dot(along, along), 1.0f);
		intro_vec_t across = iv_norm(iv_cross(along, iv(0, -1, 0)));
		intro_rgb_t base = p.road;
		intro_rgb_t grid = ic_mul(p.road_grid, m.hd ? 0.5f : 0.6f);
		if (f.flags & INTRO_FACE_PADS) {
			base = ic_mix(p.road, ic(255, 60, 120), 0.55f);
			grid = ic(255, 200, 240);
		} else if (f.flags & INTRO_FACE_SPEED) {
			base = ic_mix(p.road, ic(255, 210, 40), 0.45f);
			grid = ic(255, 255, 180);
		} else if (f.texture == INTRO_TEXTURE_START_LINE) {
			base = ic_mul(p.edge, 0.4f);
			grid = ic(255, 255, 255);
		}
		float light = 0.75f + 0.25f * -f.normal.y;
		intro_vertex_t q[4];
		for (int k = 0; k < 4; k++) {
			q[k].p = intro_view(cam, f.v[k]);
			intro_vec_t rel = iv_sub(f.v[k], centre);
			q[k].a[0] = base.r * light;
			q[k].a[1] = base.g * light;
			q[k].a[2] = base.b * light;
			q[k].a[3] = iv_dot(rel, along) / along_len2 * (f.texture == INTRO_TEXTURE_START_LINE ? 4.0f : 1.0f);
			q[k].a[4] = iv_dot(rel, across) / 2400.0f;
		}
		intro_paint_t paint = {INTRO_MAT_ROAD, nullptr, 1, grid, fog};
		intro_polygon(cv, cam, q, 4, paint);
	}
	// The walls after the road and the ships: see-through.
	for (const intro_face_t *f : walls) {
		intro_vertex_t q[4];
		for (int k = 0; k < 4; k++) {
			q[k].p = intro_view(cam, f->v[k]);
			q[k].a[0] = p.wall.r;
			q[k].a[1] = p.wall.g;
			q[k].a[2] = p.wall.b;
			q[k].a[3] = q[k].a[4] = 0;
		}
		intro_paint_t paint = {INTRO_MAT_GLASS, nullptr, 0.22f, p.wall, fog};
		intro_polygon(cv, cam, q, 4, paint);
	}
	// Lit edges: the top of each wall and where it meets the road.
	for (const intro_face_t *f : walls) {
		intro_vec_t vm = intro_view(cam, f->v[0]);
		float fade = 1.0f - intro_clamp(vm.z / fog, 0, 1);
		intro_line(cv, cam, f->v[1], f->v[2], 22, p.edge, 0.9f * fade);
		intro_line(cv, cam, f->v[0], f->v[3], 16, p.wall, 0.6f * fade);
	}
}

// One ship: its model's faces lit by the sun and the sky, its engines'
// flames and glow, and in the HD movies a light trail behind it.
static void intro_draw_ship(intro_canvas_t &cv, const intro_camera_t &cam, const intro_ship_t &ship, const intro_frame_t &f,
	const intro_movie_t &m, float flame) {
	const intro_palette_t &p = *m.look;
	const prm_write_object_t &o = ship.model;
	intro_vec_t down = iv_mul(f.up, -1);
	auto world = [&](const std::vector<int16_t> &v) {
		return iv_add(f.pos, iv_add(iv_add(iv_mul(f.right, v[0]), iv_mul(down, v[1])), iv_mul(f.fwd, v[2])));
	};
	intro_vec_t sun = iv_norm(iv(sinf(p.sun_azimuth), -0.35f, cosf(p.sun_azimuth)));
	for (const prm_write_primitive_t &prim : o.primitives) {
		int corners = prim.type == 7 || prim.type == 4 ? 4 : 3;
		bool exhaust = prim.flags & INTRO_EXHAUST;
		intro_vec_t w[4];
		for (int k = 0; k < corners; k++) {
			w[k] = world(o.vertices[prim.vertices[k]]);
		}
		if (exhaust) {
			continue;
		}
		intro_vec_t n = iv_norm(iv_cross(iv_sub(w[1], w[0]), iv_sub(w[2], w[0])));
		intro_vec_t to_cam = iv_sub(cam.pos, w[0]);
		if (iv_dot(n, to_cam) < 0) {
			n = iv_mul(n, -1);
		}
		float sun_light = intro_max(0, iv_dot(n, sun));
		float sky_light = intro_max(0, -n.y) * 0.4f;
		intro_rgb_t light = ic_mix(ic(70, 60, 90), ic(255, 255, 255), 0.35f + 0.3f * sky_light);
		light = intro_rgb_t{light.r + p.horizon.r * sun_light * 0.9f, light.g + p.horizon.g * sun_light * 0.9f,
			light.b + p.horizon.b * sun_light * 0.9f};
		intro_paint_t paint = {INTRO_MAT_FLAT, nullptr, 1, p.grid, 0};
		if (prim.type == 6 || prim.type == 2 || prim.type == 4) {
			if (prim.texture == INTRO_TEX_GLASS) {
				paint.material = INTRO_MAT_FLAT;
			} else if (prim.texture == INTRO_TEX_GLOW) {
				paint.material = INTRO_MAT_ADD;
			} else {
				paint.material = INTRO_MAT_TEXTURE;
				paint.texture = &ship.livery;
			}
		}
		intro_vertex_t q[4];
		int order[4] = {0, 1, 3, 2};  // quads are stored as two rows of two
		for (int k = 0; k < corners; k++) {
			int src = corners == 4 ? order[k] : k;
			q[k].p = intro_view(cam, w[src]);
			// Model colours of 128 show the livery as it is.
			intro_rgb_t col = ic_mul(light, prim.colours[src][0] / 128.0f);
			if (prim.texture == INTRO_TEX_GLASS && paint.material == INTRO_MAT_FLAT) {
				col = intro_rgb_t{0.08f + 0.3f * sun_light, 0.16f + 0.25f * sun_light, 0.36f + 0.2f * sun_light};
			}
			if (paint.material == INTRO_MAT_ADD) {
				col = ic(150, 210, 255);
			}
			q[k].a[0] = col.r;
			q[k].a[1] = col.g;
			q[k].a[2] = col.b;
			q[k].a[3] = prim.uv[src][0];
			q[k].a[4] = prim.uv[src][1];
		}
		intro_polygon(cv, cam, q, corners, paint);
	}
	// Engines: a flame back from each exhaust ring and a glow at its nozzle.
	for (const prm_write_primitive_t &prim : o.primitives) {
		if (!(prim.flags & INTRO_EXHAUST) || prim.vertices[0] >= o.vertices.size()) {
			continue;
		}
		intro_vec_t tip = world(o.vertices[prim.vertices[2]]);
		intro_vec_t a = world(o.vertices[prim.vertices[0]]);
		float r = sqrtf(iv_dot(iv_sub(a, tip), iv_sub(a, tip)));
		intro_vec_t end = iv_add(tip, iv_mul(f.fwd, -(200 + 500 * flame)));
		intro_line(cv, cam, tip, end, r * 0.35f, ic(120, 180, 255), 0.25f * flame);
		intro_glow(cv, cam, tip, r * 1.3f, ic(150, 200, 255), 0.18f * (0.5f + flame));
	}
}

// Light trails: a ribbon of glow along the ring behind each engine.
static void intro_draw_trail(intro_canvas_t &cv, const intro_camera_t &cam, const intro_circuit_t &c, const intro_race_t &race, int k,
	float t, intro_rgb_t col) {
	const int steps = 14;
	intro_vec_t prev = iv(0, 0, 0);
	for (int i = 0; i <= steps; i++) {
		float back = t - i * 0.03f;
		intro_flight_t fl = intro_flight(race, k, back);
		intro_frame_t f = intro_ship_frame(c, fl);
		intro_vec_t p = iv_add(iv_add(f.pos, iv_mul(f.fwd, -300)), iv_mul(f.up, 15));
		if (i > 0) {
			float s = 0.35f * (1.0f - (float)i / steps);
			intro_line(cv, cam, prev, p, 40, col, s);
		}
		prev = p;
	}
}

// The title ---------------------------------------------------------------------------------

typedef struct {
	int w, h;
	std::vector<float> alpha;  // the letters' cover, final picture size
	std::vector<float> rim;    // spread a little: the dark rim
	std::vector<float> glow;   // spread and softened
	std::vector<float> sub;    // the line beneath
	std::vector<float> letter_cx;  // each letter's centre and ends: the remake
	std::vector<float> letter_x0, letter_x1;  // drops them in one by one
	float top, cap;
	std::vector<float> dots;   // x, y, start x, start y, delay per particle
} intro_title_t;

// A box blur of radius r across, then down, by running sums.
static std::vector<float> intro_blur(const std::vector<float> &in, int w, int h, int r) {
	std::vector<float> tmp(in.size()), out(in.size());
	if (r < 1) {
		return in;
	}
	float norm = 1.0f / (2 * r + 1);
	for (int y = 0; y < h; y++) {
		const float *row = &in[(size_t)y * w];
		float sum = 0;
		for (int k = -r; k <= r; k++) {
			sum += row[std::min(std::max(k, 0), w - 1)];
		}
		for (int x = 0; x < w; x++) {
			tmp[(size_t)y * w + x] = sum * norm;
			sum += row[std::min(x + r + 1, w - 1)] - row[std::max(x - r, 0)];
		}
	}
	for (int x = 0; x < w; x++) {
		float sum = 0;
		for (int k = -r; k <= r; k++) {
			sum += tmp[(size_t)std::min(std::max(k, 0), h - 1) * w + x];
		}
		for (int y = 0; y < h; y++) {
			out[(size_t)y * w + x] = sum * norm;
			sum += tmp[(size_t)std::min(y + r + 1, h - 1) * w + x] - tmp[(size_t)std::max(y - r, 0) * w + x];
		}
	}
	return out;
}

static std::vector<float> intro_cover(const menus_canvas_t &c) {
	std::vector<float> a((size_t)c.w * c.h);
	for (size_t i = 0; i < a.size(); i++) {
		a[i] = c.px[i * 4 + 3];
	}
	return a;
}

static intro_title_t intro_title_make(const intro_movie_t &m) {
	intro_title_t t;
	t.w = m.w;
	t.h = m.h;
	const std::string name = "KORVANE";
	// As large as fits in most of the width.
	t.cap = m.h * 0.2f;
	float width = 0;
	for (int pass = 0; pass < 2; pass++) {
		width = 0;
		for (char ch : name) {
			width += text_width(std::string(1, ch), t.cap) + t.cap * 0.06f;
		}
		width -= t.cap * 0.06f;
		if (pass == 0) {
			t.cap = intro_min(t.cap, t.cap * m.w * 0.84f / width);
		}
	}
	float spacing = t.cap * 0.06f;
	t.top = m.h * 0.4f - t.cap * 0.5f;
	float x = (m.w - width) / 2;
	menus_canvas_t c = canvas_new(m.w, m.h);
	for (char ch : name) {
		float x1 = canvas_text(c, std::string(1, ch), x, t.top, t.cap, rgb(255, 255, 255));
		t.letter_x0.push_back(x);
		t.letter_x1.push_back(x1);
		t.letter_cx.push_back((x + x1) / 2);
		x = x1 + spacing;
	}
	t.alpha = intro_cover(c);
	int rr = std::max(1, (int)(t.cap * 0.04f));
	t.rim = intro_blur(t.alpha, m.w, m.h, rr);
	for (float &v : t.rim) {
		v = intro_clamp(v * 3.0f, 0, 1);
	}
	t.glow = intro_blur(intro_blur(t.alpha, m.w, m.h, (int)(t.cap * 0.12f)), m.w, m.h, (int)(t.cap * 0.1f));
	std::string line = m.remake ? "ANTI GRAVITY RACING  3051" : "ANTI GRAVITY RACING";
	float sub_cap = m.h * 0.04f, sub_spacing = sub_cap * 0.35f, sub_width = 0;
	for (char ch : line) {
		sub_width += (ch == ' ' ? sub_cap * 0.4f : text_width(std::string(1, ch), sub_cap)) + sub_spacing;
	}
	menus_canvas_t s = canvas_new(m.w, m.h);
	float sx = (m.w - sub_width) / 2;
	for (char ch : line) {
		sx = canvas_text(s, std::string(1, ch), sx, t.top + t.cap * 1.35f, sub_cap, rgb(255, 255, 255)) + sub_spacing;
	}
	t.sub = intro_cover(s);
	// Particles that fly together into the letters.
	int step = std::max(2, m.h / 120);
	uint32_t n = 0;
	for (int y = 0; y < m.h; y += step) {
		for (int xx = 0; xx < m.w; xx += step) {
			if (t.alpha[(size_t)y * m.w + xx] < 0.5f) {
				continue;
			}
			float a = intro_hash01(n * 3 + 1) * 6.2831853f, r = m.w * (0.4f + 0.6f * intro_hash01(n * 3 + 2));
			t.dots.insert(t.dots.end(), {(float)xx, (float)y, m.w * 0.5f + cosf(a) * r, m.h * 0.45f + sinf(a) * r * 0.6f,
				intro_hash01(n * 3 + 3) * 0.35f + (float)xx / m.w * 0.25f});
			n++;
		}
	}
	return t;
}

static void intro_add(std::vector<float> &img, int w, int h, float x, float y, float r, intro_rgb_t col, float s) {
	int x0 = std::max(0, (int)(x - r * 2)), x1 = std::min(w - 1, (int)(x + r * 2));
	int y0 = std::max(0, (int)(y - r * 2)), y1 = std::min(h - 1, (int)(y + r * 2));
	for (int yy = y0; yy <= y1; yy++) {
		for (int xx = x0; xx <= x1; xx++) {
			float dx = xx + 0.5f - x, dy = yy + 0.5f - y;
			float v = intro_bell((dx * dx + dy * dy) / (r * r)) * s;
			float *o = &img[((size_t)yy * w + xx) * 3];
			o[0] += col.r * v;
			o[1] += col.g * v;
			o[2] += col.b * v;
		}
	}
}

// The name over the final picture: particles flying in (form 0 to 1), then
// the chrome letters (solid 0 to 1) with their glow, a shine passing over
// them, and the line beneath (sub 0 to 1). In the remake the letters drop
// in one by one from large (form counts letters).
static void intro_draw_title(std::vector<float> &img, const intro_title_t &t, const intro_movie_t &m, float form, float solid,
	float shine, float sub) {
	const intro_palette_t &p = *m.look;
	int w = t.w, h = t.h;
	if (form <= 0 && solid <= 0 && sub <= 0) {
		return;
	}
	if (!m.remake && form > 0 && solid < 1) {
		float r = std::max(1.0f, h / 200.0f);
		for (size_t i = 0; i + 4 < t.dots.size(); i += 5) {
			float k = intro_smooth((form - t.dots[i + 4]) / 0.45f);
			if (k <= 0) {
				continue;
			}
			float e = 1.0f - (1.0f - k) * (1.0f - k);
			float x = t.dots[i + 2] + (t.dots[i] - t.dots[i + 2]) * e, y = t.dots[i + 3] + (t.dots[i + 1] - t.dots[i + 3]) * e;
			intro_add(img, w, h, x, y, r * (1.5f - 0.5f * e), ic_mix(p.title_glow, ic(255, 255, 255), e), (0.4f + 0.6f * k) * (1 - solid));
		}
	}
	// Which letters show, and how large (the remake's drop-in).
	int letters = (int)t.letter_cx.size();
	for (int y = 0; y < h; y++) {
		float ty = (y - t.top) / t.cap;
		intro_rgb_t fill;
		if (ty < 0.52f) {
			fill = ic_mix(ic(255, 255, 255), p.title_top, intro_clamp(ty, 0, 0.52f) / 0.52f);
			fill = ic_mix(fill, m.look->sky, intro_clamp(ty, 0, 0.52f) * 0.9f);
		} else if (ty < 0.57f) {
			fill = ic(255, 255, 255);
		} else {
			fill = ic_mix(p.title_bottom, ic_mix(p.title_bottom, ic(255, 255, 255), 0.6f), intro_clamp((ty - 0.57f) / 0.43f, 0, 1));
		}
		for (int x = 0; x < w; x++) {
			float a = 0, rim = 0, glow = 0, vis = solid;
			if (m.remake) {
				// Letter i drops in from twice its size over a quarter bar.
				int i = 0;
				while (i + 1 < letters && x >= (t.letter_x1[(size_t)i] + t.letter_x0[(size_t)i + 1]) / 2) {
					i++;
				}
				float k = intro_clamp(form - (float)i, 0, 1);
				if (k <= 0) {
					continue;
				}
				float scale = 1.0f + 1.5f * (1.0f - intro_smooth(k));
				float cx = t.letter_cx[(size_t)i], cy = t.top + t.cap * 0.5f;
				int sx = (int)(cx + (x - cx) / scale), sy = (int)(cy + (y - cy) / scale);
				if (sx < 0 || sy < 0 || sx >= w || sy >= h) {
					continue;
				}
				size_t at = (size_t)sy * w + sx;
				a = t.alpha[at];
				rim = t.rim[at];
				glow = t.glow[at];
				vis = intro_smooth(k * 2.0f);
			} else {
				size_t at = (size_t)y * w + x;
				a = t.alpha[at];
				rim = t.rim[at];
				glow = t.glow[at];
			}
			if (vis <= 0 || (a <= 0 && rim <= 0 && glow <= 0.002f)) {
				continue;
			}
			float *o = &img[((size_t)y * w + x) * 3];
			float g = glow * 1.8f * vis;
			o[0] += p.title_glow.r * g;
			o[1] += p.title_glow.g * g;
			o[2] += p.title_glow.b * g;
			float ra = rim * vis;
			for (int k = 0; k < 3; k++) {
				o[k] += (0.03f - o[k]) * ra;
			}
			intro_rgb_t f = fill;
			float band = (x - (float)w * (shine * 1.6f - 0.3f)) / (float)w + (y - t.top) / (float)w * 0.5f;
			float s = intro_bell(band * band * 400.0f);
			f = ic_mix(f, ic(255, 255, 255), s * 0.9f);
			float fa = a * vis;
			o[0] += (f.r - o[0]) * fa;
			o[1] += (f.g - o[1]) * fa;
			o[2] += (f.b - o[2]) * fa;
		}
	}
	if (sub > 0) {
		for (size_t i = 0; i < t.sub.size(); i++) {
			float a = t.sub[i] * sub;
			if (a <= 0) {
				continue;
			}
			float *o = &img[i * 3];
			intro_rgb_t col = ic_mix(p.title_bottom, ic(255, 255, 255), 0.6f);
			o[0] += (col.r - o[0]) * a;
			o[1] += (col.g - o[1]) * a;
			o[2] += (col.b - o[2]) * a;
		}
	}
}

// The shots ---------------------------------------------------------------------------------

typedef struct {
	const intro_movie_t *movie;
	const intro_circuit_t *circuit;
	const intro_ship_t *ships;
	const intro_title_t *title;
	intro_race_t race;
	int hero;  // the ship the cameras follow
} intro_scene_t;

// Where the camera is at time t (in bars of the music) and what of the
// title shows; each movie is a list of shots.
typedef struct {
	intro_camera_t cam;
	float form, solid, shine, sub;
	float flash;
} intro_shot_t;

static intro_camera_t intro_chase(const intro_scene_t &sc, float t, float back, float high, float side, float focal) {
	intro_flight_t fl = intro_flight(sc.race, sc.hero, t);
	intro_frame_t f = intro_ship_frame(*sc.circuit, fl);
	intro_frame_t road = intro_ring_frame(*sc.circuit, fl.s - back / 800.0f);
	intro_vec_t from = iv_add(iv_add(road.pos, iv_mul(road.up, high)), iv_mul(road.right, fl.across * 0.8f + side));
	intro_vec_t at = iv_add(iv_add(f.pos, iv_mul(f.fwd, 1600)), iv_mul(f.up, 80));
	return intro_look(from, at, road.up, focal);
}

static intro_shot_t intro_shot(const intro_scene_t &sc, float t) {
	const intro_movie_t &m = *sc.movie;
	const intro_circuit_t &c = *sc.circuit;
	float bar = t / (float)INTRO_BAR;
	float focal = m.h * INTRO_SS * 0.95f;
	intro_shot_t s = {};
	intro_frame_t grid = intro_ring_frame(c, sc.race.grid_s);
	if (!m.remake) {
		if (bar < 2) {
			// Stars, then down to the sunset over the circuit.
			float k = intro_smooth(bar / 2.0f);
			intro_frame_t far = intro_ring_frame(c, sc.race.grid_s - 30);
			intro_vec_t from = iv_add(iv_add(far.pos, iv_mul(far.up, 5200 - 2600 * k)), iv_mul(far.fwd, -6000 + 9000 * k));
			intro_vec_t fwd = iv_norm(iv(sinf(m.look->sun_azimuth), 0, cosf(m.look->sun_azimuth)));
			float pitch = 1.1f * (1 - k) - 0.06f;
			intro_vec_t dir = iv_add(iv_mul(fwd, cosf(pitch)), iv(0, -sinf(pitch), 0));
			s.cam = intro_look(from, iv_add(from, dir), iv(0, -1, 0), focal);
		} else if (bar < 4) {
			// The grid from low beside the front row; the ships start.
			float k = (bar - 2) / 2.0f;
			intro_vec_t from = iv_add(iv_add(iv_add(grid.pos, iv_mul(grid.fwd, 1500 - 500 * k)), iv_mul(grid.right, 950)), iv_mul(grid.up, 320));
			intro_vec_t at = iv_add(iv_add(grid.pos, iv_mul(grid.fwd, -2400 + 3400 * k)), iv_mul(grid.up, 150));
			s.cam = intro_look(from, at, grid.up, focal * 1.1f);
		} else if (bar < 6) {
			float k = (bar - 4) / 2.0f;
			s.cam = intro_roll(intro_chase(sc, t, 2000 - 500 * k, 560, 0, focal), 0.04f * sinf(t * 1.3f));
		} else if (bar < 8) {
			// Above the pack, turning about it.
			float k = (bar - 6) / 2.0f;
			intro_flight_t fl = intro_flight(sc.race, sc.hero, t);
			intro_frame_t f = intro_ring_frame(c, fl.s - 1.5f);
			float a = -1.2f + 1.6f * k;
			intro_vec_t from = iv_add(iv_add(f.pos, iv_mul(f.up, 3200 - 1000 * k)),
				iv_add(iv_mul(f.right, 3600 * sinf(a)), iv_mul(f.fwd, -3600 * cosf(a))));
			s.cam = intro_look(from, iv_add(f.pos, iv_mul(f.fwd, 500)), iv(0, -1, 0), focal);
		} else if (bar < 9) {
			// Beside the road as the pack goes by.
			intro_flight_t lead = intro_flight(sc.race, 0, (float)INTRO_BAR * 8.6f);
			intro_frame_t f = intro_ring_frame(c, lead.s);
			// Just above the left wall.
			intro_vec_t from = iv_add(iv_add(f.pos, iv_mul(f.right, -1150)), iv_mul(f.up, 650));
			intro_flight_t hero = intro_flight(sc.race, sc.hero, t);
			intro_frame_t h = intro_ship_frame(c, hero);
			intro_vec_t at = iv_lerp(iv_add(f.pos, iv_mul(f.fwd, -4000)), h.pos, 0.6f);
			s.cam = intro_look(from, at, f.up, focal * 1.2f);
		} else {
			// Behind the pack, rising as they race into the sunset.
			float k = intro_smooth((bar - 9) / 3.0f);
			s.cam = intro_chase(sc, t, 2600 + 1600 * k, 600 + 1400 * k, 0, focal);
			s.form = intro_clamp((bar - 9.1f) / 0.9f, 0, 1);
			s.solid = intro_ramp(bar, 9.85f, 10.05f);
			s.flash = bar >= 10 ? 0.5f * expf(-(bar - 10) * 10.0f) : 0;
			s.shine = intro_clamp((bar - 10.1f) / 1.0f, 0, 1);
			s.sub = intro_ramp(bar, 10.6f, 11.2f);
		}
	} else {
		if (bar < 2) {
			// Round the leader waiting on the grid.
			intro_flight_t fl = intro_flight(sc.race, sc.hero, t);
			intro_frame_t f = intro_ship_frame(c, fl);
			float a = 2.4f - 2.0f * intro_smooth(bar / 2.0f);
			float r = 1500 - 300 * bar;
			intro_vec_t from = iv_add(iv_add(f.pos, iv_mul(f.up, 600 + 100 * bar)), iv_add(iv_mul(f.right, r * sinf(a)), iv_mul(f.fwd, r * cosf(a))));
			s.cam = intro_look(from, iv_add(f.pos, iv_mul(f.fwd, 150)), f.up, focal * 1.15f);
		} else if (bar < 4) {
			// Low behind the leader as the field starts, rolling with it.
			float k = (bar - 2) / 2.0f;
			intro_camera_t cam = intro_chase(sc, t, 1300 + 300 * k, 280, 0, focal * 0.9f);
			intro_flight_t fl = intro_flight(sc.race, sc.hero, t);
			intro_frame_t ahead = intro_ring_frame(c, fl.s + 6);
			intro_frame_t here = intro_ring_frame(c, fl.s);
			s.cam = intro_roll(cam, intro_clamp(iv_dot(iv_sub(ahead.fwd, here.fwd), here.right) * 1.8f, -0.35f, 0.35f));
		} else if (bar < 6) {
			// High over the circuit, sweeping along the pack.
			float k = (bar - 4) / 2.0f;
			intro_flight_t fl = intro_flight(sc.race, sc.hero, t);
			intro_frame_t f = intro_ring_frame(c, fl.s);
			intro_vec_t from = iv_add(iv_add(f.pos, iv_mul(f.up, 9000 - 3000 * k)), iv_add(iv_mul(f.right, 6000), iv_mul(f.fwd, -3000 + 3000 * k)));
			s.cam = intro_look(from, iv_add(f.pos, iv_mul(f.fwd, 3000)), iv(0, -1, 0), focal);
		} else if (bar < 8) {
			// Alongside the pack, at its pace, from its left.
			float k = (bar - 6) / 2.0f;
			intro_flight_t fl = intro_flight(sc.race, 3, t);
			intro_frame_t ship = intro_ship_frame(c, fl);
			intro_frame_t f = intro_ring_frame(c, fl.s + 0.8f - 1.6f * k);
			intro_vec_t from = iv_add(iv_add(f.pos, iv_mul(f.right, -3000)), iv_mul(f.up, 1200));
			s.cam = intro_look(from, iv_add(ship.pos, iv_mul(ship.fwd, 300)), f.up, focal * 1.4f);
		} else {
			// Into the sunset; the name drops in letter by letter on the
			// beats, then the camera climbs away over the circuit.
			float k = intro_smooth((bar - 8) / 5.0f);
			s.cam = intro_chase(sc, t, 2200 + 3000 * k, 500 + 3500 * k, 0, focal);
			s.form = intro_clamp((bar - 8.0f) * 4.0f, 0, 7.5f);
			s.solid = s.form > 0 ? 1 : 0;
			s.flash = bar >= 9.75f ? 0.5f * expf(-(bar - 9.75f) * 10.0f) : 0;
			s.shine = intro_clamp((bar - 10.0f) / 1.2f, 0, 1);
			s.sub = intro_ramp(bar, 10.25f, 10.9f);
		}
	}
	return s;
}

// One whole frame at movie time t, as RGB floats of the final size.
static std::vector<float> intro_render(const intro_scene_t &sc, float t) {
	const intro_movie_t &m = *sc.movie;
	intro_shot_t shot = intro_shot(sc, t);
	// Each worker keeps its canvas from frame to frame.
	static thread_local intro_canvas_t cv;
	cv.w = m.w * INTRO_SS;
	cv.h = m.h * INTRO_SS;
	cv.rgb.resize((size_t)cv.w * cv.h * 3);
	cv.depth.resize((size_t)cv.w * cv.h);
	intro_background(cv, shot.cam, m, *sc.circuit, t);
	intro_draw_circuit(cv, shot.cam, *sc.circuit, m);
	float launched = t - sc.race.start_time;
	float flame = launched < 0 ? 0.25f : intro_clamp(0.25f + launched * 0.8f, 0, 1);
	for (int k = 0; k < INTRO_SHIPS; k++) {
		intro_flight_t fl = intro_flight(sc.race, k, t);
		intro_frame_t f = intro_ship_frame(*sc.circuit, fl);
		if (iv_dot(iv_sub(f.pos, shot.cam.pos), shot.cam.fwd) < -2000) {
			continue;
		}
		intro_draw_ship(cv, shot.cam, sc.ships[k], f, m, flame);
		if (m.hd && launched > 0.3f) {
			intro_draw_trail(cv, shot.cam, *sc.circuit, sc.race, k, t, ic_mul(m.look->edge, intro_clamp(launched - 0.3f, 0, 1)));
		}
	}
	// Down to the final size.
	int w = m.w, h = m.h;
	std::vector<float> img((size_t)w * h * 3, 0.0f);
	const float norm = 1.0f / (INTRO_SS * INTRO_SS);
	for (int y = 0; y < h; y++) {
		for (int x = 0; x < w; x++) {
			float sum[3] = {0, 0, 0};
			for (int j = 0; j < INTRO_SS; j++) {
				for (int i = 0; i < INTRO_SS; i++) {
					const float *p = &cv.rgb[((size_t)(y * INTRO_SS + j) * cv.w + (size_t)(x * INTRO_SS + i)) * 3];
					sum[0] += p[0];
					sum[1] += p[1];
					sum[2] += p[2];
				}
			}
			float *o = &img[((size_t)y * w + x) * 3];
			o[0] = sum[0] * norm;
			o[1] = sum[1] * norm;
			o[2] = sum[2] * norm;
		}
	}
	// Glow: what is brighter than white bleeds into its surroundings.
	if (m.hd) {
		std::vector<float> bright((size_t)w * h);
		for (int ch = 0; ch < 3; ch++) {
			for (size_t i = 0; i < bright.size(); i++) {
				bright[i] = intro_max(0, img[i * 3 + (size_t)ch] - 0.75f);
			}
			std::vector<float> soft = intro_blur(bright, w, h, h / 70);
			for (size_t i = 0; i < bright.size(); i++) {
				img[i * 3 + (size_t)ch] += soft[i] * 1.2f;
			}
		}
	}
	intro_draw_title(img, *sc.title, m, shot.form, shot.solid, shot.shine, shot.sub);
	if (shot.flash > 0) {
		for (float &v : img) {
			v += shot.flash * 0.6f;
		}
	}
	// Fade in from black over the first half second.
	float fade = intro_clamp(t / 0.6f, 0, 1);
	for (float &v : img) {
		v *= fade;
	}
	return img;
}

// Pictures and sound into ffmpeg -------------------------------------------------------------

// BT.601 studio range, chroma of each 2 x 2 block averaged: the pictures
// go in as ffmpeg's yuv420p, so no scaler of its own touches them.
static void intro_yuv(const std::vector<float> &img, int w, int h, std::vector<uint8_t> &out) {
	out.resize((size_t)w * h * 3 / 2);
	uint8_t *Y = out.data(), *U = Y + (size_t)w * h, *V = U + (size_t)w * h / 4;
	auto tone = [](float v) {
		// Highlights roll off instead of clipping.
		v = intro_max(v, 0);
		float u = (v - 0.8f) / 0.2f;
		return v < 0.8f ? v : 0.8f + 0.2f * u / (1.0f + u);
	};
	for (int y = 0; y < h; y += 2) {
		for (int x = 0; x < w; x += 2) {
			float su = 0, sv = 0;
			for (int j = 0; j < 2; j++) {
				for (int i = 0; i < 2; i++) {
					const float *p = &img[((size_t)(y + j) * w + (size_t)(x + i)) * 3];
					float r = tone(p[0]), g = tone(p[1]), b = tone(p[2]);
					float yy = 16 + 219 * (0.299f * r + 0.587f * g + 0.114f * b);
					Y[(size_t)(y + j) * w + (size_t)(x + i)] = (uint8_t)lrintf(intro_clamp(yy, 16, 235));
					su += 128 + 224 * (-0.168736f * r - 0.331264f * g + 0.5f * b);
					sv += 128 + 224 * (0.5f * r - 0.418688f * g - 0.081312f * b);
				}
			}
			U[(size_t)(y / 2) * (w / 2) + (size_t)(x / 2)] = (uint8_t)lrintf(intro_clamp(su / 4, 16, 240));
			V[(size_t)(y / 2) * (w / 2) + (size_t)(x / 2)] = (uint8_t)lrintf(intro_clamp(sv / 4, 16, 240));
		}
	}
}

// The intro theme as the music files hold it, decoded.
static std::vector<float> intro_theme(const std::string &root) {
	bytes_t zea = intro_read(root + "korvane/music/intro_tazmorn.zea");
	zea_desc_t desc = {};
	uint32_t at = zea_decode_header(zea.data(), (uint32_t)zea.size(), &desc);
	if (at == 0 || desc.channels != 2 || desc.samplerate != INTRO_RATE) {
		writer_fail("the intro movies need the intro theme, korvane/music/intro_tazmorn.zea");
	}
	std::vector<float> out;
	std::vector<int16_t> frame(ZEA_FRAME_LEN * 2);
	while (at < zea.size()) {
		uint32_t count = 0;
		uint32_t used = zea_decode_frame(zea.data() + at, (uint32_t)zea.size() - at, &desc, frame.data(), &count);
		if (used == 0) {
			break;
		}
		for (uint32_t i = 0; i < count * 2; i++) {
			out.push_back(frame[i] / 32768.0f);
		}
		at += used;
	}
	return out;
}

// Effects: a whoosh of filtered noise that sweeps across (pan from -1 to
// 1), a low rumble and a bright boom.
static void intro_whoosh(std::vector<float> &mix, double at, double seconds, float gain, float pan_from, float pan_to, uint32_t seed) {
	size_t start = (size_t)(at * INTRO_RATE), n = (size_t)(seconds * INTRO_RATE);
	float lp = 0, lp2 = 0;
	uint32_t r = seed;
	for (size_t i = 0; i < n && (start + i) * 2 + 1 < mix.size(); i++) {
		float t = (float)i / n;
		r = r * 1664525u + 1013904223u;
		float noise = ((int32_t)r >> 8) / 8388608.0f;
		float cut = 0.02f + 0.25f * sinf(t * 3.14159f);
		lp += (noise - lp) * cut;
		lp2 += (lp - lp2) * cut;
		float env = sinf(t * 3.14159f);
		env = env * env * gain;
		float pan = pan_from + (pan_to - pan_from) * t;
		mix[(start + i) * 2] += lp2 * env * (1 - pan) * 0.5f * 2.2f;
		mix[(start + i) * 2 + 1] += lp2 * env * (1 + pan) * 0.5f * 2.2f;
	}
}

static void intro_boom(std::vector<float> &mix, double at, float gain) {
	size_t start = (size_t)(at * INTRO_RATE), n = (size_t)(2.0 * INTRO_RATE);
	double phase = 0;
	uint32_t r = 99;
	float lp = 0;
	for (size_t i = 0; i < n && (start + i) * 2 + 1 < mix.size(); i++) {
		double t = (double)i / INTRO_RATE;
		phase += (38.0 + 90.0 * exp(-t * 10.0)) / INTRO_RATE;
		r = r * 1664525u + 1013904223u;
		float noise = ((int32_t)r >> 8) / 8388608.0f;
		lp += (noise - lp) * 0.3f;
		float v = (float)(sin(2 * M_PI * phase) * exp(-t * 2.5)) * 0.8f + lp * (float)exp(-t * 4.0) * 0.5f;
		mix[(start + i) * 2] += v * gain;
		mix[(start + i) * 2 + 1] += v * gain;
	}
}

static std::vector<int16_t> intro_sound(const intro_movie_t &m, const std::vector<float> &theme) {
	size_t frames = (size_t)(m.seconds * INTRO_RATE);
	std::vector<float> mix(frames * 2, 0.0f);
	size_t from = (size_t)(m.music_from * INTRO_RATE) * 2;
	for (size_t i = 0; i < mix.size() && from + i < theme.size(); i++) {
		mix[i] = theme[from + i] * 0.8f;
	}
	double bar = INTRO_BAR;
	if (!m.remake) {
		intro_whoosh(mix, bar * 3.4, 2.5, 0.5f, 0.6f, -0.2f, 11);     // the start
		intro_whoosh(mix, bar * 8.1, 1.2, 0.7f, -0.9f, 0.9f, 12);    // past the camera
		intro_whoosh(mix, bar * 8.45, 1.2, 0.6f, -0.9f, 0.9f, 13);
		intro_whoosh(mix, bar * 9.0, bar, 0.35f, 0.0f, 0.0f, 14);    // rising to the name
		intro_boom(mix, bar * 10.0, 0.45f);
	} else {
		intro_whoosh(mix, bar * 1.7, 2.5, 0.55f, -0.3f, 0.3f, 21);
		intro_whoosh(mix, bar * 6.2, 1.0, 0.5f, 0.8f, -0.8f, 22);
		intro_whoosh(mix, bar * 6.9, 1.0, 0.5f, 0.8f, -0.8f, 23);
		intro_whoosh(mix, bar * 7.3, 1.0, 0.4f, 0.8f, -0.8f, 24);
		for (int i = 0; i < 7; i++) {
			intro_boom(mix, bar * (8.0 + i * 0.25), 0.12f);
		}
		intro_boom(mix, bar * 9.75, 0.4f);
	}
	std::vector<int16_t> pcm(mix.size());
	size_t fade = (size_t)(1.5 * INTRO_RATE) * 2;
	for (size_t i = 0; i < mix.size(); i++) {
		float v = mix[i];
		if (i + fade > mix.size()) {
			v *= (float)(mix.size() - i) / (float)fade;
		}
		if (i < 2 * INTRO_RATE / 20) {
			v *= (float)i / (2.0f * INTRO_RATE / 20);
		}
		// Peaks are rounded off well below full scale.
		v = fabsf(v) < 0.7f ? v : copysignf(0.7f + 0.25f * tanhf((fabsf(v) - 0.7f) / 0.25f), v);
		pcm[i] = (int16_t)lrintf(v * 32767.0f);
	}
	return pcm;
}

static void intro_movie(const std::string &root, const intro_movie_t &m, const std::vector<float> &theme, const intro_ship_t *ships,
	const intro_title_t &title, int workers) {
	intro_circuit_t circuit = intro_circuit_read(root + m.circuit);
	intro_scene_t sc = {};
	sc.movie = &m;
	sc.circuit = &circuit;
	sc.ships = ships;
	sc.title = &title;
	sc.race.grid_s = (float)circuit.start - 3.0f;
	sc.race.start_time = (float)(m.remake ? INTRO_BAR * 2.0 : INTRO_BAR * 3.5);
	sc.race.speed = 14.0f;
	sc.hero = m.remake ? 1 : 0;

	std::string path = root + "korvane/" + m.name;
	std::string sound = path + ".pcm";
	std::vector<int16_t> pcm = intro_sound(m, theme);
	{
		bytes_t b;
		for (int16_t v : pcm) {
			bytes_put_u16_le(b, (uint16_t)v);
		}
		bytes_write_file(sound, b);
	}
	char size[32];
	snprintf(size, sizeof(size), "%dx%d", m.w, m.h);
	std::string command = std::string("ffmpeg -v error -y -nostdin -threads 1") +
		" -f rawvideo -pix_fmt yuv420p -s " + size + " -r " + std::to_string(INTRO_FPS) + " -i pipe:0" +
		" -f s16le -ar 44100 -ac 2 -i '" + sound + "'" +
		" -map 0:v -map 1:a -threads 1 -fflags +bitexact -flags:v +bitexact -flags:a +bitexact -map_metadata -1" +
		" -c:v mpeg1video -b:v " + m.video_rate + " -g 25 -bf 2 -mbd rd -trellis 1" +
		" -c:a mp2 -b:a " + m.audio_rate + " -ar 44100 -ac 2 -shortest -muxrate 6000000 -f mpeg '" + path + "'";
	FILE *ff = popen(command.c_str(), "w");
	if (!ff) {
		writer_fail("cannot start ffmpeg for %s", path.c_str());
	}
	int frames = (int)lround(m.seconds * INTRO_FPS);
	// Workers draw frames ahead; this thread writes them in order.
	const int ahead = workers * 2;
	std::vector<std::vector<uint8_t>> done((size_t)frames);
	std::vector<char> ready((size_t)frames, 0);
	std::mutex lock;
	std::condition_variable changed;
	std::atomic<int> next(0);
	int written = 0;
	std::vector<std::thread> pool;
	for (int w = 0; w < workers; w++) {
		pool.emplace_back([&]() {
			for (;;) {
				int f = next.fetch_add(1);
				if (f >= frames) {
					return;
				}
				{
					std::unique_lock<std::mutex> hold(lock);
					changed.wait(hold, [&]() { return f < written + ahead; });
				}
				std::vector<uint8_t> yuv;
				intro_yuv(intro_render(sc, (float)f / INTRO_FPS), m.w, m.h, yuv);
				std::lock_guard<std::mutex> hold(lock);
				done[(size_t)f] = std::move(yuv);
				ready[(size_t)f] = 1;
				changed.notify_all();
			}
		});
	}
	bool failed = false;
	for (int f = 0; f < frames; f++) {
		std::vector<uint8_t> yuv;
		{
			std::unique_lock<std::mutex> hold(lock);
			changed.wait(hold, [&]() { return ready[(size_t)f] != 0; });
			yuv = std::move(done[(size_t)f]);
		}
		if (!failed && fwrite(yuv.data(), 1, yuv.size(), ff) != yuv.size()) {
			failed = true;
		}
		std::lock_guard<std::mutex> hold(lock);
		written = f + 1;
		changed.notify_all();
	}
	for (std::thread &t : pool) {
		t.join();
	}
	int rc = pclose(ff);
	std::filesystem::remove(sound);
	if (failed || rc != 0) {
		writer_fail("ffmpeg could not write %s", path.c_str());
	}
}

void gen_intro(const std::string &root) {
	// An ffmpeg that fails early closes its pipe: the write then fails and
	// says so, rather than a signal ending the generator without a word.
	signal(SIGPIPE, SIG_IGN);
	std::filesystem::create_directories(root + "korvane");
	std::vector<float> theme = intro_theme(root);
	std::vector<intro_ship_t> plain(INTRO_SHIPS), hd(INTRO_SHIPS);
	for (int k = 0; k < INTRO_SHIPS; k++) {
		plain[(size_t)k].model = hd[(size_t)k].model = gen_ship_model(k);
		plain[(size_t)k].livery = gen_ship_livery(k, false);
		hd[(size_t)k].livery = gen_ship_livery(k, true);
	}
	// The original and the remastered movie: the same twelve and a half bars
	// of the theme from its start; the remake: thirteen and a half from its
	// third bar, where the drums come in.
	static const intro_movie_t movies[3] = {
		{"intro.mpeg", 320, 240, false, false, "korvane/track02/", &intro_sunset, 0.0, INTRO_BAR * 12.5, "360k", "128k"},
		{"intro_remastered.mpeg", 640, 480, true, false, "korvane/track02/", &intro_sunset, 0.0, INTRO_BAR * 12.5, "950k", "160k"},
		{"intro_remake.mpeg", 848, 480, true, true, "korvane/Levels-Korvane3051/DRAVENSHOLD/", &intro_night, INTRO_BAR * 2,
			INTRO_BAR * 13.5, "900k", "160k"},
	};
	unsigned cores = std::thread::hardware_concurrency();
	int workers = (int)std::max(1u, std::min((unsigned)INTRO_WORKERS_MAX, cores / 3));
	// The letters come from one font face, which is not for threads.
	std::vector<intro_title_t> titles;
	for (const intro_movie_t &m : movies) {
		titles.push_back(intro_title_make(m));
	}
	std::vector<std::thread> jobs;
	for (size_t i = 0; i < 3; i++) {
		const intro_movie_t &m = movies[i];
		const intro_title_t &title = titles[i];
		jobs.emplace_back([&root, &m, &theme, &plain, &hd, &title, workers]() {
			intro_movie(root, m, theme, m.hd ? hd.data() : plain.data(), title, workers);
		});
	}
	for (std::thread &t : jobs) {
		t.join();
	}
}
