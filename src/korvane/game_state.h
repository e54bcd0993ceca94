#ifndef GAME_STATE_H
#define GAME_STATE_H

#include <stdint.h>

#include "korvane/camera.h"
#include "korvane/droid.h"
#include "korvane/ship.h"

#define GAME_PILOTS_MAX 8
#define GAME_LAPS 3

enum {
	RACE_CLASS_ZENTAR = 0,
	RACE_CLASS_KALDRA = 1,
	RACE_CLASSES_MAX = 2,
};

enum {
	RACE_TYPE_CHAMPIONSHIP = 0,
	RACE_TYPE_SINGLE = 1,
	RACE_TYPE_TIME_TRIAL = 2,
	RACE_TYPES_MAX = 3,
};

// Single races and championships share the race tab of the records.
enum {
	HIGHSCORE_TAB_TIME_TRIAL = 0,
	HIGHSCORE_TAB_RACE = 1,
	HIGHSCORE_TABS_MAX = 2,
};

typedef struct {
	uint16_t pilot;
	uint16_t points;
} pilot_points_t;

// Which race is being set up or run, its results and its moving parts.
// Zero at start; the menus, the title, the race and the championship reset
// each set their part.
typedef struct {
	float frame_time;   // duration of the last game update, seconds
	float frame_rate;   // the smoothed figure the HUD shows
	int32_t race_class;
	int32_t race_type;
	int32_t highscore_tab;
	int32_t team;
	int32_t pilot;      // the player's ship is ships[pilot]
	int32_t circuit;    // within the chosen circuit set
	uint8_t is_attract_mode;
	uint8_t is_new_lap_record;
	uint8_t is_new_race_record;
	float best_lap;
	float race_time;
	int32_t lives;
	int32_t race_position;
	float lap_times[GAME_PILOTS_MAX][GAME_LAPS];
	pilot_points_t race_ranks[GAME_PILOTS_MAX];
	pilot_points_t championship_ranks[GAME_PILOTS_MAX];
	camera_t camera;
	droid_t droid;
	ship_t ships[GAME_PILOTS_MAX];
} game_state_t;

extern game_state_t game_state;

#endif
