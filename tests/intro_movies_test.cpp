// The three generated intro movies played through the game's own player:
// what the intro scene accepts (MPEG-1 system streams, pictures that fit
// its texture, layer II sound at 44100 Hz, streams interleaved closely
// enough for the player's inputs), how long they last, that their sound is
// music with headroom, that the remastered movie is the original's sequence
// and the remake a cut of its own. Pictures at a few moments are kept under
// the build's artefacts folder.

#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "korvane/intro/vdx.h"
#include "mem.h"
#include "tests_common.h"
#include "writers/writers.h"

namespace {

const std::string &data_dir(void) {
	static const std::string dir = test_data_dir();
	return dir;
}

// Moments (seconds) whose pictures the tests compare and keep.
const double MOMENTS[] = {1.5, 6.0, 11.0, 16.0, 20.0, 23.0, 26.5, 29.5};
const int MOMENT_COUNT = (int)(sizeof(MOMENTS) / sizeof(MOMENTS[0]));

struct Movie {
	bool opened = false;
	int32_t width = 0, height = 0;
	double frame_rate = 0;
	int32_t pictures = 0;
	int32_t samplerate_index = -1;
	int32_t sample_frames = 0;
	bool ended = false;
	std::vector<float> sound;                 // stereo, interleaved
	std::vector<std::vector<uint8_t>> shots;  // RGBA at MOMENTS
};

void on_video(vdx_player_t *player, vdx_video_frame_t *frame, void *user) {
	Movie *m = (Movie *)user;
	double t = m->pictures / (m->frame_rate > 0 ? m->frame_rate : 25.0);
	for (int i = 0; i < MOMENT_COUNT; i++) {
		if (m->shots[(size_t)i].empty() && t >= MOMENTS[i]) {
			m->shots[(size_t)i].assign((size_t)frame->width * frame->height * 4, 255);
			vdx_frame_to_rgba(frame, m->shots[(size_t)i].data(), (int32_t)frame->width * 4);
		}
	}
	m->pictures++;
	(void)player;
}

void on_audio(vdx_player_t *player, vdx_audio_block_t *block, void *user) {
	Movie *m = (Movie *)user;
	m->sound.insert(m->sound.end(), block->samples, block->samples + block->count * 2);
	(void)player;
}

// Plays the movie to its end as the intro does, a game frame at a time.
Movie play(const std::string &file) {
	Movie m;
	m.shots.resize(MOMENT_COUNT);
	void *mark = mem_hunk_mark();
	vdx_player_t *player = vdx_open_file((data_dir() + "korvane/" + file).c_str());
	if (player) {
		m.opened = true;
		vdx_player_set_video_callback(player, on_video, &m);
		vdx_player_set_audio_callback(player, on_audio, &m);
		vdx_player_set_loop(player, 0);
		vdx_player_set_audio_enabled(player, 1);
		vdx_player_set_audio_stream(player, 0);
		m.width = vdx_player_width(player);
		m.height = vdx_player_height(player);
		if (player->video_decoder) {
			m.frame_rate = player->video_decoder->frame_rate;
		}
		for (int frame = 0; frame < 60 * 60 && !player->has_ended; frame++) {
			if (player->has_decoders || vdx_player_init_decoders(player)) {
				vdx_decode_seconds(player, 1.0 / 60.0);
			}
		}
		m.ended = player->has_ended != 0;
		if (player->audio_decoder) {
			m.samplerate_index = player->audio_decoder->samplerate_index;
			m.sample_frames = player->audio_decoder->samples_decoded;
		}
		vdx_player_close(player);
	}
	mem_hunk_release(mark);
	return m;
}

const Movie &movie(const char *file) {
	static std::map<std::string, Movie> played;
	auto found = played.find(file);
	if (found != played.end()) {
		return found->second;
	}
	const Movie &m = played.emplace(file, play(file)).first->second;
	// The pictures at the moments, for a look at them.
	std::string dir = std::string(KORVANE_BINARY_DIR) + "/artefacts";
	std::string stem = std::filesystem::path(file).stem().string();
	for (int i = 0; i < MOMENT_COUNT; i++) {
		if (m.shots[(size_t)i].empty()) {
			continue;
		}
		char name[128];
		snprintf(name, sizeof(name), "/%s_%04.1fs.png", stem.c_str(), MOMENTS[i]);
		bytes_write_file(dir + name, png_write_rgba((uint32_t)m.width, (uint32_t)m.height, m.shots[(size_t)i]));
	}
	return m;
}

struct MovieCase {
	const char *file;
	int32_t width, height;
};

const MovieCase MOVIES[] = {
	{"intro.mpeg", 320, 240},
	{"intro_remastered.mpeg", 640, 480},
	{"intro_remake.mpeg", 848, 480},
};

void PrintTo(const MovieCase &c, std::ostream *os) {
	*os << c.file;
}

class IntroMovieTest : public testing::TestWithParam<MovieCase> {};

TEST_P(IntroMovieTest, PlaysToItsEndThroughTheGamesPlayer) {
	ASSERT_FALSE(data_dir().empty()) << "korvane-mkdata failed";
	const MovieCase &c = GetParam();
	std::vector<uint8_t> bytes = test_read_file(data_dir() + "korvane/" + c.file);
	ASSERT_GE(bytes.size(), 12u) << c.file;
	// An MPEG-1 pack header first (its first bits 0010); a few MB at most.
	EXPECT_EQ(bytes[0], 0x00);
	EXPECT_EQ(bytes[1], 0x00);
	EXPECT_EQ(bytes[2], 0x01);
	EXPECT_EQ(bytes[3], 0xba);
	EXPECT_EQ(bytes[4] >> 4, 0x2);
	EXPECT_LT(bytes.size(), 6u * 1024 * 1024);

	const Movie &m = movie(c.file);
	ASSERT_TRUE(m.opened);
	EXPECT_EQ(m.width, c.width);
	EXPECT_EQ(m.height, c.height);
	EXPECT_EQ(m.frame_rate, 25.0);
	EXPECT_TRUE(m.ended) << "the movie did not end";
	double seconds = m.pictures / 25.0;
	EXPECT_GE(seconds, 20.0);
	EXPECT_LE(seconds, 40.0);
	// Sound at the device's rate, as long as the pictures.
	EXPECT_EQ(m.samplerate_index, 0) << "not 44100 Hz";
	EXPECT_NEAR(m.sample_frames / 44100.0, seconds, 0.2);
	EXPECT_EQ(m.sound.size(), (size_t)m.sample_frames * 2);
}

// Music, not a tone: heard through nearly all of the movie, in two
// different channels, with a beat (the level of 50 ms windows rises and
// falls), and with headroom under full scale.
TEST_P(IntroMovieTest, SoundIsMusicWithHeadroom) {
	ASSERT_FALSE(data_dir().empty()) << "korvane-mkdata failed";
	const Movie &m = movie(GetParam().file);
	ASSERT_GT(m.sound.size(), (size_t)44100 * 2 * 10);
	const size_t window = 2205;
	std::vector<double> levels;
	double peak = 0, side = 0, total = 0;
	for (size_t at = 44100; at + window <= m.sound.size() / 2; at += window) {
		double sum = 0;
		for (size_t i = at; i < at + window; i++) {
			float l = m.sound[i * 2], r = m.sound[i * 2 + 1];
			sum += (l * l + r * r) / 2;
			side += (l - r) * (l - r);
			total += l * l + r * r;
			peak = std::max(peak, (double)std::max(fabsf(l), fabsf(r)));
		}
		levels.push_back(sqrt(sum / window));
	}
	std::vector<double> sorted = levels;
	std::sort(sorted.begin(), sorted.end());
	double quiet = sorted[sorted.size() / 10], loud = sorted[sorted.size() * 9 / 10];
	EXPECT_GT(quiet, 0.01) << "silent stretches";
	EXPECT_GT(loud / quiet, 1.5) << "a steady level: no beat";
	EXPECT_GT(side / total, 0.001) << "both channels the same";
	EXPECT_LT(peak, 0.99) << "no headroom";
}

INSTANTIATE_TEST_SUITE_P(Movies, IntroMovieTest, testing::ValuesIn(MOVIES),
	[](const testing::TestParamInfo<MovieCase> &info) {
		std::string name = std::filesystem::path(info.param.file).stem().string();
		return name;
	});

// Mean difference of two pictures' red, green and blue (0 to 255), the
// second sampled at the first one's size.
double picture_difference(const std::vector<uint8_t> &a, int32_t aw, int32_t ah, const std::vector<uint8_t> &b, int32_t bw,
	int32_t bh) {
	double sum = 0;
	for (int32_t y = 0; y < ah; y++) {
		for (int32_t x = 0; x < aw; x++) {
			// The average of the block of b under this pixel.
			int32_t x0 = x * bw / aw, x1 = std::max(x0 + 1, (x + 1) * bw / aw);
			int32_t y0 = y * bh / ah, y1 = std::max(y0 + 1, (y + 1) * bh / ah);
			for (int k = 0; k < 3; k++) {
				double v = 0;
				for (int32_t yy = y0; yy < y1; yy++) {
					for (int32_t xx = x0; xx < x1; xx++) {
						v += b[((size_t)yy * bw + xx) * 4 + k];
					}
				}
				v /= (double)((x1 - x0) * (y1 - y0));
				sum += fabs(v - a[((size_t)y * aw + x) * 4 + k]);
			}
		}
	}
	return sum / ((double)aw * ah * 3);
}

// The remastered movie shows the original's sequence at each moment, in
// more detail; the remake shows other pictures.
TEST(IntroMovies, RemasteredIsTheOriginalSequenceAndTheRemakeItsOwnCut) {
	ASSERT_FALSE(data_dir().empty()) << "korvane-mkdata failed";
	const Movie &original = movie("intro.mpeg");
	const Movie &remastered = movie("intro_remastered.mpeg");
	const Movie &remake = movie("intro_remake.mpeg");
	for (int i = 0; i < MOMENT_COUNT; i++) {
		SCOPED_TRACE(MOMENTS[i]);
		ASSERT_FALSE(original.shots[(size_t)i].empty());
		ASSERT_FALSE(remastered.shots[(size_t)i].empty());
		ASSERT_FALSE(remake.shots[(size_t)i].empty());
		double same = picture_difference(original.shots[(size_t)i], original.width, original.height,
			remastered.shots[(size_t)i], remastered.width, remastered.height);
		double other = picture_difference(original.shots[(size_t)i], original.width, original.height, remake.shots[(size_t)i],
			remake.width, remake.height);
		printf("at %.1f s: remastered %.1f, remake %.1f from the original\n", MOMENTS[i], same, other);
		EXPECT_LT(same, 25.0);
		EXPECT_GT(other, same * 2);
	}
}

// The name stands over the last seconds: bright letters across the middle
// of the picture, where the opening shows the night sky.
TEST(IntroMovies, NameFormsOnScreen) {
	ASSERT_FALSE(data_dir().empty()) << "korvane-mkdata failed";
	for (const MovieCase &c : MOVIES) {
		SCOPED_TRACE(c.file);
		const Movie &m = movie(c.file);
		auto bright_share = [&](const std::vector<uint8_t> &px) {
			size_t bright = 0, all = 0;
			for (int32_t y = m.height * 32 / 100; y < m.height * 44 / 100; y++) {
				for (int32_t x = m.width / 10; x < m.width * 9 / 10; x++) {
					const uint8_t *p = &px[((size_t)y * m.width + x) * 4];
					bright += p[0] > 200 && p[1] > 200 && p[2] > 200;
					all++;
				}
			}
			return (double)bright / (double)all;
		};
		ASSERT_FALSE(m.shots[0].empty());
		ASSERT_FALSE(m.shots[MOMENT_COUNT - 1].empty());
		printf("%s: bright share %.3f at the start, %.3f at the end\n", c.file, bright_share(m.shots[0]),
			bright_share(m.shots[MOMENT_COUNT - 1]));
		EXPECT_LT(bright_share(m.shots[0]), 0.02);
		EXPECT_GT(bright_share(m.shots[MOMENT_COUNT - 1]), 0.12);
	}
}

}  // namespace
