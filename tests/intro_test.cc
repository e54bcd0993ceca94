// The intro scene in a real GL context (Xvfb): movie choice, hand-over to the
// splash, the movie texture on screen and the audio ring.

#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "input.h"
#include "korvane/game.h"
#include "korvane/intro/intro.h"
#include "korvane/sfx.h"
#include "mem.h"
#include "platform.h"
#include "port/launcher.h"
#include "render.h"
#include "system.h"
#include "tests_common.h"
#include "writers/writers.h"
#include "tests_gl.h"
#include "vdx_reference.h"

namespace {

class IntroEnvironment : public testing::Environment {
public:
	void SetUp() override {
		input_init();
		// A scene request resets the sound nodes: load a bank of silent sounds
		assets = vdx_ref_temp_dir("intro_assets");
		bytes_t bank;
		vb_encoder_t enc = {};
		for (int id = 0; id < SFX_BANK_SOURCES; id++) {
			vb_put_sound(bank, enc, std::vector<int16_t>(VB_BLOCK_SAMPLES, 0));
		}
		bytes_write_file(assets + "korvane/sound/korvane.vb", bank);
		path_assets = assets.c_str();
		platform_path_buffer = path_buffer;
		sfx_load();
	}
	std::string assets;
	char path_buffer[PLATFORM_PATH_BUFFER_BYTES];
};

const bool environment_added = [] {
	testing::AddGlobalTestEnvironment(new IntroEnvironment);
	return true;
}();

// The scene opens its movie relative to the current directory: each test
// runs in a folder of its own holding korvane/.
class IntroTest : public testing::Test {
protected:
	void SetUp() override {
		mark = mem_hunk_mark();
		textures = render_texture_count();
		dir = vdx_ref_temp_dir(testing::UnitTest::GetInstance()->current_test_info()->name());
		mkdir((dir + "korvane").c_str(), 0755);
		ASSERT_EQ(chdir(dir.c_str()), 0);
		game_scene_next = GAME_SCENE_NONE;
		launcher_intro_style = 0;
		clock = 0;
		system_clock_step(clock);
	}
	void TearDown() override {
		render_texture_truncate(textures);
		mem_hunk_release(mark);
		input_clear();
	}
	void make_movie(const char *name, const std::string &source) {
		ASSERT_TRUE(vdx_ref_run("ffmpeg -v error -y -threads 1 " + source +
			" -c:v mpeg1video -b:v 300k -g 6 -bf 2 -c:a mp2 -b:a 192k -ar 44100 -ac 2 -f mpeg korvane/" + name));
	}
	// One game frame at 60 frames a second.
	void frame() {
		clock += 1.0 / 60.0;
		system_clock_step(clock);
		render_frame_begin();
		intro_update();
		render_frame_end();
	}
	void *mark = nullptr;
	uint16_t textures = 0;
	std::string dir;
	double clock = 0;
};

const std::string RED_MOVIE = "-f lavfi -i color=c=0xff0000:size=64x48:rate=25 "
	"-f lavfi -i \"aevalsrc=0.5*sin(440*2*PI*t)|0.5*sin(440*2*PI*t):s=44100\" -t 1";

TEST_F(IntroTest, MissingMovieHandsOverAtOnce) {
	make_movie("intro.mpeg", RED_MOVIE);
	launcher_intro_style = 1; // intro_remastered.mpeg does not exist
	intro_init();
	EXPECT_EQ(game_scene_next, GAME_SCENE_SPLASH);
	EXPECT_EQ(intro_player(), nullptr);
	EXPECT_EQ(render_texture_count(), textures);
	intro_update(); // does nothing without a player
}

TEST_F(IntroTest, PlaysToTheEndThenTheSplash) {
	make_movie("intro.mpeg", RED_MOVIE);
	intro_init();
	ASSERT_NE(intro_player(), nullptr);
	EXPECT_EQ(game_scene_next, GAME_SCENE_NONE);
	EXPECT_EQ(render_texture_count(), textures + 1);
	vdx_player_t *player = intro_player();
	int frames = 0;
	while (game_scene_next == GAME_SCENE_NONE && frames < 200) {
		frame();
		frames++;
		if (frames == 30) {
			// The movie's red fills the whole screen
			pixel_t rgb = read_pixel(SCREEN_W / 2, SCREEN_H / 2);
			EXPECT_NEAR(rgb.r, 254, 3);
			EXPECT_LE(rgb.g, 3);
			EXPECT_LE(rgb.b, 3);
			rgb = read_pixel(2, SCREEN_H - 3);
			EXPECT_NEAR(rgb.r, 254, 3);
		}
	}
	EXPECT_EQ(game_scene_next, GAME_SCENE_SPLASH);
	EXPECT_TRUE(player->has_ended);
	EXPECT_EQ(player->video_decoder->frames_output, 25);
	// Every decoded block reached the ring: 1 s of sound is 39 blocks
	EXPECT_EQ(intro_ring_written(), (uint32_t)player->audio_decoder->samples_decoded * 2);
	EXPECT_GE(player->audio_decoder->samples_decoded, 38 * 1152);
	EXPECT_GT(frames, 55);
}

TEST_F(IntroTest, ConfirmOnTheFirstFrameEndsTheScene) {
	make_movie("intro.mpeg", RED_MOVIE);
	intro_init();
	input_bind(INPUT_LAYER_USER, 1, ACTION_MENU_START);
	input_button_set(1, 1.0f);
	frame();
	EXPECT_EQ(game_scene_next, GAME_SCENE_SPLASH);
	pixel_t rgb = read_pixel(SCREEN_W / 2, SCREEN_H / 2); // the frame was still drawn
	EXPECT_GT(rgb.r, 200);
	input_button_set(1, 0.0f);
}

TEST_F(IntroTest, AudioRingPulls) {
	make_movie("intro.mpeg", RED_MOVIE);
	intro_init();
	float out[4096];
	// Nothing decoded yet: silence, indices stay
	out[0] = 1.0f;
	intro_pull_audio(out, 4096);
	EXPECT_EQ(out[0], 0.0f);
	EXPECT_EQ(intro_ring_read(), 0u);

	vdx_audio_block_t block = {};
	block.count = VDX_AUDIO_BLOCK_FRAMES;
	for (int i = 0; i < 2304; i++) {
		block.samples[i] = (float)i;
	}
	intro_on_audio(intro_player(), &block, nullptr);
	intro_pull_audio(out, 1304);
	EXPECT_EQ(out[1303], 1303.0f);
	// 1000 left: a pull of 4096 copies them and fills 3096 zeros
	intro_pull_audio(out, 4096);
	EXPECT_EQ(out[0], 1304.0f);
	EXPECT_EQ(out[999], 2303.0f);
	EXPECT_EQ(out[1000], 0.0f);
	EXPECT_EQ(out[4095], 0.0f);
	EXPECT_EQ(intro_ring_read(), intro_ring_written());
	intro_pull_audio(out, 0);
	EXPECT_EQ(intro_ring_read(), 2304u);
}

TEST_F(IntroTest, RingOverrunPlaysTheNewerFloats) {
	make_movie("intro.mpeg", RED_MOVIE);
	intro_init();
	vdx_audio_block_t block = {};
	block.count = VDX_AUDIO_BLOCK_FRAMES;
	// 60 blocks: 138240 floats, more than the ring's 131072
	for (int b = 0; b < 60; b++) {
		for (int i = 0; i < 2304; i++) {
			block.samples[i] = (float)(b * 2304 + i);
		}
		intro_on_audio(intro_player(), &block, nullptr);
	}
	float out[4096];
	intro_pull_audio(out, 4096);
	// Slot 0 was last written by float 131072
	EXPECT_EQ(out[0], 131072.0f);
	EXPECT_EQ(out[4095], 131072.0f + 4095);
	EXPECT_EQ(intro_ring_written() - intro_ring_read(), 138240u - 4096u);
}

TEST_F(IntroTest, TinyMovieLeavesTheDefaultTextureAlone) {
	make_movie("intro.mpeg", "-f lavfi -i color=c=0x00ff00:size=16x4:rate=25 -t 0.5");
	intro_init();
	ASSERT_NE(intro_player(), nullptr);
	EXPECT_EQ(vdx_player_height(intro_player()), 4);
	EXPECT_EQ(intro_texture(), 0);
	EXPECT_EQ(render_texture_count(), textures);
	for (int i = 0; i < 60 && game_scene_next == GAME_SCENE_NONE; i++) {
		frame();
	}
	EXPECT_EQ(game_scene_next, GAME_SCENE_SPLASH);
	// Texture 0 is still plain white: the rectangle shows its neutral grey,
	// no green from the movie
	render_frame_begin();
	render_view_2d();
	render_add_rect(vec2i(0, 0), vec2i(SCREEN_W, SCREEN_H), rgba(128, 128, 128, 255), 0);
	render_flush();
	pixel_t rgb = read_pixel(SCREEN_W / 2, SCREEN_H / 2);
	EXPECT_NEAR(rgb.r, 128, 2);
	EXPECT_NEAR(rgb.g, 128, 2);
	EXPECT_NEAR(rgb.b, 128, 2);
}

TEST_F(IntroTest, AfterTheEndTheMixerNoLongerPullsTheRing) {
	make_movie("intro.mpeg", RED_MOVIE);
	intro_init();
	input_bind(INPUT_LAYER_USER, 1, ACTION_MENU_START);
	input_button_set(1, 1.0f);
	frame();
	input_button_set(1, 0.0f);
	ASSERT_EQ(game_scene_next, GAME_SCENE_SPLASH);
	// A block that reaches the ring now is no longer what the device plays
	vdx_audio_block_t block = {};
	block.count = VDX_AUDIO_BLOCK_FRAMES;
	for (int i = 0; i < 2304; i++) {
		block.samples[i] = 0.5f;
	}
	intro_on_audio(intro_player(), &block, nullptr);
	float out[512];
	sfx_mix(out, 512);
	for (float v : out) {
		ASSERT_EQ(v, 0.0f);
	}
}

// 1280x1024 passes the player's own picture limit, but its picture and the
// padded 2048x1024 texture upload do not fit beside the player's pictures.
TEST_F(IntroTest, MovieTooLargeForMemoryEndsTheProgramNamingIt) {
	make_movie("intro.mpeg", "-f lavfi -i color=c=0x0000ff:size=1280x1024:rate=25 -t 0.2");
	EXPECT_EXIT(intro_init(), testing::ExitedWithCode(1),
		"Movie \"korvane/intro.mpeg\": a 1280x1024 picture needs [0-9]+ bytes for its texture, more than the [0-9]+ left");
}

TEST_F(IntroTest, AudioOnlyMovieShowsTheDefaultTextureUntilItsSoundEnds) {
	ASSERT_TRUE(vdx_ref_run("ffmpeg -v error -y -threads 1 -f lavfi -i \"aevalsrc=0.5*sin(440*2*PI*t):s=44100\" "
		"-t 0.5 -c:a mp2 -b:a 192k -ac 2 -f mpeg korvane/intro.mpeg"));
	intro_init();
	ASSERT_NE(intro_player(), nullptr);
	EXPECT_EQ(intro_texture(), 0);
	frame();
	EXPECT_EQ(game_scene_next, GAME_SCENE_NONE);
	pixel_t rgb = read_pixel(SCREEN_W / 2, SCREEN_H / 2);
	EXPECT_NEAR(rgb.r, 128, 2);
	EXPECT_NEAR(rgb.g, 128, 2);
	EXPECT_NEAR(rgb.b, 128, 2);
	for (int i = 0; i < 120 && game_scene_next == GAME_SCENE_NONE; i++) {
		frame();
	}
	EXPECT_EQ(game_scene_next, GAME_SCENE_SPLASH);
}

TEST_F(IntroTest, MovieThatCanNeverPlayEnds) {
	bytes_write_file("korvane/intro.mpeg", vdx_bytes_t(5000, 0x47));
	intro_init();
	ASSERT_NE(intro_player(), nullptr);
	frame();
	EXPECT_EQ(game_scene_next, GAME_SCENE_SPLASH);
}

} // namespace
