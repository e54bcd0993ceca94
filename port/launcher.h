#ifndef PORT_LAUNCHER_H
#define PORT_LAUNCHER_H

#include <stdint.h>

// Choices of the launcher window; they hold for the run only and start
// from these built-in values at every start.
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

// Runs the launcher window; returns on "_Play Game", or sets the exit
// request on "_Cancel" and when the window is closed.
void launcher_run(void);

#endif
