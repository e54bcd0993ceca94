// The GL wrapper's preference file, per-setting files and environment, in a
// temporary configuration directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "port/gles/gl4es.h"
#include "tests_common.h"
#include "wrapper/cfg.h"
#include "wrapper/env.h"

namespace {

// The file's settings in order: key, comment, built-in value.
struct file_entry_t {
	// Not unique: nostereo stands in the table twice, under two comments.
	const char *key;
	const char *comment;
	int value;
};

// Holds 78 rows for 75 members of options, because sound, soundbuffer and the second nostereo
// share the members of inputrate, buffer and the first nostereo. The row order is the order of the
// written file, so moving a row changes the expected text.
const file_entry_t FILE_ORDER[] = {
	{"bpp", "Select Bpp", 1}, {"fullscreen", "enable Fullscreen", 0},
	{"joystick", "enable joystick support", 0}, {"lister", "activated listmode screen requester", 0},
	{"vsync", "disable interleave", 0}, {"inputrate", "Sound inputrate", 1}, {"buffer", "Sound buffer", 0},
	{"fps", "show fps", 0}, {"player1joy", "player1 joypad", 0}, {"player2joy", "player2 joypad", 0},
	{"nostereo", "no stereo", 0},
	{"pngminifying", "PNG image minifying", 5}, {"pngmagnification", "PNG image magnification", 1},
	{"jpegminifying", "JPEG image minifying", 5}, {"jpegmagnification", "JPEG image magnification", 1},
	{"bmpminifying", "BMP image minifying", 5}, {"bmpmagnification", "BMP image magnification", 1},
	{"tgaminifying", "TGA image minifying", 5}, {"tgamagnification", "TGA image magnification", 1},
	{"pngbuffer", "Enable PNG image buffer", 1}, {"jpegbuffer", "Enable JPEG image buffer", 1},
	{"bmpbuffer", "Enable BMP image buffer", 1}, {"tgabuffer", "Enable TGA image buffer", 1},
	{"pngdebug", "Enable PNG image debug", 0}, {"jpegdebug", "Enable JPEG image debug", 0},
	{"bmpdebug", "Enable BMP image debug", 0}, {"tgadebug", "Enable TGA image debug", 0},
	{"egldebug", "Enable EGL library debug", 0}, {"gludebug", "Enable GLU library debug", 0},
	{"keysdebug", "Enable KEYS events debug", 0}, {"benchmark", "Enable BenchMark mode on EGL GLUes", 0},
	{"sound", "AHI inputrate option", 1}, {"soundbuffer", "AHI soundbuffer option", 0},
	{"envyht", "AHI patch ENVY24HT option", 0}, {"nostereo", "AHI nostereo option", 0},
	{"audiodebug", "AUDIO AHI debug option", 0}, {"ahirequest", "AHI request option", 0},
	{"j1buttonx", "j1buttonx", 2}, {"j1buttona", "j1buttona", 0}, {"j1buttonb", "j1buttonb", 1},
	{"j1buttony", "j1buttony", 3}, {"j1buttonl", "j1buttonl", 5}, {"j1buttonr", "j1buttonr", 6},
	{"j1buttonstart", "j1buttonstart", 4},
	{"j2buttonx", "j2buttonx", 2}, {"j2buttona", "j2buttona", 0}, {"j2buttonb", "j2buttonb", 1},
	{"j2buttony", "j2buttony", 3}, {"j2buttonl", "j2buttonl", 5}, {"j2buttonr", "j2buttonr", 6},
	{"j2buttonstart", "j2buttonstart", 4},
	{"LIBGL_ALPHAHACK", "LIBGL_ALPHAHACK", 0}, {"LIBGL_BLITFB0", "LIBGL_BLITFB0", 0},
	{"LIBGL_ES", "LIBGL_ES", 1}, {"LIBGL_FB", "LIBGL_FB", 0},
	{"LIBGL_BLITFULLSCREEN", "LIBGL_BLITFULLSCREEN", 1}, {"LIBGL_FORCENPOT", "LIBGL_FORCENPOT", 1},
	{"LIBGL_FPS", "LIBGL_FPS", 0}, {"LIBGL_GL", "LIBGL_GL", 0},
	{"LIBGL_LOGSHADERERROR", "LIBGL_LOGSHADERERROR", 0}, {"LIBGL_MIPMAP", "LIBGL_MIPMAP", 1},
	{"LIBGL_NODOWNSAMPLING", "LIBGL_NODOWNSAMPLING", 1}, {"LIBGL_NOLUMALPHA", "LIBGL_NOLUMALPHA", 1},
	{"LIBGL_NOVAOCACHE", "LIBGL_NOVAOCACHE", 1}, {"LIBGL_RECYCLEFBO", "LIBGL_RECYCLEFBO", 0},
	{"LIBGL_SILENTSTUB", "LIBGL_SILENTSTUB", 1}, {"LIBGL_STACKTRACE", "LIBGL_STACKTRACE", 1},
	{"LIBGL_TEXCOPY", "LIBGL_TEXCOPY", 0}, {"LIBGL_FBOFORCETEX", "LIBGL_FBOFORCETEX", 1},
	{"LIBGL_VABGRA", "LIBGL_VABGRA", 1}, {"LIBGL_VSYNC", "LIBGL_VSYNC", 0},
	{"LIBGL_BLENDCOLOR", "LIBGL_BLENDCOLOR", 1}, {"LIBGL_BLENDHACK", "LIBGL_BLENDHACK", 0},
	{"LIBGL_NOBANNER", "LIBGL_NOBANNER", 1}, {"LIBGL_NOHIGHP", "LIBGL_NOHIGHP", 0},
	{"LIBGL_NOPSA", "LIBGL_NOPSA", 1}, {"LIBGL_USEVBO", "LIBGL_USEVBO", 0},
	{"LIBGL_NOARBPROGRAM", "LIBGL_NOARBPROGRAM", 0},
};

// The translation layer's settings in the order of set-up and shutdown,
// with the layer's live value and the environment value for a member of 0
// and of 1 (LIBGL_FB: the file's values; the variable is one less).
struct libgl_t {
	const char *name;
	// A pointer to member, so one loop over the table can check any field of gl4es_settings.
	int gl4es_settings_t::*live;
	// The built-in value of the options member, 0 or 1, which picks value0 or value1 as the
	// default text.
	int fallback;
	const char *value0;
	const char *value1;
};

// Has the same 27 names as the LIBGL_ rows of FILE_ORDER, but LIBGL_BLITFB0 comes last here and
// second there. Trace checks depend on which of the two orders a call follows.
const libgl_t ORDER_A[] = {
	{"LIBGL_ALPHAHACK", &gl4es_settings_t::alphahack, 0, "0", "1"},
	{"LIBGL_ES", &gl4es_settings_t::es, 1, "1", "2"},
	{"LIBGL_FB", &gl4es_settings_t::fb, 0, "2", "3"},
	{"LIBGL_BLITFULLSCREEN", &gl4es_settings_t::blitfullscreen, 1, "0", "1"},
	{"LIBGL_FORCENPOT", &gl4es_settings_t::forcenpot, 1, "0", "1"},
	{"LIBGL_FPS", &gl4es_settings_t::fps, 0, "0", "1"},
	{"LIBGL_GL", &gl4es_settings_t::gl, 0, "20", "21"},
	{"LIBGL_LOGSHADERERROR", &gl4es_settings_t::logshadererror, 0, "0", "1"},
	{"LIBGL_MIPMAP", &gl4es_settings_t::mipmap, 1, "1", "3"},
	{"LIBGL_NODOWNSAMPLING", &gl4es_settings_t::nodownsampling, 1, "0", "1"},
	{"LIBGL_NOLUMALPHA", &gl4es_settings_t::nolumalpha, 1, "0", "1"},
	{"LIBGL_NOVAOCACHE", &gl4es_settings_t::novaocache, 1, "0", "1"},
	{"LIBGL_RECYCLEFBO", &gl4es_settings_t::recyclefbo, 0, "0", "1"},
	{"LIBGL_SILENTSTUB", &gl4es_settings_t::silentstub, 1, "0", "1"},
	{"LIBGL_STACKTRACE", &gl4es_settings_t::stacktrace, 1, "0", "1"},
	{"LIBGL_TEXCOPY", &gl4es_settings_t::texcopy, 0, "0", "1"},
	{"LIBGL_FBOFORCETEX", &gl4es_settings_t::fboforcetex, 1, "0", "1"},
	{"LIBGL_VABGRA", &gl4es_settings_t::vabgra, 1, "0", "1"},
	{"LIBGL_VSYNC", &gl4es_settings_t::vsync, 0, "0", "1"},
	{"LIBGL_BLENDCOLOR", &gl4es_settings_t::blendcolor, 1, "0", "1"},
	{"LIBGL_BLENDHACK", &gl4es_settings_t::blendhack, 0, "0", "1"},
	{"LIBGL_NOBANNER", &gl4es_settings_t::nobanner, 1, "0", "1"},
	{"LIBGL_NOHIGHP", &gl4es_settings_t::nohighp, 0, "0", "1"},
	{"LIBGL_NOPSA", &gl4es_settings_t::nopsa, 1, "0", "1"},
	{"LIBGL_USEVBO", &gl4es_settings_t::usevbo, 0, "1", "2"},
	{"LIBGL_NOARBPROGRAM", &gl4es_settings_t::noarbprogram, 0, "0", "1"},
	{"LIBGL_BLITFB0", &gl4es_settings_t::blitfb0, 0, "0", "1"},
};

// Turns the built-in member value into the text expected in the setting's file: LIBGL_MIPMAP has
// fallback 1 and gives "3", LIBGL_GL has fallback 0 and gives "20".
const char *default_value(const libgl_t &s) {
	return s.fallback == 1 ? s.value1 : s.value0;
}

// Returns a reference into ORDER_A itself, not a copy, so callers may compare addresses to tell
// rows apart. An unknown name is a mistake in the test and ends the process.
const libgl_t &libgl(const char *name) {
	for (const libgl_t &s : ORDER_A) {
		if (strcmp(s.name, name) == 0) {
			return s;
		}
	}
	abort();
}

// Picks the LIBGL_ names out of FILE_ORDER. The first run sets variables in this order, while
// later loads and the shutdown follow ORDER_A.
std::vector<std::string> first_run_order() {
	std::vector<std::string> names;
	for (const file_entry_t &e : FILE_ORDER) {
		if (strncmp(e.key, "LIBGL_", 6) == 0) {
			names.push_back(e.key);
		}
	}
	return names;
}

// Makes the parent directories first, since an output stream does not create them, and replaces
// what the file held.
void write_text(const std::string &path, const std::string &text) {
	std::filesystem::create_directories(std::filesystem::path(path).parent_path());
	std::ofstream(path, std::ios::binary) << text;
}

// Puts a readable text in place of null, so that an unset variable can go through the string
// comparisons and differs from an empty one.
const char *env(const char *name) {
	const char *v = getenv(name);
	return v ? v : "(unset)";
}

// Gives each test a configuration directory named after it and resets the process-wide state that
// the wrapper works on. The options structure is not reset here, because loading the file puts the
// defaults back before it applies any line.
class WrapperPrefs : public testing::Test {
protected:
	void SetUp() override {
		config = test_temp_dir(testing::UnitTest::GetInstance()->current_test_info()->name());
		setenv("XDG_CONFIG_HOME", config.c_str(), 1);
		dir = config + "Dunmarch/";
		cfg = dir + "dunmarch.cfg";
		// Environment variables outlive a test in the same process, so what an earlier test left
		// set would hide a missing setenv.
		for (const libgl_t &s : ORDER_A) {
			unsetenv(s.name);
		}
		wrapper_trace = 0;
		gl4es_settings = {};
		// Makes the next initialyzeENV_gl4es the first of a pair: that call loads the file and
		// reports the options, and the following one applies them to the variables and live
		// settings and leaves the flag at 0.
		gl4es_startup_flag = 1;
	}
	void TearDown() override {
		// After a failure the directory stays, so its files can be looked at.
		if (!HasFailure()) {
			std::filesystem::remove_all(config);
		}
	}

	// Loads a file that holds only these lines.
	void load(const std::string &text) {
		// The file exists before the load, so this is never a first run and no setting file or
		// variable is made by it.
		write_text(cfg, text);
		load_cfg_egl();
	}

	// Runs the call with standard output captured and returns its lines. Something is printed only
	// when wrapper_trace is on, either set by the test or through egldebug in the file.
	std::vector<std::string> traced(void (*call)(void)) {
		testing::internal::CaptureStdout();
		call();
		return test_split_lines(testing::internal::GetCapturedStdout());
	}

	std::string config, dir, cfg;
};

// Builds the text that a first run must write: a title and a blank line, a comment and a value
// line for each row, and a blank line at the end. That is 2 + 2 * 78 + 1 = 159 lines.
std::string golden_file() {
	std::string text = "# DUNMARCH library GUI OPTIONS\n\n";
	for (const file_entry_t &e : FILE_ORDER) {
		text += std::string("# ") + e.comment + "\n" + e.key + " " + std::to_string(e.value) + "\n";
	}
	return text + "\n";
}

TEST_F(WrapperPrefs, FirstRunWritesTheFileEveryPerSettingFileAndTheEnvironment) {
	load_cfg_egl();

	std::string text = test_read_text(cfg);
	EXPECT_EQ(text, golden_file());
	EXPECT_EQ(test_split_lines(text).size(), 159u);
	for (const libgl_t &s : ORDER_A) {
		EXPECT_EQ(test_read_text(dir + s.name), std::string(default_value(s)) + "\n") << s.name;
		EXPECT_STREQ(env(s.name), default_value(s)) << s.name;
	}
	EXPECT_EQ(test_read_text(dir + "LIBGL_FB"), "2\n");
	EXPECT_EQ(test_read_text(dir + "LIBGL_GL"), "20\n");
	// LIBGL_ES and LIBGL_MIPMAP are on (1) by default: their files hold the
	// values of a member of 1.
	EXPECT_EQ(test_read_text(dir + "LIBGL_ES"), "2\n");
	EXPECT_EQ(test_read_text(dir + "LIBGL_MIPMAP"), "3\n");
	EXPECT_EQ(test_read_text(dir + "LIBGL_USEVBO"), "1\n");
	// The 27 setting files and dunmarch.cfg itself. A temporary file left behind would raise the
	// count.
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 28);
}

TEST_F(WrapperPrefs, FirstRunSetsTheEnvironmentInFileOrder) {
	// Set by hand because egldebug is 0 by default and no file exists yet that could turn the
	// trace on.
	wrapper_trace = 1;
	std::vector<std::string> lines = traced(load_cfg_egl);

	std::vector<std::string> expected = {
		"-------- enter on load_cfg_egl --------",
		"-------- enter on write_cfg_egl --------",
	};
	for (const std::string &name : first_run_order()) {
		expected.push_back("setenv " + name + " " + default_value(libgl(name.c_str())));
	}
	EXPECT_EQ(lines, expected);
	// Index 3 is the second setting after the two heading lines. It pins LIBGL_BLITFB0 to its
	// place in the file, not to its last place in ORDER_A.
	EXPECT_EQ(expected[3], "setenv LIBGL_BLITFB0 0");
}

TEST_F(WrapperPrefs, SecondLoadReadsTheFileBackWithoutRewritingIt) {
	load_cfg_egl();
	std::string text = test_read_text(cfg);
	// The added line both shows that the file is read, as the default of bpp is 1, and would
	// vanish if the load wrote the file anew.
	write_text(cfg, text + "bpp 4\n");
	// With the file and its variable taken away, the second load must leave both missing: only a
	// first run makes them.
	std::filesystem::remove(dir + "LIBGL_GL");
	unsetenv("LIBGL_GL");

	load_cfg_egl();

	EXPECT_EQ(options.bpp, 4);
	EXPECT_EQ(test_read_text(cfg), text + "bpp 4\n");
	EXPECT_FALSE(std::filesystem::exists(dir + "LIBGL_GL"));
	EXPECT_STREQ(env("LIBGL_GL"), "(unset)");
}

TEST_F(WrapperPrefs, DefaultsOfEveryMember) {
	load("");
	// Reads the structure as 75 consecutive int32_t values, so this test also fixes the member
	// order. That order is not the file's: the LIBGL_ members follow ORDER_A, and the fourteen
	// joystick buttons come last. Adding or moving a member means changing this list and the other
	// loops over 75.
	const int32_t *members = (const int32_t *)&options;
	const int32_t expected[75] = {
		1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 5, 1, 5, 1, 5, 1, 5, 1, 1, 1, 1, 1, 0, 0, 0, 0,
		0, 0, 0, 0, 0, 0, 0,
		0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0,
		2, 0, 1, 3, 5, 6, 4, 2, 0, 1, 3, 5, 6, 4,
	};
	for (int i = 0; i < 75; i++) {
		EXPECT_EQ(members[i], expected[i]) << "member " << i;
	}
	// An existing file, even an empty one, is no first run.
	EXPECT_FALSE(std::filesystem::exists(dir + "LIBGL_GL"));
	EXPECT_STREQ(env("LIBGL_GL"), "(unset)");
}

struct line_case_t {
	const char *text;
	int32_t options_t::*member;
	int32_t expected;
};

TEST_F(WrapperPrefs, FileLines) {
	// Puts the setting 254 characters into one comment line. The line must count as a comment to
	// its end, however it is read, so bpp stays 1.
	const std::string long_comment = "#" + std::string(253, ' ') + " bpp 7\n";
	const std::string long_key = std::string(200, 'k') + " 5\n";
	// An unknown key of 127 characters must not swallow the line after it, so bpp becomes 8.
	const std::string key_127 = std::string(127, 'k') + " 5\nbpp 8\n";
	// Rules these cases fix: keys are case-sensitive, leading blanks and tabs are accepted, and a
	// value must stand on its key's line. A later line wins, so 2 and then 3 gives 3. Text that is
	// no number changes nothing and does not take over the number of the line before, and
	// 2147483648, one past the int32_t maximum, leaves the default. The last line needs no line
	// end.
	const line_case_t cases[] = {
		{"LIBGL_GL 1\n", &options_t::LIBGL_GL, 1},
		{"libgl_gl 1\n", &options_t::LIBGL_GL, 0},
		{"inputrate 1\nsound 0\n", &options_t::inputrate, 0},
		{"soundbuffer 7\n", &options_t::buffer, 7},
		{"nostereo 3\n", &options_t::nostereo, 3},
		{"# Select Bpp\n", &options_t::bpp, 1},
		{"bpp 4\n# 9\n", &options_t::bpp, 4},
		{"LIBGL_GL 9\nbpp abc\n", &options_t::bpp, 1},
		{"bpp abc\n", &options_t::bpp, 1},
		{"bpp 2\nbpp 3\n", &options_t::bpp, 3},
		{"bpp 3\r\n", &options_t::bpp, 3},
		{"  bpp\t6\n", &options_t::bpp, 6},
		{"bpp -2147483648\n", &options_t::bpp, INT32_MIN},
		{"bpp 2147483647", &options_t::bpp, INT32_MAX},
		{"bpp 2147483648\n", &options_t::bpp, 1},
		{"bpp 4294967297\n", &options_t::bpp, 1},
		{"bpp\n5\n", &options_t::bpp, 1},
		{"nosuchkey 3\nLIBGL_FPS 1\n", &options_t::LIBGL_FPS, 1},
		{long_comment.c_str(), &options_t::bpp, 1},
		{long_key.c_str(), &options_t::bpp, 1},
		{key_127.c_str(), &options_t::bpp, 8},
	};
	for (const line_case_t &c : cases) {
		// Each load starts from the defaults again, so no case sees the values of the one before.
		load(c.text);
		EXPECT_EQ(options.*c.member, c.expected) << "file: " << c.text;
	}
}

TEST_F(WrapperPrefs, WrittenFileReadsBackEveryMember) {
	// The fixed seed repeats the same values on each run with the same C library.
	srand(7);
	int32_t *members = (int32_t *)&options;
	int32_t written[75];
	for (int i = 0; i < 75; i++) {
		// Subtracting half the range gives negative values as well as positive ones.
		written[i] = (int32_t)(rand() - RAND_MAX / 2);
		members[i] = written[i];
	}
	// write_cfg_egl is called directly here, without the load that would otherwise make the
	// directory.
	std::filesystem::create_directories(dir);
	write_cfg_egl();
	// Wipes the values in memory, so that what is compared below must have come from the file.
	// Members with two keys survive because both lines carry the same value.
	memset(&options, 0, sizeof(options));

	load_cfg_egl();

	for (int i = 0; i < 75; i++) {
		EXPECT_EQ(members[i], written[i]) << "member " << i;
	}
}

TEST_F(WrapperPrefs, EnvironmentValues) {
	struct value_case_t {
		const char *name;
		int32_t member;
		const char *value; // null: no file, no variable
	};
	// For most settings only a member of exactly 1 counts as on, and other numbers give the text
	// for 0: LIBGL_GL 2 gives "20" and LIBGL_ES 5 gives "1". LIBGL_USEVBO differs: 0, 1 and 2 give
	// the member plus one, and anything outside that range gives null.
	const value_case_t cases[] = {
		{"LIBGL_ES", 1, "2"}, {"LIBGL_ES", 0, "1"}, {"LIBGL_ES", 5, "1"},
		{"LIBGL_FB", 1, "3"}, {"LIBGL_FB", 0, "2"},
		{"LIBGL_GL", 1, "21"}, {"LIBGL_GL", 0, "20"}, {"LIBGL_GL", 2, "20"},
		{"LIBGL_MIPMAP", 1, "3"}, {"LIBGL_MIPMAP", 0, "1"},
		{"LIBGL_USEVBO", -1, nullptr}, {"LIBGL_USEVBO", 0, "1"}, {"LIBGL_USEVBO", 1, "2"},
		{"LIBGL_USEVBO", 2, "3"}, {"LIBGL_USEVBO", 3, nullptr}, {"LIBGL_USEVBO", 5, nullptr},
		{"LIBGL_NOPSA", 1, "1"}, {"LIBGL_NOPSA", 0, "0"}, {"LIBGL_NOPSA", 2, "0"},
		{"LIBGL_BLITFB0", 1, "1"}, {"LIBGL_ALPHAHACK", -1, "0"},
	};
	for (const value_case_t &c : cases) {
		const cfg_libgl_t *setting = nullptr;
		for (const cfg_libgl_t &s : cfg_libgl) {
			if (strcmp(s.name, c.name) == 0) {
				setting = &s;
			}
		}
		// Must hold before the member is written through the pointer found above.
		ASSERT_NE(setting, nullptr) << c.name;
		*setting->member = c.member;
		const char *value = cfg_env_value(setting);
		if (c.value) {
			EXPECT_STREQ(value, c.value) << c.name << " " << c.member;
		} else {
			EXPECT_EQ(value, nullptr) << c.name << " " << c.member;
		}
	}
}

TEST_F(WrapperPrefs, UnwritableDirectoryIsSkipped) {
	// A regular file stands where the configuration directory should be, so no directory can be
	// made below it. The defaults and variables must be set all the same, and the file must keep
	// its text.
	write_text(config + "file", "not a directory\n");
	setenv("XDG_CONFIG_HOME", (config + "file").c_str(), 1);

	load_cfg_egl();

	EXPECT_EQ(options.bpp, 1);
	EXPECT_EQ(options.LIBGL_ES, 1);
	EXPECT_STREQ(env("LIBGL_GL"), "20");
	EXPECT_EQ(test_read_text(config + "file"), "not a directory\n");
}

// One per-setting file that cannot be written costs only that file: the
// variable is still set and the files after it are still written.
TEST_F(WrapperPrefs, UnwritableSettingFileIsSkipped) {
	// A directory with the setting's name makes writing that one file impossible, even for a user
	// who may write anywhere.
	std::filesystem::create_directories(dir + "LIBGL_GL");

	load_cfg_egl();

	EXPECT_EQ(test_read_text(cfg), golden_file());
	EXPECT_TRUE(std::filesystem::is_directory(dir + "LIBGL_GL"));
	EXPECT_STREQ(env("LIBGL_GL"), "20");
	for (const libgl_t &s : ORDER_A) {
		if (strcmp(s.name, "LIBGL_GL") != 0) {
			EXPECT_EQ(test_read_text(dir + s.name), std::string(default_value(s)) + "\n") << s.name;
		}
	}

	wrapper_trace = 1;
	// The first call of the pair only loads and reports. The second one, captured below, sets the
	// variables and the live settings.
	initialyzeENV_gl4es();
	std::vector<std::string> second = traced(initialyzeENV_gl4es);
	EXPECT_EQ(std::count(second.begin(), second.end(), "setenv LIBGL_GL 20"), 1);
	EXPECT_EQ(second.back(), "-------- initialyzeENV_gl4es is initialyzed now!! --------");
	EXPECT_EQ(gl4es_settings.gl, 20);
	EXPECT_EQ(gl4es_settings.mipmap, 3); // the setting after it
	EXPECT_TRUE(std::filesystem::is_directory(dir + "LIBGL_GL"));
}

TEST_F(WrapperPrefs, FreshAccountGetsItsConfigurationDirectory) {
	// Without XDG_CONFIG_HOME the path is built from HOME plus .config, which does not exist yet
	// and has to be made too.
	unsetenv("XDG_CONFIG_HOME");
	setenv("HOME", config.c_str(), 1);

	load_cfg_egl();

	EXPECT_EQ(test_read_text(config + ".config/Dunmarch/dunmarch.cfg"), golden_file());
	EXPECT_EQ(test_read_text(config + ".config/Dunmarch/LIBGL_GL"), "20\n");
}

// Files that are not regular files in the preference file's place count as
// no file: the first run writes a regular file over them, and nothing
// waits or reads for ever.
TEST_F(WrapperPrefs, DeviceOrFifoInPlaceOfTheFileIsAFirstRun) {
	// Kind 0 is a link to a device that never ends, kind 1 a FIFO with no writer, where a plain
	// open for reading would block, and kind 2 a directory.
	for (int kind = 0; kind < 3; kind++) {
		std::filesystem::remove_all(dir);
		std::filesystem::create_directories(dir);
		if (kind == 0) {
			std::filesystem::create_symlink("/dev/zero", cfg);
		} else if (kind == 1) {
			ASSERT_EQ(mkfifo(cfg.c_str(), 0644), 0);
		} else {
			std::filesystem::create_directory(cfg);
		}
		load_cfg_egl();
		EXPECT_EQ(options.bpp, 1) << kind;
		// A directory cannot be replaced by a regular file, so for kind 2 only the defaults and
		// the setting files are checked.
		if (kind < 2) {
			// symlink_status does not follow links, so for kind 0 this holds only if the link
			// itself was replaced and not written through.
			EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(cfg))) << kind;
			EXPECT_EQ(test_read_text(cfg), golden_file()) << kind;
		}
		EXPECT_EQ(test_read_text(dir + "LIBGL_GL"), "20\n") << kind;
	}
}

// The file is read up to a bound: what lies past it is not taken.
TEST_F(WrapperPrefs, FileIsReadUpToItsBound) {
	// The run of # alone is as long as the bound, so the fps line lies past it whatever the
	// bound's value is.
	load("bpp 3\n" + std::string(CFG_FILE_BYTES_MAX, '#') + "\nfps 1\n");
	EXPECT_EQ(options.bpp, 3);
	EXPECT_EQ(options.fps, 0);
}

// Runs in the child process of a death test, because the lowered limit and the ignored signal
// would otherwise stay in force for the tests after it.
void write_under_a_limit(void) {
	// The default action of SIGXFSZ ends the process. Ignored, the write fails with an error
	// instead, which is the case under test.
	signal(SIGXFSZ, SIG_IGN);
	struct rlimit limit;
	limit.rlim_cur = limit.rlim_max = 100;
	setrlimit(RLIMIT_FSIZE, &limit);
	options.bpp = 7;
	write_cfg_egl();
	// Ordinary setting values are a few bytes and fit under the limit, so a long text is passed to
	// have this write cut short too.
	cfg_write_setting_file(&cfg_libgl[0], "a value longer than one hundred bytes.........................................................");
	// Ending with code 0 shows that both failed writes returned normally. A plain return would
	// fail the death test.
	exit(0);
}

// A write limit (or a full disk) cuts the write short: the old file stays
// whole and no temporary file is left behind.
TEST_F(WrapperPrefs, CutShortWritesLeaveTheOldFilesWhole) {
	load_cfg_egl();
	const std::string before = test_read_text(cfg);
	EXPECT_EXIT(write_under_a_limit(), testing::ExitedWithCode(0), "");
	EXPECT_EQ(test_read_text(cfg), before);
	EXPECT_EQ(test_read_text(dir + cfg_libgl[0].name), "0\n");
	for (const auto &entry : std::filesystem::directory_iterator(dir)) {
		std::string name = entry.path().filename().string();
		// Setting names hold no dot, so any other name with a dot would be a leftover temporary
		// file.
		EXPECT_TRUE(name == "dunmarch.cfg" || name.find('.') == std::string::npos) << name;
	}
}

TEST_F(WrapperPrefs, ConfigurationDirectoryIsMadeWithItsParents) {
	std::string deep = config + "a/b/c";
	setenv("XDG_CONFIG_HOME", deep.c_str(), 1);
	load_cfg_egl();
	EXPECT_EQ(test_read_text(deep + "/Dunmarch/dunmarch.cfg"), golden_file());
	EXPECT_EQ(test_read_text(deep + "/Dunmarch/LIBGL_GL"), "20\n");
}

// An abort during the layer's start-up (here: a configuration path that
// cannot fit) ends the program once: the shutdown, run by exit, has
// nothing to undo and does no file work of its own.
TEST_F(WrapperPrefs, AbortDuringStartupEndsTheProgramOnce) {
	std::string long_dir = "/" + std::string(5000, 'x');
	int pipe_fds[2];
	ASSERT_EQ(pipe(pipe_fds), 0);
	// The start-up is expected to end its process, so it runs in a child whose output and exit
	// code the parent can examine.
	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		// Both output streams go into the pipe, so the messages are counted whichever stream they
		// use.
		dup2(pipe_fds[1], 1);
		dup2(pipe_fds[1], 2);
		close(pipe_fds[0]);
		setenv("XDG_CONFIG_HOME", long_dir.c_str(), 1);
		// Registered before the start-up, so that the exit made by the abort runs the shutdown as
		// well. A second abort from there would show up in the count.
		atexit(gl4es_shutdown);
		gl4es_startup();
		// Reached only if the start-up returns. Code 0 then fails the check for 1.
		exit(0);
	}
	// The parent must close its own writing end, or the read loop would never see the end of the
	// pipe.
	close(pipe_fds[1]);
	std::string out;
	char buf[4096];
	ssize_t n;
	// Reads to the end before waiting for the child. The other way round, a child blocked on a
	// full pipe would never exit.
	while ((n = read(pipe_fds[0], buf, sizeof(buf))) > 0) {
		out.append(buf, (size_t)n);
	}
	close(pipe_fds[0]);
	int status = 0;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	ASSERT_TRUE(WIFEXITED(status)) << out;
	EXPECT_EQ(WEXITSTATUS(status), 1) << out;
	EXPECT_NE(out.find("Configuration directory does not fit"), std::string::npos) << out;
	size_t aborts = 0;
	for (size_t at = out.find("Abort at"); at != std::string::npos; at = out.find("Abort at", at + 1)) {
		aborts++;
	}
	EXPECT_EQ(aborts, 1u) << out;
}

// initialyzeENV_gl4es and shutdownENV_gl4es.

void apply(void) {
	// Two calls make one full start: the first loads the file, the second carries its values to
	// the setting files, variables and live settings. The even number also brings the startup flag
	// back to the same state, so apply can be repeated.
	initialyzeENV_gl4es();
	initialyzeENV_gl4es();
}

TEST_F(WrapperPrefs, SecondCallWithDefaults) {
	load_cfg_egl(); // the first run, as at the first start
	gl4es_settings.fbo = 0;
	apply();

	for (const libgl_t &s : ORDER_A) {
		EXPECT_EQ(test_read_text(dir + s.name), std::string(default_value(s)) + "\n") << s.name;
		// LIBGL_FB is checked apart because its variable is one less than its file: a member of 0
		// gives "2" in the file and "1" in the variable.
		if (strcmp(s.name, "LIBGL_FB") != 0) {
			EXPECT_STREQ(env(s.name), default_value(s)) << s.name;
			EXPECT_EQ(gl4es_settings.*s.live, atoi(default_value(s))) << s.name;
		}
	}
	EXPECT_EQ(test_read_text(dir + "LIBGL_FB"), "2\n");
	EXPECT_STREQ(env("LIBGL_FB"), "1");
	EXPECT_EQ(gl4es_settings.fb, 1);
	EXPECT_EQ(gl4es_settings.fbo, 0);
	EXPECT_EQ(gl4es_settings.es, 2);
	EXPECT_EQ(gl4es_settings.gl, 20);
	EXPECT_EQ(gl4es_settings.mipmap, 3);
	EXPECT_EQ(gl4es_settings.usevbo, 1);
	EXPECT_EQ(gl4es_startup_flag, 0);
}

TEST_F(WrapperPrefs, FramebufferOn) {
	write_text(cfg, "LIBGL_FB 1\n");
	apply();

	// For a member of 1 the file holds "3" and the variable "2". The live fb is 1 as with the
	// default, and fbo is what tells the two apart.
	EXPECT_EQ(test_read_text(dir + "LIBGL_FB"), "3\n");
	EXPECT_STREQ(env("LIBGL_FB"), "2");
	EXPECT_EQ(gl4es_settings.fb, 1);
	EXPECT_EQ(gl4es_settings.fbo, 1);
}

TEST_F(WrapperPrefs, Gl21) {
	write_text(cfg, "LIBGL_GL 1\n");
	apply();

	EXPECT_EQ(test_read_text(dir + "LIBGL_GL"), "21\n");
	EXPECT_STREQ(env("LIBGL_GL"), "21");
	EXPECT_EQ(gl4es_settings.gl, 21);
}

// Each member reaches its own file, variable and live setting only.
TEST_F(WrapperPrefs, EverySettingReachesItsOwnLiveSetting) {
	for (const libgl_t &changed : ORDER_A) {
		// Takes the value that is not the default, so the change is visible: a fallback of 1 is
		// tested with 0, and 0 with 1.
		int member = changed.fallback == 1 ? 0 : 1;
		write_text(cfg, std::string(changed.name) + " " + std::to_string(member) + "\n");
		// Clears the live settings of the round before. The setting files and variables stay, so
		// the load must also put the previously changed setting back to its default.
		gl4es_settings = {};
		apply();

		for (const libgl_t &s : ORDER_A) {
			// Compares addresses, which works because both loops run over the same array by
			// reference.
			const char *value = &s == &changed ? (member ? s.value1 : s.value0) : default_value(s);
			EXPECT_EQ(test_read_text(dir + s.name), std::string(value) + "\n") << changed.name << ": " << s.name;
			if (s.live != &gl4es_settings_t::fb) {
				EXPECT_STREQ(env(s.name), value) << changed.name << ": " << s.name;
				EXPECT_EQ(gl4es_settings.*s.live, atoi(value)) << changed.name << ": " << s.name;
			}
		}
		EXPECT_EQ(gl4es_settings.fbo, &changed == &libgl("LIBGL_FB") ? 1 : 0) << changed.name;
	}
}

TEST_F(WrapperPrefs, VertexBufferSettingOutOfRangeIsSkipped) {
	write_text(cfg, "LIBGL_USEVBO 5\negldebug 1\n");
	// A value no setting produces, to show that the skipped setting leaves its live field
	// untouched.
	gl4es_settings.usevbo = 77;
	initialyzeENV_gl4es();
	std::vector<std::string> second = traced(initialyzeENV_gl4es);

	EXPECT_FALSE(std::filesystem::exists(dir + "LIBGL_USEVBO"));
	EXPECT_STREQ(env("LIBGL_USEVBO"), "(unset)");
	EXPECT_EQ(gl4es_settings.usevbo, 77);
	// One heading, a setenv line for 26 of the 27 settings and the closing line: the skipped
	// setting is not traced either.
	EXPECT_EQ(second.size(), 1u + 26u + 1u);

	std::vector<std::string> shutdown = traced(shutdownENV_gl4es);
	// Two headings and 26 unsetenv lines, as the shutdown passes over the same setting.
	EXPECT_EQ(shutdown.size(), 2u + 26u);
	EXPECT_FALSE(std::filesystem::exists(dir + "LIBGL_USEVBO"));
}

TEST_F(WrapperPrefs, DebugTraces) {
	write_text(cfg, "egldebug 1\nLIBGL_FB 1\nLIBGL_GL 1\n");

	// No load_cfg_egl heading is expected from this first call: the trace is still off when the
	// load begins, and the egldebug line being read turns it on.
	std::vector<std::string> expected = {"-------- enter on initialyzeENV_gl4es --------", "options.egldebug == 1"};
	for (const libgl_t &s : ORDER_A) {
		int member = strcmp(s.name, "LIBGL_FB") == 0 || strcmp(s.name, "LIBGL_GL") == 0 ? 1 : s.fallback;
		expected.push_back(std::string("options.") + s.name + " == " + std::to_string(member));
	}
	EXPECT_EQ(traced(initialyzeENV_gl4es), expected);
	EXPECT_EQ(expected.size(), 29u);

	expected = {"-------- enter on load_cfg_egl --------"};
	for (const libgl_t &s : ORDER_A) {
		const char *value = default_value(s);
		if (strcmp(s.name, "LIBGL_FB") == 0) {
			// The traced variable is one less than the "3" that belongs to the member of 1.
			value = "2";
		} else if (strcmp(s.name, "LIBGL_GL") == 0) {
			value = "21";
		}
		expected.push_back(std::string("setenv ") + s.name + " " + value);
	}
	expected.push_back("-------- initialyzeENV_gl4es is initialyzed now!! --------");
	EXPECT_EQ(traced(initialyzeENV_gl4es), expected);

	// The shutdown loads the file again before it clears the variables, hence the second heading.
	expected = {"-------- enter on shutdownENV_gl4es --------", "-------- enter on load_cfg_egl --------"};
	for (const libgl_t &s : ORDER_A) {
		expected.push_back(std::string("unsetenv ") + s.name);
	}
	EXPECT_EQ(traced(shutdownENV_gl4es), expected);
}

TEST_F(WrapperPrefs, ThirdCallArmsAgain) {
	write_text(cfg, "egldebug 1\n");
	apply();

	std::vector<std::string> third = traced(initialyzeENV_gl4es);
	// The load's heading now comes first, since the trace is already on, followed by the call's
	// own heading and 28 option lines: egldebug and the 27 settings.
	ASSERT_EQ(third.size(), 1u + 1u + 28u);
	EXPECT_EQ(third[1], "-------- enter on initialyzeENV_gl4es --------");
	std::vector<std::string> fourth = traced(initialyzeENV_gl4es);
	// The load's heading, 27 setenv lines and the closing line, as in the second call.
	ASSERT_EQ(fourth.size(), 1u + 27u + 1u);
	EXPECT_EQ(fourth.back(), "-------- initialyzeENV_gl4es is initialyzed now!! --------");
}

TEST_F(WrapperPrefs, NoTracesWithoutDebug) {
	// Does the first run outside the capture. The file it writes has egldebug 0, so the calls
	// below must print nothing.
	load_cfg_egl();
	testing::internal::CaptureStdout();
	apply();
	shutdownENV_gl4es();
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	EXPECT_EQ(wrapper_trace, 0);
}

TEST_F(WrapperPrefs, ShutdownClearsTheEnvironmentAndRewritesTheFiles) {
	write_text(cfg, "LIBGL_FB 1\n");
	apply();
	for (const libgl_t &s : ORDER_A) {
		ASSERT_STRNE(env(s.name), "(unset)") << s.name;
		// Removed after the start-up wrote them, so a file found later must have been written by
		// the shutdown.
		std::filesystem::remove(dir + s.name);
	}
	// Set by hand so that the 0 expected below has to come from the shutdown and not from apply.
	gl4es_startup_flag = 1;

	shutdownENV_gl4es();

	EXPECT_EQ(gl4es_startup_flag, 0);
	for (const libgl_t &s : ORDER_A) {
		EXPECT_STREQ(env(s.name), "(unset)") << s.name;
		EXPECT_TRUE(std::filesystem::exists(dir + s.name)) << s.name;
	}
	EXPECT_EQ(test_read_text(dir + "LIBGL_FB"), "3\n");
}

// The translation layer's static start-up and shutdown around a first run.
TEST_F(WrapperPrefs, LayerStartupAndShutdown) {
	gl4es_startup();

	EXPECT_EQ(gl4es_ogles2, &ogles2_iface);
	EXPECT_EQ(test_read_text(cfg), golden_file());
	// The value "1" and not "2" shows that one gl4es_startup covers the whole pair of calls: a
	// first run alone would leave "2" in the variable.
	EXPECT_STREQ(env("LIBGL_FB"), "1");
	EXPECT_STREQ(env("LIBGL_GL"), "20");
	EXPECT_EQ(gl4es_settings.gl, 20);
	EXPECT_EQ(gl4es_settings.fb, 1);
	EXPECT_EQ(gl4es_startup_flag, 0);

	gl4es_shutdown();

	EXPECT_EQ(gl4es_ogles2, nullptr);
	for (const libgl_t &s : ORDER_A) {
		EXPECT_STREQ(env(s.name), "(unset)") << s.name;
	}
}

} // namespace
