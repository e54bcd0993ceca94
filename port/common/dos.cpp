#include "port/dos.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "utils.h"

static const char PROGDIR_VOLUME[] = "PROGDIR:";
static const char ENVARC_VOLUME[] = "SYS:Prefs/Env-Archive/";

static void progdir(char *out, size_t out_size) {
	static char dir[PATH_MAX];
	if (!dir[0]) {
		char exe[PATH_MAX];
		ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
		if (n <= 0) {
			strcpy(dir, "./");
		} else {
			exe[n] = '\0';
			char *slash = strrchr(exe, '/');
			slash[1] = '\0';
			snprintf(dir, sizeof(dir), "%s", exe);
		}
	}
	if (snprintf(out, out_size, "%s", dir) >= (int)out_size) {
		die("Program directory does not fit a path of %zu bytes", out_size);
	}
}

static void envarc(char *out, size_t out_size) {
	const char *xdg = getenv("XDG_CONFIG_HOME");
	int n;
	if (xdg && xdg[0]) {
		n = snprintf(out, out_size, "%s/", xdg);
	} else {
		const char *home = getenv("HOME");
		n = snprintf(out, out_size, "%s/.config/", home ? home : ".");
	}
	if (n < 0 || n >= (int)out_size) {
		die("Configuration directory does not fit a path of %zu bytes", out_size);
	}
}

void dos_path_resolve(const char *logical, char *out, size_t out_size) {
	const char *rest = logical;
	out[0] = '\0';
	if (str_has_prefix(logical, PROGDIR_VOLUME)) {
		progdir(out, out_size);
		rest = logical + strlen(PROGDIR_VOLUME);
	} else if (str_has_prefix(logical, ENVARC_VOLUME)) {
		envarc(out, out_size);
		rest = logical + strlen(ENVARC_VOLUME);
	}
	size_t have = strlen(out);
	size_t need = strlen(rest);
	if (have + need + 1 > out_size) {
		die("Path does not fit %zu bytes: %s", out_size, logical);
	}
	memcpy(out + have, rest, need + 1);
}

FILE *dos_fopen(const char *logical, const char *mode) {
	char path[PATH_MAX];
	dos_path_resolve(logical, path, sizeof(path));
	return fopen(path, mode);
}

int dos_file_exists(const char *logical) {
	char path[PATH_MAX];
	dos_path_resolve(logical, path, sizeof(path));
	struct stat st;
	return stat(path, &st) == 0;
}

int dos_file_replace(const char *logical, const void *data, size_t len) {
	char path[PATH_MAX];
	char temp[PATH_MAX + 16];
	dos_path_resolve(logical, path, sizeof(path));
	snprintf(temp, sizeof(temp), "%s.tmp%ld", path, (long)getpid());

	FILE *f = fopen(temp, "wb");
	if (!f) {
		return DOS_REPLACE_OPEN_FAILED;
	}
	bool ok = fwrite(data, 1, len, f) == len;
	ok = (fflush(f) == 0) && ok;
	ok = (fclose(f) == 0) && ok;
	if (!ok || rename(temp, path) != 0) {
		unlink(temp);
		return DOS_REPLACE_WRITE_FAILED;
	}
	return DOS_REPLACE_OK;
}

int dos_create_dir(const char *logical) {
	char path[PATH_MAX];
	dos_path_resolve(logical, path, sizeof(path));
	if (mkdir(path, 0755) == 0 || errno == EEXIST) {
		struct stat st;
		return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
	}
	return 0;
}
