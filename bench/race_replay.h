#ifndef BENCH_RACE_REPLAY_H
#define BENCH_RACE_REPLAY_H

// Race frames as GL received them: every draw call with the GL state it
// was drawn under and its triangles, and the textures they read. The race
// benchmark writes them from the game's context; race_plain_gl draws them
// again in a plain GL program. The file is a dump from one program to the
// other in the same run on the same machine, so records go out as they lie
// in memory.

#include <stdint.h>
#include <stdio.h>
#include <string>
#include <vector>

// The game's vertex layout: position, texture coordinates, colour.
typedef struct {
	float pos[3];
	float uv[2];
	uint8_t color[4];
} replay_vertex_t;

typedef struct {
	uint32_t texture; // GL name in the game's context
	uint32_t blend;
	uint32_t blend_src;
	uint32_t blend_dst;
	uint32_t depth_test;
	uint32_t depth_write;
	uint32_t cull;
	uint32_t offset_fill;
	float offset_factor;
	float offset_units;
	uint32_t alpha_test;
	uint32_t alpha_func;
	float alpha_ref;
	int32_t viewport[4]; // the screen shake makes it taller than the window
	float modelview[16];
	float projection[16];
	uint32_t first;  // into the frame's vertices
	uint32_t count;  // vertices: three per triangle
} replay_call_t;

typedef struct {
	std::vector<replay_call_t> calls;
	std::vector<replay_vertex_t> vertices;
} replay_frame_t;

typedef struct {
	uint32_t name; // GL name in the game's context
	int32_t width;
	int32_t height;
	int32_t min_filter;
	int32_t mag_filter;
	int32_t wrap_s;
	int32_t wrap_t;
	std::vector<uint8_t> pixels; // RGBA, GL's row order
} replay_texture_t;

typedef struct {
	int32_t width;
	int32_t height;
	int32_t depth_bits;
	int32_t stencil_bits;
	float clear_color[4];
	std::vector<replay_texture_t> textures;
	std::vector<replay_frame_t> frames;
} replay_t;

static const uint32_t REPLAY_MAGIC = 0x52504c59;

static inline void replay_put(FILE *f, const void *p, size_t bytes) {
	if (bytes) {
		fwrite(p, 1, bytes, f);
	}
}

static inline bool replay_get(FILE *f, void *p, size_t bytes) {
	return bytes == 0 || fread(p, 1, bytes, f) == bytes;
}

template <typename T>
static inline void replay_put_vector(FILE *f, const std::vector<T> &v) {
	uint32_t n = (uint32_t)v.size();
	replay_put(f, &n, sizeof(n));
	replay_put(f, v.data(), n * sizeof(T));
}

template <typename T>
static inline bool replay_get_vector(FILE *f, std::vector<T> *v) {
	uint32_t n = 0;
	if (!replay_get(f, &n, sizeof(n))) {
		return false;
	}
	v->resize(n);
	return replay_get(f, v->data(), n * sizeof(T));
}

static inline bool replay_write(const std::string &path, const replay_t &r) {
	FILE *f = fopen(path.c_str(), "wb");
	if (!f) {
		return false;
	}
	replay_put(f, &REPLAY_MAGIC, sizeof(REPLAY_MAGIC));
	replay_put(f, &r.width, sizeof(r.width));
	replay_put(f, &r.height, sizeof(r.height));
	replay_put(f, &r.depth_bits, sizeof(r.depth_bits));
	replay_put(f, &r.stencil_bits, sizeof(r.stencil_bits));
	replay_put(f, r.clear_color, sizeof(r.clear_color));
	uint32_t n = (uint32_t)r.textures.size();
	replay_put(f, &n, sizeof(n));
	for (const replay_texture_t &t : r.textures) {
		replay_put(f, &t.name, sizeof(t.name));
		replay_put(f, &t.width, sizeof(t.width));
		replay_put(f, &t.height, sizeof(t.height));
		replay_put(f, &t.min_filter, sizeof(t.min_filter));
		replay_put(f, &t.mag_filter, sizeof(t.mag_filter));
		replay_put(f, &t.wrap_s, sizeof(t.wrap_s));
		replay_put(f, &t.wrap_t, sizeof(t.wrap_t));
		replay_put_vector(f, t.pixels);
	}
	n = (uint32_t)r.frames.size();
	replay_put(f, &n, sizeof(n));
	for (const replay_frame_t &fr : r.frames) {
		replay_put_vector(f, fr.calls);
		replay_put_vector(f, fr.vertices);
	}
	return fclose(f) == 0;
}

static inline bool replay_read(const std::string &path, replay_t *r) {
	FILE *f = fopen(path.c_str(), "rb");
	if (!f) {
		return false;
	}
	uint32_t magic = 0, n = 0;
	bool ok = replay_get(f, &magic, sizeof(magic)) && magic == REPLAY_MAGIC &&
		replay_get(f, &r->width, sizeof(r->width)) && replay_get(f, &r->height, sizeof(r->height)) &&
		replay_get(f, &r->depth_bits, sizeof(r->depth_bits)) &&
		replay_get(f, &r->stencil_bits, sizeof(r->stencil_bits)) &&
		replay_get(f, r->clear_color, sizeof(r->clear_color)) && replay_get(f, &n, sizeof(n));
	if (ok) {
		r->textures.resize(n);
		for (replay_texture_t &t : r->textures) {
			ok = ok && replay_get(f, &t.name, sizeof(t.name)) && replay_get(f, &t.width, sizeof(t.width)) &&
				replay_get(f, &t.height, sizeof(t.height)) && replay_get(f, &t.min_filter, sizeof(t.min_filter)) &&
				replay_get(f, &t.mag_filter, sizeof(t.mag_filter)) && replay_get(f, &t.wrap_s, sizeof(t.wrap_s)) &&
				replay_get(f, &t.wrap_t, sizeof(t.wrap_t)) && replay_get_vector(f, &t.pixels);
		}
	}
	ok = ok && replay_get(f, &n, sizeof(n));
	if (ok) {
		r->frames.resize(n);
		for (replay_frame_t &fr : r->frames) {
			ok = ok && replay_get_vector(f, &fr.calls) && replay_get_vector(f, &fr.vertices);
		}
	}
	fclose(f);
	return ok;
}

#endif
