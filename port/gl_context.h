#ifndef PORT_GL_CONTEXT_H
#define PORT_GL_CONTEXT_H

#include <SDL2/SDL.h>

// The window's GL context. The minigl flavour uses SDL2's own context
// calls; the gles flavour goes through the GL wrapper's context binding,
// as the platform's SDL2 does there.
SDL_GLContext gl_context_create(SDL_Window *window);
int gl_context_make_current(SDL_Window *window, SDL_GLContext context);
void gl_context_swap(SDL_Window *window);
void gl_context_destroy(SDL_GLContext context);
// Opens the GL library that the context calls go to, when no program
// start-up has opened it (as in the test programs): in the gles flavour the
// platform library that the translation layer's start-up opens; nothing in
// the minigl flavour, where SDL2 loads its own.
void gl_context_open_library(void);

#endif
