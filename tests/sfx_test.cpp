#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include "korvane/save.h"
#include "korvane/sfx.h"
#include "mem.h"
#include "platform.h"
#include "port/launcher.h"
#include "tests_common.h"
#include "writers/writers.h"

// One hand-made bank block: filter, shift, flags and 28 nibbles.
static void put_block(bytes_t &b, int filter, int shift, uint8_t flags, const std::vector<int> &nibbles) {
	b.push_back((uint8_t)((filter << 4) | shift));
	b.push_back(flags);
	for (int i = 0; i < 28; i += 2) {
		int lo = i < (int)nibbles.size() ? nibbles[i] : 0;
		int hi = i + 1 < (int)nibbles.size() ? nibbles[i + 1] : 0;
		b.push_back((uint8_t)((lo & 15) | ((hi & 15) << 4)));
	}
}

static std::vector<int> nibbles_all(int n) {
	return std::vector<int>(28, n);
}

class SfxBank : public testing::Test {
protected:
	void *mark = nullptr;
	void SetUp() override { mark = mem_hunk_mark(); }
	void TearDown() override { mem_hunk_release(mark); }
	void decode(const bytes_t &b) { sfx_bank_decode(b.data(), (uint32_t)b.size()); }
};

TEST_F(SfxBank, WorkedSampleValues) {
	struct {
		int filter, shift;
		std::vector<int> nibbles;
		int index;
		int16_t expected;
	} cases[] = {
		{0, 0, {8}, 0, -32768},
		{0, 12, {7}, 0, 7},
		{0, 12, {15}, 0, -1},
		{0, 4, {7}, 0, 7 * 256},
		// filter 1 from a previous sample of 30000 (12288, 32000, 30000):
		// (30000 x 15360) >> 14
		{1, 0, {3, 5, 0, 0}, 2, 30000},
		{1, 0, {3, 5, 0, 0}, 3, 28125},
		// filter numbers above 4 use filter 4: 4096, then 4096 + (4096 x 31232) >> 14
		{9, 0, {1, 1}, 1, 4096 + ((4096 * 31232) >> 14)},
		{15, 0, {1, 1}, 1, 4096 + ((4096 * 31232) >> 14)},
	};
	for (auto &c : cases) {
		bytes_t b;
		put_block(b, c.filter, c.shift, 5, c.nibbles);
		decode(b);
		ASSERT_EQ(sfx_sources_len, 1u);
		EXPECT_EQ(sfx_sources[0].samples[c.index], c.expected) << "filter " << c.filter << " shift " << c.shift;
	}
}

TEST_F(SfxBank, OverflowIsStoredClampedButPredictsFromTheUnclampedSum) {
	// 28672, then 28672 + 26880 = 55552 (stored 32767), then -32768 + (55552 x
	// 15360 >> 14) = 19312; a clamped history would give -2049.
	bytes_t b;
	put_block(b, 1, 0, 5, {7, 7, 8});
	decode(b);
	EXPECT_EQ(sfx_sources[0].samples[0], 28672);
	EXPECT_EQ(sfx_sources[0].samples[1], 32767);
	EXPECT_EQ(sfx_sources[0].samples[2], 19312);
}

TEST_F(SfxBank, RunawayHistoryOfCraftedBlocksSaturates) {
	// Filter 2 fed its largest input drives the unclamped history to about
	// 64 x 28672; a 32-bit prediction product would wrap and flip the sign.
	bytes_t b;
	for (int i = 0; i < 200; i++) {
		put_block(b, 2, 0, i == 0 ? 4 : (i == 199 ? 1 : 0), nibbles_all(7));
	}
	decode(b);
	ASSERT_EQ(sfx_sources_len, 1u);
	const sfx_source_t &s = sfx_sources[0];
	for (uint32_t i = 28 * 20; i < s.length; i++) {
		ASSERT_EQ(s.samples[i], 32767) << "sample " << i;
	}
}

TEST_F(SfxBank, RegionFlags) {
	struct {
		std::vector<uint8_t> flags;
		std::vector<std::pair<uint32_t, uint32_t>> sources; // first sample, length
	} cases[] = {
		{{4, 1}, {{0, 56}}},
		{{5}, {{0, 28}}},
		{{5, 0}, {{0, 28}}},
		{{4, 4, 1}, {{28, 56}}},
		{{0, 4, 1, 0}, {{28, 56}}},
		{{4, 1, 5, 4, 0, 1}, {{0, 56}, {56, 28}, {84, 84}}},
		{{0xf6, 0xf9}, {{0, 56}}}, // bits other than 4 and 1 are ignored
		{{0x02, 0x08}, {}},
	};
	for (auto &c : cases) {
		bytes_t b;
		for (uint8_t f : c.flags) {
			put_block(b, 0, 12, f, nibbles_all(1));
		}
		void *m = mem_hunk_mark();
		decode(b);
		int16_t *base = sfx_sources_len ? sfx_sources[0].samples - c.sources[0].first : nullptr;
		ASSERT_EQ(sfx_sources_len, c.sources.size());
		for (size_t i = 0; i < c.sources.size(); i++) {
			EXPECT_EQ(sfx_sources[i].samples - base, (long)c.sources[i].first);
			EXPECT_EQ(sfx_sources[i].length, c.sources[i].second);
		}
		mem_hunk_release(m);
	}
}

TEST_F(SfxBank, TrailingPieceIsIgnored) {
	bytes_t b;
	put_block(b, 0, 12, 4, nibbles_all(1));
	put_block(b, 0, 12, 1, nibbles_all(2));
	// 8 more bytes whose flags byte would end a region that is not open
	b.insert(b.end(), {0x00, 0x01, 0, 0, 0, 0, 0, 0});
	ASSERT_EQ(b.size(), 40u);
	decode(b);
	ASSERT_EQ(sfx_sources_len, 1u);
	EXPECT_EQ(sfx_sources[0].length, 56u);
	EXPECT_EQ(sfx_sources[0].samples[55], 2);
}

TEST_F(SfxBank, HistoryRunsAcrossGapsAndRegions) {
	bytes_t b;
	put_block(b, 0, 0, 0, nibbles_all(1));  // outside any region: 4096
	put_block(b, 1, 0, 5, nibbles_all(0));  // 4096 x 15360 >> 14 = 3840, ...
	put_block(b, 1, 0, 5, nibbles_all(0));
	decode(b);
	ASSERT_EQ(sfx_sources_len, 2u);
	EXPECT_EQ(sfx_sources[0].samples[0], 3840);
	EXPECT_EQ(sfx_sources[0].samples[1], 3600);
	int32_t h = sfx_sources[0].samples[27];
	EXPECT_EQ(sfx_sources[1].samples[0], (h * 15360) >> 14);
}

TEST_F(SfxBank, EmptyBankHasNoSources) {
	sfx_bank_decode(nullptr, 0);
	EXPECT_EQ(sfx_sources_len, 0u);
}

// Regions that do not pair end the program, saying which of the two flags
// is missing and where, and naming the file.
TEST(SfxBankDeath, RegionsThatDoNotPairAbortNamingTheMissingFlagAndTheFile) {
	struct {
		std::vector<uint8_t> flags;
		const char *message;
	} cases[] = {
		{{1}, "VAG_REGION_END without VAG_REGION_START in sound bank korvane/sound/korvane\\.vb \\(block 0\\)"},
		{{0, 1}, "VAG_REGION_END without VAG_REGION_START in sound bank korvane/sound/korvane\\.vb \\(block 1\\)"},
		{{4, 1, 1}, "VAG_REGION_END without VAG_REGION_START in sound bank korvane/sound/korvane\\.vb \\(block 2\\)"},
		{{5, 0, 1}, "VAG_REGION_END without VAG_REGION_START in sound bank korvane/sound/korvane\\.vb \\(block 2\\)"},
		// The file ends inside a sound: cut short
		{{4}, "VAG_REGION_START without VAG_REGION_END in sound bank korvane/sound/korvane\\.vb \\(the sound from "
			"block 0 runs to the end of the file\\)"},
		{{5, 0, 4, 0}, "VAG_REGION_START without VAG_REGION_END in sound bank korvane/sound/korvane\\.vb \\(the sound "
			"from block 2 runs"},
		{{4, 4}, "VAG_REGION_START without VAG_REGION_END in sound bank korvane/sound/korvane\\.vb \\(the sound from "
			"block 1 runs"},
	};
	for (auto &c : cases) {
		bytes_t b;
		for (uint8_t f : c.flags) {
			put_block(b, 0, 0, f, {});
		}
		EXPECT_EXIT(sfx_bank_decode(b.data(), (uint32_t)b.size()), testing::ExitedWithCode(1),
			std::string("src/korvane/sfx.cpp.*") + c.message);
	}
}

// Bytes that are no bank at all: every 0xff block both starts and ends a
// region, so it decodes; these random bytes have an end flag in their first
// block.
TEST(SfxBankDeath, NoBankAtAll) {
	bytes_t ones(64, 0xff);
	void *m = mem_hunk_mark();
	sfx_bank_decode(ones.data(), (uint32_t)ones.size());
	EXPECT_EQ(sfx_sources_len, 4u);
	mem_hunk_release(m);

	bytes_t noise(4096);
	uint32_t seed = 7;
	for (uint8_t &byte : noise) {
		seed = seed * 1664525u + 1013904223u;
		byte = (uint8_t)(seed >> 24);
	}
	EXPECT_EXIT(sfx_bank_decode(noise.data(), (uint32_t)noise.size()), testing::ExitedWithCode(1),
		"VAG_REGION_END without VAG_REGION_START in sound bank korvane/sound/korvane\\.vb \\(block 0\\)");
}

static double snr_db(const std::vector<int16_t> &ref, const int16_t *got, size_t n) {
	double signal = 0.0, noise = 0.0;
	for (size_t i = 0; i < n; i++) {
		signal += (double)ref[i] * ref[i];
		noise += ((double)got[i] - ref[i]) * ((double)got[i] - ref[i]);
	}
	return 10.0 * log10(signal / noise);
}

TEST_F(SfxBank, EncoderRoundTrip) {
	// A tone, a sweep and a decaying noise burst, one region each, with gap
	// blocks between them; one encoder history across the whole file.
	std::vector<std::vector<int16_t>> sounds(3);
	uint32_t seed = 1;
	for (int i = 0; i < 4410; i++) {
		double t = i / 22050.0;
		sounds[0].push_back((int16_t)(12000 * sin(2 * M_PI * 440 * t)));
		sounds[1].push_back((int16_t)(9000 * sin(2 * M_PI * (200 + 2000 * t) * t)));
		seed = seed * 1103515245 + 12345;
		double noise = ((int)((seed >> 16) & 0x7fff) - 16384) / 16384.0;
		sounds[2].push_back((int16_t)(14000 * noise * exp(-t * 10) * (0.5 + 0.5 * sin(2 * M_PI * 90 * t))));
	}
	bytes_t b;
	vb_encoder_t enc = {0, 0};
	for (auto &s : sounds) {
		vb_put_gap(b, enc, 1);
		vb_put_sound(b, enc, s);
	}
	decode(b);
	ASSERT_EQ(sfx_sources_len, 3u);
	// Tones predict well; white noise leaves 4 bits a sample, about 20 dB.
	const double min_snr[3] = {45.0, 45.0, 18.0};
	for (int k = 0; k < 3; k++) {
		ASSERT_EQ(sfx_sources[k].length, (4410 + 27) / 28 * 28u);
		double snr = snr_db(sounds[k], sfx_sources[k].samples, sounds[k].size());
		printf("sound %d: SNR %.1f dB\n", k, snr);
		EXPECT_GT(snr, min_snr[k]) << "sound " << k;
	}
}
