// The launcher's choices and machine rule, and the window classes under it,
// without a window on the screen: input is given to the window objects as
// their view would give it.

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <thread>

#include "flavour.h"
#include "korvane/game.h"
#include "korvane/save.h"
#include "launcher_fixture.h"
#include "platform.h"
#include "port/exec.h"
#include "port/expansion.h"
#include "port/launcher.h"
#include "port/reaction.h"
#include "tests_common.h"
#include "writers/writers.h"

namespace {

// The launcher's window, built and not opened.
class Launcher : public testing::Test {
protected:
	// Each test gets a window of its own, built from the launcher globals as they stand. The tests
	// share those globals in one program, so each one relies on the TearDown before it having put
	// them back.
	void SetUp() override {
		window = launcher_build_window();
		ASSERT_NE(window, nullptr);
	}
	void TearDown() override {
		ra_dispose(window);
		launcher_globals_restore();
	}
	// The user works a gadget; the launcher takes the batch.
	int gadget_up(uint16_t id, uint16_t code) {
		// The gadget must accept the input here, so this helper cannot be used on a disabled
		// gadget; tests of a refusal call ra_window_gadget_up themselves. The call only queues an
		// event. The launcher acts on it in launcher_handle_input, which returns 0 to carry on and
		// 1 when the launcher is over.
		EXPECT_TRUE(ra_window_gadget_up(window, ra_window_find(window, id), code)) << "gadget " << id;
		return launcher_handle_input(window);
	}
	// TearDown disposes whatever this points to, so a test that disposes the window itself must
	// store a new one here.
	ra_object_t *window = nullptr;
};

TEST_F(Launcher, StartsFromTheBuiltInChoices) {
	EXPECT_EQ(launcher_res_index, 9);
	EXPECT_EQ(launcher_width, 1280);
	EXPECT_EQ(launcher_height, 720);
	EXPECT_EQ(launcher_fullscreen, 1);
	EXPECT_EQ(launcher_hardcore, 0);
	EXPECT_EQ(launcher_audio_core, 0);
	EXPECT_EQ(launcher_music_core, 1);
	EXPECT_EQ(launcher_intro_style, 0);
	EXPECT_EQ(launcher_cockpit, 0);
	EXPECT_EQ(launcher_shadows, 1);
	EXPECT_EQ(launcher_vsync, 1);
	EXPECT_EQ(launcher_enhanced, 1);
	EXPECT_EQ(machine_without_spe, 1);
	// Untouched, the chooser shows the native entry while the window is 1280x720.
	ra_object_t *res = launcher_gadget(LAUNCHER_ID_RESOLUTION);
	EXPECT_EQ(ra_get_selected(res), 9);
	EXPECT_STREQ(ra_get_choice(res, 9), "1280x768 (native)");
}

TEST_F(Launcher, WindowHoldsEveryGadgetWithItsTexts) {
	EXPECT_STREQ(ra_get_text(window), FLAVOUR_LAUNCHER_TITLE);
	// The selected index is also the value of the matching global: render mode 1 goes with
	// launcher_fullscreen 1, music 1 with launcher_music_core 1. Checking the text of entry 0 ties
	// the order of the entries to the numbers that get stored.
	struct {
		uint16_t id;
		ra_class_t cls;
		uint16_t choices;
		uint16_t selected;
		const char *first;
	} choosers[] = {
		{LAUNCHER_ID_RESOLUTION, RA_CHOOSER, 15, 9, "320x240 (4/3)"},
		{LAUNCHER_ID_RENDERMODE, RA_CHOOSER, 2, 1, "Window"},
		{LAUNCHER_ID_PERFORMANCE, RA_CHOOSER, 2, 0, "Normal mode"},
		{LAUNCHER_ID_AUDIO_CORE, RA_CHOOSER, 2, 0, "Core Enhanced"},
		{LAUNCHER_ID_MUSIC_CORE, RA_CHOOSER, 2, 1, "Disable"},
		{LAUNCHER_ID_INTRO_STYLE, RA_CHOOSER, 3, 0, "Original Intro"},
	};
	for (const auto &c : choosers) {
		ra_object_t *g = launcher_gadget(c.id);
		ASSERT_NE(g, nullptr) << c.id;
		EXPECT_EQ(ra_get_class(g), c.cls);
		EXPECT_EQ(ra_get_choice_count(g), c.choices) << c.id;
		EXPECT_EQ(ra_get_selected(g), c.selected) << c.id;
		EXPECT_STREQ(ra_get_choice(g, 0), c.first) << c.id;
	}
	EXPECT_STREQ(ra_get_choice(launcher_gadget(LAUNCHER_ID_INTRO_STYLE), 2), "HD Remake intro");
	struct {
		uint16_t id;
		const char *text;
		const char *help;
		int on;
	} boxes[] = {
		{LAUNCHER_ID_COCKPIT, "Activate Cockpit", "Activate Hack Cockpit ship Yes or No ??", 0},
		{LAUNCHER_ID_SHADOWS, "_Shadows", "Activate shadows on ships Yes or No ??", 1},
		{LAUNCHER_ID_VSYNC, "_Vsync", "Activate Vsync Yes or No ??", 1},
		{LAUNCHER_ID_ENHANCED, "Enhanced Version", "Activate Enhanced Version Yes or No ??", 1},
	};
	for (const auto &b : boxes) {
		ra_object_t *g = launcher_gadget(b.id);
		ASSERT_NE(g, nullptr) << b.id;
		// The text comes back with its underscore, the mark of the shortcut letter; ra_text_plain
		// is what removes it.
		EXPECT_STREQ(ra_get_text(g), b.text);
		EXPECT_STREQ(ra_get_help(g), b.help);
		EXPECT_EQ(ra_get_checked(g), b.on) << b.text;
	}
	EXPECT_STREQ(ra_get_text(ra_window_find(window, LAUNCHER_ID_PLAY)), "_Play Game");
	EXPECT_STREQ(ra_get_text(ra_window_find(window, LAUNCHER_ID_CANCEL)), "_Cancel");
}

TEST_F(Launcher, EveryResolutionStoresItsSizeAndTheSaveWord) {
	// The row number is the chooser's index and the word kept in the save, so the order counts as
	// much as the sizes. Row 3 is 640x480, for example.
	const int sizes[15][2] = {{320, 240}, {426, 240}, {640, 360}, {640, 480}, {800, 600}, {854, 480}, {960, 720},
		{1024, 768}, {1152, 864}, {1280, 768}, {1280, 960}, {1400, 1050}, {1600, 1200}, {1856, 1392}, {1920, 1080}};
	for (uint16_t i = 0; i < 15; i++) {
		// A value no entry has. Without it entry 0 would pass on a save word that already held 0,
		// even if nothing had been stored.
		save.shake_res_index = -1;
		EXPECT_EQ(gadget_up(LAUNCHER_ID_RESOLUTION, i), 0);
		EXPECT_EQ(launcher_res_index, i);
		EXPECT_EQ(save.shake_res_index, i);
		EXPECT_EQ(launcher_width, sizes[i][0]) << i;
		EXPECT_EQ(launcher_height, sizes[i][1]) << i;
	}
	// The native entry chosen explicitly is 1280x768.
	gadget_up(LAUNCHER_ID_RESOLUTION, 9);
	// No entry gives 1280x720, so once entry 9 has been picked the built-in height comes back only
	// through launcher_globals_restore.
	EXPECT_EQ(launcher_height, 768);
}

TEST_F(Launcher, EachChoiceLandsInItsGlobal) {
	// The rows run in order on one window. Audio core goes to 1 and back to 0 before the music
	// rows, because at 1 the music chooser is disabled and would refuse them. Several rows go away
	// from the built-in value and back, which shows that a store of the built-in value works too.
	struct {
		uint16_t id;
		uint16_t code;
		// A function and not a value, so the global is read after the input has been handled and
		// not when the table is built.
		int (*read)(void);
		int want;
	} cases[] = {
		{LAUNCHER_ID_RENDERMODE, 0, [] { return launcher_fullscreen; }, 0},
		{LAUNCHER_ID_RENDERMODE, 1, [] { return launcher_fullscreen; }, 1},
		{LAUNCHER_ID_PERFORMANCE, 1, [] { return (int)launcher_hardcore; }, 1},
		{LAUNCHER_ID_PERFORMANCE, 0, [] { return (int)launcher_hardcore; }, 0},
		{LAUNCHER_ID_AUDIO_CORE, 1, [] { return (int)launcher_audio_core; }, 1},
		{LAUNCHER_ID_AUDIO_CORE, 0, [] { return (int)launcher_audio_core; }, 0},
		{LAUNCHER_ID_MUSIC_CORE, 0, [] { return launcher_music_core; }, 0},
		{LAUNCHER_ID_MUSIC_CORE, 1, [] { return launcher_music_core; }, 1},
		{LAUNCHER_ID_INTRO_STYLE, 2, [] { return launcher_intro_style; }, 2},
		{LAUNCHER_ID_INTRO_STYLE, 1, [] { return launcher_intro_style; }, 1},
		{LAUNCHER_ID_COCKPIT, 1, [] { return (int)launcher_cockpit; }, 1},
		{LAUNCHER_ID_SHADOWS, 0, [] { return (int)launcher_shadows; }, 0},
		{LAUNCHER_ID_VSYNC, 0, [] { return (int)launcher_vsync; }, 0},
		{LAUNCHER_ID_ENHANCED, 0, [] { return (int)launcher_enhanced; }, 0},
		{LAUNCHER_ID_ENHANCED, 1, [] { return (int)launcher_enhanced; }, 1},
	};
	for (const auto &c : cases) {
		EXPECT_EQ(gadget_up(c.id, c.code), 0) << c.id;
		EXPECT_EQ(c.read(), c.want) << "gadget " << c.id << " code " << c.code;
	}
	EXPECT_EQ(platform_wants_exit, 0);
}

TEST_F(Launcher, CoreSdl2GreysTheMusicChooserAndCoreEnhancedBringsItBack) {
	ra_object_t *music = launcher_gadget(LAUNCHER_ID_MUSIC_CORE);
	EXPECT_EQ(ra_get_disabled(music), 0);
	// Audio entry 1 disables the music chooser within the same launcher_handle_input call, so the
	// state can be checked right after it.
	gadget_up(LAUNCHER_ID_AUDIO_CORE, 1);
	EXPECT_EQ(ra_get_disabled(music), 1);
	// A disabled chooser takes nothing.
	EXPECT_EQ(ra_window_gadget_up(window, music, 0), 0);
	// Greying leaves the stored choice alone: the global stays 1 although the refused input asked
	// for 0.
	EXPECT_EQ(launcher_music_core, 1);
	gadget_up(LAUNCHER_ID_AUDIO_CORE, 0);
	EXPECT_EQ(ra_get_disabled(music), 0);
	// The same code 0 that was refused above is accepted now; the check inside gadget_up would
	// fail if the chooser were still disabled.
	gadget_up(LAUNCHER_ID_MUSIC_CORE, 0);
	EXPECT_EQ(launcher_music_core, 0);
}

TEST_F(Launcher, HowItEnds) {
	struct {
		const char *what;
		void (*act)(ra_object_t *window);
		// Every way of ending makes launcher_handle_input return 1. Only platform_wants_exit tells
		// playing (0) from leaving (1), so a caller has to look at both.
		int exit_request;
	} cases[] = {
		{"play", [](ra_object_t *w) { ra_window_gadget_up(w, ra_window_find(w, LAUNCHER_ID_PLAY), 0); }, 0},
		{"cancel", [](ra_object_t *w) { ra_window_gadget_up(w, ra_window_find(w, LAUNCHER_ID_CANCEL), 0); }, 1},
		{"close", [](ra_object_t *w) { ra_window_close_request(w); }, 1},
		{"alt p", [](ra_object_t *w) { ra_window_shortcut(w, 'p', 0); }, 0},
		{"alt c", [](ra_object_t *w) { ra_window_shortcut(w, 'C', 0); }, 1},
	};
	for (const auto &c : cases) {
		// Cleared for each row because the request stays set: after "close" leaves 1, "alt p"
		// would otherwise fail its check for 0.
		platform_wants_exit = 0;
		// The action only queues its event, and one window serves all five rows, since ending the
		// launcher does not dispose it.
		c.act(window);
		EXPECT_EQ(launcher_handle_input(window), 1) << c.what;
		EXPECT_EQ(platform_wants_exit, c.exit_request) << c.what;
	}
}

TEST_F(Launcher, ChoicesBeforePlayInTheSameBatchCount) {
	// Play is queued before the resolution on purpose. The launcher has to remember that it is
	// ending and still take the rest of the batch; stopping at Play would leave the width at 1280
	// instead of the 320 of entry 0.
	ra_window_gadget_up(window, ra_window_find(window, LAUNCHER_ID_PLAY), 0);
	ra_window_gadget_up(window, launcher_gadget(LAUNCHER_ID_RESOLUTION), 0);
	EXPECT_EQ(launcher_handle_input(window), 1);
	EXPECT_EQ(launcher_width, 320);
	uint16_t code;
	// Nothing is left in the queue, so the whole batch was taken.
	EXPECT_EQ(ra_window_handle_input(window, &code), RA_WMHI_LASTMSG);
}

TEST_F(Launcher, IconifyAndBackKeepEveryChoice) {
	gadget_up(LAUNCHER_ID_RESOLUTION, 3);
	gadget_up(LAUNCHER_ID_SHADOWS, 0);
	ra_window_iconify_request(window);
	// Iconifying is not an ending: the launcher carries on and waits for the way back.
	EXPECT_EQ(launcher_handle_input(window), 0);
	ra_window_uniconify_request(window);
	// Without a screen the window cannot come back: the launcher ends with
	// what was chosen.
	EXPECT_EQ(launcher_handle_input(window), 1);
	EXPECT_EQ(launcher_width, 640);
	EXPECT_EQ(launcher_shadows, 0);
	EXPECT_EQ(ra_get_selected(launcher_gadget(LAUNCHER_ID_RESOLUTION)), 3);
	// This ending counts as playing, not as cancelling, so the game would start with the 640x480
	// of entry 3 and shadows off.
	EXPECT_EQ(platform_wants_exit, 0);
}

TEST_F(Launcher, MachineRule) {
	struct {
		const char *name;
		// One flag drives all the checks below. With 1 the machine has SPE: machine_without_spe
		// becomes 0 and vsync is switched off and greyed. Only the exact name gives 1; a trailing
		// space or other letter case gives 0.
		int spe;
		// The last row is cut to 14 + 14 + 3 = 31 characters, which leaves one byte of a 32-byte
		// buffer for the terminator.
		const char *shown;
	} cases[] = {
		{"AmigaOne A1222", 1, "AmigaOne A1222"},
		{"AmigaOne A1222 ", 0, "AmigaOne A1222 "},
		{"amigaone a1222", 0, "amigaone a1222"},
		{"AmigaOne X5000", 0, "AmigaOne X5000"},
		{"", 0, ""},
		// Cut to 31 characters for the display and the comparison.
		{"AmigaOne A1222AmigaOne A1222AmigaOne", 0, "AmigaOne A1222AmigaOne A1222Ami"},
	};
	for (const auto &c : cases) {
		// A fresh window and fresh globals for each row: the first row greys the vsync box and
		// clears launcher_vsync, which would spoil the checks of the rows after it. The new window
		// goes into the fixture's member, so TearDown disposes the last one.
		ra_dispose(window);
		launcher_vsync = 1;
		machine_without_spe = 1;
		window = launcher_build_window();
		launcher_apply_machine(c.name);
		EXPECT_STREQ(ra_get_text(launcher_gadget(LAUNCHER_ID_MACHINE)), c.shown);
		EXPECT_STREQ(ra_get_text(launcher_gadget(LAUNCHER_ID_RENDER_LIBRARY)), FLAVOUR_RENDER_LIBRARY);
		EXPECT_STREQ(ra_get_text(launcher_gadget(LAUNCHER_ID_SPE)),
			c.spe ? "CPU PowerPC: SPE Enabled" : "CPU PowerPC: SPE Disabled")
			<< c.name;
		EXPECT_EQ(machine_without_spe, c.spe ? 0 : 1) << c.name;
		EXPECT_EQ(launcher_vsync, c.spe ? 0 : 1) << c.name;
		ra_object_t *vsync = launcher_gadget(LAUNCHER_ID_VSYNC);
		// After the A1222 row the box is disabled and still ticked while launcher_vsync is 0, so
		// the global and not the box tells whether vsync is on.
		EXPECT_EQ(ra_get_disabled(vsync), c.spe) << c.name;
		// It keeps showing its first state.
		EXPECT_EQ(ra_get_checked(vsync), 1);
	}
	launcher_vsync = 1;
	machine_without_spe = 1;
}

TEST_F(Launcher, DisposingTheWindowFreesEveryObject) {
	EXPECT_GT(ra_objects_alive(), 20u);
	// Disposing the window takes its whole tree along: layouts, gadgets and labels need no call of
	// their own. The count covers the whole program, so 0 also means that no earlier test left an
	// object behind.
	ra_dispose(window);
	window = nullptr;
	EXPECT_EQ(ra_objects_alive(), 0u);
	// TearDown needs a window to dispose, and building a second one shows that the launcher can
	// start again after the first is gone.
	window = launcher_build_window();
	ASSERT_NE(window, nullptr);
}

TEST(LauncherRun, WithoutAScreenReturnsAtOnceWithTheDefaults) {
	// SDL's video is not up in this program: there is no screen.
	launcher_run();
	// A launcher that cannot open must not stop the game: no exit is requested and the built-in
	// choices stand.
	EXPECT_EQ(platform_wants_exit, 0);
	EXPECT_EQ(launcher_width, 1280);
	EXPECT_EQ(launcher_height, 720);
	EXPECT_EQ(ra_objects_alive(), 0u);
}

// Once a save exists, the resolution chosen in this run reaches the save
// after the file is loaded (the file's word would keep the first run's).
TEST(LauncherSave, ResolutionChosenInThisRunWinsOverTheSavedOne) {
	std::string dir = test_temp_dir("launcher-save");
	bytes_t file = save_file_default();
	file[32 + 3] = 14; // an earlier run chose 1920x1080
	bytes_write_file(dir + FLAVOUR_SAVE_FILE, file);
	// The usual paths come first and path_userdata is then pointed at the test's own folder; the
	// other way round the folder could be overwritten.
	test_platform_paths();
	path_userdata = dir.c_str();
	// 3 differs from both the file's 14 and the built-in 9, so the result shows which of them won.
	launcher_res_index = 3;
	game_settings_load();
	EXPECT_EQ(save.shake_res_index, 3);
	// path_userdata borrows the characters of dir, so the paths are set again while dir is still
	// alive.
	test_platform_paths();
	// There is no fixture here to restore the globals, so the built-in index is put back by hand
	// for the tests that follow.
	launcher_res_index = 9;
}

// Window classes -----------------------------------------------------------

TEST(ReactionText, TextsMarkTheirShortcutLetter) {
	// The letter comes back in lower case, or as 0 when there is none. Only the first underscore
	// is a mark: "a_b_c" gives 'b' and keeps the second one. An underscore at the end marks
	// nothing but is still removed from the plain text.
	struct {
		const char *text;
		char letter;
		const char *plain;
	} cases[] = {
		{"_Play Game", 'p', "Play Game"},
		{"Hack _Performance:", 'p', "Hack Performance:"},
		{"Enhanced Version", 0, "Enhanced Version"},
		{"trailing_", 0, "trailing"},
		{"a_b_c", 'b', "ab_c"},
		{"", 0, ""},
	};
	for (const auto &c : cases) {
		EXPECT_EQ(ra_text_shortcut(c.text), c.letter) << c.text;
		char plain[RA_TEXT_BYTES];
		ra_text_plain(c.text, plain, sizeof(plain));
		EXPECT_STREQ(plain, c.plain);
	}
}

// A small window with a chooser (id 5), a checkbox (6), a button (7) and a read-only button (8).
// The chooser's label and the button both claim the letter p, which the shortcut test depends on.
class Reaction : public testing::Test {
protected:
	void SetUp() override {
		static const char *const choices[] = {"one", "two", "three"};
		root = ra_layout_new(RA_VERTICAL, "Group");
		chooser = ra_chooser_new(5, choices, 3, 1);
		// The chooser has no text of its own: its shortcut letter comes from the label added with
		// it.
		ra_layout_add(root, chooser, ra_label_new("_Pick:"));
		check = ra_checkbox_new(6, "_Check", "help", 0);
		ra_layout_add(root, check, nullptr);
		ra_object_t *row = ra_layout_new(RA_HORIZONTAL, nullptr);
		button = ra_button_new(7, "_Press", 0);
		shown = ra_button_new(8, "shown text", 1);
		ra_layout_add(row, button, nullptr);
		ra_layout_add(row, shown, nullptr);
		ra_layout_add(root, row, nullptr);
		// The window takes over the tree under root, so disposing the window is enough to bring
		// the object count back to 0.
		window = ra_window_new("title", "Iconified", nullptr, root);
		ASSERT_NE(window, nullptr);
	}
	void TearDown() override {
		ra_dispose(window);
		EXPECT_EQ(ra_objects_alive(), 0u);
	}
	uint32_t next(uint16_t *code) { return ra_window_handle_input(window, code); }
	ra_object_t *root, *chooser, *check, *button, *shown, *window;
};

TEST_F(Reaction, GadgetUpChangesTheGadgetAndQueuesItsEvent) {
	uint16_t code = 99;
	EXPECT_EQ(next(&code), RA_WMHI_LASTMSG);
	// Three inputs are queued before any is read, to show that the events come out in the order
	// they went in.
	EXPECT_TRUE(ra_window_gadget_up(window, chooser, 2));
	EXPECT_TRUE(ra_window_gadget_up(window, check, 1));
	EXPECT_TRUE(ra_window_gadget_up(window, button, 0));
	// The event word is the class combined with the gadget's id in its low bits, and the code
	// carries the new state: the chosen index or the tick.
	EXPECT_EQ(next(&code), RA_WMHI_GADGETUP | 5);
	EXPECT_EQ(code, 2);
	EXPECT_EQ(next(&code), RA_WMHI_GADGETUP | 6);
	EXPECT_EQ(code, 1);
	EXPECT_EQ(next(&code), RA_WMHI_GADGETUP | 7);
	EXPECT_EQ(next(&code), RA_WMHI_LASTMSG);
	EXPECT_EQ(ra_get_selected(chooser), 2);
	EXPECT_EQ(ra_get_checked(check), 1);
}

TEST_F(Reaction, DisabledReadOnlyAndOutOfRangeTakeNothing) {
	uint16_t code;
	EXPECT_FALSE(ra_window_gadget_up(window, shown, 0));
	// The chooser has entries 0 to 2, so 3 is the first index out of range.
	EXPECT_FALSE(ra_window_gadget_up(window, chooser, 3));
	ra_set_disabled(check, 1);
	EXPECT_FALSE(ra_window_gadget_up(window, check, 1));
	EXPECT_FALSE(ra_window_shortcut(window, 'c', 0));
	EXPECT_EQ(ra_get_checked(check), 0);
	// A layout is an object of the window but not a gadget the user can work.
	EXPECT_FALSE(ra_window_gadget_up(window, root, 0));
	// A refused input queues no event either, so the owner never hears of a change that did not
	// happen.
	EXPECT_EQ(next(&code), RA_WMHI_LASTMSG);
	EXPECT_EQ(ra_get_selected(chooser), 1);
}

TEST_F(Reaction, ShortcutsWorkTheirGadgets) {
	uint16_t code;
	// A chooser steps on, wrapping, and back with shift.
	struct {
		// Letter case is ignored: 'c' ticks the box and 'C' without shift unticks it. The last row
		// therefore depends on the row before it.
		char letter;
		int shift;
		uint32_t event;
		uint16_t code;
	} cases[] = {
		{'p', 0, RA_WMHI_GADGETUP | 7, 0}, // the button before the chooser's label
		{'c', 0, RA_WMHI_GADGETUP | 6, 1},
		{'C', 0, RA_WMHI_GADGETUP | 6, 0},
	};
	for (const auto &c : cases) {
		EXPECT_TRUE(ra_window_shortcut(window, c.letter, c.shift)) << c.letter;
		EXPECT_EQ(next(&code), c.event) << c.letter;
		EXPECT_EQ(code, c.code) << c.letter;
	}
	EXPECT_FALSE(ra_window_shortcut(window, 'z', 0));
	// Without its underscore the button gives up the letter p, and the chooser's label is the next
	// to answer to it.
	ra_set_text(button, "Press");
	// The chooser starts at entry 1, so three steps give 2, then 0 by wrapping, then 1 again.
	for (uint16_t want : {2, 0, 1}) {
		EXPECT_TRUE(ra_window_shortcut(window, 'p', 0));
		EXPECT_EQ(next(&code), RA_WMHI_GADGETUP | 5);
		EXPECT_EQ(code, want);
	}
	// With shift it steps back, from 1 to 0.
	EXPECT_TRUE(ra_window_shortcut(window, 'p', 1));
	EXPECT_EQ(next(&code), RA_WMHI_GADGETUP | 5);
	EXPECT_EQ(code, 0);
}

TEST_F(Reaction, InputRaisesTheWindowSignalOnItsOwner) {
	uint32_t mask = ra_window_signal_mask(window);
	ASSERT_NE(mask, 0u);
	// No signal may be left over, or the wait below would return for the wrong reason.
	EXPECT_EQ(exec_take_signals(mask), 0u);
	ra_window_close_request(window);
	// Latched: the wait that comes later still sees it.
	EXPECT_EQ(exec_wait(mask), mask);
	uint16_t code;
	EXPECT_EQ(next(&code), RA_WMHI_CLOSEWINDOW);
	ra_window_iconify_request(window);
	EXPECT_EQ(next(&code), RA_WMHI_ICONIFY);
	// This window has no application port, so the request comes through the window's own queue.
	ra_window_uniconify_request(window);
	EXPECT_EQ(next(&code), RA_WMHI_UNICONIFY);
}

TEST(ReactionAppPort, UniconifyArrivesThroughTheAppPort) {
	exec_port_t *port = exec_create_port(nullptr);
	ra_object_t *w = ra_window_new("t", "Iconified", port, ra_layout_new(RA_VERTICAL, nullptr));
	uint32_t mask = ra_window_signal_mask(w);
	// The window's mask includes the port's signal, so its owner can wait on one mask for both
	// sources.
	EXPECT_NE(mask & exec_port_signal_mask(port), 0u);
	ra_window_uniconify_request(w);
	// Only the port's bit arrives, which shows that the request went by the port and not by the
	// window's own signal. The next call still collects it through ra_window_handle_input like any
	// other event.
	EXPECT_EQ(exec_wait(mask), exec_port_signal_mask(port));
	uint16_t code;
	EXPECT_EQ(ra_window_handle_input(w, &code), RA_WMHI_UNICONIFY);
	EXPECT_EQ(ra_window_handle_input(w, &code), RA_WMHI_LASTMSG);
	// The window goes first because it refers to the port. The port stays the property of its
	// creator, who deletes it afterwards.
	ra_dispose(w);
	exec_delete_port(port);
	EXPECT_EQ(ra_objects_alive(), 0u);
}

TEST(ReactionBitmap, ReadsThePngAndRefusesWhatIsNot) {
	std::string dir = test_temp_dir("bitmap");
	std::vector<uint8_t> rgba(7 * 5 * 4, 200);
	bytes_write_file(dir + "ok.png", png_write_rgba(7, 5, rgba));
	bytes_t cut = png_write_rgba(7, 5, rgba);
	cut.resize(cut.size() / 2);
	bytes_write_file(dir + "cut.png", cut);
	bytes_write_file(dir + "text.png", bytes_t{'h', 'e', 'l', 'l', 'o'});
	struct {
		std::string path;
		uint32_t w, h;
	} cases[] = {{dir + "ok.png", 7, 5}, {dir + "cut.png", 0, 0}, {dir + "text.png", 0, 0}, {dir + "none.png", 0, 0}};
	for (const auto &c : cases) {
		ra_object_t *b = ra_bitmap_new(c.path.c_str(), nullptr);
		// A picture that cannot be read still gives an object; the failure shows only as a size of
		// 0x0.
		ASSERT_NE(b, nullptr);
		// Starting from 1 proves that the zeros are written and not just left over.
		uint32_t w = 1, h = 1;
		ra_get_picture_size(b, &w, &h);
		EXPECT_EQ(w, c.w) << c.path;
		EXPECT_EQ(h, c.h) << c.path;
		ra_dispose(b);
	}
	// A picture wider than the screen can take is refused before decoding.
	bytes_t wide = png_write_rgba(RA_PICTURE_SIDE_MAX + 1, 1, std::vector<uint8_t>((RA_PICTURE_SIDE_MAX + 1) * 4, 9));
	uint32_t w, h;
	EXPECT_EQ(ra_picture_decode(wide.data(), wide.size(), &w, &h), nullptr);
	// Pictures of other formats are not read, whole or cut short: a grey
	// map of 16-bit samples, and a bitmap file's header alone.
	const char grey[] = "P5\n2 2\n65535\n\x01\x02\x03\x04\x05\x06\x07\x08";
	// The terminator of the string literal is dropped, so the data is exactly the header and the 8
	// bytes of four 16-bit samples.
	bytes_t pgm(grey, grey + sizeof(grey) - 1);
	bytes_t bmp = {'B', 'M', 0x46, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0};
	for (const bytes_t &other : {pgm, bytes_t(pgm.begin(), pgm.end() - 4), bmp}) {
		EXPECT_EQ(ra_picture_decode(other.data(), other.size(), &w, &h), nullptr);
		// A refusal also sets the width to 0, so a caller never sees the size of an earlier
		// picture.
		EXPECT_EQ(w, 0u);
	}
	// An empty image-data chunk before the picture's own (after the 8-byte
	// signature and the 25-byte header chunk) is refused: the picture
	// library would copy it from a null pointer.
	bytes_t empty_first = png_write_rgba(7, 5, rgba);
	const uint8_t empty_idat[] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xaf, 0x06, 0x1e};
	// 33 is the 8-byte signature plus the 25-byte header chunk.
	empty_first.insert(empty_first.begin() + 33, empty_idat, empty_idat + sizeof(empty_idat));
	EXPECT_EQ(ra_picture_decode(empty_first.data(), empty_first.size(), &w, &h), nullptr);
	EXPECT_EQ(w, 0u);
}

TEST(ReactionObjects, TheTableRunsOutCleanly) {
	// Making exactly RA_OBJECTS_MAX labels works only if no other object is alive, so this also
	// fails when an earlier test forgets to dispose one.
	ra_object_t *made[RA_OBJECTS_MAX];
	for (int i = 0; i < RA_OBJECTS_MAX; i++) {
		made[i] = ra_label_new("x");
		ASSERT_NE(made[i], nullptr);
	}
	EXPECT_EQ(ra_label_new("one too many"), nullptr);
	// These labels were never added to a layout, so each has to be disposed on its own.
	for (ra_object_t *o : made) {
		ra_dispose(o);
	}
	EXPECT_EQ(ra_objects_alive(), 0u);
}

// Machine information -------------------------------------------------------

TEST(Expansion, TheFirstSourceThatNamesTheMachineWins) {
	std::string dir = test_temp_dir("expansion");
	// The file ends with a zero byte, which must not become part of the name.
	bytes_t model = {'P', 'e', 'g', 'a', 's', 'o', 's', ' ', 'I', 'I', 0};
	bytes_write_file(dir + "model", model);
	std::string cpuinfo = "processor\t: 0\nmodel name\t: Imaginary CPU @ 2.0GHz\nflags\t: x\n";
	bytes_write_file(dir + "cpuinfo", bytes_t(cpuinfo.begin(), cpuinfo.end()));
	// Placeholder text must count as no name at all: the third row goes past it, finds no "model
	// name" in the ppc file and ends at that file's "cpu" line.
	std::string junk = "To be filled by O.E.M.\n";
	bytes_write_file(dir + "junk", bytes_t(junk.begin(), junk.end()));
	std::string ppc = "processor\t: 0\ncpu\t\t: 7448, altivec supported\n";
	bytes_write_file(dir + "ppc", bytes_t(ppc.begin(), ppc.end()));
	// The sources keep plain pointers into these strings, so the strings need names and must live
	// as long as the table.
	std::string model_path = dir + "model", cpu_path = dir + "cpuinfo", junk_path = dir + "junk",
				ppc_path = dir + "ppc", none = dir + "none";
	struct {
		// A null key takes the file's content as the name; otherwise the name is what follows the
		// colon on the line with that key.
		std::vector<expansion_source_t> sources;
		const char *name;
	} cases[] = {
		{{{model_path.c_str(), nullptr}, {cpu_path.c_str(), "model name"}}, "Pegasos II"},
		{{{none.c_str(), nullptr}, {cpu_path.c_str(), "model name"}}, "Imaginary CPU @ 2.0GHz"},
		{{{junk_path.c_str(), nullptr}, {ppc_path.c_str(), "model name"}, {ppc_path.c_str(), "cpu"}},
			"7448, altivec supported"},
		{{{none.c_str(), nullptr}}, "Unknown"},
	};
	for (const auto &c : cases) {
		char name[LAUNCHER_MACHINE_NAME_BYTES];
		expansion_machine_name_from(c.sources.data(), c.sources.size(), name, sizeof(name));
		EXPECT_STREQ(name, c.name);
	}
	// Eight bytes hold seven characters and the terminator, so "Imaginary CPU" is cut to
	// "Imagina".
	char name[8];
	expansion_machine_name_from(&cases[1].sources[1], 1, name, sizeof(name));
	EXPECT_STREQ(name, "Imagina");
	char own[LAUNCHER_MACHINE_NAME_BYTES];
	expansion_machine_name(own, sizeof(own));
	// The name depends on the machine running the test, so only its presence can be checked.
	EXPECT_GT(strlen(own), 0u);
}

// Task signals and ports ----------------------------------------------------

TEST(Exec, SignalsLatchUntilTaken) {
	exec_task_t *self = exec_find_task();
	// Signalling one's own task does not block: both bits stay set until something takes them.
	exec_signal(self, SIGBREAKF_CTRL_C | 0x80000u);
	// Taking clears only the bits asked for. The 0x80000 bit stays set, so the exec_wait below
	// returns at once with that bit alone.
	EXPECT_EQ(exec_take_signals(SIGBREAKF_CTRL_C), SIGBREAKF_CTRL_C);
	EXPECT_EQ(exec_take_signals(SIGBREAKF_CTRL_C), 0u);
	EXPECT_EQ(exec_wait(0x80000u | SIGBREAKF_CTRL_C), 0x80000u);
	// Another thread's signal wakes a waiting task.
	std::thread other([self] {
		// The pause lets the main thread reach its wait first. If it does not, the signal is
		// latched and the test still passes.
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
		exec_signal(self, SIGBREAKF_CTRL_C);
	});
	EXPECT_EQ(exec_wait(SIGBREAKF_CTRL_C), SIGBREAKF_CTRL_C);
	other.join();
}

TEST(Exec, PortsQueueMessagesInOrderAndAreFoundByName) {
	exec_port_t *port = exec_create_port("Korvane_Test_Port");
	ASSERT_NE(port, nullptr);
	EXPECT_EQ(exec_get_msg(port), nullptr);
	for (uint32_t i = 0; i < 3; i++) {
		exec_message_t *m = exec_alloc_message(sizeof(exec_message_t) + 4);
		// A successful put hands the message over to the port.
		ASSERT_TRUE(exec_put_msg_named("Korvane_Test_Port", m));
	}
	exec_message_t *stray = exec_alloc_message(16);
	// When no port has the name the message stays with the sender, who must free it.
	EXPECT_FALSE(exec_put_msg_named("No_Such_Port", stray));
	exec_free_message(stray);
	// Three messages raise one bit, not three, so a task that wakes has to keep taking messages
	// until it gets null.
	EXPECT_EQ(exec_wait(exec_port_signal_mask(port)), exec_port_signal_mask(port));
	for (int i = 0; i < 2; i++) {
		exec_message_t *m = exec_get_msg(port);
		ASSERT_NE(m, nullptr);
		// The length counts the header as well as the 4 bytes after it.
		EXPECT_EQ(m->length, sizeof(exec_message_t) + 4);
		exec_free_message(m);
	}
	// The third is freed with the port.
	exec_delete_port(port);
	exec_message_t *late = exec_alloc_message(16);
	EXPECT_FALSE(exec_put_msg_named("Korvane_Test_Port", late));
	exec_free_message(late);
}

TEST(Exec, SignalBitsRunOutAndComeBack) {
	std::vector<int32_t> bits;
	int32_t bit;
	while ((bit = exec_alloc_signal()) >= 0) {
		// Bit 19 and the CTRL_C bit are never handed out, so a port cannot end up sharing a signal
		// that has a meaning of its own.
		EXPECT_NE(bit, 19);
		EXPECT_NE(bit, SIGBREAKB_CTRL_C);
		bits.push_back(bit);
	}
	// The exact count holds only if earlier tests gave back their bits: a leaked port or window
	// makes it smaller.
	EXPECT_EQ(bits.size(), 14u);
	// A port needs a signal bit, and without one creation fails as a whole.
	EXPECT_EQ(exec_create_port("full"), nullptr);
	for (int32_t b : bits) {
		exec_free_signal(b);
	}
	// The same call works again once the bits are back.
	exec_port_t *port = exec_create_port(nullptr);
	EXPECT_NE(port, nullptr);
	exec_delete_port(port);
}

} // namespace
