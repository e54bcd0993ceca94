#ifndef PLATFORM_H
#define PLATFORM_H

#include <SDL2/SDL.h>
#include <stdint.h>

#include "types.h"

#define PLATFORM_PATH_BUFFER_BYTES 72

extern float clock_speed_factor;
extern float draw_distance;
extern const char *path_assets;
extern const char *path_userdata;
extern char *platform_path_buffer;
extern SDL_Window *platform_window;
extern SDL_GLContext platform_gl_context;
extern SDL_GameController *platform_gamepad;
extern uint64_t platform_perf_frequency;
extern uint8_t platform_wants_exit;

void platform_exit(void);
// Termination requests (SIGTERM, and SIGHUP when the session ends) are
// taken as a wish to end the program, as the launcher's cancel and the quit
// event are; the interrupt signal stays SDL's quit event. Installed before
// SDL starts, which then leaves SIGTERM alone; signals the program was
// started to ignore stay ignored.
void platform_catch_termination(void);
// Whether a termination request arrived; from then on every
// platform_poll_events sets platform_wants_exit.
int platform_termination_requested(void);
SDL_GameController *platform_find_gamepad(void);
void platform_poll_events(void);
void platform_handle_event(const SDL_Event *ev);
double platform_clock(void);
int platform_get_fullscreen(void);
void platform_set_fullscreen(int fullscreen);

// Whole files relative to the asset and user directories ("PROGDIR:"),
// loaded into temp memory; callers free them with mem_temp_free in the
// same frame. A missing asset file is fatal, an empty one gives null and
// leaves the length alone; a missing user file gives null and a length of 0.
uint8_t *platform_load_asset_file(const char *name, uint32_t *bytes_read);
// An asset the game cannot do without: an empty file too ends the program
// with "Failed to load file" and its name.
uint8_t *platform_require_asset_file(const char *name, uint32_t *bytes_read);
uint8_t *platform_load_user_file(const char *name, uint32_t *bytes_read);
uint32_t platform_save_user_file(const char *name, const void *data, uint32_t len);
// Size of a user file without reading it (FILE_SIZE_MISSING,
// FILE_SIZE_UNREADABLE of utils.h otherwise).
int64_t platform_user_file_size(const char *name);
// Whether the video driver SDL chose opens real windows: not one of its
// windowless fallbacks, unless SDL_VIDEODRIVER (`requested`) asked for it.
bool platform_video_driver_shows_windows(const char *driver, const char *requested);

vec2i_t platform_drawable_size(void);

#endif
