/*
 * Ties LIBGL_ variable names to live integers through one table, which serves both the reading at
 * start-up and later lookups by name. Start-up runs initialyzeENV_gl4es on both sides of that
 * reading, so the values taken are those the first call left in the environment. Shutdown acts
 * once, and only after a start-up that ran to its end. Context states come from a fixed pool of
 * slots, with one pointer naming the active slot. Nothing here takes a lock.
 */
#include "port/gles/gl4es.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "utils.h"
#include "wrapper/context.h"
#include "wrapper/env.h"

gl4es_settings_t gl4es_settings;
int gl4es_startup_flag;
const ogles2_iface_t *gl4es_ogles2;
gl4es_state_t *gl4es_active_state;
uint32_t gl4es_pre_swaps;
uint32_t gl4es_post_swaps;

static gl4es_state_t gl4es_states[GL4ES_STATES_MAX];
static uint32_t gl4es_state_serial;

typedef struct {
	const char *name;
	int *live;
} gl4es_env_t;

// The addresses point into gl4es_settings, so a write through a found pointer changes the setting
// itself. The fbo field has no row, because gl4es_read_env sets it together with fb.
static const gl4es_env_t gl4es_env[] = {
	{"LIBGL_ALPHAHACK", &gl4es_settings.alphahack},
	{"LIBGL_ES", &gl4es_settings.es},
	{"LIBGL_FB", &gl4es_settings.fb},
	{"LIBGL_BLITFULLSCREEN", &gl4es_settings.blitfullscreen},
	{"LIBGL_FORCENPOT", &gl4es_settings.forcenpot},
	{"LIBGL_FPS", &gl4es_settings.fps},
	{"LIBGL_GL", &gl4es_settings.gl},
	{"LIBGL_LOGSHADERERROR", &gl4es_settings.logshadererror},
	{"LIBGL_MIPMAP", &gl4es_settings.mipmap},
	{"LIBGL_NODOWNSAMPLING", &gl4es_settings.nodownsampling},
	{"LIBGL_NOLUMALPHA", &gl4es_settings.nolumalpha},
	{"LIBGL_NOVAOCACHE", &gl4es_settings.novaocache},
	{"LIBGL_RECYCLEFBO", &gl4es_settings.recyclefbo},
	{"LIBGL_SILENTSTUB", &gl4es_settings.silentstub},
	{"LIBGL_STACKTRACE", &gl4es_settings.stacktrace},
	{"LIBGL_TEXCOPY", &gl4es_settings.texcopy},
	{"LIBGL_FBOFORCETEX", &gl4es_settings.fboforcetex},
	{"LIBGL_VABGRA", &gl4es_settings.vabgra},
	{"LIBGL_VSYNC", &gl4es_settings.vsync},
	{"LIBGL_BLENDCOLOR", &gl4es_settings.blendcolor},
	{"LIBGL_BLENDHACK", &gl4es_settings.blendhack},
	{"LIBGL_NOBANNER", &gl4es_settings.nobanner},
	{"LIBGL_NOHIGHP", &gl4es_settings.nohighp},
	{"LIBGL_NOPSA", &gl4es_settings.nopsa},
	{"LIBGL_USEVBO", &gl4es_settings.usevbo},
	{"LIBGL_NOARBPROGRAM", &gl4es_settings.noarbprogram},
	{"LIBGL_BLITFB0", &gl4es_settings.blitfb0},
};

int *gl4es_setting_find(const char *env_name) {
	for (const gl4es_env_t &e : gl4es_env) {
		if (strcmp(e.name, env_name) == 0) {
			return e.live;
		}
	}
	return NULL;
}

// Takes the first free slot; the serial is raised before it is stored, so the first state gets 1.
// With all 32 slots in use it calls die instead of returning null.
gl4es_state_t *gl4es_state_create(void) {
	for (gl4es_state_t &s : gl4es_states) {
		if (!s.in_use) {
			s.in_use = 1;
			s.initialised = 0;
			s.serial = ++gl4es_state_serial;
			return &s;
		}
	}
	die("GL4ES_STATES_MAX reached");
}

void gl4es_state_init(gl4es_state_t *state) {
	state->initialised = 1;
}

void gl4es_state_activate(gl4es_state_t *state) {
	gl4es_active_state = state;
}

void gl4es_state_delete(gl4es_state_t *state) {
	// The active pointer must not keep naming a freed slot, which gl4es_state_create could hand
	// out again.
	if (state == gl4es_active_state) {
		gl4es_active_state = NULL;
	}
	state->in_use = 0;
	state->initialised = 0;
}

void gl4es_pre_swap(void) {
	gl4es_pre_swaps++;
}

void gl4es_post_swap(void) {
	gl4es_post_swaps++;
}

typedef struct {
	const char *name;
	void *function;
} gl4es_proc_t;

void *gl4es_get_proc_address(const char *name) {
	static const gl4es_proc_t procs[] = {
		{"aglCreateContext", (void *)aglCreateContext_gl4es},
		{"aglCreateContext2", (void *)aglCreateContext2_gl4es},
		{"aglDestroyContext", (void *)aglDestroyContext_gl4es},
		{"aglMakeCurrent", (void *)aglMakeCurrent_gl4es},
		{"aglSwapBuffers", (void *)aglSwapBuffers_gl4es},
		{"aglSetParams2", (void *)aglSetParams2_gl4es},
		{"aglSetBitmap", (void *)aglSetBitmap_gl4es},
	};
	for (const gl4es_proc_t &p : procs) {
		if (strcmp(p.name, name) == 0) {
			return p.function;
		}
	}
	return NULL;
}

static int gl4es_env_int(const char *name) {
	const char *text = getenv(name);
	if (!text) {
		return 0;
	}
	// Text without a leading number gives 0, the same as an unset variable. Values outside the int
	// range are clamped, so 3000000000 becomes 2147483647.
	long v = strtol(text, NULL, 10);
	return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : (int)v;
}

static void gl4es_read_env(void) {
	gl4es_startup_flag = 0;
	for (const gl4es_env_t &e : gl4es_env) {
		int v = gl4es_env_int(e.name);
		// The row is recognised by its address. A value of 1 gives fb 1 and fbo 0, while 2 or more
		// turns both on; zero or a negative value turns both off.
		if (e.live == &gl4es_settings.fb) {
			gl4es_settings.fb = v >= 1;
			gl4es_settings.fbo = v >= 2;
		} else {
			*e.live = v;
		}
		// Tests the number read from the variable, so a single unset variable is enough to raise
		// the flag.
		if (v == 0) {
			gl4es_startup_flag = 1;
		}
	}
}

void gl4es_open_platform(void) {
	if (!gl4es_ogles2) {
		gl4es_ogles2 = &ogles2_iface;
	}
}

// 1 from a start-up that finished to its shutdown: a start-up that ended
// the program on the way has nothing for the shutdown to undo, and the
// shutdown's file work then stays undone.
static int gl4es_started;

void gl4es_startup(void) {
	gl4es_open_platform();
	// The layer's first look at its environment, then the wrapper arms.
	(void)getenv("LIBGL_NOBANNER");
	initialyzeENV_gl4es();
	gl4es_read_env();
	initialyzeENV_gl4es();
	gl4es_started = 1;
}

void gl4es_shutdown(void) {
	if (!gl4es_started) {
		return;
	}
	gl4es_started = 0;
	if (gl4es_startup_flag) {
		for (gl4es_state_t &s : gl4es_states) {
			if (s.in_use) {
				gl4es_state_delete(&s);
			}
		}
	}
	gl4es_ogles2 = NULL;
	shutdownENV_gl4es();
}
