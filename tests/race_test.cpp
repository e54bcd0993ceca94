#include <gtest/gtest.h>

#include <string.h>

#include "korvane/camera.h"
#include "korvane/content.h"
#include "korvane/game.h"
#include "korvane/game_state.h"
#include "korvane/main_menu.h"
#include "korvane/race.h"
#include "korvane/save.h"
#include "korvane/ship.h"
#include "korvane/to_come.h"
#include "mem.h"

// The end of a race and the championship, worked on the game state and
// the save alone: no circuit is loaded.
class RaceEnd : public testing::Test {
protected:
	void *mark;

	void SetUp() override {
		mark = mem_hunk_mark();
		ingame_menus_init();
		game_state = game_state_t{};
		save = save_t{};
		game_sequel_levels = 0;
		game_scene_next = GAME_SCENE_NONE;
		race_menu = nullptr;
		race_menu_undimmed = 0;
		race_end_text = RACE_END_TEXT_NONE;
		game_state.pilot = 3;
		game_state.race_class = RACE_CLASS_ZENTAR;
		game_state.race_type = RACE_TYPE_SINGLE;
		game_state.highscore_tab = HIGHSCORE_TAB_RACE;
		game_state.circuit = 2;
		game_championship_reset();
		for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
			game_state.race_ranks[i].pilot = (uint16_t)i;
		}
		set_records(100, 200);
		player()->flags = SHIP_RACING | SHIP_VIEW_INTERNAL;
		player()->race_position = 2;
	}
	void TearDown() override {
		game_scene_next = GAME_SCENE_NONE;
		game_sequel_levels = 0;
		mem_hunk_release(mark);
	}

	ship_t *player() { return &game_state.ships[game_state.pilot]; }

	// Every block of the save: the lap record and five times from first up.
	void set_records(float lap, float first) {
		for (auto &by_class : save.highscores) {
			for (auto &by_circuit : by_class) {
				for (auto &h : by_circuit) {
					h.lap_record = lap;
					for (int32_t i = 0; i < HIGHSCORES_ENTRIES; i++) {
						memcpy(h.entries[i].name, "ABC", 4);
						h.entries[i].time = first + 10.0f * (float)i;
					}
				}
			}
		}
	}
	highscores_t *block() { return &save.highscores[game_state.race_class][game_state.circuit][game_state.highscore_tab]; }
	void laps(float a, float b, float c) {
		game_state.lap_times[game_state.pilot][0] = a;
		game_state.lap_times[game_state.pilot][1] = b;
		game_state.lap_times[game_state.pilot][2] = c;
	}
};

TEST_F(RaceEnd, HandsTheShipToTheComputerPilotAndOpensTheEndPage) {
	laps(31, 32, 33);
	race_end();
	EXPECT_FALSE(player()->flags & SHIP_RACING);
	EXPECT_TRUE(player()->flags & SHIP_VIEW_INTERNAL);  // the chooser clears it when it runs
	EXPECT_FLOAT_EQ(player()->speed, 3160);
	EXPECT_FLOAT_EQ(player()->pilot_acceleration, 32);
	EXPECT_FLOAT_EQ(player()->pilot_target_speed, 3160);
	EXPECT_EQ(game_state.race_position, 2);
	EXPECT_EQ(game_state.camera.update_func, camera_mode_attract_pick);
	ASSERT_NE(race_menu, nullptr);
}

TEST_F(RaceEnd, BestLapAndRaceTime) {
	struct {
		float l0, l1, l2;
		float best, total;
	} cases[] = {
		{30.0f, 29.5f, 29.5f, 29.5f, 89.0f},
		{25.0f, 26.0f, 27.0f, 25.0f, 78.0f},
		{27.0f, 26.0f, 25.0f, 25.0f, 78.0f},
		{40.0f, 20.5f, 41.0f, 20.5f, 101.5f},
	};
	for (auto &c : cases) {
		laps(c.l0, c.l1, c.l2);
		race_end();
		EXPECT_FLOAT_EQ(game_state.best_lap, c.best);
		EXPECT_FLOAT_EQ(game_state.race_time, c.total);
	}
}

TEST_F(RaceEnd, OnlyAStrictlySmallerLapBeatsTheRecord) {
	struct {
		float best_lap;
		bool new_record;
	} cases[] = {{30.0f, false}, {29.999f, true}, {30.001f, false}};
	for (auto &c : cases) {
		set_records(30.0f, 200);
		save.is_dirty = 0;
		game_state.is_new_lap_record = 0;
		laps(c.best_lap, 40, 40);
		race_end();
		EXPECT_EQ(game_state.is_new_lap_record, c.new_record) << c.best_lap;
		EXPECT_EQ(save.is_dirty, c.new_record) << c.best_lap;
		EXPECT_FLOAT_EQ(block()->lap_record, c.new_record ? c.best_lap : 30.0f);
	}
}

TEST_F(RaceEnd, ARaceTimeBelowAnyOfTheFiveIsANewHighscore) {
	// Entries 200, 210, 220, 230, 240; a lap record no lap beats.
	set_records(1.0f, 200);
	struct {
		float race_time;
		bool highscore;
	} cases[] = {{240.0f, false}, {239.99f, true}, {150.0f, true}, {300.0f, false}};
	for (auto &c : cases) {
		game_state.is_new_race_record = 0;
		laps(c.race_time / 3, c.race_time / 3, c.race_time - 2 * (c.race_time / 3));
		race_end();
		EXPECT_EQ(game_state.is_new_race_record, c.highscore) << c.race_time;
		// The entry is the hall of fame's to write, after the name.
		EXPECT_FLOAT_EQ(block()->entries[4].time, 240.0f);
		EXPECT_FALSE(save.is_dirty);
	}
}

TEST_F(RaceEnd, TheRecordsOfTheClassCircuitAndTabRacedAreTheOnesRead) {
	game_state.race_class = RACE_CLASS_KALDRA;
	game_state.circuit = 6;
	game_state.highscore_tab = HIGHSCORE_TAB_TIME_TRIAL;
	block()->lap_record = 50;
	laps(45, 45, 45);
	race_end();
	EXPECT_FLOAT_EQ(save.highscores[1][6][0].lap_record, 45);
	EXPECT_FLOAT_EQ(save.highscores[1][6][1].lap_record, 100);
	EXPECT_FLOAT_EQ(save.highscores[0][6][0].lap_record, 100);
	EXPECT_FLOAT_EQ(save.highscores[1][5][0].lap_record, 100);
}

TEST_F(RaceEnd, TheEighthCircuitOfTheSecondSetHasNoRecords) {
	// Its records would lie past the save's last block (class 1) or on the
	// first circuit of the next class (class 0).
	game_sequel_levels = 1;
	game_state.circuit = 7;
	for (int32_t race_class = 0; race_class < RACE_CLASSES_MAX; race_class++) {
		game_state.race_class = race_class;
		uint8_t before[SAVE_BYTES];
		save_write(before);
		laps(1, 1, 1);
		race_end();
		uint8_t after[SAVE_BYTES];
		save_write(after);
		EXPECT_EQ(memcmp(before, after, SAVE_BYTES), 0);
		EXPECT_EQ(game_state.is_new_lap_record, 0);
		EXPECT_EQ(game_state.is_new_race_record, 0);
		EXPECT_FLOAT_EQ(game_state.race_time, 3);
		EXPECT_EQ(race_highscores(), nullptr);
	}
}

TEST_F(RaceEnd, SingleRacesAndTimeTrialsAwardNoPoints) {
	for (int32_t type : {RACE_TYPE_SINGLE, RACE_TYPE_TIME_TRIAL}) {
		game_state.race_type = type;
		laps(30, 30, 30);
		race_end();
		for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
			EXPECT_EQ(game_state.race_ranks[i].points, 0);
			EXPECT_EQ(game_state.championship_ranks[i].points, 0);
			EXPECT_EQ(game_state.championship_ranks[i].pilot, i);
		}
	}
}

TEST_F(RaceEnd, PointsByPlaceAndTheTableResortedWithTiesInTheirOrder) {
	game_state.race_type = RACE_TYPE_CHAMPIONSHIP;
	// Finishing order of this race.
	const uint16_t finish[GAME_PILOTS_MAX] = {5, 2, 7, 0, 1, 3, 6, 4};
	// The table before it, in its order, with its points.
	const pilot_points_t table[GAME_PILOTS_MAX] = {
		{0, 20}, {1, 16}, {2, 14}, {3, 12}, {4, 9}, {5, 7}, {6, 5}, {7, 3},
	};
	for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
		game_state.race_ranks[i].pilot = finish[i];
		game_state.championship_ranks[i] = table[i];
	}
	laps(30, 30, 30);
	race_end();

	const uint16_t race_points[GAME_PILOTS_MAX] = {9, 7, 5, 3, 2, 1, 0, 0};
	for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
		EXPECT_EQ(game_state.race_ranks[i].pilot, finish[i]);
		EXPECT_EQ(game_state.race_ranks[i].points, race_points[i]);
	}
	// After: 0: 23, 1: 18, 2: 21, 3: 13, 4: 9, 5: 16, 6: 5, 7: 8.
	// Pilots 0 and 2 are not level; 5 passes 3 and 4.
	const pilot_points_t want[GAME_PILOTS_MAX] = {
		{0, 23}, {2, 21}, {1, 18}, {5, 16}, {3, 13}, {4, 9}, {7, 8}, {6, 5},
	};
	for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
		EXPECT_EQ(game_state.championship_ranks[i].pilot, want[i].pilot) << "place " << i;
		EXPECT_EQ(game_state.championship_ranks[i].points, want[i].points) << "place " << i;
	}
}

TEST_F(RaceEnd, PilotsLevelOnPointsKeepTheirTableOrder) {
	game_state.race_type = RACE_TYPE_CHAMPIONSHIP;
	// A first race: everyone on 0, so the table is pilot order. The winner
	// of this race is pilot 6; pilots 4 and 7 come last on 0 points and keep
	// their order, as do 1 and 2 below them in the table.
	const uint16_t finish[GAME_PILOTS_MAX] = {6, 5, 3, 0, 2, 1, 7, 4};
	for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
		game_state.race_ranks[i].pilot = finish[i];
	}
	laps(30, 30, 30);
	race_end();
	const uint16_t want[GAME_PILOTS_MAX] = {6, 5, 3, 0, 2, 1, 4, 7};
	for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
		EXPECT_EQ(game_state.championship_ranks[i].pilot, want[i]) << "place " << i;
	}

	// A second race that leaves 2 and 1 level: 2 was above 1 and stays so.
	const uint16_t finish2[GAME_PILOTS_MAX] = {4, 3, 7, 1, 2, 6, 5, 0};
	for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
		game_state.race_ranks[i].pilot = finish2[i];
	}
	race_end();
	// 6: 9 + 1, 5: 7, 3: 5 + 7, 0: 3, 2: 2 + 2, 1: 1 + 3, 4: 9, 7: 5.
	const pilot_points_t want2[GAME_PILOTS_MAX] = {
		{3, 12}, {6, 10}, {4, 9}, {5, 7}, {7, 5}, {2, 4}, {1, 4}, {0, 3},
	};
	for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
		EXPECT_EQ(game_state.championship_ranks[i].pilot, want2[i].pilot) << "place " << i;
		EXPECT_EQ(game_state.championship_ranks[i].points, want2[i].points) << "place " << i;
	}
}

TEST_F(RaceEnd, TheChampionshipGoesOnToTheNextCircuitOrEnds) {
	struct {
		int32_t bonus_before, faster_before;
		int32_t race_class;
		int32_t circuit;
		int32_t next_circuit;  // -1: the championship ends
		int32_t end_text;
		int32_t bonus_after, faster_after;
	} cases[] = {
		// Six circuits while the bonus circuit is locked.
		{0, 0, RACE_CLASS_ZENTAR, 0, 1, RACE_END_TEXT_NONE, 0, 0},
		{0, 0, RACE_CLASS_ZENTAR, 4, 5, RACE_END_TEXT_NONE, 0, 0},
		{0, 0, RACE_CLASS_ZENTAR, 5, -1, RACE_END_TEXT_FASTER_CLASS, 0, 1},
		{0, 1, RACE_CLASS_ZENTAR, 5, -1, RACE_END_TEXT_FASTER_CLASS, 0, 1},
		{0, 1, RACE_CLASS_KALDRA, 4, 5, RACE_END_TEXT_NONE, 0, 1},
		{0, 1, RACE_CLASS_KALDRA, 5, -1, RACE_END_TEXT_BONUS_CIRCUIT, 1, 1},
		// Seven once it is open.
		{1, 1, RACE_CLASS_ZENTAR, 5, 6, RACE_END_TEXT_NONE, 1, 1},
		{1, 1, RACE_CLASS_KALDRA, 5, 6, RACE_END_TEXT_NONE, 1, 1},
		{1, 0, RACE_CLASS_ZENTAR, 6, -1, RACE_END_TEXT_SLOWER_COMPLETE, 1, 1},
		{1, 1, RACE_CLASS_ZENTAR, 6, -1, RACE_END_TEXT_SLOWER_COMPLETE, 1, 1},
		{1, 1, RACE_CLASS_KALDRA, 6, -1, RACE_END_TEXT_GAME_COMPLETE, 1, 1},
	};
	for (auto &c : cases) {
		SCOPED_TRACE(testing::Message() << "bonus " << c.bonus_before << " faster " << c.faster_before << " class " << c.race_class << " circuit " << c.circuit);
		save.has_bonus_circuit = c.bonus_before;
		save.has_faster_class = c.faster_before;
		save.is_dirty = 0;
		game_state.race_type = RACE_TYPE_CHAMPIONSHIP;
		game_state.race_class = c.race_class;
		game_state.circuit = c.circuit;
		game_state.lives = 2;
		game_state.championship_ranks[0].points = 40;
		game_scene_next = GAME_SCENE_NONE;
		race_menu = nullptr;
		race_menu_undimmed = 0;
		race_end_text = RACE_END_TEXT_NONE;

		race_advance_championship();

		if (c.next_circuit >= 0) {
			EXPECT_EQ(game_state.circuit, c.next_circuit);
			EXPECT_EQ(game_scene_next, GAME_SCENE_RACE);
			EXPECT_EQ(race_menu, nullptr);
			EXPECT_EQ(save.is_dirty, 0);
		} else {
			EXPECT_EQ(game_state.circuit, c.circuit);
			EXPECT_EQ(game_scene_next, GAME_SCENE_NONE);
			EXPECT_NE(race_menu, nullptr);
			EXPECT_EQ(race_menu_undimmed, 1);
			EXPECT_EQ(save.is_dirty, 1);  // also when nothing new was unlocked
		}
		EXPECT_EQ(race_end_text, c.end_text);
		EXPECT_EQ(save.has_bonus_circuit, c.bonus_after);
		EXPECT_EQ(save.has_faster_class, c.faster_after);
		// The table and the lives are the next championship's to reset.
		EXPECT_EQ(game_state.lives, 2);
		EXPECT_EQ(game_state.championship_ranks[0].points, 40);
	}
}
