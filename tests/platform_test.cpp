/*
 * Checks how the platform layer turns SDL input, controller hotplug, time and window state into
 * the game's own input and globals. One global environment starts SDL before the first test. The
 * Events fixture drains the queue, begins a capture and then sends one event at a time through a
 * full poll, and the Axes and Window fixtures build on it. The Hotplug fixture uses virtual
 * joysticks instead, so the events come from SDL itself. The tests share process-wide state such
 * as the recorded presses, the open gamepad, the window and the bindings, so each fixture has to
 * leave it as the next one expects it.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

#include "input.h"
#include "platform.h"
#include "port/launcher.h"
#include "tests_common.h"

// Events go through SDL's own queue (SDL_PushEvent) and come out of
// platform_poll_events; the input module shows what they did: a capture
// callback records every button switched on, bound actions show states.

static std::vector<int32_t> presses;

// Folds both kinds of capture call into one number: a button is stored as it is, and a text byte,
// which comes with button 0, is stored negated. The letter k is thus recorded as -107 and cannot
// be mistaken for button 107.
static void record_press(void *user, int32_t button, int32_t ascii_char) {
	(void)user;
	presses.push_back(button ? button : -ascii_char);
}

class SdlEnvironment : public testing::Environment {
public:
	// The driver has to be in the environment before SDL's video starts, because SDL reads it
	// then. Video is not among the subsystems started here.
	void SetUp() override {
		// No window for most tests; the one that needs it asks for X11.
		setenv("SDL_VIDEODRIVER", "dummy", 1);
		ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
		// The clock test divides SDL's counter by this same global, so it must be set before any
		// test runs.
		platform_perf_frequency = SDL_GetPerformanceFrequency();
	}
	void TearDown() override {
		SDL_Quit();
	}
};

// Registered during static initialisation, so it is in place before the tests are run. GoogleTest
// takes ownership of the object and deletes it, so nothing here may free it.
static testing::Environment *const sdl_environment = testing::AddGlobalTestEnvironment(new SdlEnvironment);

// SDL copies the event into its queue and returns 1 only if it was really queued; 0 means an event
// filter dropped it. A failed ASSERT leaves just this helper, so the calling test goes on with the
// failure noted.
static void push(SDL_Event ev) {
	ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError();
}

// Takes the scancode as a plain int so that tables can hold numbers with no SDL name, such as 1 or
// 511. The state follows from the type, so a press cannot be built with a released state by
// mistake.
static SDL_Event key_event(uint32_t type, int scancode, uint16_t mod = 0, uint8_t repeat = 0) {
	SDL_Event ev = {};
	ev.type = type;
	ev.key.type = type;
	ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
	ev.key.repeat = repeat;
	ev.key.keysym.scancode = (SDL_Scancode)scancode;
	ev.key.keysym.mod = mod;
	return ev;
}

class Events : public testing::Test {
protected:
	// The queue is emptied before the capture begins, so events left by an earlier test are not
	// recorded as presses of this one.
	void SetUp() override {
		platform_poll_events();
		input_init();
		presses.clear();
		input_capture_begin(record_press, nullptr);
	}
	void TearDown() override {
		test_input_reset();
	}

	// Delivers one event and returns the buttons it switched on.
	static std::vector<int32_t> deliver(SDL_Event ev) {
		// Cleared first, so the result holds just this delivery. The poll drains the whole queue,
		// which means anything else waiting there would show up in the result as well.
		presses.clear();
		push(ev);
		platform_poll_events();
		return presses;
	}
};

typedef std::vector<int32_t> buttons_t;

// Scancodes 4 to 99 in the table keep their number, while the modifiers 224 to 230 move down by
// 124 onto buttons 100 to 106: 226 becomes 102. Scancodes that already carry the numbers 100 to
// 106 must therefore give nothing, or a real key would double as a modifier. 231, the next after
// the modifier range, gives nothing either.
TEST_F(Events, KeyScancodesToButtons) {
	struct {
		int scancode;
		buttons_t buttons;
	} const cases[] = {
		{0, {}}, {1, {}}, {3, {}},
		{4, {4}}, {5, {5}}, {29, {29}}, {41, {41}}, {57, {57}}, {82, {82}}, {99, {99}},
		// Real keys (ISO backslash, menu, keypad equals, F13..F15) that would
		// otherwise act as the modifiers.
		{100, {}}, {101, {}}, {102, {}}, {103, {}}, {104, {}}, {105, {}}, {106, {}},
		{107, {}}, {223, {}},
		{224, {100}}, {225, {101}}, {226, {102}}, {227, {103}}, {228, {104}}, {229, {105}}, {230, {106}},
		{231, {}}, {232, {}}, {511, {}},
	};
	for (const auto &c : cases) {
		EXPECT_EQ(deliver(key_event(SDL_KEYDOWN, c.scancode)), c.buttons) << "scancode " << c.scancode;
		// Repeats are passed on like presses.
		EXPECT_EQ(deliver(key_event(SDL_KEYDOWN, c.scancode, 0, 1)), c.buttons) << "repeat of " << c.scancode;
	}
}

// A release has to go through the same mapping as the press. If 224 pressed button 100 but its
// key-up were looked up differently, the action would stay on.
TEST_F(Events, KeyUpReleasesTheSameButton) {
	struct {
		int scancode;
		int32_t button;
	} const cases[] = {{4, 4}, {40, 40}, {99, 99}, {224, 100}, {226, 102}, {230, 106}};
	for (const auto &c : cases) {
		input_init();
		input_bind(INPUT_LAYER_USER, c.button, ACTION_THRUST);
		deliver(key_event(SDL_KEYDOWN, c.scancode));
		EXPECT_EQ(input_action_value(ACTION_THRUST), 1.0f) << c.scancode;
		// Alt held while letting go does not matter.
		deliver(key_event(SDL_KEYUP, c.scancode, KMOD_LALT));
		EXPECT_EQ(input_action_value(ACTION_THRUST), 0.0f) << c.scancode;
	}
	// Key-ups of ignored scancodes do not release the modifiers.
	input_init();
	input_bind(INPUT_LAYER_USER, 100, ACTION_FIRE);
	deliver(key_event(SDL_KEYDOWN, 224));
	// Scancode 100 has the same number as the button that scancode 224 holds down. Passing it
	// through unmapped would let go of that button here.
	deliver(key_event(SDL_KEYUP, 100));
	EXPECT_EQ(input_action_value(ACTION_FIRE), 1.0f);
	deliver(key_event(SDL_KEYUP, 224));
	EXPECT_EQ(input_action_value(ACTION_FIRE), 0.0f);
}

// SDL numbers left, middle and right 1, 2 and 3, which become 134, 135 and 136. Carrying the same
// offset on to X1 and X2 (4 and 5) would give 137 and 138, the wheel's buttons, so the extra
// buttons must press nothing.
TEST_F(Events, MouseButtons) {
	struct {
		uint8_t sdl_button;
		buttons_t buttons;
	} const cases[] = {
		{SDL_BUTTON_LEFT, {134}}, {SDL_BUTTON_MIDDLE, {135}}, {SDL_BUTTON_RIGHT, {136}},
		{SDL_BUTTON_X1, {}}, {SDL_BUTTON_X2, {}}, {0, {}},
	};
	for (const auto &c : cases) {
		SDL_Event ev = {};
		ev.type = SDL_MOUSEBUTTONDOWN;
		ev.button.button = c.sdl_button;
		ev.button.state = SDL_PRESSED;
		EXPECT_EQ(deliver(ev), c.buttons) << (int)c.sdl_button;
	}
	input_bind(INPUT_LAYER_SYSTEM, 136, ACTION_MENU_BACK);
	SDL_Event ev = {};
	ev.type = SDL_MOUSEBUTTONDOWN;
	ev.button.button = SDL_BUTTON_RIGHT;
	deliver(ev);
	// The state field was left at zero in this event, so the press is taken from the event type
	// alone.
	EXPECT_EQ(input_action_value(ACTION_MENU_BACK), 1.0f);
	ev.type = SDL_MOUSEBUTTONUP;
	deliver(ev);
	EXPECT_EQ(input_action_value(ACTION_MENU_BACK), 0.0f);
}

// A wheel has no release event, so the button goes on and off again within one poll. That leaves
// the pressed flag raised while the value is already back to 0. The distance is ignored: 3 gives
// one press just like 1, and 0 counts as down.
TEST_F(Events, WheelStepPressesForOneFrameWithoutLastingState) {
	input_bind(INPUT_LAYER_SYSTEM, 137, ACTION_MENU_UP);
	input_bind(INPUT_LAYER_SYSTEM, 138, ACTION_MENU_DOWN);
	struct {
		int32_t y;
		buttons_t buttons;
		int32_t action;
	} const cases[] = {{1, {137}, ACTION_MENU_UP}, {3, {137}, ACTION_MENU_UP}, {-1, {138}, ACTION_MENU_DOWN}, {0, {138}, ACTION_MENU_DOWN}};
	for (const auto &c : cases) {
		// Drops the pressed flags of the row before. Without it the up flag from the second row
		// would still be set in the third, which expects only down.
		input_clear();
		SDL_Event ev = {};
		ev.type = SDL_MOUSEWHEEL;
		ev.wheel.y = c.y;
		EXPECT_EQ(deliver(ev), c.buttons) << c.y;
		EXPECT_EQ(input_action_pressed(c.action), 1) << c.y;
		EXPECT_EQ(input_action_value(c.action), 0.0f) << c.y;
		EXPECT_EQ(input_action_pressed(c.action == ACTION_MENU_UP ? ACTION_MENU_DOWN : ACTION_MENU_UP), 0) << c.y;
	}
}

// Indexed by SDL's controller button number, with 0 meaning that no button is pressed. Entries 0
// to 14 are mapped and 15 to 21 are not.
TEST_F(Events, ControllerButtonTable) {
	const int32_t table[22] = {
		108, 110, 111, 109, 116, 124, 117, 118, 119, 112, 113, 120, 121, 122, 123,
		0, 0, 0, 0, 0, 0, 0,
	};
	for (int i = 0; i < 22; i++) {
		SDL_Event ev = {};
		ev.type = SDL_CONTROLLERBUTTONDOWN;
		ev.cbutton.which = 9999;
		ev.cbutton.button = (uint8_t)i;
		ev.cbutton.state = SDL_PRESSED;
		buttons_t expected;
		if (table[i]) {
			expected.push_back(table[i]);
		}
		EXPECT_EQ(deliver(ev), expected) << "controller button " << i;

		// The capture shows only what is switched on, so the release is checked through a bound
		// action. Unmapped entries have no button to bind.
		if (table[i]) {
			input_init();
			input_bind(INPUT_LAYER_SYSTEM, table[i], ACTION_MENU_SELECT);
			deliver(ev);
			EXPECT_EQ(input_action_value(ACTION_MENU_SELECT), 1.0f) << i;
			ev.type = SDL_CONTROLLERBUTTONUP;
			ev.cbutton.state = SDL_RELEASED;
			deliver(ev);
			EXPECT_EQ(input_action_value(ACTION_MENU_SELECT), 0.0f) << i;
		}
	}
	SDL_Event ev = {};
	ev.type = SDL_CONTROLLERBUTTONDOWN;
	// Far beyond the table, so the lookup has to check its range before it reads an entry.
	ev.cbutton.button = 255;
	EXPECT_EQ(deliver(ev), buttons_t{});
}

TEST_F(Events, TextGoesToTheCaptureAsUnsignedBytes) {
	SDL_Event ev = {};
	ev.type = SDL_TEXTINPUT;
	strcpy(ev.text.text, "k");
	EXPECT_EQ(deliver(ev), buttons_t{-'k'});
	// Two bytes of UTF-8, of which only the first arrives. Read as unsigned it is 195 and is
	// recorded as -195; read as a signed char it would be -61 and turn up as button 61.
	strcpy(ev.text.text, "\xc3\xa9");
	EXPECT_EQ(deliver(ev), buttons_t{-0xc3});
}

TEST_F(Events, QuitRequestsExit) {
	platform_wants_exit = 0;
	SDL_Event ev = {};
	ev.type = SDL_QUIT;
	deliver(ev);
	EXPECT_EQ(platform_wants_exit, 1);
	// The same flag is raised by a direct call, so it is lowered in between to show that each way
	// works alone. It is lowered once more at the end because it is global and outlives the test.
	platform_wants_exit = 0;
	platform_exit();
	EXPECT_EQ(platform_wants_exit, 1);
	platform_wants_exit = 0;
}

TEST_F(Events, MotionAndOtherEventsDoNothing) {
	input_bind(INPUT_LAYER_SYSTEM, 134, ACTION_MENU_SELECT);
	SDL_Event ev = {};
	ev.type = SDL_MOUSEMOTION;
	// The motion event reports the left button as held, yet button 134 must stay off: only real
	// button events count.
	ev.motion.state = SDL_BUTTON_LMASK;
	ev.motion.xrel = 5;
	EXPECT_EQ(deliver(ev), buttons_t{});
	ev = {};
	// For an opened controller SDL sends raw joystick button events beside the controller ones.
	// Acting on both would press twice, so the raw ones are ignored. Axes are the other way round:
	// the joystick event is used and the controller event ignored.
	ev.type = SDL_JOYBUTTONDOWN;
	ev.jbutton.which = 9999;
	ev.jbutton.button = 0;
	EXPECT_EQ(deliver(ev), buttons_t{});
	ev = {};
	ev.type = SDL_CONTROLLERAXISMOTION;
	ev.caxis.which = 9999;
	ev.caxis.value = 32767;
	EXPECT_EQ(deliver(ev), buttons_t{});
	EXPECT_EQ(input_action_value(ACTION_MENU_SELECT), 0.0f);
}

// Joystick axes: buttons 120..124 bound to five actions; each row starts
// from the same state (last direction 120, buttons 121 and 124 on).
class Axes : public Events {
protected:
	// Button b drives action 20 + b - 120, so buttons 120 to 124 drive actions 20 to 24.
	static constexpr int32_t first_action = 20;

	void SetUp() override {
		// The base has to come first, since it initialises the input module; bindings are made on
		// top of that.
		Events::SetUp();
		for (int32_t b = 120; b <= 124; b++) {
			input_bind(INPUT_LAYER_SYSTEM, b, first_action + b - 120);
		}
	}
	static SDL_Event axis_event(int axis, int16_t v) {
		SDL_Event ev = {};
		ev.type = SDL_JOYAXISMOTION;
		ev.jaxis.which = 9999;
		ev.jaxis.axis = (uint8_t)axis;
		ev.jaxis.value = v;
		return ev;
	}
	void start_state() {
		// The last direction is kept inside the platform layer, and a real axis event is how the
		// test sets it. The event also changes buttons, so their states are set afterwards, and
		// the flags it raised are cleared last.
		deliver(axis_event(1, -32768));
		for (int32_t b = 120; b <= 124; b++) {
			input_button_set(b, 0.0f);
		}
		input_button_set(121, 1.0f);
		input_button_set(124, 1.0f);
		input_clear();
		presses.clear();
	}
	static std::vector<float> states() {
		std::vector<float> s;
		for (int32_t b = 120; b <= 124; b++) {
			s.push_back(input_action_value(first_action + b - 120));
		}
		return s;
	}
	// These flags show buttons that went on since the last clear, even if they are off again by
	// now, so they can differ from the values.
	static std::vector<int> pressed() {
		std::vector<int> s;
		for (int32_t b = 120; b <= 124; b++) {
			s.push_back(input_action_pressed(first_action + b - 120));
		}
		return s;
	}
};

// Axis values count in steps of 3200, rounded toward zero. To the right, button 123 takes the step
// count as its value: 28799 gives 8, 28800 gives 9 and 32767 gives 10. The centred band runs from
// -3200 to 3199, so 3200 is already outside it but changes nothing, and the direction moves only
// from 3201 on. Axis 2 acts only inside the centred band.
TEST_F(Axes, Table) {
	struct {
		int axis;
		int16_t v;
		std::vector<float> states; // buttons 120..124 after the event
		std::vector<int> pressed;  // pressed flags raised by the event
		int32_t direction;         // the button a later centred event releases
	} const cases[] = {
		{0, -32768, {0, 1, 1, 0, 1}, {0, 0, 1, 0, 0}, 122},
		{0, -32000, {0, 1, 1, 0, 1}, {0, 0, 1, 0, 0}, 122},
		{0, -31999, {0, 1, 0, 0, 1}, {0, 0, 0, 0, 0}, 122},
		{0, -16000, {0, 1, 0, 0, 1}, {0, 0, 0, 0, 0}, 122},
		{0, -12800, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 122},
		{0, -3201, {0, 1, 0, 0, 1}, {0, 0, 0, 0, 0}, 122},
		{0, -3200, {0, 0, 0, 0, 1}, {1, 0, 0, 0, 0}, 120},
		{0, 0, {0, 0, 0, 0, 1}, {0, 0, 0, 0, 0}, 120},
		{0, 3199, {0, 0, 0, 0, 1}, {0, 0, 0, 0, 0}, 120},
		{0, 3200, {0, 1, 0, 0, 1}, {0, 0, 0, 0, 0}, 120},
		{0, 3201, {0, 1, 0, 1, 1}, {0, 0, 0, 1, 0}, 123},
		{0, 16000, {0, 1, 0, 5, 1}, {0, 0, 0, 1, 0}, 123},
		{0, 28799, {0, 1, 0, 8, 1}, {0, 0, 0, 1, 0}, 123},
		{0, 28800, {0, 1, 0, 9, 1}, {0, 0, 0, 1, 0}, 123},
		{0, 32767, {0, 1, 0, 10, 1}, {0, 0, 0, 1, 0}, 123},

		{1, -32768, {1, 0, 0, 0, 1}, {1, 0, 0, 0, 0}, 120},
		{1, -32000, {1, 0, 0, 0, 1}, {1, 0, 0, 0, 0}, 120},
		{1, -31999, {1, 0, 0, 0, 1}, {1, 0, 0, 0, 0}, 120},
		{1, -16000, {1, 0, 0, 0, 1}, {1, 0, 0, 0, 0}, 120},
		{1, -12800, {1, 0, 0, 0, 1}, {1, 0, 0, 0, 0}, 120},
		{1, -3201, {1, 0, 0, 0, 1}, {1, 0, 0, 0, 0}, 120},
		{1, -3200, {0, 0, 0, 0, 1}, {1, 0, 0, 0, 0}, 120},
		{1, 0, {0, 0, 0, 0, 1}, {0, 0, 0, 0, 0}, 120},
		{1, 3199, {0, 0, 0, 0, 1}, {0, 0, 0, 0, 0}, 120},
		{1, 3200, {0, 1, 0, 0, 1}, {0, 0, 0, 0, 0}, 120},
		{1, 3201, {0, 0, 0, 0, 1}, {0, 0, 0, 0, 0}, 121},
		{1, 16000, {0, 0, 0, 0, 1}, {0, 0, 0, 0, 0}, 121},
		{1, 28799, {0, 0, 0, 0, 1}, {0, 0, 0, 0, 0}, 121},
		{1, 28800, {0, 1, 0, 0, 1}, {0, 0, 0, 0, 0}, 121},
		{1, 32767, {0, 1, 0, 0, 1}, {0, 0, 0, 0, 0}, 121},

		{2, -32768, {0, 1, 0, 0, 1}, {0, 0, 0, 0, 0}, 120},
		{2, -32000, {0, 1, 0, 0, 1}, {0, 0, 0, 0, 0}, 120},
		{2, -31999, {0, 1, 0, 0, 1}, {0, 0, 0, 0, 0}, 120},
		{2, -16000, {0, 1, 0, 0, 1}, {0, 0, 0, 0, 0}, 120},
		{2, -12800, {0, 1, 0, 0, 1}, {0, 0, 0, 0, 0}, 120},
		{2, -3201, {0, 1, 0, 0, 1}, {0, 0, 0, 0, 0}, 120},
		{2, -3200, {0, 0, 0, 0, 1}, {1, 0, 0, 0, 0}, 120},
		{2, 0, {0, 0, 0, 0, 1}, {0, 0, 0, 0, 0}, 120},
		{2, 3199, {0, 0, 0, 0, 1}, {0, 0, 0, 0, 0}, 120},
		{2, 3200, {0, 1, 0, 0, 1}, {0, 0, 0, 0, 0}, 120},
		{2, 3201, {0, 1, 0, 0, 1}, {0, 0, 0, 0, 0}, 120},
		{2, 16000, {0, 1, 0, 0, 1}, {0, 0, 0, 0, 0}, 120},
		{2, 28799, {0, 1, 0, 0, 1}, {0, 0, 0, 0, 0}, 120},
		{2, 28800, {0, 1, 0, 0, 1}, {0, 0, 0, 0, 0}, 120},
		{2, 32767, {0, 1, 0, 0, 1}, {0, 0, 0, 0, 0}, 120},
	};
	for (const auto &c : cases) {
		// Buttons 121 and 124 start on, so a row can show an event switching them off as well as
		// leaving them alone. A button that was on already raises no new pressed flag, as in the
		// axis 1 rows from 28800.
		start_state();
		deliver(axis_event(c.axis, c.v));
		EXPECT_EQ(states(), c.states) << "axis " << c.axis << " v " << c.v;
		EXPECT_EQ(pressed(), c.pressed) << "axis " << c.axis << " v " << c.v;

		// A centred event on any axis releases the last direction and the
		// button after it.
		deliver(axis_event(2, 0));
		std::vector<float> after = c.states;
		// For axis 0 at 16000 the direction is 123, so the states 0, 1, 0, 5, 1 become 0, 1, 0, 0,
		// 0: buttons 123 and 124 go off, and 121 stays on.
		after[c.direction - 120] = 0;
		if (c.direction + 1 <= 124) {
			after[c.direction + 1 - 120] = 0;
		}
		EXPECT_EQ(states(), after) << "centred after axis " << c.axis << " v " << c.v;
	}
}

// Controllers come and go through SDL's virtual joysticks.
class Hotplug : public testing::Test {
protected:
	// Instance ids of the virtual devices still plugged in. The teardown unplugs whatever a test
	// leaves here, so the next one starts with no joystick.
	std::vector<SDL_JoystickID> attached;

	void SetUp() override {
		// Handles removals still in the queue before checking that no controller is left open.
		platform_poll_events();
		ASSERT_EQ(platform_gamepad, nullptr);
		ASSERT_EQ(SDL_NumJoysticks(), 0);
	}
	void TearDown() override {
		while (!attached.empty()) {
			detach(attached.back());
		}
		// The poll lets the platform layer react to the removals first; the close below only
		// matters if a handle is still open after that.
		platform_poll_events();
		if (platform_gamepad) {
			SDL_GameControllerClose(platform_gamepad);
			platform_gamepad = nullptr;
		}
	}

	SDL_JoystickID attach() {
		int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
		EXPECT_GE(index, 0) << SDL_GetError();
		// SDL must see the device as a game controller, not just a joystick, or it would send no
		// controller events for it.
		EXPECT_EQ(SDL_IsGameController(index), SDL_TRUE);
		// The index returned by the attach shifts when devices come or go, so the instance id,
		// which stays the same, is what the tests keep.
		SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
		attached.push_back(id);
		return id;
	}
	static int device_index(SDL_JoystickID id) {
		for (int i = 0; i < SDL_NumJoysticks(); i++) {
			if (SDL_JoystickGetDeviceInstanceID(i) == id) {
				return i;
			}
		}
		return -1;
	}
	void detach(SDL_JoystickID id) {
		// SDL detaches by index, so the current one is looked up from the id each time.
		int index = device_index(id);
		ASSERT_GE(index, 0);
		ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
		std::erase(attached, id);
	}
	static SDL_JoystickID open_id() {
		return platform_gamepad ? SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(platform_gamepad)) : -1;
	}
	// A handle that is closed as often as it was opened is gone from SDL.
	static bool still_open(SDL_JoystickID id) {
		return SDL_GameControllerFromInstanceID(id) != nullptr;
	}
};

TEST_F(Hotplug, FindGamepadOpensTheFirstController) {
	EXPECT_EQ(platform_find_gamepad(), nullptr);
	SDL_JoystickID a = attach();
	SDL_GameController *pad = platform_find_gamepad();
	ASSERT_NE(pad, nullptr);
	EXPECT_EQ(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)), a);
	// The finder hands back an opened controller without storing it in the global, so the test
	// closes it. That one close is enough to be rid of it shows it was opened just once.
	SDL_GameControllerClose(pad);
	EXPECT_FALSE(still_open(a));
}

TEST_F(Hotplug, AddedControllerIsOpenedOnce) {
	SDL_JoystickID a = attach();
	platform_poll_events();
	ASSERT_NE(platform_gamepad, nullptr);
	EXPECT_EQ(open_id(), a);
	SDL_GameController *pad = platform_gamepad;

	// Another added event for the same device (SDL sends one at start-up
	// for controllers already plugged in).
	SDL_Event ev = {};
	ev.type = SDL_CONTROLLERDEVICEADDED;
	// An added event carries a device index, while a removed event carries an instance id.
	ev.cdevice.which = device_index(a);
	push(ev);
	platform_poll_events();
	// SDL returns the same pointer when an open device is opened again and only raises its count.
	// This check therefore cannot reveal a second open; the one after the unplugging can.
	EXPECT_EQ(platform_gamepad, pad);

	// Unplugging it closes the one reference: nothing stays open.
	detach(a);
	platform_poll_events();
	EXPECT_EQ(platform_gamepad, nullptr);
	EXPECT_FALSE(still_open(a));
}

TEST_F(Hotplug, SecondControllerReplacesTheOpenOneAndClosesIt) {
	SDL_JoystickID a = attach();
	platform_poll_events();
	ASSERT_EQ(open_id(), a);
	SDL_JoystickID b = attach();
	platform_poll_events();
	EXPECT_EQ(open_id(), b);
	EXPECT_FALSE(still_open(a));

	// Unplugging the one that is not open changes nothing.
	SDL_GameController *pad = platform_gamepad;
	// The removal event names a device other than the open one, so the platform layer has to
	// compare ids before closing anything.
	detach(a);
	platform_poll_events();
	EXPECT_EQ(platform_gamepad, pad);
	EXPECT_EQ(open_id(), b);

	detach(b);
	platform_poll_events();
	EXPECT_EQ(platform_gamepad, nullptr);
	EXPECT_FALSE(still_open(b));
}

TEST_F(Hotplug, RemovingTheOpenControllerFallsBackToAnother) {
	SDL_JoystickID a = attach();
	SDL_JoystickID b = attach();
	// One poll handles both added events in order, so the second controller replaces the first
	// within it.
	platform_poll_events();
	// The later one was added last.
	ASSERT_EQ(open_id(), b);

	// The first controller sends no new added event here; the platform layer has to look for it
	// among the devices still attached.
	detach(b);
	platform_poll_events();
	EXPECT_EQ(open_id(), a);
	EXPECT_FALSE(still_open(b));

	detach(a);
	platform_poll_events();
	EXPECT_EQ(platform_gamepad, nullptr);
	EXPECT_FALSE(still_open(a));
}

// The whole way from a device: SDL turns the virtual controller's stick and
// button into the events the platform layer reads.
TEST_F(Hotplug, VirtualControllerDrivesTheBindings) {
	// This fixture does not build on Events, so the test sets up the input module itself and
	// resets it at the end.
	input_init();
	input_bind(INPUT_LAYER_SYSTEM, 122, ACTION_MENU_LEFT);
	input_bind(INPUT_LAYER_SYSTEM, 108, ACTION_MENU_SELECT);
	attach();
	platform_poll_events();
	ASSERT_NE(platform_gamepad, nullptr);
	SDL_Joystick *joystick = SDL_GameControllerGetJoystick(platform_gamepad);

	// Only stores the new value; SDL turns it into an event when the joysticks are next updated,
	// during the poll. By the axis table -32000 is the weakest push that still switches button 122
	// on, and by the button table A is button 108.
	ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystick, 0, -32000), 0) << SDL_GetError();
	ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED), 0) << SDL_GetError();
	platform_poll_events();
	EXPECT_EQ(input_action_value(ACTION_MENU_LEFT), 1.0f);
	EXPECT_EQ(input_action_value(ACTION_MENU_SELECT), 1.0f);

	SDL_JoystickSetVirtualAxis(joystick, 0, 0);
	SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, SDL_RELEASED);
	platform_poll_events();
	EXPECT_EQ(input_action_value(ACTION_MENU_LEFT), 0.0f);
	EXPECT_EQ(input_action_value(ACTION_MENU_SELECT), 0.0f);
	test_input_reset();
}

TEST(PlatformClock, IsTheCounterInSecondsAsDouble) {
	// The comparison with the raw counter holds only while the clock runs at normal speed.
	ASSERT_EQ(clock_speed_factor, 1.0f);
	for (int i = 0; i < 100; i++) {
		// Reading the counter on both sides of the call brackets the result without guessing how
		// long the call takes. As for precision, a float near 10000 seconds moves in steps of
		// about 0.001, a thousand times the tolerance.
		double before = (double)SDL_GetPerformanceCounter() / (double)platform_perf_frequency;
		double t = platform_clock();
		double after = (double)SDL_GetPerformanceCounter() / (double)platform_perf_frequency;
		// Within a microsecond of the counter: a float factor in the sum
		// would cost milliseconds after hours of uptime.
		ASSERT_GE(t, before - 1e-6);
		ASSERT_LE(t, after + 1e-6);
	}
	double a = platform_clock();
	SDL_Delay(20);
	double b = platform_clock();
	// The lower bound allows for a coarse timer, and the wide upper one for a busy machine.
	EXPECT_GT(b - a, 0.015);
	EXPECT_LT(b - a, 1.0);
}

// Full screen needs a real window: X11 under Xvfb. SDL's video comes up
// once for these tests (bringing it up again after a shutdown is not
// reliable).
class Window : public Events {
protected:
	static inline bool video = false;

	static void SetUpTestSuite() {
		// Naming the driver here overrides the dummy one that the environment set. If there is no
		// display or the start fails, the flag stays false and the tests are skipped.
		video = getenv("DISPLAY") && SDL_VideoInit("x11") == 0;
	}
	static void TearDownTestSuite() {
		if (video) {
			SDL_VideoQuit();
			video = false;
		}
	}
	void SetUp() override {
		if (!video) {
			GTEST_SKIP() << "no X11 display: " << SDL_GetError();
		}
		// Created before the base setup, whose first poll then clears away the events that a new
		// window causes.
		platform_window = SDL_CreateWindow("platform_test", 0, 0, 64, 48, SDL_WINDOW_SHOWN);
		ASSERT_NE(platform_window, nullptr) << SDL_GetError();
		Events::SetUp();
	}
	void TearDown() override {
		// GoogleTest runs the teardown even after a skipped setup. With no window the base setup
		// did not run either, so there is nothing to undo.
		if (!platform_window) {
			return;
		}
		Events::TearDown();
		SDL_DestroyWindow(platform_window);
		platform_window = nullptr;
		// The toggles write this global, so it is put back to 1 for the tests that follow.
		launcher_fullscreen = 1;
	}
};

TEST_F(Window, AltReturnTogglesFullScreenAndIsNotPassedOn) {
	// 40 is the scancode of Return and, being below 100, also its button. The binding would reveal
	// a press that slipped through.
	input_bind(INPUT_LAYER_SYSTEM, 40, ACTION_MENU_START);
	ASSERT_EQ(platform_get_fullscreen(), 0);

	EXPECT_EQ(deliver(key_event(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT)), buttons_t{});
	EXPECT_EQ(platform_get_fullscreen(), 1);
	EXPECT_EQ(launcher_fullscreen, 1);
	EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
	EXPECT_EQ(input_action_value(ACTION_MENU_START), 0.0f);
	EXPECT_EQ(input_action_pressed(ACTION_MENU_START), 0);

	// Holding the keys: repeats neither toggle nor reach the game.
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(deliver(key_event(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT, 1)), buttons_t{});
		EXPECT_EQ(platform_get_fullscreen(), 1);
	}

	// The right Alt key this time, so both Alt keys are covered, one for each direction of the
	// toggle.
	EXPECT_EQ(deliver(key_event(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_RALT)), buttons_t{});
	EXPECT_EQ(platform_get_fullscreen(), 0);
	EXPECT_EQ(launcher_fullscreen, 0);
	EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
	EXPECT_EQ(input_action_pressed(ACTION_MENU_START), 0);

	// Return without Alt is an ordinary key, with any other modifier too.
	EXPECT_EQ(deliver(key_event(SDL_KEYDOWN, SDL_SCANCODE_RETURN)), buttons_t{40});
	EXPECT_EQ(input_action_pressed(ACTION_MENU_START), 1);
	EXPECT_EQ(deliver(key_event(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LCTRL | KMOD_LSHIFT)), buttons_t{40});
	EXPECT_EQ(platform_get_fullscreen(), 0);
}

TEST_F(Window, SetFullScreenFollowsTheLauncherChoice) {
	platform_set_fullscreen(1);
	EXPECT_EQ(platform_get_fullscreen(), 1);
	EXPECT_EQ(launcher_fullscreen, 1);
	platform_set_fullscreen(0);
	EXPECT_EQ(platform_get_fullscreen(), 0);
	EXPECT_EQ(launcher_fullscreen, 0);
	// The desktop full-screen flag includes the bit for ordinary full screen, so a zero result
	// rules out both modes.
	EXPECT_EQ(SDL_GetWindowFlags(platform_window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
}

// Without a display SDL falls back to drivers that open no window; the
// program takes those only when SDL_VIDEODRIVER asked for one.
TEST(PlatformVideoDriver, WindowlessFallbacksAreRefusedUnlessAskedFor) {
	// The request is passed in as an argument, so the dummy driver that the environment asks for
	// has no effect on these rows. A null driver means that none was started, which shows no
	// window.
	struct {
		const char *driver;
		const char *requested;
		bool shows;
	} cases[] = {
		{"x11", nullptr, true},
		{"wayland", "", true},
		{"KMSDRM", nullptr, true},
		{"offscreen", nullptr, false},
		{"dummy", nullptr, false},
		{"evdev", "", false},
		{"offscreen", "offscreen", true},
		{"dummy", "dummy", true},
		{nullptr, nullptr, false},
	};
	for (const auto &c : cases) {
		// Both strings can be null, and a null pointer must not be streamed as text, so the
		// message puts words in their place.
		EXPECT_EQ(platform_video_driver_shows_windows(c.driver, c.requested), c.shows)
			<< (c.driver ? c.driver : "(none)") << " / " << (c.requested ? c.requested : "(unset)");
	}
}
