/*
 * Tests how the global save record is turned into its fixed-size, big-endian byte form and back.
 * Inputs start from save_file_default() or from unusual_record(), are patched at byte offsets, go
 * through save_read() into save, and are compared with what save_write() gives back. A wrong size
 * or magic makes the read return 0 and change nothing, while a field out of range is replaced by
 * its default, reported on stdout, and the read still returns 1. The tests share save and the
 * process-wide memory of lines already printed, so the faults they inject must differ from one
 * test to the next.
 */
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "korvane/save.h"
#include "writers/writers.h"

namespace {

// save_read() writes into the global save, so each test works between a copy and its restoration.
// The tests that expect the initial defaults rely on this when others ran before them in the same
// process.
class Save : public testing::Test {
protected:
	void SetUp() override { kept = save; }
	void TearDown() override { save = kept; }
	save_t kept;
};

bytes_t write_record(void) {
	bytes_t out(SAVE_BYTES);
	save_write(out.data());
	return out;
}

// Stores the highest byte first whatever the host's byte order: the shifts are 24, 16, 8 and 0, so
// 2 becomes 00 00 00 02. The caller must leave four bytes from off within b.
void put_be32(bytes_t &b, size_t off, uint32_t v) {
	for (int i = 0; i < 4; i++) {
		b[off + i] = (uint8_t)(v >> (24 - 8 * i));
	}
}

void put_f32(bytes_t &b, size_t off, float f) {
	// Copies the bit pattern instead of converting the number: 1.0f is stored as 3f 80 00 00.
	uint32_t u;
	memcpy(&u, &f, 4);
	put_be32(b, off, u);
}

// Reads the bytes and returns what was printed.
std::string read_logged(const bytes_t &b, int *result) {
	// The capture has to start before save_read() and be collected after it, or its messages would
	// reach the console and the returned string would miss them.
	testing::internal::CaptureStdout();
	*result = save_read(b.data(), (uint32_t)b.size());
	return testing::internal::GetCapturedStdout();
}

TEST_F(Save, DefaultRecordIsByteExact) {
	bytes_t expected = save_file_default();
	// An ASSERT, because the loop below indexes both buffers up to this size.
	ASSERT_EQ(expected.size(), (size_t)SAVE_BYTES);
	bytes_t got = write_record();
	for (size_t i = 0; i < expected.size(); i++) {
		ASSERT_EQ(got[i], expected[i]) << "offset " << i;
	}
	EXPECT_EQ(memcmp(got.data(), "dsvk", 4), 0);
}

TEST_F(Save, WrongSizeOrMagicLeavesTheRecordSilently) {
	bytes_t good = save_file_default();
	// Gives the good record a value by which the accepted read at the end can be recognised.
	put_be32(good, 40, 2);
	bytes_t shorter(good.begin(), good.end() - 1);
	bytes_t longer = good;
	longer.push_back(0);
	bytes_t magic = good;
	magic[3] = 'x';
	const bytes_t *cases[] = {&shorter, &longer, &magic};
	bytes_t before = write_record();
	for (const bytes_t *b : cases) {
		// Starts at a value save_read() is not expected to return, so the 0 below must come from
		// the call.
		int result = -1;
		EXPECT_EQ(read_logged(*b, &result), "");
		EXPECT_EQ(result, 0);
		EXPECT_EQ(write_record(), before);
	}
	int result = -1;
	read_logged(good, &result);
	EXPECT_EQ(result, 1);
	EXPECT_EQ(save.render_distance, 2);
}

// A record unlike the defaults everywhere, reserved bytes included.
bytes_t unusual_record(void) {
	bytes_t b = save_file_default();
	b[4] = 0;
	for (size_t off : {5, 6, 7, 23, 98, 99}) {
		// The sum is cut to a byte: offset 5 gives 0xA5, offset 99 gives 259 and so 0x03.
		b[off] = (uint8_t)(0xA0 + off);
	}
	for (size_t off = 48; off < 68; off++) {
		b[off] = (uint8_t)(off * 7);
	}
	put_f32(b, 8, 0.1f);
	put_f32(b, 12, 1.0f);
	put_f32(b, 16, 0.0f);
	b[20] = 4;
	b[21] = 1;
	b[22] = 1;
	put_be32(b, 24, 2);
	// This is -7 in two's complement; the field is signed and the value is read without a message.
	put_be32(b, 28, 0xfffffff9);
	put_be32(b, 32, 14);
	put_be32(b, 36, 2);
	put_be32(b, 40, 1);
	put_be32(b, 44, 3);
	put_be32(b, 68, 0);
	put_be32(b, 72, 0);
	for (int i = 0; i < 18; i++) {
		// Values run from 4 to 123, below the 139 that is refused as a button. Byte i lands in
		// buttons[i / 2][i % 2], so i = 17 is buttons[8][1].
		b[76 + i] = (uint8_t)(i * 7 + 4);
	}
	// Four bytes take in the literal's terminating zero, without which the name would be refused.
	memcpy(&b[94], "JOE", 4);
	for (int block = 0; block < 28; block++) {
		// Each block is five entries of 8 bytes (name 4, time 4) and a lap record at 40. 28 blocks
		// of 44 after the first 100 bytes end at 1332.
		size_t off = 100 + block * 44;
		for (int e = 0; e < 5; e++) {
			b[off + e * 8] = (uint8_t)('A' + block % 26);
			b[off + e * 8 + 1] = (uint8_t)('a' + e);
			// Quarters are exact in binary, and each block and entry gets its own time: block 27,
			// entry 4 holds 270 + 4 + 0.25 = 274.25.
			put_f32(b, off + e * 8 + 4, 10.0f * block + e + 0.25f);
		}
		put_f32(b, off + 40, 3.5f + block);
	}
	return b;
}

TEST_F(Save, RoundTripKeepsEveryByte) {
	bytes_t in = unusual_record();
	int result = 0;
	EXPECT_EQ(read_logged(in, &result), "");
	EXPECT_EQ(result, 1);
	bytes_t out = write_record();
	for (size_t i = 0; i < in.size(); i++) {
		ASSERT_EQ(out[i], in[i]) << "offset " << i;
	}
}

TEST_F(Save, FieldsSitAtTheirOffsets) {
	int result = 0;
	read_logged(unusual_record(), &result);
	ASSERT_EQ(result, 1);
	EXPECT_EQ(save.is_dirty, 0);
	EXPECT_FLOAT_EQ(save.sfx_volume, 0.1f);
	EXPECT_FLOAT_EQ(save.music_volume, 1.0f);
	EXPECT_FLOAT_EQ(save.internal_roll, 0.0f);
	EXPECT_EQ(save.ui_scale, 4);
	EXPECT_EQ(save.show_fps, 1);
	EXPECT_EQ(save.fullscreen, 1);
	EXPECT_EQ(save.screen_res, 2);
	EXPECT_EQ(save.post_effect, -7);
	EXPECT_EQ(save.shake_res_index, 14);
	EXPECT_EQ(save.collision_mode, 2);
	EXPECT_EQ(save.render_distance, 1);
	EXPECT_EQ(save.screen_shake, 3);
	EXPECT_EQ(save.has_faster_class, 0);
	EXPECT_EQ(save.has_bonus_circuit, 0);
	EXPECT_EQ(save.buttons[0][0], 4);
	EXPECT_EQ(save.buttons[0][1], 11);
	EXPECT_EQ(save.buttons[8][1], 17 * 7 + 4);
	EXPECT_STREQ(save.highscores_name, "JOE");
	// reserved_48 begins at offset 48, so index 19 is offset 67: 469 cut to a byte is 213.
	EXPECT_EQ(save.reserved_48[19], (uint8_t)(67 * 7));
	// Block (class 1, circuit 6, tab 1) starts at 1288.
	const highscores_t &last = save.highscores[1][6][1];
	// The block number is (class * 7 + circuit) * 2 + tab, here (7 + 6) * 2 + 1 = 27.
	EXPECT_EQ(last.entries[0].name[0], 'A' + 27 % 26);
	EXPECT_FLOAT_EQ(last.entries[4].time, 274.25f);
	EXPECT_FLOAT_EQ(last.lap_record, 30.5f);
	const highscores_t &second = save.highscores[0][0][1];
	EXPECT_FLOAT_EQ(second.entries[1].time, 11.25f);
}

// Looks at save without reading a record first, so it checks the initial contents of the global.
TEST_F(Save, DefaultsMatchTheTable) {
	EXPECT_EQ(save.magic, (uint32_t)SAVE_DATA_MAGIC);
	EXPECT_EQ(save.is_dirty, 1);
	EXPECT_EQ(save.has_faster_class, 1);
	EXPECT_EQ(save.has_bonus_circuit, 1);
	EXPECT_EQ(save.buttons[6][0], 27);
	EXPECT_EQ(save.buttons[6][1], 108);
	EXPECT_EQ(save.highscores[0][3][0].entries[4].time, 314.82f);
	EXPECT_EQ(save.highscores[0][3][1].entries[4].time, 314.82f);
	EXPECT_EQ(save.highscores[1][5][1].lap_record, 59.23f);
	EXPECT_EQ(save.highscores_name[0], 0);
}

// One fault to put into an otherwise valid record, with text its message must contain.
struct bad_field_t {
	const char *what;
	size_t offset;
	size_t size;
	uint32_t value;  // written big-endian over size bytes
	const char *logged;
};

// Each row needs a message of its own, since a line already printed in this process is not printed
// again. Messages count entries from 1: time offset 12 in a block is entry 1, told as time 2.
// 0x4a03126c is exactly 2147483 seconds, the first float refused; 0x80000001 is the negative
// number closest to zero.
const bad_field_t bad_fields[] = {
	{"render distance 7", 40, 4, 7, "render distance 7"},
	{"render distance -1", 40, 4, 0xffffffff, "render distance -1"},
	{"screen resolution", 24, 4, 3, "screen resolution 3"},
	{"shake index", 32, 4, 15, "shake resolution index 15"},
	{"collision mode", 36, 4, 0x80000000, "collision mode -2147483648"},
	{"screen shake", 44, 4, 4, "screen shake 4"},
	{"UI scale", 20, 1, 5, "UI scale 5"},
	{"show FPS", 21, 1, 2, "show FPS 2"},
	{"full screen", 22, 1, 255, "full screen 255"},
	{"keyboard button", 76, 1, 139, "keyboard button of up 139"},
	{"pad button", 76 + 17, 1, 200, "pad button of view 200"},
	{"sound volume NaN", 8, 4, 0x7fc00000, "sound effects volume nan"},
	{"music volume inf", 12, 4, 0x7f800000, "music volume inf"},
	{"view roll above 1", 16, 4, 0x40000000, "internal view roll 2"},
	{"volume below 0", 8, 4, 0xbf800000, "sound effects volume -1"},
	{"last name", 94, 4, 0x41424344, "last name has no terminating zero"},
	{"highscore name", 100 + 27 * 44 + 32, 4, 0x57585960, "highscore name 5 of class 1 circuit 6 race has no terminating zero"},
	{"highscore time", 100 + 5 * 44 + 12, 4, 0x7fc00000, "highscore time 2 of class 0 circuit 2 race is not a number"},
	{"lap record", 100 + 13 * 44 + 40, 4, 0xff800000, "lap record of class 0 circuit 6 race is not a number"},
	// Negative times, and times whose milliseconds pass 32 bits
	{"negative time", 100 + 4, 4, 0xbf800000, "highscore time 1 of class 0 circuit 0 time trial -1 out of range"},
	{"time of 2147483 s", 100 + 16 * 44 + 36, 4, 0x4a03126c, "highscore time 5 of class 1 circuit 1 time trial 2.14748e+06 out of range"},
	{"lap record of 3e9 s", 100 + 27 * 44 + 40, 4, 0x4f32d05e, "lap record of class 1 circuit 6 race 3e+09 out of range"},
	{"negative lap record", 100 + 40, 4, 0x80000001, "lap record of class 0 circuit 0 time trial -1.4013e-45 out of range"},
};

TEST_F(Save, OutOfRangeFieldsTakeTheirDefaultAndTheRestIsKept) {
	const bytes_t defaults = save_file_default();
	const bytes_t base = unusual_record();
	for (const bad_field_t &c : bad_fields) {
		// A fresh copy per row keeps the fault of one row out of the next.
		bytes_t in = base;
		for (size_t i = 0; i < c.size; i++) {
			// Takes the low size bytes, highest first: 7 over four bytes is 00 00 00 07, while a
			// single byte uses shift 0.
			in[c.offset + i] = (uint8_t)(c.value >> (8 * (c.size - 1 - i)));
		}
		int result = 0;
		std::string log = read_logged(in, &result);
		EXPECT_EQ(result, 1) << c.what;
		EXPECT_NE(log.find(c.logged), std::string::npos) << c.what << ": " << log;
		// Exactly one line, so a fault in one field must not set off complaints about its
		// neighbours.
		EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.what << ": " << log;
		// The field is the default's, every other byte the file's.
		bytes_t expected = base;
		memcpy(&expected[c.offset], &defaults[c.offset], c.size);
		bytes_t out = write_record();
		for (size_t i = 0; i < out.size(); i++) {
			ASSERT_EQ(out[i], expected[i]) << c.what << ", offset " << i;
		}
	}
}

// The settings load twice per start from the same file: its faults are
// told once.
TEST_F(Save, EachCheckLineIsPrintedOncePerStart) {
	bytes_t in = unusual_record();
	put_be32(in, 36, 9);
	// Block 7 is class 0, circuit 3, race; offset 20 in it is the time of entry 2, told as time 3.
	put_f32(in, 100 + 7 * 44 + 20, -5.0f);
	int result = 0;
	std::string first = read_logged(in, &result);
	EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 2) << first;
	EXPECT_NE(first.find("collision mode 9"), std::string::npos) << first;
	EXPECT_NE(first.find("highscore time 3 of class 0 circuit 3 race -5 out of range"), std::string::npos) << first;
	EXPECT_EQ(read_logged(in, &result), "");
	EXPECT_EQ(result, 1);
	// The second read was silent yet still replaced the 9 by the default: silence concerns the
	// message, not the repair.
	EXPECT_EQ(save.collision_mode, 1);
}

// Reading many records, each with a fault of its own (as a fuzzer does),
// prints a bounded number of lines: the table of lines printed once fills,
// one line says so, and nothing follows it. In a child, so that the full
// table stays out of the other tests.
TEST(SaveDeathTest, ManyRecordsOfOtherFaultsCannotFloodTheConsole) {
	// The child sends stdout to a file, counts its lines, and reports through stderr, which is
	// what the pattern is matched against. Exit code 0 needs between 1 and 513 lines for the 5000
	// records.
	EXPECT_EXIT(
		{
			std::string path = testing::TempDir() + "save-flood.txt";
			fflush(stdout);
			if (!freopen(path.c_str(), "w", stdout)) {
				exit(2);
			}
			bytes_t in = save_file_default();
			for (uint32_t i = 0; i < 5000; i++) {
				// Values from 100 to 5099 make each message new, so remembering earlier lines
				// cannot by itself hold the output down.
				put_be32(in, 40, 100 + i); // render distance, out of range
				save_read(in.data(), (uint32_t)in.size());
			}
			fflush(stdout);
			std::vector<std::string> lines;
			FILE *f = fopen(path.c_str(), "r");
			char line[512];
			while (f && fgets(line, sizeof(line), f)) {
				// fgets() keeps the newline, which the end of the expected pattern relies on.
				lines.push_back(line);
			}
			fprintf(stderr, "%zu lines; last: %s", lines.size(), lines.empty() ? "none\n" : lines.back().c_str());
			exit(lines.size() > 0 && lines.size() <= 513 ? 0 : 1);
		},
		testing::ExitedWithCode(0),
		"^[0-9]+ lines; last: save data: more faults than can be told; the rest are not printed\n$");
}

TEST_F(Save, ValidEdgeValuesAreKept) {
	bytes_t in = save_file_default();
	put_be32(in, 32, 0);
	put_be32(in, 40, 2);
	// The highest keyboard button accepted; the table of bad fields shows 139 refused.
	in[76] = 138;
	in[77] = 0;
	put_f32(in, 8, 0.0f);
	put_f32(in, 12, 1.0f);
	// The zero in the third byte ends the name, and the 0xff after it must survive, which the
	// comparison of the whole record at the end checks.
	memcpy(&in[94], "AB\0\xff", 4);
	put_f32(in, 100 + 4, 2147482.75f); // the largest time below 2147483 s
	put_f32(in, 100 + 40, 0.0f);
	int result = 0;
	EXPECT_EQ(read_logged(in, &result), "");
	EXPECT_EQ(result, 1);
	EXPECT_EQ(save.shake_res_index, 0);
	EXPECT_EQ(save.render_distance, 2);
	EXPECT_EQ(save.buttons[0][0], 138);
	EXPECT_EQ(save.buttons[0][1], 0);
	EXPECT_EQ(write_record(), in);
}

} // namespace
