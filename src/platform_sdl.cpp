/*
 * Turns SDL events and termination signals into input buttons, window changes and an exit flag,
 * and joins asset and user file names to their directories for the file helpers. The main loop
 * polls once per pass, and each queued event goes through platform_handle_event. A wish to quit
 * only raises a flag, so the pass under way still updates and swaps before the loop ends. File
 * calls share platform_path_buffer, which main must allocate before the first of them.
 */
#include "platform.h"

#include <signal.h>
#include <stdio.h>
#include <string.h>

#include "input.h"
#include "mem.h"
#include "port/launcher.h"
#include "system.h"
#include "utils.h"

float clock_speed_factor = 1.0f;
float draw_distance = 64000.0f;
const char *path_assets = "";
const char *path_userdata = "";
char *platform_path_buffer = NULL;
SDL_Window *platform_window = NULL;
SDL_GLContext platform_gl_context = NULL;
SDL_GameController *platform_gamepad = NULL;
// Starts at 1 so that platform_clock does not divide by zero before main has asked SDL for the
// real frequency.
uint64_t platform_perf_frequency = 1;
uint8_t platform_wants_exit = 0;

static int32_t platform_axis_button = 0;
// Written in a signal handler, hence a type that a handler may set; volatile makes each poll read
// it afresh.
static volatile sig_atomic_t platform_termination = 0;

// SDL game-controller button -> input button (0: ignored).
static const uint8_t platform_controller_buttons[SDL_CONTROLLER_BUTTON_MAX] = {
	108, 110, 111, 109, 116, 124, 117, 118, 119, 112, 113, 120, 121, 122, 123,
	0, 0, 0, 0, 0, 0,
};
static_assert(SDL_CONTROLLER_BUTTON_MAX == 21, "controller button table has 21 entries");

#define PLATFORM_AXIS_DEAD_ZONE 3200

void platform_exit(void) {
	platform_wants_exit = 1;
}

static void platform_on_termination(int sig) {
	(void)sig;
	platform_termination = 1;
}

void platform_catch_termination(void) {
	static const int signals[] = {SIGTERM, SIGHUP};
	for (int sig : signals) {
		// A signal the program was started to ignore (nohup) stays ignored.
		struct sigaction old;
		// Passing no new action only queries the present one. Anything but the default stays, so a
		// handler installed earlier is kept as well.
		if (sigaction(sig, NULL, &old) != 0 || old.sa_handler != SIG_DFL) {
			continue;
		}
		struct sigaction action;
		memset(&action, 0, sizeof(action));
		action.sa_handler = platform_on_termination;
		// Restartable system calls that the signal interrupts are resumed instead of failing with
		// EINTR.
		action.sa_flags = SA_RESTART;
		sigemptyset(&action.sa_mask);
		sigaction(sig, &action, NULL);
	}
}

int platform_termination_requested(void) {
	return platform_termination != 0;
}

SDL_GameController *platform_find_gamepad(void) {
	for (int i = 0; i < SDL_NumJoysticks(); i++) {
		if (SDL_IsGameController(i)) {
			return SDL_GameControllerOpen(i);
		}
	}
	return NULL;
}

// Gives the input button for an SDL scancode, or -1 for a key without one. The modifiers 224 (left
// Ctrl) to 230 (right Alt) become 100 to 106.
static int32_t scancode_to_button(int32_t code) {
	if (code >= 224 && code <= 230) {
		return code - 124;
	}
	// 100..106 would alias the modifier buttons; only 4..99 map straight.
	if (code >= 4 && code < 100) {
		return code;
	}
	return -1;
}

static void handle_axis(int axis, int16_t v) {
	// Deflection in whole dead zones, cut toward zero: -12800 gives -4, 32767 gives 10.
	int32_t q = v / PLATFORM_AXIS_DEAD_ZONE;
	int32_t b = platform_axis_button;

	if (v >= -PLATFORM_AXIS_DEAD_ZONE && v < PLATFORM_AXIS_DEAD_ZONE) {
		input_button_set(b, (float)-q);
		input_button_set(b, -1.0f);
		input_button_set(b + 1, 0.0f);
	} else if (v == PLATFORM_AXIS_DEAD_ZONE) {
		input_button_set(b, 0.0f);
		input_button_set(b + 1, 1.0f);
		input_button_set(b + 1, 1.0f);
	} else if (axis == 0 && v < 0) {
		platform_axis_button = 122;
		// The opposite button is released here because a quick flick from right to left can skip
		// the dead zone without an event inside it.
		input_button_set(123, 0.0f);
		if (v < -31999) {
			input_button_set(122, 1.0f);
		} else {
			input_button_set(122, (float)q);
			if (q == -4) {
				input_button_set(124, 0.0f);
				input_button_set(123, 0.0f);
				input_button_set(122, 0.0f);
				input_button_set(121, 0.0f);
			}
		}
	} else if (axis == 0) {
		platform_axis_button = 123;
		input_button_set(122, 0.0f);
		input_button_set(123, (float)q);
	} else if (axis == 1 && v < 0) {
		platform_axis_button = 120;
		input_button_set(121, 0.0f);
		input_button_set(120, 1.0f);
	} else if (axis == 1) {
		platform_axis_button = 121;
		input_button_set(120, 0.0f);
		input_button_set(121, v >= 28800 ? 1.0f : 0.0f);
	}
}

// An instance id stays with a controller while it is connected, whereas device indices shift as
// others come and go, so controllers are compared by it.
static SDL_JoystickID gamepad_instance(SDL_GameController *pad) {
	return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
}

// SDL also reports the controllers present at start as added; opening one
// again would only raise its reference count, and a replaced one is closed
// so that no handle leaks.
static void handle_controller_added(int device_index) {
	if (platform_gamepad && SDL_JoystickGetDeviceInstanceID(device_index) == gamepad_instance(platform_gamepad)) {
		return;
	}
	SDL_GameController *pad = SDL_GameControllerOpen(device_index);
	if (platform_gamepad) {
		SDL_GameControllerClose(platform_gamepad);
	}
	platform_gamepad = pad;
}

static void handle_controller_removed(SDL_JoystickID instance) {
	if (platform_gamepad && gamepad_instance(platform_gamepad) == instance) {
		SDL_GameControllerClose(platform_gamepad);
		platform_gamepad = platform_find_gamepad();
	}
}

void platform_handle_event(const SDL_Event *ev) {
	switch (ev->type) {
	case SDL_QUIT:
		platform_wants_exit = 1;
		break;

	case SDL_WINDOWEVENT:
		if (ev->window.event == SDL_WINDOWEVENT_RESIZED || ev->window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
			// The drawable size is asked for instead of taken from the event, which counts in
			// window units; on a high-DPI display these differ from pixels.
			system_resize(platform_drawable_size());
		}
		break;

	case SDL_KEYDOWN:
	case SDL_KEYUP: {
		int32_t code = ev->key.keysym.scancode;
		if (ev->type == SDL_KEYDOWN && code == SDL_SCANCODE_RETURN && (ev->key.keysym.mod & KMOD_ALT)) {
			// A held key repeats, and without this test the window would flip back and forth.
			// Repeats still end here, so Alt+Enter does not press the Return button.
			if (!ev->key.repeat) {
				platform_set_fullscreen(!platform_get_fullscreen());
			}
			break;
		}
		int32_t button = scancode_to_button(code);
		if (button >= 0) {
			input_button_set(button, ev->type == SDL_KEYDOWN ? 1.0f : 0.0f);
		}
		break;
	}

	case SDL_TEXTINPUT:
		input_text_feed((unsigned char)ev->text.text[0]);
		break;

	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEBUTTONUP:
		if (ev->button.button >= SDL_BUTTON_LEFT && ev->button.button <= SDL_BUTTON_RIGHT) {
			// Left, middle and right (1 to 3) become 134 to 136. The range test above keeps side
			// buttons out: 4 would give 137, which the wheel uses.
			input_button_set(134 + ev->button.button - SDL_BUTTON_LEFT, ev->type == SDL_MOUSEBUTTONDOWN ? 1.0f : 0.0f);
		}
		break;

	case SDL_MOUSEWHEEL: {
		int32_t button = ev->wheel.y > 0 ? 137 : 138;
		input_button_set(button, 1.0f);
		input_button_set(button, 0.0f);
		break;
	}

	case SDL_JOYAXISMOTION:
		handle_axis(ev->jaxis.axis, ev->jaxis.value);
		break;

	case SDL_CONTROLLERBUTTONDOWN:
	case SDL_CONTROLLERBUTTONUP:
		if (ev->cbutton.button < SDL_CONTROLLER_BUTTON_MAX) {
			uint8_t button = platform_controller_buttons[ev->cbutton.button];
			if (button) {
				input_button_set(button, ev->type == SDL_CONTROLLERBUTTONDOWN ? 1.0f : 0.0f);
			}
		}
		break;

	case SDL_CONTROLLERDEVICEADDED:
		// This event carries a device index, the removal below an instance id.
		handle_controller_added(ev->cdevice.which);
		break;

	case SDL_CONTROLLERDEVICEREMOVED:
		handle_controller_removed(ev->cdevice.which);
		break;

	default:
		break;
	}
}

void platform_poll_events(void) {
	SDL_Event ev;
	while (SDL_PollEvent(&ev)) {
		platform_handle_event(&ev);
	}
	if (platform_termination) {
		platform_wants_exit = 1;
	}
}

double platform_clock(void) {
	double counter = (double)SDL_GetPerformanceCounter();
	return counter * clock_speed_factor / (double)platform_perf_frequency * clock_speed_factor;
}

int platform_get_fullscreen(void) {
	return (SDL_GetWindowFlags(platform_window) & SDL_WINDOW_FULLSCREEN) ? 1 : 0;
}

void platform_set_fullscreen(int fullscreen) {
	if (fullscreen) {
		launcher_fullscreen = 1;
		SDL_SetWindowFullscreen(platform_window, SDL_WINDOW_FULLSCREEN);
		SDL_ShowCursor(SDL_DISABLE);
	} else {
		launcher_fullscreen = 0;
		SDL_SetWindowFullscreen(platform_window, 0);
		SDL_ShowCursor(SDL_ENABLE);
	}
}

// The result points into the shared buffer and lasts until the next join, so a caller must be done
// with it before another file call.
static const char *platform_join(const char *dir, const char *name) {
	path_join_into(platform_path_buffer, PLATFORM_PATH_BUFFER_BYTES, dir, name);
	return platform_path_buffer;
}

uint8_t *platform_load_asset_file(const char *name, uint32_t *bytes_read) {
	// An empty file gives null: each loader names what it failed to load.
	return file_load(platform_join(path_assets, name), bytes_read);
}

uint8_t *platform_require_asset_file(const char *name, uint32_t *bytes_read) {
	uint8_t *data = platform_load_asset_file(name, bytes_read);
	if (!data) {
		die("Failed to load file %s", name);
	}
	return data;
}

uint8_t *platform_load_user_file(const char *name, uint32_t *bytes_read) {
	const char *path = platform_join(path_userdata, name);
	*bytes_read = 0;
	// Tested first because file_load ends the program when the file is missing, which is no error
	// for a user file.
	if (!file_exists(path)) {
		return NULL;
	}
	return file_load(path, bytes_read);
}

bool platform_video_driver_shows_windows(const char *driver, const char *requested) {
	static const char *const windowless[] = {"dummy", "offscreen", "evdev"};
	if (!driver) {
		return false;
	}
	// The request is not compared with the driver: any non-empty value counts as asking for it. So
	// "offscreen" is accepted when SDL_VIDEODRIVER is set and refused when it is unset or empty.
	if (requested && requested[0]) {
		return true;
	}
	for (const char *name : windowless) {
		if (SDL_strcasecmp(driver, name) == 0) {
			return false;
		}
	}
	return true;
}

int64_t platform_user_file_size(const char *name) {
	return file_size(platform_join(path_userdata, name));
}

uint32_t platform_save_user_file(const char *name, const void *data, uint32_t len) {
	const char *path = platform_join(path_userdata, name);
	return file_store(path, data, len);
}

vec2i_t platform_drawable_size(void) {
	vec2i_t size = {0, 0};
	SDL_GL_GetDrawableSize(platform_window, &size.x, &size.y);
	return size;
}
