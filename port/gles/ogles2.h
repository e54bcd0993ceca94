#ifndef PORT_GLES_OGLES2_H
#define PORT_GLES_OGLES2_H

#include <stdint.h>

// Stand-in for the platform's OpenGL ES 2 library: its context calls, over
// SDL2's GL contexts (the GL API itself is the system's libGL). A context
// draws into the window it was created for.

// Tag list of the context calls, ended by AGL_TAG_DONE.
typedef struct {
	uint32_t tag;
	uintptr_t data;
} agl_tag_t;

enum {
	AGL_TAG_DONE = 0,
	AGL_TAG_WINDOW = 1,  // SDL_Window * to draw into (required)
	AGL_TAG_DEPTH = 2,   // depth buffer bits
	AGL_TAG_STENCIL = 3, // stencil buffer bits
	AGL_TAG_VSYNC = 4,   // 1: swaps wait for the vertical blank
};

// Error codes of aglCreateContext2.
enum {
	AGL_OK = 0,
	AGL_ERROR_NO_WINDOW = 1,
	AGL_ERROR_NO_CONTEXT = 2,
	AGL_ERROR_NO_INTERFACE = 3,
};

#define OGLES2_CONTEXTS_MAX 16

// The library's interface, as its callers see it once it is open.
typedef struct {
	void *(*aglCreateContext2)(uint32_t *errcode, const agl_tag_t *tags);
	void (*aglDestroyContext)(void *context);
	void (*aglMakeCurrent)(void *context);
	void (*aglSwapBuffers)(void);
	void (*aglSetParams2)(const agl_tag_t *tags);
	void (*aglSetBitmap)(void *bitmap);
} ogles2_iface_t;

extern const ogles2_iface_t ogles2_iface;

#endif
