// The WAV engine and its sound objects, heard through SDL's disk audio
// driver, which writes what a device plays to a file.

#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <dirent.h>
#include <malloc.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio_device.h"
#include "korvane/save.h"
#include "korvane/sfx.h"
#include "platform.h"
#include "port/datatypes.h"
#include "port/exec.h"
#include "port/launcher.h"
#include "port/wav_engine.h"
#include "tests_common.h"
#include "writers/writers.h"

namespace {

// Checks the WAV engine by its recorded output and the WAV decoder by the frames it returns. The
// fixture tests write small constant-level files, start sounds by id, wait for the live thread
// count to reach zero, then close the engine and read the recording back as floats. A constant
// level makes the result countable: a sample s played at volume v should come out as s / 32768 x v
// / 64. The fixture's environment variables, launcher flags and save volume are shared global
// state, so SetUp sets them again before each test. The decoder tests work on bytes in memory, and
// the last test decodes the generated effects from disk.
const int RATE = 44100;

// A stereo 16-bit file holding one value for `frames` frames.
bytes_t flat_wav(int16_t value, uint32_t frames) {
	// Two interleaved samples make a frame, so 441 frames give 882 values. That is why the tests
	// multiply their expected frame counts by 2.
	return wav_write(RATE, 2, std::vector<int16_t>(frames * 2, value));
}

// Linux lists one numbered directory per thread under this path, so counting the entries that do
// not begin with a dot counts the threads. If the directory cannot be opened the result is 0.
uint32_t threads_of_process(void) {
	uint32_t n = 0;
	DIR *d = opendir("/proc/self/task");
	while (struct dirent *e = d ? readdir(d) : nullptr) {
		n += e->d_name[0] != '.';
	}
	if (d) {
		closedir(d);
	}
	return n;
}

// Polls every 2 ms and asks once more after the last sleep, so a condition met during that sleep
// still counts. The limit is a lower bound on the wait, as a sleep may run long.
bool wait_for(bool (*done)(void), int ms) {
	for (int t = 0; t < ms; t += 2) {
		if (done()) {
			return true;
		}
		SDL_Delay(2);
	}
	return done();
}

bool no_sound_threads(void) {
	return wav_sound_threads_alive() == 0;
}

// A data folder of WAV files in the current directory, and SDL's disk
// driver writing into it. The game's device runs (music on) or not (music
// off: the sound objects open a device of their own).
class WavEngine : public testing::Test {
protected:
	void SetUp() override {
		dir = test_asset_dir("wav-engine");
		out = dir + "out.raw";
		// The driver name has to be in the environment before the subsystem starts, since SDL
		// picks its driver there. The disk driver reads the file name and delay later, when a
		// device opens, so a test can still change those two after SetUp.
		setenv("SDL_AUDIODRIVER", "disk", 1);
		setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
		setenv("SDL_DISKAUDIODELAY", "1", 1);
		ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0);
		launcher_audio_core = 0;
		launcher_music_core = 0;
		save.sfx_volume = 0.6f;
		wav_echo = 0;
	}
	// Sounds are closed before the device they may be playing into. After play_and_close these
	// calls run a second time, with nothing left to close.
	void TearDown() override {
		sfx_threads_close();
		audio_device_close();
		SDL_QuitSubSystem(SDL_INIT_AUDIO);
		EXPECT_EQ(dt_objects_alive(), 0u);
	}
	void put(const char *folder, const char *name, const bytes_t &b) {
		bytes_write_file(dir + folder + name + ".WAV", b);
	}
	// Plays the ids one after another, each to its end, then closes the
	// engine so the output file is whole.
	std::vector<float> play_and_close(std::initializer_list<uint32_t> ids) {
		// With an empty list nothing new is started: the call only closes the engine and returns
		// what the test has already played.
		for (uint32_t id : ids) {
			wav_sound_start(id);
			// Waiting here keeps the sounds from overlapping. Overlapping sounds would add up to
			// levels that count_value reports as wrong.
			EXPECT_TRUE(wait_for(no_sound_threads, 5000));
		}
		sfx_threads_close();
		audio_device_close();
		SDL_QuitSubSystem(SDL_INIT_AUDIO);
		// Starts the subsystem again so that the test can record once more and TearDown's quit has
		// an init to match. The disk driver rewrites its file on each opening, so a later
		// recording does not contain the earlier one.
		SDL_InitSubSystem(SDL_INIT_AUDIO);
		return test_read_floats(out);
	}
	std::string dir, out;
};

// Counts the output samples equal to v, and checks every other is 0.
size_t count_value(const std::vector<float> &f, float v) {
	size_t n = 0, other = 0;
	for (float s : f) {
		// The tolerance is far below one 16-bit step, about 3e-5. When v is 0 silence itself
		// matches, so a result equal to f.size() means that the whole recording is silent.
		if (fabsf(s - v) < 1e-6f) {
			n++;
		} else if (s != 0.0f) {
			other++;
		}
	}
	EXPECT_EQ(other, 0u) << "samples neither " << v << " nor silence";
	return n;
}

TEST_F(WavEngine, AnEffectPlaysAtTheSaveVolumeThroughItsOwnDevice) {
	// 16384 / 32768 is 0.5, so the level to find is 0.5 x 24 / 64 = 0.1875, in 4410 x 2 = 8820
	// samples.
	put(WAV_SOUND_DIR, "MENSLECT", flat_wav(16384, 4410));
	std::vector<float> f = play_and_close({9});
	// trunc(0.6 x 40) = 24 of 64, on a half-scale sound.
	EXPECT_EQ(count_value(f, 0.5f * 24 / 64), 4410u * 2);
}

TEST_F(WavEngine, AnEffectIsMixedIntoTheGameDeviceWhileItRuns) {
	launcher_music_core = 1;
	// The negative level shows that the sign survives the mix: -8192 / 32768 is -0.25, which comes
	// out as -0.09375.
	put(WAV_SOUND_DIR, "MENUMOVE", flat_wav(-8192, 2205));
	audio_device_open();
	ASSERT_NE(audio_device_id(), 0u);
	// The device's own mix writes silence until the mixer is installed.
	SDL_PauseAudioDevice(audio_device_id(), 0);
	ASSERT_TRUE(audio_device_running());
	std::vector<float> f = play_and_close({8});
	EXPECT_EQ(count_value(f, -0.25f * 24 / 64), 2205u * 2);
}

TEST_F(WavEngine, VolumeFollowsTheSave) {
	put(WAV_SOUND_DIR, "MENSLECT", flat_wav(16384, 441));
	// The 0.7 row is sensitive to rounding. 0.7f lies just under 0.7, so its product with 40
	// rounds to 28 in float but would truncate to 27 if computed in double.
	struct {
		float volume;
		int v;
	} cases[] = {{1.0f, 40}, {0.7f, 28}, {0.1f, 4}};
	for (const auto &c : cases) {
		save.sfx_volume = c.volume;
		std::vector<float> f = play_and_close({9});
		EXPECT_EQ(count_value(f, 0.5f * c.v / 64), 441u * 2) << c.volume;
	}
	save.sfx_volume = 0.0f;
	std::vector<float> f = play_and_close({9});
	EXPECT_EQ(count_value(f, 0.0f), f.size());
}

TEST_F(WavEngine, TheEchoFolderIsUsedWhileTheFlagIsSet) {
	put(WAV_SOUND_DIR, "EXPLODE1", flat_wav(16384, 441));
	// The two copies differ in sign and in length, so the recording shows which folder was read.
	put(WAV_SOUND_ECHO_DIR, "EXPLODE1", flat_wav(-16384, 882));
	wav_echo = 1;
	std::vector<float> f = play_and_close({5});
	EXPECT_EQ(count_value(f, -0.5f * 24 / 64), 882u * 2);
	// Clearing the flag between two plays of the same id shows that the folder is chosen per play,
	// not remembered from the first one.
	wav_echo = 0;
	f = play_and_close({5});
	EXPECT_EQ(count_value(f, 0.5f * 24 / 64), 441u * 2);
}

TEST_F(WavEngine, TwoPlaysInOneFrameOverlap) {
	put(WAV_SOUND_DIR, "MENSLECT", flat_wav(8192, 44100));
	wav_sound_start(9);
	wav_sound_start(9);
	// Both sounds must be counted as soon as the starts return; there is no wait here for their
	// threads to get going.
	EXPECT_EQ(wav_sound_threads_alive(), 2u);
	EXPECT_TRUE(wait_for(no_sound_threads, 5000));
	std::vector<float> f = play_and_close({});
	// How far apart the two sounds begin is not fixed, so the levels 0, 0.09375 and 0.1875 may all
	// occur and count_value cannot be used. The sum does not depend on the offset: 2 x 44100 x 2 x
	// 0.09375 = 16537.5.
	double sum = 0;
	size_t doubled = 0;
	for (float s : f) {
		sum += s;
		doubled += fabsf(s - 2 * 0.25f * 24 / 64) < 1e-6f;
	}
	EXPECT_NEAR(sum, 2 * 44100 * 2 * 0.25 * 24 / 64, 1e-2);
	// Two sounds played back to back would give the same sum, so at least one sample at double
	// level is needed to prove the overlap.
	EXPECT_GT(doubled, 0u);
}

TEST_F(WavEngine, AFileThatCannotPlaySaysSoOnceAndPlaysNothing) {
	bytes_t cut = flat_wav(16384, 4410);
	// The header still states the full length, so the data chunk now claims 100 bytes more than
	// the file holds.
	cut.resize(cut.size() - 100);
	put(WAV_SOUND_DIR, "IMPACT01", cut);
	put(WAV_SOUND_DIR, "SIREN", bytes_t(200, 0x55));
	ASSERT_TRUE(std::filesystem::create_directories(dir + WAV_SOUND_DIR "MENSLECT.WAV"));
	// Opening a FIFO for reading normally blocks until a writer appears, and none does here. A
	// sound thread stuck in that open would fail the wait below.
	ASSERT_EQ(mkfifo((dir + WAV_SOUND_DIR "EXPLODE1.WAV").c_str(), 0644), 0);
	struct {
		uint32_t id;
		const char *said;
	} cases[] = {
		{0, "Sound korvane/tazmornSFX/CRUNCH01.WAV not played: no such file\n"},
		{7, "Sound korvane/tazmornSFX/IMPACT01.WAV not played: the file is cut short\n"},
		{16, "Sound korvane/tazmornSFX/SIREN.WAV not played: not a WAV file\n"},
		{9, "Sound korvane/tazmornSFX/MENSLECT.WAV not played: a directory in the file's place\n"},
		{5, "Sound korvane/tazmornSFX/EXPLODE1.WAV not played: a FIFO in the file's place\n"},
	};
	for (const auto &c : cases) {
		testing::internal::CaptureStdout();
		// Three plays against one expected line check that the message is not repeated. The wait
		// inside the loop lets each thread finish before the captured text is read.
		for (int i = 0; i < 3; i++) {
			wav_sound_start(c.id);
			EXPECT_TRUE(wait_for(no_sound_threads, 2000));
		}
		EXPECT_EQ(testing::internal::GetCapturedStdout(), c.said);
	}
	std::vector<float> f = play_and_close({});
	EXPECT_EQ(count_value(f, 0.0f), f.size());
}

TEST_F(WavEngine, IdsPastTheTableStartNothing) {
	wav_sound_start(WAV_SOUND_IDS);
	EXPECT_EQ(wav_sound_threads_alive(), 0u);
	// These two numbers lie just outside a range counted from 1, the way port names count files
	// (id 16 is file 17). TearDown's object count then shows that neither call left anything
	// behind.
	wav_sound_play(0);
	wav_sound_play(WAV_SOUND_IDS + 1);
}

// A failed ASSERT returns from this helper only; the calling test goes on.
void send_command(const char *port, uint32_t command) {
	wav_command_msg_t *m = (wav_command_msg_t *)exec_alloc_message(sizeof(wav_command_msg_t));
	m->command = command;
	ASSERT_TRUE(exec_put_msg_named(port, &m->head)) << port;
}

TEST_F(WavEngine, ControlPortCommands) {
	// The device plays in real time here: the sound lasts 3 s.
	setenv("SDL_DISKAUDIODELAY", "46", 1);
	put(WAV_SOUND_DIR, "SIREN", flat_wav(16384, RATE * 3));
	uint32_t start = SDL_GetTicks();
	// The next port made: file 17 and the count.
	char port[64];
	// The name has to be built before the start, because it predicts the count that the new port
	// will raise.
	snprintf(port, sizeof(port), WAV_SOUND_PORT_PREFIX "17_%u", wav_sound_ports_made() + 1);
	wav_sound_start(16);
	// The port exists once the sound plays.
	for (int i = 0; i < 200; i++) {
		wav_command_msg_t *m = (wav_command_msg_t *)exec_alloc_message(sizeof(wav_command_msg_t));
		m->command = WAV_COMMAND_VOLUME_MAX;
		if (exec_put_msg_named(port, &m->head)) {
			break;
		}
		// A message that no port took still belongs to the sender, so it is freed and a fresh one
		// is allocated for the next try. Once a put succeeds the test does not touch the message
		// again.
		exec_free_message(&m->head);
		SDL_Delay(5);
	}
	send_command(port, WAV_COMMAND_VOLUME_MIN);
	// Leaves time for the volume commands to be handled, so the next check shows that they do not
	// end the sound.
	SDL_Delay(100);
	EXPECT_EQ(wav_sound_threads_alive(), 1u);
	send_command(port, WAV_COMMAND_STOP);
	EXPECT_TRUE(wait_for(no_sound_threads, 1000));
	// The sound would last 3 s by itself, so finishing within 2.5 s means that the stop command
	// ended it.
	EXPECT_LT(SDL_GetTicks() - start, 2500u);
	std::vector<float> f = play_and_close({});
	// Still at 24 of 64 after 666 and 333; cut short by 999.
	size_t n = count_value(f, 0.5f * 24 / 64);
	EXPECT_GT(n, 0u);
	EXPECT_LT(n, (size_t)RATE * 3 * 2);
}

TEST_F(WavEngine, CloseStopsEverySoundBeforeTheDeviceGoes) {
	setenv("SDL_DISKAUDIODELAY", "46", 1);
	put(WAV_SOUND_DIR, "NEWCROWD", flat_wav(16384, RATE * 10));
	for (int i = 0; i < 5; i++) {
		wav_sound_start(19);
	}
	// Gives the five threads time to begin playing, so that the close meets running sounds.
	SDL_Delay(50);
	uint32_t start = SDL_GetTicks();
	sfx_threads_close();
	// There is no wait before this check: the close must return only after the sounds have ended.
	// Each lasts 10 s, so the 1 s limit below also rules out playing them to the end.
	EXPECT_EQ(wav_sound_threads_alive(), 0u);
	EXPECT_EQ(dt_objects_alive(), 0u);
	EXPECT_LT(SDL_GetTicks() - start, 1000u);
}

// Ten thousand sounds, at most 64 at a time, leave no thread, object or
// memory behind.
TEST_F(WavEngine, TenThousandSoundsLeaveNothingBehind) {
	setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
	setenv("SDL_DISKAUDIODELAY", "0", 1);
	put(WAV_SOUND_DIR, "MENUMOVE", flat_wav(1000, 64));
	auto play = [](int count) {
		for (int i = 0; i < count; i++) {
			// Only this thread starts sounds, so holding back at 64 keeps the live count from
			// going above that.
			while (wav_sound_threads_alive() >= 64) {
				SDL_Delay(0);
			}
			wav_sound_start(8);
		}
		EXPECT_TRUE(wait_for(no_sound_threads, 10000));
	};
	// A first batch lets one-time allocations and helper threads appear before the baselines are
	// taken, so they are not mistaken for leaks.
	play(200);
	SDL_Delay(50);
	uint32_t threads = threads_of_process();
	size_t heap = mallinfo2().uordblks;
	play(10000);
	// A thread can remain in the system's list briefly after its sound is no longer counted, so
	// this allows about a second for the list to shrink.
	for (int i = 0; i < 500 && threads_of_process() > threads; i++) {
		SDL_Delay(2);
	}
	EXPECT_EQ(threads_of_process(), threads);
	EXPECT_EQ(dt_objects_alive(), 0u);
	// The slack is 262144 bytes over 10000 sounds, so a steady leak of 27 bytes per sound would
	// already fail.
	EXPECT_LT(mallinfo2().uordblks, heap + 256 * 1024);
}

// Decoding --------------------------------------------------------------------

TEST(WavDecode, FormatsItPlays) {
	// 8-bit WAV samples are unsigned with silence at 128: 0xc0 is (192 - 128) / 128 = 0.5 and 0x40
	// is -0.5.
	bytes_t u8 = {0xc0, 0x40};
	// The wider formats are signed and little-endian, so 00 00 40 is 0x400000, half of 2^23.
	bytes_t s24 = {0x00, 0x00, 0x40, 0x00, 0x00, 0xc0};
	bytes_t s32 = {0, 0, 0, 0x40, 0, 0, 0, 0xc0};
	float half = 0.5f, minus = -0.5f;
	bytes_t f32(8);
	memcpy(f32.data(), &half, 4);
	memcpy(f32.data() + 4, &minus, 4);
	struct {
		const char *what;
		bytes_t file;
		float left, right;
	} cases[] = {
		{"16-bit stereo", wav_write(RATE, 2, {16384, -16384}), 0.5f, -0.5f},
		{"16-bit mono", wav_write(RATE, 1, {16384}), 0.5f, 0.5f},
		{"8-bit stereo", wav_write_raw(WAV_FORMAT_PCM, 2, RATE, 8, u8), 0.5f, -0.5f},
		{"24-bit stereo", wav_write_raw(WAV_FORMAT_PCM, 2, RATE, 24, s24), 0.5f, -0.5f},
		{"32-bit stereo", wav_write_raw(WAV_FORMAT_PCM, 2, RATE, 32, s32), 0.5f, -0.5f},
		{"float stereo", wav_write_raw(WAV_FORMAT_FLOAT, 2, RATE, 32, f32), 0.5f, -0.5f},
	};
	for (const auto &c : cases) {
		dt_wav_t wav;
		const char *error = dt_wav_decode(c.file.data(), c.file.size(), &wav);
		ASSERT_EQ(error, nullptr) << c.what;
		ASSERT_EQ(wav.frame_count, 1u) << c.what;
		// Decoded frames are stereo floats whatever the file holds; the mono row expects its one
		// sample in both channels.
		EXPECT_FLOAT_EQ(wav.frames[0], c.left) << c.what;
		EXPECT_FLOAT_EQ(wav.frames[1], c.right) << c.what;
		dt_wav_free(&wav);
	}
}

TEST(WavDecode, OtherRatesAreConvertedToTheDeviceRate) {
	std::vector<int16_t> tone(22050);
	for (size_t i = 0; i < tone.size(); i++) {
		tone[i] = (int16_t)(12000 * sin(2 * M_PI * 440 * i / 22050.0));
	}
	bytes_t file = wav_write(22050, 1, tone);
	dt_wav_t wav;
	ASSERT_EQ(dt_wav_decode(file.data(), file.size(), &wav), nullptr);
	// One second of sound at 22050 Hz has to become about 44100 frames. The slack of 64 leaves
	// room for the converter's edges.
	EXPECT_NEAR(wav.frame_count, 44100u, 64u);
	// Still a 440 Hz tone: count rising zero crossings of the left channel.
	int crossings = 0;
	for (uint32_t i = 1; i < wav.frame_count; i++) {
		// Left samples sit at even indices. A sine rises through zero once per cycle, so one
		// second gives 440 crossings, give or take the ends.
		crossings += wav.frames[(i - 1) * 2] < 0 && wav.frames[i * 2] >= 0;
	}
	EXPECT_NEAR(crossings, 440, 2);
	dt_wav_free(&wav);
}

TEST(WavDecode, ChunksItDoesNotKnowAreSkipped) {
	bytes_t plain = wav_write(RATE, 2, {1000, 2000});
	// A LIST chunk of odd length (with its pad byte) before the format.
	bytes_t list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
	// The first 12 bytes are the RIFF tag, the size and the WAVE tag; chunks begin after them. The
	// inserted chunk takes 8 + 3 + 1 bytes, so a reader that forgot the pad byte would look for
	// the format chunk one byte early.
	bytes_t file(plain.begin(), plain.begin() + 12);
	file.insert(file.end(), list.begin(), list.end());
	file.insert(file.end(), plain.begin() + 12, plain.end());
	// The RIFF size leaves out its own 8-byte header: 48 bytes plus the 12 inserted make 60, so 52
	// is stored, low byte first.
	uint32_t riff = (uint32_t)file.size() - 8;
	for (int i = 0; i < 4; i++) {
		file[4 + i] = (uint8_t)(riff >> (8 * i));
	}
	dt_wav_t wav;
	ASSERT_EQ(dt_wav_decode(file.data(), file.size(), &wav), nullptr);
	EXPECT_EQ(wav.frame_count, 1u);
	EXPECT_FLOAT_EQ(wav.frames[1], 2000 / 32768.0f);
	dt_wav_free(&wav);
}

TEST(WavDecode, WhatItRefuses) {
	bytes_t good = wav_write(RATE, 2, {1, 2, 3, 4});
	// Works on a copy, so each row differs from the good file in one field only. The offsets count
	// from the file's start: 20 is the format tag, 22 the channels, 24 the rate, 32 the block
	// size, 34 the bits and 40 the data size.
	auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
		bytes_t b = good;
		for (size_t i = 0; i < bytes.size(); i++) {
			b[at + i] = bytes[i];
		}
		return b;
	};
	bytes_t cut = good;
	cut.resize(good.size() - 2);
	bytes_t no_data(good.begin(), good.begin() + 36);
	// The RIFF size is set to 36 - 8 = 28 to agree with the shortened file; otherwise the row
	// could be refused as cut short instead.
	no_data[4] = 28;
	struct {
		const char *what;
		bytes_t file;
		const char *error;
	} cases[] = {
		{"empty", bytes_t(), "not a WAV file"},
		{"not RIFF", patched(0, {'R', 'I', 'F', 'X'}), "not a WAV file"},
		{"cut short", cut, "the file is cut short"},
		{"chunk past the end", patched(40, {0xff, 0xff, 0, 0}), "the file is cut short"},
		{"no data chunk", no_data, "no data chunk"},
		{"ADPCM", patched(20, {2, 0}), "a sample format that cannot be played"},
		{"no channels", patched(22, {0, 0}), "a sample format that cannot be played"},
		{"six channels", patched(22, {6, 0}), "a sample format that cannot be played"},
		{"rate 0", patched(24, {0, 0, 0, 0}), "a sample format that cannot be played"},
		{"wrong block size", patched(32, {3, 0}), "a sample format that cannot be played"},
		{"12 bits", patched(34, {12, 0}), "a sample format that cannot be played"},
		{"no frames", wav_write(RATE, 2, {}), "no sound in it"},
		{"half a frame", wav_write(RATE, 2, {5}), "no sound in it"},
	};
	for (const auto &c : cases) {
		dt_wav_t wav;
		const char *error = dt_wav_decode(c.file.data(), c.file.size(), &wav);
		ASSERT_NE(error, nullptr) << c.what;
		EXPECT_STREQ(error, c.error) << c.what;
		// A refused file must leave no frames behind, which is why this loop has nothing to free.
		EXPECT_EQ(wav.frames, nullptr);
	}
}

// The generated effects: every file of both folders plays, and the echo
// folder's copy is longer with its repeats.
TEST(WavData, EveryGeneratedEffectPlays) {
	std::string data = test_data_dir();
	ASSERT_FALSE(data.empty());
	ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0);
	for (uint32_t id = 0; id < WAV_SOUND_IDS; id++) {
		uint32_t frames[2] = {0, 0};
		double peak[2] = {0, 0};
		for (int echo = 0; echo < 2; echo++) {
			std::string path = data + (echo ? WAV_SOUND_ECHO_DIR : WAV_SOUND_DIR) + wav_sound_names[id] + ".WAV";
			std::vector<uint8_t> b = test_read_file(path);
			dt_wav_t wav;
			ASSERT_EQ(dt_wav_decode(b.data(), b.size(), &wav), nullptr) << path;
			frames[echo] = wav.frame_count;
			for (uint32_t i = 0; i < wav.frame_count * 2; i++) {
				peak[echo] = fmax(peak[echo], fabs(wav.frames[i]));
			}
			dt_wav_free(&wav);
		}
		// 44100 / 25 is 1764 frames, so an effect must last longer than 40 ms. The echo copy must
		// exceed it by more than 22050 frames, half a second.
		EXPECT_GT(frames[0], (uint32_t)RATE / 25) << wav_sound_names[id];
		EXPECT_GT(frames[1], frames[0] + RATE / 2) << wav_sound_names[id];
		// Written with headroom, at 0.3 to 0.65 of full scale by what the
		// effect is, as they stack in a race; the conversion's filter may
		// overshoot a little.
		EXPECT_GT(peak[0], 0.28) << wav_sound_names[id];
		EXPECT_LE(peak[0], 0.7) << wav_sound_names[id];
	}
	SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

} // namespace
