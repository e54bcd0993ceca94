#include <gtest/gtest.h>
#include <stdlib.h>

#include "korvane/sfx.h"
#include "mem.h"
#include "platform.h"
#include "port/launcher.h"
#include "tests_common.h"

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
