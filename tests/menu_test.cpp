// The menu engine driven through real input bindings and drawn in a GL
// context under Xvfb: pushing and popping pages, navigation and its wrap,
// toggles both ways, confirm pages, callbacks that change the stack inside
// an update, the sounds, the layouts and the aborts.
#include "ui_fixture.h"

#include <math.h>

#include "input.h"
#include "korvane/menu.h"
#include "korvane/sfx.h"
#include "mem.h"
#include "port/launcher.h"
#include "system.h"

namespace {

const testing::Environment *const menu_environment = testing::AddGlobalTestEnvironment(new UiEnvironment);

struct call_t {
	int which;
	int32_t data;
	int32_t index;  // the menu's top page when called
};

std::vector<call_t> calls;

void record(int which, menu_t *menu, int32_t data) {
	calls.push_back(call_t{which, data, menu->index});
}

void on_a(menu_t *menu, int32_t data) { record(1, menu, data); }
void on_b(menu_t *menu, int32_t data) { record(2, menu, data); }
void on_draw(menu_t *menu, int32_t data) { record(3, menu, data); }

const char *const options3[] = {"LOW", "MID", "HIGH"};
const char *const options1[] = {"ONLY"};

class Menu : public UiFixtureTest {
protected:
	void SetUp() override {
		UiFixtureTest::SetUp();
		test_input_reset();
		for (int32_t b : {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_BACK, KEY_SELECT, KEY_START, KEY_QUIT}) {
			input_bind(INPUT_LAYER_SYSTEM, b, binding(b));
		}
		// Sounds go to the mixer's nodes, where the test reads them.
		saved_core = launcher_audio_core;
		saved_nodes = sfx_nodes;
		saved_sources = sfx_sources_len;
		launcher_audio_core = 1;
		sfx_nodes = nodes;
		sfx_sources_len = SFX_BANK_SOURCES;
		mark = mem_hunk_mark();
		menu = (menu_t *)mem_hunk_alloc_aligned(sizeof(menu_t));
		menu_reset(menu);
		calls.clear();
		menu_show_back_hint = 0;
	}
	void TearDown() override {
		UiFixtureTest::TearDown();
		launcher_audio_core = saved_core;
		sfx_nodes = saved_nodes;
		sfx_sources_len = saved_sources;
		test_input_reset();
		mem_hunk_release(mark);
	}
	static int32_t binding(int32_t key) {
		switch (key) {
		case KEY_UP: return ACTION_MENU_UP;
		case KEY_DOWN: return ACTION_MENU_DOWN;
		case KEY_LEFT: return ACTION_MENU_LEFT;
		case KEY_RIGHT: return ACTION_MENU_RIGHT;
		case KEY_BACK: return ACTION_MENU_BACK;
		case KEY_SELECT: return ACTION_MENU_SELECT;
		case KEY_START: return ACTION_MENU_START;
		default: return ACTION_MENU_QUIT;
		}
	}
	// One frame with the keys pressed in it; returns the sounds it played.
	std::vector<uint32_t> frame(std::vector<int32_t> keys = {}) { return ui_fixture_menu_frame(menu, nodes, keys); }
	menu_page_t *top() { return &menu->pages[menu->index]; }
	menu_page_t *column(int entries) {
		menu_page_t *page = menu_push_page(menu, "TITLE", NULL);
		for (int i = 0; i < entries; i++) {
			menu_add_action(page, 10 + i, "E", on_a);
		}
		return page;
	}
	// Puts the cycle time at the phase (seconds) past a multiple of 1/15 s.
	void cycle_phase(double phase) {
		system_clock_step(1000.0);
		double t = system_cycle_time();
		double target = ceil(t * 15.0 + 1.0) / 15.0 + phase;
		double now = 1000.0;
		while (target - system_cycle_time() > 1e-9) {
			double step = fmin(target - system_cycle_time(), 0.05);
			now += step;
			system_clock_step(now);
		}
	}

	menu_t *menu = nullptr;
	void *mark = nullptr;
	sfx_t nodes[SFX_NODES_MAX];
	sfx_t *saved_nodes = nullptr;
	uint32_t saved_sources = 0;
	uint8_t saved_core = 0;
};

const std::vector<uint32_t> NONE = {};
const std::vector<uint32_t> MOVE = {MENU_SOUND_MOVE};
const std::vector<uint32_t> SELECT = {MENU_SOUND_SELECT};

TEST_F(Menu, PushedPagesStartFromTheirDefaultsWhateverTheirSlotHeld) {
	EXPECT_EQ(menu->index, -1);
	menu_page_t *first = menu_push_page(menu, "FIRST", on_draw);
	EXPECT_EQ(menu->index, 0);
	EXPECT_EQ(first, &menu->pages[0]);
	EXPECT_STREQ(first->title, "FIRST");
	EXPECT_EQ(first->subtitle, nullptr);
	EXPECT_EQ(first->layout_flags, MENU_LAYOUT_CENTRED);
	EXPECT_EQ(first->draw_func, on_draw);
	EXPECT_EQ(first->entries_len, 0);
	EXPECT_EQ(first->index, 0);
	EXPECT_EQ(first->block_width, 320);
	EXPECT_EQ(first->title_anchor, UI_ANCHOR_CENTER | UI_ANCHOR_MIDDLE);
	EXPECT_EQ(first->items_anchor, 18);
	// Nothing an earlier page left in the slot carries over, its positions
	// included: a page pushed there starts at (0, 0) as in a fresh menu.
	menu_page_t *second = menu_push_page(menu, "SECOND", NULL);
	second->title_pos = vec2i(7, 8);
	second->items_pos = vec2i(9, 10);
	second->subtitle = "SUB";
	second->layout_flags |= MENU_LAYOUT_EXPLICIT;
	second->title_anchor = UI_ANCHOR_LEFT | UI_ANCHOR_TOP;
	menu_pop(menu);
	EXPECT_EQ(menu->index, 0);
	second = menu_push_page(menu, "AGAIN", NULL);
	EXPECT_EQ(second->title_pos.x, 0);
	EXPECT_EQ(second->title_pos.y, 0);
	EXPECT_EQ(second->items_pos.x, 0);
	EXPECT_EQ(second->items_pos.y, 0);
	EXPECT_EQ(second->subtitle, nullptr);
	EXPECT_EQ(second->layout_flags, MENU_LAYOUT_CENTRED);
	EXPECT_EQ(second->title_anchor, 18);
	// The first page is never popped.
	menu_pop(menu);
	menu_pop(menu);
	EXPECT_EQ(menu->index, 0);
	menu_reset(menu);
	EXPECT_EQ(menu->index, -1);
}

struct nav_case_t {
	bool horizontal;
	int entries;
	int start;
	std::vector<int32_t> keys;
	int selected;
	bool moved;
};

TEST_F(Menu, NavigationMovesWrapsAndPlaysTheMoveSound) {
	const nav_case_t cases[] = {
		{false, 3, 0, {KEY_DOWN}, 1, true},
		{false, 3, 1, {KEY_UP}, 0, true},
		{false, 3, 0, {KEY_UP}, 2, true},
		{false, 3, 2, {KEY_DOWN}, 0, true},
		{false, 3, 1, {KEY_UP, KEY_DOWN}, 1, false},
		{false, 1, 0, {KEY_DOWN}, 0, false},
		{false, 1, 0, {KEY_UP}, 0, false},
		{false, 3, 1, {KEY_LEFT}, 1, false},
		{false, 3, 1, {KEY_RIGHT}, 1, false},
		{true, 2, 1, {KEY_LEFT}, 0, true},
		{true, 2, 0, {KEY_RIGHT}, 1, true},
		{true, 2, 1, {KEY_RIGHT}, 0, true},
		{true, 2, 0, {KEY_LEFT}, 1, true},
		// Left wins over right.
		{true, 3, 1, {KEY_LEFT, KEY_RIGHT}, 0, true},
		{true, 2, 0, {KEY_DOWN}, 0, false},
		{true, 2, 0, {KEY_UP}, 0, false},
	};
	for (const nav_case_t &c : cases) {
		menu_reset(menu);
		menu_page_t *page = menu_push_page(menu, "NAV", NULL);
		if (c.horizontal) {
			page->layout_flags = MENU_LAYOUT_HORIZONTAL;
		}
		for (int i = 0; i < c.entries; i++) {
			menu_add_action(page, i, "E", NULL);
		}
		page->index = c.start;
		std::vector<uint32_t> played = frame(c.keys);
		EXPECT_EQ(page->index, c.selected) << "horizontal " << c.horizontal << " from " << c.start;
		EXPECT_EQ(played, c.moved ? MOVE : NONE) << "horizontal " << c.horizontal << " from " << c.start;
	}
}

TEST_F(Menu, APageWithoutEntriesStillDrawsAndGoesBack) {
	column(1);
	menu_push_page(menu, "EMPTY", on_draw);
	EXPECT_EQ(frame(), NONE);
	for (int32_t k : {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_SELECT, KEY_START}) {
		EXPECT_EQ(frame({k}), NONE) << k;
	}
	ASSERT_EQ(calls.size(), 7u);
	for (const call_t &c : calls) {
		EXPECT_EQ(c.which, 3);
		EXPECT_EQ(c.data, 0);
	}
	EXPECT_EQ(frame({KEY_BACK}), SELECT);
	EXPECT_EQ(menu->index, 0);
}

TEST_F(Menu, DrawFunctionGetsTheSelectedEntrysData) {
	menu_page_t *page = menu_push_page(menu, "DATA", on_draw);
	menu_add_action(page, 40, "A", NULL);
	menu_add_toggle(page, 2, "T", options3, 3, NULL);
	frame();
	frame({KEY_DOWN});
	frame({KEY_RIGHT});
	ASSERT_EQ(calls.size(), 3u);
	EXPECT_EQ(calls[0].data, 40);
	// Navigation comes first, so the draw function sees the new selection.
	EXPECT_EQ(calls[1].data, 2);
	// The toggle steps after the draw function.
	EXPECT_EQ(calls[2].data, 2);
	EXPECT_EQ(page->entries[1].data, 0);
}

struct toggle_case_t {
	int options;
	int start;
	int32_t key;
	int expected;
};

TEST_F(Menu, TogglesStepBothWaysAndWrap) {
	const toggle_case_t cases[] = {
		{3, 0, KEY_LEFT, 2},
		{3, 2, KEY_LEFT, 1},
		{3, 2, KEY_RIGHT, 0},
		{3, 0, KEY_RIGHT, 1},
		{3, 1, KEY_SELECT, 2},
		{3, 2, KEY_START, 0},
		{1, 0, KEY_LEFT, 0},
		{1, 0, KEY_RIGHT, 0},
	};
	for (const toggle_case_t &c : cases) {
		for (menu_func_t func : {(menu_func_t)on_b, (menu_func_t)NULL}) {
			menu_reset(menu);
			calls.clear();
			menu_page_t *page = menu_push_page(menu, "TOGGLE", NULL);
			menu_add_toggle(page, c.start, "T", c.options == 3 ? options3 : options1, c.options, func);
			EXPECT_EQ(frame({c.key}), SELECT) << c.start << " key " << c.key;
			EXPECT_EQ(page->entries[0].data, c.expected) << c.start << " key " << c.key;
			if (func) {
				ASSERT_EQ(calls.size(), 1u);
				EXPECT_EQ(calls[0].which, 2);
				EXPECT_EQ(calls[0].data, c.expected);
			} else {
				EXPECT_TRUE(calls.empty());
			}
		}
	}
	// Up and down leave a toggle alone.
	menu_reset(menu);
	menu_page_t *page = menu_push_page(menu, "TOGGLE", NULL);
	menu_add_toggle(page, 1, "T", options3, 3, on_b);
	EXPECT_EQ(frame({KEY_UP}), NONE);
	EXPECT_EQ(page->entries[0].data, 1);
}

TEST_F(Menu, ActionsRunOnSelectOrStartOnly) {
	menu_page_t *page = menu_push_page(menu, "ACTIONS", NULL);
	menu_add_action(page, 5, "WITH", on_a);
	menu_add_action(page, 6, "WITHOUT", NULL);
	EXPECT_EQ(frame({KEY_LEFT}), NONE);
	EXPECT_EQ(frame({KEY_RIGHT}), NONE);
	EXPECT_TRUE(calls.empty());
	EXPECT_EQ(frame({KEY_SELECT}), SELECT);
	EXPECT_EQ(frame({KEY_START}), SELECT);
	ASSERT_EQ(calls.size(), 2u);
	EXPECT_EQ(calls[0].data, 5);
	EXPECT_EQ(calls[1].data, 5);
	// An action without a function does nothing and plays nothing.
	page->index = 1;
	EXPECT_EQ(frame({KEY_SELECT}), NONE);
	EXPECT_EQ(calls.size(), 2u);
}

TEST_F(Menu, BackPopsAboveTheFirstPageAndClearsTheHintThere) {
	column(2);
	column(2);
	column(2);
	menu_show_back_hint = 1;
	EXPECT_EQ(frame({KEY_BACK}), SELECT);
	EXPECT_EQ(menu->index, 1);
	EXPECT_EQ(menu_show_back_hint, 1);
	EXPECT_EQ(frame({KEY_QUIT}), SELECT);
	EXPECT_EQ(menu->index, 0);
	EXPECT_EQ(menu_show_back_hint, 0);
	// On the first page back pops nothing, plays nothing, clears the hint.
	menu_show_back_hint = 1;
	EXPECT_EQ(frame({KEY_BACK}), NONE);
	EXPECT_EQ(menu->index, 0);
	EXPECT_EQ(menu_show_back_hint, 0);
	EXPECT_TRUE(calls.empty());
}

TEST_F(Menu, BackIsHandledBeforeSelect) {
	column(1);
	menu_page_t *page = column(1);
	page->entries[0].select_func = on_b;
	EXPECT_EQ(frame({KEY_BACK, KEY_SELECT}), SELECT);
	EXPECT_EQ(menu->index, 0);
	EXPECT_TRUE(calls.empty());
	// On the first page too: only the hint is touched.
	EXPECT_EQ(frame({KEY_QUIT, KEY_START}), NONE);
	EXPECT_TRUE(calls.empty());
}

TEST_F(Menu, ConfirmPagesOpenOnNoAndAnswerWithTheirData) {
	column(1);
	menu_page_t *page = menu_push_confirm(menu, "ARE YOU SURE YOU", "WANT TO QUIT", "YES", "NO", on_b);
	EXPECT_EQ(page->layout_flags, MENU_LAYOUT_HORIZONTAL);
	EXPECT_EQ(page->draw_func, nullptr);
	EXPECT_STREQ(page->subtitle, "WANT TO QUIT");
	EXPECT_EQ(page->title_anchor, 18);
	EXPECT_EQ(page->items_anchor, 18);
	ASSERT_EQ(page->entries_len, 2);
	EXPECT_EQ(page->entries[0].data, 1);
	EXPECT_STREQ(page->entries[0].text, "YES");
	EXPECT_EQ(page->entries[1].data, 0);
	EXPECT_EQ(page->entries[1].select_func, on_b);
	EXPECT_EQ(page->index, 1);
	EXPECT_EQ(frame({KEY_START}), SELECT);
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_EQ(calls[0].data, 0);
	EXPECT_EQ(frame({KEY_LEFT}), MOVE);
	EXPECT_EQ(frame({KEY_SELECT}), SELECT);
	ASSERT_EQ(calls.size(), 2u);
	EXPECT_EQ(calls[1].data, 1);
}

// Callbacks that change the stack while the update runs.
void pop_it(menu_t *menu, int32_t data) {
	record(4, menu, data);
	menu_pop(menu);
}

void reset_and_push(menu_t *menu, int32_t data) {
	record(5, menu, data);
	menu_reset(menu);
	menu_page_t *page = menu_push_page(menu, "FRESH", NULL);
	menu_add_action(page, 77, "NEW", on_a);
}

void push_next(menu_t *menu, int32_t data) {
	record(6, menu, data);
	menu_page_t *page = menu_push_page(menu, "PUSHED", NULL);
	menu_add_action(page, 88, "NEXT", on_a);
}

TEST_F(Menu, CallbacksMayPopResetOrPushInsideAnUpdate) {
	column(1);
	menu_page_t *page = column(1);
	page->entries[0].select_func = pop_it;
	EXPECT_EQ(frame({KEY_SELECT}), SELECT);
	EXPECT_EQ(menu->index, 0);
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_EQ(calls[0].index, 1);

	// A toggle's function that resets the menu.
	menu_page_t *second = menu_push_page(menu, "SECOND", NULL);
	menu_add_toggle(second, 0, "T", options3, 3, reset_and_push);
	EXPECT_EQ(frame({KEY_RIGHT}), SELECT);
	EXPECT_EQ(menu->index, 0);
	EXPECT_STREQ(top()->title, "FRESH");
	EXPECT_EQ(frame({KEY_SELECT}), SELECT);
	EXPECT_EQ(calls.back().which, 1);
	EXPECT_EQ(calls.back().data, 77);

	// A draw function that resets the menu and pushes: the update goes on
	// with the stack as the function left it and nothing is lost.
	menu_reset(menu);
	menu_push_page(menu, "DRAWN", reset_and_push);
	calls.clear();
	frame();
	EXPECT_EQ(menu->index, 0);
	EXPECT_STREQ(top()->title, "FRESH");
	EXPECT_EQ(calls.size(), 1u);
	frame({KEY_START});
	EXPECT_EQ(calls.back().data, 77);
}

TEST_F(Menu, APagePushedByACallbackIsFirstDrawnInTheNextFrame) {
	// Default column with one entry: h = (12 + 20) / 2 = 16, so the title
	// (12-pixel font, centred) lies at y 120 - 16 and the entry at 124.
	menu_page_t *page = menu_push_page(menu, "A", NULL);
	menu_add_action(page, 1, "B", push_next);
	frame({KEY_SELECT});
	EXPECT_EQ(menu->index, 1);
	// What this frame drew is the first page: "A" and "B".
	EXPECT_EQ(ui_fixture_glyph_at(160, 110), 0);
	EXPECT_EQ(ui_fixture_glyph_at(160, 127), 1);
	frame();
	// "PUSHED" (98 units) starts at 111, so its H covers x 157 to 170;
	// "NEXT" (46 units) starts at 137 and its X covers 160 to 173.
	EXPECT_EQ(ui_fixture_glyph_at(160, 110), 7);
	EXPECT_EQ(ui_fixture_glyph_at(160, 127), 23);
}

TEST_F(Menu, DefaultColumnLayout) {
	// Two entries: h = (24 + 20) / 2 = 22: the title at 120 - 22 in the
	// 12-pixel font, the entries at 120 - 2 and 130 in the 8-pixel font,
	// each centred on x 160.
	menu_page_t *page = menu_push_page(menu, "IT", NULL);
	menu_add_action(page, 0, "A", NULL);
	menu_add_action(page, 1, "W", NULL);
	page->index = 1;
	frame();
	EXPECT_EQ(ui_fixture_glyph_at(160, 98), 19);  // "IT": 6 + 14, T over the centre
	EXPECT_EQ(ui_fixture_pixel(160, 98).g, ui_fixture_font_green(UI_SIZE_12) * 196 / 255);
	EXPECT_EQ(ui_fixture_glyph_at(160, 97), -1);
	EXPECT_EQ(ui_fixture_glyph_at(149, 105), -1);
	// "A" is 13 units: from 160 - 6 to 166.
	EXPECT_EQ(ui_fixture_glyph_at(154, 118), 0);
	EXPECT_EQ(ui_fixture_glyph_at(166, 125), 0);
	EXPECT_EQ(ui_fixture_glyph_at(153, 118), -1);
	EXPECT_EQ(ui_fixture_glyph_at(167, 118), -1);
	EXPECT_EQ(ui_fixture_pixel(154, 118).g, ui_fixture_font_green(UI_SIZE_8));
	EXPECT_EQ(ui_fixture_glyph_at(160, 130), 22);
	EXPECT_EQ(ui_fixture_glyph_at(160, 137), 22);
	EXPECT_EQ(ui_fixture_glyph_at(160, 138), -1);
}

TEST_F(Menu, SelectedEntryBlinksAtFifteenHertz) {
	menu_page_t *page = menu_push_page(menu, "T", NULL);
	menu_add_action(page, 0, "A", NULL);
	menu_add_action(page, 1, "A", NULL);
	const int neutral = ui_fixture_font_green(UI_SIZE_8), highlight = neutral * 196 / 255;
	const double phases[] = {0.002, 1.0 / 30.0 - 0.002, 1.0 / 30.0 + 0.002, 1.0 / 15.0 - 0.002};
	const bool lit[] = {true, true, false, false};
	for (int i = 0; i < 4; i++) {
		cycle_phase(phases[i]);
		frame();
		EXPECT_EQ(ui_fixture_pixel(160, 120).g, lit[i] ? highlight : neutral) << "phase " << phases[i];
		// The other entry stays neutral.
		EXPECT_EQ(ui_fixture_pixel(160, 132).g, neutral) << "phase " << phases[i];
	}
}

TEST_F(Menu, ToggleValuesEndAtTheBlockWidth) {
	menu_page_t *page = menu_push_page(menu, "T", NULL);
	page->layout_flags = MENU_LAYOUT_EXPLICIT;  // not centred
	page->title_anchor = page->items_anchor = UI_ANCHOR_LEFT | UI_ANCHOR_TOP;
	page->title_pos = vec2i(10, 10);
	page->items_pos = vec2i(20, 50);
	page->block_width = 200;
	menu_add_toggle(page, 2, "A", options3, 3, NULL);
	menu_add_action(page, 0, "B", NULL);
	frame();
	// Without centring the label starts at its x.
	EXPECT_EQ(ui_fixture_glyph_at(20, 50), 0);
	EXPECT_EQ(ui_fixture_glyph_at(19, 50), -1);
	EXPECT_EQ(ui_fixture_glyph_at(20, 62), 1);
	// "HIGH" (10 + 4 + 13 + 10 units) ends at 20 + 200.
	EXPECT_EQ(ui_fixture_glyph_at(219, 50), 7);
	EXPECT_EQ(ui_fixture_glyph_at(220, 50), -1);
	EXPECT_EQ(ui_fixture_glyph_at(220 - 37, 50), 7);
	EXPECT_EQ(ui_fixture_glyph_at(220 - 38, 50), -1);
	// The title in the 12-pixel font at its own position.
	EXPECT_EQ(ui_fixture_glyph_at(10, 10), 19);
	EXPECT_EQ(ui_fixture_pixel(10, 10).g, ui_fixture_font_green(UI_SIZE_12) * 196 / 255);
	// Even centred, the value is drawn from its left edge.
	page->layout_flags |= MENU_LAYOUT_CENTRED;
	frame();
	EXPECT_EQ(ui_fixture_glyph_at(219, 50), 7);
	EXPECT_EQ(ui_fixture_glyph_at(20 - 6, 50), 0);
	ui_fixture_screenshot("menu_toggle_page");
}

TEST_F(Menu, HorizontalLayoutWithAndWithoutSubtitle) {
	column(1);
	menu_page_t *page = menu_push_confirm(menu, "T", NULL, "A", "B", NULL);
	frame();
	// The title in the 8-pixel font at 120 - 20, entries at 120 - 4 in the
	// 16-pixel font: "A" centred on 160 - 50, "B" on 160 + 60.
	EXPECT_EQ(ui_fixture_glyph_at(160, 100), 19);
	EXPECT_EQ(ui_fixture_pixel(160, 100).g, ui_fixture_font_green(UI_SIZE_8));
	EXPECT_EQ(ui_fixture_glyph_at(110, 116), 0);
	// "A" is not selected: the page opens on "B".
	EXPECT_EQ(ui_fixture_pixel(110, 116).g, ui_fixture_font_green(UI_SIZE_16));
	EXPECT_EQ(ui_fixture_glyph_at(220, 116), 1);
	EXPECT_EQ(ui_fixture_glyph_at(220, 115), -1);
	// Any subtitle, even an empty one, moves the entries to 120 + 8.
	page->subtitle = "";
	frame();
	EXPECT_EQ(ui_fixture_glyph_at(220, 116), -1);
	EXPECT_EQ(ui_fixture_glyph_at(220, 128), 1);
	page->subtitle = "S";
	frame();
	EXPECT_EQ(ui_fixture_glyph_at(160, 112), 18);
}

using MenuDeath = Menu;

TEST_F(MenuDeath, TheThirtySixthEntryAborts) {
	menu_page_t *page = menu_push_page(menu, "FULL", NULL);
	for (int i = 0; i < MENU_ENTRIES_MAX; i++) {
		menu_add_action(page, i, "E", NULL);
	}
	EXPECT_EQ(page->entries_len, 35);
	EXPECT_EXIT(menu_add_action(page, 35, "E", NULL), testing::ExitedWithCode(1),
		"Abort at \"src/korvane/menu.cpp\" line 62: MENU_ENTRIES_MAX exceeded");
	EXPECT_EXIT(menu_add_toggle(page, 0, "T", options1, 1, NULL), testing::ExitedWithCode(1),
		"Abort at \"src/korvane/menu.cpp\" line 71: MENU_ENTRIES_MAX exceeded");
}

TEST_F(MenuDeath, TheNinthPageAborts) {
	for (int i = 0; i < MENU_PAGES_MAX; i++) {
		menu_push_page(menu, "P", NULL);
	}
	EXPECT_EQ(menu->index, 7);
	EXPECT_EXIT(menu_push_page(menu, "P", NULL), testing::ExitedWithCode(1),
		"Abort at \"src/korvane/menu.cpp\" line 24: MENU_PAGES_MAX exceeded");
	EXPECT_EXIT(menu_push_confirm(menu, "T", "S", "Y", "N", NULL), testing::ExitedWithCode(1),
		"Abort at \"src/korvane/menu.cpp\" line 39: MENU_PAGES_MAX exceeded");
}

TEST_F(MenuDeath, UpdatingAnEmptyMenuAborts) {
	EXPECT_EXIT(menu_update(menu), testing::ExitedWithCode(1),
		"Abort at \"src/korvane/menu.cpp\" line 85: Attempt to update menu without a page");
}

}  // namespace
