/*
 * Drives the input module through its public calls and checks how button values turn into action
 * values and pressed flags. The module keeps its bindings, holders and capture callback in global
 * state, so the fixture initialises it before a test and resets it afterwards. Most tests bind
 * buttons on a layer, feed values with input_button_set and read the action back; input_clear
 * between steps drops the pressed flag, so that a later flag can only come from a new press.
 * Capture tests route the same button events to a callback as well. The name table and the abort
 * checks run without the fixture.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "input.h"
#include "tests_common.h"

// Records what a capture callback receives: (button, character) pairs.
struct capture_log_t {
	// Kept in arrival order, repeats included, so a test can compare the whole sequence at once.
	std::vector<std::pair<int32_t, int32_t>> calls;
};

// The user pointer given to input_capture_begin comes back here as the log, so the log must
// outlive the capture. The tests end the capture with a null callback before their local log goes
// out of scope.
static void capture_record(void *user, int32_t button, int32_t ascii_char) {
	((capture_log_t *)user)->calls.push_back({button, ascii_char});
}

class Input : public testing::Test {
protected:
	void SetUp() override {
		input_init();
	}
	void TearDown() override {
		test_input_reset();
	}
};

TEST_F(Input, ButtonsStartUnbound) {
	// Every valid button is pressed, number 0 included, with no binding made; no action may react.
	for (int32_t b = 0; b < INPUT_BUTTON_MAX; b++) {
		input_button_set(b, 1.0f);
	}
	for (int32_t a = 0; a < INPUT_ACTION_MAX; a++) {
		EXPECT_EQ(input_action_value(a), 0.0f) << a;
		EXPECT_EQ(input_action_pressed(a), 0) << a;
	}
}

// An action remembers the button that switched it on, its holder. While key 4 holds thrust, key 5
// changes nothing, and only the holder's release drops the action. Once it is free, the next
// button to send a value above the threshold becomes the holder.
TEST_F(Input, TwoKeysOnOneActionFollowTheFirstHolder) {
	input_bind(INPUT_LAYER_USER, 4, ACTION_THRUST);
	input_bind(INPUT_LAYER_USER, 5, ACTION_THRUST);

	input_button_set(4, 1.0f);
	EXPECT_EQ(input_action_value(ACTION_THRUST), 1.0f);
	EXPECT_EQ(input_action_pressed(ACTION_THRUST), 1);
	input_clear();

	input_button_set(5, 1.0f);
	EXPECT_EQ(input_action_value(ACTION_THRUST), 1.0f);
	// The action is already on, so the second key is not a new press.
	EXPECT_EQ(input_action_pressed(ACTION_THRUST), 0);

	// Releasing the first key drops the action although the second is down.
	input_button_set(4, 0.0f);
	EXPECT_EQ(input_action_value(ACTION_THRUST), 0.0f);

	// The second key's next repeat raises it again, as a new press.
	input_button_set(5, 1.0f);
	EXPECT_EQ(input_action_value(ACTION_THRUST), 1.0f);
	EXPECT_EQ(input_action_pressed(ACTION_THRUST), 1);
	// Now the first key cannot drop it.
	input_button_set(4, 0.0f);
	EXPECT_EQ(input_action_value(ACTION_THRUST), 1.0f);
	input_button_set(5, 0.0f);
	EXPECT_EQ(input_action_value(ACTION_THRUST), 0.0f);
}

// The threshold is strict: 0.1 itself stays off while 0.11 switches on. Above it the value passes
// through unscaled and unclamped, so 10.0 reads back as 10.0, and negative values read as 0.
TEST_F(Input, ValuesAboveOneTenthSwitchOn) {
	struct {
		float value;
		float state;
		int pressed;
	} const cases[] = {
		{0.0f, 0.0f, 0},
		{-1.0f, 0.0f, 0},
		{0.05f, 0.0f, 0},
		{0.1f, 0.0f, 0},
		{0.11f, 0.11f, 1},
		{0.5f, 0.5f, 1},
		{1.0f, 1.0f, 1},
		{5.0f, 5.0f, 1},
		{10.0f, 10.0f, 1},
	};
	input_bind(INPUT_LAYER_SYSTEM, 120, ACTION_MENU_UP);
	for (const auto &c : cases) {
		input_button_set(120, c.value);
		EXPECT_EQ(input_action_value(ACTION_MENU_UP), c.state) << c.value;
		EXPECT_EQ(input_action_pressed(ACTION_MENU_UP), c.pressed) << c.value;
		// The release makes the next row a new press instead of a change to a held value, and the
		// clear keeps this row's pressed flag from showing up in the next one.
		input_button_set(120, 0.0f);
		input_clear();
	}
}

TEST_F(Input, HeldValueFollowsTheButtonAndOneTenthReleases) {
	input_bind(INPUT_LAYER_SYSTEM, 123, ACTION_MENU_RIGHT);
	input_button_set(123, 3.0f);
	input_clear();
	input_button_set(123, 7.0f);
	EXPECT_EQ(input_action_value(ACTION_MENU_RIGHT), 7.0f);
	// Going from 3.0 to 7.0 updates the value, but the button never fell to the threshold, so no
	// new press is reported.
	EXPECT_EQ(input_action_pressed(ACTION_MENU_RIGHT), 0);
	input_button_set(123, 0.1f);
	EXPECT_EQ(input_action_value(ACTION_MENU_RIGHT), 0.0f);
	// Released: another press is a new press.
	input_button_set(123, 1.0f);
	EXPECT_EQ(input_action_pressed(ACTION_MENU_RIGHT), 1);
}

// One button can carry a binding per layer at the same time; a single event raises both actions
// and a single release drops both.
TEST_F(Input, BothLayersActOnTheirOwnActions) {
	input_bind(INPUT_LAYER_SYSTEM, 82, ACTION_MENU_UP);
	input_bind(INPUT_LAYER_USER, 82, ACTION_UP);
	input_button_set(82, 1.0f);
	EXPECT_EQ(input_action_value(ACTION_MENU_UP), 1.0f);
	EXPECT_EQ(input_action_value(ACTION_UP), 1.0f);
	EXPECT_EQ(input_action_pressed(ACTION_MENU_UP), 1);
	EXPECT_EQ(input_action_pressed(ACTION_UP), 1);
	input_button_set(82, 0.0f);
	EXPECT_EQ(input_action_value(ACTION_MENU_UP), 0.0f);
	EXPECT_EQ(input_action_value(ACTION_UP), 0.0f);
}

// Binding a second key to an action zeroes its value but leaves the first key as holder. Key 27
// therefore has no effect, pressed or released, until key 26 lets go.
TEST_F(Input, BindResetsTheStateButKeepsTheHolder) {
	input_bind(INPUT_LAYER_USER, 26, ACTION_FIRE);
	input_button_set(26, 1.0f);
	input_clear();

	input_bind(INPUT_LAYER_USER, 27, ACTION_FIRE);
	EXPECT_EQ(input_action_value(ACTION_FIRE), 0.0f);

	// Key 26 still holds the action: the new key neither raises it...
	input_button_set(27, 1.0f);
	EXPECT_EQ(input_action_value(ACTION_FIRE), 0.0f);
	EXPECT_EQ(input_action_pressed(ACTION_FIRE), 0);
	// ...while the old holder's next repeat does, as a new press.
	input_button_set(26, 1.0f);
	EXPECT_EQ(input_action_value(ACTION_FIRE), 1.0f);
	EXPECT_EQ(input_action_pressed(ACTION_FIRE), 1);
	input_button_set(27, 0.0f);
	EXPECT_EQ(input_action_value(ACTION_FIRE), 1.0f);
	input_button_set(26, 0.0f);
	EXPECT_EQ(input_action_value(ACTION_FIRE), 0.0f);
}

// Within one layer a button has a single action, so the later bind replaces the earlier one.
TEST_F(Input, RebindingMovesTheButtonToTheNewAction) {
	input_bind(INPUT_LAYER_USER, 44, ACTION_FIRE);
	input_bind(INPUT_LAYER_USER, 44, ACTION_SWITCH_VIEW);
	input_button_set(44, 1.0f);
	EXPECT_EQ(input_action_value(ACTION_FIRE), 0.0f);
	EXPECT_EQ(input_action_value(ACTION_SWITCH_VIEW), 1.0f);
	input_button_set(44, 0.0f);
}

// The controls page rebinds the button its capture callback receives,
// while that button is still down.
static void capture_rebind_to_thrust(void *user, int32_t button, int32_t ascii_char) {
	(void)user;
	// Typed characters arrive with button 0, and those must not be bound.
	if (button) {
		input_bind(INPUT_LAYER_USER, button, ACTION_THRUST);
	}
	(void)ascii_char;
}

// Moving the holding button itself to another action also frees the action it held, unlike adding
// a second key. Otherwise fire would keep waiting for key 29, whose release now goes to thrust.
TEST_F(Input, RebindingAHeldButtonReleasesItsAction) {
	input_bind(INPUT_LAYER_USER, 29, ACTION_FIRE);
	input_bind(INPUT_LAYER_USER, 27, ACTION_THRUST);
	input_button_set(29, 1.0f);
	EXPECT_EQ(input_action_value(ACTION_FIRE), 1.0f);

	input_capture_begin(capture_rebind_to_thrust, nullptr);
	input_button_set(29, 1.0f); // a repeat of the held key reaches the page
	input_capture_begin(nullptr, nullptr);
	EXPECT_EQ(input_action_value(ACTION_FIRE), 0.0f);

	// Released, the key leaves nothing on; fire answers its other keys again
	input_button_set(29, 0.0f);
	EXPECT_EQ(input_action_value(ACTION_FIRE), 0.0f);
	EXPECT_EQ(input_action_value(ACTION_THRUST), 0.0f);
	input_bind(INPUT_LAYER_USER, 30, ACTION_FIRE);
	input_button_set(30, 1.0f);
	// Key 30 can raise fire only because key 29 no longer counts as its holder.
	EXPECT_EQ(input_action_value(ACTION_FIRE), 1.0f);
	input_button_set(30, 0.0f);
	EXPECT_EQ(input_action_value(ACTION_FIRE), 0.0f);
	// The key now drives thrust alone
	input_button_set(29, 1.0f);
	EXPECT_EQ(input_action_value(ACTION_THRUST), 1.0f);
	EXPECT_EQ(input_action_value(ACTION_FIRE), 0.0f);
	input_button_set(29, 0.0f);
	EXPECT_EQ(input_action_value(ACTION_THRUST), 0.0f);
}

// The callback gets an event for each value above 0.5, repeats included, but none for releases.
// Bound actions keep working meanwhile, with their own lower threshold of 0.1.
TEST_F(Input, CaptureSeesEveryRepeatWhileActionsStillFire) {
	capture_log_t log;
	input_bind(INPUT_LAYER_USER, 22, ACTION_BRAKE_LEFT);
	input_capture_begin(capture_record, &log);

	input_button_set(22, 1.0f);
	input_button_set(22, 1.0f);
	input_button_set(22, 1.0f);
	EXPECT_EQ(input_action_value(ACTION_BRAKE_LEFT), 1.0f);
	EXPECT_EQ(input_action_pressed(ACTION_BRAKE_LEFT), 1);
	input_button_set(22, 0.0f);
	// Unbound buttons reach it too; values up to 0.5 do not.
	input_button_set(137, 1.0f);
	input_button_set(30, 0.5f);
	input_button_set(31, 0.51f);
	input_text_feed('q');

	// Three repeats of 22, the unbound 137, then 31 at 0.51; button 30 at exactly 0.5 is missing.
	// The character comes last, as button 0 with its code.
	std::vector<std::pair<int32_t, int32_t>> expected = {{22, 0}, {22, 0}, {22, 0}, {137, 0}, {31, 0}, {0, 'q'}};
	EXPECT_EQ(log.calls, expected);

	input_capture_begin(nullptr, nullptr);
	input_button_set(22, 1.0f);
	input_text_feed('r');
	// With the capture ended, neither buttons nor text reach the log, so it stays at six entries.
	EXPECT_EQ(log.calls.size(), expected.size());
}

// Starting a capture drops the press that led to it, so the same key press is not acted on twice,
// while the held value stays.
TEST_F(Input, CaptureBeginClearsPressedFlagsOnly) {
	capture_log_t log;
	input_bind(INPUT_LAYER_SYSTEM, 40, ACTION_MENU_START);
	input_button_set(40, 1.0f);
	ASSERT_EQ(input_action_pressed(ACTION_MENU_START), 1);
	input_capture_begin(capture_record, &log);
	EXPECT_EQ(input_action_pressed(ACTION_MENU_START), 0);
	EXPECT_EQ(input_action_value(ACTION_MENU_START), 1.0f);
	input_button_set(40, 1.0f);
	input_capture_begin(nullptr, nullptr);
	// The repeat sent during the capture came from a key still held, so no press is left over once
	// the capture ends.
	EXPECT_EQ(input_action_pressed(ACTION_MENU_START), 0);
}

TEST_F(Input, ClearDropsPressedFlagsOfAllActions) {
	for (int32_t a = 0; a < INPUT_ACTION_MAX; a++) {
		// Each action gets its own button, counting up from 4, so no two share a holder.
		input_bind(INPUT_LAYER_USER, 4 + a, a);
		input_button_set(4 + a, 1.0f);
	}
	input_clear();
	for (int32_t a = 0; a < INPUT_ACTION_MAX; a++) {
		EXPECT_EQ(input_action_pressed(a), 0) << a;
		EXPECT_EQ(input_action_value(a), 1.0f) << a;
	}
}

// Names are not unique: 4 and 108 are both "A", so a name alone does not identify a button.
// Numbers outside the range give null here, even -1000, where setting or binding them aborts.
TEST(InputNames, Table) {
	struct {
		int32_t button;
		const char *name;
	} const cases[] = {
		{-1, nullptr}, {0, nullptr}, {3, nullptr},
		{4, "A"}, {6, "C"}, {25, "V"}, {29, "Z"},
		{30, "1"}, {38, "9"}, {39, "0"},
		{40, "RETURN"}, {41, "ESCAPE"}, {42, "BACKSP"}, {44, "SPACE"}, {53, "TILDE"}, {57, "CAPS"},
		{58, "F1"}, {69, "F12"},
		{70, "PRTSC"}, {75, "PG UP"}, {78, "PG DOWN"}, {79, "RIGHT"}, {80, "LEFT"}, {81, "DOWN"}, {82, "UP"},
		{83, "NLOCK"}, {88, "KPENTER"}, {89, "KP1"}, {97, "KP9"}, {98, "KP0"}, {99, "KPPERIOD"},
		{100, "LCTRL"}, {103, "LGUI"}, {106, "RALT"}, {107, nullptr},
		{108, "A"}, {109, "Y"}, {110, "B"}, {111, "X"}, {114, "LTRIG"}, {117, "START"}, {119, "RSTK"},
		{120, "DPUP"}, {123, "DPRIGHT"}, {124, "HOME"},
		{125, "LSTKUP"}, {128, "LSTKRIGHT"}, {129, "RSTKUP"}, {132, "RSTKRIGHT"},
		{133, nullptr},
		{134, "MLEFT"}, {136, "MRIGHT"}, {137, "MWUP"}, {138, "MWDOWN"},
		{139, nullptr}, {255, nullptr}, {-1000, nullptr},
	};
	for (const auto &c : cases) {
		const char *name = input_button_name(c.button);
		if (c.name) {
			ASSERT_NE(name, nullptr) << c.button;
			EXPECT_STREQ(name, c.name) << c.button;
		} else {
			EXPECT_EQ(name, nullptr) << c.button;
		}
	}
	// Every number in the named ranges has a name.
	for (int32_t b = 4; b < INPUT_BUTTON_MAX; b++) {
		// 107 and 133 are the only gaps from 4 upwards; the table above expects null for both.
		if (b != 107 && b != 133) {
			EXPECT_NE(input_button_name(b), nullptr) << b;
		}
	}
}

// Bad numbers end the process with exit code 1 and a message naming the offending value. A release
// is checked like a press, so button 139 aborts even with value 0.
TEST(InputDeath, OutOfRangeNumbersAbort) {
	struct {
		const char *what;
		std::function<void()> call;
		const char *message;
	} const cases[] = {
		{"set 139", [] { input_button_set(139, 1.0f); }, "Invalid input button 139"},
		{"set -1", [] { input_button_set(-1, 1.0f); }, "Invalid input button -1"},
		{"set 139 released", [] { input_button_set(139, 0.0f); }, "Invalid input button 139"},
		{"bind button 139", [] { input_bind(0, 139, 0); }, "Invalid input button 139"},
		{"bind button -1", [] { input_bind(0, -1, 0); }, "Invalid input button -1"},
		{"bind action 32", [] { input_bind(0, 4, 32); }, "Invalid input action 32"},
		{"bind action -1", [] { input_bind(0, 4, -1); }, "Invalid input action -1"},
		{"bind action 255", [] { input_bind(0, 4, 255); }, "Invalid input action 255"},
		{"bind layer 2", [] { input_bind(2, 4, 0); }, "Invalid input layer 2"},
		{"bind layer -1", [] { input_bind(-1, 4, 0); }, "Invalid input layer -1"},
		// The button is tested first, then the action, then the layer.
		{"bind all wrong", [] { input_bind(2, 139, 32); }, "Invalid input button 139"},
		{"bind action and layer wrong", [] { input_bind(2, 4, 32); }, "Invalid input action 32"},
		{"value 32", [] { input_action_value(32); }, "Invalid input action 32"},
		{"value -1", [] { input_action_value(-1); }, "Invalid input action -1"},
		{"pressed 32", [] { input_action_pressed(32); }, "Invalid input action 32"},
		{"pressed -1", [] { input_action_pressed(-1); }, "Invalid input action -1"},
	};
	for (const auto &c : cases) {
		// EXPECT_EXIT runs the call in a child process, so an abort does not end the test run. The
		// message is matched as a regular expression, with ".*" covering the text between "Abort
		// at" and the colon.
		EXPECT_EXIT(c.call(), testing::ExitedWithCode(1), std::string("Abort at .*: ") + c.message + "\n") << c.what;
	}
	// The edges themselves are fine.
	input_init();
	// The highest accepted numbers are layer 1, button 138 and action 31; the next line takes the
	// lowest, all 0. Button 0 can be bound although it has no name.
	input_bind(1, 138, 31);
	input_bind(0, 0, 0);
	input_button_set(138, 0.0f);
	EXPECT_EQ(input_action_value(31), 0.0f);
	EXPECT_EQ(input_action_pressed(0), 0);
	// No fixture cleans up after this test, so the bindings made above are dropped here.
	input_init();
}
