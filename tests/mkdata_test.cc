// The data generator writes the same folder on every run: two runs side by
// side, into folders of different names, give the same files with the same
// bytes, whatever the generator writes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests_common.h"

namespace {

namespace fs = std::filesystem;

// Starts the generator on the folder; the process id.
pid_t start_mkdata(const std::string &dir) {
	pid_t pid = fork();
	if (pid == 0) {
		freopen("/dev/null", "w", stdout);
		execl(KORVANE_BINARY_DIR "/korvane-mkdata", "korvane-mkdata", dir.c_str(), (char *)nullptr);
		_exit(127);
	}
	return pid;
}

int wait_exit_code(pid_t pid) {
	int status = 0;
	if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
		return -1;
	}
	return WEXITSTATUS(status);
}

// Every entry below the folder by its relative path: "dir" for a folder,
// "link:<target>" for a link, else the file's bytes.
std::map<std::string, std::string> folder_contents(const std::string &dir) {
	std::map<std::string, std::string> entries;
	for (const fs::directory_entry &e : fs::recursive_directory_iterator(dir)) {
		std::string name = fs::relative(e.path(), dir).string();
		if (e.is_symlink()) {
			entries[name] = "link:" + fs::read_symlink(e.path()).string();
		} else if (e.is_directory()) {
			entries[name] = "dir";
		} else {
			entries[name] = test_read_text(e.path().string());
		}
	}
	return entries;
}

TEST(Generator, TwoRunsWriteTheSameBytes) {
	std::string first = test_temp_dir("gen-a");
	std::string second = test_temp_dir("gen-second-run");
	pid_t a = start_mkdata(first);
	pid_t b = start_mkdata(second);
	ASSERT_EQ(wait_exit_code(a), 0);
	ASSERT_EQ(wait_exit_code(b), 0);

	std::map<std::string, std::string> one = folder_contents(first);
	std::map<std::string, std::string> two = folder_contents(second);
	// The folder holds the game's data, not an empty or failed run.
	ASSERT_GT(one.size(), 100u);
	ASSERT_TRUE(one.count("korvane/sound/korvane.vb"));
	for (const auto &[name, bytes] : one) {
		auto other = two.find(name);
		if (other == two.end()) {
			ADD_FAILURE() << name << " is written by the first run only";
			continue;
		}
		if (bytes == other->second) {
			continue;
		}
		size_t at = 0;
		while (at < bytes.size() && at < other->second.size() && bytes[at] == other->second[at]) {
			at++;
		}
		ADD_FAILURE() << name << " differs from byte " << at << " (" << bytes.size() << " and "
			<< other->second.size() << " bytes)";
	}
	for (const auto &[name, bytes] : two) {
		EXPECT_TRUE(one.count(name)) << name << " is written by the second run only";
	}
	fs::remove_all(first);
	fs::remove_all(second);
}

}  // namespace
