/*
 * Forwards creation, selection, swapping and deletion of contexts straight to SDL2, handing its
 * results, null or negative on failure, back unchanged.
 */
#include "port/gl_context.h"

SDL_GLContext gl_context_create(SDL_Window *window) {
	return SDL_GL_CreateContext(window);
}

int gl_context_make_current(SDL_Window *window, SDL_GLContext context) {
	return SDL_GL_MakeCurrent(window, context);
}

void gl_context_swap(SDL_Window *window) {
	SDL_GL_SwapWindow(window);
}

void gl_context_destroy(SDL_GLContext context) {
	SDL_GL_DeleteContext(context);
}

void gl_context_open_library(void) {
}
