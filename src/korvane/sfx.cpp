#include "korvane/sfx.h"

#include <SDL2/SDL.h>
#include <math.h>

#include "audio_device.h"
#include "korvane/content.h"
#include "korvane/game_state.h"
#include "korvane/save.h"
#include "mem.h"
#include "platform.h"
#include "port/dos.h"
#include "port/launcher.h"
#include "port/wav_engine.h"
#include "utils.h"

#define SFX_BANK_PATH "korvane/sound/korvane.vb"

// A bank block: shift and filter, flags, 28 samples of 4 bits.
#define VAG_BLOCK_BYTES 16
#define VAG_BLOCK_SAMPLES 28
enum {
	VAG_REGION_END = 1,
	VAG_REGION_START = 4,
};

// Prediction filters (c1, c2) in units of 1/16384.
static constexpr int32_t vag_filters[5][2] = {
	{0, 0},
	{15360, 0},
	{29440, -13312},
	{25088, -14080},
	{31232, -15360},
};

sfx_t *sfx_nodes = NULL;
sfx_source_t *sfx_sources = NULL;
uint32_t sfx_sources_len = 0;
sfx_music_t *sfx_music = NULL;

// Read once per mixer call under the mixer mutex.
static sfx_mix_func_t sfx_mix_override = NULL;

static constexpr std::memory_order relaxed = std::memory_order_relaxed;

static int sfx_mixer_engine(void) {
	return launcher_audio_core != 0;
}

// The A1222 neither starts loops nor places sounds.
static int sfx_placement_enabled(void) {
	return machine_without_spe != 0;
}

static int16_t sfx_clamp_s16(int64_t v) {
	if (v < -32768) {
		return -32768;
	}
	if (v > 32767) {
		return 32767;
	}
	return (int16_t)v;
}

void sfx_bank_decode(const uint8_t *bytes, uint32_t len) {
	uint32_t blocks = len / VAG_BLOCK_BYTES;
	uint64_t sample_bytes = (uint64_t)blocks * VAG_BLOCK_SAMPLES * sizeof(int16_t);
	// The samples and the tables that follow them must fit what is left
	if (sample_bytes >= mem_room()) {
		die("Sound bank too large: %s decodes to %llu bytes, more than the %u bytes of memory left", SFX_BANK_PATH,
			(unsigned long long)sample_bytes, mem_room());
	}
	int16_t *samples = (int16_t *)mem_hunk_alloc((uint32_t)sample_bytes);

	// The table grows in place at the end of the hunk as regions start;
	// nothing else allocates while the bank decodes.
	sfx_sources = (sfx_source_t *)mem_hunk_alloc_aligned(0);
	sfx_sources_len = 0;
	uint32_t entries_allocated = 0;
	int region_open = 0;
	uint32_t region_block = 0;

	// The history runs on across blocks and regions; it holds the unclamped
	// sums, which crafted blocks drive far past 16 bits.
	int64_t h1 = 0;
	int64_t h2 = 0;
	int16_t *out = samples;
	for (uint32_t b = 0; b < blocks; b++) {
		const uint8_t *block = bytes + b * VAG_BLOCK_BYTES;
		uint32_t shift = block[0] & 0x0f;
		uint32_t filter = block[0] >> 4;
		if (filter > 4) {
			filter = 4;
		}
		uint32_t flags = block[1];

		if (flags & VAG_REGION_START) {
			if (entries_allocated <= sfx_sources_len) {
				mem_hunk_alloc(sizeof(sfx_source_t));
				entries_allocated++;
			}
			sfx_sources[sfx_sources_len].samples = out;
			region_open = 1;
			region_block = b;
		}

		int64_t c1 = vag_filters[filter][0];
		int64_t c2 = vag_filters[filter][1];
		for (int i = 0; i < VAG_BLOCK_SAMPLES; i++) {
			uint8_t byte = block[2 + i / 2];
			uint32_t nibble = (i & 1) ? (byte >> 4) : (byte & 0x0f);
			int32_t t = (int16_t)(nibble << 12) >> shift;
			int64_t s = t + ((h1 * c1 + h2 * c2) >> 14);
			*out++ = sfx_clamp_s16(s);
			h2 = h1;
			h1 = s;
		}

		if (flags & VAG_REGION_END) {
			if (!region_open) {
				die("VAG_REGION_END without VAG_REGION_START in sound bank %s (block %u)", SFX_BANK_PATH, b);
			}
			sfx_source_t *source = &sfx_sources[sfx_sources_len];
			source->length = (uint32_t)(out - source->samples);
			sfx_sources_len++;
			region_open = 0;
		}
	}
	// A bank cut short ends inside its last sound.
	if (region_open) {
		die("VAG_REGION_START without VAG_REGION_END in sound bank %s (the sound from block %u runs to the end of "
			"the file)", SFX_BANK_PATH, region_block);
	}
}

static int sfx_mixer_install_thread(void *user) {
	(void)user;
	audio_device_start_mixer();
	return 0;
}

void sfx_load(void) {
	sfx_music = (sfx_music_t *)mem_hunk_alloc_aligned(sizeof(sfx_music_t));
	sfx_music->frame = (uint8_t *)mem_hunk_alloc(SFX_MUSIC_FRAME_BYTES);
	sfx_music->samples = (int16_t *)mem_hunk_alloc_aligned(SFX_MUSIC_SAMPLES_BYTES);
	sfx_music->desc.channels = 2;
	sfx_music->mode.store(MUSIC_MODE_RANDOM);
	sfx_music->current_index = -1;
	sfx_music->intro_index = -1;
	sfx_music->file = NULL;

	sfx_nodes = (sfx_t *)mem_hunk_alloc_aligned(sizeof(sfx_t) * SFX_NODES_MAX);

	uint32_t len = 0;
	uint8_t *bytes = platform_require_asset_file(SFX_BANK_PATH, &len);
	sfx_bank_decode(bytes, len);
	mem_temp_free(bytes);
	// Every sound the game plays from the bank must be there, whichever
	// engine plays the effects: the loops always come from the bank.
	if (sfx_sources_len < SFX_BANK_SOURCES) {
		die("Sound bank %s holds %u sounds, fewer than the %d the game plays", SFX_BANK_PATH, sfx_sources_len,
			SFX_BANK_SOURCES);
	}

	SDL_Thread *thread = SDL_CreateThread(sfx_mixer_install_thread, "sfx_mixer_install", NULL);
	if (thread) {
		SDL_WaitThread(thread, NULL);
	} else {
		audio_device_start_mixer();
	}
}

static uint32_t sfx_source_length(uint32_t source) {
	return source < sfx_sources_len ? sfx_sources[source].length : 0;
}

sfx_t *sfx_node_take(uint32_t source) {
	if (sfx_mixer_engine() && source >= sfx_sources_len) {
		die("Invalid audio source");
	}

	sfx_t *node = NULL;
	for (int i = 0; i < SFX_NODES_MAX && !node; i++) {
		if ((sfx_nodes[i].flags.load(relaxed) & (SFX_PLAYING | SFX_RESERVED)) == 0) {
			node = &sfx_nodes[i];
		}
	}
	for (int i = 0; i < SFX_NODES_MAX && !node; i++) {
		if ((sfx_nodes[i].flags.load(relaxed) & SFX_RESERVED) == 0) {
			node = &sfx_nodes[i];
		}
	}
	if (!node) {
		die("All audio nodes reserved");
	}

	// Flags first: the mixer stops reading a node that it sees unflagged
	// before its other fields change.
	node->flags.store(0);
	node->source.store(source);
	node->pan_target.store(0.0f);
	node->pan_current.store(0.0f);
	node->volume_target.store(1.0f);
	node->volume_current.store(1.0f);
	node->position.store(0.0f);
	node->pitch.store(source <= 19 ? 0.5f : 1.0f);
	return node;
}

sfx_t *sfx_play(uint32_t id) {
	if (sfx_mixer_engine()) {
		sfx_t *node = sfx_node_take(id);
		node->flags.store(SFX_PLAYING);
		return node;
	}
	wav_sound_start(id);
	return sfx_node_take(id);
}

sfx_t *sfx_play_at(uint32_t id, const vec3_t *position, const vec3_t *velocity, float volume) {
	vec3_t p = *position;
	vec3_t v = *velocity;
	sfx_t *node = sfx_node_take(id);
	sfx_node_place(node, &p, &v, volume);
	if (node->volume_target.load(relaxed) > 0.0f) {
		if (sfx_mixer_engine()) {
			node->flags.store(SFX_PLAYING);
		} else {
			wav_sound_start(id);
		}
	}
	return node;
}

sfx_t *sfx_loop_reserve(uint32_t id) {
	sfx_t *node = sfx_node_take(id);
	node->volume_target.store(0.0f);
	node->volume_current.store(0.0f);
	node->pan_current.store(0.0f);

	// random_float can return its maximum; the start stays inside the source.
	uint32_t length = sfx_source_length(id);
	float start = random_float(0.0f, (float)length);
	if (!(start >= 0.0f) || (uint32_t)start >= length) {
		start = 0.0f;
	}
	node->position.store(start);

	if (sfx_placement_enabled()) {
		node->flags.store(SFX_PLAYING | SFX_RESERVED | SFX_LOOP);
	}
	return node;
}

void sfx_node_place(sfx_t *node, const vec3_t *position, const vec3_t *velocity, float volume) {
	if (!sfx_placement_enabled()) {
		return;
	}
	const camera_t *camera = &game_state.camera;
	vec3_t d = {
		camera->position.x - position->x,
		camera->position.y - position->y,
		camera->position.z - position->z,
	};
	float distance = sqrtf(d.x * d.x + d.y * d.y + d.z * d.z);
	// A position or volume gone bad (not a number, infinite) leaves the node
	// as it was rather than reaching the output
	if (!isfinite(distance) || !isfinite(volume)) {
		return;
	}

	float a = 1.0f - (distance - 512.0f) / 32256.0f;
	float volume_target = a > 1.0f ? volume : a < 0.0f ? 0.0f : volume * a;
	float pan_target = -sinf(camera->angles.y + atan2f(d.x, d.z));
	if (isfinite(volume_target)) {
		node->volume_target.store(volume_target);
	}
	if (isfinite(pan_target)) {
		node->pan_target.store(pan_target);
	}

	// At the camera itself there is no direction to move along.
	const vec3_t *w = &camera->real_velocity;
	float radial = 0.0f;
	if (distance > 0.0f) {
		radial = ((w->x - velocity->x) * d.x + (w->y - velocity->y) * d.y + (w->z - velocity->z) * d.z) / distance;
	}
	float pitch = (262144.0f - radial) / 524288.0f;
	// A camera cut makes the camera's velocity a jump over one tick: never
	// play backwards or from a position that is not a number.
	if (!(pitch >= 0.0f) || isinf(pitch)) {
		pitch = 0.0f;
	}
	node->pitch.store(pitch);
}

void sfx_reset(void) {
	// Scenes may be requested before the bank is loaded.
	if (!sfx_nodes) {
		return;
	}
	for (int i = 0; i < SFX_NODES_MAX; i++) {
		if (sfx_nodes[i].flags.load(relaxed) & SFX_LOOP) {
			sfx_nodes[i].flags.store(0);
		}
	}
}

void sfx_pause(void) {
	for (int i = 0; i < SFX_NODES_MAX; i++) {
		uint32_t flags = sfx_nodes[i].flags.load(relaxed);
		if ((flags & (SFX_PLAYING | SFX_LOOP)) == (SFX_PLAYING | SFX_LOOP)) {
			sfx_nodes[i].flags.store((flags & ~SFX_PLAYING) | SFX_PAUSED);
		}
	}
}

void sfx_unpause(void) {
	for (int i = 0; i < SFX_NODES_MAX; i++) {
		uint32_t flags = sfx_nodes[i].flags.load(relaxed);
		if (flags & SFX_PAUSED) {
			sfx_nodes[i].flags.store((flags & ~SFX_PAUSED) | SFX_PLAYING);
		}
	}
}

void sfx_set_mix_override(sfx_mix_func_t func) {
	audio_device_lock();
	sfx_mix_override = func;
	audio_device_unlock();
}

// Music -----------------------------------------------------------------------
//
// The main thread's requests hold the mixer mutex, so that they never run
// while the audio thread reads the same file and record; the end-of-track
// rules run on the audio thread, inside the mix call that already holds it,
// and use the same steps without taking it again.

static const music_track_t *sfx_music_table(void) {
	return launcher_enhanced ? content_music_enhanced : content_music;
}

static uint32_t sfx_music_tracks(void) {
	return launcher_enhanced ? CONTENT_MUSIC_TRACKS_ENHANCED : CONTENT_MUSIC_TRACKS;
}

static void sfx_music_close(void) {
	if (sfx_music->file) {
		fclose(sfx_music->file);
		sfx_music->file = NULL;
	}
	sfx_music->sample_index = 0;
	sfx_music->sample_count = 0;
}

static void sfx_music_open_unlocked(const char *path) {
	sfx_music_close();
	FILE *f = dos_fopen(path, "rb");
	if (!f) {
		printf("Music file %s cannot be opened\n", path);
		return;
	}
	uint8_t header[16];
	if (fread(header, 1, sizeof(header), f) != sizeof(header)) {
		printf("Music file %s is too short\n", path);
		fclose(f);
		return;
	}
	zea_desc_t desc = sfx_music->desc;
	uint32_t offset = zea_decode_header(header, sizeof(header), &desc);
	if (offset == 0 || fseek(f, (long)offset, SEEK_SET) != 0) {
		printf("Music file %s is not a ZEA file\n", path);
		fclose(f);
		return;
	}
	if (desc.channels != sfx_music->desc.channels) {
		printf("Music file %s has %u channels, not %u\n", path, desc.channels, sfx_music->desc.channels);
		fclose(f);
		return;
	}
	sfx_music->desc.channels = desc.channels;
	sfx_music->desc.samplerate = desc.samplerate;
	sfx_music->desc.samples = desc.samples;
	sfx_music->file = f;
	sfx_music->sample_index = 0;
	sfx_music->sample_count = 0;
	sfx_music->first_frame = offset;
}

// Back to the first frame; nothing to do while no file is open.
static void sfx_music_rewind(void) {
	if (sfx_music->file && fseek(sfx_music->file, (long)sfx_music->first_frame, SEEK_SET) != 0) {
		sfx_music_close();
	}
	sfx_music->sample_index = 0;
	sfx_music->sample_count = 0;
}

static void sfx_music_play_unlocked(uint32_t index) {
	if (index >= sfx_music_tracks()) {
		die("Invalid music index");
	}
	if ((int32_t)index == sfx_music->current_index) {
		sfx_music_rewind();
		return;
	}
	sfx_music->current_index = (int32_t)index;
	sfx_music_open_unlocked(sfx_music_table()[index].path);
}

static void sfx_music_play_intro_unlocked(void) {
	if (sfx_music->intro_index != 0) {
		sfx_music->intro_index = 0;
		sfx_music_open_unlocked(content_music_enhanced[CONTENT_MUSIC_INTRO_INDEX].path);
	} else {
		sfx_music_rewind();
	}
}

// Reads and decodes the next frame; the decoded count is 0 at the end of
// the file or for a frame that does not decode.
static void sfx_music_read_frame(void) {
	sfx_music->sample_index = 0;
	sfx_music->sample_count = 0;
	if (!sfx_music->file) {
		return;
	}
	uint32_t want = ZEA_FRAME_HEADER_BYTES + (16 + ZEA_SLICES_PER_FRAME * 8) * sfx_music->desc.channels;
	if (want > SFX_MUSIC_FRAME_BYTES) {
		want = SFX_MUSIC_FRAME_BYTES;
	}
	sfx_music->frame_bytes = (uint32_t)fread(sfx_music->frame, 1, want, sfx_music->file);
	uint32_t count = 0;
	zea_decode_frame(sfx_music->frame, sfx_music->frame_bytes, &sfx_music->desc, sfx_music->samples, &count);
	sfx_music->sample_count = count;
}

static void sfx_music_track_ended(uint32_t mode) {
	switch (mode) {
	case MUSIC_MODE_RANDOM:
		sfx_music_play_unlocked((uint32_t)random_int(0, (int)sfx_music_tracks()));
		break;
	case MUSIC_MODE_INTRO:
		sfx_music_play_intro_unlocked();
		break;
	case MUSIC_MODE_SEQUENTIAL:
		sfx_music_play_unlocked((uint32_t)(sfx_music->current_index + 1) % sfx_music_tracks());
		break;
	case MUSIC_MODE_LOOP:
		sfx_music_rewind();
		break;
	default:
		break;
	}
}

// One stereo frame of the music stream, on the audio thread.
static void sfx_music_step(uint32_t mode, float *left, float *right) {
	*left = 0.0f;
	*right = 0.0f;
	if (!sfx_music->file) {
		return;
	}
	if (sfx_music->sample_index >= sfx_music->sample_count) {
		sfx_music_read_frame();
		if (sfx_music->sample_count == 0) {
			sfx_music_track_ended(mode);
			sfx_music_read_frame();
			if (sfx_music->sample_count == 0) {
				// The next track gives nothing either: stop here rather than
				// reopen a file on every output frame; the music stays silent
				// until a track is asked for again.
				sfx_music_close();
				return;
			}
		}
	}
	uint32_t i = sfx_music->sample_index++;
	*left = (float)sfx_music->samples[2 * i] * (1.0f / 32768.0f);
	*right = (float)sfx_music->samples[2 * i + 1] * (1.0f / 32768.0f);
}

typedef struct {
	sfx_t *node;
	uint32_t source;
	const int16_t *samples;
	uint32_t length;
} sfx_mix_voice_t;

static void sfx_mix_voice_source(sfx_mix_voice_t *voice, uint32_t source) {
	voice->source = source;
	voice->samples = source < sfx_sources_len ? sfx_sources[source].samples : NULL;
	voice->length = sfx_source_length(source);
}

static float sfx_clamp01(float v) {
	return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}

void sfx_mix(float *out, uint32_t count) {
	if (sfx_mix_override) {
		sfx_mix_override(out, count);
		return;
	}

	// The nodes of this call and their sources. A node taken for another
	// sound meanwhile changes its source: the voice follows it, and is only
	// ever read inside the source it names.
	sfx_mix_voice_t voices[SFX_MIX_MAX];
	int voices_len = 0;
	for (int i = 0; i < SFX_NODES_MAX && voices_len < SFX_MIX_MAX; i++) {
		sfx_t *node = &sfx_nodes[i];
		if ((node->flags.load(relaxed) & SFX_PLAYING) &&
			(node->volume_target.load(relaxed) > 0.0f || node->volume_current.load(relaxed) > 0.01f)) {
			voices[voices_len].node = node;
			sfx_mix_voice_source(&voices[voices_len], node->source.load(relaxed));
			voices_len++;
		}
	}

	float sfx_volume = save.sfx_volume;
	float music_volume = save.music_volume;
	uint32_t music_mode = sfx_music ? sfx_music->mode.load(relaxed) : (uint32_t)MUSIC_MODE_SILENT;
	for (uint32_t f = 0; f + 1 < count; f += 2) {
		float left = 0.0f;
		float right = 0.0f;
		for (int v = 0; v < voices_len; v++) {
			sfx_t *node = voices[v].node;
			// Acquire: a node seen playing again shows the source it was
			// taken for.
			uint32_t flags = node->flags.load(std::memory_order_acquire);
			if (!(flags & SFX_PLAYING)) {
				continue;
			}
			uint32_t source = node->source.load(relaxed);
			if (source != voices[v].source) {
				sfx_mix_voice_source(&voices[v], source);
			}
			// Targets are written from outside: one that is not a finite
			// number is passed over and the node keeps its value
			float volume = node->volume_current.load(relaxed);
			float pan = node->pan_current.load(relaxed);
			float volume_target = node->volume_target.load(relaxed);
			float pan_target = node->pan_target.load(relaxed);
			if (isfinite(volume_target)) {
				volume = volume * 0.999f + volume_target * 0.001f;
			}
			if (isfinite(pan_target)) {
				pan = pan * 0.999f + pan_target * 0.001f;
			}
			node->volume_current.store(volume, relaxed);
			node->pan_current.store(pan, relaxed);

			uint32_t length = voices[v].length;
			float position = node->position.load(relaxed);
			// Only a pitch written from outside makes the position negative
			// or not a number; it restarts the source.
			if (!(position >= 0.0f)) {
				position = 0.0f;
			}
			if (position < (float)length && (uint32_t)position < length) {
				float s = (float)voices[v].samples[(uint32_t)position] * (1.0f / 32768.0f) * volume;
				left += s * sfx_clamp01(1.0f - pan);
				right += s * sfx_clamp01(1.0f + pan);
			}

			position += node->pitch.load(relaxed);
			if (!(position < (float)length)) {
				if (flags & SFX_LOOP) {
					position = length ? fmodf(position, (float)length) : 0.0f;
				} else {
					// Unless the main thread has meanwhile taken the node for
					// a new sound: its flags then differ from those read here
					// (a take for another one-shot in this very instant is
					// not told apart, and that sound ends with this one).
					node->flags.compare_exchange_strong(flags, flags & ~(uint32_t)SFX_PLAYING, relaxed);
				}
			}
			node->position.store(position, relaxed);
		}

		left *= sfx_volume;
		right *= sfx_volume;
		if (music_mode != MUSIC_MODE_SILENT) {
			float music_left, music_right;
			sfx_music_step(music_mode, &music_left, &music_right);
			left += music_left * music_volume;
			right += music_right * music_volume;
		}
		out[f] = left;
		out[f + 1] = right;
	}
}

void sfx_music_set_mode(uint32_t mode) {
	sfx_music->mode.store(mode);
}

void sfx_music_play(uint32_t index) {
	audio_device_lock();
	if (index >= sfx_music_tracks()) {
		audio_device_unlock();
		die("Invalid music index");
	}
	sfx_music_play_unlocked(index);
	audio_device_unlock();
}

void sfx_music_play_intro(uint32_t index) {
	if (index != 0) {
		die("Invalid music index");
	}
	audio_device_lock();
	sfx_music_play_intro_unlocked();
	audio_device_unlock();
}

void sfx_music_open(const char *path) {
	audio_device_lock();
	sfx_music_open_unlocked(path);
	audio_device_unlock();
}
