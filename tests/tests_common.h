#ifndef TESTS_COMMON_H
#define TESTS_COMMON_H

#include <stdint.h>
#include <string>
#include <vector>

// A fresh empty directory under the test's temporary folder.
std::string test_temp_dir(const char *name);

// Whole files as bytes (an unreadable file reads as empty).
std::vector<uint8_t> test_read_file(const std::string &path);
void test_write_file(const std::string &path, const std::vector<uint8_t> &bytes);

// What main sets up before any file is opened: the 72-byte path buffer
// (allocated from the hunk once per test program) and both directories
// at "PROGDIR:".
void test_platform_paths(void);

// Releases every input button, drops the capture callback and all
// bindings, so no action keeps a holder into the next test.
void test_input_reset(void);

#endif
