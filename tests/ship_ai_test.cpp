#include <gtest/gtest.h>
#include <algorithm>
#include <math.h>
#include <stdlib.h>

#include "korvane/content.h"
#include "korvane/main_menu.h"
#include "korvane/ship_ai.h"
#include "korvane/ship_player.h"
#include "korvane/weapon.h"
#include "ship_pilot_fixture.h"

#define DT (1.0 / 60.0)
#define FDT ((float)DT)

// A seed whose first rand() gives value modulo mod: the value of the first
// random_int(0, mod) after srand.
static unsigned seed_for(int value, int mod) {
	for (unsigned s = 1;; s++) {
		srand(s);
		if (rand() % mod == value) {
			srand(s);
			return s;
		}
	}
}

static weapon_t test_weapons[WEAPONS_MAX];

class CpuPilot : public testing::Test {
protected:
	pilot_ring_t ring;
	ship_t *player = nullptr;
	ship_t *ship = nullptr;
	float bonus = 0;

	void SetUp() override {
		srand(777);
		launcher_enhanced = 0;
		game_sequel_levels = 0;
		pilot_sfx_setup();
		pilot_ring_build(&ring, 64, 10000, 1000);
		memset((void *)&game_state, 0, sizeof(game_state));
		game_state.pilot = 0;
		game_state.circuit = 0;
		game_state.race_class = 0;
		bonus = content_circuits[0].settings[0].cpu_speed_bonus;
		for (int i = 0; i < GAME_PILOTS_MAX; i++) {
			pilot_ship_place(&game_state.ships[i], i, &ring.sections[10 + i], i & 1);
			game_state.ships[i].update_func = ship_cpu_race;
		}
		player = &game_state.ships[0];
		player->pilot_weapon_flag = 0;
		ship = &game_state.ships[2];
		ship->speed = 1000;
		game_state.camera.position = ship->position;
		memset((void *)test_weapons, 0, sizeof(test_weapons));
		weapons = test_weapons;
		weapons_active = 0;
		pilot_tick(DT);
	}

	// How far the ship is ahead of the player, in sections of progress.
	void set_diff(int diff) {
		player->progress = 100;
		ship->progress = (int16_t)(100 + diff);
	}

	void frame(ship_t *s) {
		s->dir_forward = pilot_forward(s->angles);
		s->section = track_find_section(s->position, vec3(1, 0.25f, 1), s->section, NULL);
		s->update_func(s);
	}
};

TEST_F(CpuPilot, BonusOfTheFirstCircuitIs300) {
	EXPECT_EQ(ship_cpu_speed_bonus(), 300);
	game_state.race_class = 1;
	EXPECT_EQ(ship_cpu_speed_bonus(), 500);
	game_sequel_levels = 1;
	game_state.circuit = 7;
	EXPECT_EQ(ship_cpu_speed_bonus(), (int32_t)content_circuits_sequel[7].settings[1].cpu_speed_bonus);
	// Outside the table: no bonus rather than a read past it.
	game_state.circuit = 8;
	EXPECT_EQ(ship_cpu_speed_bonus(), 0);
}

TEST_F(CpuPilot, OffsetFunctions) {
	track_face_t *face = pilot_ring_road(&ring, 12, 0);
	vec3_t first = face->tris[0].vertices[0].pos, second = face->tris[0].vertices[1].pos;
	vec3_t a = vec3_mulf(vec3_sub(second, first), 0.5f);
	vec3_t b = vec3_mulf(vec3_sub(first, second), 0.5f);
	struct {
		ship_steering_offset_t func;
		int player_first_half;
		float state_timer;
		vec3_t expected;
	} cases[] = {
		{ship_cpu_offset_side_a, 0, 0, a},
		{ship_cpu_offset_side_b, 0, 0, b},
		{ship_cpu_offset_zero, 0, 0, vec3(0, 0, 0)},
		{ship_cpu_offset_zero_b, 0, 0, vec3(0, 0, 0)},
		{ship_cpu_offset_player_side, 1, 0, a},
		{ship_cpu_offset_player_side, 0, 0, b},
		{ship_cpu_offset_other_side, 1, 0, b},
		{ship_cpu_offset_other_side, 0, 0, a},
		// int(timer x 30 / 50): even side A, odd side B
		{ship_cpu_offset_alternate, 0, 0, a},
		{ship_cpu_offset_alternate, 0, 1.6f, a},
		{ship_cpu_offset_alternate, 0, 1.7f, b},
		{ship_cpu_offset_alternate, 0, 3.3f, b},
		{ship_cpu_offset_alternate, 0, 3.4f, a},
		{ship_cpu_offset_alternate, 0, 5.0f, b},
	};
	for (auto &c : cases) {
		player->flags = c.player_first_half ? (player->flags | SHIP_FIRST_HALF) : (player->flags & ~SHIP_FIRST_HALF);
		ship->state_timer = c.state_timer;
		vec3_t o = c.func(ship, face);
		EXPECT_EQ(o.x, c.expected.x);
		EXPECT_EQ(o.y, c.expected.y);
		EXPECT_EQ(o.z, c.expected.z);
	}
}

// The speed pads tell the offsets apart by address: each of the seven is a
// function of its own, the two centre lines included.
TEST_F(CpuPilot, OffsetFunctionsAreDistinct) {
	ship_steering_offset_t funcs[] = {
		ship_cpu_offset_side_a, ship_cpu_offset_side_b, ship_cpu_offset_zero, ship_cpu_offset_zero_b,
		ship_cpu_offset_player_side, ship_cpu_offset_other_side, ship_cpu_offset_alternate,
	};
	for (size_t i = 0; i < 7; i++) {
		for (size_t j = i + 1; j < 7; j++) {
			EXPECT_NE((void *)funcs[i], (void *)funcs[j]) << i << " " << j;
		}
	}
}

TEST_F(CpuPilot, InitAndPreStartBob) {
	ship->state_timer = 6.6666665f;
	ship_cpu_init(ship);
	EXPECT_EQ(ship->update_func, ship_cpu_pre_start);
	ASSERT_NE(ship->sound_engine, nullptr);
	EXPECT_EQ(ship->sound_engine->source.load(), (uint32_t)SFX_OTHRSHIP);
	EXPECT_TRUE(ship->sound_engine->flags.load() & SFX_RESERVED);
	vec3_t base = ship->hover_base;
	EXPECT_EQ(base.y, ship->position.y);

	// The bob uses the timer before this frame's decrement; pilot 2 bobs
	// at 3 x 2 + 80.
	int frames = 0;
	while (ship->update_func == ship_cpu_pre_start) {
		float before = ship->state_timer;
		ship_cpu_pre_start(ship);
		frames++;
		EXPECT_FLOAT_EQ(ship->position.y, base.y + 32.0f * sinf(before * 86.0f * 30.0f * TWO_PI / 4096.0f));
		EXPECT_FLOAT_EQ(ship->state_timer, before - FDT);
	}
	EXPECT_EQ(ship->update_func, ship_cpu_race);
	EXPECT_LE(ship->state_timer, 0.0f);
	EXPECT_NEAR(frames, 400, 1);
}

// One track frame from rest (no turning, so no speed lost to it): the row
// of the pace table that the progress difference, catch-up timer and race
// position select. Speed 1000 from rest, pilot acceleration 46, target 2600,
// bonus 300; at 60 Hz "accelerate" adds 23.
TEST_F(CpuPilot, PaceTableRows) {
	struct {
		const char *name;
		int diff;
		float catch_up;
		int position;
		float timer;
		float speed;
		uint32_t flags;
		ship_steering_offset_t func_after;  // null: left as it was (side_b)
		float speed_after;
		float timer_after;
		uint32_t set, clear;
	} cases[] = {
		{"catch-up", 0, 1.0f, 2, 3, 1000, 0, ship_cpu_offset_other_side, 1098, 0, 0, 0},
		{"catch-up at its limit", 30, 1.0f, 2, 3, 3800, 0, ship_cpu_offset_other_side, 3800, 0, 0, 0},
		{"far behind", -11, 0, 3, 3, 1000, 0, ship_cpu_offset_other_side, 1023, 0, 0, 0},
		{"far behind near target + bonus", -11, 0, 3, 3, 2899, 0, ship_cpu_offset_other_side, 2922, 0, 0, 0},
		{"far behind at target + bonus", -50, 0, 3, 3, 2900, 0, ship_cpu_offset_other_side, 2900, 0, 0, 0},
		{"just ahead, decision", 1, 0, 3, 0, 1000, 0, ship_cpu_offset_player_side, 1023, 5 - FDT, SHIP_CPU_JUST_AHEAD, 0},
		{"just ahead, waiting", 4, 0, 3, 2, 1000, 0, nullptr, 1023, 2 - FDT, SHIP_CPU_JUST_AHEAD, 0},
		{"just ahead above half the bonus", 4, 0, 3, 2, 2750, 0, nullptr, 2750, 2 - FDT, SHIP_CPU_JUST_AHEAD, 0},
		{"just ahead pressing", 4, 0, 3, 2, 2750, SHIP_CPU_PRESSING, nullptr, 2773, 2 - FDT, SHIP_CPU_JUST_AHEAD, 0},
		{"level, decision", 0, 0, 3, 0, 1000, 0, ship_cpu_offset_other_side, 1046, 6.6666665f - FDT, SHIP_CPU_PRESSING, 0},
		{"behind, waiting", -10, 0, 3, 1, 1000, 0, nullptr, 1023, 1 - FDT, 0, 0},
		{"behind, pressing", -10, 0, 3, 1, 3299, SHIP_CPU_PRESSING, nullptr, 3345, 1 - FDT, 0, 0},
		{"behind, pressing at its limit", -10, 0, 3, 1, 3300, SHIP_CPU_PRESSING, nullptr, 3300, 1 - FDT, 0, 0},
		{"lapped the player", 150, 0, 1, 3, 1000, 0, ship_cpu_offset_other_side, 1023, 0, 0, 0},
		{"leader waits", 149, 0, 1, 3, 1000, 0, ship_cpu_offset_zero, 1011.5f, 0, 0, 0},
		{"leader waits at half its target", 106, 0, 1, 3, 2000, 0, ship_cpu_offset_zero, 1300, 0, 0, 0},
		{"leader not far enough to wait", 105, 0, 1, 3, 1000, 0, ship_cpu_offset_zero, 1023, 0, 0, 0},
		{"seventh waits", 16, 0, 7, 3, 1000, 0, ship_cpu_offset_zero, 1011.5f, 0, 0, 0},
		{"seventh cruises", 15, 0, 7, 3, 1000, 0, ship_cpu_offset_zero, 1023, 0, 0, 0},
		{"last waits from 5 ahead", 5, 0, 8, 3, 1000, 0, ship_cpu_offset_zero, 1011.5f, 0, 0, 0},
		{"ahead, waiting", 10, 0, 3, 3, 1000, 0, nullptr, 1023, 3 - FDT, 0, 0},
		{"ahead by 11", 11, 0, 1, 3, 1000, 0, ship_cpu_offset_zero, 1023, 0, 0, 0},
	};
	for (auto &c : cases) {
		pilot_ship_place(ship, 2, &ring.sections[12], 0);
		ship->update_func = ship_cpu_race;
		set_diff(c.diff);
		ship->catch_up_timer = c.catch_up;
		ship->race_position = c.position;
		ship->state_timer = c.timer;
		ship->speed = c.speed;
		ship->flags |= c.flags;
		ship->steering_offset_func = ship_cpu_offset_side_b;
		frame(ship);
		ship_steering_offset_t expected = c.func_after ? c.func_after : ship_cpu_offset_side_b;
		EXPECT_EQ(ship->steering_offset_func, expected) << c.name;
		EXPECT_FLOAT_EQ(ship->speed, c.speed_after) << c.name;
		EXPECT_FLOAT_EQ(ship->state_timer, c.timer_after) << c.name;
		EXPECT_EQ(ship->flags & c.set, c.set) << c.name;
		EXPECT_EQ(ship->flags & c.clear, 0u) << c.name;
		if (!(c.set & SHIP_CPU_JUST_AHEAD)) {
			EXPECT_FALSE(ship->flags & SHIP_CPU_JUST_AHEAD) << c.name;
		}
		if (c.catch_up > 0) {
			EXPECT_FLOAT_EQ(ship->catch_up_timer, c.catch_up - FDT) << c.name;
		}
	}
}

TEST_F(CpuPilot, PlayersOwnShipFliesTheSecondCentreLine) {
	player->update_func = ship_cpu_race;
	player->speed = 1000;
	player->catch_up_timer = 5;
	player->steering_offset_func = ship_cpu_offset_side_a;
	frame(player);
	EXPECT_EQ(player->steering_offset_func, ship_cpu_offset_zero_b);
	EXPECT_FLOAT_EQ(player->speed, 1023);
	EXPECT_FLOAT_EQ(player->catch_up_timer, 5);
}

// Level or behind, chasers fall back to the other side without the extra
// speed once any rival is just ahead of the player.
TEST_F(CpuPilot, ChasersFallBackWhenARivalIsJustAhead) {
	set_diff(-3);
	ship->state_timer = 2;
	ship->flags |= SHIP_CPU_PRESSING;
	ship->steering_offset_func = ship_cpu_offset_player_side;
	game_state.ships[5].flags |= SHIP_CPU_JUST_AHEAD;
	frame(ship);
	EXPECT_EQ(ship->steering_offset_func, ship_cpu_offset_other_side);
	EXPECT_FALSE(ship->flags & SHIP_CPU_PRESSING);
	EXPECT_FLOAT_EQ(ship->speed, 1023);
}

TEST_F(CpuPilot, RandomOffsetRowPicksOneOfFive) {
	ship_steering_offset_t choices[] = {
		ship_cpu_offset_zero, ship_cpu_offset_side_a, ship_cpu_offset_side_b,
		ship_cpu_offset_player_side, ship_cpu_offset_alternate,
	};
	for (int k = 0; k < 5; k++) {
		pilot_ship_place(ship, 2, &ring.sections[12], 0);
		ship->update_func = ship_cpu_race;
		set_diff(7);
		ship->state_timer = 0;
		ship->steering_offset_func = ship_cpu_offset_other_side;
		seed_for(k, 5);
		frame(ship);
		EXPECT_EQ(ship->steering_offset_func, choices[k]) << k;
		EXPECT_FLOAT_EQ(ship->state_timer, 6.6666665f - FDT);
	}
}

// Decision A, one section ahead of the player, with the draw r scripted.
TEST_F(CpuPilot, DecisionJustAheadBoundaries) {
	struct {
		int r;
		uint8_t held;
		int16_t weapon_flag;
		uint32_t flags;
		ship_steering_offset_t func;
		std::vector<uint32_t> sounds;
		int scheduled;     // delayed weapon type, 0 for none
		int shield;        // the shield went up
	} cases[] = {
		{39, 1, 1, SHIP_RACING, ship_cpu_offset_player_side, {}, 0, 0},
		{40, 1, 1, SHIP_RACING, ship_cpu_offset_player_side, {SFX_S_MINES}, 1, 0},
		{51, 4, 1, SHIP_RACING, ship_cpu_offset_player_side, {SFX_S_MINES}, 1, 0},
		{52, 1, 1, SHIP_RACING, ship_cpu_offset_player_side, {}, 0, 1},
		{63, 1, 1, SHIP_RACING, ship_cpu_offset_player_side, {}, 0, 1},
		{45, 0, 1, SHIP_RACING, ship_cpu_offset_player_side, {}, 0, 0},   // nothing held
		{45, 1, 1, SHIP_RACING | SHIP_SHIELD, ship_cpu_offset_player_side, {}, 0, 0},
		{58, 1, 1, SHIP_RACING | SHIP_SHIELD, ship_cpu_offset_player_side, {}, 0, 0},
		{45, 1, 1, 0, ship_cpu_offset_player_side, {}, 0, 0},             // not racing
		{58, 1, 1, 0, ship_cpu_offset_player_side, {}, 0, 0},             // not racing: no shield either
		{45, 1, 0, SHIP_RACING, ship_cpu_offset_other_side, {}, 0, 0},    // never uses weapons
	};
	for (auto &c : cases) {
		pilot_sfx_setup();
		weapons_active = 0;
		pilot_ship_place(ship, 2, &ring.sections[12], 0);
		ship->update_func = ship_cpu_race;
		ship->flags = (ship->flags & ~(SHIP_RACING | SHIP_SHIELD)) | c.flags;
		ship->weapon = c.held;
		ship->pilot_weapon_flag = c.weapon_flag;
		set_diff(1);
		ship->state_timer = 0;
		seed_for(c.r, 64);
		frame(ship);
		EXPECT_EQ(ship->steering_offset_func, c.func) << c.r;
		EXPECT_EQ(pilot_sounds_played(), c.sounds) << c.r;
		EXPECT_FLOAT_EQ(ship->state_timer, 5 - FDT) << c.r;
		if (c.scheduled) {
			ASSERT_EQ(weapons_active, 1) << c.r;
			EXPECT_EQ(weapons[0].delayed_type, c.scheduled);
			EXPECT_EQ(weapons[0].update, weapons_fire_later);
			EXPECT_EQ(ship->weapon, c.scheduled);
		} else if (c.shield) {
			EXPECT_TRUE(ship->flags & SHIP_SHIELD) << c.r;
			EXPECT_EQ(weapons_active, 1) << c.r;
			EXPECT_EQ(ship->weapon, 0) << c.r;   // fired at once
		} else {
			EXPECT_EQ(weapons_active, 0) << c.r;
			EXPECT_EQ(ship->weapon, c.held) << c.r;
			EXPECT_EQ(ship->flags & SHIP_SHIELD, c.flags & SHIP_SHIELD) << c.r;
		}
	}
}

// Decision B, level with the player, with the draw r scripted.
TEST_F(CpuPilot, DecisionLevelOrBehindBoundaries) {
	struct {
		int r;
		uint32_t flags;
		ship_steering_offset_t func;
		std::vector<uint32_t> sounds;
		int scheduled;
		int targets_player;
	} cases[] = {
		{47, SHIP_RACING, ship_cpu_offset_player_side, {}, 0, 0},
		{48, SHIP_RACING, ship_cpu_offset_other_side, {SFX_S_ROCKET}, 3, 0},
		{53, SHIP_RACING, ship_cpu_offset_other_side, {SFX_S_ROCKET}, 3, 0},
		{54, SHIP_RACING, ship_cpu_offset_other_side, {SFX_S_MISSLE}, 2, 1},
		{59, SHIP_RACING, ship_cpu_offset_other_side, {SFX_S_MISSLE}, 2, 1},
		{60, SHIP_RACING, ship_cpu_offset_other_side, {SFX_S_SHCKWV}, 5, 1},
		{63, SHIP_RACING, ship_cpu_offset_other_side, {SFX_S_SHCKWV}, 5, 1},
		{50, SHIP_RACING | SHIP_SHIELD, ship_cpu_offset_other_side, {}, 0, 0},
		{62, SHIP_RACING | SHIP_SHIELD, ship_cpu_offset_other_side, {}, 0, 0},
		{56, 0, ship_cpu_offset_other_side, {}, 0, 0},
	};
	for (auto &c : cases) {
		pilot_sfx_setup();
		weapons_active = 0;
		pilot_ship_place(ship, 2, &ring.sections[12], 0);
		ship->update_func = ship_cpu_race;
		ship->flags = (ship->flags & ~(SHIP_RACING | SHIP_SHIELD)) | c.flags | SHIP_CPU_PRESSING;
		ship->weapon = 1;
		ship->target = nullptr;
		set_diff(0);
		ship->state_timer = 0;
		seed_for(c.r, 64);
		frame(ship);
		EXPECT_EQ(ship->steering_offset_func, c.func) << c.r;
		EXPECT_EQ(pilot_sounds_played(), c.sounds) << c.r;
		EXPECT_FLOAT_EQ(ship->state_timer, 6.6666665f - FDT) << c.r;
		EXPECT_EQ((ship->flags & SHIP_CPU_PRESSING) != 0, c.r <= 47) << c.r;
		EXPECT_EQ(ship->target, c.targets_player ? player : nullptr) << c.r;
		if (c.scheduled) {
			ASSERT_EQ(weapons_active, 1) << c.r;
			EXPECT_EQ(weapons[0].delayed_type, c.scheduled);
			EXPECT_EQ(ship->weapon, c.scheduled);
		} else {
			EXPECT_EQ(weapons_active, 0) << c.r;
			EXPECT_EQ(ship->weapon, 1) << c.r;
		}
	}
}

TEST_F(CpuPilot, DecisionBehindWithoutWeaponsSlowsForTheRace) {
	set_diff(-4);
	ship->pilot_weapon_flag = 0;
	ship->state_timer = 0;
	ship->flags |= SHIP_CPU_PRESSING;
	ship->speed = 2500;
	frame(ship);
	EXPECT_FLOAT_EQ(ship->pilot_target_speed, 2100);
	EXPECT_FLOAT_EQ(ship->pilot_acceleration, 25);
	// 2100, then accelerate to 2100 + bonus by 25 x 30 x tick.
	EXPECT_FLOAT_EQ(ship->speed, 2100 + 12.5f);
	EXPECT_EQ(ship->steering_offset_func, ship_cpu_offset_other_side);
	EXPECT_FALSE(ship->flags & (SHIP_CPU_PRESSING | SHIP_CPU_JUST_AHEAD));
}

TEST_F(CpuPilot, NothingHeldLevelPresses) {
	set_diff(-2);
	ship->weapon = 0;
	ship->state_timer = 0;
	unsigned seed = seed_for(10, 64);
	frame(ship);
	EXPECT_TRUE(ship->flags & SHIP_CPU_PRESSING);
	EXPECT_EQ(ship->steering_offset_func, ship_cpu_offset_other_side);
	EXPECT_FLOAT_EQ(ship->speed, 1046);
	// No draw was made for it.
	int next = rand();
	srand(seed);
	EXPECT_EQ(next, rand());
}

// The speed pads boost the side over the pad and the rivals' centre line;
// never the centre line of the player's ship.
TEST_F(CpuPilot, SpeedPadsCompareOffsetsByIdentity) {
	struct {
		int pad_face;  // 0 first road face, 1 second
		ship_steering_offset_t func;
		int boosted;
	} cases[] = {
		{0, ship_cpu_offset_side_a, 1},
		{0, ship_cpu_offset_zero, 1},
		{0, ship_cpu_offset_side_b, 0},
		{0, ship_cpu_offset_alternate, 0},
		{1, ship_cpu_offset_side_b, 1},
		{1, ship_cpu_offset_zero, 1},
		{1, ship_cpu_offset_side_a, 0},
		{1, ship_cpu_offset_player_side, 0},
		{1, nullptr, 1},  // unset counts as the centre line
	};
	for (auto &c : cases) {
		float speeds[2];
		for (int pad = 0; pad < 2; pad++) {
			pilot_ship_place(ship, 2, &ring.sections[12], 0);
			ship->update_func = ship_cpu_race;
			ship->speed = 1000;
			set_diff(7);
			ship->state_timer = 3;
			ship->steering_offset_func = c.func;
			track_face_t *f = pilot_ring_road(&ring, 12, c.pad_face);
			f->flags = pad ? (FACE_TRACK | FACE_SPEED_PAD) : FACE_TRACK;
			frame(ship);
			speeds[pad] = ship->speed;
			f->flags = FACE_TRACK;
		}
		EXPECT_NEAR(speeds[1] - speeds[0], c.boosted ? 6000 * FDT : 0, 1e-3) << c.pad_face;
	}

	// The player's ship under the computer pilot, on a pad under both faces.
	for (int half = 0; half < 2; half++) {
		pilot_ring_road(&ring, 10, half)->flags |= FACE_SPEED_PAD;
	}
	player->speed = 1000;
	frame(player);
	EXPECT_EQ(player->steering_offset_func, ship_cpu_offset_zero_b);
	EXPECT_FLOAT_EQ(player->speed, 1023);
}

// Section 20's junction starts a branch of three sections, set 5000 outside
// the ring, that rejoins at 24. The choice is drawn on section 17 (its
// previous link 16, four links on, is 20); from 18 to 21 the four steps
// from the previous link pass through 20.
class CpuRoute : public CpuPilot {
protected:
	track_section_t branch[3] = {};
	void SetUp() override {
		CpuPilot::SetUp();
		for (int i = 0; i < 3; i++) {
			track_section_t *ring_s = &ring.sections[21 + i];
			branch[i] = *ring_s;
			branch[i].center = vec3_add(ring_s->center, vec3_mulf(vec3_normalize(ring_s->center), 5000));
			branch[i].flags = i == 0 ? SECTION_JUNCTION_START : 0;
			branch[i].num = (int16_t)(64 + i);
			branch[i].prev = i ? &branch[i - 1] : &ring.sections[20];
			branch[i].next = i < 2 ? &branch[i + 1] : &ring.sections[24];
			branch[i].junction = NULL;
		}
		ring.sections[20].junction = &branch[0];
		set_diff(-20);  // a row without draws
	}
	void place(int section, uint32_t take) {
		pilot_ship_place(ship, 2, &ring.sections[section], 0);
		ship->update_func = ship_cpu_race;
		ship->speed = 2000;
		ship->flags = (ship->flags & ~SHIP_CPU_TAKE_BRANCH) | take;
	}
	// The outward part of the pull towards the route's point ahead.
	float outward_pull(void) {
		return vec3_dot(ship->acceleration, vec3_normalize(ship->section->center));
	}
};

TEST_F(CpuRoute, ChoiceIsDrawnEveryFrameAtTheFork) {
	place(17, 0);
	seed_for(0, 2);
	frame(ship);
	EXPECT_TRUE(ship->flags & SHIP_CPU_TAKE_BRANCH);
	place(17, SHIP_CPU_TAKE_BRANCH);
	seed_for(1, 2);
	frame(ship);
	EXPECT_FALSE(ship->flags & SHIP_CPU_TAKE_BRANCH);

	// Elsewhere nothing is drawn and the choice stays.
	for (int section : {16, 18, 19}) {
		place(section, SHIP_CPU_TAKE_BRANCH);
		unsigned seed = seed_for(1, 2);
		frame(ship);
		EXPECT_TRUE(ship->flags & SHIP_CPU_TAKE_BRANCH) << section;
		int next = rand();
		srand(seed);
		EXPECT_EQ(next, rand()) << section;
	}

	// A junction into a section without the start flag is no fork.
	branch[0].flags = SECTION_JUNCTION_END;
	place(17, 0);
	unsigned seed = seed_for(0, 2);
	frame(ship);
	EXPECT_FALSE(ship->flags & SHIP_CPU_TAKE_BRANCH);
	int next = rand();
	srand(seed);
	EXPECT_EQ(next, rand());
}

TEST_F(CpuRoute, RouteFollowsTheBranchOnlyWhenChosen) {
	// From 19 the fourth step from 18 goes 19, 20, then the branch.
	place(19, SHIP_CPU_TAKE_BRANCH);
	frame(ship);
	float taken = outward_pull();
	place(19, 0);
	frame(ship);
	float kept = outward_pull();
	EXPECT_GT(taken, 500.0f);
	EXPECT_LT(kept, 100.0f);

	// Without the start flag the branch is never followed.
	branch[0].flags = 0;
	place(19, SHIP_CPU_TAKE_BRANCH);
	frame(ship);
	EXPECT_NEAR(outward_pull(), kept, 1.0f);
}

// On a section with flag 1 the direction is from the previous section's
// centre (its previous link), so a ship that stays in one section for
// several frames still has one, and no position goes not-a-number.
TEST_F(CpuPilot, MarkedSectionsAimAlongThePreviousLink) {
	ship->section->flags |= SECTION_OUTLINE_TEST;
	ship->prev_section = ship->section;
	set_diff(-20);
	for (int i = 0; i < 30; i++) {
		frame(ship);
		ASSERT_FALSE(isnan(ship->position.x) || isnan(ship->position.y) || isnan(ship->position.z)) << i;
	}
	vec3_t d = vec3_sub(ring.sections[12].center, ring.sections[11].center);
	EXPECT_GT(vec3_dot(ship->velocity, d), 0.0f);
}

TEST_F(CpuPilot, AirborneIsPulledBackDownOntoTheLineAhead) {
	ship->flags |= SHIP_AIRBORNE;
	ship->steering_offset_func = ship_cpu_offset_side_a;
	ship->angles.x = 0.1f;
	ship->speed = 1000;
	frame(ship);
	EXPECT_EQ(ship->steering_offset_func, ship_cpu_offset_zero);
	EXPECT_FLOAT_EQ(ship->speed, 1046);  // once a frame, not scaled by the tick
	EXPECT_FLOAT_EQ(ship->acceleration.y, 500);
	EXPECT_FLOAT_EQ(ship->angular_velocity.x, -0.3f - 0.1f * 30 + 0);
}

TEST_F(CpuPilot, ElectrifiedJolts) {
	ship->flags |= SHIP_ELECTRIFIED;
	ship->bolt_timer = 1;
	ship->jitter_time = 0.095f;
	set_diff(-20);
	ship_t calm = *ship;
	calm.flags &= ~SHIP_ELECTRIFIED;
	calm.bolt_timer = 0;
	frame(&calm);
	frame(ship);
	vec3_t d = vec3_sub(ship->position, calm.position);
	EXPECT_TRUE(d.x != 0 || d.y != 0 || d.z != 0);
	EXPECT_LE(fabsf(d.x), 20.0f);
	EXPECT_LE(fabsf(d.y), 20.0f);
	EXPECT_LE(fabsf(d.z), 20.0f);
	EXPECT_NEAR(ship->jitter_time, 0.095f + FDT - 0.1f, 1e-6);
	EXPECT_FLOAT_EQ(ship->bolt_timer, 1 - FDT);
}

// A rival left to itself for 20 s goes round the ring on the road, hovering
// above it, whichever side it takes.
TEST_F(CpuPilot, FliesTheRingOnTheRoad) {
	for (ship_steering_offset_t func : {ship_cpu_offset_side_a, ship_cpu_offset_side_b, ship_cpu_offset_zero}) {
		pilot_ship_place(ship, 2, &ring.sections[12], 0);
		ship->update_func = ship_cpu_race;
		ship->steering_offset_func = func;
		set_diff(7);
		ship->state_timer = 100;
		int passed = 0;
		track_section_t *last = ship->section;
		for (int i = 0; i < 1200; i++) {
			frame(ship);
			if (ship->section != last) {
				ASSERT_EQ(ship->section, last->next) << i;
				last = ship->section;
				passed++;
			}
			float r = sqrtf(ship->position.x * ship->position.x + ship->position.z * ship->position.z);
			ASSERT_LT(fabsf(r - ring.radius), ring.half_width) << i;
			ASSERT_LT(ship->position.y, 0.0f) << i;
			ASSERT_GT(ship->position.y, -600.0f) << i;
		}
		// 20 s at up to 2600: about 50 sections of 982.
		EXPECT_GT(passed, 30);
	}
}

// Seven rivals and the player's ship, all flown by the computer pilot, race
// three laps of every generated circuit in both classes. The pads stay dark,
// so no weapon is held or fired; the ships race (SHIP_RACING set, the race
// order kept) until the player's third lap ends the race and on until
// every ship has done three. Every frame every ship has a section near it
// and a position that is a number.
TEST(CpuCircuits, EveryShipCompletesThreeLapsOfEveryCircuit) {
	const double dt = 1.0 / 30.0;
	const int frames_max = (int)(600 / dt);
	for (const pilot_circuit_t &c : pilot_circuits()) {
		void *mark = mem_hunk_mark();
		srand(99);
		ASSERT_TRUE(pilot_circuit_race_setup(c, RACE_TYPE_SINGLE)) << "no data folder";
		ship_t *player = &game_state.ships[game_state.pilot];
		player->update_func = ship_cpu_init;

		int forks = 0;
		for (int i = 0; i < track_state.section_count; i++) {
			track_section_t *j = track_state.sections[i].junction;
			forks += j && (j->flags & SECTION_JUNCTION_START);
		}
		double finished[GAME_PILOTS_MAX] = {};
		int done = 0, frames = 0, far_frames = 0, branch_frames = 0;
		int32_t order_at_end[GAME_PILOTS_MAX] = {};
		for (; frames < frames_max && done < GAME_PILOTS_MAX; frames++) {
			int player_lap = player->lap;
			pilot_race_frame(dt);
			if (player_lap < GAME_LAPS && player->lap == GAME_LAPS) {
				for (int i = 0; i < GAME_PILOTS_MAX; i++) {
					order_at_end[i] = game_state.ships[i].race_position;
				}
			}
			for (int i = 0; i < GAME_PILOTS_MAX; i++) {
				ship_t *s = &game_state.ships[i];
				ASSERT_FALSE(isnan(s->position.x) || isnan(s->position.y) || isnan(s->position.z))
					<< c.name << " class " << c.race_class << " ship " << i << " frame " << frames;
				ASSERT_NE(s->section, nullptr);
				float d = vec3_distance(s->position, s->section->center);
				far_frames += d > 3700;
				branch_frames += (s->section->flags & 0x20) != 0;
				ASSERT_LT(d, 20000.0f) << c.name << " class " << c.race_class << " ship " << i << " frame " << frames;
				if (s->lap >= GAME_LAPS && finished[i] == 0) {
					finished[i] = (frames + 1) * dt;
					done++;
				}
			}
		}
		double first = 1e9, last = 0;
		for (int i = 0; i < GAME_PILOTS_MAX; i++) {
			EXPECT_GT(finished[i], 0) << c.name << " class " << c.race_class << " ship " << i << " at lap "
				<< game_state.ships[i].lap << " section " << game_state.ships[i].section->num;
			first = fmin(first, finished[i]);
			last = fmax(last, finished[i]);
		}
		// The race order when the player's race ended holds every place once.
		std::vector<int> places(order_at_end, order_at_end + GAME_PILOTS_MAX);
		std::sort(places.begin(), places.end());
		EXPECT_EQ(places, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8})) << c.name << " class " << c.race_class;
		EXPECT_LT(far_frames, frames) << c.name;
		// Where the circuit forks, some ships took the branch route (its
		// sections carry flag 0x20).
		if (forks) {
			EXPECT_GT(branch_frames, 0) << c.name;
		}
		printf("%-16s class %d: three laps in %.1f to %.1f s, %d ship frames off the sections, %d on a branch\n",
			c.name, c.race_class, first, last, far_frames, branch_frames);
		mem_hunk_release(mark);
	}
}

// Lines and faces the track data may make degenerate: a line through one
// point is that point, and the second road face of a section whose faces
// end at its first is the first itself.
TEST_F(CpuPilot, DegenerateLinesAndFaceRuns) {
	vec3_t a = vec3(100, 0, 100), p = vec3(300, -50, 0);
	vec3_t q = ship_cpu_onto_line(p, a, a);
	EXPECT_EQ(q.x, a.x);
	EXPECT_EQ(q.y, a.y);
	EXPECT_EQ(q.z, a.z);
	q = ship_cpu_onto_line(p, a, vec3(200, 0, 100));
	EXPECT_FLOAT_EQ(q.x, 300);
	EXPECT_FLOAT_EQ(q.z, 100);

	track_section_t *s = &ring.sections[12];
	track_face_t *first = track_section_first_face(s);
	EXPECT_EQ(ship_cpu_second_face(s, first), first + 1);
	s->face_count = 2;  // the left wall and the first road face
	EXPECT_EQ(ship_cpu_second_face(s, first), first);
	// The last section of the array.
	track_section_t *last = &ring.sections[63];
	last->face_count = 2;
	first = track_section_first_face(last);
	EXPECT_EQ(ship_cpu_second_face(last, first), first);
}

// Sections that share one centre give no direction and no line: the ship
// keeps flying with numbers for its position.
TEST_F(CpuPilot, SectionsOnOnePointLeaveNoNotANumber) {
	for (int i = 9; i < 20; i++) {
		ring.sections[i].center = ring.sections[12].center;
	}
	set_diff(-20);
	for (int airborne = 0; airborne < 2; airborne++) {
		pilot_ship_place(ship, 2, &ring.sections[12], 0);
		ship->update_func = ship_cpu_race;
		ship->speed = 2000;
		ship->flags |= airborne ? SHIP_AIRBORNE : 0;
		for (int i = 0; i < 60; i++) {
			ship->dir_forward = pilot_forward(ship->angles);
			ship_cpu_race(ship);
			ASSERT_FALSE(isnan(ship->position.x) || isnan(ship->position.y) || isnan(ship->position.z)) << airborne << " " << i;
			ASSERT_FALSE(isnan(ship->angles.x) || isnan(ship->angles.y) || isnan(ship->angles.z)) << airborne << " " << i;
		}
	}
}
