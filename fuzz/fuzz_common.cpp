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

void fuzz_write_asset(const char *name, const uint8_t *data, size_t size) {
	static char path_buffer[PLATFORM_PATH_BUFFER_BYTES];
	platform_path_buffer = path_buffer;
	path_assets = "";
	FILE *f = fopen(name, "wb");
	if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0) {
		abort();
	}
}
