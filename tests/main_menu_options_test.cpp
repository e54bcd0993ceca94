// The option pages of the main menu in the real game under Xvfb: each
// page's entries, toggles that write the save file through the dirty byte,
// stored values outside the option tables, rebinding through the input
// capture with its countdown, the best-times viewer and the quit page.
#include "ui_fixture.h"

#include "front_fixture.h"

#include <limits.h>
#include <math.h>

#include "korvane/content.h"
#include "korvane/main_menu.h"
#include "korvane/main_menu_options.h"
#include "utils.h"

namespace {

const testing::Environment *const front_environment = testing::AddGlobalTestEnvironment(new FrontEnvironment);

struct entry_t {
	std::string text;
	int32_t type;
	int32_t data;
	std::vector<std::string> options;
};

std::vector<entry_t> entries_of(const menu_page_t *page) {
	std::vector<entry_t> out;
	for (int32_t i = 0; i < page->entries_len; i++) {
		const menu_entry_t &e = page->entries[i];
		std::vector<std::string> options;
		for (int32_t k = 0; k < e.options_len; k++) {
			options.push_back(e.options[k]);
		}
		out.push_back(entry_t{e.text, e.type, e.data, options});
	}
	return out;
}

bool operator==(const entry_t &a, const entry_t &b) {
	return a.text == b.text && a.type == b.type && a.data == b.data && a.options == b.options;
}

std::ostream &operator<<(std::ostream &os, const entry_t &e) {
	os << "{" << e.text << " type " << e.type << " data " << e.data << " options";
	for (const std::string &o : e.options) {
		os << " " << o;
	}
	return os << "}";
}

const std::vector<std::string> PERCENT = {"0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100"};
const std::vector<std::string> ON_OFF = {"OFF", "ON"};

entry_t action(const char *text, int32_t data) { return entry_t{text, MENU_ENTRY_ACTION, data, {}}; }
entry_t toggle(const char *text, int32_t data, std::vector<std::string> options) {
	return entry_t{text, MENU_ENTRY_TOGGLE, data, options};
}

// The option pages' entries on the first page of OPTIONS, by their place.
enum { GAME_CONFIG, CONTROLLER_CONFIG, GRAPHIC_CONFIG, AUDIO, BEST_TIMES };

class Options : public FrontTest {
protected:
	void SetUp() override {
		FrontTest::SetUp();
		if (IsSkipped()) {
			return;
		}
		enter(GAME_SCENE_MAIN_MENU);
	}
	menu_t *menu() { return main_menu_assets.menu; }
	menu_page_t *top() { return &menu()->pages[menu()->index]; }
	std::string title() { return top()->title; }
	// From the first page to an entry of OPTIONS, chosen with real keys.
	void open_options() {
		frame({FRONT_KEY_DOWN});
		frame({FRONT_KEY_SELECT});
		ASSERT_EQ(title(), "OPTIONS");
	}
	void open(int which) {
		open_options();
		for (int i = 0; i < which; i++) {
			frame({FRONT_KEY_DOWN});
		}
		frame({FRONT_KEY_SELECT});
	}
	std::vector<uint8_t> save_file() { return test_read_file(save_path()); }
	void shot(const char *name) {
		frame();
		ui_fixture_screenshot(name);
	}
};

TEST_F(Options, OptionsPageLeadsToEachPageAndBack) {
	open_options();
	EXPECT_EQ(entries_of(top()), (std::vector<entry_t>{action("GAME CONFIG", 0), action("CONTROLLER CONFIG", 1),
		action("GRAPHIC CONFIG", 2), action("AUDIO", 3), action("BEST TIMES", 4)}));
	EXPECT_EQ(top()->title_anchor, UI_ANCHOR_CENTER | UI_ANCHOR_TOP);
	EXPECT_EQ(top()->items_anchor, UI_ANCHOR_CENTER | UI_ANCHOR_BOTTOM);
	EXPECT_EQ(menu_show_back_hint, 1);
	shot("front_options");

	const char *const pages[] = {"GAME CONFIG", "CONTROLS", "VIDEO OPTIONS", "AUDIO OPTIONS", "VIEW BEST TIMES"};
	for (int i = 0; i < 5; i++) {
		SCOPED_TRACE(pages[i]);
		top()->index = i;
		frame({FRONT_KEY_SELECT});
		EXPECT_EQ(title(), pages[i]);
		EXPECT_EQ(menu()->index, 2);
		EXPECT_EQ(menu_show_back_hint, 1);
		frame({FRONT_KEY_BACK});
		EXPECT_EQ(title(), "OPTIONS");
	}
	frame({FRONT_KEY_BACK});
	EXPECT_EQ(menu()->index, 0);
	EXPECT_EQ(menu_show_back_hint, 0);
}

TEST_F(Options, SettingPagesShowTheSavedValues) {
	save.screen_shake = 3;
	save.collision_mode = 0;
	save.render_distance = 1;
	save.fullscreen = 0;
	save.internal_roll = 0.3f;
	save.ui_scale = 2;
	save.show_fps = 1;
	save.screen_res = 2;
	save.music_volume = 0.7f;
	save.sfx_volume = 1.0f;
	launcher_vsync = 1;
	struct {
		int page;
		uint8_t enhanced;
		const char *title;
		int32_t items_y;
		bool has_show;
		std::vector<entry_t> entries;
	} const cases[] = {
		{GAME_CONFIG, 1, "GAME CONFIG", -80, true,
			{toggle("SCREEN SHAKE", 3, {"OFF", "LOW", "NORMAL", "HIGH"}), toggle("COLLISION MODE", 0, {"CLASSIC", "MODERN", "LEGACY"}),
				toggle("RENDER OF DISTANCE", 1, {"HIGH", "MEDIUM", "LOW"})}},
		{GAME_CONFIG, 0, "GAME CONFIG", -80, true, {toggle("RENDER OF DISTANCE", 1, {"HIGH", "MEDIUM", "LOW"})}},
		{GRAPHIC_CONFIG, 1, "VIDEO OPTIONS", -60, true,
			{toggle("FULLSCREEN", 0, ON_OFF), toggle("INTERNAL VIEW ROLL", 3, PERCENT),
				toggle("UI SCALE", 2, {"AUTO", "1X", "2X", "3X", "4X"}), toggle("SHOW FPS", 1, ON_OFF),
				toggle("SCREEN RESOLUTION", 2, {"NATIVE", "240P", "480P"}), toggle("VSYNC", 1, ON_OFF)}},
		{GRAPHIC_CONFIG, 0, "VIDEO OPTIONS", -60, false,
			{toggle("FULLSCREEN", 0, ON_OFF), toggle("INTERNAL VIEW ROLL", 3, PERCENT),
				toggle("UI SCALE", 2, {"AUTO", "1X", "2X", "3X", "4X"}), toggle("SHOW FPS", 1, ON_OFF),
				toggle("SCREEN RESOLUTION", 2, {"NATIVE", "240P", "480P"}), toggle("VSYNC", 1, ON_OFF)}},
		{AUDIO, 1, "AUDIO OPTIONS", -80, true, {toggle("MUSIC VOLUME", 7, PERCENT), toggle("SOUND EFFECTS VOLUME", 10, PERCENT)}},
		{AUDIO, 0, "AUDIO OPTIONS", -80, false, {toggle("MUSIC VOLUME", 7, PERCENT), toggle("SOUND EFFECTS VOLUME", 10, PERCENT)}},
		{CONTROLLER_CONFIG, 1, "CONTROLS", -50, true,
			{action("UP", 0), action("DOWN", 1), action("LEFT", 2), action("RIGHT", 3), action("BRAKE L", 4), action("BRAKE R", 5),
				action("THRUST", 6), action("FIRE", 7), action("VIEW", 8)}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.title << " enhanced " << (int)c.enhanced);
		launcher_enhanced = c.enhanced;
		enter(GAME_SCENE_MAIN_MENU);
		open(c.page);
		ASSERT_EQ(title(), c.title);
		EXPECT_EQ(entries_of(top()), c.entries);
		EXPECT_EQ(top()->layout_flags, MENU_LAYOUT_EXPLICIT);
		EXPECT_EQ(top()->block_width, 320);
		EXPECT_EQ(top()->title_pos.x, -160);
		EXPECT_EQ(top()->title_pos.y, -100);
		EXPECT_EQ(top()->items_pos.x, -160);
		EXPECT_EQ(top()->items_pos.y, c.items_y);
		EXPECT_EQ(top()->items_anchor, UI_ANCHOR_CENTER | UI_ANCHOR_MIDDLE);
		EXPECT_EQ(top()->draw_func != nullptr, c.has_show);
		if (c.enhanced) {
			std::string name = std::string("front_") + c.title;
			for (char &ch : name) {
				ch = ch == ' ' ? '_' : (char)tolower(ch);
			}
			shot(name.c_str());
		}
	}
	EXPECT_FALSE(std::filesystem::exists(save_path()));
}

// Stored values that no option names still show one of the options.
TEST_F(Options, StoredValuesOutsideTheTablesShowAnOption) {
	const float nan = NAN, inf = INFINITY;
	struct {
		const char *what;
		void (*set)(float);
		int page;
		int entry;
		int32_t shown;
	} const cases[] = {
		{"render distance 7", [](float) { save.render_distance = 7; }, GAME_CONFIG, 2, 2},
		{"render distance -3", [](float) { save.render_distance = -3; }, GAME_CONFIG, 2, 0},
		{"screen shake 99", [](float) { save.screen_shake = 99; }, GAME_CONFIG, 0, 3},
		{"collision mode INT_MIN", [](float) { save.collision_mode = INT_MIN; }, GAME_CONFIG, 1, 0},
		{"view roll NaN", [](float v) { save.internal_roll = v; }, GRAPHIC_CONFIG, 1, 0},
		{"UI scale 255", [](float) { save.ui_scale = 255; }, GRAPHIC_CONFIG, 2, 4},
		{"show FPS 2", [](float) { save.show_fps = 2; }, GRAPHIC_CONFIG, 3, 1},
		{"resolution INT_MAX", [](float) { save.screen_res = INT_MAX; }, GRAPHIC_CONFIG, 4, 2},
		{"music volume 5", [](float) { save.music_volume = 5.0f; }, AUDIO, 0, 10},
		{"music volume -1", [](float) { save.music_volume = -1.0f; }, AUDIO, 0, 0},
		{"effects volume infinite", [](float) { save.sfx_volume = INFINITY; }, AUDIO, 1, 10},
	};
	(void)inf;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		save = FrontEnvironment::defaults;
		save.is_dirty = 0;
		c.set(nan);
		enter(GAME_SCENE_MAIN_MENU);
		open(c.page);
		ASSERT_LT(c.entry, top()->entries_len);
		top()->index = c.entry;
		EXPECT_EQ(top()->entries[c.entry].data, c.shown);
		// Drawn with the selected value, and stepped both ways from it.
		frame();
		frame({FRONT_KEY_LEFT});
		EXPECT_GE(top()->entries[c.entry].data, 0);
		EXPECT_LT(top()->entries[c.entry].data, top()->entries[c.entry].options_len);
		frame({FRONT_KEY_RIGHT});
		EXPECT_EQ(top()->entries[c.entry].data, c.shown);
	}
	EXPECT_EQ(main_menu_option_index(nan, 3), 0);
	EXPECT_EQ(main_menu_option_index(-inf, 3), 0);
	EXPECT_EQ(main_menu_option_index(2.999, 3), 2);
	EXPECT_EQ(main_menu_option_index(1e30, 3), 2);
}

// Each step is written into the save record and, at the end of that frame,
// into the file, whose dirty byte the frame clears.
TEST_F(Options, TogglesWriteTheSaveFileInTheSameFrame) {
	struct {
		const char *what;
		int page;
		int entry;
		int32_t key;
		size_t offset;
		std::vector<uint8_t> bytes;  // in the file after the step
	} const cases[] = {
		{"screen shake up", GAME_CONFIG, 0, FRONT_KEY_RIGHT, 44, {0, 0, 0, 3}},
		{"screen shake down", GAME_CONFIG, 0, FRONT_KEY_LEFT, 44, {0, 0, 0, 1}},
		{"collision mode", GAME_CONFIG, 1, FRONT_KEY_SELECT, 36, {0, 0, 0, 2}},
		{"render distance", GAME_CONFIG, 2, FRONT_KEY_RIGHT, 40, {0, 0, 0, 1}},
		{"render distance wraps", GAME_CONFIG, 2, FRONT_KEY_LEFT, 40, {0, 0, 0, 2}},
		{"view roll 0.7", GRAPHIC_CONFIG, 1, FRONT_KEY_RIGHT, 16, {0x3f, 0x33, 0x33, 0x33}},
		{"UI scale", GRAPHIC_CONFIG, 2, FRONT_KEY_RIGHT, 20, {1}},
		{"show FPS", GRAPHIC_CONFIG, 3, FRONT_KEY_START, 21, {1}},
		{"resolution", GRAPHIC_CONFIG, 4, FRONT_KEY_LEFT, 24, {0, 0, 0, 2}},
		{"music volume 0.6", AUDIO, 0, FRONT_KEY_RIGHT, 12, {0x3f, 0x19, 0x99, 0x9a}},
		{"effects volume 0.5", AUDIO, 1, FRONT_KEY_LEFT, 8, {0x3f, 0x00, 0x00, 0x00}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		save = FrontEnvironment::defaults;
		save.is_dirty = 0;
		draw_distance = 64000;
		enter(GAME_SCENE_MAIN_MENU);
		open(c.page);
		top()->index = c.entry;
		frame();
		uint8_t base[SAVE_BYTES];
		save_write(base);
		std::filesystem::remove(save_path());
		std::vector<uint32_t> sounds = frame({c.key});
		EXPECT_EQ(sounds, std::vector<uint32_t>{MENU_SOUND_SELECT});
		EXPECT_EQ(save.is_dirty, 0);
		std::vector<uint8_t> file = save_file();
		ASSERT_EQ(file.size(), (size_t)SAVE_BYTES);
		EXPECT_EQ(file[4], 0) << "dirty byte";
		EXPECT_EQ(std::vector<uint8_t>(file.begin() + (long)c.offset, file.begin() + (long)(c.offset + c.bytes.size())), c.bytes);
		// Nothing else of the file changed.
		for (size_t i = 0; i < SAVE_BYTES; i++) {
			if (i < c.offset || i >= c.offset + c.bytes.size()) {
				ASSERT_EQ(file[i], base[i]) << "offset " << i;
			}
		}
		// The next frame writes nothing.
		std::filesystem::remove(save_path());
		frame();
		EXPECT_FALSE(std::filesystem::exists(save_path()));
	}
}

TEST_F(Options, RenderDistanceSetsTheDrawDistance) {
	open(GAME_CONFIG);
	top()->index = 2;
	const float expected[] = {38000, 18000, 64000};
	for (float d : expected) {
		frame({FRONT_KEY_RIGHT});
		EXPECT_EQ(draw_distance, d);
	}
}

// Every step of ten reads back as itself when the page is opened again,
// so 0.7 shows "70" and right from "100" gives "0".
TEST_F(Options, VolumeStepsReadBackAsTheyWereStored) {
	save.music_volume = 0.0f;
	for (int32_t step = 0; step <= 11; step++) {
		SCOPED_TRACE(step);
		enter(GAME_SCENE_MAIN_MENU);
		open(AUDIO);
		ASSERT_EQ(title(), "AUDIO OPTIONS");
		EXPECT_EQ(top()->entries[0].data, step % 11);
		EXPECT_STREQ(top()->entries[0].options[top()->entries[0].data], PERCENT[step % 11].c_str());
		frame({FRONT_KEY_RIGHT});
		EXPECT_FLOAT_EQ(save.music_volume, (float)((step + 1) % 11) / 10.0f);
	}
}

TEST_F(Options, VsyncActsForThisRunOnly) {
	open(GRAPHIC_CONFIG);
	top()->index = 5;
	frame();
	std::filesystem::remove(save_path());
	launcher_vsync = 1;
	frame({FRONT_KEY_RIGHT});
	EXPECT_EQ(launcher_vsync, 0);
	frame({FRONT_KEY_LEFT});
	EXPECT_EQ(launcher_vsync, 1);
	EXPECT_EQ(save.is_dirty, 0);
	EXPECT_FALSE(std::filesystem::exists(save_path()));
}

// Rebinding -----------------------------------------------------------------

class Rebinding : public Options {
protected:
	void SetUp() override {
		Options::SetUp();
		if (IsSkipped()) {
			return;
		}
		open(CONTROLLER_CONFIG);
		ASSERT_EQ(title(), "CONTROLS");
	}
	void await(int32_t action) {
		top()->index = action;
		frame({FRONT_KEY_SELECT});
		ASSERT_EQ(title(), "AWAITING INPUT");
	}
	// A button pressed and released between frames, as the platform layer
	// hands it over.
	void press(int32_t button) {
		input_button_set(button, 1);
		input_button_set(button, 0);
	}
	// The actions a button drives now.
	std::vector<int32_t> drives(int32_t button) {
		input_button_set(button, 1);
		std::vector<int32_t> on;
		for (int32_t a = 0; a < SAVE_ACTIONS; a++) {
			if (input_action_value(a) != 0) {
				on.push_back(a);
			}
		}
		input_button_set(button, 0);
		input_clear();
		return on;
	}
};

TEST_F(Rebinding, CapturedButtonsByColumn) {
	struct {
		const char *what;
		int32_t action;
		int32_t button;
		int column;
		int32_t emptied;  // the action whose slot gave the button up, or -1
	} const cases[] = {
		{"a free key for thrust", ACTION_THRUST, 20, 0, -1},
		// Brake left, switched on by the press, is let go again.
		{"brake left's key for thrust", ACTION_THRUST, 6, 0, ACTION_BRAKE_LEFT},
		{"a mouse button for fire", ACTION_FIRE, 134, 1, -1},
		{"fire's pad button for view", ACTION_SWITCH_VIEW, 111, 1, ACTION_FIRE},
		{"a modifier key for up", ACTION_UP, 106, 0, -1},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		save = FrontEnvironment::defaults;
		save.is_dirty = 0;
		uint8_t before[SAVE_ACTIONS][2];
		memcpy(before, save.buttons, sizeof(before));
		uint8_t old_button = save.buttons[c.action][c.column];
		await(c.action);
		std::filesystem::remove(save_path());
		press(c.button);
		// Popped at once, and the capture gone.
		EXPECT_EQ(title(), "CONTROLS");
		for (int32_t a = 0; a < SAVE_ACTIONS; a++) {
			for (int col = 0; col < 2; col++) {
				uint8_t want = before[a][col];
				if (a == c.action && col == c.column) {
					want = (uint8_t)c.button;
				} else if (a == c.emptied && col == c.column) {
					want = 0;
				}
				EXPECT_EQ(save.buttons[a][col], want) << "action " << a << " column " << col;
			}
		}
		EXPECT_EQ(save.is_dirty, 1);
		frame();
		std::vector<uint8_t> file = save_file();
		ASSERT_EQ(file.size(), (size_t)SAVE_BYTES);
		EXPECT_EQ(file[76 + 2 * c.action + c.column], c.button);
		EXPECT_EQ(drives(c.button), std::vector<int32_t>{c.action});
		// The old button keeps driving the action until the next start.
		EXPECT_EQ(drives(old_button), std::vector<int32_t>{c.action});
		// Later presses rebind nothing.
		press(21);
		EXPECT_EQ(save.buttons[c.action][c.column], c.button);
		EXPECT_EQ(title(), "CONTROLS");
	}
	shot("front_controls");
}

TEST_F(Rebinding, EscapeCancelsWithoutLeavingTheControlsPage) {
	await(ACTION_FIRE);
	press(FRONT_KEY_ESCAPE);
	EXPECT_EQ(title(), "CONTROLS");
	frame();
	EXPECT_EQ(title(), "CONTROLS");
	EXPECT_EQ(memcmp(save.buttons, FrontEnvironment::defaults.buttons, sizeof(save.buttons)), 0);
	EXPECT_EQ(save.is_dirty, 0);
	EXPECT_NE(drives(FRONT_KEY_ESCAPE), std::vector<int32_t>{ACTION_FIRE});
}

// The captured press does not also act as a menu action: backspace becomes
// a binding instead of leaving the controls page.
TEST_F(Rebinding, CapturedPressIsNoMenuAction) {
	await(ACTION_BRAKE_RIGHT);
	input_button_set(FRONT_KEY_BACK, 1);
	frame();
	input_button_set(FRONT_KEY_BACK, 0);
	EXPECT_EQ(title(), "CONTROLS");
	EXPECT_EQ(save.buttons[ACTION_BRAKE_RIGHT][0], FRONT_KEY_BACK);
}

TEST_F(Rebinding, TypedCharactersAreIgnored) {
	await(ACTION_UP);
	input_text_feed('q');
	frame();
	EXPECT_EQ(title(), "AWAITING INPUT");
	press(FRONT_KEY_ESCAPE);
}

// The digit counts 3, 2, 1 on the platform clock; at the deadline the page
// closes with nothing rebound.
TEST_F(Rebinding, CountdownDigitAndTimeOut) {
	await(ACTION_LEFT);
	uint16_t fonts[UI_SIZES_MAX];
	for (int i = 0; i < UI_SIZES_MAX; i++) {
		fonts[i] = ui_fonts[i].texture;
	}
	ui_fixture_fonts();
	struct {
		double remaining;
		int32_t glyph;
	} const cases[] = {
		{3.0, UI_GLYPH_DIGIT_0 + 3}, {2.5, UI_GLYPH_DIGIT_0 + 3}, {1.9, UI_GLYPH_DIGIT_0 + 2},
		{0.9, UI_GLYPH_DIGIT_0 + 1}, {0.05, UI_GLYPH_DIGIT_0 + 1},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.remaining);
		main_menu_assets.awaiting_deadline = platform_clock() + c.remaining;
		frame();
		ASSERT_EQ(title(), "AWAITING INPUT");
		// A fresh menu's page leaves the digit 24 units below the centre
		// (the main menu sets a 320 x 200 screen at the bottom of the
		// 240-row window).
		EXPECT_EQ(ui_fixture_glyph_at(160, 40 + 100 + 24 + 8), c.glyph);
	}
	for (int i = 0; i < UI_SIZES_MAX; i++) {
		ui_fonts[i].texture = fonts[i];
	}
	frame();
	ui_fixture_screenshot("front_awaiting_input");
	main_menu_assets.awaiting_deadline = platform_clock();
	frame();
	EXPECT_EQ(title(), "CONTROLS");
	press(30);
	EXPECT_EQ(memcmp(save.buttons, FrontEnvironment::defaults.buttons, sizeof(save.buttons)), 0);
}

// The set-up pages leave their explicit positions in the page slots they
// used; the countdown page pushed into the third slot later still draws its
// digit where a fresh menu's page has it, below its title.
TEST_F(Options, TheCountdownAfterTheSetUpPagesSitsBelowItsTitle) {
	frame({FRONT_KEY_SELECT});
	frame({FRONT_KEY_SELECT});
	frame({FRONT_KEY_SELECT});
	ASSERT_EQ(title(), "SELECT RACE TYPE");
	ASSERT_EQ(menu()->index, 3);
	frame();
	ASSERT_NE(top()->title_pos.y, 0);
	for (int i = 0; i < 3; i++) {
		frame({FRONT_KEY_BACK});
	}
	ASSERT_EQ(menu()->index, 0);

	open(CONTROLLER_CONFIG);
	ASSERT_EQ(title(), "CONTROLS");
	top()->index = ACTION_LEFT;
	frame({FRONT_KEY_SELECT});
	ASSERT_EQ(title(), "AWAITING INPUT");
	ASSERT_EQ(menu()->index, 3);
	EXPECT_EQ(top()->title_pos.x, 0);
	EXPECT_EQ(top()->title_pos.y, 0);
	EXPECT_EQ(top()->items_pos.x, 0);
	EXPECT_EQ(top()->items_pos.y, 0);

	uint16_t fonts[UI_SIZES_MAX];
	for (int i = 0; i < UI_SIZES_MAX; i++) {
		fonts[i] = ui_fonts[i].texture;
	}
	ui_fixture_fonts();
	main_menu_assets.awaiting_deadline = platform_clock() + 2.5;
	frame();
	// The title's row 10 units above the centre of the 320 x 200 screen at
	// the bottom of the window, the digit 24 units below it.
	int title_x = 160 - ui_text_width("AWAITING INPUT", UI_SIZE_12) / 2;
	EXPECT_EQ(ui_fixture_glyph_at(title_x + 1, 40 + 100 - 10 + 6), ui_glyph_index('A'));
	EXPECT_EQ(ui_fixture_glyph_at(title_x + 1, 40 + 100 + 24 + 8), -1);
	EXPECT_EQ(ui_fixture_glyph_at(160, 40 + 100 + 24 + 8), UI_GLYPH_DIGIT_0 + 3);
	for (int i = 0; i < UI_SIZES_MAX; i++) {
		ui_fonts[i].texture = fonts[i];
	}
	frame({FRONT_KEY_ESCAPE});
}

// The deadline keeps the platform clock's precision also after months of
// uptime, where a single-precision time is whole seconds apart.
TEST_F(Rebinding, DeadlineKeepsTheClockPrecisionAfterMonths) {
	float saved_factor = clock_speed_factor;
	// The clock, now read many thousand times faster, stands near 10^8 s
	// (three years), where single-precision times are 8 s apart.
	double real = platform_clock();
	clock_speed_factor = (float)sqrt(1e8 / real);
	double before = platform_clock();
	main_menu_init_awaiting_input(menu(), ACTION_RIGHT);
	double after = platform_clock();
	double deadline = main_menu_assets.awaiting_deadline;
	clock_speed_factor = saved_factor;
	EXPECT_GT(before, 6e7);
	EXPECT_GE(deadline, before + 3.0);
	EXPECT_LE(deadline, after + 3.0);
	press(FRONT_KEY_ESCAPE);
}

// Best times and quit -------------------------------------------------------

TEST_F(Options, BestTimesViewerWrapsClassAndCircuit) {
	open(BEST_TIMES);
	ASSERT_EQ(title(), "VIEW BEST TIMES");
	EXPECT_EQ(entries_of(top()), (std::vector<entry_t>{action("TIME TRIAL TIMES", 0), action("RACE TIMES", 1)}));
	top()->index = 1;
	frame({FRONT_KEY_SELECT});
	ASSERT_EQ(title(), "BEST RACE TIMES");
	EXPECT_EQ(top()->entries_len, 0);
	EXPECT_EQ(main_menu_assets.best_times_tab, HIGHSCORE_TAB_RACE);
	struct {
		int32_t key;
		int32_t race_class, circuit;
		bool sound;
	} const steps[] = {
		{0, 0, 0, false},
		{FRONT_KEY_LEFT, 0, 6, true},
		{FRONT_KEY_RIGHT, 0, 0, true},
		{FRONT_KEY_RIGHT, 0, 1, true},
		{FRONT_KEY_UP, 1, 1, true},
		{FRONT_KEY_DOWN, 0, 1, true},
		{FRONT_KEY_DOWN, 1, 1, true},
	};
	for (const auto &s : steps) {
		SCOPED_TRACE(testing::Message() << "key " << s.key << " to " << s.race_class << ", " << s.circuit);
		std::vector<uint32_t> sounds = s.key ? frame({s.key}) : frame();
		EXPECT_EQ(main_menu_assets.best_times_class, s.race_class);
		EXPECT_EQ(main_menu_assets.best_times_circuit, s.circuit);
		EXPECT_EQ(sounds, s.sound ? std::vector<uint32_t>{MENU_SOUND_MOVE} : std::vector<uint32_t>{});
	}
	save.highscores[1][1][1].entries[0].name[3] = 'X';  // no terminating zero
	shot("front_best_race_times");
	frame({FRONT_KEY_BACK});
	EXPECT_EQ(title(), "VIEW BEST TIMES");
	// Opening the viewer again starts from the first class and circuit.
	frame({FRONT_KEY_BACK});
	frame({FRONT_KEY_SELECT});
	EXPECT_EQ(main_menu_assets.best_times_class, 0);
	EXPECT_EQ(main_menu_assets.best_times_circuit, 0);
}

TEST_F(Options, QuitPageAsksAndEndsOnYesOnly) {
	frame({FRONT_KEY_UP});
	frame({FRONT_KEY_SELECT});
	ASSERT_EQ(title(), "ARE YOU SURE YOU");
	EXPECT_STREQ(top()->subtitle, "WANT TO QUIT");
	EXPECT_EQ(entries_of(top()), (std::vector<entry_t>{action("YES", 1), action("NO", 0)}));
	EXPECT_EQ(top()->index, 1);
	shot("front_quit");
	frame({FRONT_KEY_SELECT});
	EXPECT_EQ(menu()->index, 0);
	EXPECT_EQ(platform_wants_exit, 0);
	frame({FRONT_KEY_SELECT});
	ASSERT_EQ(title(), "ARE YOU SURE YOU");
	frame({FRONT_KEY_LEFT});
	frame({FRONT_KEY_SELECT});
	EXPECT_EQ(platform_wants_exit, 1);
	platform_wants_exit = 0;
}

}  // namespace
