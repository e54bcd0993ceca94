/*
 * Compares the constant tables of the game's content with values written out a second time here:
 * names, pilots, teams, computer pilots, circuits, points and music. The tests only read those
 * tables and share no state, so they can run in any order. Besides single values they check rules
 * that tie entries together, such as the links between pilots and teams, distinct models, folders
 * and titles, and path lengths. The last test looks at the sizes of the game state records instead
 * of a table.
 */
#include <gtest/gtest.h>
#include <string.h>

#include <set>
#include <string>

#include "korvane/content.h"
#include "utils.h"

namespace {

// Kept in double so that an expected angle is rounded to float once, at the final cast.
constexpr double REF_PI = 3.14159265358979323846;

// The tables are indexed by the enum constants, so moving a constant without its string fails
// here.
TEST(Content, Names) {
	EXPECT_STREQ(content_class_names[RACE_CLASS_ZENTAR], "ZENTAR CLASS");
	EXPECT_STREQ(content_class_names[RACE_CLASS_KALDRA], "KALDRA CLASS");
	EXPECT_STREQ(content_race_type_names[RACE_TYPE_CHAMPIONSHIP], "CHAMPIONSHIP RACE");
	EXPECT_STREQ(content_race_type_names[RACE_TYPE_SINGLE], "SINGLE RACE");
	EXPECT_STREQ(content_race_type_names[RACE_TYPE_TIME_TRIAL], "TIME TRIAL");
}

TEST(Content, PilotsFlyForTheirTeams) {
	const char *names[GAME_PILOTS_MAX] = {"OREN MALK", "TOBIAS REN", "MIREI KANDO", "VALENTINA ORLOVSKA",
		"JAX MERIDIAN", "SORA KANDO", "ELENA DEL MONTE", "GREG HOLLOWAY"};
	const int32_t models[GAME_PILOTS_MAX] = {0, 4, 6, 7, 2, 5, 1, 3};
	std::set<int32_t> seen_models;
	for (int n = 0; n < GAME_PILOTS_MAX; n++) {
		const pilot_t &p = content_pilots[n];
		EXPECT_STREQ(p.name, names[n]);
		// Pilots stand in pairs in team order: pilots 4 and 5 both belong to team 4 / 2 = 5 / 2 =
		// 2.
		EXPECT_EQ(p.team, n / 2) << n;
		EXPECT_EQ(p.model, models[n]) << n;
		EXPECT_TRUE(str_has_prefix(p.portrait, "korvane/textures/")) << p.portrait;
		const team_t &t = content_teams[p.team];
		// The link has to hold in both directions: the team a pilot names must list that pilot in
		// one of its two slots.
		EXPECT_TRUE(t.pilots[0] == n || t.pilots[1] == n) << n;
		seen_models.insert(p.model);
	}
	// A set drops duplicates, so a full count means that no two pilots share a ship model.
	EXPECT_EQ(seen_models.size(), (size_t)GAME_PILOTS_MAX);
	EXPECT_STREQ(content_pilots[3].portrait, "korvane/textures/valen.cmp");
}

TEST(Content, TeamShipValues) {
	const char *names[CONTENT_TEAMS] = {"TALVIK", "MERODYNE", "VOSKAR", "LUMINEL"};
	const int32_t models[CONTENT_TEAMS] = {2, 3, 1, 0};
	for (int t = 0; t < CONTENT_TEAMS; t++) {
		EXPECT_STREQ(content_teams[t].name, names[t]);
		EXPECT_EQ(content_teams[t].model, models[t]);
		for (int c = 0; c < RACE_CLASSES_MAX; c++) {
			EXPECT_EQ(content_teams[t].attributes[c].mass, 150.0f);
		}
	}
	const team_attributes_t &talvik = content_teams[0].attributes[RACE_CLASS_ZENTAR];
	// 2250 steps of 2 pi / 4096 give 3.451457. The tolerance of 1e-6 spans a few float steps at
	// this size; the exact comparison is left to TurnRatesAreTheNearestFloats.
	EXPECT_NEAR(talvik.turn_rate, 3.451457f, 1e-6);
	EXPECT_NEAR(talvik.yaw_rate_max, 1.840777f, 1e-6);
	EXPECT_EQ(talvik.thrust_max, 790.0f);
	EXPECT_EQ(talvik.drag, 140.0f);
	EXPECT_EQ(talvik.skid, 12.0f);
	const team_attributes_t &voskar = content_teams[2].attributes[RACE_CLASS_KALDRA];
	EXPECT_EQ(voskar.thrust_max, 1400.0f);
	EXPECT_EQ(voskar.drag, 130.0f);
	EXPECT_NEAR(voskar.turn_rate, 1968.75 * 2 * REF_PI / 4096, 1e-6);
	EXPECT_NEAR(voskar.yaw_rate_max, 900 * 2 * REF_PI / 4096, 1e-6);
	EXPECT_EQ(voskar.skid, 16.0f);
	EXPECT_NEAR(content_teams[3].attributes[1].turn_rate, 2531.25 * 2 * REF_PI / 4096, 1e-6);
	EXPECT_EQ(content_teams[3].attributes[1].skid, 8.0f);
	EXPECT_EQ(content_teams[1].attributes[0].drag, 134.0f);
}

// Turn and yaw rates are n steps of 2 pi / 4096, each the float nearest to
// that product (rounding n, 2 pi and the quotient in float one by one lands
// one step off for most of them).
TEST(Content, TurnRatesAreTheNearestFloats) {
	// One row per team, one column per class. The yaw table below has a single value per team
	// because both classes share it.
	const double turn[CONTENT_TEAMS][RACE_CLASSES_MAX] = {{2250, 2250}, {1968.75, 1687.5}, {1687.5, 1968.75}, {2531.25, 2531.25}};
	const double yaw[CONTENT_TEAMS] = {1200, 900, 900, 1200};
	for (int t = 0; t < CONTENT_TEAMS; t++) {
		for (int c = 0; c < RACE_CLASSES_MAX; c++) {
			const team_attributes_t &a = content_teams[t].attributes[c];
			// Doubling and dividing by 4096 are exact in binary, so the double product is rounded
			// just once before the cast picks the nearest float. That is why an exact comparison
			// can be used.
			EXPECT_EQ(a.turn_rate, (float)(turn[t][c] * 2 * REF_PI / 4096)) << "team " << t << ", class " << c;
			EXPECT_EQ(a.yaw_rate_max, (float)(yaw[t] * 2 * REF_PI / 4096)) << "team " << t << ", class " << c;
		}
	}
}

TEST(Content, ComputerPilots) {
	EXPECT_EQ(content_ai_settings[0][0].target_speed, 2550.0f);
	EXPECT_EQ(content_ai_settings[0][0].acceleration, 44.0f);
	EXPECT_EQ(content_ai_settings[0][6].target_speed, 2750.0f);
	EXPECT_EQ(content_ai_settings[1][3].target_speed, 3850.0f);
	EXPECT_EQ(content_ai_settings[1][3].acceleration, 57.0f);
	EXPECT_EQ(content_ai_settings[1][6].acceleration, 65.0f);
	for (int c = 0; c < RACE_CLASSES_MAX; c++) {
		for (int i = 0; i < CONTENT_AI_PLACES; i++) {
			EXPECT_EQ(content_ai_settings[c][i].weapon_flag, 1);
			// The first place has no predecessor to compare with. Speeds must strictly rise from
			// place to place, while neighbours may have equal accelerations.
			if (i > 0) {
				// Places further back get the faster settings.
				EXPECT_GT(content_ai_settings[c][i].target_speed, content_ai_settings[c][i - 1].target_speed);
				EXPECT_GE(content_ai_settings[c][i].acceleration, content_ai_settings[c][i - 1].acceleration);
			}
		}
	}
}

TEST(Content, FirstCircuitSet) {
	const char *names[CONTENT_CIRCUITS] = {"BRESKA VII", "TEMLOR V", "OSTRAVEN", "MALDORIA", "QUENTIS IV", "VELMOREIN", "EMBERLUX"};
	// Folder numbers per circuit, one for each class: circuit 0 with {2, 3} expects
	// korvane/track02/ and korvane/track03/.
	const int folders[CONTENT_CIRCUITS][2] = {{2, 3}, {4, 5}, {1, 6}, {12, 7}, {8, 11}, {9, 13}, {10, 14}};
	std::set<std::string> seen;
	for (int n = 0; n < CONTENT_CIRCUITS; n++) {
		const circuit_t &c = content_circuits[n];
		EXPECT_STREQ(c.name, names[n]);
		EXPECT_EQ(c.is_bonus_circuit, n == 6 ? 1 : 0) << n;
		for (int k = 0; k < RACE_CLASSES_MAX; k++) {
			char want[32];
			snprintf(want, sizeof(want), "korvane/track%02d/", folders[n][k]);
			EXPECT_STREQ(c.settings[k].path, want);
			seen.insert(c.settings[k].path);
		}
	}
	// Seven circuits times two classes: no folder may serve twice.
	EXPECT_EQ(seen.size(), 14u);
	const circuit_settings_t &s = content_circuits[0].settings[0];
	EXPECT_EQ(s.start_offset, 27.0f);
	EXPECT_EQ(s.cpu_speed_bonus, 300.0f);
	EXPECT_EQ(s.grid_spacing, 80.0f);
	EXPECT_EQ(s.grid_growth, 20.0f);
	EXPECT_EQ(s.sky_y_offset, -2520.0f);
	const circuit_settings_t &q = content_circuits[4].settings[1];
	EXPECT_EQ(q.start_offset, 16.0f);
	EXPECT_EQ(q.cpu_speed_bonus, 450.0f);
	EXPECT_EQ(q.grid_spacing, 30.0f);
	EXPECT_EQ(q.grid_growth, 11.0f);
	EXPECT_EQ(q.sky_y_offset, -240.0f);
	EXPECT_EQ(content_circuits[4].settings[0].sky_y_offset, -40.0f);
	EXPECT_EQ(content_circuits[2].settings[1].sky_y_offset, 0.0f);
}

TEST(Content, SecondCircuitSetSharesOneFolderPerCircuit) {
	const char *names[CONTENT_CIRCUITS_SEQUEL] = {"DRAVEN S HOLD", "KELTARNA", "MIRANDOSA", "ZOLVERA PARK",
		"PORTA D ALMERA", "TORIN KEYS", "KASPAR ISLAND", "BRELLENHOLT"};
	for (int n = 0; n < CONTENT_CIRCUITS_SEQUEL; n++) {
		const circuit_t &c = content_circuits_sequel[n];
		EXPECT_STREQ(c.name, names[n]);
		EXPECT_EQ(c.is_bonus_circuit, 0);
		// The folder is the name without its spaces.
		std::string folder = "korvane/Levels-Korvane3051/";
		// "DRAVEN S HOLD" becomes korvane/Levels-Korvane3051/DRAVENSHOLD/, so renaming a circuit
		// also changes the folder expected here.
		for (const char *p = c.name; *p; p++) {
			if (*p != ' ') {
				folder += *p;
			}
		}
		folder += "/";
		// With a std::string on one side this compares the text, not the pointers.
		EXPECT_EQ(c.settings[0].path, folder);
		EXPECT_EQ(c.settings[1].path, folder);
		EXPECT_EQ(c.settings[0].grid_growth, 20.0f) << n;
		EXPECT_EQ(c.settings[1].grid_growth, 11.0f) << n;
		EXPECT_EQ(c.settings[1].cpu_speed_bonus, 500.0f) << n;
	}
	EXPECT_EQ(content_circuits_sequel[0].settings[0].grid_spacing, 60.0f);
	EXPECT_EQ(content_circuits_sequel[0].settings[1].sky_y_offset, 0.0f);
	EXPECT_EQ(content_circuits_sequel[1].settings[0].sky_y_offset, -5000.0f);
	EXPECT_EQ(content_circuits_sequel[7].settings[0].cpu_speed_bonus, 450.0f);
	EXPECT_EQ(content_circuits_sequel[7].settings[1].sky_y_offset, -2260.0f);
}

TEST(Content, TrackFilesFitThePathBuffer) {
	const char *files[] = {"library.cmp", "library.ttf", "scene.prm", "scene.cmp", "sky.prm", "sky.cmp", "track.trv", "track.trf", "track.trs"};
	const circuit_t *sets[] = {content_circuits, content_circuits_sequel};
	// Runs parallel to sets: both are indexed by s, so a new circuit set needs an entry in each.
	const int lens[] = {CONTENT_CIRCUITS, CONTENT_CIRCUITS_SEQUEL};
	for (int s = 0; s < 2; s++) {
		for (int n = 0; n < lens[s]; n++) {
			for (int k = 0; k < RACE_CLASSES_MAX; k++) {
				for (const char *f : files) {
					// Strictly less, because the terminating zero needs a byte too: 64 bytes hold
					// 63 characters. The longest case now is PORTADALMERA with library.cmp, 40 +
					// 11 = 51. A longer join would abort in path_join.
					EXPECT_LT(strlen(sets[s][n].settings[k].path) + strlen(f), (size_t)PATH_JOIN_BYTES);
				}
			}
		}
	}
}

TEST(Content, ChampionshipPoints) {
	// All eight places have an entry, and the last two earn nothing.
	const int32_t points[GAME_PILOTS_MAX] = {9, 7, 5, 3, 2, 1, 0, 0};
	for (int i = 0; i < GAME_PILOTS_MAX; i++) {
		EXPECT_EQ(content_championship_points[i], points[i]);
	}
}

TEST(Content, MusicTables) {
	// The enhanced list must begin with the same tracks as the plain one, so an index into the
	// plain list finds the same path and title in both.
	for (int i = 0; i < CONTENT_MUSIC_TRACKS; i++) {
		char want[40];
		snprintf(want, sizeof(want), "korvane/music/track%02d.zea", i + 1);
		EXPECT_STREQ(content_music[i].path, want);
		EXPECT_STREQ(content_music_enhanced[i].path, want);
		EXPECT_STREQ(content_music_enhanced[i].title, content_music[i].title);
	}
	for (int i = 0; i < 3; i++) {
		char want[40];
		// File numbers run one ahead of the index: entry 11 is track12, entry 13 is track14.
		snprintf(want, sizeof(want), "korvane/music/velmar/track%02d.zea", i + 12);
		EXPECT_STREQ(content_music_enhanced[11 + i].path, want);
	}
	for (int i = 0; i < 11; i++) {
		char want[40];
		// Numbering starts again in this folder: entry 14 is track01 and entry 24 is track11.
		snprintf(want, sizeof(want), "korvane/music/k3051/track%02d.zea", i + 1);
		EXPECT_STREQ(content_music_enhanced[14 + i].path, want);
	}
	EXPECT_STREQ(content_music_enhanced[CONTENT_MUSIC_INTRO_INDEX].path, "korvane/music/intro_tazmorn.zea");
	std::set<std::string> titles;
	for (const music_track_t &m : content_music_enhanced) {
		// An assertion that ends the test, since strlen and the set's string must not be given a
		// null pointer.
		ASSERT_NE(m.title, nullptr);
		EXPECT_GT(strlen(m.title), 0u);
		titles.insert(m.title);
	}
	// Titles must all differ, and the extra one makes the total one more than
	// CONTENT_MUSIC_TRACKS_ENHANCED.
	EXPECT_EQ(titles.size(), (size_t)CONTENT_MUSIC_TRACKS_ENHANCED + 1);
}

TEST(Content, GameStateRecords) {
	EXPECT_EQ(sizeof(pilot_points_t), 4u);
	game_state_t gs = {};
	EXPECT_EQ(sizeof(gs.ships) / sizeof(gs.ships[0]), (size_t)GAME_PILOTS_MAX);
	// One float per pilot and lap, with no room for further entries.
	EXPECT_EQ(sizeof(gs.lap_times), sizeof(float) * GAME_PILOTS_MAX * GAME_LAPS);
}

} // namespace
