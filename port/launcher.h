#ifndef PORT_LAUNCHER_H
#define PORT_LAUNCHER_H

#include <stdint.h>

#include "port/reaction.h"

// The launcher window, opened before the game window: the player's choices
// for this run (resolution, window or full screen, performance mode, sound
// engine, music, intro movie, cockpit, shadows, vsync, "Enhanced Version")
// and the detected machine. The choices hold for the run only and start
// from these built-in values at every start.
// Stands on: the window classes (port/reaction.h), the task signals
// (port/exec.h), the machine information (port/expansion.h), the save
// record and the platform's exit request.

extern int launcher_res_index;      // 9
extern int launcher_width;          // 1280
extern int launcher_height;         // 720
extern int launcher_fullscreen;     // 1
extern uint8_t launcher_hardcore;       // 0: normal performance mode
extern uint8_t launcher_audio_core;     // 0: WAV engine, 1: mixer
extern int launcher_music_core;     // 1: music enabled
extern int launcher_intro_style;    // 0
extern uint8_t launcher_cockpit;        // 0
extern uint8_t launcher_shadows;        // 1
extern uint8_t launcher_vsync;          // 1
extern uint8_t launcher_enhanced;       // 1: "Enhanced Version"
extern uint8_t machine_without_spe; // 1

#define LAUNCHER_RESOLUTIONS 15
#define LAUNCHER_INTRO_STYLES 3
#define LAUNCHER_MACHINE_NAME_BYTES 32

typedef struct {
	const char *label;
	int width;
	int height;
} launcher_resolution_t;
extern const launcher_resolution_t launcher_resolutions[LAUNCHER_RESOLUTIONS];

// Gadget ids of the window.
enum {
	LAUNCHER_ID_RESOLUTION = 12,
	LAUNCHER_ID_RENDERMODE = 13,
	LAUNCHER_ID_PERFORMANCE = 14,
	LAUNCHER_ID_AUDIO_CORE = 15,
	LAUNCHER_ID_MUSIC_CORE = 16,
	LAUNCHER_ID_INTRO_STYLE = 17,
	LAUNCHER_ID_SPE = 18,
	LAUNCHER_ID_COCKPIT = 19,
	LAUNCHER_ID_SHADOWS = 20,
	LAUNCHER_ID_VSYNC = 21,
	LAUNCHER_ID_ENHANCED = 22,
	LAUNCHER_ID_MACHINE = 23,
	LAUNCHER_ID_RENDER_LIBRARY = 24,
	LAUNCHER_ID_CANCEL = 32,
	LAUNCHER_ID_PLAY = 33,
	LAUNCHER_IDS = 34,
};

// Runs the launcher window; returns on "_Play Game" and Ctrl-C, or sets the
// exit request on "_Cancel" and when the window is closed. Without a
// display it returns at once.
void launcher_run(void);

// The window object with all its gadgets, not yet open (NULL when it cannot
// be made); the gadgets updated later are kept by id.
ra_object_t *launcher_build_window(void);
// Fills the machine and render-library texts and applies the machine rule.
void launcher_detect_machine(ra_object_t *window);
// The machine rule for a machine name (cut to 31 characters).
void launcher_apply_machine(const char *machine);
// The kept gadget of that id while the window exists, else NULL.
ra_object_t *launcher_gadget(uint16_t id);
// Handles every pending input event of the window; 1 when the launcher
// ends after them.
int launcher_handle_input(ra_object_t *window);

#endif
