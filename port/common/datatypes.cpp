/*
 * Loads WAV files into sound objects and mixes the playing ones into float output. A file is read
 * whole, checked, converted to the device's rate and channel count, and then owned by its object
 * until disposal. Triggering play links the object into a shared list that the audio callback
 * walks, either from the game's device or from one opened here on demand. One lock guards that
 * list and the play positions, another the device handle, while gain and state are atomic. A
 * finished sound signals its task.
 */
#include "port/datatypes.h"

#include <SDL2/SDL.h>
#include <atomic>
#include <mutex>
#include <stdlib.h>
#include <string.h>

#include "audio_device.h"
#include "port/dos.h"
#include "utils.h"

// A WAV file longer than this (after conversion) is refused.
#define DT_WAV_FRAMES_MAX (AUDIO_DEVICE_RATE * 120)
#define DT_WAV_FILE_BYTES_MAX (64u << 20)
#define DT_WAV_CHANNELS_MAX 2
#define DT_WAV_RATE_MIN 1000
#define DT_WAV_RATE_MAX 192000

enum {
	DT_FORMAT_PCM = 1,
	DT_FORMAT_FLOAT = 3,
	DT_FORMAT_EXTENSIBLE = 0xfffe,
};

// A sound that has run out becomes DT_DONE but stays linked; the mixer skips it until it is played
// again, stopped or disposed.
enum {
	DT_IDLE,
	DT_PLAYING,
	DT_DONE,
};

struct dt_object_t {
	dt_wav_t wav;
	uint32_t position; // next frame to mix; audio thread only while playing
	std::atomic<float> gain;
	std::atomic<int> state;
	exec_task_t *task;
	uint32_t signal_mask;
	// Tracks list membership apart from state, since a DT_DONE object is still linked.
	int in_list;
	dt_object_t *prev;
	dt_object_t *next;
};

// One per thread, so a failure has to be asked about on the thread where it happened. Success does
// not clear it.
static thread_local const char *dt_error = "";
static std::atomic<uint32_t> dt_alive{0};

// The objects being mixed; the audio callback holds the lock while it mixes.
static std::mutex dt_voice_lock;
static dt_object_t *dt_voices = NULL;

static std::mutex dt_output_lock;
static SDL_AudioDeviceID dt_output = 0;

int dt_open_library(void) {
	return 1;
}

const char *dt_last_error(void) {
	return dt_error;
}

uint32_t dt_objects_alive(void) {
	return dt_alive.load();
}

static float dt_gain(uintptr_t volume) {
	// Read as signed so that a negative volume passed through the unsigned tag value clamps to 0
	// instead of to the maximum.
	intptr_t v = (intptr_t)volume;
	if (v < 0) {
		v = 0;
	}
	if (v > SDTA_VOLUME_MAX) {
		v = SDTA_VOLUME_MAX;
	}
	return (float)v / (float)SDTA_VOLUME_MAX;
}

// One sample of the file as a float in [-1, 1].
static float dt_wav_sample(const uint8_t *p, uint32_t format, uint32_t bits) {
	switch (bits) {
	case 8:
		// 8-bit WAV samples are unsigned with silence at 128; the wider integer formats are
		// signed.
		return ((int32_t)p[0] - 128) / 128.0f;
	case 16:
		return (int16_t)get_u16_le(p) / 32768.0f;
	case 24: {
		// The three bytes go to the top of the word so that the shift back down extends the sign:
		// bytes 00 00 80 become -8388608, which is -1.0.
		int32_t v = (int32_t)((uint32_t)p[0] << 8 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 24) >> 8;
		return v / 8388608.0f;
	}
	default: {
		uint32_t word = get_u32_le(p);
		if (format == DT_FORMAT_FLOAT) {
			float f;
			memcpy(&f, &word, 4);
			// Written as a negated comparison so that NaN, which fails every ordered comparison,
			// also lands here and becomes silence.
			if (!(f >= -1.0f)) {
				return f != f ? 0.0f : -1.0f;
			}
			return f > 1.0f ? 1.0f : f;
		}
		return (float)((int32_t)word / 2147483648.0);
	}
	}
}

// Returns NULL on success and otherwise the reason as a constant string. On success the caller
// owns out->frames and releases it with dt_wav_free; on failure out holds no buffer.
const char *dt_wav_decode(const uint8_t *data, size_t len, dt_wav_t *out) {
	out->frames = NULL;
	out->frame_count = 0;
	if (len < 12 || memcmp(data, "RIFF", 4) != 0 || memcmp(data + 8, "WAVE", 4) != 0) {
		return "not a WAV file";
	}
	if ((uint64_t)get_u32_le(data + 4) + 8 > len) {
		return "the file is cut short";
	}
	// Bytes after the RIFF chunk are ignored from here on.
	len = (size_t)get_u32_le(data + 4) + 8;

	const uint8_t *fmt = NULL;
	uint32_t fmt_len = 0;
	const uint8_t *samples = NULL;
	uint32_t samples_len = 0;
	size_t at = 12;
	while (at + 8 <= len) {
		uint32_t size = get_u32_le(data + at + 4);
		// The loop condition guarantees at + 8 <= len, so this subtraction cannot wrap.
		if ((uint64_t)size > len - at - 8) {
			return "the file is cut short";
		}
		if (memcmp(data + at, "fmt ", 4) == 0) {
			fmt = data + at + 8;
			fmt_len = size;
		} else if (memcmp(data + at, "data", 4) == 0) {
			samples = data + at + 8;
			samples_len = size;
		}
		// Chunks are padded to an even length: a size of 5 advances by 14, header included.
		at += 8 + (uint64_t)size + (size & 1);
	}
	if (!fmt || fmt_len < 16) {
		return "no format chunk";
	}
	if (!samples) {
		return "no data chunk";
	}
	uint32_t format = get_u16_le(fmt);
	uint32_t channels = get_u16_le(fmt + 2);
	uint32_t rate = get_u32_le(fmt + 4);
	uint32_t block = get_u16_le(fmt + 12);
	uint32_t bits = get_u16_le(fmt + 14);
	if (format == DT_FORMAT_EXTENSIBLE) {
		if (fmt_len < 26) {
			return "no format chunk";
		}
		// In the extensible layout the real format tag is the first two bytes of the sub-format
		// GUID, at offset 24.
		format = get_u16_le(fmt + 24);
	}
	int pcm = format == DT_FORMAT_PCM && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
	int floats = format == DT_FORMAT_FLOAT && bits == 32;
	if (!pcm && !floats) {
		return "a sample format that cannot be played";
	}
	// Requiring block to match the other fields keeps it nonzero for the division below and makes
	// the sample stride agree with the frame size: 2 channels of 16 bits need 4.
	if (channels < 1 || channels > DT_WAV_CHANNELS_MAX || rate < DT_WAV_RATE_MIN || rate > DT_WAV_RATE_MAX ||
		block != channels * bits / 8) {
		return "a sample format that cannot be played";
	}
	uint64_t frames = samples_len / block;
	if (frames == 0) {
		return "no sound in it";
	}
	// Measured in output frames, so the limit is 120 seconds at any input rate. It also keeps
	// in_bytes within the int of cvt.len, at about 184 MB for stereo at 192000 Hz.
	if (frames * AUDIO_DEVICE_RATE / rate > DT_WAV_FRAMES_MAX) {
		return "too long";
	}

	// The file's samples as floats, then SDL converts channels and rate.
	SDL_AudioCVT cvt;
	if (SDL_BuildAudioCVT(&cvt, AUDIO_F32SYS, (Uint8)channels, (int)rate, AUDIO_F32SYS, AUDIO_DEVICE_CHANNELS,
			AUDIO_DEVICE_RATE) < 0) {
		return "a sample format that cannot be played";
	}
	size_t in_bytes = (size_t)frames * channels * sizeof(float);
	// SDL converts in place, and the data may grow up to len_mult times on the way, so the buffer
	// is sized for that from the start.
	float *buffer = (float *)calloc(in_bytes * (size_t)(cvt.len_mult > 0 ? cvt.len_mult : 1) + 64, 1);
	if (!buffer) {
		return "out of memory";
	}
	for (uint64_t i = 0; i < frames * channels; i++) {
		buffer[i] = dt_wav_sample(samples + i * (bits / 8), format, bits);
	}
	cvt.buf = (Uint8 *)buffer;
	cvt.len = (int)in_bytes;
	if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
		free(buffer);
		return "a sample format that cannot be played";
	}
	size_t out_bytes = cvt.needed ? (size_t)cvt.len_cvt : in_bytes;
	out->frames = buffer;
	out->frame_count = (uint32_t)(out_bytes / (sizeof(float) * AUDIO_DEVICE_CHANNELS));
	if (out->frame_count == 0) {
		dt_wav_free(out);
		return "no sound in it";
	}
	return NULL;
}

void dt_wav_free(dt_wav_t *wav) {
	free(wav->frames);
	wav->frames = NULL;
	wav->frame_count = 0;
}

// The whole file, or NULL with the reason in dt_error.
static uint8_t *dt_read_file(const char *path, size_t *len) {
	FILE *f = dos_fopen(path, "rb");
	if (!f) {
		dt_error = dos_unreadable_reason(path);
		return NULL;
	}
	uint8_t *data = NULL;
	size_t have = 0;
	size_t cap = 0;
	for (;;) {
		if (have == cap) {
			// Doubling from 65536 lands exactly on the limit, so a file that fills 64 MiB is
			// refused without reading further.
			if (cap >= DT_WAV_FILE_BYTES_MAX) {
				free(data);
				fclose(f);
				dt_error = "too long";
				return NULL;
			}
			cap = cap ? cap * 2 : 65536;
			uint8_t *grown = (uint8_t *)realloc(data, cap);
			if (!grown) {
				free(data);
				fclose(f);
				dt_error = "out of memory";
				return NULL;
			}
			data = grown;
		}
		size_t n = fread(data + have, 1, cap - have, f);
		// Zero means either end of file or a read error; ferror tells them apart after the loop.
		if (n == 0) {
			break;
		}
		have += n;
	}
	int failed = ferror(f);
	fclose(f);
	if (failed) {
		free(data);
		dt_error = "the file cannot be read";
		return NULL;
	}
	*len = have;
	return data;
}

dt_object_t *dt_new_object(const char *path, const dt_tag_t *tags) {
	uint32_t group = 0;
	float gain = 1.0f;
	exec_task_t *task = NULL;
	uint32_t signal_mask = 0;
	for (const dt_tag_t *t = tags; t && t->tag != TAG_DONE; t++) {
		switch (t->tag) {
		case DTA_GroupID:
			group = (uint32_t)t->data;
			break;
		case SDTA_Volume:
			gain = dt_gain(t->data);
			break;
		case SDTA_SignalTask:
			task = (exec_task_t *)t->data;
			break;
		case SDTA_SignalBit:
			signal_mask = (uint32_t)t->data;
			break;
		default:
			break; // repeat off and centred pan are how every object plays
		}
	}
	if (group != GID_SOUND) {
		dt_error = "not a sound";
		return NULL;
	}
	size_t len = 0;
	uint8_t *data = dt_read_file(path, &len);
	if (!data) {
		return NULL;
	}
	dt_wav_t wav;
	const char *error = dt_wav_decode(data, len, &wav);
	free(data);
	if (error) {
		dt_error = error;
		return NULL;
	}
	dt_object_t *object = new dt_object_t();
	// The struct copy hands the frame buffer over to the object, and dt_dispose_object frees it.
	object->wav = wav;
	object->position = 0;
	object->gain.store(gain);
	object->state.store(DT_IDLE);
	object->task = task;
	object->signal_mask = signal_mask;
	object->in_list = 0;
	object->prev = NULL;
	object->next = NULL;
	dt_alive.fetch_add(1);
	return object;
}

void dt_set_attrs(dt_object_t *object, const dt_tag_t *tags) {
	for (const dt_tag_t *t = tags; t && t->tag != TAG_DONE; t++) {
		if (t->tag == SDTA_Volume) {
			object->gain.store(dt_gain(t->data));
		}
	}
}

static void dt_output_callback(void *user, uint8_t *stream, int len) {
	(void)user;
	// The mixer adds to what is already in the buffer, so it must start as silence.
	memset(stream, 0, (size_t)len);
	dt_sound_mix((float *)stream, (uint32_t)len / sizeof(float));
}

// 1 when something will mix the objects: the game's device while it runs,
// else a device of this layer's own.
static int dt_output_ready(void) {
	if (audio_device_running()) {
		return 1;
	}
	// Held across the test and the open so that two threads cannot each open a device.
	std::lock_guard<std::mutex> hold(dt_output_lock);
	if (!dt_output) {
		dt_output = audio_device_open_output(dt_output_callback);
		if (dt_output) {
			// SDL opens devices paused; the callback does not run until this call.
			SDL_PauseAudioDevice(dt_output, 0);
		}
	}
	return dt_output != 0;
}

// The caller must hold dt_voice_lock. An object that is not linked is left alone, so stopping
// twice does no harm.
static void dt_unlink(dt_object_t *object) {
	if (!object->in_list) {
		return;
	}
	if (object->prev) {
		object->prev->next = object->next;
	} else {
		dt_voices = object->next;
	}
	if (object->next) {
		object->next->prev = object->prev;
	}
	object->prev = NULL;
	object->next = NULL;
	object->in_list = 0;
}

void dt_do_trigger(dt_object_t *object, uint32_t function) {
	if (function == STM_STOP) {
		std::lock_guard<std::mutex> hold(dt_voice_lock);
		dt_unlink(object);
		object->state.store(DT_IDLE);
		return;
	}
	if (function != STM_PLAY) {
		return;
	}
	// Done before dt_voice_lock is taken, so the two locks are not held together.
	if (!dt_output_ready()) {
		// Nowhere to play: the sound is over at once.
		if (object->task) {
			exec_signal(object->task, object->signal_mask);
		}
		return;
	}
	std::lock_guard<std::mutex> hold(dt_voice_lock);
	// Playing again restarts from the first frame. An object still linked must not be linked
	// twice, or the list would loop.
	object->position = 0;
	object->state.store(DT_PLAYING);
	if (!object->in_list) {
		object->next = dt_voices;
		object->prev = NULL;
		if (dt_voices) {
			dt_voices->prev = object;
		}
		dt_voices = object;
		object->in_list = 1;
	}
}

void dt_dispose_object(dt_object_t *object) {
	if (!object) {
		return;
	}
	{
		// After the unlink the mixer can no longer reach the object, so its memory can be freed
		// once the lock is released.
		std::lock_guard<std::mutex> hold(dt_voice_lock);
		dt_unlink(object);
	}
	dt_wav_free(&object->wav);
	delete object;
	dt_alive.fetch_sub(1);
}

void dt_sound_mix(float *out, uint32_t samples) {
	uint32_t frames = samples / AUDIO_DEVICE_CHANNELS;
	std::lock_guard<std::mutex> hold(dt_voice_lock);
	for (dt_object_t *o = dt_voices; o; o = o->next) {
		if (o->state.load() != DT_PLAYING) {
			continue;
		}
		float gain = o->gain.load();
		// Near its end a sound fills only part of the buffer: at position 900 of 1000 with 512
		// frames wanted, 100 are added.
		uint32_t n = o->wav.frame_count - o->position;
		if (n > frames) {
			n = frames;
		}
		const float *src = o->wav.frames + (size_t)o->position * AUDIO_DEVICE_CHANNELS;
		for (uint32_t i = 0; i < n * AUDIO_DEVICE_CHANNELS; i++) {
			out[i] += src[i] * gain;
		}
		o->position += n;
		if (o->position >= o->wav.frame_count) {
			o->state.store(DT_DONE);
			if (o->task) {
				// Sent from the mixing thread with dt_voice_lock still held.
				exec_signal(o->task, o->signal_mask);
			}
		}
	}
}

void dt_sound_output_close(void) {
	std::lock_guard<std::mutex> hold(dt_output_lock);
	if (dt_output) {
		// The callback takes dt_voice_lock, not the lock held here, so a close that waits for it
		// to finish does not deadlock. Clearing the handle lets a later play open a new device.
		SDL_CloseAudioDevice(dt_output);
		dt_output = 0;
	}
}
