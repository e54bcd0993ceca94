/*
 * Gives the tests throwaway folders, file readers, a private copy of the generated game data, a
 * real GL window, hand-driven frames and screenshots. A typical test opens an environment, which
 * makes the window, copies the data and records the process-wide state. It then steps frames, and
 * closing the environment puts back the recorded state. Much of this works on globals such as the
 * asset paths, current directory, clock and window, so each begin needs its matching end before
 * another environment starts.
 */
#include "tests_common.h"

#include <GL/glew.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <string.h>
#include <stdio.h>
#include <unistd.h>

#include "input.h"
#include "korvane/game.h"
#include "korvane/game_state.h"
#include "korvane/ingame_menus.h"
#include "korvane/main_menu.h"
#include "korvane/menu.h"
#include "korvane/race.h"
#include "korvane/save.h"
#include "korvane/sfx.h"
#include "mem.h"
#include "platform.h"
#include "port/gl_context.h"
#include "port/launcher.h"
#include "render.h"
#include "system.h"

// This file's own copy of the PNG writer, so that the test files that bring
// in theirs do not clash with it.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

// Short names: the game joins asset names to its directory in a path buffer
// of 72 bytes, so a long test folder would not fit its deepest files.
// Folders made by this process, removed when it exits: every test program
// copies the whole data folder, and hundreds of them run in one test pass.
// A death test's child leaves them to the process that made them.
static std::vector<std::filesystem::path> test_temp_dirs;
// Stays 0, which no process gets from getpid(), until the first folder is made.
static pid_t test_temp_dirs_owner;

static void test_temp_dirs_remove(void) {
	if (getpid() != test_temp_dirs_owner) {
		return;
	}
	for (const std::filesystem::path &p : test_temp_dirs) {
		// The overload with an error code does not throw on a file system error; an exception
		// escaping an exit handler would terminate the program.
		std::error_code ignored;
		std::filesystem::remove_all(p, ignored);
	}
}

std::string test_temp_dir(const char *name) {
	std::filesystem::path p = std::filesystem::temp_directory_path() /
		("kt-" + std::to_string(getpid()) + "-" + name);
	// Asking twice for the same name in one process empties the first folder and hands it out
	// again.
	std::filesystem::remove_all(p);
	std::filesystem::create_directories(p);
	// True on the first call in a process, and also in a forked child, which drops the inherited
	// list so that it removes only folders it made itself.
	if (test_temp_dirs_owner != getpid()) {
		test_temp_dirs.clear();
		test_temp_dirs_owner = getpid();
		atexit(test_temp_dirs_remove);
	}
	test_temp_dirs.push_back(p);
	// The trailing slash lets callers append a file name directly.
	return p.string() + "/";
}

std::string test_read_text(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

// "a\n\nb\n" gives "a", "" and "b": inner empty lines are kept, a final newline adds none, and
// empty text gives an empty list.
std::vector<std::string> test_split_lines(const std::string &text) {
	std::vector<std::string> lines;
	std::stringstream ss(text);
	std::string line;
	while (std::getline(ss, line)) {
		lines.push_back(line);
	}
	return lines;
}

std::vector<uint8_t> test_read_file(const std::string &path) {
	std::ifstream f(path, std::ios::binary);
	return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::vector<float> test_read_floats(const std::string &path) {
	std::vector<uint8_t> bytes = test_read_file(path);
	// Whole floats only: 10 bytes give 2 floats and the last 2 bytes are dropped. A file that
	// cannot be opened gives an empty vector.
	std::vector<float> floats(bytes.size() / 4);
	if (!floats.empty()) {
		memcpy(floats.data(), bytes.data(), floats.size() * 4);
	}
	return floats;
}

// Must run before SDL's audio starts, since SDL reads the driver name from the environment at that
// point. Values already set are overwritten.
void test_use_disk_audio(const std::string &file) {
	setenv("SDL_AUDIODRIVER", "disk", 1);
	setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
	setenv("SDL_DISKAUDIODELAY", "2", 1);
}

void test_platform_paths(void) {
	// Allocated only while the pointer is null, so repeated calls do not use up more of the hunk.
	if (!platform_path_buffer) {
		platform_path_buffer = (char *)mem_hunk_alloc(PLATFORM_PATH_BUFFER_BYTES);
	}
	path_assets = "PROGDIR:";
	path_userdata = "PROGDIR:";
}

void test_input_reset(void) {
	input_capture_begin(nullptr, nullptr);
	for (int32_t b = 0; b < INPUT_BUTTON_MAX; b++) {
		input_button_set(b, 0.0f);
	}
	input_init();
	input_clear();
}

// The generator runs once per build of it: its folder is kept under the
// temporary directory, named after the generator's size and time, and every
// test gets a copy of its own to change or delete. A lock keeps test programs
// that start together from writing it twice.
static std::string test_data_cache(void) {
	const char *mkdata = KORVANE_BINARY_DIR "/korvane-mkdata";
	struct stat st;
	if (stat(mkdata, &st) != 0) {
		return "";
	}
	// A rebuilt generator gets a new folder name through its time or size, and the hash keeps
	// separate build directories apart.
	std::filesystem::path cache = std::filesystem::temp_directory_path() /
		("korvane-data-" + std::to_string((long long)st.st_mtime) + "-" + std::to_string((long long)st.st_size) + "-" +
			std::to_string(std::hash<std::string>{}(KORVANE_BINARY_DIR)));
	// The lock file lies beside the cache folder, because the folder itself is deleted and renamed
	// while the lock is held.
	std::string lock_path = cache.string() + ".lock";
	int lock = open(lock_path.c_str(), O_CREAT | O_RDWR, 0644);
	if (lock < 0) {
		return "";
	}
	flock(lock, LOCK_EX);
	// Checked under the lock: a program that waited here finds the finished folder and skips the
	// generator.
	if (!std::filesystem::exists(cache / "korvane")) {
		std::string partial = cache.string() + ".partial";
		std::filesystem::remove_all(partial);
		std::filesystem::create_directories(partial);
		std::string command = std::string(mkdata) + " " + partial + " >/dev/null";
		// Only a run that exits with 0 is renamed into place, so an interrupted or failed run
		// leaves just the partial folder, which the next attempt deletes.
		if (system(command.c_str()) == 0) {
			std::filesystem::remove_all(cache);
			std::filesystem::rename(partial, cache);
		}
	}
	flock(lock, LOCK_UN);
	close(lock);
	return std::filesystem::exists(cache / "korvane") ? cache.string() : "";
}

std::string test_data_dir(void) {
	std::string cache = test_data_cache();
	if (cache.empty()) {
		return "";
	}
	std::string dir = test_temp_dir("data");
	std::filesystem::copy(cache, dir, std::filesystem::copy_options::recursive);
	return dir;
}

bool test_game_window_open(int width, int height) {
	if (!getenv("DISPLAY") || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
		return false;
	}
	platform_window = SDL_CreateWindow("korvane test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
	if (!platform_window) {
		return false;
	}
	gl_context_open_library();
	platform_gl_context = gl_context_create(platform_window);
	if (!platform_gl_context) {
		// The context is still null here, so this only destroys the window and clears its pointer.
		test_game_window_close();
		return false;
	}
	return true;
}

// Each pointer is tested and then nulled, so this also suits a half-opened window or a second
// call.
void test_game_window_close(void) {
	if (platform_gl_context) {
		gl_context_destroy(platform_gl_context);
		platform_gl_context = nullptr;
	}
	if (platform_window) {
		SDL_DestroyWindow(platform_window);
		platform_window = nullptr;
	}
	// SDL's video stays up: after its shutdown SDL_ShowCursor (which
	// platform_set_fullscreen calls) crashes.
}

bool test_game_env_begin(test_game_env_t *env, int width, int height) {
	if (!test_game_window_open(width, height)) {
		return false;
	}
	env->data = test_data_dir();
	env->cwd = std::filesystem::current_path().string();
	if (!env->data.empty()) {
		std::filesystem::current_path(env->data);
	}
	// Both paths point into the string held by env, so env must stay alive and its data string
	// unchanged until test_game_env_end.
	path_assets = env->data.c_str();
	path_userdata = env->data.c_str();
	env->mark = mem_hunk_mark();
	env->textures = render_texture_count();
	env->fullscreen = launcher_fullscreen;
	launcher_fullscreen = 0;
	return !env->data.empty();
}

// Moves the caller's clock by tick and runs one frame without waiting for real time. Input is
// cleared last, so buttons set before the call are still seen as pressed by game_update.
void test_game_frame(double *now, double tick) {
	*now += tick;
	system_clock_step(*now);
	render_frame_begin();
	game_update();
	render_frame_end();
	input_clear();
}

// Returns the time the clock was set to; keep it in a variable and pass its address to
// test_game_frame.
double test_race_state_begin(int32_t race_class, int32_t race_type, int32_t circuit) {
	game_scene_next = GAME_SCENE_NONE;
	save.is_dirty = 0;
	save.fullscreen = 0;
	race_menu = nullptr;
	race_paused = 0;
	double now = platform_clock();
	system_clock_step(now);
	game_state.race_class = race_class;
	game_state.race_type = race_type;
	game_state.highscore_tab = race_type == RACE_TYPE_TIME_TRIAL ? HIGHSCORE_TAB_TIME_TRIAL : HIGHSCORE_TAB_RACE;
	game_state.team = 0;
	game_state.pilot = 0;
	game_state.circuit = circuit;
	game_state.is_attract_mode = 0;
	game_sequel_levels = 0;
	game_championship_reset();
	return now;
}

void test_game_env_end(test_game_env_t *env) {
	test_game_window_close();
	game_scene_next = GAME_SCENE_NONE;
	game_scene_current = GAME_SCENE_NONE;
	input_init();
	render_texture_truncate(env->textures);
	mem_hunk_release(env->mark);
	// Points the paths back at string literals, as env's string may go away after this call.
	test_platform_paths();
	launcher_fullscreen = env->fullscreen;
	// Leaves the data folder before it is deleted below.
	if (!env->cwd.empty()) {
		std::filesystem::current_path(env->cwd);
	}
	std::filesystem::remove_all(env->data);
}

// With an empty prefix, asset names resolve against the current directory, which changes for the
// whole process. The static buffer needs no hunk memory.
void test_assets_from(const std::string &dir) {
	static char path_buffer[PLATFORM_PATH_BUFFER_BYTES];
	std::filesystem::current_path(dir);
	path_assets = "";
	platform_path_buffer = path_buffer;
}

std::string test_asset_dir(const char *name) {
	std::string dir = test_temp_dir(name);
	test_assets_from(dir);
	return dir;
}

bool test_screenshot(const char *name, int width, int height, std::vector<uint8_t> *pixels) {
	std::vector<uint8_t> bottom_first((size_t)width * height * 4), top_first(bottom_first.size());
	// Reads the back buffer, so the frame has to be drawn but not yet swapped.
	glReadBuffer(GL_BACK);
	glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_first.data());
	size_t row = (size_t)width * 4;
	for (int y = 0; y < height; y++) {
		// GL returns the bottom row first and PNG wants the top one: with a height of 3, output
		// row 0 comes from row 2.
		memcpy(&top_first[(size_t)y * row], &bottom_first[(size_t)(height - 1 - y) * row], row);
	}
	std::string dir = std::string(KORVANE_BINARY_DIR) + "/artefacts";
	std::filesystem::create_directories(dir);
	std::string path = dir + "/" + name + ".png";
	bool written = stbi_write_png(path.c_str(), width, height, 4, top_first.data(), (int)row) != 0;
	// Filled even when the PNG could not be written.
	if (pixels) {
		*pixels = std::move(top_first);
	}
	return written;
}

std::vector<uint8_t> test_window_screenshot(const char *name) {
	vec2i_t size;
	// The drawable size can differ from the window size on high-DPI displays, and the pixels read
	// are counted in the former.
	SDL_GL_GetDrawableSize(platform_window, &size.x, &size.y);
	std::vector<uint8_t> pixels;
	if (!test_screenshot(name, size.x, size.y, &pixels)) {
		fprintf(stderr, "cannot write %s.png\n", name);
	}
	return pixels;
}

void test_ingame_menu_without_portrait(void) {
	// Static, because sfx_nodes keeps pointing at it after the return.
	static sfx_t nodes[SFX_NODES_MAX];
	if (!sfx_nodes) {
		sfx_nodes = nodes;
	}
	ingame_state.portrait = texture_list_t{0, 0};
	// The menu lives in the hunk, so it is valid only until a mark taken before this call is
	// released.
	ingame_state.menu = (menu_t *)mem_hunk_alloc_aligned(sizeof(menu_t));
	menu_reset(ingame_state.menu);
}
