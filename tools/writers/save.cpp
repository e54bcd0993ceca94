#include "writers.h"

// The save record's defaults, written from the table of the format and not
// from the game's code, so that tests can compare the two.

static const float default_times[2][7][6] = {
	{
		{254.50f, 271.17f, 289.50f, 294.50f, 314.50f, 85.83f},
		{159.33f, 172.67f, 191.00f, 207.67f, 219.33f, 55.33f},
		{171.00f, 189.33f, 202.67f, 219.33f, 232.67f, 57.50f},
		{251.33f, 263.00f, 283.00f, 294.67f, 314.82f, 85.17f},
		{236.17f, 253.17f, 262.33f, 282.67f, 298.17f, 80.17f},
		{182.33f, 196.33f, 214.83f, 228.83f, 244.33f, 61.67f},
		{195.40f, 209.23f, 227.90f, 239.90f, 240.73f, 63.83f},
	},
	{
		{200.67f, 213.50f, 228.67f, 247.67f, 263.00f, 69.50f},
		{134.58f, 147.00f, 162.25f, 183.08f, 198.25f, 47.33f},
		{142.08f, 159.42f, 178.08f, 190.25f, 206.58f, 47.83f},
		{224.17f, 237.00f, 257.50f, 272.83f, 285.17f, 76.75f},
		{191.00f, 203.67f, 221.83f, 239.00f, 254.50f, 65.75f},
		{156.67f, 170.33f, 188.83f, 201.00f, 221.50f, 59.23f},
		{162.42f, 179.58f, 194.75f, 208.92f, 224.58f, 55.00f},
	},
};

static const char *const default_names[5] = {"KOR", "VAN", "ZEN", "TAR", "KAL"};

// {keyboard, pad} for UP, DOWN, LEFT, RIGHT, BRAKE L, BRAKE R, THRUST,
// FIRE, VIEW.
static const uint8_t default_buttons[18] = {
	82, 120, 81, 121, 80, 122, 79, 123, 6, 112, 25, 113, 27, 108, 29, 111, 4, 109,
};

bytes_t save_file_default(void) {
	bytes_t b;
	bytes_put_u32_be(b, 0x6473766b);  // "dsvk"
	bytes_put_u8(b, 1);               // dirty
	bytes_put_str(b, "", 3);
	bytes_put_f32_be(b, 0.6f);        // sound effects volume
	bytes_put_f32_be(b, 0.5f);        // music volume
	bytes_put_f32_be(b, 0.6f);        // internal view roll
	bytes_put_u8(b, 0);               // UI scale
	bytes_put_u8(b, 0);               // show FPS
	bytes_put_u8(b, 0);               // full screen
	bytes_put_u8(b, 0);
	bytes_put_u32_be(b, 0);           // screen resolution
	bytes_put_u32_be(b, 0);           // post effect
	bytes_put_u32_be(b, 4);           // shake resolution index
	bytes_put_u32_be(b, 1);           // collision mode
	bytes_put_u32_be(b, 0);           // render distance
	bytes_put_u32_be(b, 2);           // screen shake
	bytes_put_str(b, "", 20);
	bytes_put_u32_be(b, 1);           // faster class unlocked
	bytes_put_u32_be(b, 1);           // bonus circuit unlocked
	for (uint8_t button : default_buttons) {
		bytes_put_u8(b, button);
	}
	bytes_put_str(b, "", 4);          // last hall-of-fame name
	bytes_put_str(b, "", 2);
	for (int c = 0; c < 2; c++) {
		for (int n = 0; n < 7; n++) {
			for (int tab = 0; tab < 2; tab++) {
				for (int i = 0; i < 5; i++) {
					bytes_put_str(b, default_names[i], 4);
					bytes_put_f32_be(b, default_times[c][n][i]);
				}
				bytes_put_f32_be(b, default_times[c][n][5]);
			}
		}
	}
	return b;
}
