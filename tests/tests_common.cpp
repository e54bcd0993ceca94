#include "tests_common.h"

#include <filesystem>
#include <unistd.h>

std::string test_temp_dir(const char *name) {
	std::filesystem::path p = std::filesystem::temp_directory_path() /
		("korvane-test-" + std::to_string(getpid()) + "-" + name);
	std::filesystem::remove_all(p);
	std::filesystem::create_directories(p);
	return p.string() + "/";
}
