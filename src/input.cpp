/*
 * Turns raw button levels into actions through two layers of bindings. input_button_set looks up
 * the action bound to the button in each layer and updates three records per action: its current
 * level, a latch for new presses, and the button that holds it. Game code polls the level and the
 * latch, and clears the latch with input_clear. Separately, a capture callback can receive the raw
 * presses and typed characters.
 */
#include "input.h"

#include <string.h>

#include "utils.h"

static struct {
	uint8_t bindings[INPUT_LAYERS_MAX][INPUT_BUTTON_MAX];
	// A latch: set when an action goes from off to on, and left set on release until input_clear,
	// so a short tap between two polls is still seen.
	uint8_t pressed[INPUT_ACTION_MAX];
	// The button that raised the action, or 0 for none.
	uint8_t holding[INPUT_ACTION_MAX];
	float state[INPUT_ACTION_MAX];
	input_capture_callback_t capture_callback;
	void *capture_user;
} input;

// Indexed by button number, so the order must match the scancodes. Names are not unique: "A" and
// "HOME" are each both a key and a controller button.
static const char *const button_names[INPUT_BUTTON_MAX] = {
	NULL, NULL, NULL, NULL,
	"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
	"N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
	"1", "2", "3", "4", "5", "6", "7", "8", "9", "0",
	"RETURN", "ESCAPE", "BACKSP", "TAB", "SPACE", "MINUS", "EQUALS", "LBRACKET", "RBRACKET",
	"BSLASH", "HASH", "SMICOL", "APO", "TILDE", "COMMA", "PERIOD", "SLASH", "CAPS",
	"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
	"PRTSC", "SCRLK", "PAUSE", "INSERT", "HOME", "PG UP", "DELETE", "END", "PG DOWN",
	"RIGHT", "LEFT", "DOWN", "UP",
	"NLOCK", "KPDIV", "KPMUL", "KPMINUS", "KPPLUS", "KPENTER",
	"KP1", "KP2", "KP3", "KP4", "KP5", "KP6", "KP7", "KP8", "KP9", "KP0", "KPPERIOD",
	"LCTRL", "LSHIFT", "LALT", "LGUI", "RCTRL", "RSHIFT", "RALT",
	NULL,
	"A", "Y", "B", "X", "LSHLDR", "RSHLDR", "LTRIG", "RTRIG", "SELECT", "START", "LSTK", "RSTK",
	"DPUP", "DPDOWN", "DPLEFT", "DPRIGHT", "HOME",
	"LSTKUP", "LSTKDOWN", "LSTKLEFT", "LSTKRIGHT", "RSTKUP", "RSTKDOWN", "RSTKLEFT", "RSTKRIGHT",
	NULL,
	"MLEFT", "MMIDDLE", "MRIGHT", "MWUP", "MWDOWN",
};

static void check_button(int32_t button) {
	if (button < 0 || button >= INPUT_BUTTON_MAX) {
		die("Invalid input button %d", button);
	}
}

static void check_action(int32_t action) {
	if (action < 0 || action >= INPUT_ACTION_MAX) {
		die("Invalid input action %d", action);
	}
}

void input_init(void) {
	// The fill works because INPUT_ACTION_NONE fits in one byte and each binding is one byte.
	memset(input.bindings, INPUT_ACTION_NONE, sizeof(input.bindings));
}

void input_clear(void) {
	// Levels and holders stay, so a button still held down does not count as a new press
	// afterwards.
	memset(input.pressed, 0, sizeof(input.pressed));
}

void input_button_set(int32_t button, float value) {
	check_button(button);

	for (int layer = 0; layer < INPUT_LAYERS_MAX; layer++) {
		uint8_t action = input.bindings[layer][button];
		if (action == INPUT_ACTION_NONE) {
			continue;
		}
		// While one button holds an action, other buttons bound to it
		// neither raise nor drop it.
		uint8_t holder = input.holding[action];
		if (holder != 0 && holder != button) {
			continue;
		}
		// Levels up to 0.1 count as released, which absorbs stick drift. A stick moving 0.05, 0.3,
		// 0.8 latches one press at 0.3, and 0.8 only updates the level.
		if (value > 0.1f) {
			if (input.state[action] == 0) {
				input.holding[action] = (uint8_t)button;
				input.pressed[action] = 1;
			}
			input.state[action] = value;
		} else {
			if (input.state[action] != 0) {
				input.holding[action] = 0;
			}
			input.state[action] = 0;
		}
	}

	// Capture needs more than half travel, so a light touch on an axis is not taken as a choice.
	// It runs on every such report, not just the first.
	if (input.capture_callback && value > 0.5f) {
		input.capture_callback(input.capture_user, button, 0);
	}
}

// A null callback ends the capture. Clearing the latches keeps presses made before the switch from
// being read after it.
void input_capture_begin(input_capture_callback_t cb, void *user) {
	input.capture_callback = cb;
	input.capture_user = user;
	input_clear();
}

void input_text_feed(int32_t ascii_char) {
	if (input.capture_callback) {
		input.capture_callback(input.capture_user, 0, ascii_char);
	}
}

void input_bind(int32_t layer, int32_t button, int32_t action) {
	check_button(button);
	check_action(action);
	if (layer < 0 || layer >= INPUT_LAYERS_MAX) {
		die("Invalid input layer %d", layer);
	}
	// A button rebound while it is held lets go of the action it held, or
	// that action would stay on with nothing left to release it.
	uint8_t previous = input.bindings[layer][button];
	if (previous != INPUT_ACTION_NONE && previous != action && input.holding[previous] == button) {
		input.holding[previous] = 0;
		input.state[previous] = 0;
	}
	input.bindings[layer][button] = (uint8_t)action;
	input.state[action] = 0;
}

float input_action_value(int32_t action) {
	check_action(action);
	return input.state[action];
}

int input_action_pressed(int32_t action) {
	check_action(action);
	return input.pressed[action];
}

const char *input_button_name(int32_t button) {
	// Unlike the other calls, a bad number gives NULL here. Unused numbers inside the range, such
	// as 107 and 133, give NULL too, so callers have to handle it.
	if (button < 0 || button >= INPUT_BUTTON_MAX) {
		return NULL;
	}
	return button_names[button];
}
