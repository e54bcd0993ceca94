#include "utils.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include "mem.h"
#include "port/dos.h"

static die_hook_t die_hook = NULL;

void die_set_hook(die_hook_t hook) {
	die_hook = hook;
}

void die_at(const char *file, int line, const char *format, ...) {
	char message[1024];
	va_list args;
	va_start(args, format);
	vsnprintf(message, sizeof(message), format, args);
	va_end(args);

	if (die_hook) {
		die_hook(message);
	}
	// What the program printed before comes out before the abort line, also
	// when the output goes to a file or a pipe
	fflush(stdout);
	fprintf(stderr, "Abort at \"%s\" line %d: %s\n", file, line, message);
	fflush(stderr);
	// An abort from the work that exit runs (static shutdown) must not run
	// exit a second time
	static bool exiting;
	if (exiting) {
		_Exit(1);
	}
	exiting = true;
	exit(1);
}

void path_join_into(char *out, size_t out_size, const char *dir, const char *name) {
	size_t dir_len = strlen(dir);
	size_t name_len = strlen(name);
	if (dir_len + name_len + 1 > out_size) {
		die("Path too long for %zu bytes: %s%s", out_size, dir, name);
	}
	memcpy(out, dir, dir_len);
	memcpy(out + dir_len, name, name_len + 1);
}

char *path_join(const char *dir, const char *name) {
	static char path[PATH_JOIN_BYTES];
	path_join_into(path, sizeof(path), dir, name);
	return path;
}

int file_exists(const char *path) {
	return dos_file_exists(path);
}

int64_t file_size(const char *path) {
	return dos_file_size(path);
}

uint32_t mem_room(void) {
	return MEM_HUNK_BYTES - mem_hunk_len() - mem_temp_len();
}

uint8_t *file_load(const char *path, uint32_t *bytes_read) {
	FILE *f = dos_fopen(path, "rb");
	if (!f) {
		die("Could not open file for reading: %s", path);
	}

	fseek(f, 0, SEEK_END);
	long size = ftell(f);
	if (size <= 0) {
		fclose(f);
		return NULL;
	}
	// Temp memory takes a block only below what is left
	uint64_t rounded = ((uint64_t)size + 7) & ~(uint64_t)7;
	if (rounded >= mem_room()) {
		die("File %s of %ld bytes does not fit in the %u bytes of memory left", path, size, mem_room());
	}

	fseek(f, 0, SEEK_SET);
	uint8_t *bytes = (uint8_t *)mem_temp_alloc((uint32_t)size);
	size_t got = fread(bytes, 1, (size_t)size, f);
	*bytes_read = (uint32_t)got;
	fclose(f);

	if (got != (size_t)size) {
		die("Could not read file: %s", path);
	}
	return bytes;
}

uint32_t file_store(const char *path, const void *data, uint32_t len) {
	int result = dos_file_replace(path, data, len);
	if (result == DOS_REPLACE_OPEN_FAILED) {
		die("Could not open file for writing: %s", path);
	}
	if (result != DOS_REPLACE_OK) {
		die("Could not write file file %s", path);
	}
	return len;
}

int str_has_prefix(const char *str, const char *prefix) {
	return strncmp(str, prefix, strlen(prefix)) == 0;
}

unsigned int random_seed_from_clock(double seconds) {
	// Hundredths of a second, taken modulo 2^32 before the conversion, so
	// that no uptime overflows it
	double hundredths = fmod(seconds * 100.0, 4294967296.0);
	if (!(hundredths >= 0)) {
		hundredths = 0;
	}
	return (unsigned int)(uint32_t)hundredths;
}

float random_float(float min, float max) {
	return min + (max - min) * (float)rand() * (1.0f / 2147483648.0f);
}

int random_int(int min, int max) {
	return min + rand() % (max - min);
}
