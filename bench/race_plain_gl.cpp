// A plain SDL2 and GL 1.x program that draws recorded race frames
// (race_replay.h) again: the same triangles with the same textures and
// render states, in as many draw calls, with nothing of the game around
// them. A state is set only when the next call needs it changed, and each
// frame's vertices sit in one array. The race benchmark starts it and
// times it frame by frame beside the game.
//
//   race_plain_gl <replay file> <window x> <window y>
//
// It answers "ready" on its output once the window and the textures are
// up; every input line then names a recorded frame, which it draws as a
// main loop would (events, clear, the calls, buffer swap, glFinish) and
// answers with the seconds that took.
// End of input ends it.

#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "race_replay.h"

// What GL holds now, in the fields of a call (its vertex range unused).

static replay_call_t plain_state;
static std::vector<GLuint> plain_texture_names; // by the game's name

static double plain_seconds(void) {
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

static void plain_switch(GLenum cap, uint32_t on, uint32_t was) {
	if (on == was) {
		return;
	}
	if (on) {
		glEnable(cap);
	} else {
		glDisable(cap);
	}
}

static void plain_matrix(GLenum mode, const float *m, const float *was) {
	if (memcmp(m, was, 16 * sizeof(float)) != 0) {
		glMatrixMode(mode);
		glLoadMatrixf(m);
	}
}

// What a fresh context holds, and the arrays and texturing every call uses.
static void plain_state_begin(const replay_t *r) {
	replay_call_t *s = &plain_state;
	memset(s, 0, sizeof(*s));
	s->viewport[2] = r->width;
	s->viewport[3] = r->height;
	s->blend_src = GL_ONE;
	s->blend_dst = GL_ZERO;
	s->depth_write = 1;
	s->alpha_func = GL_ALWAYS;
	for (int i = 0; i < 16; i += 5) {
		s->modelview[i] = 1;
		s->projection[i] = 1;
	}
	glViewport(0, 0, r->width, r->height);
	glMatrixMode(GL_MODELVIEW);
	glEnableClientState(GL_VERTEX_ARRAY);
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glEnableClientState(GL_COLOR_ARRAY);
	glEnable(GL_TEXTURE_2D);
}

static void plain_textures_create(const replay_t *r) {
	for (const replay_texture_t &t : r->textures) {
		if (t.name >= plain_texture_names.size()) {
			plain_texture_names.resize(t.name + 1, 0);
		}
		GLuint name = 0;
		glGenTextures(1, &name);
		glBindTexture(GL_TEXTURE_2D, name);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t.min_filter);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t.mag_filter);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, t.wrap_s);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, t.wrap_t);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.pixels.data());
		plain_texture_names[t.name] = name;
	}
	glBindTexture(GL_TEXTURE_2D, 0);
}

static void plain_draw(const replay_frame_t *f) {
	replay_call_t *s = &plain_state;
	// The clear writes depth only through the depth mask.
	if (!s->depth_write) {
		glDepthMask(GL_TRUE);
		s->depth_write = 1;
	}
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	const replay_vertex_t *v = f->vertices.data();
	glVertexPointer(3, GL_FLOAT, sizeof(replay_vertex_t), v->pos);
	glTexCoordPointer(2, GL_FLOAT, sizeof(replay_vertex_t), v->uv);
	glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(replay_vertex_t), v->color);
	for (const replay_call_t &c : f->calls) {
		if (c.texture != s->texture) {
			glBindTexture(GL_TEXTURE_2D, c.texture < plain_texture_names.size() ? plain_texture_names[c.texture] : 0);
		}
		plain_switch(GL_BLEND, c.blend, s->blend);
		if (c.blend_src != s->blend_src || c.blend_dst != s->blend_dst) {
			glBlendFunc(c.blend_src, c.blend_dst);
		}
		plain_switch(GL_DEPTH_TEST, c.depth_test, s->depth_test);
		if (c.depth_write != s->depth_write) {
			glDepthMask(c.depth_write ? GL_TRUE : GL_FALSE);
		}
		plain_switch(GL_CULL_FACE, c.cull, s->cull);
		plain_switch(GL_POLYGON_OFFSET_FILL, c.offset_fill, s->offset_fill);
		if (c.offset_factor != s->offset_factor || c.offset_units != s->offset_units) {
			glPolygonOffset(c.offset_factor, c.offset_units);
		}
		plain_switch(GL_ALPHA_TEST, c.alpha_test, s->alpha_test);
		if (c.alpha_func != s->alpha_func || c.alpha_ref != s->alpha_ref) {
			glAlphaFunc(c.alpha_func, c.alpha_ref);
		}
		if (memcmp(c.viewport, s->viewport, sizeof(c.viewport)) != 0) {
			glViewport(c.viewport[0], c.viewport[1], c.viewport[2], c.viewport[3]);
		}
		plain_matrix(GL_PROJECTION, c.projection, s->projection);
		plain_matrix(GL_MODELVIEW, c.modelview, s->modelview);
		*s = c;
		glDrawArrays(GL_TRIANGLES, (GLint)c.first, (GLsizei)c.count);
	}
}

int main(int argc, char **argv) {
	if (argc != 4) {
		fprintf(stderr, "usage: race_plain_gl <replay file> <window x> <window y>\n");
		return 2;
	}
	replay_t replay;
	if (!replay_read(argv[1], &replay)) {
		fprintf(stderr, "race_plain_gl: cannot read %s\n", argv[1]);
		return 1;
	}
	if (SDL_Init(SDL_INIT_VIDEO) != 0) {
		fprintf(stderr, "race_plain_gl: %s\n", SDL_GetError());
		return 1;
	}
	SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, replay.depth_bits);
	SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, replay.stencil_bits);
	SDL_Window *window = SDL_CreateWindow("plain GL", atoi(argv[2]), atoi(argv[3]), replay.width, replay.height,
		SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
	SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
	if (!context) {
		fprintf(stderr, "race_plain_gl: %s\n", SDL_GetError());
		return 1;
	}
	SDL_GL_SetSwapInterval(1);
	glClearColor(replay.clear_color[0], replay.clear_color[1], replay.clear_color[2], replay.clear_color[3]);
	plain_state_begin(&replay);
	plain_textures_create(&replay);
	glFinish();

	printf("ready\n");
	fflush(stdout);
	char line[64];
	while (fgets(line, sizeof(line), stdin)) {
		size_t frame = (size_t)strtoul(line, nullptr, 10);
		double seconds = 0;
		if (frame < replay.frames.size()) {
			double t0 = plain_seconds();
			SDL_Event ev;
			while (SDL_PollEvent(&ev)) {
			}
			plain_draw(&replay.frames[frame]);
			SDL_GL_SwapWindow(window);
			glFinish();
			seconds = plain_seconds() - t0;
		}
		printf("%.9f\n", seconds);
		fflush(stdout);
	}

	SDL_GL_DeleteContext(context);
	SDL_DestroyWindow(window);
	SDL_Quit();
	return 0;
}
