/*
 * Checks the path from file bytes to textures: TIM decoding, the LZ stream inside CMP archives,
 * copying rectangles between pictures, and the choice and preparation of HD replacements. Inputs
 * are built in memory by the writers or by hand, and tests of the file loaders first store them in
 * an asset directory of their own. Pictures and archives come back in temp memory, which the tests
 * must free themselves, since several checks count the objects left there. Failures are expected
 * to exit with code 1 and a message naming the culprit, and those run in a child process, so the
 * parent's state survives them.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "korvane/image.h"
#include "korvane/main_menu.h"
#include "mem.h"
#include "port/launcher.h"
#include "tests_common.h"
#include "writers/writers.h"

namespace {

// Decodes in temp memory and hands back a copy of the pixels; temp memory
// is empty again afterwards.
struct decoded_t {
	int32_t width;
	int32_t height;
	std::vector<rgba_t> pixels;
};

// Copies the pixels into a vector before the image is freed, so callers can keep the result
// without owning temp memory. The count checked at the end is of all temp objects, so a caller
// must hold none of its own. The fixed name test.tim is what the malformed-file messages are
// matched against.
decoded_t decode(const bytes_t &tim, bool black_transparent = false) {
	image_t *image = tim_decode(tim.data(), (uint32_t)tim.size(), black_transparent, "test.tim");
	decoded_t d = {image->width, image->height,
		std::vector<rgba_t>(image->pixels, image->pixels + image->width * image->height)};
	mem_temp_free(image);
	EXPECT_EQ(mem_temp_objects(), 0u);
	return d;
}

bool same(rgba_t a, rgba_t b) {
	return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

std::string show(rgba_t c) {
	char s[64];
	snprintf(s, sizeof(s), "(%d, %d, %d, %d)", c.r, c.g, c.b, c.a);
	return s;
}

// On a failure the actual expression is evaluated a second time to print it, so it has to give the
// same value again, as a decode of the same bytes does.
#define EXPECT_RGBA(actual, expected) EXPECT_PRED2(same, actual, expected) << show(actual)

// The LZ stream's bits, most significant first, for hand-made streams.
struct bit_stream_t {
	// Grows on demand: a used count of 8 means the last byte is full, so the very first bit also
	// appends a byte. Unused low bits of the last byte stay zero. The literal Z (0x5a) on its own
	// gives the bits 1 0101 1010, stored as 0xad 0x00.
	bytes_t bytes;
	int used = 8;
	// Writes the lowest bits of the value, highest of them first; new bytes start as zero, so only
	// one bits change anything.
	void put(uint32_t value, int bits) {
		for (int i = bits - 1; i >= 0; i--) {
			if (used == 8) {
				bytes.push_back(0);
				used = 0;
			}
			bytes.back() |= (uint8_t)(((value >> i) & 1) << (7 - used));
			used++;
		}
	}
	// Nine bits: a flag of 1 and the byte itself. The stream is not byte aligned, so a literal
	// usually straddles two bytes.
	void literal(uint8_t byte) { put(1, 1); put(byte, 8); }
	// Eighteen bits: a flag of 0, a 13-bit window position and a 4-bit length code. The code
	// stands for its value plus 3, so 0 copies 3 bytes and 15 copies 18.
	void copy(uint32_t pos, uint32_t len_code) { put(0, 1); put(pos, 13); put(len_code, 4); }
	// The same bits as the flag and position of a copy from position 0, without a length code.
	// Position 0 can therefore not be the start of a copy.
	void end() { put(0, 14); }
};

// Unpacks into a buffer one byte longer than asked for and checks that the extra byte keeps its
// filler, which catches a write just past the end. The extra byte is dropped before the result is
// compared, and it also gives an output of length 0 a real buffer.
bytes_t unpack(const bytes_t &stream, uint32_t out_len) {
	bytes_t out(out_len + 1, 0xee);
	cmp_unpack(stream.data(), (uint32_t)stream.size(), out.data(), out_len, "test.cmp");
	EXPECT_EQ(out[out_len], 0xee) << "wrote past the output";
	out.resize(out_len);
	return out;
}

bytes_t text(const char *s) {
	return bytes_t(s, s + strlen(s));
}

}  // namespace

TEST(Tim, PictureWidthFollowsTheMode) {
	// The three widths all come to 16 words per row: 64 pixels at four to a word, 32 at two and 16
	// at one. A decoder that ignored the mode would report the same width for each.
	struct { uint32_t mode; uint16_t width; } cases[] = {{8, 64}, {9, 32}, {2, 16}};
	for (auto c : cases) {
		bytes_t tim = c.mode == 2 ? tim_write_direct(16, 32, std::vector<uint16_t>(16 * 32, 0x7fff))
			: tim_write_paletted(c.mode, c.width, 32, {0x7fff}, std::vector<uint8_t>(c.width * 32, 0));
		decoded_t d = decode(tim);
		EXPECT_EQ(d.width, c.width) << "mode " << c.mode;
		EXPECT_EQ(d.height, 32) << "mode " << c.mode;
	}
}

TEST(Tim, ColourWordsUnderBothRules) {
	// Each 5-bit channel is widened by a shift of three, so 31 becomes 248 and 1 becomes 8, with
	// red in the lowest bits. The two rules differ only at 0x8000: black with the top bit set is
	// opaque under the plain rule and clear when black is transparent. On other colours the top
	// bit changes nothing, as 0x7fff and 0xffff show.
	struct { uint16_t word; rgba_t plain; rgba_t black_transparent; } cases[] = {
		{0x0000, {0, 0, 0, 0}, {0, 0, 0, 0}},
		{0x8000, {0, 0, 0, 255}, {0, 0, 0, 0}},
		{0x7fff, {248, 248, 248, 255}, {248, 248, 248, 255}},
		{0xffff, {248, 248, 248, 255}, {248, 248, 248, 255}},
		{0x001f, {248, 0, 0, 255}, {248, 0, 0, 255}},
		{0x03e0, {0, 248, 0, 255}, {0, 248, 0, 255}},
		{0x7c00, {0, 0, 248, 255}, {0, 0, 248, 255}},
		{0x0421, {8, 8, 8, 255}, {8, 8, 8, 255}},
	};
	for (auto c : cases) {
		SCOPED_TRACE(c.word);
		std::vector<uint16_t> words(8 * 8, c.word);
		// Pixel 63 is the last of the 8 x 8 picture, so the conversion has to reach the end.
		EXPECT_RGBA(decode(tim_write_direct(8, 8, words), false).pixels[63], c.plain);
		EXPECT_RGBA(decode(tim_write_direct(8, 8, words), true).pixels[63], c.black_transparent);
		// The same word as a palette colour converts by the same rule.
		bytes_t paletted = tim_write_paletted(9, 8, 8, {0x1234, c.word}, std::vector<uint8_t>(64, 1));
		// All indices are 1, so the word under test is used and not the 0x1234 placed before it;
		// reading the palette from the wrong entry would show up here.
		EXPECT_RGBA(decode(paletted, false).pixels[5], c.plain);
		EXPECT_RGBA(decode(paletted, true).pixels[5], c.black_transparent);
	}
}

TEST(Tim, PixelOrderOfEachMode) {
	// Three palette colours only, so the picture block starts at 26.
	std::vector<uint16_t> palette = {0x001f, 0x03e0, 0x7c00};
	rgba_t red = {248, 0, 0, 255}, green = {0, 248, 0, 255}, blue = {0, 0, 248, 255}, none = {0, 0, 0, 0};

	// Both rows start with a different index, so a wrong row stride is seen at pixel 8. In the
	// 4-bit mode a row of 8 pixels takes 4 bytes, in the 8-bit mode 8.
	std::vector<uint8_t> indices(8 * 2, 0);
	indices[0] = 0, indices[1] = 1, indices[2] = 2, indices[3] = 3;  // index 3 is past the palette
	indices[8] = 2;
	bytes_t mode8 = tim_write_paletted(8, 8, 2, palette, indices);
	// The picture block has a 12-byte header of its own, so the indices begin at 26 + 12. Indices
	// 0 and 1 pack into 0x10, 2 and 3 into 0x32. Checking the bytes first separates a mistake in
	// the writer from one in the decoder.
	EXPECT_EQ(mode8[26 + 12], 0x10);  // low nibble first
	EXPECT_EQ(mode8[26 + 13], 0x32);
	decoded_t d = decode(mode8);
	EXPECT_RGBA(d.pixels[0], red);
	EXPECT_RGBA(d.pixels[1], green);
	EXPECT_RGBA(d.pixels[2], blue);
	// An index beyond the palette gives a clear pixel, not an error and not whatever follows the
	// palette in the file.
	EXPECT_RGBA(d.pixels[3], none);
	EXPECT_RGBA(d.pixels[8], blue);  // second row

	decoded_t d9 = decode(tim_write_paletted(9, 8, 2, palette, indices));
	EXPECT_RGBA(d9.pixels[0], red);
	EXPECT_RGBA(d9.pixels[1], green);
	EXPECT_RGBA(d9.pixels[8], blue);

	std::vector<uint16_t> words(8 * 2, 0x001f);
	words[8] = 0x7c00;
	decoded_t d2 = decode(tim_write_direct(8, 2, words));
	EXPECT_RGBA(d2.pixels[7], red);
	EXPECT_RGBA(d2.pixels[8], blue);
}

TEST(Tim, TransparentPaletteColourUnderEitherRule) {
	bytes_t tim = tim_write_paletted(8, 8, 8, {0x0000, 0x7fff}, std::vector<uint8_t>(64, 0));
	EXPECT_EQ(decode(tim, false).pixels[10].a, 0);
	EXPECT_EQ(decode(tim, true).pixels[10].a, 0);
}

TEST(Tim, PaletteOfMoreThan256ColoursKeepsTheFirst256) {
	std::vector<uint16_t> palette(300, 0x03e0);
	// Entry 255 is the last one kept and the only red one. The picture block still lies behind all
	// 300 entries, so the decoder has to step over the 44 it does not keep; stopping after 256
	// would make it read green palette words as the picture header.
	palette[255] = 0x001f;
	bytes_t tim = tim_write_paletted(9, 8, 8, palette, std::vector<uint8_t>(64, 255));
	EXPECT_RGBA(decode(tim).pixels[0], (rgba_t{248, 0, 0, 255}));
}

// ImageMagick reads TIM too; it widens 5 bits as x * 255 / 31, so compare
// the top five bits.
TEST(Tim, AgreesWithImageMagick) {
	std::string dir = test_temp_dir("tim-imagemagick");
	uint32_t seed = 12345;
	// A fixed seed makes each run test the same words. The upper half of the state is used, which
	// gives 16 bits and so includes the top bit of a colour word.
	auto next = [&seed]() { seed = seed * 1103515245 + 12345; return (uint16_t)(seed >> 16); };
	std::vector<uint16_t> palette16(16), palette256(256), words(16 * 8);
	for (uint16_t &c : palette16) c = next();
	for (uint16_t &c : palette256) c = next();
	for (uint16_t &c : words) c = next();
	std::vector<uint8_t> idx16(16 * 8), idx256(16 * 8);
	// Masked to 0 to 15, since the 4-bit picture has 16 colours and an index has to fit a nibble.
	for (uint8_t &i : idx16) i = next() & 15;
	for (uint8_t &i : idx256) i = (uint8_t)next();
	bytes_t files[] = {
		tim_write_direct(16, 8, words),
		tim_write_paletted(8, 16, 8, palette16, idx16),
		tim_write_paletted(9, 16, 8, palette256, idx256),
	};
	for (const bytes_t &tim : files) {
		std::string path = dir + "cross.tim";
		bytes_write_file(path, tim);
		// Needs the convert program on the path. The shell starts even when convert is missing and
		// its error output is discarded, so that case appears further down as a short read and not
		// as a null pipe.
		FILE *p = popen(("convert " + path + " rgb:- 2>/dev/null").c_str(), "r");
		ASSERT_NE(p, nullptr);
		uint8_t reference[16 * 8 * 3];
		size_t got = fread(reference, 1, sizeof(reference), p);
		pclose(p);
		ASSERT_EQ(got, sizeof(reference)) << "convert did not decode the file";
		decoded_t d = decode(tim);
		ASSERT_EQ(d.width * d.height, 16 * 8);
		for (int i = 0; i < 16 * 8; i++) {
			// Dropping three bits removes the difference in widening: a 5-bit 16 is 128 here and
			// about 131 there, and both shift back to 16. Alpha is not compared, as the reference
			// holds three bytes per pixel.
			ASSERT_EQ(d.pixels[i].r >> 3, reference[3 * i] >> 3) << "pixel " << i;
			ASSERT_EQ(d.pixels[i].g >> 3, reference[3 * i + 1] >> 3) << "pixel " << i;
			ASSERT_EQ(d.pixels[i].b >> 3, reference[3 * i + 2] >> 3) << "pixel " << i;
		}
	}
}

TEST(TimDeathTest, MalformedFilesEndTheProgramNamingTheFile) {
	// The file is 102 bytes: 8 of header, 12 of palette header, 6 for three colours, 12 of picture
	// header and 64 indices. The broken copies below are cut or patched at offsets that follow
	// from this sum.
	bytes_t good = tim_write_paletted(9, 8, 8, {1, 2, 3}, std::vector<uint8_t>(64, 0));
	bytes_t unknown_mode = good;
	unknown_mode[4] = 3;
	// One byte short of the 102, which the message reports as 101; its 4 words per row are the 8
	// one-byte indices.
	bytes_t short_pixels(good.begin(), good.end() - 1);
	bytes_t huge = good;
	huge[26 + 8] = huge[26 + 9] = huge[26 + 10] = huge[26 + 11] = 0xff;  // 65535 x 65535 words
	// Ends after two of the three declared colours, which occupy bytes 20 to 25.
	bytes_t palette_past_end(good.begin(), good.begin() + 24);
	bytes_t header_only(good.begin(), good.begin() + 6);
	bytes_t direct_short = tim_write_direct(8, 8, std::vector<uint16_t>(64, 1));
	// A direct picture has no palette block, so its picture header covers bytes 8 to 19 and a cut
	// at 18 falls inside it.
	direct_short.resize(18);
	// 2 MiB of 4-bit indices: a picture of 4096 x 1024 pixels, 16 MiB.
	bytes_t too_large = tim_write_paletted(8, 4096, 1024, {1, 2, 3}, std::vector<uint8_t>(4096 * 1024, 0));
	struct { const bytes_t &file; const char *message; } cases[] = {
		{unknown_mode, "test.tim has the unsupported mode 3"},
		{short_pixels, "test.tim declares 4 x 8 pixel words but holds 101 bytes"},
		{huge, "test.tim declares 65535 x 65535 pixel words"},
		{palette_past_end, "test.tim declares 3 palette colours but holds 24 bytes"},
		{header_only, "test.tim ends inside its header"},
		{direct_short, "test.tim ends inside its picture header"},
		{too_large, "test.tim holds a picture of 4096 x 1024 pixels, more than memory holds"},
	};
	for (auto c : cases) {
		// The expected text is a regular expression matched against the child's error output, so
		// it may be only the part of the message that matters.
		EXPECT_EXIT(decode(c.file), testing::ExitedWithCode(1), c.message);
	}
}

TEST(TimDeathTest, EmptyFilesEndTheProgramNamingTheFile) {
	std::string dir = test_asset_dir("tim-empty");
	bytes_write_file(dir + "empty.tim", {});
	// The newline in the pattern pins the end of the message: nothing may follow the file name.
	EXPECT_EXIT(texture_load_tim("empty.tim"), testing::ExitedWithCode(1), "Failed to load file empty.tim\n");
	EXPECT_EXIT(texture_load_tim_semi("empty.tim"), testing::ExitedWithCode(1), "Failed to load file empty.tim\n");
}

// Pictures that fit their file but not the memory left end the program
// with the file's name, before any of the picture is taken.
TEST(TimDeathTest, PictureLargerThanTheMemoryLeftEndsTheProgramNamingTheFile) {
	std::string dir = test_asset_dir("tim-large");
	// The pixel words take 7,220,000 bytes and the decoded picture would take twice that at four
	// bytes per pixel.
	bytes_write_file(dir + "big.tim", tim_write_direct(1900, 1900, std::vector<uint16_t>(1900 * 1900, 0x7fff)));
	EXPECT_EXIT(texture_load_tim("big.tim"), testing::ExitedWithCode(1),
		"TIM file big.tim holds a picture of 1900 x 1900 pixels, more than memory holds");
}

TEST(Lz, HandMadeStreams) {
	// In the first stream the literals A and B are followed by a copy from position 1 with length
	// code 2, so 5 bytes. The copy runs into its own output: after A and B are read again, the
	// next reads find the bytes just written, giving ABABABA. The second does the same with a
	// single X and 3 bytes. The last is the end mark alone, 14 zero bits in two bytes.
	struct { bytes_t stream; const char *output; } cases[] = {
		{{0xa0, 0xd0, 0x80, 0x01, 0x20, 0x00, 0x00}, "ABABABA"},
		{{0xac, 0x00, 0x02, 0x00, 0x00, 0x00}, "XXXX"},
		{{0xb4, 0x59, 0x6d, 0x96, 0xcb, 0x78, 0x00, 0x00}, "hello"},
		{{0x00, 0x00}, ""},
	};
	for (auto &c : cases) {
		EXPECT_EQ(unpack(c.stream, (uint32_t)strlen(c.output)), text(c.output));
	}
}

TEST(Lz, CopyLengthsAndAbsolutePositions) {
	bit_stream_t s;
	s.literal('Z');
	// Only one byte exists when this copy begins, so each further byte is read from what the copy
	// has just written. One literal, 18 and 3 bytes make the 22.
	s.copy(1, 15);  // 18 bytes
	s.copy(1, 0);  // 3 bytes
	s.end();
	EXPECT_EQ(unpack(s.bytes, 22), bytes_t(22, 'Z'));

	// Position 3 names the third byte written, wherever the write position is.
	bit_stream_t a;
	for (char c : std::string("abcdef")) a.literal((uint8_t)c);
	// Positions count from 1, so this reads c, d and e; the next copy starts at b and takes 4
	// bytes, b to e. If positions were distances back from the write position, both would give
	// other letters.
	a.copy(3, 0);
	a.copy(2, 1);
	a.end();
	EXPECT_EQ(unpack(a.bytes, 13), text("abcdefcdebcde"));
}

TEST(Lz, WindowWrapsAfter8191Bytes) {
	bit_stream_t s;
	bytes_t expected;
	for (int i = 0; i < 8192; i++) {
		// Steps of 7 make neighbouring bytes differ, so a copy that is off by one position cannot
		// pass.
		s.literal((uint8_t)(i * 7 + 3));
		expected.push_back((uint8_t)(i * 7 + 3));
	}
	// Byte 8191 went to position 0; the write position is now 1. The copy
	// reads positions 8191, 0, 1, 2, where 1 and 2 already hold its own
	// first two bytes.
	s.copy(8191, 1);
	s.end();
	uint8_t b8190 = expected[8190], b8191 = expected[8191];
	// The two bytes are 245 and 252, so the tail must read 245, 252, 245, 252. A decoder that
	// fetched the whole source before writing would still find the first two literals at positions
	// 1 and 2 and end in 3, 10 instead.
	expected.insert(expected.end(), {b8190, b8191, b8190, b8191});
	EXPECT_EQ(unpack(s.bytes, 8196), expected);
}

TEST(Lz, UnwrittenWindowPositionsReadAsZero) {
	bit_stream_t s;
	s.literal('q');
	// Only position 1 has been written, so positions 100 to 102 must be zero. Bytes left in the
	// window by an earlier unpacking would break this, and a stream would then depend on what was
	// loaded before it.
	s.copy(100, 0);
	s.end();
	EXPECT_EQ(unpack(s.bytes, 4), (bytes_t{'q', 0, 0, 0}));
}

TEST(LzDeathTest, StreamsThatBreakTheirBoundsEndTheProgram) {
	bit_stream_t longer;
	longer.literal('a');
	// One literal and 18 copied bytes make 19, so the limit of 10 is crossed in the middle of a
	// copy; the length has to be checked per byte or before the copy starts.
	longer.copy(1, 15);
	longer.end();
	// Two literals take 18 bits and leave 6 zero bits of padding, which read as the start of a
	// copy with too few position bits. Both declared bytes are already out by then, so a full
	// output does not replace the end mark.
	bit_stream_t unended;
	unended.literal('a');
	unended.literal('b');
	EXPECT_EXIT(unpack(longer.bytes, 10), testing::ExitedWithCode(1),
		"CMP stream of test.cmp unpacks to more than the 10 bytes its header declares");
	EXPECT_EXIT(unpack(unended.bytes, 2), testing::ExitedWithCode(1), "CMP stream of test.cmp runs past the end of the file");
	// The bits are one literal of value 1 and then zeros, long enough for an end mark, so the
	// stream is well formed and only its length is wrong.
	EXPECT_EXIT(unpack(bytes_t{0x80, 0x80, 0, 0}, 5), testing::ExitedWithCode(1),
		"CMP stream of test.cmp unpacks to 1 bytes where its header declares 5");
}

TEST(Lz, WriterRoundTripsAndUsesBackReferences) {
	uint32_t seed = 99;
	bytes_t noise(5000);
	for (uint8_t &b : noise) {
		seed = seed * 1103515245 + 12345;
		b = (uint8_t)(seed >> 16);
	}
	bytes_t pattern;
	for (int i = 0; i < 40000; i++) {
		// Repeats every 7 bytes, while the letters shift by one every 3000 bytes, so the writer
		// has to move on to newer matches.
		pattern.push_back((uint8_t)("korvane"[i % 7] + (i / 3000)));
	}
	bytes_t runs(20000, 'x');
	bytes_t mixed = noise;
	// The second copy of the noise lies 7000 bytes back, inside the window.
	mixed.insert(mixed.end(), pattern.begin(), pattern.begin() + 2000);
	// With the repeated noise found, about 5000 literals and 7000 copied bytes cost 52,000 bits
	// against 108,000 for literals alone, a share of 0.48 and so under the 0.6 allowed. With the
	// repeat missed it would be about 0.85.
	mixed.insert(mixed.end(), noise.begin(), noise.end());
	// Repeats of a noise block that lie 8192 bytes back (the farthest a copy
	// reaches: that byte's window position is about to be overwritten) and
	// one byte farther.
	bytes_t far_noise(noise.begin(), noise.end());
	// The size is set first because the loop refills the whole block: 8192 fresh bytes, then 18
	// that each equal the byte 8192 before them, one copy of the greatest length.
	far_noise.resize(8192 + 18);
	for (size_t i = 0; i < far_noise.size(); i++) {
		seed = seed * 1103515245 + 12345;
		far_noise[i] = i < 8192 ? (uint8_t)(seed >> 16) : far_noise[i - 8192];
	}
	// Here the repeated 18 bytes lie 8193 back, where the window has already been overwritten. A
	// writer that still emitted that copy would fail the round trip, so this case is about
	// correctness and its size limit is only that of plain literals.
	bytes_t farther(far_noise.begin(), far_noise.begin() + 8193);
	farther.insert(farther.end(), farther.begin(), farther.begin() + 18);
	struct { const bytes_t &data; double most; } cases[] = {
		{noise, 1.0}, {pattern, 0.3}, {runs, 0.3}, {mixed, 0.6}, {far_noise, 1.0}, {farther, 1.0},
	};
	for (auto c : cases) {
		bytes_t stream = lz_encode(c.data);
		EXPECT_EQ(unpack(stream, (uint32_t)c.data.size()), c.data);
		// Nine bits per byte plus the 14 of the end mark, rounded up to whole bytes by the added
		// 7. The best possible stream is about a ninth of this, since a copy of 18 bytes costs 18
		// bits.
		double literal_only = (c.data.size() * 9 + 14 + 7) / 8;
		EXPECT_LE(stream.size(), literal_only * c.most) << "too few back-references";
	}
	EXPECT_EQ(unpack(lz_encode(bytes_t()), 0), bytes_t());
}

TEST(Cmp, LoadSplitsTheEntries) {
	std::string dir = test_asset_dir("cmp-load");
	bytes_write_file(dir + "two.cmp", cmp_write({text("first file"), text("second")}));
	bytes_write_file(dir + "none.cmp", cmp_write({}));
	// Four bytes of entry count and the two-byte end mark: even an archive without entries carries
	// a stream.
	EXPECT_EQ(cmp_write({}), (bytes_t{0, 0, 0, 0, 0, 0}));

	cmp_t *cmp = cmp_load("two.cmp");
	ASSERT_EQ(cmp->len, 2u);
	EXPECT_EQ(cmp->sizes[0], 10u);
	EXPECT_EQ(cmp->sizes[1], 6u);
	EXPECT_EQ(std::string((char *)cmp->entries[0], 10), "first file");
	EXPECT_EQ(std::string((char *)cmp->entries[1], 6), "second");
	// The entries lie end to end in one unpacked block without terminators, so a reader must go by
	// the sizes.
	EXPECT_EQ(cmp->entries[1], cmp->entries[0] + 10);
	EXPECT_EQ((uintptr_t)cmp->entries % alignof(uint8_t *), 0u);
	// Pointers, sizes and data are a single temp object, so one free releases them all and the
	// entry pointers end with it.
	EXPECT_EQ(mem_temp_objects(), 1u);
	mem_temp_free(cmp);

	cmp = cmp_load("none.cmp");
	EXPECT_EQ(cmp->len, 0u);
	mem_temp_free(cmp);
	EXPECT_EQ(mem_temp_objects(), 0u);
}

TEST(CmpDeathTest, BadHeadersEndTheProgramNamingTheFile) {
	std::string dir = test_asset_dir("cmp-bad");
	bytes_t many = {0xff, 0xff, 0, 0, 1, 0, 0, 0};
	bytes_t huge = {1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0, 0};
	// A stream can yield at most 8 bytes per byte, because a copy of 18 bytes takes 18 bits. A
	// long run of one letter comes near that ratio, so a limit set too tight would reject this
	// valid file.
	bytes_t dense = cmp_write({bytes_t(17 * 8192, 'x')});
	// Declares 17 bytes where two bytes of stream give 16 at most, the smallest excess, so the
	// check is tested right at its limit.
	bytes_t too_dense = {1, 0, 0, 0, 17, 0, 0, 0, 0x80, 0x00};
	bytes_t tiny = {1, 0};
	bytes_write_file(dir + "many.cmp", many);
	bytes_write_file(dir + "huge.cmp", huge);
	bytes_write_file(dir + "tiny.cmp", tiny);
	bytes_write_file(dir + "dense.cmp", dense);
	bytes_write_file(dir + "too_dense.cmp", too_dense);
	bytes_write_file(dir + "empty.cmp", {});
	EXPECT_EXIT(cmp_load("many.cmp"), testing::ExitedWithCode(1), "CMP file many.cmp declares 65535 entries but holds 8 bytes");
	EXPECT_EXIT(cmp_load("huge.cmp"), testing::ExitedWithCode(1), "CMP file huge.cmp declares 4294967295 bytes");
	EXPECT_EXIT(cmp_load("too_dense.cmp"), testing::ExitedWithCode(1),
		"CMP file too_dense.cmp declares 17 bytes, more than its 2 bytes of stream can hold");
	// Runs of copies come close to the limit and still load.
	mem_temp_free(cmp_load("dense.cmp"));
	EXPECT_EXIT(cmp_load("tiny.cmp"), testing::ExitedWithCode(1), "CMP file tiny.cmp ends inside its header");
	EXPECT_EXIT(cmp_load("empty.cmp"), testing::ExitedWithCode(1), "Failed to load file empty.cmp\n");
	EXPECT_EXIT(cmp_load("missing.cmp"), testing::ExitedWithCode(1), "missing.cmp");
}

namespace {

// A picture whose every pixel tells its linear index.
image_t *indexed_image(int32_t width, int32_t height) {
	// The picture is in temp memory, so each caller frees it.
	image_t *image = image_new(width, height);
	for (int32_t i = 0; i < width * height; i++) {
		image->pixels[i] = {(uint8_t)i, (uint8_t)(i >> 8), (uint8_t)(i >> 16), 255};
	}
	return image;
}

int32_t pixel_index(rgba_t c) {
	return c.r | (c.g << 8) | (c.b << 16);
}

}  // namespace

TEST(ImageBlit, StartsAreLinearIndices) {
	image_t *src = indexed_image(512, 20);
	image_t *dst = indexed_image(6, 3);
	// The source start is 16 * 512 - 110 = 8082, which is row 15, column 402: a negative column
	// reaches back into the row above and is allowed as long as the index stays inside. The target
	// start is 1 * 6 + 1 = 7, so the 4 x 2 block fills 7 to 10 and 13 to 16.
	image_blit(src, dst, -110, 16, 4, 2, 1, 1);
	EXPECT_EQ(pixel_index(dst->pixels[7]), 15 * 512 + 402);
	EXPECT_EQ(pixel_index(dst->pixels[10]), 15 * 512 + 405);
	EXPECT_EQ(pixel_index(dst->pixels[13]), 16 * 512 + 402);
	// Neighbours left and right of the block keep their own index, so nothing is written beyond
	// its width.
	EXPECT_EQ(pixel_index(dst->pixels[6]), 6);
	EXPECT_EQ(pixel_index(dst->pixels[11]), 11);

	// An empty rectangle does nothing, even with a start far outside the source, so the bounds
	// check must not apply to it.
	image_blit(src, dst, 1000, 1000, 0, 5, 0, 0);
	image_blit(src, dst, 1000, 1000, 5, 0, 0, 0);
	EXPECT_EQ(pixel_index(dst->pixels[0]), 0);
	mem_temp_free(dst);
	mem_temp_free(src);
}

TEST(ImageBlitDeathTest, RectanglesOutsideEitherPictureEndTheProgram) {
	image_t *src = indexed_image(16, 16);
	image_t *dst = indexed_image(8, 8);
	// The same negative column as above, but in row 0 there is no row before it, so the start
	// index is -1.
	EXPECT_EXIT(image_blit(src, dst, -1, 0, 4, 4, 0, 0), testing::ExitedWithCode(1), "reaches outside");
	// Rows 13 to 16 are asked of a picture whose last row is 15.
	EXPECT_EXIT(image_blit(src, dst, 0, 13, 4, 4, 0, 0), testing::ExitedWithCode(1), "reaches outside");
	// Now the target is too small: 5 + 4 is 9 in a picture 8 wide and 8 high.
	EXPECT_EXIT(image_blit(src, dst, 0, 0, 4, 4, 5, 5), testing::ExitedWithCode(1), "reaches outside");
	EXPECT_EXIT(image_blit(src, dst, 0, 0, 8, 9, 0, 0), testing::ExitedWithCode(1), "reaches outside");
	mem_temp_free(dst);
	mem_temp_free(src);
}

TEST(TextureListDeathTest, ArchiveOfMoreEntriesThanTexturesEndsTheProgram) {
	std::string dir = test_asset_dir("texture-list-many");
	// The entries are empty and could not be decoded, so the count alone has to stop the load
	// before the first of them is looked at.
	bytes_write_file(dir + "many.cmp", cmp_write(std::vector<bytes_t>(TEXTURES_MAX + 1)));
	EXPECT_EXIT(texture_list_load_cmp("many.cmp"), testing::ExitedWithCode(1),
		"CMP file many.cmp holds 4097 entries, more than 4096 textures");
}

TEST(TextureList, GetChecksTheLength) {
	texture_list_t list = {40, 12};
	EXPECT_EQ(texture_list_get(list, 0), 40);
	EXPECT_EQ(texture_list_get(list, 11), 51);
	EXPECT_EXIT(texture_list_get(list, 12), testing::ExitedWithCode(1), "Texture 12 not in list of len 12");
	// With this flag set the length is not enforced and index 12 gives 40 + 12. The flag is
	// global, so it is put back below; the check between is one that lets the test go on after a
	// failure, so the reset is still reached.
	game_sequel_levels = 1;
	EXPECT_EQ(texture_list_get(list, 12), 52);
	game_sequel_levels = 0;
}

TEST(TextureHd, ChainHolds101KeysOfExactNames) {
	const char *archives[] = {
		"korvane/common/alopt.cmp", "korvane/common/alcol.cmp", "korvane/common/allsh.cmp",
		"korvane/common/leeg.cmp", "korvane/common/SFX.cmp", "korvane/common/rescu.cmp",
		"korvane/common/pilot.cmp", "korvane/common/cdobj.cmp", "korvane/common/NEG.cmp",
		"korvane/common/NEG2.cmp", "korvane/common/PBAR.cmp", "korvane/common/pad1.cmp",
		"korvane/textures/drfonts.cmp", "korvane/textures/mine.cmp", "korvane/common/effects.cmp",
		"korvane/common/mine.cmp", "korvane/common/sfx.cmp", "korvane/common/ALLSH.cmp", "common/allsh.cmp",
	};
	int keys = 0;
	for (const char *archive : archives) {
		// Starts at -1 and runs past the highest known entry, 50, so that a key at an odd number
		// is counted too. The total notices a key added or lost, the table below checks what
		// selected keys hold.
		for (int entry = -1; entry < 100; entry++) {
			keys += texture_hd_find(archive, entry) != NULL;
		}
	}
	EXPECT_EQ(keys, 101);

	struct { const char *archive; int entry; const char *file; uint8_t rule; } cases[] = {
		{"korvane/common/alopt.cmp", 1, "korvane/tazmornGFX/circleTazmorn_HD.tim", TEXTURE_HD_CROP},
		{"korvane/common/alopt.cmp", 2, "korvane/tazmornGFX/CIRCLEREARtazmorn_HD.tim", TEXTURE_HD_CROP},
		{"korvane/common/alopt.cmp", 4, "korvane/tazmornGFX/alopt.cmp.4tazmorn_HD.tim", TEXTURE_HD_DOUBLE_SIZE},
		{"korvane/common/alopt.cmp", 5, "korvane/tazmornGFX/alopt.cmp.5tazmorn_HD.tim", TEXTURE_HD_DOUBLE_SIZE},
		{"korvane/common/alopt.cmp", 8, "korvane/tazmornGFX/SAVE_EGLtazmorn_HD.tim", TEXTURE_HD_DOUBLE_HEIGHT},
		{"korvane/common/alcol.cmp", 6, "korvane/tazmornGFX/alcol.cmp.6.tim", TEXTURE_HD_OWN_SIZE},
		{"korvane/common/allsh.cmp", 0, "korvane/tazmornGFX/allsh.cmp.0.tim", TEXTURE_HD_OWN_SIZE},
		{"korvane/common/allsh.cmp", 8, "korvane/tazmornGFX/allsh.cmp.8blue.tim", TEXTURE_HD_OWN_SIZE},
		{"korvane/common/allsh.cmp", 9, "korvane/tazmornGFX/allsh.cmp.9tazmorn_HD.tim", TEXTURE_HD_OWN_SIZE},
		{"korvane/common/allsh.cmp", 12, "korvane/tazmornGFX/allsh.cmp.12.tim", TEXTURE_HD_OWN_SIZE},
		{"korvane/common/allsh.cmp", 50, "korvane/tazmornGFX/allsh.cmp.50.tim", TEXTURE_HD_OWN_SIZE},
		{"korvane/common/leeg.cmp", 0, "korvane/tazmornGFX/CHROME4.tim", TEXTURE_HD_OWN_SIZE},
		{"korvane/common/SFX.cmp", 3, "korvane/tazmornGFX/CHROME4.tim", TEXTURE_HD_OWN_SIZE},
		{"korvane/common/rescu.cmp", 3, "korvane/tazmornGFX/rescu.cmp.3tazmorn_HD.tim", TEXTURE_HD_DOUBLE_SIZE},
		{"korvane/common/rescu.cmp", 6, "korvane/tazmornGFX/rescu.cmp.6tazmorn_HD.tim", TEXTURE_HD_DOUBLE_SIZE},
		{"korvane/common/pilot.cmp", 8, "korvane/tazmornGFX/pilot.cmp.8tazmorn_HD.tim", TEXTURE_HD_OWN_SIZE},
		{"korvane/common/cdobj.cmp", 0, "korvane/tazmornGFX/CD_KDXtazmorn_HD.tim", TEXTURE_HD_OWN_SIZE},
		{"korvane/common/NEG.cmp", 0, "korvane/tazmornGFX/QUILLVAR.tim", TEXTURE_HD_OWN_SIZE},
		{"korvane/common/NEG2.cmp", 0, "korvane/tazmornGFX/QUILLVAR_DS_R.tim", TEXTURE_HD_OWN_SIZE},
		{"korvane/common/PBAR.cmp", 0, "korvane/tazmornGFX/QUILLVAR_DS_L.tim", TEXTURE_HD_OWN_SIZE},
		{"korvane/common/pad1.cmp", 6, "korvane/tazmornGFX/pad1.cmp.6Tazmorn_HD.tim", TEXTURE_HD_CROP},
		{"korvane/textures/drfonts.cmp", 9, "korvane/tazmornGFX/drfonts.cmp.9tazmorn_HD.tim", TEXTURE_HD_OWN_SIZE},
		{"korvane/textures/mine.cmp", 1, "korvane/tazmornGFX/mine.cmp.1tazmorn_HD.tim", TEXTURE_HD_OWN_SIZE},
		{"korvane/common/effects.cmp", 10, "korvane/tazmornGFX/effects.cmp.10.tim", TEXTURE_HD_OWN_SIZE},
	};
	for (auto c : cases) {
		const texture_hd_t *hd = texture_hd_find(c.archive, c.entry);
		ASSERT_NE(hd, nullptr) << c.archive << "." << c.entry;
		char file[TEXTURE_HD_PATH_BYTES];
		// The table's file name is itself a format string and the entry number its one argument.
		// Names without a number simply ignore it.
		snprintf(file, sizeof(file), hd->file, c.entry);
		EXPECT_STREQ(file, c.file);
		EXPECT_EQ(hd->size_rule, c.rule) << c.file;
	}
	// Near misses: one past the last entry, gaps between entries, the right file name in the wrong
	// directory, and a name in the wrong case.
	struct { const char *archive; int entry; } misses[] = {
		{"korvane/common/allsh.cmp", 51}, {"korvane/common/alopt.cmp", 0}, {"korvane/common/alopt.cmp", 3},
		{"korvane/common/alopt.cmp", 7}, {"korvane/common/rescu.cmp", 4}, {"korvane/textures/drfonts.cmp", 7},
		{"korvane/common/mine.cmp", 0}, {"korvane/common/ALLSH.cmp", 12}, {"korvane/common/pad1.cmp", 5},
	};
	for (auto m : misses) {
		EXPECT_EQ(texture_hd_find(m.archive, m.entry), nullptr) << m.archive << "." << m.entry;
	}
}

namespace {

// An HD fixture whose pixels tell their linear index plus a tag (modulo
// 2^15) in their 15 colour bits.
bytes_t indexed_tim(uint16_t width, uint16_t height, uint16_t tag) {
	std::vector<uint16_t> words((size_t)width * height);
	for (size_t i = 0; i < words.size(); i++) {
		// The top bit keeps index 0 opaque: without it the word would be 0x0000, which decodes as
		// clear and could not be told from an empty texel.
		words[i] = (uint16_t)(((i + tag) & 0x7fff) | 0x8000);
	}
	return tim_write_direct(width, height, words);
}

// Undoes the decoder's widening and returns the 15 bits. Index 3090, for example, is red 18, green
// 0, blue 3, decodes to 144, 0, 24 and comes back as 18 + 3 * 1024 = 3090. The top bit is lost, so
// results are below 32768.
uint32_t word_of(rgba_t c) {
	return (c.r >> 3) | ((c.g >> 3) << 5) | ((c.b >> 3) << 10);
}

}  // namespace

TEST(TextureHd, PreparedPicturesHaveTheirRowsSizeAndCrop) {
	std::string dir = test_asset_dir("hd-images");
	std::string hd = dir + "korvane/tazmornGFX/";
	bytes_write_file(hd + "circleTazmorn_HD.tim", indexed_tim(200, 150, 0));
	bytes_write_file(hd + "CIRCLEREARtazmorn_HD.tim", indexed_tim(160, 140, 0));
	bytes_write_file(hd + "pad1.cmp.6Tazmorn_HD.tim", indexed_tim(256, 150, 0));
	// The tags 7, 9 and 11 make the small pictures start with different values, so a load of the
	// wrong file is noticed at the first pixel.
	bytes_write_file(hd + "rescu.cmp.2tazmorn_HD.tim", indexed_tim(16, 8, 7));
	bytes_write_file(hd + "SAVE_EGLtazmorn_HD.tim", indexed_tim(16, 8, 9));
	bytes_write_file(hd + "allsh.cmp.12.tim", indexed_tim(24, 8, 11));

	struct {
		const char *archive; int entry; int32_t width, height, first, w;
		int32_t texel, expected;  // a later texel and the HD index it holds (-1: transparent)
	} cases[] = {
		// texture 128 x 256 from a 128 x 128 crop starting at row 16, column -110
		{"korvane/common/alopt.cmp", 1, 128, 256, 16 * 200 - 110, 200, 128, 17 * 200 - 110},
		{"korvane/common/alopt.cmp", 1, 128, 256, 16 * 200 - 110, 200, 128 * 128, -1},
		// texture 256 x 256: crop row 1 fills the second half of texture row 0
		{"korvane/common/alopt.cmp", 2, 256, 256, 5 * 160 - 94, 160, 128, 6 * 160 - 94},
		{"korvane/common/alopt.cmp", 2, 256, 256, 5 * 160 - 94, 160, 128 * 128 - 1, 132 * 160 - 94 + 127},
		{"korvane/common/pad1.cmp", 6, 512, 288, 4 * 256 - 190, 256, 256 * 144, -1},
		{"korvane/common/rescu.cmp", 2, 32, 16, 7, 16, 16 * 8 - 1, 16 * 8 - 1 + 7},
		{"korvane/common/rescu.cmp", 2, 32, 16, 7, 16, 16 * 8, -1},
		{"korvane/common/alopt.cmp", 8, 16, 16, 9, 16, 127, 127 + 9},
		{"korvane/common/allsh.cmp", 12, 24, 8, 11, 24, 24 * 8 - 1, 24 * 8 - 1 + 11},
	};
	for (auto c : cases) {
		SCOPED_TRACE(std::string(c.archive) + "." + std::to_string(c.entry));
		char path[TEXTURE_HD_PATH_BYTES];
		image_t *image = texture_hd_image(texture_hd_find(c.archive, c.entry), c.entry, path);
		EXPECT_EQ(image->width, c.width);
		EXPECT_EQ(image->height, c.height);
		// For a cropped picture this is the linear start of the crop, 16 * 200 - 110 = 3090 in the
		// first case.
		EXPECT_EQ(word_of(image->pixels[0]), (uint32_t)c.first);
		if (c.expected < 0) {
			// The picture is packed from the first texel on and everything behind it stays clear.
			// The index tested is the first one after the picture: 128 * 128 for the crop, 16 * 8
			// for the doubled size.
			EXPECT_EQ(image->pixels[c.texel].a, 0);
		} else {
			EXPECT_EQ(word_of(image->pixels[c.texel]), (uint32_t)c.expected);
			EXPECT_EQ(image->pixels[c.texel].a, 255);
		}
		mem_temp_free(image);
		// Nothing else may remain either, so the HD picture a texture was built from has to be
		// released inside the call.
		EXPECT_EQ(mem_temp_objects(), 0u);
	}
}

TEST(TextureHdDeathTest, CropOutsideTheHdPictureEndsTheProgram) {
	std::string dir = test_asset_dir("hd-small");
	// The crop starts at row 16, column -110, so its last pixel would be index 143 * 128 + 17 =
	// 18321, while 128 x 128 pixels end at 16383. The picture is as large as the crop and still
	// too small because of the offset.
	bytes_write_file(dir + "korvane/tazmornGFX/circleTazmorn_HD.tim", indexed_tim(128, 128, 0));
	char path[TEXTURE_HD_PATH_BYTES];
	EXPECT_EXIT(texture_hd_image(texture_hd_find("korvane/common/alopt.cmp", 1), 1, path), testing::ExitedWithCode(1),
		"HD file korvane/tazmornGFX/circleTazmorn_HD.tim of 128 x 128 pixels is too small for its crop of 128 x 128");
	// This test writes no file for entry 2, so only the path is expected in the message.
	EXPECT_EXIT(texture_hd_image(texture_hd_find("korvane/common/alopt.cmp", 2), 2, path), testing::ExitedWithCode(1),
		"korvane/tazmornGFX/CIRCLEREARtazmorn_HD.tim");
}

TEST(TextureHdDeathTest, DoubledTextureTooLargeForMemoryEndsTheProgram) {
	std::string dir = test_asset_dir("hd-large");
	// The picture itself decodes to 4 MiB, but doubled both ways the texture needs 2048 * 2048 * 4
	// bytes, 16 MiB. The size must therefore be checked again after the rule is applied, not just
	// when the file is decoded.
	bytes_write_file(dir + "korvane/tazmornGFX/rescu.cmp.2tazmorn_HD.tim", indexed_tim(1024, 1024, 0));
	char path[TEXTURE_HD_PATH_BYTES];
	EXPECT_EXIT(texture_hd_image(texture_hd_find("korvane/common/rescu.cmp", 2), 2, path), testing::ExitedWithCode(1),
		"HD file korvane/tazmornGFX/rescu.cmp.2tazmorn_HD.tim makes a texture of 2048 x 2048 pixels, more than memory holds");
}
