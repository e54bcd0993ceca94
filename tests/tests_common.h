#ifndef TESTS_COMMON_H
#define TESTS_COMMON_H

#include <string>
#include <vector>

// A fresh empty directory under the test's temporary folder.
std::string test_temp_dir(const char *name);
// The whole file as bytes (empty when it cannot be read).
std::string test_read_text(const std::string &path);
// The text's lines without their newline characters.
std::vector<std::string> test_split_lines(const std::string &text);

#endif
