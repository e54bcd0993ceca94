// The race's menus and result pages drawn in a GL context under Xvfb with
// fonts whose glyphs each show a colour of their own: where the statistics,
// the points tables, the hall of fame and the scrolling texts land, the
// name entry and its insertion into the records, and which page follows
// which.
#include "ui_fixture.h"

#include <math.h>

#include "input.h"
#include "korvane/content.h"
#include "korvane/game.h"
#include "korvane/game_state.h"
#include "korvane/ingame_menus.h"
#include "korvane/main_menu.h"
#include "korvane/menu.h"
#include "korvane/race.h"
#include "korvane/save.h"
#include "korvane/sfx.h"
#include "korvane/text_scroll.h"
#include "mem.h"
#include "port/launcher.h"
#include "system.h"

namespace {

const testing::Environment *const ingame_environment = testing::AddGlobalTestEnvironment(new UiEnvironment);

const save_t save_at_start = save;

// The centre of the 320 x 240 screen plus the result pages' title offset.
constexpr int TITLE_X = 160;
constexpr int TITLE_Y = 20;

int glyph_of(char c) { return ui_glyph_index(c); }

class Ingame : public UiFixtureTest {
protected:
	void SetUp() override {
		UiFixtureTest::SetUp();
		test_input_reset();
		const int32_t keys[][2] = {{KEY_UP, ACTION_MENU_UP}, {KEY_DOWN, ACTION_MENU_DOWN}, {KEY_LEFT, ACTION_MENU_LEFT},
			{KEY_RIGHT, ACTION_MENU_RIGHT}, {KEY_BACK, ACTION_MENU_BACK}, {KEY_SELECT, ACTION_MENU_SELECT},
			{KEY_START, ACTION_MENU_START}, {KEY_QUIT, ACTION_MENU_QUIT}};
		for (const auto &k : keys) {
			input_bind(INPUT_LAYER_SYSTEM, k[0], k[1]);
		}
		saved_core = launcher_audio_core;
		saved_nodes = sfx_nodes;
		saved_sources = sfx_sources_len;
		saved_enhanced = launcher_enhanced;
		launcher_audio_core = 1;
		sfx_nodes = nodes;
		sfx_sources_len = SFX_BANK_SOURCES;
		mark = mem_hunk_mark();
		test_ingame_menu_without_portrait();
		// Entry 0 green, entry 1 purple: neither is a glyph's colour.
		for (int i = 0; i < 2; i++) {
			std::vector<rgba_t> px(16 * 16, i ? rgba(200, 0, 200, 255) : rgba(0, 200, 0, 255));
			uint16_t t = render_texture_create(16, 16, px.data());
			if (i == 0) {
				ingame_state.portrait = texture_list_t{t, 2};
			}
		}

		save = save_at_start;
		save.is_dirty = 0;
		game_state = game_state_t{};
		game_state.pilot = 2;
		game_state.race_class = RACE_CLASS_ZENTAR;
		game_state.race_type = RACE_TYPE_SINGLE;
		game_state.highscore_tab = HIGHSCORE_TAB_RACE;
		game_state.circuit = 1;
		game_sequel_levels = 0;
		game_scene_next = GAME_SCENE_NONE;
		race_menu = nullptr;
		race_end_text = RACE_END_TEXT_NONE;
		now = 100.0;
		system_clock_step(now);
	}
	void TearDown() override {
		UiFixtureTest::TearDown();
		launcher_audio_core = saved_core;
		launcher_enhanced = saved_enhanced;
		sfx_nodes = saved_nodes;
		sfx_sources_len = saved_sources;
		test_input_reset();
		mem_hunk_release(mark);
		save = save_at_start;
		game_scene_next = GAME_SCENE_NONE;
		game_sequel_levels = 0;
		race_menu = nullptr;
	}
	menu_t *menu() { return ingame_state.menu; }
	menu_page_t *top() { return &menu()->pages[menu()->index]; }
	// Clears the per-frame sound record (the builders play their sound
	// outside any frame).
	void forget_sounds() {
		for (sfx_t &n : nodes) {
			n.flags.store(0);
		}
	}
	// One frame of the open menu with the keys pressed in it, drawn on a
	// clear screen; returns the sounds it played.
	std::vector<uint32_t> frame(std::vector<int32_t> keys = {}) { return ui_fixture_menu_frame(menu(), nodes, keys); }
	void advance(double seconds) {
		double end = now + seconds;
		while (now < end - 1e-9) {
			now = fmin(now + 0.05, end);
			system_clock_step(now);
		}
	}
	highscores_t *block() { return &save.highscores[game_state.race_class][game_state.circuit][game_state.highscore_tab]; }
	void set_block(std::initializer_list<float> times) {
		const char *names[] = {"AAA", "BBB", "CCC", "DDD", "EEE"};
		int i = 0;
		for (float t : times) {
			memcpy(block()->entries[i].name, names[i], 4);
			block()->entries[i].time = t;
			i++;
		}
	}
	// The hall of fame as the results open it for this race time.
	void open_hall_of_fame(float race_time, const char *last_name) {
		memset(save.highscores_name, 0, sizeof(save.highscores_name));
		memcpy(save.highscores_name, last_name, strnlen(last_name, 3));
		game_state.race_time = race_time;
		game_state.is_new_race_record = 1;
		ingame_menus_race_end();
		ingame_menus_next(menu(), 1);
		ASSERT_STREQ(top()->title, "HALL OF FAME");
	}

	double now = 0;
	void *mark = nullptr;
	sfx_t nodes[SFX_NODES_MAX];
	sfx_t *saved_nodes = nullptr;
	uint32_t saved_sources = 0;
	uint8_t saved_core = 0;
	uint8_t saved_enhanced = 0;
};

const std::vector<uint32_t> NONE = {};
const std::vector<uint32_t> SELECT = {MENU_SOUND_SELECT};

TEST_F(Ingame, ThePausePageAndItsConfirmPages) {
	forget_sounds();
	ASSERT_EQ(ingame_menus_pause(), menu());
	EXPECT_EQ(nodes[0].flags.load() & SFX_PLAYING, SFX_PLAYING);
	EXPECT_EQ(nodes[0].source.load(), (uint32_t)MENU_SOUND_SELECT);
	EXPECT_EQ(menu()->index, 0);
	EXPECT_STREQ(top()->title, "PAUSED");
	const char *texts[] = {"CONTINUE", "RESTART", "QUIT", "MUSIC"};
	ASSERT_EQ(top()->entries_len, 4);
	for (int i = 0; i < 4; i++) {
		EXPECT_STREQ(top()->entries[i].text, texts[i]);
	}
	// "QUIT" opens its confirm page on "NO"; "NO" goes back to the pause page.
	frame({KEY_DOWN});
	frame({KEY_DOWN});
	EXPECT_EQ(frame({KEY_SELECT}), SELECT);
	ASSERT_EQ(menu()->index, 1);
	EXPECT_STREQ(top()->title, "ARE YOU SURE YOU");
	EXPECT_STREQ(top()->subtitle, "WANT TO QUIT");
	EXPECT_EQ(top()->index, 1);
	EXPECT_STREQ(top()->entries[1].text, "NO");
	frame({KEY_SELECT});
	EXPECT_EQ(menu()->index, 0);
	EXPECT_EQ(game_scene_next, GAME_SCENE_NONE);
	// "YES" leads to the main menu.
	frame({KEY_SELECT});
	frame({KEY_LEFT});
	frame({KEY_SELECT});
	EXPECT_EQ(game_scene_next, GAME_SCENE_MAIN_MENU);

	game_scene_next = GAME_SCENE_NONE;
	ingame_menus_pause();
	frame({KEY_DOWN});
	frame({KEY_SELECT});
	EXPECT_STREQ(top()->subtitle, "WANT TO RESTART");
	EXPECT_STREQ(top()->entries[0].text, "YES");
	frame({KEY_SELECT});
	EXPECT_EQ(menu()->index, 0);
}

TEST_F(Ingame, TheMusicPageListsTheTitlesOfTheVersionThenRandom) {
	for (int enhanced = 0; enhanced < 2; enhanced++) {
		launcher_enhanced = (uint8_t)enhanced;
		ingame_menus_pause();
		ingame_menus_music(menu(), 0);
		int tracks = enhanced ? CONTENT_MUSIC_TRACKS_ENHANCED : CONTENT_MUSIC_TRACKS;
		const music_track_t *table = enhanced ? content_music_enhanced : content_music;
		ASSERT_EQ(top()->entries_len, tracks + 1) << enhanced;
		EXPECT_STREQ(top()->title, "MUSIC");
		for (int i = 0; i < tracks; i++) {
			EXPECT_STREQ(top()->entries[i].text, table[i].title);
			EXPECT_EQ(top()->entries[i].data, i);
			EXPECT_EQ(top()->entries[i].select_func, ingame_menus_select_music);
		}
		EXPECT_STREQ(top()->entries[tracks].text, "RANDOM");
		EXPECT_EQ(top()->entries[tracks].select_func, ingame_menus_select_random_music);
	}
}

// What follows each result page, by race type, position and new highscore.
TEST_F(Ingame, EachResultPageLeadsToTheNextOne) {
	struct {
		int type, position, record;
		const char *end_title;
		const char *after_end;       // title, or subtitle of a yes/no page
		int after_end_selected;
	} cases[] = {
		{RACE_TYPE_CHAMPIONSHIP, 1, 0, "CONGRATULATIONS", "RACE POINTS", 0},
		{RACE_TYPE_CHAMPIONSHIP, 3, 1, "CONGRATULATIONS", "RACE POINTS", 0},
		{RACE_TYPE_CHAMPIONSHIP, 4, 0, "FAILED TO QUALIFY", "CONTINUE QUALIFYING OR QUIT", 0},
		{RACE_TYPE_SINGLE, 2, 1, "CONGRATULATIONS", "HALL OF FAME", 0},
		{RACE_TYPE_SINGLE, 6, 0, "FAILED TO QUALIFY", "RESTART RACE", 1},
		{RACE_TYPE_TIME_TRIAL, 1, 1, "", "HALL OF FAME", 0},
		{RACE_TYPE_TIME_TRIAL, 1, 0, "", "RESTART RACE", 1},
	};
	for (const auto &c : cases) {
		game_state.race_type = c.type;
		game_state.race_position = c.position;
		game_state.is_new_race_record = (uint8_t)c.record;
		ingame_menus_race_end();
		EXPECT_STREQ(top()->title, c.end_title);
		EXPECT_TRUE(top()->layout_flags & MENU_LAYOUT_EXPLICIT);
		EXPECT_EQ(top()->draw_func, ingame_menus_draw_statistics);
		frame({KEY_SELECT});
		const char *shown = top()->subtitle && top()->subtitle[0] ? top()->subtitle : top()->title;
		EXPECT_STREQ(shown, c.after_end) << c.type << " " << c.position;
		EXPECT_EQ(top()->index, c.after_end_selected) << c.after_end;
	}
}

TEST_F(Ingame, AQualifiedChampionshipRaceShowsBothTablesThenGoesOn) {
	game_state.race_type = RACE_TYPE_CHAMPIONSHIP;
	game_state.race_position = 2;
	game_state.circuit = 1;
	save.has_bonus_circuit = 0;
	ingame_menus_race_end();
	frame({KEY_SELECT});
	EXPECT_STREQ(top()->title, "RACE POINTS");
	frame({KEY_SELECT});
	EXPECT_STREQ(top()->title, "CHAMPIONSHIP TABLE");
	EXPECT_EQ(game_scene_next, GAME_SCENE_NONE);
	frame({KEY_SELECT});
	EXPECT_EQ(game_state.circuit, 2);
	EXPECT_EQ(game_scene_next, GAME_SCENE_RACE);

	// With a new highscore the hall of fame comes between.
	game_scene_next = GAME_SCENE_NONE;
	game_state.is_new_race_record = 1;
	ingame_menus_race_end();
	frame({KEY_SELECT});
	frame({KEY_SELECT});
	frame({KEY_SELECT});
	EXPECT_STREQ(top()->title, "HALL OF FAME");
	EXPECT_EQ(game_scene_next, GAME_SCENE_NONE);
}

TEST_F(Ingame, TheGameOverPageLeadsToTheMainMenu) {
	ingame_menus_game_over();
	EXPECT_STREQ(top()->title, "GAME OVER");
	frame();
	EXPECT_EQ(game_scene_next, GAME_SCENE_NONE);
	frame({KEY_START});
	EXPECT_EQ(game_scene_next, GAME_SCENE_MAIN_MENU);
}

TEST_F(Ingame, TheStatisticsLandFromTheTitle) {
	game_state.race_type = RACE_TYPE_SINGLE;
	game_state.race_position = 2;
	game_state.lap_times[2][0] = 61.5f;
	game_state.lap_times[2][1] = 62.0f;
	game_state.lap_times[2][2] = 63.0f;
	game_state.race_time = 186.5f;
	game_state.best_lap = 61.5f;
	ingame_menus_race_end();
	frame();
	ui_fixture_screenshot("ingame_race_end_statistics");

	const int x = TITLE_X, y = TITLE_Y;
	// "CONGRATULATIONS" centred on the title position in the size-12 font.
	int title_w = ui_text_width("CONGRATULATIONS", UI_SIZE_12);
	EXPECT_EQ(ui_fixture_glyph_at(x - title_w / 2 + 1, y + 1), glyph_of('C'));
	EXPECT_EQ(ui_fixture_glyph_at(x - 140 + 1, y + 32 + 1), glyph_of('R'));
	// The position's digit after "RACE POSITION" and 8 units.
	int after = x - 140 + ui_text_width("RACE POSITION", UI_SIZE_8) + 8;
	EXPECT_EQ(ui_fixture_glyph_at(after + 1, y + 33), glyph_of('2'));
	EXPECT_EQ(ui_fixture_glyph_at(x - 140 + 1, y + 64 + 1), glyph_of('R'));
	for (int lap = 0; lap < 3; lap++) {
		int row = y + 80 + 12 * lap + 1;
		EXPECT_EQ(ui_fixture_glyph_at(x - 132 + 1, row), glyph_of('L')) << lap;
		EXPECT_EQ(ui_fixture_glyph_at(x - 90 + 1, row), glyph_of((char)('1' + lap))) << lap;
		// 01:0x.y: the clock's first digit.
		EXPECT_EQ(ui_fixture_glyph_at(x - 68 + 1, row), glyph_of('0')) << lap;
	}
	EXPECT_EQ(ui_fixture_glyph_at(x - 140 + 1, y + 149), glyph_of('R'));
	EXPECT_EQ(ui_fixture_glyph_at(x - 132 + 1, y + 161), glyph_of('0'));
	EXPECT_EQ(ui_fixture_glyph_at(x - 140 + 1, y + 173), glyph_of('B'));
	EXPECT_EQ(ui_fixture_glyph_at(x - 132 + 1, y + 185), glyph_of('0'));
	// The podium portrait (entry 1) over its dark box.
	ui_pixel_t p = ui_fixture_pixel(x + 40 + 8, y + 32 + 8);
	EXPECT_GT(p.r, 150);
	EXPECT_LT(p.g, 20);

	// Beaten: entry 0; a time trial shows no portrait and no position.
	game_state.race_position = 5;
	ingame_menus_race_end();
	frame();
	p = ui_fixture_pixel(x + 40 + 8, y + 32 + 8);
	EXPECT_LT(p.r, 20);
	EXPECT_GT(p.g, 150);
	game_state.race_type = RACE_TYPE_TIME_TRIAL;
	ingame_menus_race_end();
	frame();
	p = ui_fixture_pixel(x + 40 + 8, y + 32 + 8);
	EXPECT_LT(p.g, 20);
	EXPECT_EQ(ui_fixture_glyph_at(x - 140 + 1, y + 33), -1);
	EXPECT_EQ(ui_fixture_glyph_at(x - 140 + 1, y + 65), glyph_of('R'));
}

TEST_F(Ingame, ThePointsTablesHighlightThePlayersRow) {
	game_state.race_type = RACE_TYPE_CHAMPIONSHIP;
	game_state.race_position = 1;
	for (int i = 0; i < GAME_PILOTS_MAX; i++) {
		game_state.race_ranks[i] = pilot_points_t{(uint16_t)((i + 5) % 8), (uint16_t)content_championship_points[i]};
		game_state.championship_ranks[i] = pilot_points_t{(uint16_t)(7 - i), (uint16_t)(40 - 3 * i)};
	}
	ingame_menus_race_end();
	frame({KEY_SELECT});
	frame();
	ui_fixture_screenshot("ingame_race_points");
	const int x = TITLE_X, y = TITLE_Y;
	EXPECT_EQ(ui_fixture_glyph_at(x - 140 + 1, y + 33), glyph_of('P'));
	EXPECT_EQ(ui_fixture_glyph_at(x + 82 + 1, y + 33), glyph_of('P'));
	for (int i = 0; i < GAME_PILOTS_MAX; i++) {
		int row = y + 56 + 12 * i + 1;
		const pilot_points_t &r = game_state.race_ranks[i];
		bool player = r.pilot == game_state.pilot;
		EXPECT_EQ(ui_fixture_glyph_at(x - 140 + 1, row), glyph_of(content_pilots[r.pilot].name[0])) << i;
		ui_pixel_t p = ui_fixture_pixel(x - 140 + 1, row);
		EXPECT_EQ(p.b < 100, player) << "row " << i << " highlighted only for the player";
		// The points end at x + 140: the last digit's right edge.
		int last = r.points % 10;
		EXPECT_EQ(ui_fixture_glyph_at(x + 140 - 1, row), glyph_of((char)('0' + last))) << i;
		EXPECT_EQ(ui_fixture_glyph_at(x + 140 + 1, row), -1) << i;
	}

	frame({KEY_SELECT});
	frame();
	ui_fixture_screenshot("ingame_championship_table");
	EXPECT_STREQ(top()->title, "CHAMPIONSHIP TABLE");
	EXPECT_EQ(ui_fixture_glyph_at(x - 140 + 1, y + 57), glyph_of(content_pilots[7].name[0]));
	// 40 points: the 0 ends at x + 140, the 4 before it.
	EXPECT_EQ(ui_fixture_glyph_at(x + 140 - 1, y + 57), glyph_of('0'));
	EXPECT_EQ(ui_fixture_glyph_at(x + 140 - ui_glyph_width('0', UI_SIZE_8) - 1, y + 57), glyph_of('4'));
}

// The five rows drawn for a race time, and the records after the name
// was entered: equal times keep their place before the new one.
TEST_F(Ingame, TheHallOfFameInsertsTheTimeAfterEqualOnes) {
	struct {
		float time;
		int place;
		std::vector<std::string> names_after;
		std::vector<float> times_after;
	} cases[] = {
		{95, 0, {"KIT", "AAA", "BBB", "CCC", "DDD"}, {95, 100, 110, 120, 130}},
		{110, 2, {"AAA", "BBB", "KIT", "CCC", "DDD"}, {100, 110, 110, 120, 130}},
		{135, 4, {"AAA", "BBB", "CCC", "DDD", "KIT"}, {100, 110, 120, 130, 135}},
		{139.5f, 4, {"AAA", "BBB", "CCC", "DDD", "KIT"}, {100, 110, 120, 130, 139.5f}},
	};
	const int x = TITLE_X, y = TITLE_Y;
	for (const auto &c : cases) {
		save = save_at_start;
		save.is_dirty = 0;
		set_block({100, 110, 120, 130, 140});
		open_hall_of_fame(c.time, "KIT");
		frame();
		// The rows: stored names before and after the entered row, which
		// shows the entered name in the highlight colour.
		const char *stored[] = {"AAA", "BBB", "CCC", "DDD", "EEE"};
		int s = 0;
		for (int r = 0; r < 5; r++) {
			int row = y + 48 + 24 * r + 2;
			char want = r == c.place ? 'K' : stored[s++][0];
			EXPECT_EQ(ui_fixture_glyph_at(x - 120 + 1, row), glyph_of(want)) << c.time << " row " << r;
			ui_pixel_t p = ui_fixture_pixel(x - 120 + 1, row);
			EXPECT_EQ(p.b < 100, r == c.place) << c.time << " row " << r;
			EXPECT_EQ(ui_fixture_glyph_at(x + 1, row), glyph_of('0')) << c.time << " row " << r;
		}
		if (c.time == 110) {
			ui_fixture_screenshot("ingame_hall_of_fame");
		}
		// A full name: the cursor is on the end choice, one select stores.
		EXPECT_EQ(ingame_state.hof_cursor, INGAME_HOF_END);
		EXPECT_EQ(frame({KEY_SELECT}), NONE);
		EXPECT_EQ(ingame_state.hof_done, 1);
		EXPECT_EQ(save.is_dirty, 0);
		EXPECT_EQ(frame(), SELECT);
		EXPECT_EQ(save.is_dirty, 1);
		EXPECT_STREQ(save.highscores_name, "KIT");
		for (int i = 0; i < 5; i++) {
			EXPECT_STREQ(block()->entries[i].name, c.names_after[i].c_str()) << c.time << " entry " << i;
			EXPECT_FLOAT_EQ(block()->entries[i].time, c.times_after[i]) << c.time << " entry " << i;
		}
		// A single race then offers a restart, with "QUIT" selected.
		EXPECT_STREQ(top()->subtitle, "RESTART RACE");
		EXPECT_EQ(top()->index, 1);
		EXPECT_EQ(menu()->index, 0);
	}
}

// Names in a save file may hold lower-case letters, which the font lacks:
// they are drawn as nothing and take no room, never as digits.
TEST_F(Ingame, LowerCaseNamesFromTheSaveFileShowNoOtherGlyphs) {
	struct {
		const char *name;
		char first;  // the glyph at the start of the name's place, 0 for none
	} const rows[] = {{"a", 0}, {"aB", 'B'}, {"cd", 0}, {"Gh", 'G'}};
	set_block({100, 110, 120, 130, 140});
	for (int r = 0; r < 4; r++) {
		memcpy(block()->entries[r].name, rows[r].name, strlen(rows[r].name) + 1);
	}
	uint8_t file[SAVE_BYTES];
	save_write(file);
	save = save_at_start;
	ASSERT_TRUE(save_read(file, SAVE_BYTES));
	ASSERT_STREQ(block()->entries[0].name, "a");

	open_hall_of_fame(135, "KIT");
	frame();
	const int x = TITLE_X - 120, y = TITLE_Y + 48 + 2;
	for (int r = 0; r < 4; r++) {
		SCOPED_TRACE(rows[r].name);
		EXPECT_EQ(ui_fixture_glyph_at(x + 1, y + 24 * r), rows[r].first ? glyph_of(rows[r].first) : -1);
		int after = ui_text_width(rows[r].name, UI_SIZE_16);
		EXPECT_EQ(after, rows[r].first ? ui_glyph_width(rows[r].first, UI_SIZE_16) : 0);
		EXPECT_EQ(ui_fixture_glyph_at(x + after + 1, y + 24 * r), -1);
	}
	ui_fixture_screenshot("ingame_hall_of_fame_lower_case");
}

TEST_F(Ingame, ATimeSlowerThanAllFiveIsNotInserted) {
	set_block({100, 110, 120, 130, 140});
	highscores_t before = *block();
	open_hall_of_fame(140, "KIT");
	frame({KEY_SELECT});
	frame();
	EXPECT_EQ(memcmp(&before, block(), sizeof(before)), 0);
	EXPECT_STREQ(save.highscores_name, "KIT");
}

// The cursor's choices by the length of the name: the end choice needs a
// letter, a full name leaves only delete and end; up counts up.
TEST_F(Ingame, TheNameEntryCursorKeepsToTheChoicesOfTheNameLength) {
	struct {
		const char *name;
		int from;
		int key;  // 0 for none
		int to;
	} cases[] = {
		{"", 0, KEY_UP, 1},
		{"", 0, KEY_DOWN, INGAME_HOF_DELETE},
		{"", INGAME_HOF_DELETE, KEY_UP, 0},
		{"", INGAME_HOF_END, 0, 0},
		{"A", INGAME_HOF_DELETE, KEY_UP, INGAME_HOF_END},
		{"AB", INGAME_HOF_END, KEY_UP, 0},
		{"AB", 0, KEY_DOWN, INGAME_HOF_END},
		{"ABC", 0, 0, INGAME_HOF_END},
		{"ABC", INGAME_HOF_DELETE, KEY_DOWN, INGAME_HOF_END},
		{"ABC", INGAME_HOF_END, KEY_UP, INGAME_HOF_DELETE},
		{"ABC", 5, KEY_UP, INGAME_HOF_END},
	};
	set_block({100, 110, 120, 130, 140});
	for (const auto &c : cases) {
		open_hall_of_fame(90, "");
		strcpy(ingame_state.hof_name, c.name);
		ingame_state.hof_cursor = c.from;
		frame(c.key ? std::vector<int32_t>{c.key} : std::vector<int32_t>{});
		EXPECT_EQ(ingame_state.hof_cursor, c.to) << "'" << c.name << "' from " << c.from << " key " << c.key;
	}
}

TEST_F(Ingame, NamesAreTypedDeletedAndStoredAsThreeLettersAtMost) {
	set_block({100, 110, 120, 130, 140});
	open_hall_of_fame(90, "");
	// Delete on an empty name only plays the sound.
	ingame_state.hof_cursor = INGAME_HOF_DELETE;
	EXPECT_EQ(frame({KEY_SELECT}), SELECT);
	EXPECT_STREQ(ingame_state.hof_name, "");
	// "Z": the cursor from delete up to 0, then down round to Z.
	frame({KEY_UP});
	EXPECT_EQ(ingame_state.hof_cursor, 0);
	for (int i = 0; i < 12; i++) {
		frame({KEY_DOWN});
	}
	EXPECT_EQ(ingame_state.hof_cursor, 25);
	const int x = TITLE_X, row = TITLE_Y + 48 + 2;
	// The cursor's glyph stands after the (empty) name.
	EXPECT_EQ(ui_fixture_glyph_at(x - 120 + 1, row), glyph_of('Z'));
	EXPECT_EQ(frame({KEY_SELECT}), SELECT);
	EXPECT_STREQ(ingame_state.hof_name, "Z");
	frame({KEY_UP});
	frame({KEY_SELECT});
	frame({KEY_UP});
	frame({KEY_SELECT});
	EXPECT_STREQ(ingame_state.hof_name, "Z01");
	// The cursor's glyph moves on after each letter.
	int after_z0 = x - 120 + ui_text_width("Z0", UI_SIZE_16);
	EXPECT_EQ(ui_fixture_glyph_at(after_z0 + 1, row), glyph_of('1'));
	// The name is full: the cursor falls onto the end choice.
	frame();
	EXPECT_EQ(ingame_state.hof_cursor, INGAME_HOF_END);
	frame({KEY_UP});
	EXPECT_EQ(ingame_state.hof_cursor, INGAME_HOF_DELETE);
	EXPECT_EQ(frame({KEY_SELECT}), SELECT);
	EXPECT_STREQ(ingame_state.hof_name, "Z0");
	frame({KEY_UP});
	EXPECT_EQ(ingame_state.hof_cursor, INGAME_HOF_END);
	EXPECT_EQ(frame({KEY_SELECT}), NONE);
	frame();
	EXPECT_STREQ(save.highscores_name, "Z0");
	EXPECT_STREQ(block()->entries[0].name, "Z0");

	// A stored last name without its zero opens as its first three letters,
	// and stored entries are drawn as three letters at most.
	save = save_at_start;
	set_block({100, 110, 120, 130, 140});
	memcpy(block()->entries[0].name, "WXYZ", 4);
	char four[4] = {'Q', 'R', 'S', 'T'};
	memcpy(save.highscores_name, four, 4);
	game_state.race_time = 105;
	ingame_menus_race_end();
	ingame_menus_next(menu(), 1);
	EXPECT_EQ(memcmp(ingame_state.hof_name, "QRS", 4), 0);
	frame();
	EXPECT_EQ(ingame_state.hof_cursor, INGAME_HOF_END);
	int after_three = x - 120 + ui_text_width("WXY", UI_SIZE_16);
	EXPECT_EQ(ui_fixture_glyph_at(after_three - 1, TITLE_Y + 48 + 2), glyph_of('Y'));
	EXPECT_EQ(ui_fixture_glyph_at(after_three + 1, TITLE_Y + 48 + 2), -1);
	frame({KEY_SELECT});
	frame();
	EXPECT_EQ(memcmp(block()->entries[1].name, "QRS", 4), 0);
}

// The second set's eighth circuit keeps no records: its races never open
// the hall of fame and nothing is written past the save's blocks.
TEST_F(Ingame, ACircuitWithoutRecordsNeverOpensTheHallOfFame) {
	game_sequel_levels = 1;
	for (int race_class = 0; race_class < 2; race_class++) {
		save = save_at_start;
		save_t before = save;
		game_state.race_class = race_class;
		game_state.circuit = 7;
		game_state.race_type = RACE_TYPE_SINGLE;
		game_state.is_new_race_record = 1;
		game_state.race_time = 1;
		ingame_menus_race_end();
		frame({KEY_SELECT});
		EXPECT_STREQ(top()->subtitle, "RESTART RACE") << race_class;
		// A championship goes on past the tables.
		game_state.race_type = RACE_TYPE_CHAMPIONSHIP;
		game_state.race_position = 1;
		ingame_menus_race_end();
		frame({KEY_SELECT});
		frame({KEY_SELECT});
		frame({KEY_SELECT});
		EXPECT_NE(top()->title, nullptr);
		EXPECT_STRNE(top()->title, "HALL OF FAME");
		EXPECT_EQ(memcmp(&before.highscores, &save.highscores, sizeof(save.highscores)), 0) << race_class;
	}
}

// Lines in screen pixels from the bottom edge: at e seconds the first line
// is 32 s e above it; headings take 48 s before and 32 s after, other lines
// 12 s.
TEST_F(Ingame, TheScrollingTextRisesFromTheBottomEdge) {
	static const char *const lines[] = {"#HEAD", "ALPHA", "", "BRAVO", "#TAIL"};
	struct {
		int scale;
		double e;
	} cases[] = {{1, 3.0}, {1, 5.7}, {2, 3.4}, {2, 4.5}};
	int seen = 0;
	for (const auto &c : cases) {
		ui_scale_set(c.scale);
		ingame_menus_text_scroll(lines, 5);
		EXPECT_EQ(top()->entries_len, 1);
		EXPECT_STREQ(top()->title, "");
		advance(c.e);
		frame();
		if (c.scale == 1 && c.e > 5) {
			ui_fixture_screenshot("ingame_text_scroll");
		}
		const int s = c.scale;
		double e = system_time() - ingame_state.scroll_start;
		int y = (int)(UI_SCREEN_H - 32.0 * s * e);
		int head = y + 48 * s;
		int alpha = head + 32 * s;
		int bravo = alpha + 12 * s + 12 * s;
		int tail = bravo + 12 * s + 48 * s;
		// A line on screen shows its first glyph at its place and nothing
		// just above it; headings in the highlight colour.
		auto check = [&](const char *text, int size, int top_y) {
			int left = UI_SCREEN_W / 2 - (ui_text_width(text, size) * s) / 2;
			if (top_y < 1 || top_y + ui_glyph_heights[size] * s >= UI_SCREEN_H) {
				return;
			}
			seen++;
			EXPECT_EQ(ui_fixture_glyph_at(left + 1, top_y + 1), glyph_of(text[0])) << text << " scale " << s << " at " << e;
			EXPECT_EQ(ui_fixture_glyph_at(left + 1, top_y - 1), -1) << text << " scale " << s << " at " << e;
			EXPECT_EQ(ui_fixture_pixel(left + 1, top_y + 1).b < 100, size == UI_SIZE_16) << text;
		};
		check("HEAD", UI_SIZE_16, head);
		check("ALPHA", UI_SIZE_8, alpha);
		check("BRAVO", UI_SIZE_8, bravo);
		check("TAIL", UI_SIZE_16, tail);
		// Select leads to the main menu.
		frame({KEY_SELECT});
		EXPECT_EQ(game_scene_next, GAME_SCENE_MAIN_MENU);
		game_scene_next = GAME_SCENE_NONE;
	}
	// Every line was on screen in at least one of the cases.
	EXPECT_GE(seen, 8);
}

TEST_F(Ingame, AtOpeningTheFirstLineIsAtTheBottomAndAHeadingBelowIt) {
	static const char *const plain[] = {"ALPHA"};
	static const char *const heading[] = {"#HEAD", "ALPHA"};
	ingame_menus_text_scroll(plain, 1);
	frame();
	EXPECT_EQ(ui_fixture_glyph_at(UI_SCREEN_W / 2, UI_SCREEN_H - 1), -1);
	// An eighth of a second later its top rows show.
	advance(4.0 / 32.0);
	frame();
	int left = UI_SCREEN_W / 2 - ui_text_width("ALPHA", UI_SIZE_8) / 2;
	EXPECT_EQ(ui_fixture_glyph_at(left + 1, UI_SCREEN_H - 3), glyph_of('A'));
	EXPECT_EQ(ui_fixture_glyph_at(left + 1, UI_SCREEN_H - 6), -1);
	// A heading first starts 48 units lower: still out of sight.
	ingame_menus_text_scroll(heading, 2);
	advance(4.0 / 32.0);
	frame();
	for (int x = 0; x < UI_SCREEN_W; x += 2) {
		ASSERT_EQ(ui_fixture_glyph_at(x, UI_SCREEN_H - 1), -1) << x;
	}
}

// The texts' shape: the credits with their headings and gaps; every line
// drawable by the fonts (letters, digits, spaces, a leading '#').
TEST(TextScroll, TheTextsHaveTheirLinesAndOnlyDrawableCharacters) {
	int headings = 0, empty = 0;
	for (const char *line : text_scroll_credits) {
		headings += line[0] == '#';
		empty += line[0] == 0;
	}
	EXPECT_EQ(headings, 30);
	EXPECT_EQ(empty, 16);
	for (int t = 0; t < RACE_END_TEXTS_MAX; t++) {
		const char *const *text = text_scroll_championship_end[t];
		for (int i = 0; i < race_end_text_lines[t]; i++) {
			for (const char *c = text[i] + (text[i][0] == '#'); *c; c++) {
				EXPECT_TRUE(*c == ' ' || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')) << t << ": " << text[i];
			}
		}
		// Each opens with a heading.
		EXPECT_EQ(text[0][0], '#') << t;
	}
	for (const char *line : text_scroll_credits) {
		for (const char *c = line + (line[0] == '#'); *c; c++) {
			EXPECT_TRUE(*c == ' ' || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')) << line;
		}
	}
}

}  // namespace
