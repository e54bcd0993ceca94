#include "tests_common.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "input.h"
#include "mem.h"
#include "platform.h"

std::string test_temp_dir(const char *name) {
	std::filesystem::path p = std::filesystem::temp_directory_path() /
		("korvane-test-" + std::to_string(getpid()) + "-" + name);
	std::filesystem::remove_all(p);
	std::filesystem::create_directories(p);
	return p.string() + "/";
}

std::vector<uint8_t> test_read_file(const std::string &path) {
	std::ifstream f(path, std::ios::binary);
	return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void test_write_file(const std::string &path, const std::vector<uint8_t> &bytes) {
	std::ofstream f(path, std::ios::binary | std::ios::trunc);
	f.write((const char *)bytes.data(), (std::streamsize)bytes.size());
}

void test_platform_paths(void) {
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
