#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <math.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "audio_device.h"
#include "korvane/content.h"
#include "korvane/save.h"
#include "korvane/sfx.h"
#include "libs/zea/zea.h"
#include "mem.h"
#include "port/launcher.h"
#include "tests_common.h"
#include "utils.h"
#include "writers/writers.h"

// Music tracks made for the tests: each is a steady level per channel that
// tells the track apart (never 0, so silence is always seen), over 1.5
// frames unless said otherwise.
static const int16_t track_level[4] = {3000, 6000, 9000, 12000};

static std::vector<int16_t> level_samples(int16_t left, uint32_t frames) {
	std::vector<int16_t> pcm(frames * 2);
	for (uint32_t i = 0; i < frames; i++) {
		pcm[2 * i] = left;
		pcm[2 * i + 1] = (int16_t)-left;
	}
	return pcm;
}

static bytes_t zea_file(const std::vector<int16_t> &pcm, uint32_t channels = 2) {
	bytes_t b;
	zea_put_file(b, pcm, channels, 44100);
	return b;
}

// What the game's decoder makes of a file, frame by frame: the reference for
// what the stream must play.
static std::vector<int16_t> zea_decode_all(const bytes_t &file) {
	zea_desc_t desc = {};
	uint32_t offset = zea_decode_header(file.data(), (uint32_t)file.size(), &desc);
	std::vector<int16_t> out;
	std::vector<int16_t> frame(ZEA_FRAME_LEN * 2);
	while (offset < file.size()) {
		uint32_t count = 0;
		uint32_t used = zea_decode_frame(file.data() + offset, (uint32_t)(file.size() - offset), &desc, frame.data(), &count);
		if (used == 0 || count == 0) {
			break;
		}
		out.insert(out.end(), frame.begin(), frame.begin() + count * 2);
		offset += used;
	}
	return out;
}

static void write_bank(const std::string &dir) {
	bytes_t bank;
	vb_encoder_t enc = {};
	for (int id = 0; id < SFX_BANK_SOURCES; id++) {
		vb_put_sound(bank, enc, std::vector<int16_t>(28, 1000));
	}
	bytes_write_file(dir + "korvane/sound/korvane.vb", bank);
}

class Music : public testing::Test {
protected:
	void *mark = nullptr;
	std::string dir;
	int enhanced = 0;
	void SetUp() override {
		mark = mem_hunk_mark();
		dir = test_asset_dir("music");
		write_bank(dir);
		enhanced = launcher_enhanced;
		launcher_enhanced = 0;
		launcher_audio_core = 1;
		save.sfx_volume = 1.0f;
		save.music_volume = 1.0f;
		sfx_load();
		sfx_set_mix_override(nullptr);
		for (int i = 0; i < 4; i++) {
			put_track(i, zea_file(level_samples(track_level[i], ZEA_FRAME_LEN * 3 / 2)));
		}
	}
	void TearDown() override {
		sfx_music_open("");  // closes the open file
		launcher_enhanced = (uint8_t)enhanced;
		mem_hunk_release(mark);
	}

	void put_track(int index, const bytes_t &b) {
		bytes_write_file(dir + content_music_enhanced[index].path, b);
	}

	// Runs the mixer over frames stereo frames; returns the left channel.
	std::vector<float> mix_left(uint32_t frames) {
		std::vector<float> out(frames * 2);
		sfx_mix(out.data(), frames * 2);
		std::vector<float> left(frames);
		for (uint32_t i = 0; i < frames; i++) {
			left[i] = out[2 * i];
		}
		return left;
	}
};

// The level a track's left channel decodes to, as the mixer outputs it. The
// decoder's predictor takes a few samples to reach it from a standing start,
// so levels are checked from SETTLED samples into a track on.
#define SETTLED 30

static float level_of(int i) {
	return (float)track_level[i] / 32768.0f;
}

static bool near_level(float v, int track) {
	return fabsf(v - level_of(track)) < 0.02f;
}

TEST_F(Music, OutputHoldsTheDecodedSamplesAtTheMusicVolume) {
	std::vector<int16_t> pcm((ZEA_FRAME_LEN * 2 + 777) * 2);
	for (size_t i = 0; i < pcm.size(); i++) {
		pcm[i] = (int16_t)(8000 * sin((double)i * 0.01) * ((i & 1) ? -1 : 1));
	}
	bytes_t file = zea_file(pcm);
	put_track(2, file);
	std::vector<int16_t> want = zea_decode_all(file);
	ASSERT_EQ(want.size(), pcm.size());

	save.music_volume = 0.5f;
	save.sfx_volume = 0.0f;
	sfx_music_set_mode(MUSIC_MODE_SILENT);
	sfx_music_play(2);
	sfx_music_set_mode(MUSIC_MODE_LOOP);
	uint32_t frames = (uint32_t)want.size() / 2;
	std::vector<float> out(frames * 2);
	sfx_mix(out.data(), frames * 2);
	for (uint32_t i = 0; i < frames * 2; i++) {
		ASSERT_FLOAT_EQ(out[i], (float)want[i] / 32768.0f * 0.5f) << "sample " << i;
	}
	// Looping: the next frame is the first again.
	std::vector<float> next(2);
	sfx_mix(next.data(), 2);
	EXPECT_FLOAT_EQ(next[0], (float)want[0] / 32768.0f * 0.5f);
	EXPECT_FLOAT_EQ(next[1], (float)want[1] / 32768.0f * 0.5f);
}

TEST(MusicDeathTest, IndexOutsideTheTableEndsTheProgram) {
	struct {
		uint8_t enhanced;
		void (*call)(uint32_t);
		uint32_t index;
	} cases[] = {
		{0, sfx_music_play, 11},
		{1, sfx_music_play, 25},
		{0, sfx_music_play, 0xffffffffu},
		{0, sfx_music_play_intro, 1},
		{1, sfx_music_play_intro, 25},
	};
	for (const auto &c : cases) {
		EXPECT_EXIT(
			{
				std::string dir = test_asset_dir("music-death");
				write_bank(dir);
				launcher_enhanced = c.enhanced;
				sfx_load();
				c.call(c.index);
				exit(0);
			},
			testing::ExitedWithCode(1), "Invalid music index")
			<< "enhanced " << (int)c.enhanced << " index " << c.index;
	}
}

TEST_F(Music, TheCurrentIndexAgainRewindsWithoutReopening) {
	sfx_music_set_mode(MUSIC_MODE_LOOP);
	sfx_music_play(1);
	FILE *open = sfx_music->file;
	mix_left(ZEA_FRAME_LEN + 100);
	// Gone from the folder: only the open file can still play it.
	std::filesystem::remove(dir + content_music[1].path);
	sfx_music_play(1);
	EXPECT_EQ(sfx_music->file, open);
	EXPECT_EQ(sfx_music->sample_index, 0u);
	std::vector<float> left = mix_left(ZEA_FRAME_LEN * 3 / 2);
	EXPECT_TRUE(near_level(left[SETTLED], 1));
	EXPECT_TRUE(near_level(left.back(), 1));
}

TEST_F(Music, SilentModeHoldsThePlaceAndTheStreamGoesOnFromIt) {
	sfx_music_set_mode(MUSIC_MODE_RANDOM);
	sfx_music_play(0);
	mix_left(1000);
	EXPECT_EQ(sfx_music->sample_index, 1000u);
	sfx_music_set_mode(MUSIC_MODE_SILENT);
	std::vector<float> left = mix_left(3000);
	for (float v : left) {
		ASSERT_EQ(v, 0.0f);
	}
	EXPECT_EQ(sfx_music->sample_index, 1000u);
	sfx_music_set_mode(MUSIC_MODE_RANDOM);
	mix_left(1);
	EXPECT_EQ(sfx_music->sample_index, 1001u);
}

// Plays track `from` to its end in `mode` and tells which track sounds then.
TEST_F(Music, EachModeChoosesWhatFollowsATracksEnd) {
	put_track(10, zea_file(level_samples(track_level[3], ZEA_FRAME_LEN * 3 / 2)));
	bytes_write_file(dir + content_music_enhanced[CONTENT_MUSIC_INTRO_INDEX].path,
		zea_file(level_samples(track_level[2], ZEA_FRAME_LEN * 3 / 2)));
	struct {
		const char *name;
		uint32_t mode;
		uint32_t from;
		int level_after;        // which level sounds after the end
		int32_t index_after;
	} cases[] = {
		{"loop repeats", MUSIC_MODE_LOOP, 1, 1, 1},
		{"next follows", MUSIC_MODE_SEQUENTIAL, 0, 1, 1},
		{"next after the last is the first", MUSIC_MODE_SEQUENTIAL, 10, 0, 0},
		{"intro mode opens the intro track", MUSIC_MODE_INTRO, 1, 2, 1},
	};
	for (const auto &c : cases) {
		sfx_music->current_index = -1;
		sfx_music->intro_index = -1;
		sfx_music_set_mode(c.mode);
		sfx_music_play(c.from);
		std::vector<float> left = mix_left(ZEA_FRAME_LEN * 3 / 2 + SETTLED + 1);
		float last = left[ZEA_FRAME_LEN * 3 / 2 - 1];
		float after = left[ZEA_FRAME_LEN * 3 / 2 + SETTLED];
		EXPECT_TRUE(near_level(after, c.level_after)) << c.name << ": " << after;
		EXPECT_NE(last, 0.0f) << c.name;
		EXPECT_EQ(sfx_music->current_index, c.index_after) << c.name;
	}
}

TEST_F(Music, IntroModeRepeatsTheIntroTrackOnceOpen) {
	bytes_write_file(dir + content_music_enhanced[CONTENT_MUSIC_INTRO_INDEX].path,
		zea_file(level_samples(track_level[2], ZEA_FRAME_LEN / 2)));
	sfx_music_set_mode(MUSIC_MODE_INTRO);
	sfx_music_play_intro(0);
	EXPECT_EQ(sfx_music->intro_index, 0);
	FILE *open = sfx_music->file;
	for (int round = 0; round < 3; round++) {
		std::vector<float> left = mix_left(ZEA_FRAME_LEN / 2);
		EXPECT_TRUE(near_level(left[SETTLED], 2)) << round;
		EXPECT_TRUE(near_level(left.back(), 2)) << round;
	}
	EXPECT_EQ(sfx_music->file, open);

	// The title then asks for random tracks: one follows the intro's end.
	sfx_music_set_mode(MUSIC_MODE_RANDOM);
	srand(7);
	int pick = random_int(0, CONTENT_MUSIC_TRACKS);
	srand(7);
	put_track(pick, zea_file(level_samples(track_level[3], ZEA_FRAME_LEN)));
	std::vector<float> left = mix_left(ZEA_FRAME_LEN / 2 + 1);
	EXPECT_TRUE(near_level(left.back(), 3));
	EXPECT_EQ(sfx_music->current_index, pick);
}

TEST_F(Music, RandomChoiceOfTheEndedTrackStartsItAgain) {
	srand(11);
	int pick = random_int(0, CONTENT_MUSIC_TRACKS);
	put_track(pick, zea_file(level_samples(track_level[1], ZEA_FRAME_LEN / 2)));
	sfx_music_set_mode(MUSIC_MODE_SILENT);
	sfx_music_play((uint32_t)pick);
	sfx_music_set_mode(MUSIC_MODE_RANDOM);
	mix_left(ZEA_FRAME_LEN / 2 - 1);
	srand(11);
	std::vector<float> left = mix_left(2);
	EXPECT_TRUE(near_level(left[0], 1));
	EXPECT_EQ(sfx_music->sample_index, 1u);
	EXPECT_EQ(sfx_music->current_index, pick);
	left = mix_left(SETTLED);
	EXPECT_TRUE(near_level(left.back(), 1));
}

TEST_F(Music, TheLastShortFramePlaysWholeThenTheTrackEnds) {
	// 5120 + 45 frames: the second frame holds 45 samples.
	put_track(3, zea_file(level_samples(track_level[3], ZEA_FRAME_LEN + 45)));
	sfx_music_set_mode(MUSIC_MODE_SEQUENTIAL);
	sfx_music_play(3);
	std::vector<float> left = mix_left(ZEA_FRAME_LEN + 46);
	EXPECT_TRUE(near_level(left[ZEA_FRAME_LEN + 44], 3));
	// The next track (index 4) has no file here: the music falls silent.
	EXPECT_EQ(left[ZEA_FRAME_LEN + 45], 0.0f);
	EXPECT_EQ(sfx_music->current_index, 4);
}

TEST_F(Music, FilesThatCannotPlayLeaveTheMusicSilent) {
	std::vector<int16_t> mono(ZEA_FRAME_LEN, 5000);
	bytes_t short_file = zea_file(level_samples(1000, 100));
	short_file.resize(15);
	bytes_t bad_magic = zea_file(level_samples(1000, 100));
	bad_magic[0] = 'x';
	struct {
		const char *name;
		bytes_t file;
		const char *message;
	} cases[] = {
		{"mono", zea_file(mono, 1), "has 1 channels, not 2"},
		{"15 bytes", short_file, "is too short"},
		{"not zea", bad_magic, "is not a ZEA file"},
	};
	for (auto &c : cases) {
		sfx_music->current_index = -1;
		sfx_music_set_mode(MUSIC_MODE_SEQUENTIAL);
		sfx_music_play(0);
		ASSERT_NE(sfx_music->file, nullptr);
		put_track(5, c.file);
		testing::internal::CaptureStdout();
		sfx_music_play(5);
		fflush(stdout);
		std::string said = testing::internal::GetCapturedStdout();
		EXPECT_NE(said.find(c.message), std::string::npos) << c.name << ": " << said;
		EXPECT_EQ(sfx_music->file, nullptr) << c.name;
		std::vector<float> left = mix_left(ZEA_FRAME_LEN * 2);
		for (float v : left) {
			ASSERT_EQ(v, 0.0f) << c.name;
		}
		// No end rule ran: nothing else was opened.
		EXPECT_EQ(sfx_music->current_index, 5) << c.name;
		// A rewind with no file open touches nothing.
		sfx_music_play(5);
		EXPECT_EQ(sfx_music->file, nullptr) << c.name;
	}
	EXPECT_EXIT(
		{
			sfx_music_open("korvane/music/missing.zea");
			exit(sfx_music->file == nullptr ? 3 : 4);
		},
		testing::ExitedWithCode(3), "");
}

// A file whose header reads but whose frames give nothing: a loop or a
// reopen of it finds no samples again and must neither read outside the
// decoded frame nor open files on every output frame.
TEST_F(Music, ATrackWithoutSamplesEndsTheMusicInsteadOfSpinning) {
	bytes_t file = zea_file(level_samples(track_level[0], 200));
	file[14] = 0xff;  // the first frame claims more bytes than the file has
	file[15] = 0xff;
	struct {
		uint32_t mode;
	} cases[] = {{MUSIC_MODE_LOOP}, {MUSIC_MODE_INTRO}, {MUSIC_MODE_RANDOM}};
	for (const auto &c : cases) {
		for (int i = 0; i < CONTENT_MUSIC_TRACKS; i++) {
			put_track(i, file);
		}
		bytes_write_file(dir + content_music_enhanced[CONTENT_MUSIC_INTRO_INDEX].path, file);
		sfx_music->current_index = -1;
		sfx_music->intro_index = -1;
		sfx_music_set_mode(MUSIC_MODE_SILENT);
		sfx_music_play(0);
		ASSERT_NE(sfx_music->file, nullptr);
		sfx_music_set_mode(c.mode);
		std::vector<float> left = mix_left(20000);
		for (float v : left) {
			ASSERT_EQ(v, 0.0f) << c.mode;
		}
		EXPECT_EQ(sfx_music->file, nullptr) << c.mode;
		EXPECT_LE(sfx_music->sample_index, sfx_music->sample_count) << c.mode;
	}
}

// The main thread switches tracks while another thread mixes, as the audio
// thread does under the device's mutex: every switch is taken whole, no
// output frame is silent and nothing deadlocks.
TEST_F(Music, SwitchingTracksWhilePlayingLosesNoLockAndNoSound) {
	bytes_write_file(dir + content_music_enhanced[CONTENT_MUSIC_INTRO_INDEX].path,
		zea_file(level_samples(track_level[2], ZEA_FRAME_LEN)));
	sfx_music_set_mode(MUSIC_MODE_LOOP);
	sfx_music_play(0);
	std::atomic<bool> stop{false};
	std::atomic<uint32_t> silent_frames{0};
	std::atomic<uint32_t> mixed{0};
	std::thread audio([&]() {
		std::vector<float> out(512);
		while (!stop.load()) {
			audio_device_lock();
			sfx_mix(out.data(), (uint32_t)out.size());
			audio_device_unlock();
			for (size_t i = 0; i < out.size(); i += 2) {
				if (out[i] == 0.0f) {
					silent_frames++;
				}
			}
			mixed++;
		}
	});
	for (int i = 0; i < 1000; i++) {
		sfx_music_play((uint32_t)(i % 4));
		if (i % 100 == 0) {
			sfx_music_play_intro(0);
			sfx_music_play((uint32_t)(i % 4));
		}
		uint32_t seen = mixed.load();
		while (mixed.load() == seen) {
			std::this_thread::yield();
		}
	}
	stop = true;
	audio.join();
	EXPECT_EQ(silent_frames.load(), 0u);
	EXPECT_GE(mixed.load(), 1000u);
}

// Through the real device: SDL's disk driver writes what the audio thread
// mixed, and the music is in it at the music volume.
TEST(MusicDevice, TheDiskDriverOutputHoldsTheTrack) {
	void *mark = mem_hunk_mark();
	std::string dir = test_asset_dir("music-disk");
	write_bank(dir);
	std::vector<int16_t> pcm(ZEA_FRAME_LEN * 2 * 2);
	for (size_t i = 0; i < pcm.size(); i += 2) {
		pcm[i] = (int16_t)(9000 * sin((double)i * 0.003));
		pcm[i + 1] = (int16_t)(5000 + (i % 7) * 100);
	}
	bytes_t file = zea_file(pcm);
	bytes_write_file(dir + content_music[6].path, file);
	std::vector<int16_t> want = zea_decode_all(file);

	test_use_disk_audio(dir + "out.raw");
	launcher_audio_core = 1;
	launcher_enhanced = 0;
	save.music_volume = 0.25f;
	ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0);
	audio_device_open();
	ASSERT_NE(audio_device_id(), 0u);
	sfx_load();
	sfx_music_set_mode(MUSIC_MODE_SILENT);
	sfx_music_play(6);
	sfx_music_set_mode(MUSIC_MODE_LOOP);
	SDL_Delay(600);
	audio_device_close();
	SDL_Quit();
	mem_hunk_release(mark);

	// The output starts with silence (the mixer before the music was on),
	// then the track from its first sample pair.
	std::vector<float> out = test_read_floats(dir + "out.raw");
	size_t start = 0;
	while (start + 1 < out.size() && out[start] == 0.0f && out[start + 1] == 0.0f) {
		start += 2;
	}
	ASSERT_GT(out.size(), start + want.size());
	for (size_t i = 0; i < want.size(); i++) {
		ASSERT_FLOAT_EQ(out[start + i], (float)want[i] / 32768.0f * 0.25f) << "sample " << i;
	}
	EXPECT_FLOAT_EQ(out[start + want.size()], (float)want[0] / 32768.0f * 0.25f);
}
