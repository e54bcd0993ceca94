/*
 * Checks sound effect loading, node handling, placement and mixing against expected numbers worked
 * out by hand. A small bank with known samples is encoded, written to a temporary folder and
 * decoded by sfx_load, so an output value tells which sample was read and how it was scaled. The
 * fixture loads that bank before a test and releases its memory afterwards; the tests then take
 * nodes, set their fields and call sfx_mix directly, with no audio device open. Engine choice,
 * volumes, camera and nodes are global state, so SetUp puts the settings back to known values. The
 * last tests run the mixer on a second thread while the main thread changes nodes.
 */
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <thread>

#include "audio_device.h"
#include "korvane/game_state.h"
#include "korvane/save.h"
#include "korvane/sfx.h"
#include "mem.h"
#include "platform.h"
#include "port/launcher.h"
#include "tests_common.h"
#include "utils.h"
#include "writers/writers.h"

// A tiny bank of 31 sources, loaded through sfx_load:
//   0: 112 samples of 4096          1: 1008 samples, sample i = i % 8
//   2..30: 28 samples of 4096
#define CONST_SAMPLE 4096
// A multiple of both 28, the samples in a block, and 8, the period of the ramp: 36 whole blocks,
// and a loop goes from 7 at the end to 0 at the start without breaking the pattern.
#define RAMP_LENGTH 1008

// Appends one 16 byte block: filter and shift share the first byte, flags are the second, and 28
// signed 4 bit samples follow, two to a byte with the earlier one in the low half. With filter 0 a
// sample decodes to (nibble << 12) >> shift, so nibble 1 gives 4096 at shift 0 and 1 at shift 12.
static void put_block(bytes_t &b, int filter, int shift, uint8_t flags, const int nibbles[28]) {
	b.push_back((uint8_t)((filter << 4) | shift));
	b.push_back(flags);
	for (int i = 0; i < 28; i += 2) {
		b.push_back((uint8_t)((nibbles[i] & 15) | ((nibbles[i + 1] & 15) << 4)));
	}
}

// Builds the 31 sounds in id order, since a sound's id is its place in the bank. Flag 4 marks a
// sound's first block and flag 1 its last; a sound of a single block carries both, hence the 5
// below.
static bytes_t test_bank(void) {
	bytes_t b;
	int ones[28];
	for (int &n : ones) {
		n = 1;
	}
	for (int k = 0; k < 4; k++) {
		put_block(b, 0, 0, (k == 0 ? 4 : 0) | (k == 3 ? 1 : 0), ones);
	}
	for (int k = 0; k < RAMP_LENGTH / 28; k++) {
		int ramp[28];
		for (int i = 0; i < 28; i++) {
			// Counts on from the previous block: 28 is not a multiple of 8, so restarting at 0 in
			// every block would break the ramp at the seams. The values stay within 0..7 because a
			// nibble of 8 or more decodes as negative.
			ramp[i] = (k * 28 + i) % 8;
		}
		put_block(b, 0, 12, (k == 0 ? 4 : 0) | (k == RAMP_LENGTH / 28 - 1 ? 1 : 0), ramp);
	}
	for (int id = 2; id < 31; id++) {
		put_block(b, 0, 0, 5, ones);
	}
	return b;
}

// Both outlive the single test because the platform code is handed bare pointers to them:
// path_assets points into asset_dir's characters, so the string must not be changed while that
// pointer is in use.
static char path_buffer[PLATFORM_PATH_BUFFER_BYTES];
static std::string asset_dir;

class Sfx : public testing::Test {
protected:
	void *mark = nullptr;
	void SetUp() override {
		// Taken before sfx_load so that the release in TearDown gives back what the load put on
		// the hunk; without it every test would add another decoded bank.
		mark = mem_hunk_mark();
		asset_dir = test_temp_dir("mix");
		bytes_write_file(asset_dir + "korvane/sound/korvane.vb", test_bank());
		path_assets = asset_dir.c_str();
		platform_path_buffer = path_buffer;
		// Engine 1 is the one that marks nodes as playing for sfx_mix. Tests that need the other
		// engine or machine change these globals themselves, and the next SetUp restores them.
		launcher_audio_core = 1;
		machine_without_spe = 1;
		save.sfx_volume = 1.0f;
		save.music_volume = 1.0f;
		memset(&game_state.camera, 0, sizeof(game_state.camera));
		sfx_load();
		// The override is global and would otherwise carry over from one test to the next,
		// replacing the mixed output.
		sfx_set_mix_override(nullptr);
	}
	void TearDown() override { mem_hunk_release(mark); }

	// A playing node with fixed volume and pan, nothing left to smooth.
	sfx_t *start(uint32_t source, float pan, float volume, float pitch, uint32_t flags = SFX_PLAYING) {
		// The take resets the node, position 0 included, so the fields are set after it. With
		// current equal to target the smoothing has nothing to do and outputs can be compared with
		// exact values. The flags come last, so the node starts playing fully set up.
		sfx_t *node = sfx_node_take(source);
		node->pan_target = pan;
		node->pan_current = pan;
		node->volume_target = volume;
		node->volume_current = volume;
		node->pitch = pitch;
		node->flags = flags;
		return node;
	}
};

TEST_F(Sfx, LoadLeavesNodesMusicAndNoTempMemory) {
	EXPECT_EQ(sfx_sources_len, 31u);
	EXPECT_EQ(sfx_sources[0].length, 112u);
	EXPECT_EQ(sfx_sources[1].length, (uint32_t)RAMP_LENGTH);
	EXPECT_EQ(mem_temp_objects(), 0u);
	for (int i = 0; i < SFX_NODES_MAX; i++) {
		EXPECT_EQ(sfx_nodes[i].flags.load(), 0u);
	}
	EXPECT_EQ(sfx_music->desc.channels, 2u);
	EXPECT_EQ(sfx_music->mode.load(), (uint32_t)MUSIC_MODE_RANDOM);
	EXPECT_EQ(sfx_music->current_index, -1);
	EXPECT_EQ(sfx_music->intro_index, -1);
	EXPECT_EQ(sfx_music->file, nullptr);
	EXPECT_NE(sfx_music->frame, nullptr);
	EXPECT_NE(sfx_music->samples, nullptr);
}

// Does not use the fixture, whose SetUp would load a good bank first. EXPECT_EXIT runs the load in
// a child process, so its exit does not end the test program.
TEST(SfxDeathTest, EmptyBankEndsTheProgramNamingTheFile) {
	std::string dir = test_temp_dir("mix-empty");
	bytes_write_file(dir + "korvane/sound/korvane.vb", {});
	path_assets = dir.c_str();
	platform_path_buffer = path_buffer;
	EXPECT_EXIT(sfx_load(), testing::ExitedWithCode(1), "Failed to load file korvane/sound/korvane.vb\n");
}

// A bank too large for memory ends the program naming it: a 17 MB file
// cannot be loaded, a 5 MB one loads but its samples cannot be decoded.
TEST(SfxDeathTest, BankTooLargeForMemoryEndsTheProgramNamingTheFile) {
	// The second size follows from the block layout: 5000000 / 16 = 312500 blocks, times 28
	// samples of 2 bytes makes 17500000 bytes, 3.5 times the file.
	struct {
		size_t bytes;
		const char *message;
	} cases[] = {
		{17 * 1000 * 1000, "File .*korvane/sound/korvane\\.vb of 17000000 bytes does not fit"},
		{5 * 1000 * 1000, "Sound bank too large: korvane/sound/korvane\\.vb decodes to 17500000 bytes"},
	};
	for (const auto &c : cases) {
		std::string dir = test_temp_dir("mix-large");
		bytes_write_file(dir + "korvane/sound/korvane.vb", std::vector<uint8_t>(c.bytes, 0));
		// Copied because dir ends with this round of the loop while path_assets keeps the pointer.
		path_assets = strdup(dir.c_str());
		platform_path_buffer = path_buffer;
		EXPECT_EXIT(sfx_load(), testing::ExitedWithCode(1), c.message);
	}
}

// The search has two steps: the first node that is neither playing nor reserved, then, with none
// free, the first that is not reserved, even though it is playing. A reserved node is passed over
// in both, as its owner still holds a pointer to it.
TEST_F(Sfx, TakeChoosesFreeThenUnreservedNode) {
	sfx_nodes[0].flags = SFX_PLAYING;
	sfx_nodes[1].flags = SFX_RESERVED;
	EXPECT_EQ(sfx_node_take(0), &sfx_nodes[2]);

	for (int i = 0; i < SFX_NODES_MAX; i++) {
		sfx_nodes[i].flags = SFX_PLAYING;
	}
	EXPECT_EQ(sfx_node_take(0), &sfx_nodes[0]);

	sfx_nodes[0].flags = SFX_PLAYING | SFX_RESERVED;
	sfx_nodes[1].flags = SFX_PLAYING;
	EXPECT_EQ(sfx_node_take(0), &sfx_nodes[1]);
}

TEST_F(Sfx, TakeInitialisesTheNode) {
	// Ids 19 and 20 sit on either side of the pitch boundary: lower ids advance half a sample per
	// output frame, the others a whole one.
	struct {
		uint32_t source;
		float pitch;
	} cases[] = {{0, 0.5f}, {19, 0.5f}, {20, 1.0f}, {30, 1.0f}};
	for (auto &c : cases) {
		sfx_nodes[5].flags = SFX_PLAYING; // a stale node of another sound
		sfx_nodes[5].position = 77.0f;
		sfx_nodes[5].volume_current = 0.2f;
		sfx_nodes[5].pan_target = 0.7f;
		// Reserving all other nodes forces the take to reuse node 5, so the checks below prove
		// that each stale field was overwritten.
		for (int i = 0; i < SFX_NODES_MAX; i++) {
			if (i != 5) {
				sfx_nodes[i].flags = SFX_RESERVED;
			}
		}
		sfx_t *node = sfx_node_take(c.source);
		ASSERT_EQ(node, &sfx_nodes[5]);
		EXPECT_EQ(node->source.load(), c.source);
		EXPECT_EQ(node->flags.load(), 0u);
		EXPECT_EQ(node->pan_target.load(), 0.0f);
		EXPECT_EQ(node->pan_current.load(), 0.0f);
		EXPECT_EQ(node->volume_target.load(), 1.0f);
		EXPECT_EQ(node->volume_current.load(), 1.0f);
		EXPECT_EQ(node->position.load(), 0.0f);
		EXPECT_EQ(node->pitch.load(), c.pitch);
	}
}

TEST_F(Sfx, TakeAbortsWhenAllNodesAreReserved) {
	for (int i = 0; i < SFX_NODES_MAX; i++) {
		sfx_nodes[i].flags = SFX_RESERVED;
	}
	EXPECT_EXIT(sfx_node_take(0), testing::ExitedWithCode(1), "src/korvane/sfx.cpp.*All audio nodes reserved");
}

// Valid ids are 0..30, so 31 is the first one past the bank. The mixer engine ends the program on
// it, while engine 0 returns a node that is not playing.
TEST_F(Sfx, MixerEngineChecksTheSource) {
	EXPECT_EXIT(sfx_play(31), testing::ExitedWithCode(1), "src/korvane/sfx.cpp.*Invalid audio source");
	launcher_audio_core = 0;
	sfx_t *node = sfx_play(31);
	EXPECT_EQ(node->flags.load(), 0u);
}

TEST_F(Sfx, PlayFlagsByEngine) {
	EXPECT_EQ(sfx_play(9)->flags.load(), (uint32_t)SFX_PLAYING);
	launcher_audio_core = 0;
	EXPECT_EQ(sfx_play(9)->flags.load(), 0u);
}

TEST_F(Sfx, LoopReserve) {
	srand(3);
	sfx_t *node = sfx_loop_reserve(1);
	EXPECT_EQ(node->flags.load(), (uint32_t)(SFX_PLAYING | SFX_RESERVED | SFX_LOOP));
	EXPECT_EQ(node->volume_target.load(), 0.0f);
	EXPECT_EQ(node->volume_current.load(), 0.0f);
	EXPECT_EQ(node->pan_current.load(), 0.0f);
	// The same seed replays the random value that sfx_loop_reserve drew for its start position, so
	// the position can be compared exactly.
	srand(3);
	EXPECT_EQ(node->position.load(), random_float(0.0f, (float)RAMP_LENGTH));
	EXPECT_GE(node->position.load(), 0.0f);
	EXPECT_LT(node->position.load(), (float)RAMP_LENGTH);

	// With this at 0 the loop is neither playing nor reserved although the mixer engine is still
	// selected, and its volume target stays 0.
	machine_without_spe = 0;
	sfx_t *a1222 = sfx_loop_reserve(1);
	EXPECT_EQ(a1222->flags.load(), 0u);
	EXPECT_EQ(a1222->volume_target.load(), 0.0f);
}

// random_float can return its upper bound, here 1008, which is one past the last sample index
// 1007. The start position has to be brought below the length before it is used as an index.
TEST_F(Sfx, LoopStartStaysInsideTheSourceWhenTheRandomValueIsItsMaximum) {
	// With glibc this seed makes the first random_float return its maximum.
	const unsigned seed = 22100322;
	srand(seed);
	if (random_float(0.0f, (float)RAMP_LENGTH) != (float)RAMP_LENGTH) {
		GTEST_SKIP() << "this C library's rand() differs";
	}
	srand(seed);
	sfx_t *node = sfx_loop_reserve(1);
	EXPECT_LT(node->position.load(), (float)RAMP_LENGTH);
	node->volume_target = 1.0f;
	float out[2];
	sfx_mix(out, 2);
	EXPECT_EQ(out[0], 0.0f); // sample 0 of the ramp
}

// Engine 0 accepts an id beyond the bank, so there is no length to draw a start position from and
// it stays 0. Raising the volume and mixing must still give silence.
TEST_F(Sfx, LoopReserveOfAMissingSourceWithTheWavEngine) {
	launcher_audio_core = 0;
	sfx_t *node = sfx_loop_reserve(33);
	EXPECT_EQ(node->position.load(), 0.0f);
	node->volume_target = 1.0f;
	float out[64];
	sfx_mix(out, 64);
	for (float f : out) {
		EXPECT_EQ(f, 0.0f);
	}
}

TEST_F(Sfx, PauseUnpauseReset) {
	// Pausing swaps PLAYING for PAUSED on a playing reserved loop, and unpausing swaps it back;
	// one-shots and loops that were not playing stay as they are. Reset clears all flags of the
	// loops and leaves one-shots alone.
	const uint32_t P = SFX_PLAYING, R = SFX_RESERVED, L = SFX_LOOP, Z = SFX_PAUSED;
	struct {
		uint32_t before, paused, unpaused, reset;
	} cases[] = {
		{P | R | L, R | L | Z, P | R | L, 0},
		{P, P, P, P},
		{P | R, P | R, P | R, P | R},
		{R | L, R | L, R | L, 0},
		{L | Z | R, L | Z | R, P | L | R, 0},
		{0, 0, 0, 0},
	};
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		sfx_nodes[i].flags = cases[i].before;
	}
	sfx_pause();
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		EXPECT_EQ(sfx_nodes[i].flags.load(), cases[i].paused) << "case " << i;
	}
	sfx_unpause();
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		EXPECT_EQ(sfx_nodes[i].flags.load(), cases[i].unpaused) << "case " << i;
	}
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		sfx_nodes[i].flags = cases[i].before;
	}
	sfx_reset();
	// Run after the reset to show that a loop paused before it does not come back to life: the
	// reset column holds the flags after both calls.
	sfx_unpause();
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		EXPECT_EQ(sfx_nodes[i].flags.load(), cases[i].reset) << "case " << i;
	}
}

// The race camera stands at the origin at yaw 0, at rest.
TEST_F(Sfx, PlacementVolumeByDistance) {
	// Full volume up to 512 units, then a straight line down to 0 at 32768. At 16640, halfway
	// between, (32768 - 16640) / 32256 = 0.5, so 0.8 becomes 0.4. Distances are along y, which
	// shows that height counts too.
	struct {
		float distance;
		float volume;
	} cases[] = {{0, 0.8f}, {100, 0.8f}, {512, 0.8f}, {16640, 0.4f}, {32768, 0.0f}, {40000, 0.0f}};
	for (auto &c : cases) {
		sfx_t *node = sfx_node_take(0);
		vec3_t p = {0, c.distance, 0};
		vec3_t v = {0, 0, 0};
		sfx_node_place(node, &p, &v, 0.8f);
		EXPECT_NEAR(node->volume_target.load(), c.volume, 1e-6f) << "distance " << c.distance;
		// Placement moves the target alone; the mixer brings the current volume to it gradually,
		// which avoids a jump in the output.
		EXPECT_EQ(node->volume_current.load(), 1.0f);
	}
}

TEST_F(Sfx, PlacementPanAndPitch) {
	vec3_t zero = {0, 0, 0};
	// Pitch is the base 0.5 plus the closing speed / 524288, so 262144 units of receding speed
	// take it to exactly 0. At the camera itself there is no direction, so pan is 0 and the
	// velocity has no effect. Velocities that are not finite give pitch 0.
	struct {
		vec3_t position, velocity;
		float pan, pitch;
	} cases[] = {
		{{1000, 0, 0}, zero, 1.0f, 0.5f},    // right of the camera
		{{-1000, 0, 0}, zero, -1.0f, 0.5f},  // left
		{{0, 0, 1000}, zero, 0.0f, 0.5f},    // ahead
		// approaching at 100 units: 0.5 + 100 / 524288
		{{0, 0, 1000}, {0, 0, -100}, 0.0f, 0.5f + 100.0f / 524288.0f},
		{{0, 0, 1000}, {0, 0, 100}, 0.0f, 0.5f - 100.0f / 524288.0f},
		// moving away faster than 262144 units: the pitch stops at 0
		{{0, 0, 1000}, {0, 0, 400000}, 0.0f, 0.0f},
		// at the camera itself
		{zero, {0, 0, 5000}, 0.0f, 0.5f},
		{{0, 0, 1000}, {0, 0, INFINITY}, 0.0f, 0.0f},
		{{0, 0, 1000}, {0, 0, NAN}, 0.0f, 0.0f},
	};
	for (auto &c : cases) {
		sfx_t *node = sfx_node_take(0);
		sfx_node_place(node, &c.position, &c.velocity, 1.0f);
		EXPECT_NEAR(node->pan_target.load(), c.pan, 1e-6f);
		EXPECT_FLOAT_EQ(node->pitch.load(), c.pitch);
		// A negative pitch would step the position backwards through the source; a pitch that is
		// not a number fails this comparison as well.
		EXPECT_GE(node->pitch.load(), 0.0f);
	}
}

TEST_F(Sfx, PlacementFollowsTheCamera) {
	// camera at (1000, 0, 1000) at yaw a quarter turn: a sound along x from
	// it is centred, +z (ahead at yaw 0) now sounds on the right
	game_state.camera.position = {1000, 0, 1000};
	game_state.camera.angles = {0, (float)M_PI / 2, 0};
	struct {
		vec3_t position;
		float pan;
	} cases[] = {{{5000, 0, 1000}, 0.0f}, {{1000, 0, 5000}, 1.0f}, {{1000, 0, -3000}, -1.0f}};
	vec3_t v = {0, 0, 0};
	for (auto &c : cases) {
		sfx_t *node = sfx_node_take(0);
		sfx_node_place(node, &c.position, &v, 1.0f);
		EXPECT_NEAR(node->pan_target.load(), c.pan, 1e-5f);
	}

	// the camera flying at the sound raises the pitch like the sound flying
	// at the camera; a cut (a jump over one tick) never gives a negative one
	game_state.camera.position = {0, 0, 0};
	vec3_t p = {0, 0, 1000};
	struct {
		vec3_t camera_velocity;
		float pitch;
	} doppler[] = {{{0, 0, 100}, 0.5f + 100.0f / 524288.0f}, {{0, 0, -3e6f}, 0.0f}, {{0, 0, 3e6f}, 0.5f + 3e6f / 524288.0f}};
	// Receding at 3e6 gives 0.5 - 5.72, which is held at 0. The same speed towards the sound gives
	// about 6.22, with no upper limit applied.
	for (auto &c : doppler) {
		game_state.camera.real_velocity = c.camera_velocity;
		sfx_t *node = sfx_node_take(0);
		sfx_node_place(node, &p, &v, 1.0f);
		EXPECT_FLOAT_EQ(node->pitch.load(), c.pitch);
	}
}

// With machine_without_spe at 0, sfx_node_place leaves volume and pitch as the take set them. A
// sound at 40000, beyond the 32768 where it would be silent, therefore still starts at full
// volume.
TEST_F(Sfx, PlacementDoesNothingOnTheA1222) {
	machine_without_spe = 0;
	sfx_t *node = sfx_node_take(3);
	vec3_t p = {0, 0, 40000}, v = {0, 0, 0};
	sfx_node_place(node, &p, &v, 0.3f);
	EXPECT_EQ(node->volume_target.load(), 1.0f);
	EXPECT_EQ(node->pitch.load(), 0.5f);
	EXPECT_EQ(sfx_play_at(3, &p, &v, 0.3f)->flags.load(), (uint32_t)SFX_PLAYING);
}

TEST_F(Sfx, PlayAtStartsOnlyAudibleSounds) {
	// 600 is 88 units past the full volume range: 1 - 88 / 32256 = 0.997. 33000 is past the end of
	// it, so the volume is 0 and the node is returned without being started.
	vec3_t near = {0, 0, 600}, far = {0, 0, 33000}, v = {0, 0, 0};
	sfx_t *a = sfx_play_at(5, &near, &v, 1.0f);
	EXPECT_EQ(a->flags.load(), (uint32_t)SFX_PLAYING);
	EXPECT_GT(a->volume_target.load(), 0.99f);
	EXPECT_EQ(sfx_play_at(5, &far, &v, 1.0f)->flags.load(), 0u);
	launcher_audio_core = 0;
	EXPECT_EQ(sfx_play_at(5, &near, &v, 1.0f)->flags.load(), 0u);
}

// The output level of the constant sources at full volume: 4096 / 32768 = 0.125.
static const float S = CONST_SAMPLE / 32768.0f;

// Pan lowers the far channel and leaves the near one at full level: left is scaled by 1 - pan for
// positive pan, right by 1 + pan for negative pan. A centred sound is thus full in both, and pan 2
// is treated as 1.
TEST_F(Sfx, MixPan) {
	struct {
		float pan, left, right;
	} cases[] = {{-1, S, 0}, {0, S, S}, {1, 0, S}, {-0.5f, S, 0.5f * S}, {2, 0, S}};
	for (auto &c : cases) {
		sfx_t *node = start(0, c.pan, 1.0f, 0.5f);
		float out[2];
		sfx_mix(out, 2);
		EXPECT_FLOAT_EQ(out[0], c.left) << "pan " << c.pan;
		EXPECT_FLOAT_EQ(out[1], c.right) << "pan " << c.pan;
		node->flags = 0;
	}
}

// Each stereo frame moves volume and pan a thousandth of the way to their targets before they are
// applied: the first frame already plays at 0.2 * 0.999 + 0.001 = 0.2008, not 0.2. Eight floats
// are four such frames.
TEST_F(Sfx, MixSmoothsVolumeAndPanPerSample) {
	sfx_t *node = start(0, 0.0f, 0.2f, 0.5f);
	node->volume_target = 1.0f;
	node->pan_target = 1.0f;
	float volume = 0.2f, pan = 0.0f;
	float out[8];
	sfx_mix(out, 8);
	for (int f = 0; f < 4; f++) {
		volume = volume * 0.999f + 1.0f * 0.001f;
		pan = pan * 0.999f + 1.0f * 0.001f;
		EXPECT_FLOAT_EQ(out[2 * f], S * volume * (1.0f - pan));
		EXPECT_FLOAT_EQ(out[2 * f + 1], S * volume);
	}
	EXPECT_EQ(node->volume_current.load(), volume);
	EXPECT_EQ(node->pan_current.load(), pan);
}

// Targets that are not finite numbers never reach the output: the node
// keeps the value it had, and later good targets work as before.
TEST_F(Sfx, TargetsThatAreNotNumbersLeaveTheNodeAsItWas) {
	const float bad[] = {NAN, INFINITY, -INFINITY};
	for (float b : bad) {
		// A bad value must be stopped before the smoothing: once it entered the current value,
		// 0.999 of it would stay bad in every later frame and no good target could repair it.
		for (int which = 0; which < 2; which++) {
			sfx_t *node = start(0, 0.0f, 0.5f, 0.5f);
			(which ? node->pan_target : node->volume_target) = b;
			float out[8];
			sfx_mix(out, 8);
			for (float o : out) {
				EXPECT_TRUE(isfinite(o)) << b << " in " << (which ? "pan" : "volume");
			}
			EXPECT_EQ(node->volume_current.load(), 0.5f);
			EXPECT_EQ(node->pan_current.load(), 0.0f);
			EXPECT_FLOAT_EQ(out[0], S * 0.5f);
			(which ? node->pan_target : node->volume_target) = which ? 0.0f : 0.5f;
			// A good target must take effect again; out[6] is the left channel of the last of the
			// four frames.
			sfx_mix(out, 8);
			EXPECT_FLOAT_EQ(out[6], S * 0.5f);
			node->flags = 0;
		}
	}
	// A placement from a position gone bad keeps the targets
	sfx_t *node = sfx_node_take(0);
	vec3_t p = {0, 100, 0}, v = {0, 0, 0};
	sfx_node_place(node, &p, &v, 0.8f);
	float volume = node->volume_target.load(), pan = node->pan_target.load();
	const vec3_t bad_positions[] = {{NAN, 0, 0}, {0, INFINITY, 0}, {0, 0, -INFINITY}};
	for (const vec3_t &b : bad_positions) {
		sfx_node_place(node, &b, &v, 0.8f);
		EXPECT_EQ(node->volume_target.load(), volume);
		EXPECT_EQ(node->pan_target.load(), pan);
	}
	sfx_node_place(node, &p, &v, NAN);
	EXPECT_EQ(node->volume_target.load(), volume);
}

// The position is cut to a whole index with no blending between neighbours: 4.75 reads sample 4,
// and 8.5 reads sample 8, whose value is 0.
TEST_F(Sfx, MixResamplesByTruncatedIndex) {
	sfx_t *node = start(1, 0.0f, 1.0f, 0.75f);
	node->position = 4.0f;
	float out[16];
	sfx_mix(out, 16);
	const int expected[8] = {4, 4, 5, 6, 7, 7, 0, 1}; // positions 4, 4.75, 5.5, ... 9.25
	for (int f = 0; f < 8; f++) {
		EXPECT_EQ(out[2 * f], expected[f] / 32768.0f) << "frame " << f;
	}
	EXPECT_EQ(node->position.load(), 10.0f);
}

TEST_F(Sfx, LoopWrapsAndOneShotEnds) {
	sfx_t *loop = start(1, 0.0f, 1.0f, 0.5f, SFX_PLAYING | SFX_RESERVED | SFX_LOOP);
	// One step of 0.5 takes 1007.75 to 1008.25, which wraps to 0.25 and keeps the fraction, so the
	// loop's pitch does not drift.
	loop->position = RAMP_LENGTH - 0.25f;
	sfx_t *once = start(1, 0.0f, 1.0f, 1.0f, SFX_PLAYING | SFX_RESERVED);
	once->position = RAMP_LENGTH - 1.0f;
	float out[2];
	sfx_mix(out, 2);
	EXPECT_EQ(loop->position.load(), 0.25f);
	EXPECT_EQ(loop->flags.load(), (uint32_t)(SFX_PLAYING | SFX_RESERVED | SFX_LOOP));
	// The end of a one-shot clears PLAYING alone; a reserved node stays with its owner.
	EXPECT_EQ(once->flags.load(), (uint32_t)SFX_RESERVED);
	// (1007 % 8) + (1007.75 % 8), both centred
	EXPECT_EQ(out[0], (7 + 7) / 32768.0f);
	sfx_mix(out, 2);
	EXPECT_EQ(out[0], 0.0f);
	EXPECT_EQ(loop->position.load(), 0.75f);
}

// Nodes count towards the limit in array order. The 17th adds nothing to the sum of 16 * 3 and its
// position does not move, so it starts from where it was once an earlier node is freed.
TEST_F(Sfx, MixesAtMostSixteenNodes) {
	sfx_t *nodes[17];
	for (int i = 0; i < 17; i++) {
		nodes[i] = start(1, 0.0f, 1.0f, 1.0f);
		nodes[i]->position = 3.0f;
	}
	float out[2];
	sfx_mix(out, 2);
	EXPECT_EQ(out[0], 16 * 3 / 32768.0f);
	for (int i = 0; i < 16; i++) {
		EXPECT_EQ(nodes[i]->position.load(), 4.0f);
	}
	EXPECT_EQ(nodes[16]->position.load(), 3.0f);
	// a freed node lets the 17th in
	nodes[0]->flags = 0;
	sfx_mix(out, 2);
	EXPECT_EQ(nodes[16]->position.load(), 4.0f);
}

TEST_F(Sfx, SilentNodesAreSkippedAndKeepTheirPosition) {
	// A node is skipped when its target is 0 and its current volume is at most 0.01. A target
	// above 0 is mixed even from a current volume of 0, or a silent loop could never fade in.
	struct {
		float target, current;
		bool mixed;
	} cases[] = {{0.0f, 0.01f, false}, {0.0f, 0.0f, false}, {0.0f, 0.0101f, true}, {0.001f, 0.0f, true}};
	for (auto &c : cases) {
		sfx_t *node = start(1, 0.0f, c.current, 1.0f, SFX_PLAYING | SFX_LOOP | SFX_RESERVED);
		node->volume_target = c.target;
		node->position = 5.0f;
		float out[2];
		sfx_mix(out, 2);
		EXPECT_EQ(node->position.load(), c.mixed ? 6.0f : 5.0f) << "target " << c.target << " current " << c.current;
		node->flags = 0;
	}
}

TEST_F(Sfx, MixScalesBySoundEffectVolume) {
	save.sfx_volume = 0.25f;
	// Music is switched on but no track is open, so it adds nothing: the output is the effect
	// alone, 0.125 * 0.25.
	sfx_music_set_mode(MUSIC_MODE_LOOP);
	start(0, 0.0f, 1.0f, 0.5f);
	float out[2];
	sfx_mix(out, 2);
	EXPECT_FLOAT_EQ(out[0], S * 0.25f);
	EXPECT_FLOAT_EQ(out[1], S * 0.25f);
}

TEST_F(Sfx, PositionsFromOutsideNeverReadOutsideTheSource) {
	struct {
		float position, pitch;
		uint32_t flags;
	} cases[] = {
		{5.0f, -3.0f, SFX_PLAYING},
		{5.0f, -3.0f, SFX_PLAYING | SFX_LOOP},
		{-100.0f, 1.0f, SFX_PLAYING},
		{NAN, 1.0f, SFX_PLAYING | SFX_LOOP},
		{1e30f, 1.0f, SFX_PLAYING | SFX_LOOP},
		{0.0f, NAN, SFX_PLAYING | SFX_LOOP},
		{0.0f, INFINITY, SFX_PLAYING | SFX_LOOP},
		{0.0f, 1e9f, SFX_PLAYING},
	};
	for (auto &c : cases) {
		sfx_t *node = start(1, 0.0f, 1.0f, c.pitch, c.flags);
		node->position = c.position;
		float out[64];
		sfx_mix(out, 64);
		for (float f : out) {
			// Source 1 holds just the values 0..7, so an output outside that range means a read
			// from elsewhere. Written as two comparisons that must hold, it also fails for a value
			// that is not a number.
			EXPECT_TRUE(f >= 0.0f && f <= 7 / 32768.0f) << "position " << c.position << " pitch " << c.pitch;
		}
		node->flags = 0;
	}
}

static int override_calls;
static uint32_t override_count;
static void test_override(float *out, uint32_t count) {
	override_calls++;
	override_count = count;
	for (uint32_t i = 0; i < count; i++) {
		out[i] = 0.5f;
	}
}

// The override is given the count in floats, not in stereo frames, and the nodes do not advance
// while it is set. Once it is removed, four frames at pitch 0.5 bring the position to 2.
TEST_F(Sfx, OverrideTakesTheWholeOutput) {
	sfx_t *node = start(0, 0.0f, 1.0f, 0.5f);
	sfx_set_mix_override(test_override);
	float out[8];
	sfx_mix(out, 8);
	EXPECT_EQ(override_calls, 1);
	EXPECT_EQ(override_count, 8u);
	for (float f : out) {
		EXPECT_EQ(f, 0.5f);
	}
	EXPECT_EQ(node->position.load(), 0.0f);
	sfx_set_mix_override(nullptr);
	sfx_mix(out, 8);
	EXPECT_EQ(override_calls, 1);
	EXPECT_FLOAT_EQ(out[0], S);
	EXPECT_EQ(node->position.load(), 2.0f);
}

// The main thread takes, places and stops nodes while the audio thread
// mixes them: every output stays a bounded number.
TEST_F(Sfx, MixerRunsBesideNodeChanges) {
	// The mixer thread reports through an atomic flag, checked after the join, so that the
	// assertion runs on the main thread.
	std::atomic<bool> done{false};
	std::atomic<bool> bad{false};
	std::thread mixer([&] {
		float out[512];
		while (!done.load()) {
			audio_device_lock();
			sfx_mix(out, 512);
			audio_device_unlock();
			for (float f : out) {
				// At most 16 nodes are mixed, each within -1..1 at volume 1. The test is negated
				// so that a value that is not a number counts as bad too.
				if (!(fabsf(f) <= 16.0f)) {
					bad = true;
				}
			}
		}
	});
	srand(7);
	vec3_t v = {0, 0, 0};
	for (int i = 0; i < 20000; i++) {
		uint32_t id = (uint32_t)(i % 31);
		vec3_t p = {(float)(i % 700) * 3.0f, 0.0f, (float)(i % 300)};
		sfx_play_at(id, &p, &v, 1.0f);
		if (i % 7 == 0) {
			sfx_t *loop = sfx_loop_reserve(id);
			sfx_node_place(loop, &p, &v, 0.5f);
			// Written straight into the node, past the limit that placement puts on pitch, so the
			// mixer itself has to cope with a negative step.
			loop->pitch = (i % 14 == 0) ? -2.0f : 3.5f;
		}
		// The reset frees the reserved loops, of which at most eight gather in 50 rounds. Without
		// it they would pile up until the take ends the program with all nodes reserved.
		if (i % 50 == 0) {
			sfx_pause();
			sfx_unpause();
			sfx_reset();
		}
	}
	done = true;
	mixer.join();
	EXPECT_FALSE(bad.load());
}

// A node taken for another sound while a mix call runs plays the new sound's
// samples for the rest of that call, not the source it had when the call
// chose it (whose end would also cut the new sound off).
TEST_F(Sfx, NodeTakenDuringAMixCallPlaysItsNewSource) {
	// About 4.2 million stereo frames, over a minute and a half of sound at 44100 Hz, so that one
	// mix call lasts long enough for the node to be changed in the middle of it.
	const uint32_t floats = 1u << 23;
	std::vector<float> out(floats);
	bool raced = false;
	for (int attempt = 0; attempt < 5 && !raced; attempt++) {
		sfx_t *node = start(1, 0.0f, 1.0f, 1.0f, SFX_PLAYING | SFX_LOOP);
		node->position = 0.0f;
		std::atomic<bool> mixing{false}, mixed{false};
		std::thread mixer([&] {
			mixing = true;
			sfx_mix(out.data(), floats);
			mixed = true;
		});
		// The position leaves 0 once the mixer has advanced the node, which shows that the call
		// has already chosen it with source 1.
		while (!mixing.load() || node->position.load() == 0.0f) {
			std::this_thread::yield();
		}
		node->flags = 0;
		sfx_t *again = sfx_node_take(0);
		again->flags = SFX_PLAYING | SFX_LOOP;
		// Read after the node was restarted: if the call has not finished, the change fell inside
		// it and the result counts. Otherwise the loop tries again, up to five times.
		raced = !mixed.load();
		// Joined before the ASSERT, which returns from the test when it fails; destroying a thread
		// that is still joinable would end the program.
		mixer.join();
		ASSERT_EQ(again, node);
		if (raced) {
			// The last frame must hold the constant source's 0.125. The old ramp could give at
			// most 7 / 32768, so the two cannot be confused.
			EXPECT_FLOAT_EQ(out[floats - 2], S);
			EXPECT_FLOAT_EQ(out[floats - 1], S);
		}
		node->flags = 0;
	}
	if (!raced) {
		GTEST_SKIP() << "every mix call ended before the node was taken";
	}
}
