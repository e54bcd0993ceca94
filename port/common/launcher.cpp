/*
 * A settings window is shown, and each choice goes straight into the globals below. launcher_run
 * holds the order: screen, port, window, machine check, event loop, then release in reverse. The
 * gadget table links the steps: launcher_build_window fills it, the machine check and the event
 * handler reach gadgets through it, and it is cleared when the window goes. Cancel does not
 * restore earlier choices; it only sets platform_wants_exit and ends the loop.
 */
#include "port/launcher.h"

#include <stdio.h>
#include <string.h>

#include "flavour.h"
#include "korvane/save.h"
#include "platform.h"
#include "port/exec.h"
#include "port/expansion.h"

// These values hold until an event or the machine check changes them, and they remain in force
// when launcher_run gives up early.
int launcher_res_index = 9;
int launcher_width = 1280;
int launcher_height = 720;
int launcher_fullscreen = 1;
uint8_t launcher_hardcore = 0;
uint8_t launcher_audio_core = 0;
int launcher_music_core = 1;
int launcher_intro_style = 0;
uint8_t launcher_cockpit = 0;
uint8_t launcher_shadows = 1;
uint8_t launcher_vsync = 1;
uint8_t launcher_enhanced = 1;
// Cleared only when launcher_apply_machine recognises the one machine name it compares with.
uint8_t machine_without_spe = 1;

// An entry's position is the chooser's code and is also stored in save.shake_res_index, so
// reordering the table changes what an index means.
const launcher_resolution_t launcher_resolutions[LAUNCHER_RESOLUTIONS] = {
	{"320x240 (4/3)", 320, 240},
	{"426x240 (16/9)", 426, 240},
	{"640x360 (16/9)", 640, 360},
	{"640x480 (4/3)", 640, 480},
	{"800x600 (4/3)", 800, 600},
	{"854x480 (16/9)", 854, 480},
	{"960x720 (4/3)", 960, 720},
	{"1024x768 (4/3)", 1024, 768},
	{"1152x864 (4/3)", 1152, 864},
	{"1280x768 (native)", 1280, 768},
	{"1280x960 (4/3)", 1280, 960},
	{"1400x1050 (4/3)", 1400, 1050},
	{"1600x1200 (4/3)", 1600, 1200},
	{"1856x1392 (4/3)", 1856, 1392},
	{"1920x1080 (16/9)", 1920, 1080},
};

#define LAUNCHER_BANNER "PROGDIR:Datas/korvane-vantrel-banner.png"
#define LAUNCHER_LOGO "PROGDIR:Datas/Dromelith_Logo.png"
#define LAUNCHER_AMIGAONE_SPE "AmigaOne A1222"

static ra_screen_t *launcher_screen = NULL;
static exec_port_t *launcher_app_port = NULL;
// The gadgets that change after the window is built, by id.
static ra_object_t *launcher_gadgets[LAUNCHER_IDS];

// In these lists too the position is the code that launcher_gadget_up receives: 0 is "Window" and
// 1 is "Fullscreen".
static const char *const launcher_rendermodes[] = {"Window", "Fullscreen"};
static const char *const launcher_performances[] = {"Normal mode", "Hardcore mode"};
static const char *const launcher_audio_cores[] = {"Core Enhanced", "Core SDL2"};
static const char *const launcher_music_cores[] = {"Disable", "Enable"};
static const char *const launcher_intro_styles[LAUNCHER_INTRO_STYLES] = {
	"Original Intro", "Remastered intro", "HD Remake intro"};

// NULL for an id out of range, and also for a valid id while no window is built.
ra_object_t *launcher_gadget(uint16_t id) {
	return id < LAUNCHER_IDS ? launcher_gadgets[id] : NULL;
}

// Hands the gadget back so that it can wrap a constructor inside ra_layout_add. A NULL is stored
// as well and is caught by the check at the end of launcher_build_window.
static ra_object_t *launcher_keep(uint16_t id, ra_object_t *gadget) {
	launcher_gadgets[id] = gadget;
	return gadget;
}

static void launcher_add_chooser(ra_object_t *column, uint16_t id, const char *label, const char *const *choices,
	uint16_t count, uint16_t selected) {
	ra_layout_add(column, launcher_keep(id, ra_chooser_new(id, choices, count, selected)), ra_label_new(label));
}

static void launcher_add_checkbox(ra_object_t *row, uint16_t id, const char *text, const char *help, int checked) {
	ra_layout_add(row, launcher_keep(id, ra_checkbox_new(id, text, help, checked)), NULL);
}

// launcher_screen and launcher_app_port must be set beforehand, as the bitmaps and the window are
// given them. The caller disposes of the returned window; NULL means nothing was kept.
ra_object_t *launcher_build_window(void) {
	memset(launcher_gadgets, 0, sizeof(launcher_gadgets));
	ra_object_t *root = ra_layout_new(RA_VERTICAL, NULL);
	ra_layout_add(root, ra_bitmap_new(LAUNCHER_BANNER, launcher_screen), NULL);

	ra_object_t *machine = ra_layout_new(RA_HORIZONTAL, NULL);
	// The text starts empty here, as for the render library and SPE gadgets;
	// launcher_apply_machine fills it in later.
	ra_layout_add(machine, launcher_keep(LAUNCHER_ID_MACHINE, ra_button_new(LAUNCHER_ID_MACHINE, "", 1)),
		ra_label_new("Your machine:"));
	ra_layout_add(machine,
		launcher_keep(LAUNCHER_ID_RENDER_LIBRARY, ra_button_new(LAUNCHER_ID_RENDER_LIBRARY, "", 1)),
		ra_label_new(" Renderlibrary:"));
	ra_layout_add(root, machine, NULL);

	ra_object_t *settings = ra_layout_new(RA_VERTICAL, "Settings");
	ra_object_t *group = ra_layout_new(RA_HORIZONTAL, NULL);
	ra_layout_add(group, ra_bitmap_new(LAUNCHER_LOGO, launcher_screen), NULL);
	ra_object_t *column = ra_layout_new(RA_VERTICAL, NULL);
	// Labels are gathered in table order, which keeps the chooser's code equal to the index into
	// launcher_resolutions.
	const char *resolutions[LAUNCHER_RESOLUTIONS];
	for (int i = 0; i < LAUNCHER_RESOLUTIONS; i++) {
		resolutions[i] = launcher_resolutions[i].label;
	}
	launcher_add_chooser(column, LAUNCHER_ID_RESOLUTION, "_Resolution:", resolutions, LAUNCHER_RESOLUTIONS, 9);
	launcher_add_chooser(column, LAUNCHER_ID_RENDERMODE, "_Type rendermode:", launcher_rendermodes, 2, 1);
	launcher_add_chooser(column, LAUNCHER_ID_PERFORMANCE, "Hack _Performance:", launcher_performances, 2,
		launcher_hardcore);
	launcher_add_chooser(column, LAUNCHER_ID_AUDIO_CORE, "_Core Audio engine:", launcher_audio_cores, 2,
		launcher_audio_core);
	launcher_add_chooser(column, LAUNCHER_ID_MUSIC_CORE, "_Music Core:", launcher_music_cores, 2, 1);
	launcher_add_chooser(column, LAUNCHER_ID_INTRO_STYLE, "_Intro style:", launcher_intro_styles,
		LAUNCHER_INTRO_STYLES, (uint16_t)launcher_intro_style);
	ra_layout_add(group, column, NULL);
	ra_layout_add(settings, group, NULL);
	ra_layout_add(settings, launcher_keep(LAUNCHER_ID_SPE, ra_button_new(LAUNCHER_ID_SPE, "", 1)), NULL);
	ra_layout_add(root, settings, NULL);

	ra_object_t *checks = ra_layout_new(RA_HORIZONTAL, NULL);
	launcher_add_checkbox(checks, LAUNCHER_ID_COCKPIT, "Activate Cockpit", "Activate Hack Cockpit ship Yes or No ??",
		launcher_cockpit);
	launcher_add_checkbox(checks, LAUNCHER_ID_SHADOWS, "_Shadows", "Activate shadows on ships Yes or No ??",
		launcher_shadows);
	launcher_add_checkbox(checks, LAUNCHER_ID_VSYNC, "_Vsync", "Activate Vsync Yes or No ??", launcher_vsync);
	launcher_add_checkbox(checks, LAUNCHER_ID_ENHANCED, "Enhanced Version", "Activate Enhanced Version Yes or No ??",
		launcher_enhanced);
	ra_layout_add(root, checks, NULL);

	ra_object_t *buttons = ra_layout_new(RA_HORIZONTAL, NULL);
	ra_layout_add(buttons, launcher_keep(LAUNCHER_ID_PLAY, ra_button_new(LAUNCHER_ID_PLAY, "_Play Game", 0)), NULL);
	ra_layout_add(buttons, launcher_keep(LAUNCHER_ID_CANCEL, ra_button_new(LAUNCHER_ID_CANCEL, "_Cancel", 0)), NULL);
	ra_layout_add(root, buttons, NULL);

	ra_object_t *window = ra_window_new(FLAVOUR_LAUNCHER_TITLE, "Iconified", launcher_app_port, root);
	// Every gadget the window needs must exist.
	static const uint16_t kept[] = {LAUNCHER_ID_RESOLUTION, LAUNCHER_ID_RENDERMODE, LAUNCHER_ID_PERFORMANCE,
		LAUNCHER_ID_AUDIO_CORE, LAUNCHER_ID_MUSIC_CORE, LAUNCHER_ID_INTRO_STYLE, LAUNCHER_ID_SPE, LAUNCHER_ID_COCKPIT,
		LAUNCHER_ID_SHADOWS, LAUNCHER_ID_VSYNC, LAUNCHER_ID_ENHANCED, LAUNCHER_ID_MACHINE, LAUNCHER_ID_RENDER_LIBRARY};
	// The steps above are not checked one by one; this single test covers them. Play and Cancel
	// need only be present, while the gadgets in kept must also be the very objects stored in the
	// table. A missing window stops the test before any lookup.
	int whole = window && ra_window_find(window, LAUNCHER_ID_PLAY) && ra_window_find(window, LAUNCHER_ID_CANCEL);
	for (uint16_t id : kept) {
		whole = whole && launcher_gadgets[id] && ra_window_find(window, id) == launcher_gadgets[id];
	}
	if (!whole) {
		// Once a window exists it is disposed of in place of root; without one, root still stands
		// alone and has to be released itself.
		if (window) {
			ra_dispose(window);
		} else {
			ra_dispose(root);
		}
		// The pointers would otherwise refer to disposed gadgets.
		memset(launcher_gadgets, 0, sizeof(launcher_gadgets));
		return NULL;
	}
	return window;
}

// Every gadget is tested before use, so the flags are set even when no window is built.
void launcher_apply_machine(const char *machine) {
	char name[LAUNCHER_MACHINE_NAME_BYTES];
	snprintf(name, sizeof(name), "%s", machine);
	if (launcher_gadgets[LAUNCHER_ID_MACHINE]) {
		ra_set_text(launcher_gadgets[LAUNCHER_ID_MACHINE], name);
	}
	if (launcher_gadgets[LAUNCHER_ID_RENDER_LIBRARY]) {
		ra_set_text(launcher_gadgets[LAUNCHER_ID_RENDER_LIBRARY], FLAVOUR_RENDER_LIBRARY);
	}
	// The whole name must match: "AmigaOne A1222" does, but the same name with anything added does
	// not.
	int spe = strcmp(name, LAUNCHER_AMIGAONE_SPE) == 0;
	if (launcher_gadgets[LAUNCHER_ID_SPE]) {
		ra_set_text(launcher_gadgets[LAUNCHER_ID_SPE], spe ? "CPU PowerPC: SPE Enabled" : "CPU PowerPC: SPE Disabled");
	}
	if (spe) {
		// Vsync is forced off and its gadget disabled, so the user cannot turn it back on. On
		// other machines the current vsync setting is left alone.
		launcher_vsync = 0;
		machine_without_spe = 0;
		if (launcher_gadgets[LAUNCHER_ID_VSYNC]) {
			ra_set_disabled(launcher_gadgets[LAUNCHER_ID_VSYNC], 1);
		}
	} else {
		machine_without_spe = 1;
	}
}

void launcher_detect_machine(ra_object_t *window) {
	(void)window; // its gadgets are kept by id
	char name[LAUNCHER_MACHINE_NAME_BYTES];
	expansion_machine_name(name, sizeof(name));
	launcher_apply_machine(name);
}

// One gadget-up; 1 when the launcher ends after this batch.
static int launcher_gadget_up(uint16_t id, uint16_t code) {
	switch (id) {
	case LAUNCHER_ID_RESOLUTION:
		// The code indexes the table, so one outside it changes nothing. Code 6 sets 960 by 720
		// and stores 6 in both index variables.
		if (code < LAUNCHER_RESOLUTIONS) {
			launcher_res_index = code;
			save.shake_res_index = code;
			launcher_width = launcher_resolutions[code].width;
			launcher_height = launcher_resolutions[code].height;
		}
		break;
	case LAUNCHER_ID_RENDERMODE:
		launcher_fullscreen = code;
		break;
	case LAUNCHER_ID_PERFORMANCE:
		launcher_hardcore = code != 0;
		break;
	case LAUNCHER_ID_AUDIO_CORE:
		// With the mixer engine music always plays.
		launcher_audio_core = code != 0;
		if (launcher_gadgets[LAUNCHER_ID_MUSIC_CORE]) {
			// Only the gadget is disabled; launcher_music_core keeps its value, and choosing the
			// first audio core enables the gadget again.
			ra_set_disabled(launcher_gadgets[LAUNCHER_ID_MUSIC_CORE], launcher_audio_core);
		}
		break;
	case LAUNCHER_ID_MUSIC_CORE:
		launcher_music_core = code;
		break;
	case LAUNCHER_ID_INTRO_STYLE:
		// An intro style out of range is ignored, leaving the previous one.
		if (code < LAUNCHER_INTRO_STYLES) {
			launcher_intro_style = code;
		}
		break;
	case LAUNCHER_ID_COCKPIT:
		launcher_cockpit = code != 0;
		break;
	case LAUNCHER_ID_SHADOWS:
		launcher_shadows = code != 0;
		break;
	case LAUNCHER_ID_VSYNC:
		launcher_vsync = code != 0;
		break;
	case LAUNCHER_ID_ENHANCED:
		launcher_enhanced = code != 0;
		break;
	case LAUNCHER_ID_PLAY:
		// Play ends the launcher without touching platform_wants_exit, which is how the caller can
		// tell it from Cancel.
		return 1;
	case LAUNCHER_ID_CANCEL:
		platform_wants_exit = 1;
		return 1;
	default:
		break;
	}
	return 0;
}

// Handles everything that is waiting and returns 1 if the launcher should end. An ending event
// does not stop the loop, so choices queued behind it are still applied.
int launcher_handle_input(ra_object_t *window) {
	int done = 0;
	uint16_t code;
	uint32_t result;
	while ((result = ra_window_handle_input(window, &code)) != RA_WMHI_LASTMSG) {
		switch (result & RA_WMHI_CLASSMASK) {
		case RA_WMHI_GADGETUP:
			// result carries the event class and the gadget id together, and the masks separate
			// them. The |= keeps an earlier Play from being undone by a later gadget that returns
			// 0.
			done |= launcher_gadget_up((uint16_t)(result & RA_WMHI_GADGETMASK), code);
			break;
		case RA_WMHI_CLOSEWINDOW:
			platform_wants_exit = 1;
			done = 1;
			break;
		case RA_WMHI_ICONIFY:
			ra_window_iconify(window);
			break;
		case RA_WMHI_UNICONIFY:
			// A window that does not come back ends the launcher.
			if (!ra_window_open(window)) {
				done = 1;
			}
			break;
		default:
			break;
		}
	}
	return done;
}

// Without a screen, port or window it returns quietly and does not set platform_wants_exit, so the
// caller carries on with the current settings.
void launcher_run(void) {
	launcher_screen = ra_lock_pub_screen();
	if (!launcher_screen) {
		return;
	}
	// No name is given, so the port stays out of the public list and exec_put_msg_named cannot
	// reach it.
	launcher_app_port = exec_create_port(NULL);
	if (!launcher_app_port) {
		ra_unlock_pub_screen(launcher_screen);
		return;
	}
	ra_object_t *window = launcher_build_window();
	if (!window || !ra_window_open(window)) {
		ra_dispose(window);
		exec_delete_port(launcher_app_port);
		ra_unlock_pub_screen(launcher_screen);
		return;
	}
	// This follows the build because the results are written into the gadgets kept there.
	launcher_detect_machine(window);

	uint32_t mask = ra_window_signal_mask(window);
	int done = 0;
	while (!done) {
		// exec_wait clears the bits it returns, so a break can only be recognised from got. Input
		// is handled first even then, and choices already waiting still count.
		uint32_t got = exec_wait(mask | SIGBREAKF_CTRL_C);
		done = launcher_handle_input(window);
		if (got & SIGBREAKF_CTRL_C) {
			done = 1;
		}
	}

	// The window goes first because it was built with the port and the screen. Deleting the port
	// then frees its leftover messages and its signal bit, and the screen is unlocked last.
	ra_dispose(window);
	// launcher_gadget and launcher_apply_machine rely on NULL here to know that the gadgets are
	// gone.
	memset(launcher_gadgets, 0, sizeof(launcher_gadgets));
	exec_delete_port(launcher_app_port);
	launcher_app_port = NULL;
	ra_unlock_pub_screen(launcher_screen);
	launcher_screen = NULL;
}
