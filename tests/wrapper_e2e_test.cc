// The real programs under Xvfb: korvane-gles makes, draws through and
// destroys its window's context through the GL wrapper and keeps its
// preferences in the configuration directory; korvane-minigl has none of it.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests_common.h"

namespace {

size_t count(const std::vector<std::string> &lines, const std::string &line) {
	return (size_t)std::count(lines.begin(), lines.end(), line);
}

// A copy of the program beside a data folder of its own, so that its save
// file stays in the test's directory too.
std::string install_program(const char *program, const std::string &dir) {
	std::filesystem::create_directories(dir);
	std::string path = dir + program;
	std::filesystem::copy_file(std::string(KORVANE_BINARY_DIR) + "/" + program, path,
		std::filesystem::copy_options::overwrite_existing);
	std::string mkdata = std::string(KORVANE_BINARY_DIR) + "/korvane-mkdata " + dir + " > /dev/null";
	EXPECT_EQ(system(mkdata.c_str()), 0);
	return path;
}

// Runs the program from its own directory with its own configuration
// directory, lets it draw for about 2 s and closes its window the way a
// window manager does. Returns the exit code (-1: it did not end by itself)
// and leaves its standard output in *out.
int run_program(const std::string &path, const std::string &config, std::string *out) {
	std::string out_path = config.substr(0, config.size() - 1) + ".out";
	std::string dir = std::filesystem::path(path).parent_path().string();
	pid_t pid = fork();
	if (pid == 0) {
		if (chdir(dir.c_str()) != 0 || !freopen(out_path.c_str(), "w", stdout)) {
			_exit(127);
		}
		setenv("XDG_CONFIG_HOME", config.c_str(), 1);
		setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
		execl(path.c_str(), path.c_str(), (char *)NULL);
		_exit(127);
	}
	char command[512];
	// Through the launcher with its built-in choices ("_Play Game" is Alt+P;
	// the launcher is gone before the keys are released, so xdotool gives
	// up and they are released after it).
	snprintf(command, sizeof(command),
		"w=$(timeout 20 xdotool search --sync --onlyvisible --pid %d --name '^Prefs for korvaneRE' 2>/dev/null | head -n 1) &&"
		" [ -n \"$w\" ] && { xdotool windowfocus \"$w\" key alt+p 2>/dev/null; xdotool keyup alt p; true; }",
		(int)pid);
	EXPECT_EQ(system(command), 0) << path << " showed no launcher";
	snprintf(command, sizeof(command), "timeout 20 xdotool search --sync --pid %d --name '^korvaneR Enhanced' 2>/dev/null",
		(int)pid);
	FILE *search = popen(command, "r");
	char window[64] = "";
	if (search) {
		if (!fgets(window, sizeof(window), search)) {
			window[0] = '\0';
		}
		pclose(search);
	}
	EXPECT_NE(window[0], '\0') << path << " showed no window";
	if (window[0]) {
		usleep(2000000);
		snprintf(command, sizeof(command), KORVANE_BINARY_DIR "/tests/x11_close %lu", strtoul(window, NULL, 10));
		EXPECT_EQ(system(command), 0);
	}
	int status = 0;
	for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) == 0; i++) {
		usleep(100000);
	}
	int code = -1;
	if (waitpid(pid, &status, WNOHANG) == 0) {
		kill(pid, SIGKILL);
		waitpid(pid, &status, 0);
	} else if (WIFEXITED(status)) {
		code = WEXITSTATUS(status);
	}
	*out = test_read_text(out_path);
	return code;
}

void replace_line(std::string *text, const std::string &from, const std::string &to) {
	size_t at = text->find("\n" + from + "\n");
	ASSERT_NE(at, std::string::npos) << from;
	text->replace(at + 1, from.size(), to);
}

TEST(WrapperE2E, GlesKeepsItsPreferencesAndDrawsThroughTheBinding) {
	std::string root = test_temp_dir("wrapper-e2e-gles");
	std::string program = install_program("korvane-gles", root + "program/");
	std::string config = root + "config/";
	std::string dir = config + "Dunmarch/";
	std::string out;

	ASSERT_EQ(run_program(program, config, &out), 0) << out;
	std::string cfg = test_read_text(dir + "dunmarch.cfg");
	EXPECT_EQ(cfg.rfind("# DUNMARCH library GUI OPTIONS", 0), 0u);
	EXPECT_EQ(test_split_lines(cfg).size(), 159u);
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 28);
	EXPECT_EQ(test_read_text(dir + "LIBGL_GL"), "20\n");
	EXPECT_EQ(test_read_text(dir + "LIBGL_FB"), "2\n");

	// The second start reads the file it left and writes it no more.
	replace_line(&cfg, "egldebug 0", "egldebug 1");
	replace_line(&cfg, "LIBGL_GL 0", "LIBGL_GL 1");
	std::ofstream(dir + "dunmarch.cfg", std::ios::binary) << cfg;

	ASSERT_EQ(run_program(program, config, &out), 0) << out;
	EXPECT_EQ(test_read_text(dir + "dunmarch.cfg"), cfg);
	EXPECT_EQ(test_read_text(dir + "LIBGL_GL"), "21\n");

	std::vector<std::string> lines = test_split_lines(out);
	EXPECT_EQ(count(lines, "options.LIBGL_GL == 1"), 1u);
	EXPECT_EQ(count(lines, "setenv LIBGL_GL 21"), 1u);
	EXPECT_EQ(count(lines, "Enter on aglCreateContext2_gl4es"), 1u);
	EXPECT_EQ(count(lines, "Enter on aglDestroyContext_gl4es"), 1u);
	EXPECT_EQ(count(lines, "LIBGL: agl_context_remove ended.."), 1u);
	EXPECT_GE(count(lines, "Enter on aglSwapBuffers_gl4es"), 10u);
	EXPECT_EQ(count(lines, "-------- enter on shutdownENV_gl4es --------"), 1u);
	ASSERT_FALSE(lines.empty());
	EXPECT_EQ(lines.back(), "unsetenv LIBGL_BLITFB0");
	if (!HasFailure()) {
		std::filesystem::remove_all(root);
	}
}

TEST(WrapperE2E, MiniglHasNoWrapper) {
	std::string root = test_temp_dir("wrapper-e2e-minigl");
	std::string program = install_program("korvane-minigl", root + "program/");
	std::string config = root + "config/";
	std::filesystem::create_directories(config);
	std::string out;

	ASSERT_EQ(run_program(program, config, &out), 0) << out;
	EXPECT_FALSE(std::filesystem::exists(config + "Dunmarch"));
	EXPECT_EQ(out.find("LIBGL"), std::string::npos) << out;
	if (!HasFailure()) {
		std::filesystem::remove_all(root);
	}
}

} // namespace
