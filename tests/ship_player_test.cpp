#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include "korvane/camera.h"
#include "korvane/ship_ai.h"
#include "korvane/save.h"
#include "korvane/ship_player.h"
#include "korvane/weapon.h"
#include "ship_pilot_fixture.h"

#define DT (1.0 / 60.0)

class PlayerPilot : public testing::Test {
protected:
	pilot_ring_t ring;
	ship_t *ship = nullptr;

	void SetUp() override {
		srand(12345);
		launcher_enhanced = 0;
		pilot_sfx_setup();
		pilot_input_setup();
		pilot_ring_build(&ring, 64, 10000, 1000);
		memset((void *)&game_state, 0, sizeof(game_state));
		game_state.pilot = 3;
		for (int i = 0; i < GAME_PILOTS_MAX; i++) {
			pilot_ship_place(&game_state.ships[i], i, &ring.sections[10 + i], i & 1);
		}
		ship = &game_state.ships[3];
		ship->pilot_weapon_flag = 0;
		game_state.camera.position = ship->position;
		pilot_tick(DT);
	}
	void TearDown() override { test_input_reset(); }

	// One race frame as the ship update runs it: orientation and section
	// first, then the pilot's state.
	void frame(void) {
		ship->dir_forward = pilot_forward(ship->angles);
		ship->section = track_find_section(ship->position, vec3(1, 0.25f, 1), ship->section, NULL);
		ship->update_func(ship);
		input_clear();
	}
};

TEST_F(PlayerPilot, InitReservesTheFourLoopsAndStartsTheCountdown) {
	ship_pilot_init(ship);
	EXPECT_EQ(ship->update_func, ship_pilot_count_three);
	ASSERT_NE(ship->sound_engine, nullptr);
	EXPECT_EQ(ship->sound_engine->source.load(), (uint32_t)SFX_ENGTHRST);
	EXPECT_EQ(ship->sound_intake->source.load(), (uint32_t)SFX_ENGINTKS);
	EXPECT_EQ(ship->sound_shield->source.load(), (uint32_t)SFX_SHIELDON);
	EXPECT_EQ(ship->sound_turbulence->source.load(), (uint32_t)SFX_TURBLNCE);
	EXPECT_TRUE(ship->sound_engine->flags.load() & SFX_RESERVED);
	// The first pre-start frame has run: the timer went down by one tick.
	EXPECT_FLOAT_EQ(ship->state_timer, 6.6666665f - (float)DT);
	EXPECT_TRUE(pilot_sounds_played().empty());
}

// At 30 frames a second the voices come on the first frame at or below
// 5, 10/3, 5/3 and 0 seconds, one per state, then the race state.
TEST_F(PlayerPilot, CountdownPlaysItsVoicesInOrderAtTheirThresholds) {
	pilot_tick(1.0 / 30.0);
	ship_pilot_init(ship);
	struct {
		ship_update_t state;
		double threshold;
		uint32_t sound;
	} steps[] = {
		{ship_pilot_count_three, 5.0, SFX_COUNT3},
		{ship_pilot_count_two, 3.3333333333333335, SFX_COUNT2},
		{ship_pilot_count_one, 1.6666666666666667, SFX_COUNT1},
		{ship_pilot_count_go, 0.0, SFX_COUNTGO},
	};
	std::vector<uint32_t> expected;
	for (auto &step : steps) {
		ASSERT_EQ(ship->update_func, step.state);
		int frames = 0;
		while (ship->update_func == step.state && frames < 400) {
			float before = ship->state_timer;
			frame();
			frames++;
			if (step.state == ship_pilot_count_go && ship->update_func != step.state) {
				EXPECT_GT(before, 0.0);
			} else if (ship->update_func == step.state) {
				EXPECT_GT(ship->state_timer, step.threshold);
				EXPECT_EQ(pilot_sounds_played(), expected);
			} else {
				EXPECT_LE(ship->state_timer, step.threshold);
				EXPECT_GT(before, step.threshold);
			}
		}
		expected.push_back(step.sound);
		EXPECT_EQ(pilot_sounds_played(), expected);
	}
	EXPECT_EQ(ship->update_func, ship_pilot_race);
	EXPECT_FLOAT_EQ(ship->state_timer, 3.0f);
}

TEST_F(PlayerPilot, PreStartBobsRoundTheGridAndRevsTheEngine) {
	ship_pilot_init(ship);
	vec3_t base = ship->hover_base;
	struct {
		float thrust_value;
		float thrust_before;
		float thrust_after;
	} cases[] = {
		{0.0f, 100.0f, 100.0f - 8.0f},
		{0.0f, 5.0f, 0.0f},
		{1.0f, 100.0f, 108.0f},
		{0.5f, 100.0f, 104.0f},
		{1.0f, 995.0f, 1000.0f},  // the team's thrust maximum
	};
	for (auto &c : cases) {
		pilot_press(ACTION_THRUST, c.thrust_value);
		ship->thrust_mag = c.thrust_before;
		float timer = ship->state_timer - (float)DT;
		frame();
		EXPECT_FLOAT_EQ(ship->thrust_mag, c.thrust_after) << c.thrust_value << " " << c.thrust_before;
		EXPECT_FLOAT_EQ(ship->position.y, base.y + 32.0f * sinf(timer * 80.0f * 30.0f * TWO_PI / 4096.0f));
		EXPECT_EQ(ship->position.x, base.x);
		EXPECT_EQ(ship->position.z, base.z);
	}
}

TEST_F(PlayerPilot, ViewDuringTheCountdownSwitchesTheCameraAtOnce) {
	ship_pilot_init(ship);
	game_state.camera.update_func = camera_mode_fly_in;
	pilot_press(ACTION_SWITCH_VIEW, 1);
	frame();
	EXPECT_TRUE(ship->flags & SHIP_VIEW_INTERNAL);
	EXPECT_EQ(game_state.camera.update_func, camera_mode_cockpit);
	frame();  // held, not pressed again
	EXPECT_EQ(game_state.camera.update_func, camera_mode_cockpit);
	pilot_press(ACTION_SWITCH_VIEW, 0);
	pilot_press(ACTION_SWITCH_VIEW, 1);
	frame();
	EXPECT_FALSE(ship->flags & SHIP_VIEW_INTERNAL);
	EXPECT_EQ(game_state.camera.update_func, camera_mode_chase);
}

// The revs at the go signal (after this frame's fall of 480 x tick, 8 at
// 60 Hz) decide the start.
TEST_F(PlayerPilot, StartBoostThresholds) {
	struct {
		float thrust;
		float thrust_after;
		float cap_after;
	} cases[] = {
		{679.9f, 679.9f, 1000.0f},
		{680.0f, 1800.0f, 1800.0f},
		{700.0f, 1800.0f, 1800.0f},
		{700.1f, 700.1f, 200.0f},
		{0.0f, 0.0f, 1000.0f},
	};
	for (auto &c : cases) {
		ship->update_func = ship_pilot_count_go;
		ship->state_timer = (float)DT;
		ship->thrust_cap = 0;
		ship->thrust_mag = c.thrust + 8.0f;
		frame();
		EXPECT_EQ(ship->update_func, ship_pilot_race) << c.thrust;
		EXPECT_NEAR(ship->thrust_mag, c.thrust_after, 1e-3) << c.thrust;
		EXPECT_FLOAT_EQ(ship->thrust_cap, c.cap_after) << c.thrust;
		EXPECT_FLOAT_EQ(ship->state_timer, 3.0f) << c.thrust;
	}
}

// A perfect start holds 1800 for the 3 s window; a jumped start drops to
// 200 and creeps up by at most 165 a second; after the window both have the
// team's maximum.
TEST_F(PlayerPilot, StartBoostWindow) {
	for (float revs : {690.0f, 720.0f}) {
		pilot_ship_place(ship, 3, &ring.sections[13], 1);
		ship->pilot_weapon_flag = 0;
		ship->update_func = ship_pilot_count_go;
		ship->state_timer = (float)DT;
		ship->thrust_mag = revs + 8.0f;
		frame();
		pilot_press(ACTION_THRUST, 1);
		float cap = ship->thrust_cap;
		int frames = 0;
		while (ship->state_timer > 0) {
			frame();
			frames++;
			if (revs < 700) {
				EXPECT_FLOAT_EQ(ship->thrust_cap, 1800.0f);
				EXPECT_FLOAT_EQ(ship->thrust_mag, 1800.0f);
			} else {
				EXPECT_GE(ship->thrust_cap, cap);
				EXPECT_LE(ship->thrust_cap - cap, 165.0f * (float)DT + 1e-4f);
				EXPECT_LE(ship->thrust_mag, ship->thrust_cap);
				EXPECT_LT(cap, 500.0f + 165.0f * (float)DT);
				cap = ship->thrust_cap;
			}
		}
		EXPECT_NEAR(frames, 180, 1);
		frame();
		EXPECT_FLOAT_EQ(ship->thrust_cap, 1000.0f);
		EXPECT_LE(ship->thrust_mag, 1000.0f);
		pilot_press(ACTION_THRUST, 0);
	}
}

TEST_F(PlayerPilot, GoWithoutRacingHandsTheShipToTheComputer) {
	ship->flags &= ~SHIP_RACING;
	ship->update_func = ship_pilot_count_go;
	ship->state_timer = (float)DT;
	ship->thrust_mag = 690 + 8;
	frame();
	EXPECT_EQ(ship->update_func, ship_cpu_race);
	EXPECT_EQ(pilot_sounds_played(), std::vector<uint32_t>{SFX_COUNTGO});

	// From the race state: installed, not run this frame.
	ship->update_func = ship_pilot_race;
	vec3_t before = ship->position;
	ship->velocity = vec3(100, 0, 100);
	frame();
	EXPECT_EQ(ship->update_func, ship_cpu_race);
	EXPECT_EQ(ship->position.x, before.x);
	EXPECT_EQ(ship->position.z, before.z);
}

// The yaw acceleration of one race frame from LEFT, RIGHT and the current
// yaw rate; turn rate 3.
TEST_F(PlayerPilot, SteeringCountsDoubleAgainstTheTurnAndLeftWins) {
	struct {
		float left, right, yaw_rate;
		float yaw_acceleration;
	} cases[] = {
		{1, 0, 0, 3},
		{1, 0, 0.2f, 3},
		{1, 0, -0.2f, 6},
		{0.5f, 0, -0.2f, 3},
		{0, 1, 0, -3},
		{0, 1, -0.2f, -3},
		{0, 1, 0.2f, -6},
		{0, 0.5f, 0, -1.5f},
		{1, 1, 0, 3},
		{1, 1, -0.2f, 6},
		{0.5f, 1, 0, 1.5f},
	};
	ship->update_func = ship_pilot_race;
	for (auto &c : cases) {
		pilot_press(ACTION_LEFT, c.left);
		pilot_press(ACTION_RIGHT, c.right);
		ship->angular_velocity.y = c.yaw_rate;
		frame();
		EXPECT_FLOAT_EQ(ship->angular_acceleration.y, c.yaw_acceleration) << c.left << " " << c.right << " " << c.yaw_rate;
		EXPECT_FLOAT_EQ(ship->angular_velocity.y, fmaxf(-1.5f, fminf(1.5f, c.yaw_rate + c.yaw_acceleration * (float)DT)));
	}
}

// With no steering a small yaw rate lands exactly on 0 in one frame; a
// large one falls by the turn rate x tick.
TEST_F(PlayerPilot, SelfCentringLandsOnZero) {
	struct {
		float yaw_rate, after;
	} cases[] = {
		{0.03f, 0},
		{-0.03f, 0},
		{0.05f, 0},
		{1.0f, 1.0f - 3.0f * (float)DT},
		{-1.0f, -1.0f + 3.0f * (float)DT},
		{0, 0},
	};
	ship->update_func = ship_pilot_race;
	for (auto &c : cases) {
		ship->angular_velocity.y = c.yaw_rate;
		frame();
		EXPECT_FLOAT_EQ(ship->angular_velocity.y, c.after) << c.yaw_rate;
		if (c.after == 0) {
			EXPECT_EQ(ship->angular_velocity.y, 0.0f) << c.yaw_rate;
		}
	}
}

TEST_F(PlayerPilot, AirBrakesAreDigital) {
	struct {
		float left_value, right_value;
		float left_before, right_before;
		float left_after, right_after;
	} cases[] = {
		{1, 0, 0, 0, 16, 0},
		{0.2f, 0, 0, 0, 16, 0},
		{0, 0.5f, 0, 0, 0, 16},
		{1, 1, 250, 100, 256, 116},
		{0, 0, 10, 20, 0, 4},
		{0, 0, 0, 0, 0, 0},
	};
	ship->update_func = ship_pilot_race;
	for (auto &c : cases) {
		pilot_press(ACTION_BRAKE_LEFT, c.left_value);
		pilot_press(ACTION_BRAKE_RIGHT, c.right_value);
		ship->brake_left = c.left_before;
		ship->brake_right = c.right_before;
		frame();
		EXPECT_FLOAT_EQ(ship->brake_left, c.left_after) << c.left_value << " " << c.left_before;
		EXPECT_FLOAT_EQ(ship->brake_right, c.right_after) << c.right_value << " " << c.right_before;
	}
}

TEST_F(PlayerPilot, PitchFromUpAndDown) {
	ship->update_func = ship_pilot_race;
	ship->angular_velocity.x = 0;
	pilot_press(ACTION_DOWN, 1);
	// Flying freely (airborne) the pitch only adds the nose drop.
	ship->flags |= SHIP_AIRBORNE;
	frame();
	EXPECT_FLOAT_EQ(ship->angular_acceleration.x, 2.5885925795570195f - 4.314320965928366f);
	pilot_press(ACTION_DOWN, 0);
	pilot_press(ACTION_UP, 0.5f);
	ship->angular_velocity.x = 0;
	frame();
	EXPECT_FLOAT_EQ(ship->angular_acceleration.x, -0.5f * 2.5885925795570195f - 4.314320965928366f);
}

TEST_F(PlayerPilot, FireWithTheShieldUpIsRefused) {
	ship->update_func = ship_pilot_race;
	ship->weapon = 3;
	ship->flags |= SHIP_SHIELD;
	pilot_press(ACTION_FIRE, 1);
	frame();
	EXPECT_EQ(ship->weapon, 3);
	EXPECT_EQ(pilot_sounds_played(), std::vector<uint32_t>{SFX_MENUMOVE});
	// Held down, FIRE is not pressed again.
	frame();
	EXPECT_EQ(pilot_sounds_played(), std::vector<uint32_t>{SFX_MENUMOVE});
}

// FIRE launches the held weapon; a missile goes at the target picked in the
// same frame, the nearest ship ahead.
TEST_F(PlayerPilot, FireLaunchesTheHeldWeapon) {
	static weapon_t pool[WEAPONS_MAX];
	weapons = pool;
	for (uint8_t type : {2, 3}) {
		weapons_active = 0;
		ship->update_func = ship_pilot_race;
		ship->weapon = type;
		pilot_press(ACTION_FIRE, 1);
		frame();
		pilot_press(ACTION_FIRE, 0);
		EXPECT_EQ(ship->weapon, 0) << (int)type;
		ASSERT_EQ(weapons_active, 1) << (int)type;
		EXPECT_EQ(weapons[0].owner, ship);
		if (type == 2) {
			EXPECT_EQ(weapons[0].target, &game_state.ships[4]);
		}
	}
	// Nothing held: FIRE does nothing.
	weapons_active = 0;
	pilot_press(ACTION_FIRE, 1);
	frame();
	EXPECT_EQ(weapons_active, 0);
	weapons = nullptr;
}

TEST_F(PlayerPilot, LoopSoundsFollowSpeedThrustBrakesAndShield) {
	ship_pilot_init(ship);
	struct {
		float speed, thrust, left, right;
		int shield;
	} cases[] = {
		{0, 0, 0, 0, 0},
		{20000, 500, 0, 0, 1},
		{40000, 1000, 256, 0, 0},
		{10000, 250, 100, 200, 1},
	};
	for (auto &c : cases) {
		ship->speed = c.speed;
		ship->thrust_mag = c.thrust;
		ship->brake_left = c.left;
		ship->brake_right = c.right;
		ship->flags = c.shield ? (ship->flags | SHIP_SHIELD) : (ship->flags & ~SHIP_SHIELD);
		ship_pilot_engine_sound(ship);
		float f = c.speed * 1.5e-5f;
		float t = c.thrust / 1000.0f;
		EXPECT_FLOAT_EQ(ship->sound_intake->volume_target.load(), fminf(f, 0.5f));
		EXPECT_FLOAT_EQ(ship->sound_intake->pitch.load(), 0.5f + f * 1.25f);
		EXPECT_FLOAT_EQ(ship->sound_engine->volume_target.load(), 0.05f + t * 0.025f);
		EXPECT_FLOAT_EQ(ship->sound_engine->pitch.load(), f + t * 0.5f + 0.2f);
		EXPECT_FLOAT_EQ(ship->sound_turbulence->volume_target.load(), f * (c.left + c.right) * 0.0035f * 0.5f);
		EXPECT_FLOAT_EQ(ship->sound_turbulence->pan_target.load(), (c.right - c.left) * 0.0035f);
		EXPECT_FLOAT_EQ(ship->sound_shield->volume_target.load(), c.shield ? 0.5f : 0.0f);
	}
}

// Section numbers along the ring; the ship searching sits on section 10.
TEST_F(PlayerPilot, TargetIsTheNearestShipAheadWithinNineSections) {
	struct {
		int sections[GAME_PILOTS_MAX];
		int expected;
	} cases[] = {
		// ships 0..7; ship 3 searches from section 10
		{{20, 20, 20, 10, 20, 20, 20, 20}, -1},    // ten ahead: none
		{{19, 20, 20, 10, 20, 20, 20, 20}, 0},     // nine ahead
		{{15, 12, 12, 10, 11, 20, 20, 20}, 4},
		{{12, 12, 20, 10, 20, 20, 20, 20}, 0},     // a tie keeps the earlier ship
		{{10, 9, 5, 10, 0, 63, 20, 20}, -1},       // level and behind are no targets
	};
	for (auto &c : cases) {
		for (int i = 0; i < GAME_PILOTS_MAX; i++) {
			game_state.ships[i].section = &ring.sections[c.sections[i]];
		}
		ship_t *target = ship_pilot_pick_target(ship);
		if (c.expected < 0) {
			EXPECT_EQ(target, nullptr);
		} else {
			EXPECT_EQ(target, &game_state.ships[c.expected]);
		}
	}
}

// The numbers run round the ring: a ship just past number 0 is ahead of one
// on the last numbers, and one just before it is behind one past it. The
// search runs in the race frame of a ship holding a missile.
TEST_F(PlayerPilot, TargetIsFoundAcrossNumberZero) {
	struct {
		int from;
		int rival;
		bool found;
	} const cases[] = {
		{62, 1, true},    // three ahead, across 0
		{63, 0, true},    // the next section
		{58, 3, true},    // nine ahead
		{57, 3, false},   // ten ahead
		{1, 62, false},   // behind, across 0
		{0, 63, false},   // just behind
	};
	ship->update_func = ship_pilot_race;
	ship->weapon = 2;
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << "from " << c.from << " to " << c.rival);
		for (int i = 0; i < GAME_PILOTS_MAX; i++) {
			pilot_ship_place(&game_state.ships[i], i, &ring.sections[(c.from + 32) % 64], 0);
		}
		pilot_ship_place(ship, 3, &ring.sections[c.from], 1);
		ship->pilot_weapon_flag = 0;
		ship->update_func = ship_pilot_race;
		ship->weapon = 2;
		pilot_ship_place(&game_state.ships[6], 6, &ring.sections[c.rival], 0);
		frame();
		ASSERT_EQ(ship->section, &ring.sections[c.from]);
		EXPECT_EQ(ship->target, c.found ? &game_state.ships[6] : nullptr);
	}
}

// A branch of three sections leaves from section 12 and rejoins at 16;
// branch sections carry flag 0x20 and their numbers continue the count, so
// only walks find them.
TEST_F(PlayerPilot, TargetOnABranchIsFoundByWalking) {
	track_section_t branch[3] = {};
	for (int i = 0; i < 3; i++) {
		branch[i].center = ring.sections[13 + i].center;
		branch[i].flags = 0x20;
		branch[i].num = (int16_t)(64 + i);
		branch[i].prev = i ? &branch[i - 1] : &ring.sections[12];
		branch[i].next = i < 2 ? &branch[i + 1] : &ring.sections[16];
		branch[i].face_start = ring.sections[13 + i].face_start;
		branch[i].face_count = ring.sections[13 + i].face_count;
	}
	ring.sections[12].junction = &branch[0];
	for (int i = 0; i < GAME_PILOTS_MAX; i++) {
		game_state.ships[i].section = &ring.sections[40];
	}
	ship->section = &ring.sections[10];
	game_state.ships[5].section = &branch[2];   // 10 -> 11 -> 12 -> b0 -> b1 -> b2: 5 steps
	game_state.ships[6].section = &ring.sections[16];
	EXPECT_EQ(ship_pilot_pick_target(ship), &game_state.ships[5]);

	game_state.ships[7].section = &branch[0];   // 3 steps
	EXPECT_EQ(ship_pilot_pick_target(ship), &game_state.ships[7]);

	// From the branch the walk follows next links back onto the ring.
	game_state.ships[5].section = &ring.sections[40];
	game_state.ships[7].section = &ring.sections[40];
	ship->section = &branch[1];
	game_state.ships[6].section = &ring.sections[18];  // b1 -> b2 -> 16 -> 17 -> 18: 4 steps
	EXPECT_EQ(ship_pilot_pick_target(ship), &game_state.ships[6]);
	game_state.ships[6].section = &ring.sections[26];  // 12 steps
	EXPECT_EQ(ship_pilot_pick_target(ship), nullptr);
}

TEST_F(PlayerPilot, TargetIsPickedOnlyForHomingWeapons) {
	ship->update_func = ship_pilot_race;
	game_state.ships[5].section = &ring.sections[14];
	for (int weapon = 0; weapon <= 9; weapon++) {
		ship->weapon = (uint8_t)weapon;
		ship->target = &game_state.ships[0];
		frame();
		if (weapon == 2 || weapon == 5) {
			EXPECT_EQ(ship->target, &game_state.ships[4]) << weapon;
		} else {
			EXPECT_EQ(ship->target, nullptr) << weapon;
		}
	}
}

// A ship exactly on the road (h = 0) counts as below it: it bounces off
// and, with the impact timer past 0.2, plays the impact sound once.
TEST_F(PlayerPilot, ShipOnTheSurfaceBounces) {
	ship->update_func = ship_pilot_race;
	track_face_t *road = pilot_ring_road(&ring, 13, 1);
	ship->position = vec3_mulf(vec3_add(road->tris[0].vertices[0].pos, road->tris[0].vertices[2].pos), 0.5f);
	ship->position.y = 0;
	ship->flags &= ~SHIP_FIRST_HALF;
	ship->velocity = vec3(0, 3000, 0);
	ship->impact_timer = 0.25f;
	frame();
	EXPECT_EQ(pilot_sounds_played(), std::vector<uint32_t>{SFX_IMPACT01});
	EXPECT_EQ(ship->impact_timer, 0.0f);
	// Reflected to -3000, times 0.875, less the normal: going up again.
	EXPECT_LT(ship->velocity.y, -2000.0f);
	EXPECT_LT(ship->position.y, 0.0f);

	// Timer below 0.2: a bounce without a sound.
	ship->position.y = 10;
	ship->velocity = vec3(0, 3000, 0);
	ship->impact_timer = 0.1f;
	frame();
	EXPECT_EQ(pilot_sounds_played().size(), 1u);
}

TEST_F(PlayerPilot, HoverHoldsTheShipAboveTheRoad) {
	ship->update_func = ship_pilot_race;
	ship->state_timer = 0;
	for (int i = 0; i < 600; i++) {
		frame();
	}
	track_face_t *road = track_section_first_face(ship->section);
	float h = plane_distance(ship->position, road->tris[0].vertices[0].pos, road->normal);
	EXPECT_GT(h, 50.0f);
	EXPECT_LT(h, 256.0f);
	EXPECT_LT(vec3_len(ship->velocity), 50.0f);
}

// On a section with flag 1 a ship outside the road's outline is airborne.
TEST_F(PlayerPilot, OutlineTestOnMarkedSections) {
	ship->update_func = ship_pilot_race;
	ship->section->flags |= SECTION_OUTLINE_TEST;
	frame();
	EXPECT_FALSE(ship->flags & SHIP_AIRBORNE);
	vec3_t out = vec3_normalize(ship->section->center);
	ship->position = vec3_add(ship->section->center, vec3_mulf(out, 1500));
	ship->position.y = -200;
	frame();
	EXPECT_TRUE(ship->flags & SHIP_AIRBORNE);

	// Unmarked, the same place keeps the flag as it was.
	ship->section->flags &= ~SECTION_OUTLINE_TEST;
	ship->flags &= ~SHIP_AIRBORNE;
	ship->position = vec3_add(ship->section->center, vec3_mulf(out, 1500));
	ship->position.y = -200;
	frame();
	EXPECT_FALSE(ship->flags & SHIP_AIRBORNE);
}

// Lost: far from the line through the section centres. The rescue aims at
// the first section with flag 1 among the section four back and the nine
// after it, else the tenth after it.
TEST_F(PlayerPilot, RescueStartPicksTheSectionAndTarget) {
	struct {
		int marked;   // section with flag 1, or -1
		int expected;
	} cases[] = {
		{-1, 16},
		{6, 6},
		{15, 15},
		{16, 16},
		{17, 16},
		{3, 16},
	};
	for (auto &c : cases) {
		for (auto &s : ring.sections) {
			s.flags = 0;
		}
		if (c.marked >= 0) {
			ring.sections[c.marked].flags = SECTION_OUTLINE_TEST;
		}
		pilot_ship_place(ship, 3, &ring.sections[10], 0);
		ship->update_func = ship_pilot_race;
		ship->state_timer = 0;
		ship->flags |= SHIP_AIRBORNE;
		vec3_t out = vec3_normalize(ship->section->center);
		ship->position = vec3_add(ship->section->center, vec3_mulf(out, 8200));
		ship->velocity = vec3(0, 0, 0);
		frame();
		track_section_t *s = &ring.sections[c.expected];
		EXPECT_EQ(ship->section, s) << c.marked;
		EXPECT_EQ(ship->update_func, ship_pilot_autopilot);
		EXPECT_TRUE(ship->flags & SHIP_RESCUE);
		EXPECT_TRUE(ship->flags & SHIP_AIRBORNE);
		vec3_t target = vec3_mulf(vec3_add(s->center, s->next->center), 0.5f);
		EXPECT_FLOAT_EQ(ship->hover_base.x, target.x);
		EXPECT_FLOAT_EQ(ship->hover_base.y, target.y - 2000);
		EXPECT_FLOAT_EQ(ship->hover_base.z, target.z);
	}
}

TEST_F(PlayerPilot, NotLostWithinTheLimits) {
	struct {
		float sideways, below;
		int lost;
	} cases[] = {
		{7900, 0, 0},
		{8100, 0, 1},
		{0, 511, 0},     // just under 512 below: the sideways rule, far inside
		{0, 900, 0},     // 8 x 900 = 7200
		{0, 1001, 1},    // 8 x 1001 > 8000
		{590, 800, 0},   // 8 x 994
		{610, 800, 1},
	};
	for (auto &c : cases) {
		pilot_ship_place(ship, 3, &ring.sections[10], 0);
		ship->update_func = ship_pilot_race;
		ship->state_timer = 0;
		ship->flags |= SHIP_AIRBORNE;
		// Square to the line through the section's centre and the next.
		vec3_t out = vec3_normalize(vec3_add(ship->section->center, ship->section->next->center));
		ship->position = vec3_add(ship->section->center, vec3_mulf(out, c.sideways));
		ship->position.y = c.below;
		frame();
		EXPECT_EQ(ship->update_func == ship_pilot_autopilot, c.lost != 0) << c.sideways << " " << c.below;
	}
}

TEST_F(PlayerPilot, AutopilotWaitsForTheDroidAndHandsBackNearTheTarget) {
	ship->update_func = ship_pilot_autopilot;
	ship->flags |= SHIP_RESCUE | SHIP_AIRBORNE | SHIP_VIEW_INTERNAL;
	track_section_t *s = ship->section;
	ship->hover_base = vec3_mulf(vec3_add(s->center, s->next->center), 0.5f);
	ship->hover_base.y -= 2000;
	ship->position = vec3_add(ship->hover_base, vec3(0, 3000, 0));
	ship->velocity = vec3(100, 0, 0);
	ship->angles = vec3(0.4f, 0, 0.2f);
	vec3_t target = ship->hover_base;

	// Not hooked: only the damping.
	frame();
	EXPECT_FLOAT_EQ(ship->velocity.x, 100 - 100 * 1.875f * (float)DT);
	EXPECT_FLOAT_EQ(ship->angles.x, 0.4f - 0.4f * 3.75f * (float)DT);
	EXPECT_FLOAT_EQ(ship->angles.z, 0.2f - 0.2f * 0.9375f * (float)DT);
	EXPECT_EQ(ship->hover_base.x, target.x);
	EXPECT_EQ(ship->update_func, ship_pilot_autopilot);

	ship->flags |= SHIP_DROID_HOOKED | SHIP_CARRIED;
	int frames = 0;
	while (ship->update_func == ship_pilot_autopilot && frames < 2000) {
		frame();
		frames++;
	}
	EXPECT_EQ(ship->update_func, ship_pilot_race);
	EXPECT_LT(vec3_distance(ship->position, ship->hover_base), 800.0f);
	EXPECT_FALSE(ship->flags & (SHIP_RESCUE | SHIP_CARRIED));
	EXPECT_EQ(ship->state_timer, 0.0f);
	EXPECT_EQ(game_state.camera.update_func, camera_mode_cockpit);
	// The ship turned towards the course.
	vec3_t d = vec3_sub(ship->section->next->center, ship->section->center);
	EXPECT_LT(fabsf(ship_cpu_wrap_angle(ship->angles.y + atan2f(d.x, d.z))), 0.5f * fabsf(ship_cpu_wrap_angle(atan2f(d.x, d.z))));
}

TEST_F(PlayerPilot, ElectrifiedWearsOff) {
	ship->update_func = ship_pilot_race;
	ship->flags |= SHIP_ELECTRIFIED;
	ship->bolt_timer = 0.05f;
	frame();
	EXPECT_TRUE(ship->flags & SHIP_ELECTRIFIED);
	frame();
	frame();
	frame();
	EXPECT_FALSE(ship->flags & SHIP_ELECTRIFIED);
}

TEST_F(PlayerPilot, WrongWayJustPastAMarkedSectionIsPushedOn) {
	ship->update_func = ship_pilot_race;
	ship->state_timer = 0;
	ship->section->prev->flags |= SECTION_OUTLINE_TEST;
	ship->angles.y += PI;  // facing back: the wall test clears SHIP_FACING_FORWARD
	ship->velocity = vec3(0, 0, 0);
	frame();
	vec3_t push = vec3_mulf(vec3_sub(ship->section->next->center, ship->section->center), 2);
	EXPECT_FALSE(ship->flags & SHIP_FACING_FORWARD);
	EXPECT_GT(vec3_dot(ship->velocity, push), 0.9f * vec3_dot(push, push));
}

// Steering towards the centre of a section ahead, as far ahead as the ship
// flies in a second (three sections at least): the heading error less the
// yaw rate the ship already has, steered hard; an air brake on the inside
// of a sharp turn. Looking a short way ahead, or steering gently, weaves the
// ship from wall to wall: its yaw answers the keys slowly.
static void scripted_steering(ship_t *ship) {
	float ground_speed = ship->speed * 0.46875f;
	int sections = (int)fminf(fmaxf(ground_speed / 800, 3), 30);
	track_section_t *ahead = ship->section;
	for (int i = 0; i < sections; i++) {
		ahead = ahead->next;
	}
	vec3_t d = vec3_sub(ahead->center, ship->position);
	float error = ship_cpu_wrap_angle(-atan2f(d.x, d.z) - ship->angles.y);
	float want = error * 1.5f - 0.3f * ship->angular_velocity.y;
	float steer = fminf(1.0f, fabsf(want) * 12);
	pilot_press(ACTION_LEFT, want > 0 ? steer : 0);
	pilot_press(ACTION_RIGHT, want < 0 ? steer : 0);
	pilot_press(ACTION_BRAKE_LEFT, error > 0.35f ? 1 : 0);
	pilot_press(ACTION_BRAKE_RIGHT, error < -0.35f ? 1 : 0);
}

// Thrust for a well-timed start: through the countdown the engine is held
// just under 690, inside the band that gives the start boost at the go
// signal; from then on, full thrust.
static void scripted_thrust(ship_t *ship) {
	bool counting = ship->update_func != ship_pilot_race && ship->update_func != ship_pilot_autopilot;
	pilot_press(ACTION_THRUST, !counting || ship->thrust_mag < 688 ? 1 : 0);
}

// The stock lap record of a fresh save for a circuit in a class; 0 for the
// second set's eighth circuit, which has none.
// The save as the program starts, before any race end has written to it.
static const save_t fresh_save = save;

static float stock_lap_record(const pilot_circuit_t &c) {
	const save_t &fresh = fresh_save;
	if (c.circuit >= SAVE_CIRCUITS) {
		return 0;
	}
	return fresh.highscores[c.race_class][c.circuit][HIGHSCORE_TAB_TIME_TRIAL].lap_record;
}

// Cases print as the circuit's name and class.
void PrintTo(const pilot_circuit_t &c, std::ostream *os) {
	*os << c.name << " class " << c.race_class;
}

class PlayerCircuits : public testing::TestWithParam<pilot_circuit_t> {};

static std::string circuit_case_name(const testing::TestParamInfo<pilot_circuit_t> &info) {
	return std::string(info.param.sequel ? "second_" : "first_") + std::to_string(info.param.circuit) + "_class_" +
		std::to_string(info.param.race_class);
}

// A scripted player flies every generated circuit in a time trial: thrust
// held from the countdown on (a jumped start), steering towards the centre
// of the section three ahead with the yaw rate as damping, an air brake on
// the inside of a sharp turn. It finishes two laps without a rescue, and its
// better lap takes 90 % to 115 % of the circuit's stock lap record: the
// records of a fresh save are there to be beaten by a lap flown well.
TEST_P(PlayerCircuits, AScriptedPlayerLapsNearTheStockRecord) {
	const pilot_circuit_t &c = GetParam();
	const double dt = 1.0 / 30.0;
	const int frames_max = (int)(400 / dt);
	pilot_input_setup();
	void *mark = mem_hunk_mark();
	srand(5);
	ASSERT_TRUE(pilot_circuit_race_setup(c, RACE_TYPE_TIME_TRIAL)) << "no data folder";
	ship_t *ship = &game_state.ships[game_state.pilot];
	pilot_press(ACTION_THRUST, 1);
	int frames = 0, rescues = 0, wall_frames = 0;
	for (; frames < frames_max && ship->lap < 2; frames++) {
		scripted_steering(ship);
		ship_update_t before = ship->update_func;
		float impact = ship->impact_timer;
		pilot_race_frame(dt);
		input_clear();
		rescues += before != ship_pilot_autopilot && ship->update_func == ship_pilot_autopilot;
		wall_frames += ship->impact_timer < impact;
		ASSERT_FALSE(isnan(ship->position.x) || isnan(ship->position.y) || isnan(ship->position.z));
	}
	ASSERT_GE(ship->lap, 2) << "stuck at section " << ship->section->num << " after " << frames * dt << " s";
	EXPECT_EQ(rescues, 0);
	const float *laps = game_state.lap_times[game_state.pilot];
	float best = fminf(laps[0], laps[1]), record = stock_lap_record(c);
	printf("%-16s class %d: laps %.1f and %.1f s against a record of %.2f s (%.0f %%), %d impacts\n", c.name, c.race_class,
		laps[0], laps[1], record, record > 0 ? 100 * best / record : 0.0, wall_frames);
	if (record > 0) {
		EXPECT_GE(best, 0.90f * record) << "a lap far under the stock record";
		EXPECT_LE(best, 1.15f * record) << "a lap far over the stock record";
	}
	mem_hunk_release(mark);
	test_input_reset();
}

INSTANTIATE_TEST_SUITE_P(EveryCircuit, PlayerCircuits, testing::ValuesIn(pilot_circuits()), circuit_case_name);

// A single race in the slower class on every circuit of the first set
// against the seven computer pilots: the scripted player, flying as above,
// finishes in the top three.
class PlayerRaces : public testing::TestWithParam<pilot_circuit_t> {};

static std::vector<pilot_circuit_t> first_set_slower_class(void) {
	std::vector<pilot_circuit_t> out;
	for (const pilot_circuit_t &c : pilot_circuits()) {
		if (!c.sequel && c.race_class == 0) {
			out.push_back(c);
		}
	}
	return out;
}

TEST_P(PlayerRaces, AScriptedPlayerFinishesInTheTopThree) {
	const pilot_circuit_t &c = GetParam();
	const double dt = 1.0 / 30.0;
	pilot_input_setup();
	void *mark = mem_hunk_mark();
	srand(8);
	ASSERT_TRUE(pilot_circuit_race_setup(c, RACE_TYPE_SINGLE)) << "no data folder";
	ship_t *ship = &game_state.ships[game_state.pilot];
	int frames = 0;
	for (; frames < (int)(600 / dt) && ship->lap < GAME_LAPS; frames++) {
		scripted_thrust(ship);
		scripted_steering(ship);
		pilot_race_frame(dt);
		input_clear();
	}
	ASSERT_EQ(ship->lap, GAME_LAPS) << "after " << frames * dt << " s";
	printf("%-16s race of %.1f s ended in place %d\n", c.name, frames * dt, ship->race_position);
	EXPECT_LE(ship->race_position, 3);
	mem_hunk_release(mark);
	test_input_reset();
}

INSTANTIATE_TEST_SUITE_P(FirstSet, PlayerRaces, testing::ValuesIn(first_set_slower_class()), circuit_case_name);

// A single race against seven rivals on the first generated circuit, with
// the scripted player.
class PlayerRace : public testing::Test {
protected:
	static constexpr double dt = 1.0 / 30.0;
	void *mark = nullptr;
	ship_t *ship = nullptr;

	void SetUp() override {
		pilot_input_setup();
		mark = mem_hunk_mark();
		srand(8);
		ASSERT_TRUE(pilot_circuit_race_setup(pilot_circuits()[0], RACE_TYPE_SINGLE)) << "no data folder";
		ship = &game_state.ships[game_state.pilot];
	}
	void TearDown() override {
		mem_hunk_release(mark);
		test_input_reset();
	}
};

// The scripted player's third lap ends the race, and from the next frame on
// the computer flies the ship on, at the values the race end gave it.
TEST_F(PlayerRace, TheRaceEndHandsTheScriptedShipToTheComputer) {
	pilot_press(ACTION_THRUST, 1);
	int frames = 0;
	for (; frames < (int)(600 / dt) && ship->lap < GAME_LAPS; frames++) {
		scripted_steering(ship);
		pilot_race_frame(dt);
		input_clear();
	}
	ASSERT_EQ(ship->lap, GAME_LAPS) << "after " << frames * dt << " s";
	EXPECT_FALSE(ship->flags & SHIP_RACING);
	EXPECT_EQ(ship->update_func, ship_pilot_race);
	EXPECT_GT(game_state.race_position, 0);
	for (int i = 0; i < GAME_LAPS; i++) {
		EXPECT_GT(game_state.lap_times[game_state.pilot][i], 5.0f) << i;
	}

	// The keys no longer fly it.
	pilot_press(ACTION_THRUST, 0);
	pilot_race_frame(dt);
	EXPECT_EQ(ship->update_func, ship_cpu_race);
	int32_t positions[GAME_PILOTS_MAX];
	for (int i = 0; i < GAME_PILOTS_MAX; i++) {
		positions[i] = game_state.ships[i].race_position;
	}
	for (int i = 0; i < (int)(150 / dt) && ship->lap < GAME_LAPS + 1; i++) {
		pilot_race_frame(dt);
		ASSERT_FALSE(isnan(ship->position.x) || isnan(ship->position.y) || isnan(ship->position.z));
	}
	EXPECT_EQ(ship->lap, GAME_LAPS + 1);
	EXPECT_EQ(ship->steering_offset_func, ship_cpu_offset_zero_b);
	// The race order stays as it was at the end.
	for (int i = 0; i < GAME_PILOTS_MAX; i++) {
		EXPECT_EQ(game_state.ships[i].race_position, positions[i]);
	}
	printf("race ended after %.1f s in place %d\n", frames * dt, game_state.race_position);
}

// The cockpit loops across the line: the scripted player starts on its last
// lap, with the air brakes out over the last sections and a shield up. Once
// the computer flies the ship on, its engine keeps the level it had at the
// line, the turbulence of the brakes stops with them, and the shield's hum
// ends with the shield.
TEST_F(PlayerRace, AfterTheLineTheCockpitLoopsFollowTheShipWithoutAJump) {
	ship->lap = GAME_LAPS - 1;
	ship->best_lap_reached = GAME_LAPS - 1;
	int32_t line = ship_start_line();
	pilot_press(ACTION_THRUST, 1);
	float engine_at_line = -1, turbulence_at_line = 0;
	for (int frames = 0; frames < (int)(120 / dt) && ship->lap < GAME_LAPS; frames++) {
		scripted_steering(ship);
		bool braking = ship->section_num >= line - 3 && ship->section_num <= line;
		if (braking) {
			pilot_press(ACTION_BRAKE_LEFT, 1);
			pilot_press(ACTION_BRAKE_RIGHT, 1);
			ship->flags |= SHIP_SHIELD;
		}
		pilot_race_frame(dt);
		input_clear();
		if (ship->sound_engine) {
			engine_at_line = ship->sound_engine->volume_target.load();
			turbulence_at_line = ship->sound_turbulence->volume_target.load();
		}
	}
	ASSERT_EQ(ship->lap, GAME_LAPS);
	ASSERT_FALSE(ship->flags & SHIP_RACING);
	ASSERT_GT(engine_at_line, 0.0f);
	EXPECT_LT(engine_at_line, 0.1f);
	EXPECT_GT(turbulence_at_line, 0.0f) << "the brakes were out at the line";
	EXPECT_EQ(ship->sound_shield->volume_target.load(), 0.5f);

	pilot_press(ACTION_THRUST, 0);
	pilot_press(ACTION_BRAKE_LEFT, 0);
	pilot_press(ACTION_BRAKE_RIGHT, 0);
	for (int i = 0; i < (int)(6 / dt); i++) {
		// The shield runs out two seconds after the line.
		if (i == (int)(2 / dt)) {
			ship->flags &= ~SHIP_SHIELD;
		}
		pilot_race_frame(dt);
		input_clear();
		SCOPED_TRACE(testing::Message() << "frame " << i << " after the line");
		ASSERT_EQ(ship->sound_engine->source.load(), (uint32_t)SFX_ENGTHRST);
		EXPECT_NEAR(ship->sound_engine->volume_target.load(), engine_at_line, 1e-6f);
		EXPECT_EQ(ship->sound_turbulence->volume_target.load(), 0.0f);
		EXPECT_EQ(ship->sound_shield->volume_target.load(), (ship->flags & SHIP_SHIELD) ? 0.5f : 0.0f);
		EXPECT_LE(ship->sound_intake->volume_target.load(), 0.5f);
	}
	EXPECT_EQ(ship->update_func, ship_cpu_race);
	EXPECT_EQ(ship->sound_shield->volume_target.load(), 0.0f);
}
