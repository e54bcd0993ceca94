#include "tests_common.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform.h"

std::string test_temp_dir(const char *name) {
	std::filesystem::path p = std::filesystem::temp_directory_path() /
		("korvane-test-" + std::to_string(getpid()) + "-" + name);
	std::filesystem::remove_all(p);
	std::filesystem::create_directories(p);
	return p.string() + "/";
}

std::string test_read_text(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

std::vector<std::string> test_split_lines(const std::string &text) {
	std::vector<std::string> lines;
	std::stringstream ss(text);
	std::string line;
	while (std::getline(ss, line)) {
		lines.push_back(line);
	}
	return lines;
}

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
