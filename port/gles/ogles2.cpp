/*
 * Maps the agl context calls onto SDL2's GL contexts and publishes them as one table of function
 * pointers. A context handle is the address of a slot in a fixed array that pairs an SDL context
 * with its window, and a slot is free while its gl field is null. The selected slot is remembered,
 * because swapping takes no argument and finds its window there.
 */
#include "port/gles/ogles2.h"

#include <SDL2/SDL.h>

typedef struct {
	SDL_Window *window;
	SDL_GLContext gl;
} ogles2_context_t;

static ogles2_context_t ogles2_contexts[OGLES2_CONTEXTS_MAX];
static ogles2_context_t *ogles2_current;

// The first matching tag wins; a null list gives the fallback.
static uintptr_t ogles2_tag_value(const agl_tag_t *tags, uint32_t tag, uintptr_t fallback) {
	for (const agl_tag_t *t = tags; t && t->tag != AGL_TAG_DONE; t++) {
		if (t->tag == tag) {
			return t->data;
		}
	}
	return fallback;
}

static void ogles2_select(ogles2_context_t *c) {
	if (c) {
		SDL_GL_MakeCurrent(c->window, c->gl);
	} else {
		SDL_GL_MakeCurrent(NULL, NULL);
	}
	ogles2_current = c;
}

static void *ogles2_create_context2(uint32_t *errcode, const agl_tag_t *tags) {
	uint32_t err = AGL_OK;
	ogles2_context_t *c = NULL;
	SDL_Window *window = (SDL_Window *)ogles2_tag_value(tags, AGL_TAG_WINDOW, 0);
	if (!window) {
		err = AGL_ERROR_NO_WINDOW;
	} else {
		for (int i = 0; i < OGLES2_CONTEXTS_MAX && !c; i++) {
			if (!ogles2_contexts[i].gl) {
				c = &ogles2_contexts[i];
			}
		}
	}
	if (c) {
		SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, (int)ogles2_tag_value(tags, AGL_TAG_DEPTH, 16));
		SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, (int)ogles2_tag_value(tags, AGL_TAG_STENCIL, 0));
		// A failed creation stores null here, which leaves the slot free.
		c->gl = SDL_GL_CreateContext(window);
		c->window = window;
		// SDL selects the new context; this library only creates it, the
		// caller selects it.
		ogles2_select(ogles2_current);
		if (!c->gl) {
			c->window = NULL;
			c = NULL;
		}
	}
	// Covers both a full slot array and a failure in SDL; a missing window keeps its own code.
	if (!c && err == AGL_OK) {
		err = AGL_ERROR_NO_CONTEXT;
	}
	if (errcode) {
		*errcode = err;
	}
	return c;
}

static void ogles2_destroy_context(void *context) {
	ogles2_context_t *c = (ogles2_context_t *)context;
	if (!c) {
		return;
	}
	// Deselecting first keeps a later swap from using the window of a cleared slot.
	if (c == ogles2_current) {
		ogles2_select(NULL);
	}
	SDL_GL_DeleteContext(c->gl);
	c->gl = NULL;
	c->window = NULL;
}

static void ogles2_make_current(void *context) {
	ogles2_select((ogles2_context_t *)context);
}

static void ogles2_swap_buffers(void) {
	if (ogles2_current) {
		SDL_GL_SwapWindow(ogles2_current->window);
	}
}

static void ogles2_set_params2(const agl_tag_t *tags) {
	for (const agl_tag_t *t = tags; t && t->tag != AGL_TAG_DONE; t++) {
		if (t->tag == AGL_TAG_VSYNC) {
			SDL_GL_SetSwapInterval(t->data ? 1 : 0);
		}
	}
}

// Drawing into a bitmap instead of a window has no counterpart over SDL2.
static void ogles2_set_bitmap(void *bitmap) {
	(void)bitmap;
}

const ogles2_iface_t ogles2_iface = {
	ogles2_create_context2,
	ogles2_destroy_context,
	ogles2_make_current,
	ogles2_swap_buffers,
	ogles2_set_params2,
	ogles2_set_bitmap,
};
