#ifndef SFX_H
#define SFX_H

#include <atomic>
#include <stdint.h>
#include <stdio.h>

#include "libs/zea/zea.h"
#include "types.h"

// Sound effects through a pool of nodes over the decoded sound bank, the
// mixer that plays them on the audio thread, and the streamed music record.

#define SFX_NODES_MAX 64
#define SFX_MIX_MAX 16

enum {
	SFX_PLAYING = 1,
	SFX_RESERVED = 2,
	SFX_LOOP = 4,
	SFX_PAUSED = 8,
};

// Sound ids. 0..30 are sources of the bank in this order; 31..34, the teams'
// voices, exist only as files of the WAV engine.
enum {
	SFX_CRUNCH01 = 0, // ships collide
	SFX_LECTRBLT = 1,
	SFX_ENGINTKS = 2, // engine intake loop
	SFX_ENGRMBLE = 3,
	SFX_ENGTHRST = 4, // engine thrust loop
	SFX_EXPLODE1 = 5,
	SFX_EXPLODE2 = 6,
	SFX_IMPACT01 = 7,
	SFX_MENUMOVE = 8,
	SFX_MENSLECT = 9, // menu select
	SFX_MNUTOMNU = 10,
	SFX_MINEDROP = 11,
	SFX_MISSILE = 12,
	SFX_OTHRSHIP = 13, // computer ship engine loop
	SFX_POWERUP = 14,
	SFX_SHIELDON = 15, // also the shield loop
	SFX_SIREN = 16,
	SFX_TRACTOR = 17, // droid loop
	SFX_TURBLNCE = 18, // turbulence loop
	SFX_NEWCROWD = 19, // crowd loop of a stand
	SFX_S_MINES = 20,
	SFX_S_MISSLE = 21,
	SFX_S_ROCKET = 22,
	SFX_S_REVCON = 23,
	SFX_S_SHCKWV = 24,
	SFX_S_SPECAL = 25,
	SFX_COUNT3 = 26,
	SFX_COUNT2 = 27,
	SFX_COUNT1 = 28,
	SFX_COUNTGO = 29,
	SFX_SCRAPE = 30,
	SFX_TALVIK = 31,
	SFX_MERODYNE = 32,
	SFX_LUMINEL = 33,
	SFX_VOSKAR = 34,
};

#define SFX_BANK_SOURCES 31 // ids that the bank holds

// One sound node. The main thread writes nodes while the mixer reads and
// advances them on the audio thread; every field is one 32-bit word,
// accessed whole. Callers may write volume_target, pan_target and pitch
// directly between frames.
typedef struct {
	std::atomic<uint32_t> source;
	std::atomic<uint32_t> flags;
	std::atomic<float> pan_target;  // -1 full left .. +1 full right
	std::atomic<float> pan_current;
	std::atomic<float> volume_target;
	std::atomic<float> volume_current;
	std::atomic<float> pitch;       // source samples per output sample
	std::atomic<float> position;    // in source samples
} sfx_t;

static_assert(sizeof(sfx_t) == 32, "sound node is eight 32-bit words");
static_assert(std::atomic<uint32_t>::is_always_lock_free && std::atomic<float>::is_always_lock_free,
	"node fields are shared with the audio thread without a lock");

// One decoded sound of the bank.
typedef struct {
	int16_t *samples;
	uint32_t length;
} sfx_source_t;

enum {
	MUSIC_MODE_SILENT = 0,
	MUSIC_MODE_INTRO = 1,
	MUSIC_MODE_RANDOM = 2,
	MUSIC_MODE_SEQUENTIAL = 3,
	MUSIC_MODE_LOOP = 4,
};

// One full stereo ZEA frame, and its decoded samples.
#define SFX_MUSIC_FRAME_BYTES (2 * (16 + ZEA_SLICES_PER_FRAME * 8) + ZEA_FRAME_HEADER_BYTES)
#define SFX_MUSIC_SAMPLES_BYTES 40960

// The streamed music: the open file, its decoder and the mode that decides
// what follows at a track's end.
typedef struct {
	zea_desc_t desc;
	FILE *file;
	int32_t current_index;
	int32_t intro_index;
	uint32_t first_frame;
	uint32_t frame_bytes;
	uint8_t *frame;
	uint32_t sample_index;
	uint32_t sample_count;
	int16_t *samples;
	std::atomic<uint32_t> mode;
} sfx_music_t;

typedef void (*sfx_mix_func_t)(float *out, uint32_t count);

extern sfx_t *sfx_nodes;           // SFX_NODES_MAX
extern sfx_source_t *sfx_sources;
extern uint32_t sfx_sources_len;
extern sfx_music_t *sfx_music;

// Loads and decodes "korvane/sound/korvane.vb", allocates the nodes and the
// music record, and installs the mixer on the audio device. A bank with
// fewer than SFX_BANK_SOURCES sounds ends the program.
void sfx_load(void);

// Decodes a sound bank's bytes into sample memory and the source table
// (sfx_load's decoding step). Its regions must pair: an end without a start
// and a start whose end the file does not reach are fatal; a second start
// before an end moves the sound's start; a piece shorter than a block at the
// end is ignored. sfx_load also requires the SFX_BANK_SOURCES sounds.
void sfx_bank_decode(const uint8_t *bytes, uint32_t len);

sfx_t *sfx_node_take(uint32_t source);
sfx_t *sfx_play(uint32_t id);
sfx_t *sfx_play_at(uint32_t id, const vec3_t *position, const vec3_t *velocity, float volume);
sfx_t *sfx_loop_reserve(uint32_t id);
// Volume, pan and pitch of a node from where the sound is relative to the
// race camera.
void sfx_node_place(sfx_t *node, const vec3_t *position, const vec3_t *velocity, float volume);

void sfx_reset(void);
void sfx_pause(void);
void sfx_unpause(void);

// Installs (or with null removes) a function that produces the mixer's
// whole output. Once it returns, no mix call runs the previous one.
void sfx_set_mix_override(sfx_mix_func_t func);

// The mixer, on the audio thread: count floats of interleaved stereo.
void sfx_mix(float *out, uint32_t count);

void sfx_music_set_mode(uint32_t mode);
void sfx_music_play(uint32_t index);
void sfx_music_play_intro(uint32_t index);
void sfx_music_open(const char *path);

#endif
