// The GL wrapper's preference file reader on arbitrary file contents.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "fuzz_common.h"
#include "wrapper/cfg.h"

static char config[] = "/tmp/korvane-fuzz-cfg-XXXXXX";
static char dir_path[4096];
static char cfg_path[4096];

// The order runs from the file outwards, because remove deletes a directory only when it is empty.
static void remove_config(void) {
	remove(cfg_path);
	remove(dir_path);
	remove(config);
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	(void)argc;
	(void)argv;
	if (!mkdtemp(config)) {
		abort();
	}
	// The reader is given no path, so this variable steers it to the scratch directory instead of
	// the user's own preferences. It has to be set before the first load.
	setenv("XDG_CONFIG_HOME", config, 1);
	snprintf(dir_path, sizeof(dir_path), "%s/Dunmarch", config);
	snprintf(cfg_path, sizeof(cfg_path), "%s/dunmarch.cfg", dir_path);
	mkdir(dir_path, 0755);
	atexit(remove_config);
	return 0;
}

static void load(const uint8_t *data, size_t size) {
	FILE *f = fopen(cfg_path, "wb");
	if (!f) {
		abort();
	}
	fwrite(data, 1, size, f);
	fclose(f);
	load_cfg_egl();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzz_run(load, data, size);
	return 0;
}
