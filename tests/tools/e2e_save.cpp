// Writes a save file for the race's end-to-end run: the game's defaults,
// but for one circuit's race records, whose hall of fame and lap record
// are slow enough for any finished race to enter them.
// Usage: e2e_save <file> <class 0-1> <circuit 0-6> <slowest three-lap
// seconds> <lap record seconds>
// The hall of fame holds the given time and four a minute apart above it.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "writers/writers.h"

// Where the records start, how many bytes each circuit's tab takes, and
// where in it the lap record stands (after five names and times).
static const size_t RECORDS_AT = 100;
static const size_t TAB_BYTES = 44;
static const size_t LAP_RECORD_AT = 40;
static const int RACE_TAB = 1;

static void put_f32_at(bytes_t &b, size_t at, float v) {
	bytes_t f;
	bytes_put_f32_be(f, v);
	memcpy(&b[at], f.data(), f.size());
}

int main(int argc, char **argv) {
	if (argc != 6) {
		fprintf(stderr, "usage: e2e_save <file> <class> <circuit> <slowest race seconds> <lap record seconds>\n");
		return 2;
	}
	int speed_class = atoi(argv[2]), circuit = atoi(argv[3]);
	if (speed_class < 0 || speed_class > 1 || circuit < 0 || circuit > 6) {
		fprintf(stderr, "e2e_save: no class %s, circuit %s\n", argv[2], argv[3]);
		return 2;
	}
	float slowest = (float)atof(argv[4]), lap_record = (float)atof(argv[5]);
	bytes_t b = save_file_default();
	size_t tab = RECORDS_AT + (size_t)((speed_class * 7 + circuit) * 2 + RACE_TAB) * TAB_BYTES;
	for (int i = 0; i < 5; i++) {
		put_f32_at(b, tab + (size_t)i * 8 + 4, slowest - 60.0f * (float)(4 - i));
	}
	put_f32_at(b, tab + LAP_RECORD_AT, lap_record);
	bytes_write_file(argv[1], b);
	return 0;
}
