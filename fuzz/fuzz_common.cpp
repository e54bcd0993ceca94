#include "fuzz_common.h"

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

void fuzz_assets_in_current_dir(void) {
	static char path_buffer[PLATFORM_PATH_BUFFER_BYTES];
	platform_path_buffer = path_buffer;
	path_assets = "";
}
