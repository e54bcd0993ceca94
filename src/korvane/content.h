#ifndef CONTENT_H
#define CONTENT_H

#include <stdint.h>

#include "korvane/game_state.h"

// The game's fixed data: names, pilots, teams and their ships, computer
// pilots, the two circuit sets, championship points and the music.

#define CONTENT_TEAMS 4
#define CONTENT_TEAM_PILOTS 2
#define CONTENT_AI_PLACES 7
#define CONTENT_CIRCUITS 7
#define CONTENT_CIRCUITS_SEQUEL 8
#define CONTENT_MUSIC_TRACKS 11
#define CONTENT_MUSIC_TRACKS_ENHANCED 25
#define CONTENT_MUSIC_INTRO_INDEX 25

// Turn and yaw rates are radians per second.
typedef struct {
	float mass;
	float thrust_max;
	float drag;
	float turn_rate;
	float yaw_rate_max;
	float skid;
} team_attributes_t;

typedef struct {
	const char *name;
	int32_t model;  // the team's model on the team page
	int32_t pilots[CONTENT_TEAM_PILOTS];
	team_attributes_t attributes[RACE_CLASSES_MAX];
} team_t;

typedef struct {
	const char *name;
	const char *portrait;  // a texture archive
	int32_t model;         // the pilot's model on the pilot page
	int32_t team;
} pilot_t;

typedef struct {
	float target_speed;
	float acceleration;
	uint8_t weapon_flag;
} ai_setting_t;

typedef struct {
	const char *path;  // the track folder, ending in "/"
	float start_offset;
	float cpu_speed_bonus;
	float grid_spacing;
	float grid_growth;
	float sky_y_offset;
} circuit_settings_t;

typedef struct {
	const char *name;
	uint8_t is_bonus_circuit;
	circuit_settings_t settings[RACE_CLASSES_MAX];
} circuit_t;

typedef struct {
	const char *path;
	const char *title;
} music_track_t;

extern const char *const content_class_names[RACE_CLASSES_MAX];
extern const char *const content_race_type_names[RACE_TYPES_MAX];
extern const pilot_t content_pilots[GAME_PILOTS_MAX];
extern const team_t content_teams[CONTENT_TEAMS];
// The ship of grid place i (1 = pole .. 7) takes [class][7 - i].
extern const ai_setting_t content_ai_settings[RACE_CLASSES_MAX][CONTENT_AI_PLACES];
extern const circuit_t content_circuits[CONTENT_CIRCUITS];
extern const circuit_t content_circuits_sequel[CONTENT_CIRCUITS_SEQUEL];
// Points by finishing place 1..8.
extern const int32_t content_championship_points[GAME_PILOTS_MAX];
extern const music_track_t content_music[CONTENT_MUSIC_TRACKS];
// The enhanced version's tracks, then the intro track.
extern const music_track_t content_music_enhanced[CONTENT_MUSIC_TRACKS_ENHANCED + 1];

#endif
