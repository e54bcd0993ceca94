#include <gtest/gtest.h>
#include <stdlib.h>

#include "korvane/sfx.h"
#include "mem.h"
#include "platform.h"
#include "port/launcher.h"
#include "tests_common.h"
#include "writers/writers.h"

// The generator's sound bank holds every sound the game plays, at the rate
// its pitch expects, and its loops wrap without a click.
TEST(SfxData, GeneratedBankHoldsEverySound) {
	std::string dir = test_temp_dir("data");
	std::string command = std::string(KORVANE_BINARY_DIR) + "/korvane-mkdata " + dir + " > /dev/null";
	ASSERT_EQ(system(command.c_str()), 0);

	static char path_buffer[PLATFORM_PATH_BUFFER_BYTES];
	platform_path_buffer = path_buffer;
	path_assets = dir.c_str();
	sfx_load();
	ASSERT_EQ(sfx_sources_len, (uint32_t)SFX_BANK_SOURCES);
	EXPECT_EQ(mem_temp_objects(), 0u);

	for (uint32_t id = 0; id < sfx_sources_len; id++) {
		// 0.08 .. 0.8 seconds at the pitch each id plays at
		double rate = id < 20 ? 22050.0 : 44100.0;
		double seconds = sfx_sources[id].length / rate;
		EXPECT_GE(seconds, 0.07) << "id " << id;
		EXPECT_LE(seconds, 0.81) << "id " << id;
		int peak = 0;
		for (uint32_t i = 0; i < sfx_sources[id].length; i++) {
			peak = std::max(peak, abs(sfx_sources[id].samples[i]));
		}
		EXPECT_GT(peak, 4000) << "id " << id;
	}

	const uint32_t loops[] = {SFX_ENGINTKS, SFX_ENGTHRST, SFX_OTHRSHIP, SFX_SHIELDON, SFX_TRACTOR, SFX_TURBLNCE,
		SFX_NEWCROWD};
	for (uint32_t id : loops) {
		const sfx_source_t &s = sfx_sources[id];
		int largest_step = 0;
		for (uint32_t i = 1; i < s.length; i++) {
			largest_step = std::max(largest_step, abs(s.samples[i] - s.samples[i - 1]));
		}
		EXPECT_LE(abs(s.samples[0] - s.samples[s.length - 1]), largest_step + 200) << "loop " << id;
	}
}

// The generated bank cut short ends the program when it is loaded, naming
// the file, whichever engine plays the effects: cut to half it ends inside a
// sound, cut to 7 bytes it holds no block, cut after a sound's last block it
// holds too few sounds.
TEST(SfxDataDeathTest, CutShortBankEndsTheProgramAtLoadNamingTheFile) {
	std::string dir = test_data_dir();
	ASSERT_FALSE(dir.empty()) << "korvane-mkdata failed";
	const std::string path = dir + "korvane/sound/korvane.vb";
	const std::vector<uint8_t> bank = test_read_file(path);
	ASSERT_GT(bank.size(), 1000u);
	size_t after_fifteen = 0;
	for (size_t at = 0, ends = 0; at + 16 <= bank.size() && ends < 15; at += 16) {
		ends += bank[at + 1] & 1;
		after_fifteen = at + 16;
	}
	struct {
		size_t bytes;
		const char *message;
	} cases[] = {
		{bank.size() / 2, "VAG_REGION_START without VAG_REGION_END in sound bank korvane/sound/korvane\\.vb"},
		{7, "Sound bank korvane/sound/korvane\\.vb holds 0 sounds, fewer than the 31 the game plays"},
		{after_fifteen, "Sound bank korvane/sound/korvane\\.vb holds 15 sounds, fewer than the 31 the game plays"},
	};
	static char path_buffer[PLATFORM_PATH_BUFFER_BYTES];
	platform_path_buffer = path_buffer;
	path_assets = dir.c_str();
	for (const auto &c : cases) {
		bytes_write_file(path, bytes_t(bank.begin(), bank.begin() + (long)c.bytes));
		for (uint8_t engine : {0, 1}) {
			launcher_audio_core = engine;
			EXPECT_EXIT(sfx_load(), testing::ExitedWithCode(1), c.message) << c.bytes << " bytes, engine " << (int)engine;
		}
	}
	launcher_audio_core = 0;
}
