#ifndef INTRO_H
#define INTRO_H

#include <stdint.h>

#include "korvane/intro/vdx.h"

#define INTRO_RING_FLOATS 131072
#define INTRO_RING_MASK (INTRO_RING_FLOATS - 1)
#define INTRO_RING_BLOCK_BYTES (1024 * 1024)

// The intro movie scene: plays one movie, then hands over to the splash.
void intro_init(void);
void intro_update(void);

// Player callbacks and the mixer override that drains the audio ring.
void intro_on_video(vdx_player_t *player, vdx_video_frame_t *frame, void *user);
void intro_on_audio(vdx_player_t *player, vdx_audio_block_t *block, void *user);
void intro_pull_audio(float *out, uint32_t count);

// The ring's counters and the player, for tests.
uint32_t intro_ring_written(void);
uint32_t intro_ring_read(void);
vdx_player_t *intro_player(void);
uint16_t intro_texture(void);

#endif
