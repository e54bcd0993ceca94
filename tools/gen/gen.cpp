/*
 * Joins root and name with no separator, so root must bring its slash.
 */
#include "gen/gen.h"

void gen_put(const std::string &root, const std::string &name, const bytes_t &b) {
	bytes_write_file(root + name, b);
}
