#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdlib.h>

#include "audio_device.h"
#include "korvane/save.h"
#include "korvane/sfx.h"
#include "mem.h"
#include "platform.h"
#include "port/launcher.h"
#include "tests_common.h"
#include "writers/writers.h"

// A bank whose first source is 2800 samples of 4096; the others are silent.
static void write_bank(const std::string &dir) {
	bytes_t b;
	for (int k = 0; k < 100; k++) {
		b.push_back(0x00);
		b.push_back((uint8_t)((k == 0 ? 4 : 0) | (k == 99 ? 1 : 0)));
		for (int i = 0; i < 14; i++) {
			b.push_back(0x11);
		}
	}
	vb_encoder_t enc = {};
	for (int id = 1; id < SFX_BANK_SOURCES; id++) {
		vb_put_sound(b, enc, std::vector<int16_t>(VB_BLOCK_SAMPLES, 0));
	}
	bytes_write_file(dir + "korvane/sound/korvane.vb", b);
}

static char path_buffer[PLATFORM_PATH_BUFFER_BYTES];

static void load_bank(const std::string &dir) {
	write_bank(dir);
	path_assets = dir.c_str();
	platform_path_buffer = path_buffer;
	sfx_load();
}

// What the game asks SDL for when it opens its device: the device call of
// the game's library lands here first, then goes on to SDL's own.
static SDL_AudioSpec opened_want;
static int opened_allowed_changes = -1;

extern "C" SDL_AudioDeviceID SDL_OpenAudioDevice(const char *device, int iscapture, const SDL_AudioSpec *desired,
	SDL_AudioSpec *obtained, int allowed_changes) {
	typedef SDL_AudioDeviceID (*open_t)(const char *, int, const SDL_AudioSpec *, SDL_AudioSpec *, int);
	static open_t sdl_open = (open_t)dlsym(RTLD_NEXT, "SDL_OpenAudioDevice");
	opened_want = *desired;
	opened_allowed_changes = allowed_changes;
	return sdl_open(device, iscapture, desired, obtained, allowed_changes);
}

static void wait_ms_while(bool (*busy)(void), int ms) {
	for (int t = 0; t < ms && busy(); t += 5) {
		SDL_Delay(5);
	}
}

// Runs first in the program: nothing has installed the mixer yet.
TEST(AudioDevice, CallbackBeforeTheMixerIsInstalledWritesSilence) {
	launcher_audio_core = 1;
	uint8_t buffer[64];
	memset(buffer, 0xab, sizeof(buffer));
	audio_device_callback(nullptr, buffer, sizeof(buffer));
	for (uint8_t byte : buffer) {
		ASSERT_EQ(byte, 0);
	}

	// and through the running device
	std::string dir = test_temp_dir("silence");
	test_use_disk_audio(dir + "out.raw");
	ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0);
	audio_device_open();
	ASSERT_NE(audio_device_id(), 0u);
	EXPECT_EQ(SDL_GetAudioDeviceStatus(audio_device_id()), SDL_AUDIO_PAUSED);
	SDL_PauseAudioDevice(audio_device_id(), 0);
	std::string file = dir + "out.raw";
	for (int t = 0; t < 3000 && std::filesystem::file_size(file) < 2 * 4 * 2 * AUDIO_DEVICE_FRAMES; t += 5) {
		SDL_Delay(5);
	}
	audio_device_close();
	SDL_Quit();
	std::vector<float> out = test_read_floats(file);
	ASSERT_GE(out.size(), 2u * 2 * AUDIO_DEVICE_FRAMES);
	for (float f : out) {
		ASSERT_EQ(f, 0.0f);
	}
}

// The mixer writes the machine's own floats; on a device of another byte
// order SDL would play them as noise. No change is allowed, so SDL converts
// to whatever the hardware takes.
TEST(AudioDevice, DeviceTakesTheMachinesOwnStereoFloats) {
	setenv("SDL_AUDIODRIVER", "dummy", 1);
	ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0);
	launcher_audio_core = 1;
	audio_device_open();
	ASSERT_NE(audio_device_id(), 0u);
	audio_device_close();
	SDL_Quit();
	EXPECT_TRUE(SDL_AUDIO_ISFLOAT(opened_want.format));
	EXPECT_EQ(SDL_AUDIO_BITSIZE(opened_want.format), 32);
	EXPECT_EQ(SDL_AUDIO_ISBIGENDIAN(opened_want.format) != 0, SDL_BYTEORDER == SDL_BIG_ENDIAN);
	EXPECT_EQ(opened_want.freq, 44100);
	EXPECT_EQ(opened_want.channels, 2);
	EXPECT_EQ(opened_want.samples, 2048);
	EXPECT_EQ(opened_allowed_changes, 0);
}

TEST(AudioDevice, LauncherSettingsDecideOpenStartAndClose) {
	struct {
		uint8_t audio_core;
		int music_core;
		bool used;
	} cases[] = {{0, 1, true}, {1, 0, true}, {1, 1, true}, {0, 0, false}};
	setenv("SDL_AUDIODRIVER", "dummy", 1);
	std::string dir = test_temp_dir("settings");
	for (auto &c : cases) {
		void *mark = mem_hunk_mark();
		ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0);
		launcher_audio_core = c.audio_core;
		launcher_music_core = c.music_core;
		audio_device_open();
		EXPECT_EQ(audio_device_id() != 0, c.used);
		if (c.used) {
			EXPECT_EQ(SDL_GetAudioDeviceStatus(audio_device_id()), SDL_AUDIO_PAUSED);
		}
		load_bank(dir); // installs the mixer and starts the device
		if (c.used) {
			EXPECT_EQ(SDL_GetAudioDeviceStatus(audio_device_id()), SDL_AUDIO_PLAYING);
		} else {
			// the callback leaves the buffer as it is
			uint8_t buffer[16];
			memset(buffer, 0xab, sizeof(buffer));
			audio_device_callback(nullptr, buffer, sizeof(buffer));
			EXPECT_EQ(buffer[0], 0xab);
		}
		audio_device_close();
		EXPECT_EQ(audio_device_id(), 0u);
		SDL_Quit();
		mem_hunk_release(mark);
	}
}

static bool node0_playing(void) {
	return sfx_nodes[0].flags.load() & SFX_PLAYING;
}

TEST(AudioDevice, PlayedNodeReachesTheDeviceOutput) {
	std::string dir = test_temp_dir("disk");
	test_use_disk_audio(dir + "out.raw");
	launcher_audio_core = 1;
	launcher_music_core = 0;
	save.sfx_volume = 0.5f;
	ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0);
	audio_device_open();
	ASSERT_NE(audio_device_id(), 0u);
	void *mark = mem_hunk_mark();
	load_bank(dir);
	EXPECT_EQ(SDL_GetAudioDeviceStatus(audio_device_id()), SDL_AUDIO_PLAYING);
	SDL_Delay(20);

	// full right, nothing left to smooth
	sfx_t *node = sfx_node_take(0);
	ASSERT_EQ(node, &sfx_nodes[0]);
	node->pan_target = 1.0f;
	node->pan_current = 1.0f;
	node->flags = SFX_PLAYING;
	wait_ms_while(node0_playing, 5000);
	EXPECT_FALSE(node0_playing());
	SDL_Delay(20);
	audio_device_close();
	SDL_Quit();
	mem_hunk_release(mark);

	// 2800 source samples at pitch 0.5: 5600 frames of 4096 / 32768 x 0.5 on
	// the right, silence everywhere else
	std::vector<float> out = test_read_floats(dir + "out.raw");
	size_t sounding = 0, silent = 0;
	for (size_t f = 0; f + 1 < out.size(); f += 2) {
		if (out[f] == 0.0f && out[f + 1] == 0.0625f) {
			sounding++;
		} else if (out[f] == 0.0f && out[f + 1] == 0.0f) {
			silent++;
		}
	}
	EXPECT_EQ(sounding, 5600u);
	EXPECT_EQ(sounding + silent, out.size() / 2);
	EXPECT_GT(silent, 0u);
}
