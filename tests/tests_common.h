#ifndef TESTS_COMMON_H
#define TESTS_COMMON_H

#include <stdint.h>
#include <string>
#include <vector>

// A fresh empty directory under the test's temporary folder.
std::string test_temp_dir(const char *name);
// The whole file as bytes (empty when it cannot be read).
std::string test_read_text(const std::string &path);
// The text's lines without their newline characters.
std::vector<std::string> test_split_lines(const std::string &text);

// A whole file as bytes (an unreadable file reads as empty). Files are
// written with the writers' bytes_write_file.
std::vector<uint8_t> test_read_file(const std::string &path);
// A file of the machine's own 32-bit floats, as SDL's disk audio driver
// writes the device's output.
std::vector<float> test_read_floats(const std::string &path);
// SDL's disk audio driver for the next audio start, writing to file.
void test_use_disk_audio(const std::string &file);

// What main sets up before any file is opened: the 72-byte path buffer
// (allocated from the hunk once per test program) and both directories
// at "PROGDIR:".
void test_platform_paths(void);

// Releases every input button, drops the capture callback and all
// bindings, so no action keeps a holder into the next test.
void test_input_reset(void);

// A data folder written by korvane-mkdata (korvane/ and the mappings) in a
// fresh temporary directory; the directory ends in "/".
std::string test_data_dir(void);

// The game window of main: SDL video on X11 (under Xvfb in the test run),
// an OpenGL window of the given size and its context, in platform_window
// and platform_gl_context. False when there is no display. Closing keeps
// SDL's video running for the rest of the test program.
bool test_game_window_open(int width, int height);
void test_game_window_close(void);

// Everything game_init needs, as main gives it: a window (320x240 unless
// given) with its GL context, the generated data folder as asset and user
// directory and as the current directory (the game is started from its own
// folder, and the music opens its paths from there), and windowed mode. The
// end puts back the hunk, the textures, the scenes, the bindings, the
// directories and the current directory.
typedef struct {
	std::string data;
	std::string cwd;
	void *mark;
	uint16_t textures;
	int fullscreen;
} test_game_env_t;
bool test_game_env_begin(test_game_env_t *env, int width = 320, int height = 240);
void test_game_env_end(test_game_env_t *env);
// One frame of the game's main loop at *now + tick, which becomes *now: the
// clock steps, the scene updates and draws (the picture stays in the back
// buffer), and the frame's button presses are cleared.
void test_game_frame(double *now, double tick);
// The game's state for a fresh race of the class and type on the circuit,
// with the first team and pilot, no championship under way, no scene
// requested, no menu open and the save clean; the clock steps to now,
// which it returns.
double test_race_state_begin(int32_t race_class, int32_t race_type, int32_t circuit);
// The back buffer's bottom-left width x height pixels kept as "<name>.png"
// under the build's artefacts folder, and given as RGBA rows, top row
// first, in pixels unless that is null. False when the file could not be
// written.
bool test_screenshot(const char *name, int width, int height, std::vector<uint8_t> *pixels = nullptr);

// A fresh temporary directory that the game's asset loading reads from: it
// becomes the current directory and the asset path is left empty, so asset
// names resolve inside it. Returns the directory.
std::string test_asset_dir(const char *name);
// The same for an existing directory.
void test_assets_from(const std::string &dir);

// The game window's back buffer as a PNG named name under the build's
// artefacts folder; returns its pixels, top row first.
std::vector<uint8_t> test_window_screenshot(const char *name);

// The race's in-game menu alone, without the pilot's portrait, for tests
// that run a race's end with no textures loaded: only what the pages are
// built in, never drawn. With no sound bank loaded the menu sounds get
// nodes of their own.
void test_ingame_menu_without_portrait(void);

#endif
