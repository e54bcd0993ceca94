// The ships: loading and its refusals, the start grid, the common frame
// with lap counting and race order, the engine plumes, the wall and
// ship-against-ship collisions. Tracks are rings built in memory; models
// are built in memory or written with the PRM writer.

#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <GL/glew.h>
#include <filesystem>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "korvane/camera.h"
#include "korvane/content.h"
#include "korvane/game_state.h"
#include "korvane/object.h"
#include "korvane/particle.h"
#include "korvane/race.h"
#include "korvane/save.h"
#include "korvane/ship.h"
#include "korvane/ship_ai.h"
#include "korvane/shake.h"
#include "korvane/ship_player.h"
#include "korvane/track.h"
#include "korvane/weapon.h"
#include "platform.h"
#include "port/launcher.h"
#include "render.h"
#include "ship_pilot_fixture.h"
#include "tests_common.h"
#include "utils.h"
#include "writers/writers.h"

static void pilot_still(ship_t *ship) {
	(void)ship;
}

// A model in memory: vertices and packed primitive records.
typedef struct {
	object_t object;
	std::vector<vec3_t> vertices;
	std::vector<uint8_t> primitives;
} test_model_t;

static void model_add(test_model_t *m, const prm_primitive_t &prm) {
	size_t at = m->primitives.size();
	m->primitives.resize(at + prm_primitive_size(prm.header.type));
	prm_primitive_set(&m->primitives[at], &prm);
	m->object.primitives_len++;
}

static void model_finish(test_model_t *m) {
	m->object.vertices = m->vertices.data();
	m->object.vertices_len = (int16_t)m->vertices.size();
	m->object.primitives = m->primitives.data();
}

static prm_primitive_t prim_tri(uint16_t type, uint16_t flags, uint16_t a, uint16_t b, uint16_t c) {
	prm_primitive_t p = {};
	p.header.type = type;
	p.header.flags = flags;
	uint16_t *coords = type == PRM_TYPE_FT3 ? p.ft3.coords : type == PRM_TYPE_GT3 ? p.gt3.coords
		: type == PRM_TYPE_G3 ? p.g3.coords : p.f3.coords;
	coords[0] = a;
	coords[1] = b;
	coords[2] = c;
	return p;
}

// The collision hull of the generated ships: a double pyramid whose first
// four vertices are the nose, the rear corners and the top.
static void hull_build(test_model_t *m) {
	*m = test_model_t{};
	m->vertices = {vec3(0, 0, 500), vec3(-240, 0, -300), vec3(240, 0, -300), vec3(0, -110, -100), vec3(0, 50, -100)};
	static const uint16_t faces[6][3] = {{0, 1, 3}, {0, 3, 2}, {1, 2, 3}, {0, 1, 4}, {0, 4, 2}, {1, 2, 4}};
	for (const uint16_t *f : faces) {
		model_add(m, prim_tri(PRM_TYPE_F3, 0, f[0], f[1], f[2]));
	}
	model_finish(m);
}

// A single race of the slower class on the circuit, flown by the pilot.
static void single_race_set(int32_t circuit, int32_t pilot) {
	game_state.race_class = RACE_CLASS_ZENTAR;
	game_state.race_type = RACE_TYPE_SINGLE;
	game_state.circuit = circuit;
	game_state.pilot = pilot;
	game_sequel_levels = 0;
}

// A ring of 40 sections of about 3140 units with the game state of a single
// race of the slower class on the second circuit: start offset 16, so the
// start line lies between sections 16 and 17.
class ShipRing : public testing::Test {
protected:
	pilot_ring_t ring;
	test_model_t hull;

	static void SetUpTestSuite() {
		// The race-end page that the player's last lap opens.
		test_ingame_menu_without_portrait();
	}
	void SetUp() override {
		pilot_ring_build(&ring, 40, 20000, 1200);
		pilot_sfx_setup();
		pilot_tick(1.0 / 30.0);
		launcher_enhanced = 0;
		launcher_cockpit = 0;
		single_race_set(1, 0);
		game_state.camera.update_func = NULL;
		hull_build(&hull);
		for (int i = 0; i < GAME_PILOTS_MAX; i++) {
			game_state.race_ranks[i].pilot = (uint16_t)i;
			game_state.race_ranks[i].points = 0;
			for (int lap = 0; lap < GAME_LAPS; lap++) {
				game_state.lap_times[i][lap] = -7;
			}
			ship_t *ship = &game_state.ships[i];
			pilot_ship_place(ship, i, &ring.sections[(i * 5) % 40], i % 2);
			ship->update_func = pilot_still;
			ship->collision_model = &hull.object;
			ship->model = NULL;
			ship->race_position = i + 1;
		}
	}
	void TearDown() override {
		launcher_enhanced = 1;
		launcher_audio_core = 0;
	}

	track_section_t *section(int i) { return &ring.sections[((i % 40) + 40) % 40]; }

	// Along the ring's direction at the section's centre.
	vec3_t along(int i) {
		return vec3_normalize(vec3_sub(section(i)->next->center, section(i)->prev->center));
	}

	// Puts the ship above the centre of section i and runs its frame.
	void fly_over(ship_t *ship, int i) {
		ship->position = vec3_add(section(i)->center, vec3(0, -200, 0));
		ship->update_func = pilot_still;
		pilot_tick(1.0 / 30.0);
		ship_update(ship);
	}
	// Flies from the ship's section forward (or back) to section i, one
	// section a frame.
	void fly_to(ship_t *ship, int i, int step = 1) {
		int at = ship->section->num;
		while (at != ((i % 40) + 40) % 40) {
			at = ((at + step) % 40 + 40) % 40;
			fly_over(ship, at);
		}
	}
	// Whether the race ended since the last look.
	bool race_ended(void) {
		bool ended = game_state.camera.update_func != NULL;
		game_state.camera.update_func = NULL;
		return ended;
	}
};

// Grid ------------------------------------------------------------------------

static int place_of(int pilot) {
	return game_state.ships[pilot].race_position;
}

static std::vector<int> grid_order(void) {
	std::vector<int> order(8);
	for (int i = 0; i < 8; i++) {
		order[place_of(i) - 1] = i;
	}
	return order;
}

TEST_F(ShipRing, GridShuffleLeavesThePlayerLastAndReachesEveryPlace) {
	game_state.pilot = 3;
	int counts[8][8] = {};
	const int runs = 1400;
	for (int seed = 1; seed <= runs; seed++) {
		srand((unsigned)seed);
		ships_place_on_grid(&ring.sections[0]);
		std::vector<int> order = grid_order();
		ASSERT_EQ(order[7], 3) << "seed " << seed;
		ASSERT_EQ(std::set<int>(order.begin(), order.end()).size(), 8u);
		for (int p = 0; p < 8; p++) {
			counts[order[p]][p]++;
		}
	}
	// Every other pilot starts from every place 1..7 about equally often.
	for (int pilot = 0; pilot < 8; pilot++) {
		if (pilot == 3) {
			continue;
		}
		for (int p = 0; p < 7; p++) {
			EXPECT_GT(counts[pilot][p], runs / 7 * 0.7) << "pilot " << pilot << " place " << p + 1;
			EXPECT_LT(counts[pilot][p], runs / 7 * 1.3) << "pilot " << pilot << " place " << p + 1;
		}
	}
}

TEST_F(ShipRing, GridOfAChampionshipFollowsTheRanksFromItsSecondCircuit) {
	static const int ranks[8] = {5, 2, 7, 0, 1, 6, 4, 3};
	game_state.race_type = RACE_TYPE_CHAMPIONSHIP;
	game_state.pilot = 3;
	for (int i = 0; i < 8; i++) {
		game_state.championship_ranks[i].pilot = (uint16_t)ranks[i];
	}
	std::set<int> pole, fifth;
	for (int seed = 1; seed <= 200; seed++) {
		srand((unsigned)seed);
		ships_place_on_grid(&ring.sections[0]);
		std::vector<int> order = grid_order();
		EXPECT_TRUE(order[0] == 5 || order[0] == 2);
		EXPECT_TRUE(order[1] == 5 || order[1] == 2);
		EXPECT_EQ(order[2], 7);
		EXPECT_EQ(order[3], 0);
		EXPECT_EQ(std::set<int>(order.begin() + 4, order.begin() + 7), (std::set<int>{1, 6, 4}));
		EXPECT_EQ(order[7], 3);
		pole.insert(order[0]);
		fifth.insert(order[4]);
	}
	EXPECT_EQ(pole.size(), 2u);
	EXPECT_EQ(fifth.size(), 3u);

	// The championship leader is the player: it still starts last, and the
	// pilots behind its place move up.
	static const int led[8] = {3, 5, 2, 7, 0, 1, 6, 4};
	for (int i = 0; i < 8; i++) {
		game_state.championship_ranks[i].pilot = (uint16_t)led[i];
	}
	for (int seed = 1; seed <= 50; seed++) {
		srand((unsigned)seed);
		ships_place_on_grid(&ring.sections[0]);
		std::vector<int> order = grid_order();
		EXPECT_EQ(order[0], 5);
		EXPECT_EQ(order[1], 2);
		EXPECT_EQ(order[2], 7);
		EXPECT_EQ(std::set<int>(order.begin() + 3, order.begin() + 6), (std::set<int>{0, 1, 6}));
		EXPECT_EQ(order[6], 4);
		EXPECT_EQ(order[7], 3);
	}

	// The first circuit of a championship is shuffled.
	game_state.circuit = 0;
	std::set<std::vector<int>> orders;
	for (int seed = 1; seed <= 20; seed++) {
		srand((unsigned)seed);
		ships_place_on_grid(&ring.sections[0]);
		orders.insert(grid_order());
		EXPECT_EQ(grid_order()[7], 3);
	}
	EXPECT_GT(orders.size(), 10u);
}

TEST_F(ShipRing, GridPlacesStandOnTheirFaces200AboveTheRoad) {
	static const int steps[8] = {11, 9, 8, 6, 5, 3, 2, 0};
	struct {
		int32_t circuit;
		int32_t race_class;
		uint8_t sequel;
		int start;       // S: sections after the first
		int start_line;  // the number after which the line lies
		float pole_timer;
	} cases[] = {
		{0, RACE_CLASS_ZENTAR, 0, 12, 27, 40.0f},
		{0, RACE_CLASS_KALDRA, 0, 12, 27, 29.2f},
		{1, RACE_CLASS_ZENTAR, 0, 1, 16, 6 * (6 * 8 + 10) / 30.0f},
		// The second set's eighth circuit has a grid of its own.
		{7, RACE_CLASS_ZENTAR, 1, 1, 16, 6 * (6 * 20 + 40) / 30.0f},
		{7, RACE_CLASS_KALDRA, 1, 1, 16, 6 * (6 * 11 + 30) / 30.0f},
	};
	for (const auto &c : cases) {
		game_state.circuit = c.circuit;
		game_state.race_class = c.race_class;
		game_sequel_levels = c.sequel;
		srand(9);
		ships_place_on_grid(&ring.sections[0]);
		EXPECT_EQ(ship_start_line(), c.start_line);
		for (int pilot = 0; pilot < 8; pilot++) {
			ship_t *ship = &game_state.ships[pilot];
			int p = ship->race_position;
			SCOPED_TRACE(testing::Message() << "circuit " << c.circuit << " class " << c.race_class << " place " << p);
			track_section_t *s = &ring.sections[c.start + steps[p - 1]];
			EXPECT_EQ(ship->section, s);
			EXPECT_EQ(ship->prev_section, s);
			EXPECT_EQ(ship->section_num, s->num);
			EXPECT_EQ(ship->progress, s->num);
			// Odd places on the second road face, even ones on the first.
			track_face_t *face = &ring.faces[s->face_start + (p % 2 ? 2 : 1)];
			vec3_t mid = vec3_mulf(vec3_add(face->tris[0].vertices[0].pos, face->tris[0].vertices[2].pos), 0.5f);
			EXPECT_NEAR(ship->position.x, mid.x, 0.01);
			EXPECT_NEAR(ship->position.y, -200, 0.001);
			EXPECT_NEAR(ship->position.z, mid.z, 0.01);
			vec3_t to_next = vec3_normalize(vec3_sub(s->next->center, s->center));
			vec3_t fwd = pilot_forward(ship->angles);
			EXPECT_NEAR(vec3_dot(fwd, to_next), 1, 1e-5);
			EXPECT_EQ(ship->angles.x, 0);
			EXPECT_EQ(ship->angles.z, 0);
			if (p == 1) {
				EXPECT_NEAR(ship->catch_up_timer, c.pole_timer, 1e-4);
			}
		}
	}
	game_sequel_levels = 0;
}

TEST_F(ShipRing, GridCatchUpTimersAndPilotValues) {
	game_state.circuit = 0;  // spacing 80, growth 20 in the slower class
	game_state.pilot = 5;
	srand(3);
	ships_place_on_grid(&ring.sections[0]);
	static const float timers[8] = {40, 30, 21.333334f, 14, 8, 3.3333333f, 0, -2};
	for (int pilot = 0; pilot < 8; pilot++) {
		ship_t *ship = &game_state.ships[pilot];
		int p = ship->race_position;
		SCOPED_TRACE(testing::Message() << "pilot " << pilot << " place " << p);
		EXPECT_NEAR(ship->catch_up_timer, timers[p - 1], 1e-4);
		const team_attributes_t *team = &content_teams[pilot / 2].attributes[0];
		EXPECT_EQ(ship->mass, team->mass);
		EXPECT_EQ(ship->thrust_max, team->thrust_max);
		EXPECT_EQ(ship->drag, team->drag);
		EXPECT_EQ(ship->turn_rate, team->turn_rate);
		EXPECT_EQ(ship->yaw_rate_max, team->yaw_rate_max);
		EXPECT_EQ(ship->skid, team->skid);
		EXPECT_EQ(ship->flags, (uint32_t)(SHIP_SHADOW | SHIP_RACING | SHIP_FACING_FORWARD));
		EXPECT_EQ(ship->lap, -1);
		EXPECT_EQ(ship->best_lap_reached, -1);
		EXPECT_FLOAT_EQ(ship->state_timer, 6.6666665f);
		if (pilot == 5) {
			EXPECT_EQ(p, 8);
			EXPECT_EQ(ship->update_func, ship_pilot_init);
			EXPECT_EQ(ship->pilot_target_speed, 2900);
			EXPECT_EQ(ship->pilot_acceleration, 46);
			EXPECT_EQ(ship->pilot_weapon_flag, 0);
		}
		else {
			const ai_setting_t *ai = &content_ai_settings[0][7 - p];
			EXPECT_EQ(ship->update_func, ship_cpu_init);
			EXPECT_EQ(ship->pilot_target_speed, ai->target_speed);
			EXPECT_EQ(ship->pilot_acceleration, ai->acceleration);
			EXPECT_EQ(ship->pilot_weapon_flag, ai->weapon_flag);
		}
	}
}

// Laps ------------------------------------------------------------------------

TEST_F(ShipRing, LapsCountAtTheLineAndARockingShipEndsTheRaceOnce) {
	ship_t *ship = &game_state.ships[0];
	pilot_ship_place(ship, 0, section(14), 0);
	fly_to(ship, 16);
	ship->lap_time = 5;
	fly_to(ship, 17);
	// The first crossing starts lap 1 and times nothing.
	EXPECT_EQ(ship->lap, 0);
	EXPECT_EQ(ship->best_lap_reached, 0);
	EXPECT_EQ(ship->lap_time, 0);
	EXPECT_EQ(game_state.lap_times[0][0], -7);

	fly_to(ship, 16, -1);
	EXPECT_EQ(ship->lap, -1);
	fly_to(ship, 17);
	EXPECT_EQ(ship->lap, 0);
	EXPECT_NEAR(ship->lap_time, 2 / 30.0, 1e-5) << "a repeated crossing keeps the lap's time running";
	EXPECT_EQ(game_state.lap_times[0][0], -7);

	// Three laps of 40 frames; the third ends the race.
	for (int lap = 1; lap <= 3; lap++) {
		fly_to(ship, 16);
		EXPECT_FALSE(race_ended());
		fly_to(ship, 17);
		EXPECT_EQ(ship->lap, lap);
		EXPECT_NEAR(game_state.lap_times[0][lap - 1], lap == 1 ? 42 / 30.0 : 40 / 30.0, 1e-4);
		EXPECT_EQ(race_ended(), lap == 3);
	}
	for (int rock = 0; rock < 3; rock++) {
		fly_to(ship, 16, -1);
		EXPECT_EQ(ship->lap, 2);
		fly_to(ship, 17);
		EXPECT_EQ(ship->lap, 3);
		EXPECT_FALSE(race_ended());
	}
	EXPECT_EQ(ship->best_lap_reached, 3);
}

TEST_F(ShipRing, ComputerShipsCountLapsWithoutEndingTheRace) {
	ship_t *ship = &game_state.ships[4];
	pilot_ship_place(ship, 4, section(15), 0);
	for (int lap = 0; lap <= 4; lap++) {
		fly_to(ship, 16);
		fly_to(ship, 17);
		EXPECT_EQ(ship->lap, lap);
	}
	EXPECT_FALSE(race_ended());
	EXPECT_GT(game_state.lap_times[4][2], 1.0f);
}

TEST_F(ShipRing, TimeTrialLapsGiveATurboAndOnlyThePlayerFlies) {
	game_state.race_type = RACE_TYPE_TIME_TRIAL;
	ship_t *ship = &game_state.ships[0];
	pilot_ship_place(ship, 0, section(15), 0);
	ship->update_func = pilot_still;
	ship->weapon = 0;
	for (int lap = 0; lap < 2; lap++) {
		while (ship->section->num != 17) {
			ship->position = vec3_add(ship->section->next->center, vec3(0, -200, 0));
			pilot_tick(1.0 / 30.0);
			ships_update();
		}
		EXPECT_EQ(ship->weapon, WEAPON_TYPE_TURBO);
		ship->weapon = 0;
		fly_to(ship, 15);
	}
	// The other ships were never updated.
	for (int i = 1; i < 8; i++) {
		EXPECT_EQ(game_state.ships[i].impact_timer, 0) << i;
	}
}

TEST(ShipProgress, CountsSectionsFromTheLine) {
	pilot_ring_t ring;
	pilot_ring_build(&ring, 300, 200000, 1200);
	pilot_tick(1.0 / 30.0);
	game_state.circuit = 0;  // start offset 27
	game_state.race_class = 0;
	game_state.race_type = RACE_TYPE_SINGLE;
	game_state.pilot = 1;
	ship_t *ship = &game_state.ships[0];
	struct {
		int section;
		int lap;
		int progress;
	} cases[] = {{28, 0, 0}, {27, 0, 299}, {29, 0, 1}, {0, 0, 272}, {28, 2, 600}, {27, -1, -1}};
	for (const auto &c : cases) {
		pilot_ship_place(ship, 0, &ring.sections[c.section], 0);
		ship->update_func = pilot_still;
		ship->lap = c.lap;
		ship_update(ship);
		EXPECT_EQ(ship->progress, c.progress) << "section " << c.section << " lap " << c.lap;
	}
}

// Race order ------------------------------------------------------------------

TEST_F(ShipRing, RaceOrderByProgressWithTheProjectionTieBreak) {
	struct {
		int section;
		int lap;
		float along;
		float height;
	} ships[8] = {
		{20, 0, 0, -200},      // progress 3
		{30, 1, 0, -200},      // 53
		{25, 0, -1000, -200},  // 8, behind pilot 5 on the same section
		{10, 0, 0, -200},      // 33, level with pilot 6
		{18, 2, 0, -200},      // 81
		{25, 0, 1000, -200},   // 8
		{10, 0, 0, -2200},     // 33
		{17, -1, 0, -200},     // -40
	};
	struct {
		int ranks[8];
		int expected[8];
	} cases[] = {
		{{0, 1, 2, 3, 4, 5, 6, 7}, {4, 1, 3, 6, 5, 2, 0, 7}},
		// Equal keys keep their order.
		{{7, 6, 5, 4, 3, 2, 1, 0}, {4, 1, 6, 3, 5, 2, 0, 7}},
	};
	for (const auto &c : cases) {
		for (int i = 0; i < 8; i++) {
			ship_t *ship = &game_state.ships[i];
			pilot_ship_place(ship, i, section(ships[i].section), 0);
			ship->update_func = pilot_still;
			ship->collision_model = &hull.object;
			ship->lap = ships[i].lap;
			ship->position = vec3_add(vec3_add(section(ships[i].section)->center, vec3_mulf(along(ships[i].section), ships[i].along)),
				vec3(0, ships[i].height, 0));
			game_state.race_ranks[i].pilot = (uint16_t)c.ranks[i];
			game_state.race_ranks[i].points = (uint16_t)(100 + c.ranks[i]);
		}
		ships_update();
		for (int k = 0; k < 8; k++) {
			EXPECT_EQ(game_state.race_ranks[k].pilot, c.expected[k]) << "place " << k + 1;
			EXPECT_EQ(game_state.race_ranks[k].points, 100 + c.expected[k]) << "points move with their pilot";
			EXPECT_EQ(game_state.ships[c.expected[k]].race_position, k + 1);
		}
	}

	// Without the player's SHIP_RACING the order stays as it is.
	game_state.ships[0].flags &= ~SHIP_RACING;
	game_state.ships[7].lap = 5;
	ships_update();
	EXPECT_EQ(game_state.race_ranks[7].pilot, 7);
	EXPECT_EQ(game_state.ships[7].race_position, 8);
}

// Pads and plumes --------------------------------------------------------------

TEST_F(ShipRing, PadsArmTheShipThatTakesThem) {
	struct {
		int pilot;
		uint32_t flags;
		uint8_t held;
		int weapon_class;  // 0: a mine, no draw
		bool taken;
	} cases[] = {
		{0, 0, 0, WEAPON_CLASS_ANY, true},
		{0, SHIP_SHIELD, 0, WEAPON_CLASS_SHIELDED, true},
		{3, 0, 0, 0, true},
		{0, 0, WEAPON_TYPE_ROCKET, -1, false},
	};
	for (const auto &c : cases) {
		pilot_sfx_setup();
		ship_t *ship = &game_state.ships[c.pilot];
		pilot_ship_place(ship, c.pilot, section(5), 0);
		ship->update_func = pilot_still;
		ship->flags |= c.flags;
		ship->weapon = c.held;
		// The pad under the ship: over the first road face.
		ship->position = vec3_add(vec3_mulf(vec3_add(section(5)->center, pilot_ring_road(&ring, 5, 0)->tris[0].vertices[1].pos), 0.5f),
			vec3(0, -200, 0));
		track_face_t *pad = pilot_ring_road(&ring, 5, 0);
		pad->flags = FACE_TRACK | FACE_WEAPON_PAD_A | FACE_PAD_ACTIVE;
		int32_t expected = c.weapon_class > 0 ? (srand(11), weapon_random_pick(c.weapon_class)) : c.weapon_class == 0 ? 1 : c.held;
		srand(11);
		ship_update(ship);
		EXPECT_TRUE(ship->flags & SHIP_FIRST_HALF);
		EXPECT_EQ(ship->weapon, expected) << "pilot " << c.pilot;
		EXPECT_EQ((pad->flags & FACE_PAD_TAKEN) != 0, c.taken);
		std::vector<uint32_t> played = pilot_sounds_played();
		EXPECT_EQ(std::count(played.begin(), played.end(), 14u), c.taken && c.pilot == 0 ? 1 : 0);
		pad->flags = FACE_TRACK;
	}
}

// A fan of n exhaust triangles around vertex 0 (vertices 1..n on a ring),
// plus an untextured hull triangle.
static void plume_model(test_model_t *m, int n, uint16_t type = PRM_TYPE_FT3) {
	*m = test_model_t{};
	m->vertices.push_back(vec3(0, -10, -310));
	for (int i = 0; i < n; i++) {
		float a = TWO_PI * i / n;
		m->vertices.push_back(vec3(40 * cosf(a), -10 + 40 * sinf(a), -302));
	}
	m->vertices.push_back(vec3(0, 0, 500));
	model_add(m, prim_tri(PRM_TYPE_F3, 0, 1, 2, (uint16_t)(n + 1)));
	for (int i = 0; i < n; i++) {
		model_add(m, prim_tri(type, 0x2, (uint16_t)(1 + i), (uint16_t)(1 + (i + 1) % n), 0));
	}
	model_finish(m);
}

TEST(ShipExhaust, TipsAreCornersOfFourPlumeTriangles) {
	struct {
		int fan;
		uint16_t type;
		bool tip;
	} cases[] = {{4, PRM_TYPE_FT3, true}, {3, PRM_TYPE_FT3, false}, {6, PRM_TYPE_GT3, true}};
	for (const auto &c : cases) {
		test_model_t m = {};
		plume_model(&m, c.fan, c.type);
		ship_t ship = {};
		ship.model = &m.object;
		ship_find_exhaust(&ship);
		if (c.tip) {
			EXPECT_EQ(ship.exhaust[0].vertex, &m.vertices[0]);
			EXPECT_EQ(ship.exhaust[0].saved.z, -310);
		}
		else {
			EXPECT_EQ(ship.exhaust[0].vertex, nullptr);
		}
		EXPECT_EQ(ship.exhaust[1].vertex, nullptr);
		EXPECT_EQ(ship.exhaust[2].vertex, nullptr);
		// Every plume triangle is marked and tinted; the hull is left alone.
		uint8_t *p = m.object.primitives;
		for (int i = 0; i < m.object.primitives_len; i++) {
			prm_primitive_t prm = prm_primitive_get(p);
			if (i == 0) {
				EXPECT_EQ(prm.header.flags, 0);
			}
			else if (prm.header.type == PRM_TYPE_FT3) {
				EXPECT_EQ(prm.ft3.flags, 0x6);
				EXPECT_EQ(prm.ft3.color.r, 180);
				EXPECT_EQ(prm.ft3.color.g, 97);
				EXPECT_EQ(prm.ft3.color.b, 120);
				EXPECT_EQ(prm.ft3.color.a, 140);
			}
			else {
				EXPECT_EQ(prm.gt3.flags, 0x6);
				for (int k = 0; k < 3; k++) {
					EXPECT_EQ(prm.gt3.color[k].a, 140);
					EXPECT_EQ(prm.gt3.color[k].r, 180);
				}
			}
			p += prm_primitive_size(prm.header.type);
		}
	}
}

TEST(ShipExhaust, TheCollectionStopsAtItsCapacity) {
	// 22 plume triangles with corners of their own fill the 64 entries;
	// the fan of four after them finds no room.
	test_model_t m = {};
	for (int i = 0; i < 22 * 3; i++) {
		m.vertices.push_back(vec3((float)i, 0, 0));
	}
	for (int i = 0; i < 22; i++) {
		model_add(&m, prim_tri(PRM_TYPE_FT3, 0x2, (uint16_t)(3 * i), (uint16_t)(3 * i + 1), (uint16_t)(3 * i + 2)));
	}
	uint16_t tip = (uint16_t)m.vertices.size();
	for (int i = 0; i < 5; i++) {
		m.vertices.push_back(vec3(0, 0, -300));
	}
	for (int i = 0; i < 4; i++) {
		model_add(&m, prim_tri(PRM_TYPE_FT3, 0x2, tip, (uint16_t)(tip + 1 + i), (uint16_t)(tip + 1 + (i + 1) % 4)));
	}
	model_finish(&m);
	ship_t ship = {};
	ship.model = &m.object;
	ship_find_exhaust(&ship);
	for (int k = 0; k < 3; k++) {
		EXPECT_EQ(ship.exhaust[k].vertex, nullptr);
	}
	prm_primitive_t last = prm_primitive_get(m.object.primitives + 25 * sizeof(prm_ft3_t));
	EXPECT_EQ(last.ft3.color.a, 140) << "triangles past the capacity are still tinted";
}

TEST(ShipExhaustDeathTest, MarkedPolygonsOfOtherTypesAndBadTypesStopTheGame) {
	struct {
		uint16_t type;
		uint16_t flags;
		const char *message;
	} cases[] = {
		{PRM_TYPE_F3, 0x2, "Abort at \"src/korvane/ship\" line 305: F3 ::SE marked polys should be ft3's"},
		{PRM_TYPE_F4, 0x2, "line 312: F4 ::SE marked polys should be ft3's"},
		{PRM_TYPE_FT4, 0x2, "line 334: FT4 ::SE marked polys should be ft3's"},
		{PRM_TYPE_G3, 0x2, "line 341: G3 ::SE marked polys should be ft3's"},
		{PRM_TYPE_G4, 0x2, "line 348: G4 ::SE marked polys should be ft3's"},
		{PRM_TYPE_GT4, 0x2, "line 372: GT4 ::SE marked polys should be ft3's"},
		{PRM_TYPE_SPRITE_TOP, 0, "line 378: cone.c::InitCone:Bad primitive type a"},
		{PRM_TYPE_NGT4, 0x2, "line 378: cone.c::InitCone:Bad primitive type 13"},
	};
	for (const auto &c : cases) {
		test_model_t m = {};
		m.vertices = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0), vec3(1, 1, 0)};
		prm_primitive_t p = {};
		p.header.type = c.type;
		p.header.flags = c.flags;
		model_add(&m, p);
		model_finish(&m);
		ship_t ship = {};
		ship.model = &m.object;
		EXPECT_EXIT(ship_find_exhaust(&ship), testing::ExitedWithCode(1), c.message);
	}
	// Type 0 cannot be packed as a record; the walk meets it first.
	test_model_t zero = {};
	zero.primitives.assign(16, 0);
	zero.object.primitives_len = 1;
	model_finish(&zero);
	ship_t ship = {};
	ship.model = &zero.object;
	EXPECT_EXIT(ship_find_exhaust(&ship), testing::ExitedWithCode(1), "line 378: cone.c::InitCone:Bad primitive type 0");
}

TEST_F(ShipRing, PlumesStretchAndShakeAndComeBackAtRest) {
	test_model_t m = {};
	plume_model(&m, 4);
	struct {
		int pilot;
		float thrust;
		float speed;
		int length;
	} cases[] = {{3, 1800, 2560, 150}, {0, 1800, 2560, 122}, {0, 0, 0, 0}};
	for (const auto &c : cases) {
		ship_t *ship = &game_state.ships[c.pilot];
		pilot_ship_place(ship, c.pilot, section(5), 0);
		ship->update_func = pilot_still;
		ship->model = &m.object;
		ship_find_exhaust(ship);
		ship->thrust_mag = c.thrust;
		ship->speed = c.speed;
		for (unsigned seed = 1; seed <= 5; seed++) {
			srand(seed);
			int a = random_int(-16383, 16383), b = random_int(-16383, 16383), d = random_int(-16383, 16383);
			srand(seed);
			ship_update(ship);
			vec3_t *tip = ship->exhaust[0].vertex;
			EXPECT_EQ(tip->z, -310 - c.length + (a >> 9)) << "pilot " << c.pilot;
			EXPECT_EQ(tip->x, (float)(b >> 11));
			EXPECT_EQ(tip->y, -10 + (float)(d >> 11));
		}
		ships_clear_exhausts();
		EXPECT_EQ(m.vertices[0].z, -310);
		EXPECT_EQ(m.vertices[0].x, 0);
		EXPECT_EQ(m.vertices[0].y, -10);
		ship->model = NULL;
		for (int k = 0; k < 3; k++) {
			ship->exhaust[k].vertex = NULL;
		}
	}
}

// Walls -------------------------------------------------------------------------

// A nearly straight ring (400 sections of about 1570 units) for the wall
// tests. put() stands the ship at lateral offset s (positive toward the
// outer wall at +1200, the wall beside the first road face; the inner wall
// lies at -1200), u along the section from its centre, height h, its nose
// turned by angle a toward the outer wall.
class ShipWalls : public testing::Test {
protected:
	pilot_ring_t ring;
	ship_t *ship;
	particle_t sparks[PARTICLES_MAX];
	static constexpr int SECTION = 10;

	void SetUp() override {
		pilot_ring_build(&ring, 400, 100000, 1200);
		pilot_sfx_setup();
		launcher_enhanced = 0;
		game_state.pilot = 0;
		ship = &game_state.ships[0];
		memset((void *)ship, 0, sizeof(*ship));
		ship->section = &ring.sections[SECTION];
		// The listener beside the ship, so that its sounds are heard.
		game_state.camera.position = ship->section->center;
		ship->speed = 1600;
		ship->impact_timer = 1;
		particles = sparks;
		particles_active = 0;
	}
	void TearDown() override {
		launcher_enhanced = 1;
		launcher_audio_core = 0;
		particles = NULL;
		save.screen_shake = 0;
		shake_counter = 0;
	}
	track_section_t *sec(int d = 0) { return &ring.sections[SECTION + d]; }
	vec3_t tangent(void) { return vec3_normalize(vec3_sub(sec(1)->center, sec(-1)->center)); }
	vec3_t outward(void) { return vec3_normalize(vec3(sec()->center.x, 0, sec()->center.z)); }
	void put(float s, float u, float h, float a, bool backward = false) {
		vec3_t t = tangent(), o = outward();
		ship->position = vec3_add(sec()->center, vec3_add(vec3_add(vec3_mulf(o, s), vec3_mulf(t, u)), vec3(0, h, 0)));
		vec3_t heading = backward ? vec3_inv(t) : t;
		ship->dir_forward = vec3_normalize(vec3_add(vec3_mulf(heading, cosf(a)), vec3_mulf(o, sinf(a))));
		vec3_t f = ship->dir_forward;
		ship->dir_right = vec3(f.z, 0, -f.x);
		ship->velocity = vec3(0, 0, 0);
		ship->angular_velocity = vec3(0, 0, 0);
	}
	track_face_t *road(int half) { return pilot_ring_road(&ring, SECTION, half); }
	track_face_t *face_of(int d, int k) { return &ring.faces[sec(d)->face_start + k]; }
};

enum { HIT_NONE, HIT_NOSE, HIT_SIDE };

TEST_F(ShipWalls, ResponseTableRows) {
	const float nose_turn = (1600.0f / 16 + 400) * PI / 262144;
	const float deg = PI / 180;
	struct {
		const char *row;
		int half;         // road face passed: 0 first half, 1 second half
		uint16_t flags;
		float s, u, h, a;
		bool backward;
		int kind;
		int wall_section; // section of the face whose normal is used: 0 this, -1 previous
		int sign;         // of the turn, L being positive facing forward
	} rows[] = {
		{"first, nose, start, in W", 0, SECTION_JUNCTION_START, 900, 0, -200, 45 * deg, false, HIT_NOSE, 0, -1},
		{"first, nose, start, in next first face", 0, SECTION_JUNCTION_START, 900, 700, -200, 45 * deg, false, HIT_NOSE, 0, -1},
		{"first, nose, start, nowhere", 0, SECTION_JUNCTION_START, 900, 0, -1500, 45 * deg, false, HIT_NONE, 0, 0},
		{"first, nose, end, in W", 0, SECTION_JUNCTION_END, 900, 0, -200, 45 * deg, false, HIT_NOSE, 0, -1},
		{"first, nose, end, in previous first face", 0, SECTION_JUNCTION_END, 900, -700, -200, 45 * deg, true, HIT_NOSE, 0, 1},
		{"first, nose, end, nowhere", 0, SECTION_JUNCTION_END, 900, 0, -1500, 45 * deg, false, HIT_NONE, 0, 0},
		{"first, nose, start and end count as start", 0, SECTION_JUNCTION_START | SECTION_JUNCTION_END, 900, -700, -200, 45 * deg, true, HIT_NONE, 0, 0},
		{"first, nose, plain, always", 0, 0, 900, 0, -1500, 45 * deg, false, HIT_NOSE, 0, -1},
		{"first, rear, junction, in W", 0, SECTION_JUNCTION_START, 1100, 0, -200, -30 * deg, false, HIT_NOSE, 0, -1},
		{"first, rear, junction, outside W", 0, SECTION_JUNCTION_END, 1100, 0, -1500, -30 * deg, false, HIT_NONE, 0, 0},
		{"first, rear, plain", 0, 0, 1100, 0, -1500, -30 * deg, false, HIT_SIDE, 0, -1},
		{"second, nose, start, in W", 1, SECTION_JUNCTION_START, -900, 0, -200, -45 * deg, false, HIT_NOSE, 0, 1},
		{"second, nose, start, in next face + 3", 1, SECTION_JUNCTION_START, -900, 700, -200, -45 * deg, false, HIT_NOSE, 0, -1},
		{"second, nose, start, nowhere", 1, SECTION_JUNCTION_START, -900, 0, -1500, -45 * deg, false, HIT_NONE, 0, 0},
		{"second, nose, end, in W", 1, SECTION_JUNCTION_END, -900, 0, -200, -45 * deg, false, HIT_NOSE, 0, -1},
		{"second, nose, end, in previous face + 3", 1, SECTION_JUNCTION_END, -900, -700, -200, -45 * deg, true, HIT_NOSE, -1, 1},
		{"second, nose, end, nowhere", 1, SECTION_JUNCTION_END, -900, 0, -1500, -45 * deg, false, HIT_NONE, 0, 0},
		{"second, nose, plain, always", 1, 0, -900, 0, -1500, -45 * deg, false, HIT_NOSE, 0, 1},
		{"second, rear, junction, in W", 1, SECTION_JUNCTION_END, -1100, 0, -200, 30 * deg, false, HIT_NOSE, 0, 1},
		{"second, rear, junction, outside W", 1, SECTION_JUNCTION_START, -1100, 0, -1500, 30 * deg, false, HIT_NONE, 0, 0},
		{"second, rear, plain", 1, 0, -1100, 0, -1500, 30 * deg, false, HIT_SIDE, 0, 1},
		{"clear of both walls", 0, 0, 600, 0, -200, 0, false, HIT_NONE, 0, 0},
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.row);
		sec()->flags = r.flags;
		put(r.s, r.u, r.h, r.a, r.backward);
		vec3_t before = ship->position;
		ship_track_planes_hit(ship, road(r.half));
		EXPECT_EQ((ship->flags & SHIP_FIRST_HALF) != 0, r.half == 0);
		EXPECT_EQ((ship->flags & SHIP_FACING_FORWARD) != 0, !r.backward);
		if (r.kind == HIT_NONE) {
			EXPECT_EQ(ship->angular_velocity.y, 0);
			EXPECT_EQ(ship->angular_velocity.z, 0);
			EXPECT_EQ(vec3_len(ship->velocity), 0);
			continue;
		}
		// From rest the velocity becomes the wall's normal x 4096.
		track_face_t *wall = face_of(r.wall_section, r.half == 0 ? 0 : 3);
		EXPECT_NEAR(ship->velocity.x, wall->normal.x * 4096, 0.5);
		EXPECT_NEAR(ship->velocity.y, 0, 0.5);
		EXPECT_NEAR(ship->velocity.z, wall->normal.z * 4096, 0.5);
		EXPECT_EQ(ship->position.x, before.x);
		if (r.kind == HIT_NOSE) {
			EXPECT_FLOAT_EQ(ship->angular_velocity.y, r.sign * nose_turn);
			EXPECT_EQ(ship->angular_velocity.z, 0);
		}
		else {
			vec3_t to_corner = vec3_sub(sec()->center, wall->tris[0].vertices[2].pos);
			float roll = fabsf(vec3_angle(to_corner, ship->dir_forward)) * 1600 * PI / 65536;
			EXPECT_EQ(ship->angular_velocity.y, 0);
			EXPECT_FLOAT_EQ(ship->angular_velocity.z, r.sign * roll);
			EXPECT_GT(roll, 0.01f);
		}
	}
	sec()->flags = 0;
}

TEST_F(ShipWalls, TheResponseReflectsStepsBackAndPushes) {
	put(900, 0, -200, 45 * PI / 180);
	vec3_t n = face_of(0, 0)->normal;
	vec3_t v = vec3_add(vec3_mulf(n, -2000), vec3_mulf(tangent(), 3000));
	ship->velocity = v;
	vec3_t before = ship->position;
	ship_track_planes_hit(ship, road(0));
	vec3_t reflected = vec3_sub(v, vec3_mulf(n, 2 * vec3_dot(v, n)));
	vec3_t expect_pos = vec3_sub(before, vec3_divf(reflected, 64));
	vec3_t expect_v = vec3_add(vec3_mulf(reflected, 0.5f), vec3_mulf(n, 4096));
	EXPECT_NEAR(ship->position.x, expect_pos.x, 0.05);
	EXPECT_NEAR(ship->position.z, expect_pos.z, 0.05);
	EXPECT_NEAR(ship->velocity.x, expect_v.x, 0.05);
	EXPECT_NEAR(ship->velocity.z, expect_v.z, 0.05);
	// Away from the wall: 2000 + 4096 along its normal.
	EXPECT_NEAR(vec3_dot(ship->velocity, n), 1000 + 4096, 0.5);
}

TEST_F(ShipWalls, ImpactSoundsAreSpacedAndEffectsComeWithThem) {
	// Two contacts 0.1 s apart: one sound.
	put(900, 0, -200, 45 * PI / 180);
	ship->impact_timer = 0.5f;
	ship_track_planes_hit(ship, road(0));
	EXPECT_EQ(ship->impact_timer, 0);
	put(900, 0, -200, 45 * PI / 180);
	ship->impact_timer = 0.1f;
	ship_track_planes_hit(ship, road(0));
	EXPECT_EQ(pilot_sounds_played(), std::vector<uint32_t>{7});
	EXPECT_FLOAT_EQ(ship->impact_timer, 0.1f);

	// Exactly 0.2 is not above it.
	pilot_sfx_setup();
	put(900, 0, -200, 45 * PI / 180);
	ship->impact_timer = 0.2f;
	ship_track_planes_hit(ship, road(0));
	EXPECT_TRUE(pilot_sounds_played().empty());

	// The enhanced version adds sparks, a crash and a shake of the edge kind.
	struct {
		float s;
		float a;
		uint16_t flags;
		uint32_t crash;
	} cases[] = {{900, 45, 0, 6}, {1100, -30, 0, 6}};
	for (const auto &c : cases) {
		pilot_sfx_setup();
		launcher_enhanced = 1;
		save.screen_shake = 1;
		shake_counter = 0;
		shake_kind = 0;
		particles_active = 0;
		sec()->flags = c.flags;
		put(c.s, 0, c.s > 1000 ? -1500 : -200, c.a * PI / 180);
		ship->impact_timer = 1;
		ship_track_planes_hit(ship, road(0));
		EXPECT_EQ(pilot_sounds_played(), (std::vector<uint32_t>{7, c.crash}));
		EXPECT_EQ(particles_active, 16);
		EXPECT_EQ(sparks[0].size.x, c.s > 1000 ? 128 : 256) << "the enhanced spawn halves the size";
		EXPECT_EQ(shake_kind, 1);
		EXPECT_GT(shake_counter, 10);

		// Without the sound, no sparks and no shake either.
		particles_active = 0;
		shake_counter = 0;
		put(c.s, 0, c.s > 1000 ? -1500 : -200, c.a * PI / 180);
		ship->impact_timer = 0.1f;
		ship_track_planes_hit(ship, road(0));
		EXPECT_EQ(particles_active, 0);
		EXPECT_EQ(shake_counter, 0);
	}
}

TEST_F(ShipWalls, WallsAreLookedForInTheSectionsOwnFaces) {
	// A first road face at the start of its run has no wall before it; a
	// run that ends at the second road face has none after it.
	track_section_t *s = sec();
	s->face_start = (int16_t)(s->face_start + 1);
	s->face_count = 2;
	put(1100, 0, -200, 60 * PI / 180);
	ship_track_planes_hit(ship, road(0));
	EXPECT_EQ(ship->angular_velocity.y, 0);
	put(-1100, 0, -200, -60 * PI / 180);
	ship_track_planes_hit(ship, road(1));
	EXPECT_EQ(ship->angular_velocity.y, 0);
	EXPECT_EQ(vec3_len(ship->velocity), 0);

	// Junction rows reach the neighbours' fourth face only when they have one.
	s->face_start = (int16_t)(s->face_start - 1);
	s->face_count = 4;
	sec(1)->face_count = 3;
	s->flags = SECTION_JUNCTION_START;
	put(-900, 700, -200, -45 * PI / 180);
	ship_track_planes_hit(ship, road(1));
	EXPECT_EQ(ship->angular_velocity.y, 0);
	sec(1)->face_count = 4;
	s->flags = 0;
}

TEST_F(ShipWalls, FaceContainsByTheCornerAngles) {
	track_face_t *wall = face_of(0, 0);
	vec3_t o = outward();
	vec3_t middle = vec3_add(sec()->center, vec3_add(vec3_mulf(o, 1200), vec3(0, -500, 0)));
	EXPECT_TRUE(ship_face_contains(middle, wall, 0));
	// Off the plane by d it is moved back onto it first.
	float d = plane_distance(vec3_add(middle, vec3_mulf(o, 300)), wall->tris[0].vertices[0].pos, wall->normal);
	EXPECT_TRUE(ship_face_contains(vec3_add(middle, vec3_mulf(o, 300)), wall, d));
	EXPECT_FALSE(ship_face_contains(vec3_add(middle, vec3(0, -2000, 0)), wall, 0));
	EXPECT_FALSE(ship_face_contains(vec3_add(middle, vec3_mulf(tangent(), 3000)), wall, 0));
}

// Ship against ship -----------------------------------------------------------

TEST_F(ShipRing, ContactIsAnEdgeOfOneHullThroughATriangleOfTheOther) {
	ship_t *a = &game_state.ships[0], *b = &game_state.ships[1];
	struct {
		vec3_t offset;
		float yaw;
		bool contact;
	} cases[] = {
		{vec3(150, -30, 300), 0, true},
		{vec3(300, 0, 0), 0.4f, true},
		{vec3(0, -700, 0), 0, false},
		{vec3(700, 0, 0), 0, false},
		{vec3(0, 0, 2000), 0, false},
	};
	for (const auto &c : cases) {
		a->matrix = mat4_identity();
		mat4_position(&a->matrix, vec3(1000, -200, 5000));
		b->matrix = mat4_identity();
		mat4_rotation_ypr(&b->matrix, vec3(0, c.yaw, 0));
		mat4_position(&b->matrix, vec3_add(vec3(1000, -200, 5000), c.offset));
		EXPECT_EQ(ship_ship_contact(a, b), c.contact) << c.offset.x << " " << c.offset.y << " " << c.offset.z;
	}
}

TEST_F(ShipRing, EqualShipsHeadOnBounceApart) {
	ship_t *a = &game_state.ships[0], *b = &game_state.ships[1];
	a->mass = b->mass = 150;
	a->position = vec3(0, 0, -200);
	b->position = vec3(0, 0, 200);
	a->velocity = vec3(0, 0, 1000);
	b->velocity = vec3(0, 0, -1000);
	a->flags = b->flags = 0;
	a->impact_timer = 1;
	ships_bounce(a, b);
	// Common velocity 0: each keeps minus a quarter, plus twice the gap.
	float gap = -200 - 1000 / 64.0f - (200 + 1000 / 64.0f);
	EXPECT_FLOAT_EQ(a->velocity.z, -250 + 2 * gap);
	EXPECT_FLOAT_EQ(b->velocity.z, 250 - 2 * gap);
	EXPECT_FLOAT_EQ(a->position.z, -200 - 1000 / 64.0f + a->velocity.z / 64);
	EXPECT_FLOAT_EQ(b->position.z, 200 + 1000 / 64.0f + b->velocity.z / 64);
	EXPECT_TRUE(a->flags & SHIP_COLLIDED);
	EXPECT_TRUE(b->flags & SHIP_COLLIDED);
	EXPECT_EQ(pilot_sounds_played(), std::vector<uint32_t>{0});
	EXPECT_EQ(a->impact_timer, 0);

	// Still touching: pushed apart again, no second crunch.
	pilot_sfx_setup();
	a->impact_timer = 1;
	ships_bounce(a, b);
	EXPECT_LT(a->velocity.z, 0);
	EXPECT_GT(b->velocity.z, 0);
	EXPECT_TRUE(pilot_sounds_played().empty());
	EXPECT_EQ(a->impact_timer, 1);
}

TEST_F(ShipRing, UnequalMassesShareTheirMomentum) {
	ship_t *a = &game_state.ships[0], *b = &game_state.ships[1];
	a->mass = 100;
	b->mass = 300;
	a->position = vec3(0, 0, 0);
	b->position = vec3(0, 0, 0);
	a->velocity = vec3(400, 0, 0);
	b->velocity = vec3(0, 0, 0);
	ships_bounce(a, b);
	// c = 100; a: 100 + (100 - 400) / 4, b: 100 + 100 / 4; the gap after
	// the step back is (-6.25, 0, 0).
	EXPECT_FLOAT_EQ(a->velocity.x, 25 - 12.5f);
	EXPECT_FLOAT_EQ(b->velocity.x, 125 + 12.5f);
}

TEST_F(ShipRing, PairsWithin960AreTestedAndTouchingPairsBounce) {
	// Hulls wide enough to touch side by side at 960.
	test_model_t wide = {};
	hull_build(&wide);
	wide.vertices[1].x = -600;
	wide.vertices[2].x = 600;
	struct {
		float gap_x;
		float gap_y;
		bool bounced;
	} cases[] = {
		{960.5f, 0, false},
		{960, 0, true},
		{0, -700, false},  // near, but the hulls do not meet
		{300, 0, true},
	};
	for (const auto &c : cases) {
		for (int i = 0; i < 8; i++) {
			ship_t *ship = &game_state.ships[i];
			pilot_ship_place(ship, i, section(i * 5), 0);
			ship->update_func = pilot_still;
			ship->collision_model = &wide.object;
			ship->impact_timer = 1;
			ship->flags |= SHIP_COLLIDED;
		}
		ship_t *a = &game_state.ships[2], *b = &game_state.ships[3];
		pilot_ship_place(b, 3, a->section, 0);
		b->update_func = pilot_still;
		b->collision_model = &wide.object;
		b->impact_timer = 1;
		b->position = vec3_add(a->position, vec3(c.gap_x, c.gap_y, 0));
		a->angles = b->angles = vec3(0, 0, 0);
		pilot_sfx_setup();
		vec3_t a_before = a->position;
		ships_update();
		SCOPED_TRACE(testing::Message() << "gap " << c.gap_x << ", " << c.gap_y);
		EXPECT_EQ(a->position.x != a_before.x, c.bounced);
		// The pair is tested as (ship j, ship i): the crunch goes by ship 3's
		// timer. The far pairs before it cleared both flags.
		EXPECT_EQ(pilot_sounds_played(), c.bounced ? std::vector<uint32_t>{0} : std::vector<uint32_t>{});
		EXPECT_EQ(b->impact_timer == 0, c.bounced);
		EXPECT_EQ(a->impact_timer, 1 + 1 / 30.0f);
		EXPECT_EQ(game_state.ships[0].flags & SHIP_COLLIDED, 0u);
	}
}

// Loading ---------------------------------------------------------------------

// Model files of n objects named prefix0.. with v vertices each; object 0
// of the ship file carries a plume fan.
static bytes_t load_models(const char *prefix, int n, int vertices, int short_one = -1) {
	std::vector<prm_write_object_t> objects;
	for (int k = 0; k < n; k++) {
		prm_write_object_t o = {};
		o.name = prefix + std::to_string(k);
		int count = k == short_one ? 3 : vertices;
		for (int i = 0; i < count; i++) {
			o.vertices.push_back({(int16_t)(i * 100), (int16_t)(i % 2 * 50), (int16_t)(i * 30)});
		}
		prm_write_primitive_t p = {};
		p.type = 1;
		p.vertices[0] = 0;
		p.vertices[1] = 1;
		p.vertices[2] = 2;
		o.primitives.push_back(p);
		if (k == 0 && std::string(prefix) == "k" && count >= 5) {
			for (int i = 0; i < 4; i++) {
				prm_write_primitive_t e = {};
				e.type = 2;
				e.flags = 0x2;
				e.vertices[0] = 4;
				e.vertices[1] = (uint16_t)i;
				e.vertices[2] = (uint16_t)((i + 1) % 4);
				o.primitives.push_back(e);
			}
		}
		objects.push_back(o);
	}
	return prm_write(objects);
}

// The files ships_load reads, with pictures too small for textures of their
// own so that no GL context is needed.
static void load_files(const std::string &dir, int ships, int hulls, int short_hull = -1) {
	std::vector<uint16_t> tiny(16, 0x7fff);
	bytes_t tim = tim_write_direct(4, 4, tiny);
	bytes_write_file(dir + "korvane/common/allsh.cmp", cmp_write({tim}));
	bytes_write_file(dir + "korvane/common/alcol.cmp", cmp_write({tim}));
	bytes_write_file(dir + "korvane/common/allsh.prm", load_models("k", ships, 5));
	bytes_write_file(dir + "korvane/common/alcol.prm", load_models("c", hulls, 5, short_hull));
	for (int i = 1; i <= 4; i++) {
		bytes_write_file(dir + "korvane/textures/shad" + std::to_string(i) + ".tim", tim);
	}
}

TEST(ShipLoad, ModelsGoToTheShipsOfTheModelOrder) {
	test_platform_paths();
	std::string dir = test_asset_dir("ships-load");
	launcher_enhanced = 0;
	load_files(dir, 8, 9);
	uint16_t textures = render_texture_count();
	ships_load();
	static const int order[8] = {6, 4, 7, 1, 5, 2, 3, 0};
	for (int k = 0; k < 8; k++) {
		ship_t *ship = &game_state.ships[order[k]];
		ASSERT_NE(ship->model, nullptr);
		EXPECT_EQ(std::string(ship->model->name), "k" + std::to_string(k));
		EXPECT_EQ(std::string(ship->collision_model->name), "c" + std::to_string(k));
	}
	EXPECT_EQ(game_state.ships[6].exhaust[0].vertex, &game_state.ships[6].model->vertices[4]);
	EXPECT_EQ(game_state.ships[4].exhaust[0].vertex, nullptr);
	EXPECT_EQ(render_texture_count(), textures) << "pictures under 8 pixels make no textures";
	launcher_enhanced = 1;
}

TEST(ShipLoadDeathTest, ShortModelFilesAreRefused) {
	test_platform_paths();
	launcher_enhanced = 0;
	struct {
		int ships;
		int hulls;
		int short_hull;
		const char *message;
	} cases[] = {
		{7, 8, -1, "korvane/common/allsh.prm holds 7 ship models, 8 are needed"},
		{8, 6, -1, "korvane/common/alcol.prm holds 6 collision models, 8 are needed"},
		{8, 8, 2, "korvane/common/alcol.prm: collision model 2 has 3 vertices, 4 are needed"},
	};
	for (const auto &c : cases) {
		std::string dir = test_asset_dir("ships-short");
		load_files(dir, c.ships, c.hulls, c.short_hull);
		EXPECT_EXIT(ships_load(), testing::ExitedWithCode(1), c.message);
	}
	launcher_enhanced = 1;
}

// On screen ----------------------------------------------------------------------

static constexpr int SHOT_W = 640;
static constexpr int SHOT_H = 360;

// Draws the track and the ships from the camera, as the race does, and
// keeps the picture as a PNG under the build's artefacts folder; returns
// the pixels as RGBA, top row first.
static std::vector<uint8_t> ship_shot(camera_t *camera, const char *name) {
	render_frame_begin();
	render_view_3d(camera->position, camera->angles);
	render_set_cull_backface(false);
	track_draw(camera);
	render_set_cull_backface(true);
	ships_draw();
	render_frame_end();
	std::vector<uint8_t> rgba;
	EXPECT_TRUE(test_screenshot(name, SHOT_W, SHOT_H, &rgba)) << name;
	return rgba;
}

// Pixels at least `by` darker (summed over r, g, b) in b than in a.
static int darker_pixels(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, int by) {
	int n = 0;
	for (size_t i = 0; i + 3 < a.size(); i += 4) {
		n += (a[i] + a[i + 1] + a[i + 2]) - (b[i] + b[i + 1] + b[i + 2]) >= by;
	}
	return n;
}

static int differing_pixels(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
	int n = 0;
	for (size_t i = 0; i + 3 < a.size(); i += 4) {
		n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
	}
	return n;
}

// The camera at from, looking at to.
static void camera_look(camera_t *camera, vec3_t from, vec3_t to) {
	vec3_t d = vec3_normalize(vec3_sub(to, from));
	camera->position = from;
	camera->angles = vec3(asinf(-d.y), -atan2f(d.x, d.z), 0);
	camera->section = track_find_section(from, vec3(1, 1, 1), camera->section, NULL);
}

// The game's window with the renderer started, and the generated data
// folder as the asset path (data holds it); false when there is no display.
static bool generated_data_on_screen(std::string *data) {
	test_platform_paths();
	if (!test_game_window_open(SHOT_W, SHOT_H)) {
		return false;
	}
	render_init(vec2i(SHOT_W, SHOT_H));
	*data = test_data_dir();
	path_assets = data->c_str();
	return true;
}

TEST(ShipDisplay, TheGridOfAGeneratedCircuitWithShadows) {
	std::string data;
	if (!generated_data_on_screen(&data)) {
		GTEST_SKIP() << "no display";
	}
	ASSERT_FALSE(data.empty());
	draw_distance = 64000;
	launcher_enhanced = 1;
	launcher_shadows = 1;
	launcher_cockpit = 0;
	single_race_set(0, 2);
	ships_load();
	track_load(content_circuits[0].settings[0].path);
	srand(4);
	ships_place_on_grid(track_state.sections);
	pilot_tick(1.0 / 30.0);
	for (int i = 0; i < GAME_PILOTS_MAX; i++) {
		game_state.ships[i].update_func = pilot_still;
		ship_update(&game_state.ships[i]);
		EXPECT_FALSE(game_state.ships[i].flags & SHIP_AIRBORNE) << i;
	}

	// Behind and above the player's ship at the back of the grid.
	ship_t *player = &game_state.ships[game_state.pilot];
	camera_t camera = {};
	camera.section = player->section;
	vec3_t eye = vec3_add(vec3_sub(player->position, vec3_mulf(player->dir_forward, 1800)), vec3(0, -700, 0));
	vec3_t ahead = vec3_add(player->position, vec3_mulf(player->dir_forward, 3000));
	camera_look(&camera, eye, ahead);
	std::vector<uint8_t> grid = ship_shot(&camera, "ships_grid");

	launcher_shadows = 0;
	std::vector<uint8_t> bare = ship_shot(&camera, "ships_grid_no_shadows");
	launcher_shadows = 1;
	EXPECT_GT(darker_pixels(bare, grid, 40), 300) << "the shadows darken the road under the ships";

	// In the internal view the player's own ship is not drawn, its shadow is.
	player->flags |= SHIP_VIEW_INTERNAL;
	std::vector<uint8_t> inside = ship_shot(&camera, "ships_grid_internal_view");
	EXPECT_GT(differing_pixels(grid, inside), 500);
	launcher_cockpit = 1;
	std::vector<uint8_t> cockpit = ship_shot(&camera, "ships_grid_cockpit_setting");
	EXPECT_EQ(differing_pixels(grid, cockpit), 0) << "with the cockpit setting every ship is drawn";
	launcher_cockpit = 0;
	player->flags &= ~SHIP_VIEW_INTERNAL;

	// A close look at the pole ship from the front and its side.
	ship_t *pole = NULL;
	for (int i = 0; i < GAME_PILOTS_MAX; i++) {
		if (game_state.ships[i].race_position == 1) {
			pole = &game_state.ships[i];
		}
	}
	ASSERT_NE(pole, nullptr);
	vec3_t side = vec3_add(vec3_add(pole->position, vec3_mulf(pole->dir_forward, 800)), vec3_add(vec3_mulf(pole->dir_right, 450), vec3(0, -350, 0)));
	camera_look(&camera, side, pole->position);
	ship_shot(&camera, "ships_pole_close");
	vec3_t back = vec3_add(vec3_sub(pole->position, vec3_mulf(pole->dir_forward, 900)), vec3_add(vec3_mulf(pole->dir_right, -350), vec3(0, -300, 0)));
	camera_look(&camera, back, pole->position);
	ship_shot(&camera, "ships_pole_tail");
	std::filesystem::remove_all(data);
}

// The generated collision hulls against each other, placed as ships meet
// in a race: side by side with their flanks overlapping, one a little
// higher or lower than the other, one nose into the other's tail; and
// apart. The race tests each pair in one order only (the higher-numbered
// ship's triangles against the other's first vertices), so every case must
// hold in both orders.
TEST(ShipHulls, GeneratedHullsTouchWhereTheShipsOverlap) {
	std::string data;
	if (!generated_data_on_screen(&data)) {
		GTEST_SKIP() << "no display";
	}
	ASSERT_FALSE(data.empty());
	launcher_enhanced = 1;
	void *mark = mem_hunk_mark();
	uint16_t textures = render_texture_count();
	ships_load();

	// A hull's extent in its own space: half width, front, back, top, bottom.
	struct extent_t {
		float half, front, back, top, bottom;
	};
	auto extent = [](const object_t *o) {
		extent_t e = {0, -1e9f, 1e9f, 1e9f, -1e9f};
		for (int32_t i = 0; i < o->vertices_len; i++) {
			vec3_t v = o->vertices[i];
			e.half = std::max(e.half, fabsf(v.x));
			e.front = std::max(e.front, v.z);
			e.back = std::min(e.back, v.z);
			e.top = std::min(e.top, v.y);
			e.bottom = std::max(e.bottom, v.y);
		}
		return e;
	};

	for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
		for (int32_t j = 0; j < GAME_PILOTS_MAX; j++) {
			if (i == j) {
				continue;
			}
			ship_t *a = &game_state.ships[i], *b = &game_state.ships[j];
			extent_t ea = extent(a->collision_model), eb = extent(b->collision_model);
			float height = std::min(ea.bottom - ea.top, eb.bottom - eb.top);
			struct {
				const char *what;
				vec3_t offset;  // b from a
				bool contact;
			} cases[] = {
				{"flanks overlap", vec3(ea.half + eb.half - 40, 0, 0), true},
				{"flanks overlap, b a quarter higher", vec3(ea.half + eb.half - 40, -height / 4, 0), true},
				{"flanks overlap, b a quarter lower", vec3(ea.half + eb.half - 40, height / 4, 0), true},
				{"flanks overlap, b half a length ahead", vec3(-(ea.half + eb.half - 40), 0, (ea.front - ea.back) / 2), true},
				{"nose into tail", vec3(0, 0, ea.back - eb.front + 40), true},
				{"beside with a gap", vec3(ea.half + eb.half + 60, 0, 0), false},
				{"behind with a gap", vec3(0, 0, ea.back - eb.front - 60), false},
				{"right over it", vec3(0, -(height + 100), 0), false},
			};
			for (const auto &c : cases) {
				a->matrix = mat4_identity();
				mat4_position(&a->matrix, vec3(1000, -200, 5000));
				b->matrix = mat4_identity();
				mat4_position(&b->matrix, vec3_add(vec3(1000, -200, 5000), c.offset));
				EXPECT_EQ(ship_ship_contact(a, b), c.contact)
					<< "hull of ship " << i << " against the corners of ship " << j << ": " << c.what;
			}
		}
	}
	render_texture_truncate(textures);
	mem_hunk_release(mark);
	std::filesystem::remove_all(data);
}
