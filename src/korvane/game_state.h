#ifndef GAME_STATE_H
#define GAME_STATE_H

#include <stdint.h>

// The game-state record is still to come with the content tables; these
// are the fields the game core keeps.

#define GAME_PILOTS_MAX 8

typedef struct {
	int32_t pilot;
	int32_t points;
} pilot_points_t;

typedef struct {
	float frame_time;
	float frame_rate;
	int32_t lives;
	pilot_points_t championship_ranks[GAME_PILOTS_MAX];
} game_state_t;

extern game_state_t game_state;

#endif
