/*
 * Keeps an SDL output device and fills its buffers on SDL's audio thread. Each mixed buffer starts
 * from the installed mix function, or from silence while there is none, and then takes in the
 * sound objects. Opening leaves the device paused, and audio_device_start_mixer installs the
 * function under the mutex before it unpauses.
 */
#include "audio_device.h"

#include <SDL2/SDL.h>
#include <mutex>
#include <string.h>

#include "korvane/sfx.h"
#include "port/datatypes.h"
#include "port/launcher.h"
#include "port/wav_engine.h"

static SDL_AudioDeviceID audio_device = 0;
static sfx_mix_func_t audio_device_mix = NULL;
static std::mutex audio_device_mutex;

// With the WAV engine and music off nothing plays through the device.
static int audio_device_unused(void) {
	return launcher_audio_core == 0 && launcher_music_core != 1;
}

void audio_device_lock(void) {
	audio_device_mutex.lock();
}

void audio_device_unlock(void) {
	audio_device_mutex.unlock();
}

uint32_t audio_device_id(void) {
	return audio_device;
}

int audio_device_running(void) {
	return audio_device != 0 && !audio_device_unused();
}

void audio_device_open(void) {
	wav_sound_open_datatypes();
	if (audio_device_unused()) {
		return;
	}

	audio_device = audio_device_open_output(audio_device_callback);
}

uint32_t audio_device_open_output(void (*callback)(void *user, uint8_t *stream, int len)) {
	// Native-endian floats: the mixer writes the machine's own float layout.
	SDL_AudioSpec want;
	memset(&want, 0, sizeof(want));
	want.freq = AUDIO_DEVICE_RATE;
	want.format = AUDIO_F32SYS;
	want.channels = AUDIO_DEVICE_CHANNELS;
	want.samples = AUDIO_DEVICE_FRAMES;
	want.callback = callback;
	want.userdata = NULL;
	SDL_AudioSpec have;
	// With no changes allowed, SDL converts to the requested format itself, so the callback can
	// rely on it and `have` needs no check.
	return SDL_OpenAudioDevice(NULL, 0, &want, &have, 0);
}

void audio_device_callback(void *user, uint8_t *stream, int len) {
	(void)user;
	if (audio_device_unused()) {
		return;
	}
	std::lock_guard<std::mutex> lock(audio_device_mutex);
	if (audio_device_mix) {
		// Counts single floats over both channels: a full buffer is 2048 * 2 * 4 = 16384 bytes, so
		// 4096 samples.
		audio_device_mix((float *)stream, (uint32_t)len / 4);
	} else {
		// SDL2 hands over an uninitialised buffer, so it must be silenced before the sound objects
		// are mixed.
		memset(stream, 0, (size_t)len);
	}
	dt_sound_mix((float *)stream, (uint32_t)len / 4);
}

void audio_device_start_mixer(void) {
	if (audio_device_unused()) {
		return;
	}
	audio_device_lock();
	audio_device_mix = sfx_mix;
	audio_device_unlock();
	if (audio_device) {
		SDL_PauseAudioDevice(audio_device, 0);
	}
}

void audio_device_close(void) {
	if (launcher_audio_core == 0) {
		sfx_threads_close();
		if (launcher_music_core != 1) {
			return;
		}
	}
	if (audio_device) {
		SDL_CloseAudioDevice(audio_device);
		audio_device = 0;
	}
}
