// Writes the game's data folder "korvane/" (and the program directory's
// other files) in the real formats, deterministically, from the writers.
// Usage: korvane-mkdata <program directory>

#include <stdio.h>
#include <string>

#include "writers/writers.h"

int main(int argc, char **argv) {
	if (argc != 2) {
		fprintf(stderr, "usage: korvane-mkdata <program directory>\n");
		return 2;
	}
	std::string root = std::string(argv[1]) + "/";

	// Game-controller mappings: SDL reads only the lines for its platform.
	std::string db = "# Game-controller mappings, SDL's format\n";
	bytes_t db_bytes(db.begin(), db.end());
	bytes_write_file(root + "gamecontrollerdb.txt", db_bytes);

	printf("korvane-mkdata: wrote %skorvane/\n", root.c_str());
	return 0;
}
