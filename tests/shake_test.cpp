#include <gtest/gtest.h>

#include "korvane/save.h"
#include "korvane/shake.h"
#include "port/launcher.h"
#include "render.h"

class Shake : public testing::Test {
protected:
	void SetUp() override {
		shake_init();
		shake_counter = 0;
		shake_kind = 0;
		save.screen_shake = 2;
		save.collision_mode = 0;
		save.shake_res_index = 4;  // 800 x 600
		machine_without_spe = 1;
	}
	void TearDown() override { machine_without_spe = 1; }

	vec2i_t update(void) {
		shake_update();
		return render_screen_get();
	}

	// Every frame reads two values from an even place: a table of one pair
	// repeated gives that pair to the next frame.
	void table_of_pair(int16_t a, int16_t b) {
		for (int i = 0; i < SHAKE_TABLE_LEN; i++) {
			shake_table[i] = i % 2 ? b : a;
		}
	}
};

TEST_F(Shake, TableHoldsMaskedRandomValuesAndWrapsAfterItsLastValue) {
	for (int i = 0; i < SHAKE_TABLE_LEN; i++) {
		ASSERT_GE(shake_table[i], 0);
	}
	int16_t first = shake_next();
	EXPECT_EQ(first, shake_table[0]);
	for (int i = 1; i < SHAKE_TABLE_LEN; i++) {
		ASSERT_EQ(shake_next(), shake_table[i]);
	}
	EXPECT_EQ(shake_next(), first);
}

TEST_F(Shake, StartGivesTheCounterBySettingAndMachine) {
	struct {
		int setting;
		uint8_t without_spe;
		int amount;
		int counter;
	} cases[] = {
		{0, 1, 10, 0},   // off: nothing starts
		{1, 1, 10, 68},  // 10 + 58
		{2, 1, 10, 48},
		{3, 1, 20, 58},
		{1, 0, 20, 58},  // the A1222: 20 + 38
		{2, 0, 10, 28},  // a track-edge collision there
		{3, 0, 2, 20},
	};
	for (const auto &c : cases) {
		shake_counter = 0;
		save.screen_shake = c.setting;
		machine_without_spe = c.without_spe;
		shake_start(c.amount, 1);
		EXPECT_EQ(shake_counter, c.counter) << c.setting << " " << (int)c.without_spe;
	}
}

TEST_F(Shake, SecondStartReplacesTheRunningShake) {
	shake_start(20, 0);
	EXPECT_EQ(shake_counter, 58);
	update();
	update();
	EXPECT_EQ(shake_counter, 56);
	shake_start(10, 1);
	EXPECT_EQ(shake_counter, 48);
	EXPECT_EQ(shake_kind, 1);
}

TEST_F(Shake, AtRestTheScreenIsTheTableSizeLessForty) {
	struct {
		int index;
		int w;
		int h;
	} cases[] = {{0, 320, 200}, {1, 426, 200}, {4, 800, 560}, {9, 1280, 728}, {14, 1920, 1040}, {15, 320, 200}, {-1, 320, 200}};
	for (const auto &c : cases) {
		save.shake_res_index = c.index;
		vec2i_t s = update();
		EXPECT_EQ(s.x, c.w) << c.index;
		EXPECT_EQ(s.y, c.h) << c.index;
	}
	// Setting off: no shake starts, the size is still set every frame.
	save.screen_shake = 0;
	save.shake_res_index = 4;
	shake_start(20, 0);
	vec2i_t s = update();
	EXPECT_EQ(s.x, 800);
	EXPECT_EQ(s.y, 560);
}

// Frames of a shake from known table values, 800 x 600.
TEST_F(Shake, ShakenSizesFollowKindAndSetting) {
	struct {
		const char *name;
		int setting;
		int collision_mode;
		int kind;
		int counter;
		int16_t a;
		int16_t b;
		int w;
		int h;
	} cases[] = {
		// n 40: half 20; a 3 -> dx 17, ax 2; b 25 -> dy -5, ay 400
		{"kind 0, setting 1", 1, 0, 0, 40, 3, 25, 800 + 400, 600 + 2},
		{"kind 0, setting 2", 2, 0, 0, 40, 3, 25, 800 + 2, 600 + 400},
		{"kind 0, setting 3", 3, 0, 0, 40, 3, 25, 800 + 2, 600 - 400},
		// b 39 -> dy -19, ay 1520: more than the height, kept at one line
		{"kind 0, setting 3, past the height", 3, 0, 0, 40, 3, 39, 800 + 2, 1},
		{"kind 1, mode 0", 2, 0, 1, 40, 3, 25, 800 + 2, 600 + 2 - 25},
		{"kind 1, mode 1", 2, 1, 1, 40, 3, 25, 800 + 2, 600 + 2 - 50},
		{"kind 1, mode 2", 2, 2, 1, 40, 3, 25, 800 + 2, 600 + 2 - 100},
		// a 41 mod 40 = 1: dx 19, ax 2; b 20: dy 0, ay 0
		{"no vertical step", 2, 0, 0, 40, 41, 20, 800 + 2, 600},
		// dx 20 - 17 = 3 (>> 3 is 0), dy 0: at rest
		{"too small to move", 2, 0, 0, 40, 17, 20, 800, 560},
		// dx 20 - 39 = -19: >> 3 is -3, ax 3
		{"negative step", 2, 0, 0, 40, 39, 20, 803, 600},
	};
	for (const auto &c : cases) {
		save.screen_shake = c.setting;
		save.collision_mode = c.collision_mode;
		table_of_pair(c.a, c.b);
		shake_kind = (uint8_t)c.kind;
		shake_counter = c.counter;
		vec2i_t s = update();
		EXPECT_EQ(s.x, c.w) << c.name;
		EXPECT_EQ(s.y, c.h) << c.name;
		EXPECT_EQ(shake_counter, c.counter - 1) << c.name;
	}
}

// A collision shake runs its frames and ends at rest.
TEST_F(Shake, AShakeLastsAmountPlusExtraLessOneFrames) {
	shake_start(10, 1);
	int frames = 0;
	while (shake_counter > 1) {
		vec2i_t s = update();
		EXPECT_GE(s.x, 800);
		frames++;
		ASSERT_LT(frames, 1000);
	}
	EXPECT_EQ(frames, 10 + 38 - 1);
	vec2i_t s = update();
	EXPECT_EQ(shake_counter, 0);
	EXPECT_EQ(s.x, 800);
	EXPECT_EQ(s.y, 560);
}
