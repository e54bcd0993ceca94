#ifndef TESTS_COMMON_H
#define TESTS_COMMON_H

#include <string>

// A fresh empty directory under the test's temporary folder.
std::string test_temp_dir(const char *name);

// A fresh temporary directory that the game's asset loading reads from: it
// becomes the current directory and the asset path is left empty, so asset
// names resolve inside it. Returns the directory.
std::string test_asset_dir(const char *name);
// The same for an existing directory.
void test_assets_from(const std::string &dir);

#endif
