/*
 * Defines the numbering shared by whoever feeds, binds and polls input. Buttons and actions are
 * plain integers, joined by input_bind and read back by action.
 */
#ifndef INPUT_H
#define INPUT_H

#include <stdint.h>

// Button numbers: keyboard scancodes 4..99 and modifiers 100..106, game
// controller 108..132, mouse 134..138.
#define INPUT_KEY_MAX 107
#define INPUT_GAMEPAD_MAX 133
// These limits are exclusive: the highest button is 138.
#define INPUT_BUTTON_MAX 139

#define INPUT_ACTION_MAX 32
// Lies outside the action range 0..31, so it cannot clash with a real action.
#define INPUT_ACTION_NONE 255

// Both layers are applied to each button, so one button can drive an action in each.
enum {
	INPUT_LAYER_SYSTEM = 0,
	INPUT_LAYER_USER = 1,
	INPUT_LAYERS_MAX = 2,
};

enum {
	ACTION_UP = 0,
	ACTION_DOWN = 1,
	ACTION_LEFT = 2,
	ACTION_RIGHT = 3,
	ACTION_BRAKE_LEFT = 4,
	ACTION_BRAKE_RIGHT = 5,
	ACTION_THRUST = 6,
	ACTION_FIRE = 7,
	ACTION_SWITCH_VIEW = 8,

	ACTION_MENU_UP = 10,
	ACTION_MENU_DOWN = 11,
	ACTION_MENU_LEFT = 12,
	ACTION_MENU_RIGHT = 13,
	ACTION_MENU_BACK = 14,
	ACTION_MENU_SELECT = 15,
	ACTION_MENU_START = 16,
	ACTION_MENU_QUIT = 17,
};

// Receives raw button presses (character 0) and typed characters (button 0).
typedef void (*input_capture_callback_t)(void *user, int32_t button, int32_t ascii_char);

void input_init(void);
void input_clear(void);
void input_button_set(int32_t button, float value);
void input_capture_begin(input_capture_callback_t cb, void *user);
void input_text_feed(int32_t ascii_char);
void input_bind(int32_t layer, int32_t button, int32_t action);
float input_action_value(int32_t action);
// Stays 1 until input_clear, even after release.
int input_action_pressed(int32_t action);
const char *input_button_name(int32_t button);

#endif
