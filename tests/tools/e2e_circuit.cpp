// Writes a short circuit of wide bends in place of one circuit of a data
// folder, for the end-to-end race. Usage: e2e_circuit <program directory>
// <circuit folder, as korvane/track04/> <sections>

#include <stdio.h>
#include <stdlib.h>

#include "gen/gen.h"

int main(int argc, char **argv) {
	if (argc != 4) {
		fprintf(stderr, "usage: e2e_circuit <program directory> <circuit folder> <sections>\n");
		return 2;
	}
	std::string root = argv[1];
	if (root.empty() || root.back() != '/') {
		root += '/';
	}
	gen_circuit_short(root, argv[2], atoi(argv[3]));
	return 0;
}
