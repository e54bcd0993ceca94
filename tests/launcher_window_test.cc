// The launcher in a real window under Xvfb, worked by xdotool from a second
// thread while the launcher runs on the main thread: its keyboard
// shortcuts, mouse clicks on its gadgets, and the four ways it ends.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "flavour.h"
#include "platform.h"
#include "port/launcher.h"
#include "port/reaction.h"
#include "launcher_fixture.h"
#include "tests_common.h"

namespace {

std::string shell_output(const std::string &command) {
	std::string out;
	FILE *p = popen(command.c_str(), "r");
	if (!p) {
		return out;
	}
	char buffer[256];
	while (fgets(buffer, sizeof(buffer), p)) {
		out += buffer;
	}
	pclose(p);
	while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) {
		out.pop_back();
	}
	return out;
}

void pause_ms(int ms) {
	std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Works the launcher window from outside, as a user would.
class User {
public:
	// Waits for the launcher window of this process; false when none shows.
	bool find_window(void) {
		for (int i = 0; i < 100 && window.empty(); i++) {
			window = shell_output("xdotool search --onlyvisible --pid " + std::to_string(getpid()) +
				" --name '^Prefs for korvaneRE' 2>/dev/null | head -n 1");
			if (window.empty()) {
				pause_ms(50);
			}
		}
		if (!window.empty()) {
			// A few frames, so every gadget has been drawn where it stays.
			pause_ms(300);
		}
		return !window.empty();
	}
	void key(const std::string &keys) {
		std::string command = "xdotool windowfocus " + window + " key --delay 60 " + keys + " 2>/dev/null";
		(void)!system(command.c_str());
		release(keys);
		pause_ms(150);
	}
	// xdotool gives up at the first key it cannot release into a window
	// that is gone, and leaves the rest held down on the server.
	static void release(const std::string &keys) {
		std::string command = "xdotool keyup";
		for (char c : keys) {
			command += c == '+' ? ' ' : c;
		}
		command += " 2>/dev/null";
		(void)!system(command.c_str());
	}
	// A click at the middle of the gadget, or `down` pixels below its box.
	void click(uint16_t id, int down = 0) {
		int32_t left, top, width, height;
		ra_get_box(launcher_gadget(id), &left, &top, &width, &height);
		int x = left + (id >= LAUNCHER_ID_COCKPIT && id <= LAUNCHER_ID_ENHANCED ? height / 2 : width / 2);
		int y = down ? top + height + down : top + height / 2;
		std::string command = "xdotool mousemove --window " + window + " " + std::to_string(x) + " " +
			std::to_string(y) + " sleep 0.1 click 1 2>/dev/null";
		(void)!system(command.c_str());
		pause_ms(250);
	}
	// Opens the chooser and clicks its entry.
	void choose(uint16_t id, int entry) {
		click(id);
		// The list opens below the chooser: its top padding, then one row
		// per entry (the font's height and the spacing between rows).
		click(id, 10 + entry * 19 + 6);
	}
	void shot(const char *name) {
		std::string dir = std::string(KORVANE_BINARY_DIR) + "/artefacts";
		std::filesystem::create_directories(dir);
		std::string command = "timeout 10 import -window " + window + " " + dir + "/" + name + " 2>/dev/null";
		EXPECT_EQ(system(command.c_str()), 0) << name;
	}
	std::string window;
};

class LauncherWindow : public testing::Test {
protected:
	void SetUp() override {
		if (!getenv("DISPLAY")) {
			GTEST_SKIP() << "no display";
		}
		setenv("SDL_VIDEODRIVER", "x11", 1);
		ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
		launcher_globals_restore();
	}
	void TearDown() override {
		launcher_globals_restore();
		EXPECT_EQ(ra_objects_alive(), 0u);
		if (SDL_WasInit(SDL_INIT_VIDEO)) {
			SDL_QuitSubSystem(SDL_INIT_VIDEO);
		}
	}
	// Runs the launcher while `work` uses it; false when no window showed
	// or the launcher did not end after the work.
	bool run(std::function<void(User &)> work) {
		std::atomic<int> found{-1};
		std::thread user([&] {
			User u;
			found = u.find_window();
			if (found) {
				work(u);
			}
		});
		auto start = std::chrono::steady_clock::now();
		launcher_run();
		ran_for = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		user.join();
		return found == 1;
	}
	double ran_for = 0;
};

TEST_F(LauncherWindow, PlayGameWithTheBuiltInChoices) {
	std::string spe, machine, library;
	ASSERT_TRUE(run([&](User &u) {
		spe = ra_get_text(launcher_gadget(LAUNCHER_ID_SPE));
		machine = ra_get_text(launcher_gadget(LAUNCHER_ID_MACHINE));
		library = ra_get_text(launcher_gadget(LAUNCHER_ID_RENDER_LIBRARY));
		u.shot("launcher_window.png");
		u.key("alt+p");
	}));
	EXPECT_EQ(spe, "CPU PowerPC: SPE Disabled");
	EXPECT_FALSE(machine.empty());
	EXPECT_EQ(library, FLAVOUR_RENDER_LIBRARY);
	EXPECT_EQ(platform_wants_exit, 0);
	EXPECT_EQ(launcher_width, 1280);
	EXPECT_EQ(launcher_height, 720);
	EXPECT_EQ(launcher_res_index, 9);
	EXPECT_EQ(launcher_fullscreen, 1);
	EXPECT_EQ(launcher_music_core, 1);
	EXPECT_EQ(launcher_shadows, 1);
	EXPECT_EQ(launcher_vsync, 1);
}

// Alt with the underlined letter: a chooser steps on (back with shift), a
// check box flips.
TEST_F(LauncherWindow, ShortcutsLandInTheGlobals) {
	ASSERT_TRUE(run([](User &u) {
		for (int i = 0; i < 9; i++) {
			u.key("alt+shift+r");
		}
		u.key("alt+t");
		u.key("alt+m");
		u.key("alt+i alt+i");
		u.key("alt+s");
		u.key("alt+v");
		u.shot("launcher_window_shortcuts.png");
		u.key("alt+p");
	}));
	EXPECT_EQ(platform_wants_exit, 0);
	EXPECT_EQ(launcher_res_index, 0);
	EXPECT_EQ(launcher_width, 320);
	EXPECT_EQ(launcher_height, 240);
	EXPECT_EQ(launcher_fullscreen, 0);
	EXPECT_EQ(launcher_music_core, 0);
	EXPECT_EQ(launcher_intro_style, 2);
	EXPECT_EQ(launcher_shadows, 0);
	EXPECT_EQ(launcher_vsync, 0);
}

TEST_F(LauncherWindow, TheNativeEntryChosenGivesItsOwnSize) {
	ASSERT_TRUE(run([](User &u) { u.key("alt+r alt+shift+r alt+p"); }));
	EXPECT_EQ(launcher_res_index, 9);
	EXPECT_EQ(launcher_width, 1280);
	EXPECT_EQ(launcher_height, 768);
}

// The gadgets without a shortcut of their own, worked with the mouse; "Core
// SDL2" greys "_Music Core:", whose shortcut then does nothing, and "Core
// Enhanced" makes it usable again.
TEST_F(LauncherWindow, MouseChoicesAndTheGreyedMusicChooser) {
	std::atomic<int> greyed{-1}, usable_again{-1};
	std::atomic<int> music_while_greyed{-1};
	ASSERT_TRUE(run([&](User &u) {
		u.click(LAUNCHER_ID_COCKPIT);
		u.click(LAUNCHER_ID_ENHANCED);
		u.choose(LAUNCHER_ID_PERFORMANCE, 1);
		u.choose(LAUNCHER_ID_AUDIO_CORE, 1);
		greyed = ra_get_disabled(launcher_gadget(LAUNCHER_ID_MUSIC_CORE));
		u.shot("launcher_window_core_sdl2.png");
		u.key("alt+m");
		music_while_greyed = launcher_music_core;
		u.choose(LAUNCHER_ID_AUDIO_CORE, 0);
		usable_again = !ra_get_disabled(launcher_gadget(LAUNCHER_ID_MUSIC_CORE));
		u.key("alt+p");
	}));
	EXPECT_EQ(launcher_cockpit, 1);
	EXPECT_EQ(launcher_enhanced, 0);
	EXPECT_EQ(launcher_hardcore, 1);
	EXPECT_EQ(greyed, 1);
	EXPECT_EQ(music_while_greyed, 1);
	EXPECT_EQ(usable_again, 1);
	EXPECT_EQ(launcher_audio_core, 0);
	EXPECT_EQ(launcher_music_core, 1);
}

TEST_F(LauncherWindow, ThePlayButtonClicked) {
	ASSERT_TRUE(run([](User &u) {
		u.key("alt+shift+r");
		u.click(LAUNCHER_ID_PLAY);
	}));
	EXPECT_EQ(platform_wants_exit, 0);
	EXPECT_EQ(launcher_width, 1152);
	EXPECT_EQ(launcher_height, 864);
}

// "_Cancel" and the close gadget set the exit request; Ctrl+C in the window
// and the interrupt signal end the launcher as "_Play Game" does.
TEST_F(LauncherWindow, HowItEnds) {
	struct {
		const char *what;
		std::function<void(User &)> end;
		int exit_request;
	} cases[] = {
		{"Alt+C", [](User &u) { u.key("alt+c"); }, 1},
		{"Cancel clicked", [](User &u) { u.click(LAUNCHER_ID_CANCEL); }, 1},
		{"close gadget",
			[](User &u) {
				std::string command = std::string(KORVANE_BINARY_DIR) + "/tests/x11_close " + u.window;
				EXPECT_EQ(system(command.c_str()), 0);
			},
			1},
		{"Ctrl+C in the window", [](User &u) { u.key("ctrl+c"); }, 0},
		{"interrupt signal", [](User &) { kill(getpid(), SIGINT); }, 0},
	};
	for (const auto &c : cases) {
		launcher_globals_restore();
		ASSERT_TRUE(run([&](User &u) {
			u.key("alt+t");
			c.end(u);
		})) << c.what;
		EXPECT_EQ(platform_wants_exit, c.exit_request) << c.what;
		// What was chosen before the end holds.
		EXPECT_EQ(launcher_fullscreen, 0) << c.what;
		EXPECT_LT(ran_for, 10.0) << c.what;
		// The window is gone.
		std::string left = shell_output("xdotool search --onlyvisible --pid " + std::to_string(getpid()) +
			" --name '^Prefs for korvaneRE' 2>/dev/null");
		EXPECT_EQ(left, "") << c.what;
	}
}

// Without a display the launcher returns at once with the defaults.
TEST(LauncherNoDisplay, ReturnsAtOnceWithTheDefaults) {
	setenv("SDL_VIDEODRIVER", "dummy", 1);
	ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
	ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "dummy");
	auto start = std::chrono::steady_clock::now();
	launcher_run();
	double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	SDL_QuitSubSystem(SDL_INIT_VIDEO);
	EXPECT_LT(took, 0.5);
	EXPECT_EQ(platform_wants_exit, 0);
	EXPECT_EQ(launcher_width, 1280);
	EXPECT_EQ(launcher_height, 720);
	EXPECT_EQ(launcher_fullscreen, 1);
	EXPECT_EQ(ra_objects_alive(), 0u);
}

} // namespace
