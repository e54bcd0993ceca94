#include <SDL2/SDL.h>
#include <stdio.h>
#include <stdlib.h>

#include "audio_device.h"
#include "flavour.h"
#include "korvane/game.h"
#include "korvane/save.h"
#include "korvane/sfx.h"
#include "mem.h"
#include "platform.h"
#include "port/dos.h"
#include "port/gl_context.h"
#include "port/launcher.h"
#include "system.h"
#include "utils.h"

int main(int argc, char **argv) {
	(void)argc;
	(void)argv;
	// Lines go out as they are made, in order with the abort messages on
	// the error stream, also into a file or a pipe
	setvbuf(stdout, NULL, _IOLBF, 0);

	// The launcher has not run yet, so the flags hold their built-in values.
	clock_speed_factor = system_clock_factor(launcher_hardcore, machine_without_spe, launcher_vsync);
	draw_distance = 64000;

	platform_catch_termination();
	if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
		die("Could not initialise SDL: %s", SDL_GetError());
	}
	// Without a display SDL may fall back to a driver that shows nothing;
	// only a driver asked for by name may be one of those
	if (!platform_video_driver_shows_windows(SDL_GetCurrentVideoDriver(), getenv("SDL_VIDEODRIVER"))) {
		die("Could not open a display: SDL has only its %s video driver", SDL_GetCurrentVideoDriver());
	}

	path_assets = "PROGDIR:";
	path_userdata = "PROGDIR:";
	platform_path_buffer = (char *)mem_hunk_alloc(PLATFORM_PATH_BUFFER_BYTES);

	path_join_into(platform_path_buffer, PLATFORM_PATH_BUFFER_BYTES, path_assets, "gamecontrollerdb.txt");
	char mappings_path[4096];
	dos_path_resolve(platform_path_buffer, mappings_path, sizeof(mappings_path));
	// A FIFO or directory in the file's place would block or fail inside SDL
	if (file_size(platform_path_buffer) < 0 ||
		SDL_GameControllerAddMappingsFromRW(SDL_RWFromFile(mappings_path, "rb"), 1) < 0) {
		printf("Failed to load gamecontrollerdb.txt\n");
	}

	platform_gamepad = platform_find_gamepad();
	platform_perf_frequency = SDL_GetPerformanceFrequency();

	audio_device_open();
	game_settings_load();
	launcher_run();

	SDL_SetHint("SDL_RENDER_VSYNC", launcher_vsync ? "1" : "0");

	platform_window = SDL_CreateWindow(FLAVOUR_WINDOW_TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
		launcher_width, launcher_height,
		SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
	if (!platform_window) {
		die("Could not create the window: %s", SDL_GetError());
	}
	platform_gl_context = gl_context_create(platform_window);
	if (!platform_gl_context) {
		die("Could not create the GL context: %s", SDL_GetError());
	}

	system_init();
	SDL_WarpMouseInWindow(platform_window, 128, 110);

	while (!platform_wants_exit) {
		platform_poll_events();
		system_update();
		gl_context_swap(platform_window);
	}

	system_cleanup();
	gl_context_destroy(platform_gl_context);
	SDL_DestroyWindow(platform_window);
	if (platform_gamepad) {
		SDL_GameControllerClose(platform_gamepad);
	}
	audio_device_close();

	uint8_t image[SAVE_BYTES];
	save.is_dirty = 1;
	save_write(image);
	platform_save_user_file(FLAVOUR_SAVE_FILE, image, SAVE_BYTES);

	SDL_Quit();
	return 0;
}
