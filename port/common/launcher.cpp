#include "port/launcher.h"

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
uint8_t machine_without_spe = 1;

// The launcher window and machine detection are still to come: the game
// starts with the built-in choices.
void launcher_run(void) {
}
