#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <vector>

#include "korvane/game_state.h"
#include "korvane/object.h"
#include "korvane/ship.h"
#include "korvane/track.h"
#include "ship_pilot_fixture.h"
#include "weapon_fixture.h"

// 1/32 s: every timer sum below is exact in binary.
#define TICK (1.0 / 32.0)
#define RING_SECTIONS 40

class Weapons : public testing::Test {
protected:
	pilot_ring_t ring;

	void SetUp() override {
		WEAPON_REQUIRE_ASSETS();
		srand(4242);
		launcher_enhanced = 1;
		pilot_sfx_setup();
		pilot_ring_build(&ring, RING_SECTIONS, 20000, 1000);
		memset((void *)&game_state, 0, sizeof(game_state));
		game_state.pilot = 0;
		// Ships 2000 apart along the ring, out of each other's reach.
		for (int i = 0; i < GAME_PILOTS_MAX; i++) {
			pilot_ship_place(&game_state.ships[i], i, &ring.sections[2 + 2 * i], 0);
			game_state.ships[i].dir_forward = pilot_forward(game_state.ships[i].angles);
		}
		game_state.camera.position = player()->position;
		weapons_init();
		particles_init();
		pilot_tick(TICK);
	}

	ship_t *player() { return &game_state.ships[game_state.pilot]; }
	ship_t *rival(int i) { return &game_state.ships[i]; }

	// Every sound started since the set-up, one-shots and loops.
	std::vector<uint32_t> sounds() { return pilot_sounds_played(); }
	int count_sound(uint32_t id) {
		int n = 0;
		for (uint32_t s : sounds()) {
			n += s == id;
		}
		return n;
	}
	// A ring so wide that its road runs straight for a long flight.
	void straight_road(void) {
		pilot_ring_build(&ring, 1000, 1.0e6f, 1000);
		// The rivals wait on the far side, out of the way.
		for (int i = 0; i < GAME_PILOTS_MAX; i++) {
			pilot_ship_place(&game_state.ships[i], i, &ring.sections[i == 0 ? 2 : 500 + 2 * i], 0);
			game_state.ships[i].dir_forward = pilot_forward(game_state.ships[i].angles);
		}
		game_state.camera.position = player()->position;
	}
	// A point at road height 200, `out` beyond the outer wall of the
	// ship's section (negative: inside it).
	vec3_t beyond_wall(ship_t *ship, float out) {
		vec3_t radial = vec3_normalize(vec3(ship->position.x, 0, ship->position.z));
		return vec3(radial.x * (ring.radius + ring.half_width + out), -200, radial.z * (ring.radius + ring.half_width + out));
	}
	// The one live weapon that the last fire made.
	weapon_t *last(void) { return &weapons[weapons_active - 1]; }
};

// A seed after which rand() % m, the draw of random_int(0, m), gives r.
static unsigned seed_for(int m, int r) {
	for (unsigned s = 1;; s++) {
		srand(s);
		if (rand() % m == r) {
			return s;
		}
	}
}

TEST_F(Weapons, PadDrawGivesEachTypeItsRangeOfTheTable) {
	struct {
		int32_t weapon_class;
		int r;
		int32_t type;
	} rows[] = {
		{WEAPON_CLASS_ANY, 0, WEAPON_TYPE_ROCKET}, {WEAPON_CLASS_ANY, 16, WEAPON_TYPE_ROCKET},
		{WEAPON_CLASS_ANY, 17, WEAPON_TYPE_MINE}, {WEAPON_CLASS_ANY, 34, WEAPON_TYPE_MINE},
		{WEAPON_CLASS_ANY, 35, WEAPON_TYPE_SHIELD}, {WEAPON_CLASS_ANY, 44, WEAPON_TYPE_SHIELD},
		{WEAPON_CLASS_ANY, 45, WEAPON_TYPE_MISSILE}, {WEAPON_CLASS_ANY, 52, WEAPON_TYPE_MISSILE},
		{WEAPON_CLASS_ANY, 53, WEAPON_TYPE_TURBO}, {WEAPON_CLASS_ANY, 58, WEAPON_TYPE_TURBO},
		{WEAPON_CLASS_ANY, 59, WEAPON_TYPE_EBOLT}, {WEAPON_CLASS_ANY, 64, WEAPON_TYPE_EBOLT},
		{WEAPON_CLASS_SHIELDED, 0, WEAPON_TYPE_ROCKET}, {WEAPON_CLASS_SHIELDED, 26, WEAPON_TYPE_ROCKET},
		{WEAPON_CLASS_SHIELDED, 27, WEAPON_TYPE_MISSILE}, {WEAPON_CLASS_SHIELDED, 39, WEAPON_TYPE_MISSILE},
		{WEAPON_CLASS_SHIELDED, 40, WEAPON_TYPE_TURBO}, {WEAPON_CLASS_SHIELDED, 49, WEAPON_TYPE_TURBO},
		{WEAPON_CLASS_SHIELDED, 50, WEAPON_TYPE_EBOLT}, {WEAPON_CLASS_SHIELDED, 59, WEAPON_TYPE_EBOLT},
	};
	for (auto &row : rows) {
		srand(seed_for(row.weapon_class == WEAPON_CLASS_ANY ? 65 : 60, row.r));
		EXPECT_EQ(weapon_random_pick(row.weapon_class), row.type) << "class " << row.weapon_class << " r " << row.r;
	}
}

TEST_F(Weapons, PadDrawChancesAddUpOverEveryDraw) {
	// Each possible draw once: the counts are the table's chances.
	std::map<int32_t, int> any, shielded;
	for (int r = 0; r < 65; r++) {
		srand(seed_for(65, r));
		any[weapon_random_pick(WEAPON_CLASS_ANY)]++;
	}
	for (int r = 0; r < 60; r++) {
		srand(seed_for(60, r));
		shielded[weapon_random_pick(WEAPON_CLASS_SHIELDED)]++;
	}
	EXPECT_EQ(any, (std::map<int32_t, int>{{WEAPON_TYPE_MINE, 18}, {WEAPON_TYPE_MISSILE, 8}, {WEAPON_TYPE_ROCKET, 17},
		{WEAPON_TYPE_EBOLT, 6}, {WEAPON_TYPE_SHIELD, 10}, {WEAPON_TYPE_TURBO, 6}}));
	// A shielded ship never draws mines or another shield.
	EXPECT_EQ(shielded, (std::map<int32_t, int>{{WEAPON_TYPE_MISSILE, 13}, {WEAPON_TYPE_ROCKET, 27}, {WEAPON_TYPE_EBOLT, 10},
		{WEAPON_TYPE_TURBO, 10}}));
}

TEST_F(Weapons, AnUnknownPadClassEndsTheProgram) {
	EXPECT_EXIT(weapon_random_pick(3), testing::ExitedWithCode(1), "Unknown WEAPON_CLASS_ 3");
	EXPECT_EXIT(weapon_random_pick(0), testing::ExitedWithCode(1), "Unknown WEAPON_CLASS_ 0");
}

TEST_F(Weapons, TypesWithoutAWeaponEndTheProgramWhenFired) {
	for (int32_t type : {0, 4, 6, 7, 10, 255}) {
		std::string message = "Invalid weapon type " + std::to_string(type);
		EXPECT_EXIT(weapons_fire(player(), type), testing::ExitedWithCode(1), message) << type;
	}
	// A delayed shot of such a type ends it when its time comes.
	weapon_schedule_fire(rival(3), 6);
	EXPECT_EXIT(
		{
			for (int i = 0; i < 40; i++) {
				weapons_update();
			}
		},
		testing::ExitedWithCode(1), "Invalid weapon type 6");
}

TEST_F(Weapons, AFullPoolLosesTheShotButStillEmptiesTheHeldWeapon) {
	for (int i = 0; i < WEAPONS_MAX; i++) {
		weapon_schedule_fire(rival(5), WEAPON_TYPE_ROCKET);
	}
	ASSERT_EQ(weapons_active, WEAPONS_MAX);
	EXPECT_EQ(weapon_alloc(player(), WEAPON_TYPE_ROCKET), nullptr);
	for (int32_t type : {1, 2, 3, 5, 8}) {
		player()->weapon = (uint8_t)type;
		weapons_fire(player(), type);
		EXPECT_EQ(player()->weapon, WEAPON_TYPE_NONE) << type;
		EXPECT_EQ(weapons_active, WEAPONS_MAX) << type;
	}
	// The lost shield does not protect.
	EXPECT_FALSE(player()->flags & SHIP_SHIELD);
	// The turbo needs no object and still pushes.
	vec3_t before = player()->velocity;
	player()->weapon = WEAPON_TYPE_TURBO;
	weapons_fire(player(), WEAPON_TYPE_TURBO);
	EXPECT_EQ(player()->weapon, WEAPON_TYPE_NONE);
	EXPECT_GT(vec3_len(vec3_sub(player()->velocity, before)), 39000);
	// No fire sound for shots that were lost.
	EXPECT_EQ(count_sound(SFX_MISSILE), 1);  // the turbo's
	EXPECT_EQ(count_sound(SFX_LECTRBLT), 0);
}

TEST_F(Weapons, SixtyThreeLiveObjectsLeaveRoomForOneMineOfFive) {
	for (int i = 0; i < WEAPONS_MAX - 1; i++) {
		weapon_schedule_fire(rival(5), WEAPON_TYPE_ROCKET);
	}
	player()->weapon = WEAPON_TYPE_MINE;
	weapons_fire(player(), WEAPON_TYPE_MINE);
	EXPECT_EQ(weapons_active, WEAPONS_MAX);
	EXPECT_EQ(last()->update, weapon_update_mine_delay);
	EXPECT_FLOAT_EQ(last()->timer, 0.1f);
	EXPECT_EQ(player()->weapon, WEAPON_TYPE_NONE);
}

TEST_F(Weapons, MinesDropAlongThePathATenthApartAndLieArmedFifteenSeconds) {
	ship_t *ship = player();
	ship->velocity = vec3(0, 0, 0);
	weapons_fire(ship, WEAPON_TYPE_MINE);
	ASSERT_EQ(weapons_active, 5);
	// The owner moves 1000 a second along x; each mine is dropped where the
	// owner is in the first frame its delay has run out.
	std::vector<int> release_frames;
	std::vector<float> release_x;
	std::vector<bool> released(5, false);
	for (int frame = 1; frame <= 20; frame++) {
		ship->position.x += 1000 * (float)TICK;
		weapons_update();
		for (int i = 0; i < weapons_active; i++) {
			weapon_t *w = &weapons[i];
			if (w->update == weapon_update_mine && w->timer == 15.0f) {
				release_frames.push_back(frame);
				release_x.push_back(w->position.x);
				EXPECT_FLOAT_EQ(w->position.x, ship->position.x);
				EXPECT_NE(w->model, nullptr);
			}
		}
	}
	// 0.1, 0.2, ... 0.5 s at 1/32 s a frame.
	EXPECT_EQ(release_frames, (std::vector<int>{4, 7, 10, 13, 16}));
	for (size_t i = 1; i < release_x.size(); i++) {
		EXPECT_NEAR(release_x[i] - release_x[i - 1], 1000 * 3 * TICK, 0.01);
	}
	EXPECT_EQ(count_sound(SFX_MINEDROP), 5);
	// Sitting on its own mines the owner is never hit.
	EXPECT_EQ(weapons_active, 5);

	// The first mine lives 15 s from its release: 480 frames.
	for (int frame = 21; frame < 4 + 480; frame++) {
		weapons_update();
	}
	EXPECT_EQ(weapons_active, 5);
	weapons_update();
	EXPECT_EQ(weapons_active, 4);
	for (int i = 0; i < 12; i++) {
		weapons_update();
	}
	EXPECT_EQ(weapons_active, 0);
}

TEST_F(Weapons, OnlyThePlayersMinesSoundWhenDropped) {
	weapons_fire(rival(4), WEAPON_TYPE_MINE);
	for (int i = 0; i < 20; i++) {
		weapons_update();
	}
	EXPECT_EQ(weapons_active, 5);
	EXPECT_EQ(count_sound(SFX_MINEDROP), 0);
}

TEST_F(Weapons, AShipIsHitOnlyStrictlyInsideTheReachAndNeverTheOwner) {
	weapon_t *w = weapon_alloc(rival(1), WEAPON_TYPE_ROCKET);
	w->spark_type = 0;
	// The owner sits on the weapon; ship 6 is moved next to it.
	w->position = rival(1)->position;
	ship_t *target = rival(6);
	struct {
		float distance;
		bool hit;
	} rows[] = {{0, true}, {511.9f, true}, {512, false}, {600, false}};
	for (auto &row : rows) {
		particles_init();
		target->position = vec3_add(w->position, vec3(0, 0, row.distance));
		target->velocity = vec3(400, 0, 0);
		ship_t *hit = weapon_hit_ships(w);
		EXPECT_EQ(hit, row.hit ? target : nullptr) << row.distance;
		EXPECT_EQ(particles_active, row.hit ? 32 : 0) << row.distance;
	}
	// The sparks fly with a quarter of the ship's velocity, spread 512.
	target->position = w->position;
	particles_init();
	weapon_hit_ships(w);
	for (int i = 0; i < particles_active; i++) {
		EXPECT_NEAR(particles[i].velocity.x, 100, 512);
		EXPECT_LE(fabsf(particles[i].velocity.y), 512);
		EXPECT_EQ(particles[i].size.x, 256);
		EXPECT_EQ(particles[i].position.z, w->position.z);
	}
	// Two ships in reach: the first in ship order is hit.
	rival(3)->position = w->position;
	EXPECT_EQ(weapon_hit_ships(w), rival(3));
	// The owner alone in reach: nothing.
	target->position = vec3(0, -90000, 0);
	rival(3)->position = vec3(0, -90000, 0);
	EXPECT_EQ(weapon_hit_ships(w), nullptr);
}

TEST_F(Weapons, NothingHitsTheTrackOverAnOutlineSection) {
	weapon_t *w = weapon_alloc(rival(1), WEAPON_TYPE_ROCKET);
	track_section_t *s = &ring.sections[5];
	w->section = s;
	vec3_t road = track_section_first_face(s)->tris[0].vertices[0].pos;
	w->position = vec3_add(road, vec3(0, -10, 0));  // above the road
	EXPECT_FALSE(weapon_hit_track(w));
	w->position = vec3_add(road, vec3(0, 10, 0));  // under it
	EXPECT_TRUE(weapon_hit_track(w));
	s->flags = SECTION_OUTLINE_TEST;
	EXPECT_FALSE(weapon_hit_track(w));
	s->flags = 0;
	// Behind a wall face of the section counts as well.
	w->position = vec3_add(ring.faces[5 * PILOT_RING_FACES_PER_SECTION].tris[0].vertices[1].pos, vec3(0, -100, 0));
	w->position = vec3_add(w->position, vec3_mulf(vec3_normalize(vec3(w->position.x, 0, w->position.z)), 50));
	EXPECT_TRUE(weapon_hit_track(w));
}

// A missile that hits a ship beside a wall ends in its update: it makes
// one explosion, not a second one on the wall.
TEST_F(Weapons, AWeaponThatExplodedOnAShipIsNotTestedAgainstTheTrack) {
	ship_t *target = rival(2);
	player()->target = target;
	game_state.camera.position = target->position;
	target->position = beyond_wall(target, -150);
	weapons_fire(player(), WEAPON_TYPE_MISSILE);
	weapon_t *w = last();
	w->section = target->section;
	w->position = beyond_wall(target, 100);
	pilot_sfx_setup();
	particles_init();
	weapons_update();
	EXPECT_EQ(weapons_active, 0);
	EXPECT_EQ(count_sound(SFX_EXPLODE1), 1);
	EXPECT_EQ(count_sound(SFX_EXPLODE2), 0);
	EXPECT_EQ(particles_active, 32);

	// With no ship near, the same place is a hit on the wall.
	target->position = vec3(0, -90000, 0);
	weapons_fire(player(), WEAPON_TYPE_MISSILE);
	w = last();
	w->section = player()->section;
	w->position = beyond_wall(player(), 100);
	pilot_sfx_setup();
	particles_init();
	weapons_update();
	EXPECT_EQ(weapons_active, 0);
	EXPECT_EQ(count_sound(SFX_EXPLODE1), 0);
	EXPECT_EQ(count_sound(SFX_EXPLODE2), 1);
	// The burst and the puffs of smoke spawned on the way.
	EXPECT_GE(particles_active, 32);
	EXPECT_LE(particles_active, 32 + 3);
}

// The homing turn is a quarter of the wrapped error per frame-unit, and
// the thrust follows the new heading at 256.
TEST_F(Weapons, HomingTurnsTowardsTheTargetTheShortWayRound) {
	weapon_t *w = weapon_alloc(player(), WEAPON_TYPE_MISSILE);
	ship_t target = {};
	w->target = &target;
	w->position = vec3(0, 0, 0);
	pilot_tick(1.0 / 30.0);
	struct {
		vec3_t target;
		float yaw;
		float want_yaw;
		float want_pitch;
	} rows[] = {
		{vec3(0, 0, 1000), 0.5f, 0, 0},                     // straight ahead along +z
		{vec3(-1000, 0, 0), 0, PI / 2, 0},                  // -x lies at yaw +pi/2
		{vec3(1000, 0, 0), 0, -PI / 2, 0},
		{vec3(0, -1000, 1000), 0, 0, PI / 4},               // above (y negative): pitch up
		{vec3(-10, 0, -1000), 3.0f, -(float)atan2(-10.0, -1000.0), 0},  // behind: across +-pi
	};
	for (auto &row : rows) {
		target.position = row.target;
		w->angles = vec3(0, row.yaw, 0);
		weapon_home_in(w);
		float yaw_error = remainderf(row.want_yaw - row.yaw, TWO_PI);
		float expect_yaw = remainderf(row.yaw + yaw_error * 0.25f, TWO_PI);
		EXPECT_NEAR(remainderf(w->angles.y - expect_yaw, TWO_PI), 0, 1e-4) << row.target.x << " " << row.target.z;
		EXPECT_NEAR(w->angles.x, row.want_pitch * 0.25f, 1e-4);
		vec3_t heading = pilot_forward(w->angles);
		EXPECT_NEAR(w->thrust.x, heading.x * 256, 0.01);
		EXPECT_NEAR(w->thrust.y, heading.y * 256, 0.01);
		EXPECT_NEAR(w->thrust.z, heading.z * 256, 0.01);
	}
	// Flown for a while it ends up heading at the target.
	target.position = vec3(3000, -500, 0);
	w->angles = vec3(0, 0, 0);
	for (int i = 0; i < 60; i++) {
		weapon_home_in(w);
	}
	vec3_t to = vec3_normalize(target.position);
	EXPECT_GT(vec3_dot(vec3_normalize(w->thrust), to), 0.999f);
}

// Per frame the velocity gains thrust x f and then loses drag x f of
// itself (f = 30 x tick): it settles where the two balance.
static float settled_speed(float thrust, float drag) {
	float f = 30.0f * (float)TICK;
	return thrust * (1 - drag * f) / drag;
}

TEST_F(Weapons, AMissileWithoutATargetFliesStraightAtTheHomingSpeed) {
	straight_road();
	weapons_fire(player(), WEAPON_TYPE_MISSILE);
	weapon_t *w = last();
	ASSERT_EQ(w->target, nullptr);
	vec3_t angles = w->angles;
	for (int i = 0; i < 20; i++) {
		weapons_update();
		ASSERT_EQ(weapons_active, 1) << i;
	}
	EXPECT_FLOAT_EQ(w->angles.y, angles.y);
	EXPECT_FLOAT_EQ(w->angles.x, angles.x);
	vec3_t heading = pilot_forward(angles);
	// 1024 per frame-unit in the limit of short frames.
	EXPECT_NEAR(vec3_dot(w->velocity, heading), settled_speed(256, 0.25f), 5);
	EXPECT_NEAR(vec3_len(w->velocity), settled_speed(256, 0.25f), 5);
	// Hovering 200 over the flat road.
	EXPECT_NEAR(w->position.y, -200, 5);
}

TEST_F(Weapons, ARocketLeavesTheNoseAndTrailsSmoke) {
	ship_t *ship = player();
	ship->velocity = vec3(0, 0, 6400);
	weapons_fire(ship, WEAPON_TYPE_ROCKET);
	weapon_t *w = last();
	// The nose is 64 ahead; the push leans away from the road by 5 % of
	// the nose's 200 height.
	vec3_t expect = vec3_add(vec3_mulf(ship->dir_forward, 64), vec3(0, -10, 0));
	EXPECT_NEAR(w->thrust.x, expect.x, 0.01);
	EXPECT_NEAR(w->thrust.y, expect.y, 0.01);
	EXPECT_NEAR(w->thrust.z, expect.z, 0.01);
	EXPECT_FLOAT_EQ(w->velocity.z, 100);
	EXPECT_EQ(w->target, nullptr);
	EXPECT_EQ(w->update, weapon_update_rocket);
	EXPECT_EQ(count_sound(SFX_MISSILE), 1);

	straight_road();
	weapons_init();
	particles_init();
	weapons_fire(player(), WEAPON_TYPE_ROCKET);
	w = last();
	vec3_t thrust = w->thrust;
	weapons_update();
	// One puff per 0.011 s of flight: a 1/32 s frame leaves three.
	EXPECT_EQ(particles_active, 3);
	for (int i = 1; i < 40; i++) {
		weapons_update();
		ASSERT_EQ(weapons_active, 1) << i;
	}
	// It keeps its launch push (no homing) and speeds up towards twice a
	// missile's speed: 2048 in the limit.
	EXPECT_FLOAT_EQ(w->thrust.x, thrust.x);
	EXPECT_FLOAT_EQ(w->thrust.z, thrust.z);
	float f = 30.0f * (float)TICK, v = 0;
	for (int i = 0; i < 40; i++) {
		v = (v + vec3_len(thrust) * f) * (1 - 0.03125f * f);
	}
	EXPECT_NEAR(vec3_len(w->velocity), v, 5);
	EXPECT_GT(settled_speed(vec3_len(thrust), 0.03125f), 1.9f * settled_speed(256, 0.25f));
	EXPECT_NEAR(particles_active, 40 * TICK / 0.011, 1.5);
}

TEST_F(Weapons, AScheduledShotFiresAtTheTargetOfItsMoment) {
	ship_t *ship = rival(4);
	ship->target = rival(1);
	ship->weapon = 1;
	weapon_schedule_fire(ship, WEAPON_TYPE_MISSILE);
	ASSERT_EQ(weapons_active, 1);
	EXPECT_EQ(last()->model, nullptr);
	ship->target = rival(7);
	// 1.1 s: 35.2 frames.
	for (int i = 0; i < 35; i++) {
		weapons_update();
	}
	ASSERT_EQ(weapons_active, 1);
	EXPECT_EQ(weapons[0].update, weapons_fire_later);
	EXPECT_EQ(ship->weapon, 1);
	weapons_update();
	ASSERT_EQ(weapons_active, 1);
	EXPECT_EQ(weapons[0].update, weapon_update_missile);
	EXPECT_EQ(weapons[0].target, rival(7));
	EXPECT_EQ(ship->weapon, WEAPON_TYPE_NONE);
	// A rival's shot is silent.
	EXPECT_EQ(count_sound(SFX_MISSILE), 0);
}

// Each object's update is counted by its id, kept in the delayed type.
static std::map<int, int> update_calls;
static void count_update(weapon_t *w) {
	update_calls[w->delayed_type]++;
}
static void count_and_end(weapon_t *w) {
	update_calls[w->delayed_type]++;
	w->active = 0;
}

TEST_F(Weapons, EveryObjectIsUpdatedOnceAFrameWhileOthersAreRemoved) {
	// Ten objects; 3, 4 and 9 end in this frame; 6 is a delayed shot that
	// fires (appending an object that also runs in this frame).
	for (int i = 0; i < 10; i++) {
		weapon_t *w = weapon_alloc(rival(3), WEAPON_TYPE_ROCKET);
		w->delayed_type = (int16_t)i;
		w->update = (i == 3 || i == 4 || i == 9) ? count_and_end : count_update;
	}
	weapons[6].update = weapons_fire_later;
	weapons[6].delayed_type = WEAPON_TYPE_EBOLT;
	weapons[6].timer = 0;
	update_calls.clear();
	weapons_update();
	for (int i : {0, 1, 2, 3, 4, 5, 7, 8, 9}) {
		EXPECT_EQ(update_calls[i], 1) << i;
	}
	EXPECT_EQ(update_calls.size(), 9u);
	// Left: 0, 1, 2, 5, 7, 8 and the new bolt, which has had its update (its
	// timer went down, it homed: its thrust is the homing thrust).
	ASSERT_EQ(weapons_active, 7);
	int bolts = 0;
	for (int i = 0; i < weapons_active; i++) {
		if (weapons[i].update == weapon_update_ebolt) {
			bolts++;
			EXPECT_FLOAT_EQ(weapons[i].timer, 4.6666665f - (float)TICK);
			EXPECT_NEAR(vec3_len(weapons[i].thrust), 256, 0.01);
		}
	}
	EXPECT_EQ(bolts, 1);
	update_calls.clear();
	weapons_update();
	EXPECT_EQ(update_calls.size(), 6u);
	for (int i : {0, 1, 2, 5, 7, 8}) {
		EXPECT_EQ(update_calls[i], 1) << i;
	}
}

// What a hit does, by weapon and by who was hit.
TEST_F(Weapons, HitEffectsTable) {
	enum { CPU, PLAYER };
	struct {
		int32_t type;
		int who;
		bool shielded;
	} rows[] = {
		{WEAPON_TYPE_MINE, CPU, false}, {WEAPON_TYPE_MINE, PLAYER, false},
		{WEAPON_TYPE_MISSILE, CPU, false}, {WEAPON_TYPE_MISSILE, PLAYER, false},
		{WEAPON_TYPE_ROCKET, CPU, false}, {WEAPON_TYPE_ROCKET, PLAYER, false},
		{WEAPON_TYPE_EBOLT, CPU, false}, {WEAPON_TYPE_EBOLT, PLAYER, false},
		{WEAPON_TYPE_MINE, CPU, true}, {WEAPON_TYPE_MISSILE, PLAYER, true}, {WEAPON_TYPE_EBOLT, CPU, true},
	};
	for (auto &row : rows) {
		SCOPED_TRACE(testing::Message() << "type " << row.type << " player " << row.who << " shielded " << row.shielded);
		weapons_init();
		pilot_sfx_setup();
		ship_t *owner = rival(5);
		ship_t *hit = row.who == PLAYER ? player() : rival(2);
		hit->flags = SHIP_RACING | (row.shielded ? SHIP_SHIELD : 0);
		hit->velocity = vec3(0, 0, 8000);
		hit->speed = 6400;
		hit->angular_velocity = vec3(0, 0, 0);
		hit->extra_yaw = 0;
		hit->bolt_timer = 1;
		owner->target = hit;
		weapons_fire(owner, row.type);
		weapon_t *w = last();
		if (row.type == WEAPON_TYPE_MINE) {
			// The first mine, released and armed.
			w = &weapons[0];
			w->update = weapon_update_mine;
			w->timer = 15;
		}
		w->position = vec3_add(hit->position, vec3(300, 0, 0));
		w->update(w);
		EXPECT_EQ(w->active, 0);
		EXPECT_EQ(count_sound(SFX_EXPLODE1), 1);
		if (row.shielded) {
			EXPECT_FLOAT_EQ(hit->velocity.z, 8000);
			EXPECT_FLOAT_EQ(hit->speed, 6400);
			EXPECT_FALSE(hit->flags & SHIP_ELECTRIFIED);
			continue;
		}
		switch (row.type) {
		case WEAPON_TYPE_MINE:
			EXPECT_FLOAT_EQ(hit->speed, row.who == CPU ? 800 : 6400);
			EXPECT_FLOAT_EQ(hit->velocity.z, row.who == CPU ? 8000 : 7000);
			break;
		case WEAPON_TYPE_MISSILE:
		case WEAPON_TYPE_ROCKET:
			if (row.who == CPU) {
				EXPECT_FLOAT_EQ(hit->speed, 200);
				EXPECT_FLOAT_EQ(hit->angular_velocity.z, 10 * PI);
				EXPECT_LE(fabsf(hit->extra_yaw), PI);
				EXPECT_FLOAT_EQ(hit->velocity.z, 8000);
			} else {
				EXPECT_FLOAT_EQ(hit->velocity.z, 2000);
				EXPECT_LE(fabsf(hit->angular_velocity.z), 0.1f);
				EXPECT_LE(fabsf(hit->extra_yaw), 0.1f);
				EXPECT_FLOAT_EQ(hit->speed, 6400);
			}
			break;
		case WEAPON_TYPE_EBOLT:
			EXPECT_TRUE(hit->flags & SHIP_ELECTRIFIED);
			EXPECT_FLOAT_EQ(hit->bolt_timer, 4.6666665f);
			EXPECT_FLOAT_EQ(hit->velocity.z, 8000);
			break;
		}
	}
}

TEST_F(Weapons, AShieldLastsItsTimeAndFollowsTheViewInTheSameFrame) {
	ship_t *ship = player();
	ship->weapon = WEAPON_TYPE_SHIELD;
	weapons_fire(ship, WEAPON_TYPE_SHIELD);
	EXPECT_TRUE(ship->flags & SHIP_SHIELD);
	EXPECT_EQ(ship->weapon, WEAPON_TYPE_NONE);
	weapons_update();
	weapon_t *w = &weapons[0];
	object_t *outer = w->model;
	EXPECT_FLOAT_EQ(w->position.z, ship->position.z);

	ship->flags |= SHIP_VIEW_INTERNAL;
	weapons_update();
	object_t *inner = w->model;
	EXPECT_NE(inner, outer);
	vec3_t above;
	ship_point_above(ship, &above);
	EXPECT_FLOAT_EQ(w->position.y, above.y);
	// The inner bubble is the outer one turned inside out.
	prm_primitive_t a = prm_primitive_get(outer->primitives), b = prm_primitive_get(inner->primitives);
	ASSERT_EQ(a.header.type, PRM_TYPE_G3);
	EXPECT_EQ(b.g3.coords[0], a.g3.coords[2]);
	EXPECT_EQ(b.g3.coords[2], a.g3.coords[0]);
	EXPECT_EQ(b.g3.coords[1], a.g3.coords[1]);

	// 6.6666665 s: up after 213 frames of 1/32 s, gone after 214.
	for (int i = 2; i < 213; i++) {
		weapons_update();
	}
	EXPECT_EQ(weapons_active, 1);
	EXPECT_TRUE(ship->flags & SHIP_SHIELD);
	weapons_update();
	EXPECT_EQ(weapons_active, 0);
	EXPECT_FALSE(ship->flags & SHIP_SHIELD);
}

TEST_F(Weapons, TheTurboPushesAlongTheNoseAndSoundsLowForThePlayer) {
	ship_t *ship = player();
	ship->velocity = vec3(10, 20, 30);
	weapons_fire(ship, WEAPON_TYPE_TURBO);
	EXPECT_NEAR(ship->velocity.x, 10 + ship->dir_forward.x * 39321, 0.05);
	EXPECT_NEAR(ship->velocity.z, 30 + ship->dir_forward.z * 39321, 0.05);
	EXPECT_EQ(weapons_active, 0);
	ASSERT_EQ(count_sound(SFX_MISSILE), 1);
	for (int i = 0; i < SFX_NODES_MAX; i++) {
		if (sfx_nodes[i].source.load() == SFX_MISSILE && (sfx_nodes[i].flags.load() & SFX_PLAYING)) {
			EXPECT_FLOAT_EQ(sfx_nodes[i].pitch.load(), 0.25f);
		}
	}
	pilot_sfx_setup();
	weapons_fire(rival(2), WEAPON_TYPE_TURBO);
	EXPECT_TRUE(sounds().empty());
}

TEST_F(Weapons, TurningInsideOutStopsAtTheFirstOtherPrimitive) {
	void *mark = mem_hunk_mark();
	object_t *o = object_of({PRM_TYPE_G3, PRM_TYPE_G4, PRM_TYPE_F3, PRM_TYPE_G3});
	weapon_model_turn_inside_out(o);
	prm_primitive_t g3 = primitive_at(o, 0), g4 = primitive_at(o, 1), after = primitive_at(o, 3);
	EXPECT_EQ(g3.g3.coords[0], 2);
	EXPECT_EQ(g3.g3.coords[1], 1);
	EXPECT_EQ(g3.g3.coords[2], 0);
	EXPECT_EQ(g4.g4.coords[0], 6);
	EXPECT_EQ(g4.g4.coords[1], 4);
	EXPECT_EQ(g4.g4.coords[2], 5);
	EXPECT_EQ(g4.g4.coords[3], 3);
	EXPECT_EQ(after.g3.coords[0], 9);
	EXPECT_EQ(after.g3.coords[2], 11);
	mem_hunk_release(mark);
}

TEST_F(Weapons, TheShieldShimmerColoursEachCornerByItsVertexIndex) {
	void *mark = mem_hunk_mark();
	object_t *o = object_of({PRM_TYPE_G3, PRM_TYPE_G4, PRM_TYPE_F3, PRM_TYPE_G3});
	weapon_shield_shimmer(o, 4.0f);  // s = 0.2
	prm_primitive_t g3 = primitive_at(o, 0), g4 = primitive_at(o, 1), after = primitive_at(o, 3);
	for (int k = 0; k < 3; k++) {
		uint8_t c = (uint8_t)(int)(sinf((float)k * 0.2f) * 127 + 128);
		EXPECT_EQ(g3.g3.color[k].r, c) << k;
		EXPECT_EQ(g3.g3.color[k].g, c) << k;
		EXPECT_EQ(g3.g3.color[k].b, 255);
		EXPECT_EQ(g3.g3.color[k].a, 48);
	}
	for (int k = 0; k < 4; k++) {
		uint8_t c = (uint8_t)(int)(sinf((float)(3 + k) * 0.2f) * 127 + 128);
		EXPECT_EQ(g4.g4.color[k].r, c) << k;
		EXPECT_EQ(g4.g4.color[k].a, 48);
	}
	EXPECT_EQ(after.g3.color[0].r, 100);
	EXPECT_EQ(after.g3.color[0].a, 255);
	mem_hunk_release(mark);
}

// Mine slot 0 at a whole second plus a quarter sits on the pulse's peak,
// where sin x 128 + 128 reaches 256.
TEST_F(Weapons, TheMinePulseStaysBrightAtItsPeakAndLeavesAlphaAlone) {
	weapon_game_time_set(floor(system_time()) + 1.25);
	struct {
		int32_t slot;
		int p;
	} rows[] = {
		{0, 255},
		{1, (int)(float)(cos(0.66) * 128 + 128)},
		{5, (int)(float)(sin(M_PI / 2 + 5 * 0.66) * 128 + 128)},
	};
	weapons_fire(player(), WEAPON_TYPE_MINE);
	object_t *mine = nullptr;
	for (int i = 0; i < 20; i++) {
		weapons_update();
	}
	mine = weapons[0].model;
	ASSERT_NE(mine, nullptr);
	prm_primitive_t ninth = primitive_at(mine, 8);
	for (auto &row : rows) {
		weapon_mine_pulse(row.slot);
		for (int k = 0; k < 8; k++) {
			prm_primitive_t prm = primitive_at(mine, k);
			ASSERT_EQ(prm.header.type, PRM_TYPE_GT3);
			EXPECT_EQ(prm.gt3.color[0].r, 230);
			EXPECT_EQ(prm.gt3.color[0].g, 0);
			EXPECT_EQ(prm.gt3.color[1].r, row.p) << row.slot;
			EXPECT_EQ(prm.gt3.color[2].r, row.p) << row.slot;
			EXPECT_EQ(prm.gt3.color[2].g, 64);
			EXPECT_EQ(prm.gt3.color[2].a, 255);
		}
	}
	// At most eight: the ninth, a spike, keeps its colours.
	prm_primitive_t ninth_after = primitive_at(mine, 8);
	EXPECT_EQ(memcmp(&ninth, &ninth_after, sizeof(prm_gt3_t)), 0);
}

// In front of a camera looking along +z: the missile in flight with its
// smoke, a rocket, the electro bolt and three mines.
TEST_F(Weapons, WeaponsInFlightLookTheirPart) {
	ship_t *ship = player();
	render_frame_begin();
	render_view_3d(vec3(0, -250, -200), vec3(0, 0, 0));

	weapons_fire(ship, WEAPON_TYPE_MISSILE);
	weapon_t *missile = last();
	missile->position = vec3(-330, -330, 700);
	missile->angles = vec3(0, -PI / 2 + 0.6f, 0);
	for (int i = 1; i < 14; i++) {
		vec3_t back = vec3_mulf(pilot_forward(missile->angles), -55.0f * (float)i);
		particles_spawn(vec3_add(missile->position, back), 2, vec3(0, 0, 0), 128);
	}
	weapons_fire(ship, WEAPON_TYPE_ROCKET);
	last()->position = vec3(330, -360, 750);
	last()->angles = vec3(0, PI / 2 + 0.5f, 0);
	weapons_fire(ship, WEAPON_TYPE_EBOLT);
	last()->position = vec3(0, -470, 850);
	last()->angles = vec3(0, 0.5f, 0);
	for (int i = 0; i < 3; i++) {
		weapon_t *m = weapon_alloc(ship, WEAPON_TYPE_MINE);
		m->timer = 0;
		weapon_update_mine_delay(m);
		m->position = vec3(-330 + 330 * (float)i, -110, 620);
	}
	int32_t count = weapons_active;
	weapon_draw_floor(0, 4000, rgba(40, 44, 52, 255));
	weapons_draw();
	particles_draw();
	render_flush();
	std::vector<uint8_t> shot = weapon_screenshot("weapons_in_flight");
	EXPECT_EQ(weapons_active, count);
	// Something bright in each third of the picture: missile, bolt, rocket.
	EXPECT_GT(weapon_pixels_lit(shot, 0, 0, WEAPON_SCREEN_W / 3, WEAPON_SCREEN_H / 2, 150), 200);
	EXPECT_GT(weapon_pixels_lit(shot, WEAPON_SCREEN_W / 3, 0, 2 * WEAPON_SCREEN_W / 3, WEAPON_SCREEN_H / 2, 150), 200);
	EXPECT_GT(weapon_pixels_lit(shot, 2 * WEAPON_SCREEN_W / 3, 0, WEAPON_SCREEN_W, WEAPON_SCREEN_H / 2, 150), 200);
}

// The shield's bubble round a ship, seen from behind and above, and from
// the cockpit.
TEST_F(Weapons, AShieldIsABubbleRoundTheShip) {
	ship_t *ship = player();
	ship->position = vec3(0, -200, 0);
	ship->angles = vec3(0, 0.5f, 0);
	ship->dir_up = vec3(0, -1, 0);
	weapons_fire(ship, WEAPON_TYPE_SHIELD);
	weapons_update();

	render_frame_begin();
	render_view_3d(vec3(-420, -650, -950), vec3(-0.45f, -0.4f, 0));
	weapon_draw_floor(0, 6000, rgba(60, 64, 72, 255));
	mat4_t m = mat4_identity();
	mat4_position(&m, ship->position);
	mat4_rotation_ypr(&m, ship->angles);
	object_render(weapon_ship_models, &m);
	render_flush();
	std::vector<uint8_t> bare = weapon_screenshot("weapon_shield_off");
	weapons_draw();
	render_flush();
	std::vector<uint8_t> shielded = weapon_screenshot("weapon_shield");
	// The bubble lightens and tints a broad area round the ship.
	int changed = 0;
	for (size_t i = 0; i < bare.size(); i += 4) {
		changed += shielded[i + 2] > bare[i + 2] + 8;
	}
	EXPECT_GT(changed, WEAPON_SCREEN_W * WEAPON_SCREEN_H / 20);

	// From the cockpit the inner bubble is seen from inside.
	ship->flags |= SHIP_VIEW_INTERNAL;
	weapons_update();
	vec3_t eye;
	ship_point_above(ship, &eye);
	render_frame_begin();
	render_view_3d(eye, ship->angles);
	weapon_draw_floor(0, 6000, rgba(60, 64, 72, 255));
	render_flush();
	bare = weapon_screenshot("weapon_shield_cockpit_off");
	weapons_draw();
	render_flush();
	shielded = weapon_screenshot("weapon_shield_cockpit");
	changed = 0;
	for (size_t i = 0; i < bare.size(); i += 4) {
		changed += shielded[i + 2] > bare[i + 2] + 8;
	}
	EXPECT_GT(changed, WEAPON_SCREEN_W * WEAPON_SCREEN_H / 2);
}
