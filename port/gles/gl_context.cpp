#include "port/gl_context.h"

#include "wrapper/context.h"

// The window's context goes through the GL wrapper's context binding, as
// the platform's SDL2 back-end does: the handle is the platform library's
// context, and the window is the one it was created for.

SDL_GLContext gl_context_create(SDL_Window *window) {
	int depth = 16;
	int stencil = 0;
	SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
	SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
	const agl_tag_t tags[] = {
		{AGL_TAG_WINDOW, (uintptr_t)window},
		{AGL_TAG_DEPTH, (uintptr_t)depth},
		{AGL_TAG_STENCIL, (uintptr_t)stencil},
		{AGL_TAG_DONE, 0},
	};
	uint32_t error = AGL_OK;
	void *context = aglCreateContext2_gl4es(&error, tags);
	if (!context) {
		SDL_SetError("the GL wrapper created no context (error %u)", (unsigned)error);
		return NULL;
	}
	aglMakeCurrent_gl4es(context);
	return (SDL_GLContext)context;
}

int gl_context_make_current(SDL_Window *window, SDL_GLContext context) {
	(void)window;
	aglMakeCurrent_gl4es(context);
	return 0;
}

void gl_context_swap(SDL_Window *window) {
	(void)window;
	aglSwapBuffers_gl4es();
}

void gl_context_destroy(SDL_GLContext context) {
	aglDestroyContext_gl4es(context);
}

void gl_context_open_library(void) {
	gl4es_open_platform();
}
