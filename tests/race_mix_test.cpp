// Busy races heard through the real mixer and audio device: the whole field
// on a generated circuit, rivals armed and firing at the player, the player
// flown by a script that fires what it picks up, music playing, all at the
// save's default volumes. SDL's disk driver writes what the device played;
// the game and the device run in step (the test holds the device's mixer
// lock and lets it mix one buffer whenever the game's clock is ahead), so a
// race of minutes is heard in seconds. Nothing may reach full scale.

#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <thread>
#include <vector>

#include <SDL2/SDL.h>

#include "audio_device.h"
#include "input.h"
#include "korvane/content.h"
#include "korvane/game.h"
#include "korvane/game_state.h"
#include "korvane/main_menu.h"
#include "korvane/save.h"
#include "korvane/sfx.h"
#include "korvane/ship.h"
#include "korvane/ship_ai.h"
#include "korvane/track.h"
#include "korvane/weapon.h"
#include "platform.h"
#include "port/datatypes.h"
#include "port/launcher.h"
#include "port/wav_engine.h"
#include "system.h"
#include "tests_common.h"

namespace {

const double TICK = 1.0 / 30.0;
const double BYTES_PER_SECOND = AUDIO_DEVICE_RATE * AUDIO_DEVICE_CHANNELS * sizeof(float);

// The save as the program starts with it: the default volumes.
const save_t save_at_start = save;

struct race_case_t {
	const char *what;
	uint8_t audio_core; // 0 the WAV engine, 1 the node mixer
	uint8_t sequel;
	int32_t circuit;
	int32_t race_class;
	uint32_t music;     // track index of the enhanced table
};

// What a race left in the device's output and how busy it was.
struct race_heard_t {
	double seconds;
	bool finished;
	float peak;
	double peak_at;        // seconds from the race's start
	int32_t over;          // samples at or above full scale
	double rms;
	int32_t near_blasts;   // explosions started close to the player
	int32_t weapons_most;  // live weapons in the busiest frame
	int32_t wav_most;      // WAV engine sounds started in one frame
	int32_t ahead_most;    // buffers the device ran ahead of the game
	std::string around_peak; // sounds started in the second before the peak, one per node and frame
};

// Action a on key 4 + a, as the script presses them.
void press(int32_t action, float value) {
	input_button_set(4 + action, value);
}

// Heads for the point two sections ahead, leaning the other way when the
// ship drifts off the line between section centres, brakes into sharp
// turns, holds thrust throughout and fires whatever it holds at once.
void fly_player(ship_t *ship, int32_t frame) {
	track_section_t *s = ship->section;
	vec3_t ahead = s->next->next->center;
	vec3_t d = vec3_sub(ahead, ship->position);
	float heading = atan2f(d.x, d.z);
	float error = ship_cpu_wrap_angle(-heading - ship->angles.y) - 0.25f * ship->angular_velocity.y;
	float steer = fminf(1.0f, fabsf(error) * 3.5f);
	press(ACTION_THRUST, 1);
	press(ACTION_LEFT, error > 0 ? steer : 0);
	press(ACTION_RIGHT, error < 0 ? steer : 0);
	press(ACTION_BRAKE_LEFT, error > 0.4f ? 1 : 0);
	press(ACTION_BRAKE_RIGHT, error < -0.4f ? 1 : 0);
	press(ACTION_FIRE, ship->weapon && !(ship->flags & SHIP_SHIELD) && frame % 2 == 0 ? 1 : 0);
}

// Rivals near the player are handed a weapon now and then, as if from a
// pad: their pilots then fire at the player or drop mines in its way.
void arm_rivals_near(const ship_t *player) {
	for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
		ship_t *ship = &game_state.ships[i];
		if (ship != player && !ship->weapon && vec3_distance(ship->position, player->position) < 12000) {
			ship->weapon = (uint8_t)(1 + i % 3);
		}
	}
}

// The explosions among the sounds started since the last look: a node
// taken for an explosion and placed near the camera. Nodes are compared
// with what they held before.
struct node_look_t {
	uint32_t source;
	float pan, volume;
};
int32_t near_blasts_started(node_look_t before[SFX_NODES_MAX], std::vector<uint32_t> &started) {
	int32_t n = 0;
	for (int32_t i = 0; i < SFX_NODES_MAX; i++) {
		sfx_t *node = &sfx_nodes[i];
		node_look_t now = {node->source.load(), node->pan_target.load(), node->volume_target.load()};
		bool blast = now.source == SFX_EXPLODE1 || now.source == SFX_EXPLODE2;
		bool changed = now.source != before[i].source || now.pan != before[i].pan || now.volume != before[i].volume;
		bool one_shot = !(node->flags.load() & SFX_RESERVED);
		if (changed && one_shot && now.volume > 0) {
			started.push_back(now.source);
		}
		if (blast && changed && one_shot && now.volume > 0.9f) {
			n++;
		}
		before[i] = now;
	}
	return n;
}

class RaceMix : public testing::TestWithParam<race_case_t> {
protected:
	test_game_env_t env;
	std::string audio_file;
	bool ready = false;
	bool locked = false;
	double now = 0;

	void SetUp() override {
		save = save_at_start;
		test_platform_paths();
		platform_perf_frequency = SDL_GetPerformanceFrequency();
		launcher_audio_core = GetParam().audio_core;
		launcher_music_core = 1;
		launcher_enhanced = 1;
		machine_without_spe = 1;
		bool data = test_game_env_begin(&env, 320, 180);
		if (!platform_window) {
			GTEST_SKIP() << "no display";
		}
		ASSERT_TRUE(data) << "no data folder";
		audio_file = test_temp_dir("race-mix") + "out.raw";
		test_use_disk_audio(audio_file);
		// The test sets the pace. The driver rests 5 ms after each buffer,
		// so that the test takes the lock back before the next one: a
		// device running ahead of the game would start the sounds of the
		// frames it ran ahead of all at once.
		setenv("SDL_DISKAUDIODELAY", "5", 1);
		ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0);
		audio_device_open();
		ASSERT_NE(audio_device_id(), 0u);
		ready = true;
		system_init();
	}
	void TearDown() override {
		if (ready) {
			if (locked) {
				audio_device_unlock();
			}
			audio_device_close();
			SDL_QuitSubSystem(SDL_INIT_AUDIO);
			system_cleanup();
			test_game_env_end(&env);
			std::filesystem::remove(audio_file);
		}
		launcher_audio_core = 0;
	}

	uint64_t audio_bytes() {
		std::error_code e;
		uint64_t n = std::filesystem::file_size(audio_file, e);
		return e ? 0 : n;
	}
	// Lets the device mix buffers until its output reaches the given size.
	// Returns how far it went past that, in buffers.
	uint64_t audio_until(uint64_t bytes) {
		while (audio_bytes() < bytes) {
			uint64_t had = audio_bytes();
			audio_device_unlock();
			for (int spins = 0; audio_bytes() == had && spins < 200000; spins++) {
				std::this_thread::yield();
			}
			audio_device_lock();
		}
		return (audio_bytes() - bytes) / (AUDIO_DEVICE_FRAMES * AUDIO_DEVICE_CHANNELS * sizeof(float));
	}
	// The WAV engine's new sound threads have made their sound objects, and
	// so started them, before the device mixes on. The game runs many times
	// faster than real time here: a thread that starts late would have its
	// sound start with the next frame's, and a busy machine could pile up a
	// second of them into one buffer.
	// Returns how many sounds started.
	uint32_t wav_sounds_started() {
		uint32_t ports = wav_sound_ports_made();
		for (int waits = 0, steady = 0; waits < 500 && steady < 2; waits++) {
			SDL_Delay(1);
			uint32_t now_ports = wav_sound_ports_made();
			steady = dt_objects_alive() >= wav_sound_threads_alive() && now_ports == ports ? steady + 1 : 0;
			ports = now_ports;
		}
		return ports;
	}

	race_heard_t fly_race(double seconds_max) {
		const race_case_t &c = GetParam();
		now = test_race_state_begin(c.race_class, RACE_TYPE_SINGLE, c.circuit);
		game_sequel_levels = c.sequel;
		test_input_reset();
		for (int32_t a = ACTION_UP; a <= ACTION_SWITCH_VIEW; a++) {
			input_bind(INPUT_LAYER_USER, 4 + a, a);
		}
		sfx_music_set_mode(MUSIC_MODE_RANDOM);
		sfx_music_play(c.music);
		// From here on only the test lets the device mix (the music calls
		// above take the same lock).
		audio_device_lock();
		locked = true;
		srand(11 + c.circuit);
		game_request_scene(GAME_SCENE_RACE);

		race_heard_t r = {};
		node_look_t nodes[SFX_NODES_MAX] = {};
		std::vector<std::vector<uint32_t>> started;
		uint64_t start = audio_bytes();
		uint32_t wav_ports = wav_sound_ports_made();
		double finished_at = -1;
		int32_t frame = 0;
		for (; frame * TICK < seconds_max; frame++) {
			ship_t *player = &game_state.ships[game_state.pilot];
			if (game_scene_current == GAME_SCENE_RACE) {
				fly_player(player, frame);
				if (frame % 60 == 0 && (player->flags & SHIP_RACING)) {
					arm_rivals_near(player);
				}
			}
			test_game_frame(&now, TICK);
			if (launcher_audio_core == 0) {
				uint32_t ports = wav_sounds_started();
				r.wav_most = std::max(r.wav_most, (int32_t)(ports - wav_ports));
				wav_ports = ports;
			}
			uint64_t ahead = audio_until(start + (uint64_t)((frame + 1) * TICK * BYTES_PER_SECOND) / 8 * 8);
			r.ahead_most = std::max(r.ahead_most, (int32_t)ahead);
			started.emplace_back();
			r.near_blasts += near_blasts_started(nodes, started.back());
			r.weapons_most = std::max(r.weapons_most, weapons_active);
			if (finished_at < 0 && player->lap >= GAME_LAPS) {
				finished_at = frame * TICK;
			}
			// A few seconds of the race's end pages with the field finishing.
			if (finished_at >= 0 && frame * TICK > finished_at + 5) {
				break;
			}
		}
		r.seconds = frame * TICK;
		r.finished = finished_at >= 0;

		std::vector<float> out = test_read_floats(audio_file);
		double sum = 0;
		size_t first = (size_t)(start / sizeof(float));
		for (size_t i = first; i < out.size(); i++) {
			float v = fabsf(out[i]);
			sum += (double)v * v;
			if (v >= 1.0f) {
				r.over++;
			}
			if (v > r.peak) {
				r.peak = v;
				r.peak_at = (double)(i - first) / (AUDIO_DEVICE_RATE * AUDIO_DEVICE_CHANNELS);
			}
		}
		int32_t peak_frame = (int32_t)(r.peak_at / TICK);
		for (int32_t f = std::max(0, peak_frame - 30); f <= peak_frame && f < (int32_t)started.size(); f++) {
			for (uint32_t id : started[f]) {
				r.around_peak += " " + std::to_string(f) + ":" + wav_sound_names[id];
			}
		}
		r.rms = out.size() > first ? sqrt(sum / (double)(out.size() - first)) : 0;
		return r;
	}
};

// A busy race from its start (the countdown's go, seven engines and the
// music starting together) through three minutes of fire never reaches full
// scale, with music and effects both clearly there. Three minutes: the
// circuits' races last four to five, and the test runs in every build.
TEST_P(RaceMix, AFullFieldFiringAroundThePlayerStaysUnderFullScale) {
	race_heard_t r = fly_race(180);
	printf("%s: %.0f s%s, peak %.3f (%.1f dBFS) at %.1f s, %d samples at full scale, rms %.3f, %d explosions near "
		   "the player, up to %d weapons live, up to %d WAV sounds started in a frame, device up to %d buffers ahead\n",
		GetParam().what, r.seconds, r.finished ? "" : " (not finished)", r.peak, 20 * log10(r.peak), r.peak_at,
		r.over, r.rms, r.near_blasts, r.weapons_most, r.wav_most, r.ahead_most);
	printf("started before the peak:%s\n", r.around_peak.c_str());
	EXPECT_GT(r.seconds, 60);
	EXPECT_GE(r.near_blasts, 3) << "not a busy race";
	EXPECT_GE(r.weapons_most, 4) << "not a busy race";
	EXPECT_EQ(r.over, 0);
	EXPECT_LT(r.peak, 1.0f);
	// Still heard: music and engines at a healthy level, not a whisper.
	EXPECT_GT(r.rms, 0.05);
}

// Races on both engines; the DRAVENSHOLD races are where the
// mix once went far over full scale.
const race_case_t race_cases[] = {
	{"DravensHoldWavEngine", 0, 1, 0, RACE_CLASS_ZENTAR, 14},
	{"DravensHoldMixer", 1, 1, 0, RACE_CLASS_ZENTAR, 5},
	{"KeltarnaWavEngine", 0, 1, 1, RACE_CLASS_ZENTAR, 17},
	{"BreskaMixer", 1, 0, 0, RACE_CLASS_KALDRA, 3},
};

INSTANTIATE_TEST_SUITE_P(Races, RaceMix, testing::ValuesIn(race_cases),
	[](const testing::TestParamInfo<race_case_t> &info) { return std::string(info.param.what); });

} // namespace
