// The launcher globals as the test program starts (their built-in values),
// and putting them back after a test that changed them.
#ifndef LAUNCHER_FIXTURE_H
#define LAUNCHER_FIXTURE_H

#include "platform.h"
#include "port/launcher.h"

typedef struct {
	int res_index, width, height, fullscreen, music_core, intro_style;
	uint8_t hardcore, audio_core, cockpit, shadows, vsync, enhanced, without_spe;
} launcher_globals_t;

static inline launcher_globals_t launcher_globals_read(void) {
	return {launcher_res_index, launcher_width, launcher_height, launcher_fullscreen, launcher_music_core,
		launcher_intro_style, launcher_hardcore, launcher_audio_core, launcher_cockpit, launcher_shadows,
		launcher_vsync, launcher_enhanced, machine_without_spe};
}

static const launcher_globals_t launcher_built_in = launcher_globals_read();

// Also clears the exit request that "_Cancel" and the close gadget set.
static inline void launcher_globals_restore(void) {
	const launcher_globals_t &d = launcher_built_in;
	launcher_res_index = d.res_index;
	launcher_width = d.width;
	launcher_height = d.height;
	launcher_fullscreen = d.fullscreen;
	launcher_music_core = d.music_core;
	launcher_intro_style = d.intro_style;
	launcher_hardcore = d.hardcore;
	launcher_audio_core = d.audio_core;
	launcher_cockpit = d.cockpit;
	launcher_shadows = d.shadows;
	launcher_vsync = d.vsync;
	launcher_enhanced = d.enhanced;
	machine_without_spe = d.without_spe;
	platform_wants_exit = 0;
}

#endif
