#ifndef TESTS_COMMON_H
#define TESTS_COMMON_H

#include <string>

// A fresh empty directory under the test's temporary folder.
std::string test_temp_dir(const char *name);

#endif
