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

// A fresh temporary directory that the game's asset loading reads from: it
// becomes the current directory and the asset path is left empty, so asset
// names resolve inside it. Returns the directory.
std::string test_asset_dir(const char *name);
// The same for an existing directory.
void test_assets_from(const std::string &dir);

#endif
