#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <signal.h>
#include <stdlib.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "mem.h"
#include "platform.h"
#include "port/dos.h"
#include "tests_common.h"
#include "writers/writers.h"
#include "utils.h"

namespace fs = std::filesystem;

static std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
	std::vector<uint8_t> v(n);
	for (size_t i = 0; i < n; i++) {
		v[i] = (uint8_t)(seed + i * 7 + (i >> 8));
	}
	return v;
}

// The directory of this test program, as the system reports it.
static std::string program_dir() {
	return fs::canonical("/proc/self/exe").parent_path().string() + "/";
}

class Files : public testing::Test {
protected:
	std::string dir;

	static void SetUpTestSuite() {
		test_platform_paths();
	}
	void SetUp() override {
		dir = test_temp_dir(testing::UnitTest::GetInstance()->current_test_info()->name());
	}
	void TearDown() override {
		fs::remove_all(dir);
		EXPECT_EQ(mem_temp_objects(), 0u);
	}
};

TEST_F(Files, StoreThenLoadRoundTrip) {
	std::string path = dir + "round.bin";
	std::vector<uint8_t> data = pattern(5000, 3);
	EXPECT_EQ(file_store(path.c_str(), data.data(), (uint32_t)data.size()), 5000u);
	EXPECT_EQ(file_exists(path.c_str()), 1);

	uint32_t len = 0;
	uint8_t *loaded = file_load(path.c_str(), &len);
	ASSERT_NE(loaded, nullptr);
	EXPECT_EQ(len, 5000u);
	EXPECT_EQ(mem_temp_objects(), 1u);
	EXPECT_EQ(std::vector<uint8_t>(loaded, loaded + len), data);
	mem_temp_free(loaded);
}

TEST_F(Files, StoreReplacesALongerFileAndLeavesNoTemporaryFile) {
	std::string path = dir + "replace.bin";
	bytes_write_file(path, pattern(9000, 1));
	std::vector<uint8_t> data = pattern(100, 9);
	file_store(path.c_str(), data.data(), (uint32_t)data.size());
	EXPECT_EQ(test_read_file(path), data);

	int entries = 0;
	for (const auto &e : fs::directory_iterator(dir)) {
		(void)e;
		entries++;
	}
	EXPECT_EQ(entries, 1);
}

TEST_F(Files, EmptyFileGivesNullAndLeavesTheLengthAlone) {
	std::string path = dir + "empty.bin";
	bytes_write_file(path, {});
	uint32_t len = 12345;
	EXPECT_EQ(file_load(path.c_str(), &len), nullptr);
	EXPECT_EQ(len, 12345u);
	EXPECT_EQ(mem_temp_objects(), 0u);
	EXPECT_EQ(mem_temp_len(), 0u);
}

TEST_F(Files, MissingFileAbortsWithItsPath) {
	std::string path = dir + "missing.bin";
	uint32_t len = 0;
	EXPECT_EXIT(file_load(path.c_str(), &len), testing::ExitedWithCode(1),
		"Could not open file for reading: " + path);
	EXPECT_EQ(file_exists(path.c_str()), 0);
}

TEST_F(Files, StoreIntoAMissingDirectoryAborts) {
	std::string path = dir + "nowhere/file.bin";
	uint8_t byte = 1;
	EXPECT_EXIT(file_store(path.c_str(), &byte, 1), testing::ExitedWithCode(1),
		"Could not open file for writing: " + path);
}

// A write that fails half way (here: the file-size limit) must leave the
// previous file whole; the save file is written this way every frame a
// setting changes.
TEST_F(Files, InterruptedStoreLeavesTheOldFileWhole) {
	std::string path = dir + "save.dat";
	std::vector<uint8_t> old_bytes = pattern(3000, 5);
	bytes_write_file(path, old_bytes);
	std::vector<uint8_t> data = pattern(256 * 1024, 11);

	auto store_under_size_limit = [&]() {
		signal(SIGXFSZ, SIG_IGN);
		struct rlimit limit;
		limit.rlim_cur = 1024;
		limit.rlim_max = 1024;
		setrlimit(RLIMIT_FSIZE, &limit);
		file_store(path.c_str(), data.data(), (uint32_t)data.size());
	};
	EXPECT_EXIT(store_under_size_limit(), testing::ExitedWithCode(1), "Could not write file file " + path);

	EXPECT_EQ(test_read_file(path), old_bytes);
	std::vector<std::string> names;
	for (const auto &e : fs::directory_iterator(dir)) {
		names.push_back(e.path().filename().string());
	}
	EXPECT_EQ(names, std::vector<std::string>{"save.dat"});
}

TEST_F(Files, ProgdirIsTheDirectoryOfTheRunningProgram) {
	char out[4096];
	dos_path_resolve("PROGDIR:korvane/x.cmp", out, sizeof(out));
	EXPECT_EQ(std::string(out), program_dir() + "korvane/x.cmp");
	EXPECT_EQ(program_dir(), std::string(KORVANE_BINARY_DIR) + "/tests/");
	EXPECT_EQ(file_exists("PROGDIR:utils_test"), 1);
	// No volume: relative to the current directory.
	dos_path_resolve("korvane/x.cmp", out, sizeof(out));
	EXPECT_STREQ(out, "korvane/x.cmp");
}

TEST_F(Files, ResolvedPathThatDoesNotFitAborts) {
	char out[16];
	EXPECT_EXIT(dos_path_resolve("abcdefghijklmnop", out, sizeof(out)), testing::ExitedWithCode(1), "does not fit");
	dos_path_resolve("abcdefghijklmno", out, sizeof(out));
	EXPECT_STREQ(out, "abcdefghijklmno");
}

TEST_F(Files, UserFilesLiveInTheProgramDirectory) {
	std::string name = "utils_test_user_" + std::to_string(getpid()) + ".dat";
	std::string path = program_dir() + name;
	std::vector<uint8_t> data = pattern(1332, 2);

	uint32_t len = 77;
	EXPECT_EQ(platform_load_user_file(name.c_str(), &len), nullptr);
	EXPECT_EQ(len, 0u);

	EXPECT_EQ(platform_save_user_file(name.c_str(), data.data(), (uint32_t)data.size()), 1332u);
	EXPECT_EQ(test_read_file(path), data);

	uint8_t *loaded = platform_load_user_file(name.c_str(), &len);
	ASSERT_NE(loaded, nullptr);
	EXPECT_EQ(std::vector<uint8_t>(loaded, loaded + len), data);
	mem_temp_free(loaded);

	// An empty user file is no file: no buffer, nothing to free.
	bytes_write_file(path, {});
	len = 77;
	EXPECT_EQ(platform_load_user_file(name.c_str(), &len), nullptr);
	EXPECT_EQ(len, 0u);
	EXPECT_EQ(mem_temp_objects(), 0u);
	fs::remove(path);
}

TEST_F(Files, AssetFilesLoadFromTheProgramDirectory) {
	std::string name = "utils_test_asset_" + std::to_string(getpid()) + ".bin";
	std::string path = program_dir() + name;
	std::vector<uint8_t> data = pattern(300, 4);
	bytes_write_file(path, data);
	uint32_t len = 0;
	uint8_t *loaded = platform_load_asset_file(name.c_str(), &len);
	ASSERT_NE(loaded, nullptr);
	EXPECT_EQ(std::vector<uint8_t>(loaded, loaded + len), data);
	mem_temp_free(loaded);

	// An empty file gives no data and leaves the length alone; each loader
	// decides what that means for its format.
	bytes_write_file(path, {});
	len = 77;
	EXPECT_EQ(platform_load_asset_file(name.c_str(), &len), nullptr);
	EXPECT_EQ(len, 77u);
	EXPECT_EQ(mem_temp_objects(), 0u);
	fs::remove(path);
	EXPECT_EXIT(platform_load_asset_file(name.c_str(), &len), testing::ExitedWithCode(1),
		"Could not open file for reading: PROGDIR:" + name);
}

TEST_F(Files, PlatformPathBufferHolds71Characters) {
	// "PROGDIR:" is 8 characters.
	std::string fits(63, 'f');
	std::string too_long(64, 'f');
	uint32_t len = 5;
	EXPECT_EQ(platform_load_user_file(fits.c_str(), &len), nullptr);
	EXPECT_EQ(strlen(platform_path_buffer), 71u);
	EXPECT_EQ(std::string(platform_path_buffer), "PROGDIR:" + fits);

	EXPECT_EXIT(platform_load_user_file(too_long.c_str(), &len), testing::ExitedWithCode(1), "Path too long");
	EXPECT_EXIT(platform_load_asset_file(too_long.c_str(), &len), testing::ExitedWithCode(1), "Path too long");
	uint8_t byte = 0;
	EXPECT_EXIT(platform_save_user_file(too_long.c_str(), &byte, 1), testing::ExitedWithCode(1), "Path too long");
}

TEST(Paths, JoinAppendsTheNameWithoutSeparator) {
	const char *a = path_join("korvane/", "track01/");
	EXPECT_STREQ(a, "korvane/track01/");
	const char *b = path_join("PROGDIR:", "save_egl.dat");
	// One static buffer: the second join overwrites the first.
	EXPECT_EQ(a, b);
	EXPECT_STREQ(a, "PROGDIR:save_egl.dat");
}

TEST(Paths, JoinThatDoesNotFitAborts) {
	std::string dir(40, 'd');
	std::string fits(PATH_JOIN_BYTES - 1 - 40, 'n');
	EXPECT_EQ(strlen(path_join(dir.c_str(), fits.c_str())), (size_t)PATH_JOIN_BYTES - 1);
	std::string too_long = fits + "n";
	EXPECT_EXIT(path_join(dir.c_str(), too_long.c_str()), testing::ExitedWithCode(1), "Path too long");

	char small[8];
	path_join_into(small, sizeof(small), "ab/", "cdef");
	EXPECT_STREQ(small, "ab/cdef");
	EXPECT_EXIT(path_join_into(small, sizeof(small), "ab/", "cdefg"), testing::ExitedWithCode(1), "Path too long");
}

TEST(Strings, HasPrefix) {
	struct {
		const char *text;
		const char *prefix;
		int expected;
	} const cases[] = {
		{"stad_x", "stad_", 1},
		{"stad_", "stad_", 1},
		{"sta", "stad_", 0},
		{"stad", "stad_", 0},
		{"xstad_", "stad_", 0},
		{"", "", 1},
		{"abc", "", 1},
		{"", "a", 0},
		{"Stad_x", "stad_", 0},
	};
	for (const auto &c : cases) {
		EXPECT_EQ(str_has_prefix(c.text, c.prefix), c.expected) << c.text << " / " << c.prefix;
	}
}

TEST(Random, IntCoversMinUpToButNotMax) {
	srand(1234);
	std::set<int> seen;
	for (int i = 0; i < 100000; i++) {
		seen.insert(random_int(-3, 3));
	}
	EXPECT_EQ(seen, (std::set<int>{-3, -2, -1, 0, 1, 2}));
	for (int i = 0; i < 1000; i++) {
		ASSERT_EQ(random_int(0, 1), 0);
	}
}

TEST(Random, IntFollowsTheCLibrarySequence) {
	for (unsigned seed : {1u, 77u, 4242u}) {
		srand(seed);
		int r[5];
		for (int &x : r) {
			x = rand();
		}
		srand(seed);
		for (int x : r) {
			EXPECT_EQ(random_int(10, 35), 10 + x % 25);
		}
	}
}

TEST(Random, FloatStaysWithinItsBounds) {
	srand(99);
	float lo = 1e9f, hi = -1e9f;
	for (int i = 0; i < 100000; i++) {
		float f = random_float(-2.5f, 4.0f);
		ASSERT_GE(f, -2.5f);
		ASSERT_LE(f, 4.0f);
		lo = std::min(lo, f);
		hi = std::max(hi, f);
	}
	// The draws spread over the whole range.
	EXPECT_LT(lo, -2.4f);
	EXPECT_GT(hi, 3.9f);
}

TEST(Random, FloatIsMinPlusRangeTimesRandOver2To31) {
	for (unsigned seed : {3u, 500u, 65537u}) {
		srand(seed);
		int r = rand();
		srand(seed);
		float expected = 10.0f + (20.0f - 10.0f) * (float)r * (1.0f / 2147483648.0f);
		EXPECT_EQ(random_float(10.0f, 20.0f), expected);
	}
	// rand's largest value converts to 2^31 as a float, so the upper bound
	// itself can come out.
	EXPECT_EQ((float)RAND_MAX * (1.0f / 2147483648.0f), 1.0f);
}

TEST(Abort, PrintsSourceFileLineAndMessage) {
	EXPECT_EXIT(mem_hunk_release((uint8_t *)mem_hunk_mark() + 1), testing::ExitedWithCode(1),
		"^Abort at \"src/mem\\.cpp\" line [0-9]+: Invalid mem reset\n$");
	EXPECT_EXIT(die("value %d of %s", 42, "x"), testing::ExitedWithCode(1),
		"^Abort at \"tests/utils_test\\.cpp\" line [0-9]+: value 42 of x\n$");
}

static void throwing_hook(const char *message) {
	throw std::string(message);
}

TEST(Abort, HookReceivesTheMessage) {
	die_set_hook(throwing_hook);
	std::string caught;
	try {
		die("hooked %d", 7);
	} catch (const std::string &m) {
		caught = m;
	}
	die_set_hook(nullptr);
	EXPECT_EQ(caught, "hooked 7");
}

TEST(Bytes, ReadersAndWritersAgreeOnByteOrder) {
	uint8_t b[4];
	put_u32_be(b, 0x11223344u);
	EXPECT_EQ(b[0], 0x11);
	EXPECT_EQ(b[3], 0x44);
	EXPECT_EQ(get_u32_be(b), 0x11223344u);
	EXPECT_EQ(get_u32_le(b), 0x44332211u);
	EXPECT_EQ(get_u16_be(b), 0x1122u);
	EXPECT_EQ(get_u16_le(b), 0x2211u);
	put_i16_le(b, -2);
	EXPECT_EQ(get_i16_le(b), -2);
	EXPECT_EQ(b[0], 0xfe);
	put_f32_be(b, 1.0f);
	EXPECT_EQ(b[0], 0x3f);
	EXPECT_EQ(b[1], 0x80);
	EXPECT_EQ(get_f32_be(b), 1.0f);
	put_f32_le(b, -2.0f);
	EXPECT_EQ(b[3], 0xc0);
	EXPECT_EQ(get_f32_le(b), -2.0f);
	put_i32_be(b, -1);
	EXPECT_EQ(get_i32_be(b), -1);
}
