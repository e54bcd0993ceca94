#ifndef GAME_H
#define GAME_H

#include <stdint.h>

enum {
	GAME_SCENE_SPLASH = 0,
	GAME_SCENE_INTRO = 1,
	GAME_SCENE_TITLE = 2,
	GAME_SCENE_MAIN_MENU = 3,
	GAME_SCENE_EMPTY = 4,
	GAME_SCENE_RACE = 5,
	GAME_SCENE_NONE = 6,
};

#define GAME_SCENES_MAX 6

typedef struct {
	void (*init)(void);
	void (*update)(void);
} game_scene_t;

extern game_scene_t game_scene_table[GAME_SCENES_MAX];
extern int32_t game_scene_next;
extern int32_t game_scene_current;
extern uint16_t game_textures_mark;
extern void *game_memory_mark;
extern float game_fps_offset;

void game_settings_load(void);
void game_init(void);
void game_request_scene(int32_t scene);
void game_championship_reset(void);
void game_update(void);

// The UI scale for a screen height, limited by the save's UI-scale setting
// (0: no limit).
uint16_t game_ui_scale(int32_t screen_height, uint8_t limit);
// The offset added to the frame-rate figure for the launcher's performance
// mode, the machine flag and vsync.
float game_fps_offset_for(int hardcore, int without_spe, int vsync);

#endif
