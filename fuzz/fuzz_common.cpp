/*
 * Runs a decoder body so that a call to die unwinds back here as an exception, then resets the
 * game's memory for the next input. It also puts inputs on disk for targets that read through
 * asset paths.
 */
#include "fuzz_common.h"

#include <stdio.h>
#include <stdlib.h>

#include "mem.h"
#include "platform.h"
#include "utils.h"

namespace {
struct fuzz_abort {};
}

static void fuzz_die_hook(const char *message) {
	(void)message;
	throw fuzz_abort{};
}

void fuzz_run(void (*body)(const uint8_t *data, size_t size), const uint8_t *data, size_t size) {
	die_set_hook(fuzz_die_hook);
	void *mark = mem_hunk_mark();
	try {
		body(data, size);
	} catch (const fuzz_abort &) {
	}
	mem_hunk_release(mark);
	mem_temp_reset();
}

// One scratch directory per process, removed with the file at exit.
static char fuzz_dir[] = "/tmp/korvane-fuzz-XXXXXX";
static char fuzz_file[sizeof(fuzz_dir) + 64];

// Only the last name written is removed here. A target that writes several files has to remove the
// others first, because remove fails on a directory that is not empty.
static void fuzz_remove_dir(void) {
	remove(fuzz_file);
	remove(fuzz_dir);
}

void fuzz_write_asset(const char *name, const uint8_t *data, size_t size) {
	static char path_buffer[PLATFORM_PATH_BUFFER_BYTES];
	static char assets[sizeof(fuzz_dir) + 1];
	if (!assets[0]) {
		if (!mkdtemp(fuzz_dir)) {
			abort();
		}
		snprintf(assets, sizeof(assets), "%s/", fuzz_dir);
		atexit(fuzz_remove_dir);
	}
	platform_path_buffer = path_buffer;
	path_assets = assets;
	snprintf(fuzz_file, sizeof(fuzz_file), "%s%s", assets, name);
	FILE *f = fopen(fuzz_file, "wb");
	if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0) {
		abort();
	}
}
