#ifndef PORT_GLES_GL4ES_H
#define PORT_GLES_GL4ES_H

#include <stdint.h>

#include "port/gles/ogles2.h"

// Stand-in for the GL translation layer (GL 1.x over OpenGL ES 2), which
// Linux does not have: its live settings, start-up flag, per-context states,
// swap steps, function lookup, and the static start-up and shutdown that
// hand its settings to the GL wrapper. Drawing goes straight to libGL.

// One live value per LIBGL_ variable, as the layer derives it from the
// variable; LIBGL_FB drives two switches.
typedef struct {
	int alphahack;
	int es;
	int fb;  // framebuffer
	int fbo; // framebuffer object
	int blitfullscreen;
	int forcenpot;
	int fps;
	int gl;
	int logshadererror;
	int mipmap;
	int nodownsampling;
	int nolumalpha;
	int novaocache;
	int recyclefbo;
	int silentstub;
	int stacktrace;
	int texcopy;
	int fboforcetex;
	int vabgra;
	int vsync;
	int blendcolor;
	int blendhack;
	int nobanner;
	int nohighp;
	int nopsa;
	int usevbo;
	int noarbprogram;
	int blitfb0;
} gl4es_settings_t;

extern gl4es_settings_t gl4es_settings;
// Set by the start-up when one of the settings is 0; the shutdown runs the
// layer's own clean-up only while it is set.
extern int gl4es_startup_flag;
// The platform's OpenGL ES 2 library, null while it is not open.
extern const ogles2_iface_t *gl4es_ogles2;

// The live setting the layer derives from the variable of that name (for
// LIBGL_FB the framebuffer switch); null for a name the layer does not read.
int *gl4es_setting_find(const char *env_name);

#define GL4ES_STATES_MAX 32

typedef struct {
	int in_use;
	int initialised;
	uint32_t serial; // tells states apart across reuse of a slot
} gl4es_state_t;

extern gl4es_state_t *gl4es_active_state;

gl4es_state_t *gl4es_state_create(void);
void gl4es_state_init(gl4es_state_t *state);
void gl4es_state_activate(gl4es_state_t *state);
void gl4es_state_delete(gl4es_state_t *state);

// The steps around every swap of the platform's buffers; the stand-in only
// counts them.
extern uint32_t gl4es_pre_swaps;
extern uint32_t gl4es_post_swaps;
void gl4es_pre_swap(void);
void gl4es_post_swap(void);

// The layer's function lookup: the context functions of the GL wrapper by
// their platform names ("aglCreateContext", "aglCreateContext2",
// "aglDestroyContext", "aglMakeCurrent", "aglSwapBuffers", "aglSetParams2",
// "aglSetBitmap"); null for any other name.
void *gl4es_get_proc_address(const char *name);

// Opens the platform's OpenGL ES 2 library unless it is open.
void gl4es_open_platform(void);

// Static start-up and shutdown, run before and after the program's main.
void gl4es_startup(void);
void gl4es_shutdown(void);

#endif
