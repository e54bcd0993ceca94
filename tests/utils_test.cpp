/*
 * Exercises file loading and storing, path resolving and joining, prefix matching, random numbers,
 * byte-order accessors and the abort path. Tests on real files share a fixture that gives each one
 * its own directory and fails it if a loaded buffer is left unfreed. Expected aborts go through
 * EXPECT_EXIT, which runs the call in a child process, so its exit code and stderr can be matched
 * while the parent's variables and memory stay as they were. Some tests write beside the program
 * itself and delete those files on their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <signal.h>
#include <stdlib.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <math.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include "mem.h"
#include "platform.h"
#include "port/dos.h"
#include "tests_common.h"
#include "writers/writers.h"
#include "utils.h"

namespace fs = std::filesystem;

// Repeatable test bytes, each taken modulo 256. The i >> 8 term keeps 256-byte blocks from
// repeating, so misplaced blocks show up: with seed 3, byte 0 is 3 and byte 256 is 3 + 1792 + 1 =
// 1796, stored as 4.
static std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
	std::vector<uint8_t> v(n);
	for (size_t i = 0; i < n; i++) {
		v[i] = (uint8_t)(seed + i * 7 + (i >> 8));
	}
	return v;
}

// The directory of this test program, as the system reports it.
static std::string program_dir() {
	// parent_path drops the trailing slash; it is put back because callers append file names
	// directly.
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
		// Runs after each test body, so every buffer a test loads must have gone through
		// mem_temp_free by then. Loads inside EXPECT_EXIT happen in the child and do not count
		// here.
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
	// The loaded buffer counts as one temporary object until it is freed, so the comparison below
	// copies its bytes out first.
	EXPECT_EQ(mem_temp_objects(), 1u);
	EXPECT_EQ(std::vector<uint8_t>(loaded, loaded + len), data);
	mem_temp_free(loaded);
}

// The old file is 9000 bytes and the new one 100: writing over the start without replacing the
// file would leave 8900 old bytes and fail the comparison. The entry count then shows that nothing
// but the target remains.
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
	// A length that is not zero to begin with, so that an untouched value can be told from one set
	// to 0.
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

	// Runs only in the death-test child, so the lowered limit and the ignored signal end with it.
	// SIGXFSZ must be ignored because its default action kills the process; ignored, the write
	// past 1024 bytes fails with an error and file_store can reach its own abort with exit code 1.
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
	// Comparing the whole list checks two things at once: the target still exists, and no partly
	// written temporary file stays behind.
	EXPECT_EQ(names, std::vector<std::string>{"save.dat"});
}

TEST_F(Files, ProgdirIsTheDirectoryOfTheRunningProgram) {
	char out[4096];
	dos_path_resolve("PROGDIR:korvane/x.cmp", out, sizeof(out));
	EXPECT_EQ(std::string(out), program_dir() + "korvane/x.cmp");
	EXPECT_EQ(program_dir(), std::string(KORVANE_BINARY_DIR) + "/tests/");
	// The volume is passed unresolved, so file_exists has to resolve PROGDIR: itself.
	EXPECT_EQ(file_exists("PROGDIR:utils_test"), 1);
	// No volume: relative to the current directory.
	dos_path_resolve("korvane/x.cmp", out, sizeof(out));
	EXPECT_STREQ(out, "korvane/x.cmp");
}

TEST_F(Files, ResolvedPathThatDoesNotFitAborts) {
	// 16 bytes hold 15 characters and the terminator: the 16-letter path must abort and the
	// 15-letter one just fits.
	char out[16];
	EXPECT_EXIT(dos_path_resolve("abcdefghijklmnop", out, sizeof(out)), testing::ExitedWithCode(1), "does not fit");
	dos_path_resolve("abcdefghijklmno", out, sizeof(out));
	EXPECT_STREQ(out, "abcdefghijklmno");
}

TEST_F(Files, UserFilesLiveInTheProgramDirectory) {
	// The file lands in the program's directory, which other runs of this program may share; the
	// process id keeps their names apart.
	std::string name = "utils_test_user_" + std::to_string(getpid()) + ".dat";
	std::string path = program_dir() + name;
	std::vector<uint8_t> data = pattern(1332, 2);

	// A missing user file is an ordinary case: null comes back and the length is set to 0,
	// replacing the 77. The asset loader differs on both points, as the next test shows.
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
	// The fixture removes only its own directory, so this file has to be deleted here.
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
	// With the file gone the asset loader ends the program, where the user-file loader returns
	// null. The message holds the path before PROGDIR: is resolved.
	EXPECT_EXIT(platform_load_asset_file(name.c_str(), &len), testing::ExitedWithCode(1),
		"Could not open file for reading: PROGDIR:" + name);
}

TEST_F(Files, PlatformPathBufferHolds71Characters) {
	// "PROGDIR:" is 8 characters.
	std::string fits(63, 'f');
	// With the volume name this makes 72 characters, one more than the 71 that fit beside the
	// terminator.
	std::string too_long(64, 'f');
	uint32_t len = 5;
	// No such user file exists, so the call only returns null and leaves the path it built in
	// platform_path_buffer for the checks below.
	EXPECT_EQ(platform_load_user_file(fits.c_str(), &len), nullptr);
	EXPECT_EQ(strlen(platform_path_buffer), 71u);
	EXPECT_EQ(std::string(platform_path_buffer), "PROGDIR:" + fits);

	EXPECT_EXIT(platform_load_user_file(too_long.c_str(), &len), testing::ExitedWithCode(1), "Path too long");
	EXPECT_EXIT(platform_load_asset_file(too_long.c_str(), &len), testing::ExitedWithCode(1), "Path too long");
	uint8_t byte = 0;
	EXPECT_EXIT(platform_save_user_file(too_long.c_str(), &byte, 1), testing::ExitedWithCode(1), "Path too long");
}

// A directory, FIFO or device in a file's place is no file to read: it is
// told apart without opening it for good, and reading it never blocks.
TEST_F(Files, NonRegularFilesAreUnreadableAndNeverBlock) {
	std::string fifo = dir + "fifo", folder = dir + "folder", missing = dir + "missing";
	// The FIFO has no writer, so a plain blocking open for reading would hang the test here.
	ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
	fs::create_directory(folder);
	bytes_write_file(dir + "file", pattern(10, 1));
	// The expected size also decides whether dos_fopen must succeed: 0 or more means it opens, so
	// the check relies on both FILE_SIZE constants being negative.
	struct {
		std::string path;
		int64_t size;
	} cases[] = {{fifo, FILE_SIZE_UNREADABLE}, {folder, FILE_SIZE_UNREADABLE}, {"/dev/zero", FILE_SIZE_UNREADABLE},
		{missing, FILE_SIZE_MISSING}, {dir + "file", 10}};
	for (const auto &c : cases) {
		EXPECT_EQ(file_size(c.path.c_str()), c.size) << c.path;
		FILE *f = dos_fopen(c.path.c_str(), "rb");
		EXPECT_EQ(f != NULL, c.size >= 0) << c.path;
		if (f) {
			fclose(f);
		}
	}
	EXPECT_EXIT(file_load(fifo.c_str(), nullptr), testing::ExitedWithCode(1), "Could not open file for reading: .*fifo");
	EXPECT_EXIT(file_load(folder.c_str(), nullptr), testing::ExitedWithCode(1), "Could not open file for reading: .*folder");
}

// A file larger than the memory left ends the program naming it, before
// any of it is taken.
TEST_F(Files, FileTooLargeForMemoryAbortsNamingIt) {
	std::string path = dir + "huge.vb";
	bytes_write_file(path, std::vector<uint8_t>(MEM_HUNK_BYTES, 1));
	uint32_t len = 0;
	EXPECT_EXIT(file_load(path.c_str(), &len), testing::ExitedWithCode(1), "File .*huge\\.vb of 16777216 bytes does not fit");
	// At most 4096 bytes stay free after this, and a file of exactly that size must still be
	// refused.
	void *taken = mem_hunk_alloc(MEM_HUNK_BYTES - 4096);
	bytes_write_file(path, std::vector<uint8_t>(4096, 1));
	EXPECT_EXIT(file_load(path.c_str(), &len), testing::ExitedWithCode(1), "File .*huge\\.vb of 4096 bytes does not fit");
	// Gives the block back, since later tests in this process use the same memory.
	mem_hunk_release(taken);
}

// Nothing planted at a temporary file's name is followed or reused: the
// store goes to a fresh file and only the target changes.
TEST_F(Files, PlantedLinksBesideTheTargetAreNotFollowed) {
	std::string victim = dir + "victim", target = dir + "save.dat";
	bytes_write_file(victim, pattern(40, 3));
	const char *suffixes[] = {".tmp", ".XXXXXX", ".000000"};
	for (const char *suffix : suffixes) {
		fs::create_symlink(victim, target + suffix);
	}
	fs::create_symlink(victim, target + ".tmp" + std::to_string(getpid()));
	// The temporary vector lives until the end of this statement, so its data pointer stays valid
	// throughout the call.
	file_store(target.c_str(), pattern(100, 9).data(), 100);
	EXPECT_EQ(test_read_file(target), pattern(100, 9));
	EXPECT_EQ(test_read_file(victim), pattern(40, 3));
	size_t files = 0;
	for (const auto &entry : fs::directory_iterator(dir)) {
		(void)entry;
		files++;
	}
	EXPECT_EQ(files, 2u + 4u); // victim, target and the four links
	struct stat st;
	ASSERT_EQ(stat(target.c_str(), &st), 0);
	// The mask can only be read by setting it, so it is set to 0 and put straight back. With a
	// mask of 022 the target must have mode 0644; a temporary file created as 0600 and merely
	// renamed would fail.
	mode_t mask = umask(0);
	umask(mask);
	EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

// Run inside a copy of this program in a deep directory (see below): the
// program's directory is that directory, however long its path.
TEST_F(Files, ProgdirOfADeepInstall) {
	const char *expected = getenv("KORVANE_EXPECT_PROGDIR");
	if (!expected) {
		GTEST_SKIP() << "run by InstallPathsOfAnyLength";
	}
	char out[8192];
	dos_path_resolve("PROGDIR:", out, sizeof(out));
	EXPECT_STREQ(out, expected);
}

TEST_F(Files, InstallPathsOfAnyLength) {
	std::string deep = dir;
	// Each folder name has 200 characters, below the usual limit of 255 for one name, while the
	// three together add 603 characters to the path.
	for (int i = 0; i < 3; i++) {
		deep += std::string(200, (char)('a' + i)) + "/";
	}
	fs::create_directories(deep);
	// A real copy is needed: /proc/self/exe resolves links, so a symbolic link would report the
	// directory of the first program.
	fs::copy_file("/proc/self/exe", deep + "utils_test");
	fs::permissions(deep + "utils_test", fs::perms::owner_all);
	// The change of directory makes the current directory differ from the program's, so one cannot
	// pass for the other. A skipped test also exits with 0, so the variable name must match the
	// one that ProgdirOfADeepInstall reads.
	std::string command = "cd " + dir + " && KORVANE_EXPECT_PROGDIR=" + deep + " " + deep +
		"utils_test --gtest_filter=Files.ProgdirOfADeepInstall >/dev/null 2>&1";
	EXPECT_EQ(system(command.c_str()), 0);
}

// The first part must bring its own ending, a slash for a directory or a colon for a volume, as
// nothing is put between the two.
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
	// 40 characters and this name come to PATH_JOIN_BYTES - 1, which leaves one byte for the
	// terminator.
	std::string fits(PATH_JOIN_BYTES - 1 - 40, 'n');
	EXPECT_EQ(strlen(path_join(dir.c_str(), fits.c_str())), (size_t)PATH_JOIN_BYTES - 1);
	std::string too_long = fits + "n";
	EXPECT_EXIT(path_join(dir.c_str(), too_long.c_str()), testing::ExitedWithCode(1), "Path too long");

	// "ab/cdef" is 7 characters and fills the 8 bytes with its terminator; one more letter must
	// abort.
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
	// A range of one value can only give its minimum, since the maximum is excluded.
	for (int i = 0; i < 1000; i++) {
		ASSERT_EQ(random_int(0, 1), 0);
	}
}

// Reseeding replays the same rand values, so each random_int call must use exactly one of them or
// the two sequences fall out of step. A draw of 57 gives 10 + 57 % 25 = 17.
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
	// Both start beyond the opposite end of the range, so the first draw replaces them.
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
		// The comparison is exact, so the rounding of this float expression matters. A draw of
		// 2^30 would give 10 + 10 * 0.5 = 15.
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
	// die reports the place it is written in, here this test file. The line number is matched as
	// any digits, so edits above do not break the test.
	EXPECT_EXIT(die("value %d of %s", 42, "x"), testing::ExitedWithCode(1),
		"^Abort at \"tests/utils_test\\.cpp\" line [0-9]+: value 42 of x\n$");
}

// Leaves die by an exception instead of an exit, so the caller goes on in the same process; the
// thrown string holds its own copy of the message.
static void throwing_hook(const char *message) {
	throw std::string(message);
}

// Output and the abort line share one pipe, the way a log file or a pager
// takes them: what was printed first comes first.
TEST(Abort, EarlierOutputComesFirstInAPipe) {
	int fds[2];
	ASSERT_EQ(pipe(fds), 0);
	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		dup2(fds[1], 1);
		dup2(fds[1], 2);
		close(fds[0]);
		// Full buffering holds the printed line back in memory. Unless it is flushed before the
		// abort line is written, the two arrive in the wrong order.
		setvbuf(stdout, NULL, _IOFBF, 4096);
		printf("Failed to load gamecontrollerdb.txt\n");
		die("the end");
	}
	// The parent's copy of the write end must be closed, or read never reports the end and the
	// loop below hangs.
	close(fds[1]);
	std::string out;
	char buf[1024];
	ssize_t n;
	// Reads to the end before waiting, so the child cannot block on a full pipe.
	while ((n = read(fds[0], buf, sizeof(buf))) > 0) {
		out.append(buf, (size_t)n);
	}
	close(fds[0]);
	int status = 0;
	waitpid(child, &status, 0);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
	EXPECT_EQ(out.find("Failed to load gamecontrollerdb.txt\nAbort at"), 0u) << out;
}

// An abort from work that exit itself runs ends the program at once.
TEST(Abort, AbortDuringExitEndsOnce) {
	EXPECT_EXIT(
		{
			atexit([] { die("second"); });
			die("first");
		},
		testing::ExitedWithCode(1), "^Abort at [^\n]*: first\nAbort at [^\n]*: second\n$");
}

TEST(Random, SeedFromTheClockIsReducedWithoutOverflow) {
	// The seed is the time in hundredths of a second modulo 2^32: 1.5 gives 150, and 42949672.96
	// gives exactly 2^32, hence 0. Negative, infinite and NaN times give 0.
	struct {
		double seconds;
		unsigned int seed;
	} cases[] = {
		{0.0, 0u},
		{1.5, 150u},
		{42949672.95, 4294967295u},
		{42949672.96, 0u},            // 497 days: wraps instead of overflowing
		{42949672.96 * 3 + 12.34, 1234u},
		{1e12, (unsigned int)fmod(1e14, 4294967296.0)},
		{-1.0, 0u},
	};
	for (const auto &c : cases) {
		EXPECT_EQ(random_seed_from_clock(c.seconds), c.seed) << c.seconds;
	}
	EXPECT_EQ(random_seed_from_clock(NAN), 0u);
	EXPECT_EQ(random_seed_from_clock(INFINITY), 0u);
}

TEST(Abort, HookReceivesTheMessage) {
	die_set_hook(throwing_hook);
	std::string caught;
	try {
		die("hooked %d", 7);
	} catch (const std::string &m) {
		caught = m;
	}
	// The hook is shared by the whole process: left set, it would make a later die throw instead
	// of exit.
	die_set_hook(nullptr);
	EXPECT_EQ(caught, "hooked 7");
}

// Single bytes are checked beside the round trips, because a writer and reader with the same wrong
// order would still agree with each other.
TEST(Bytes, ReadersAndWritersAgreeOnByteOrder) {
	uint8_t b[4];
	put_u32_be(b, 0x11223344u);
	EXPECT_EQ(b[0], 0x11);
	EXPECT_EQ(b[3], 0x44);
	EXPECT_EQ(get_u32_be(b), 0x11223344u);
	EXPECT_EQ(get_u32_le(b), 0x44332211u);
	EXPECT_EQ(get_u16_be(b), 0x1122u);
	EXPECT_EQ(get_u16_le(b), 0x2211u);
	// -2 is 0xfffe in 16 bits, so the low byte 0xfe comes first.
	put_i16_le(b, -2);
	EXPECT_EQ(get_i16_le(b), -2);
	EXPECT_EQ(b[0], 0xfe);
	// 1.0f is 0x3f800000 and -2.0f is 0xc0000000; the high byte lands in b[0] big-endian and in
	// b[3] little-endian.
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
