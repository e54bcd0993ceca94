/*
 * Logical file names become host paths, and files are opened, measured, replaced and created under
 * them. The file calls first run dos_path_resolve into a PATH_MAX buffer of their own, so volume
 * prefixes are handled in one place. A path that does not fit ends the program through die, while
 * ordinary file errors come back as return values.
 */
#include "port/dos.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "utils.h"

static const char PROGDIR_VOLUME[] = "PROGDIR:";
static const char ENVARC_VOLUME[] = "SYS:Prefs/Env-Archive/";

// The running program's directory, however long its path: the link is
// read into ever larger buffers until it fits. Without it the program
// cannot find its files, so it ends instead of guessing.
static void progdir(char *out, size_t out_size) {
	// Found on the first call and kept for the life of the process; later calls only copy it.
	static char *dir;
	if (!dir) {
		size_t size = 256;
		char *exe = NULL;
		for (;;) {
			exe = (char *)realloc(exe, size);
			if (!exe) {
				die("Out of memory while finding the program's directory");
			}
			// readlink adds no terminating zero and cuts a long link without an error. A result of
			// 256 in 256 bytes may therefore be incomplete and is read again into 512; a shorter
			// one leaves room for the zero.
			ssize_t n = readlink("/proc/self/exe", exe, size);
			if (n <= 0) {
				die("Could not find the program's directory: %s", strerror(errno));
			}
			if ((size_t)n < size) {
				exe[n] = '\0';
				break;
			}
			size *= 2;
		}
		char *slash = strrchr(exe, '/');
		if (!slash) {
			die("Could not find the program's directory in %s", exe);
		}
		// The slash stays, so "/opt/game/run" becomes "/opt/game/" and a name can be appended
		// directly.
		slash[1] = '\0';
		dir = exe;
	}
	if (snprintf(out, out_size, "%s", dir) >= (int)out_size) {
		die("Program directory does not fit a path of %zu bytes", out_size);
	}
}

// An empty XDG_CONFIG_HOME counts as unset. Both forms end in a slash, as dos_path_resolve adds
// none.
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

// With HOME=/home/u and no XDG_CONFIG_HOME, "SYS:Prefs/Env-Archive/a.cfg" gives
// "/home/u/.config/a.cfg". A name with neither prefix is copied unchanged. out_size must be at
// least 1.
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

// Reading opens only regular files, and never waits on one: a directory,
// FIFO or device in a file's place counts as unreadable.
static int dos_open_regular(const char *path) {
	int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0) {
		return -1;
	}
	// The type is checked on the open descriptor, so the file examined is the one that will be
	// read.
	struct stat st;
	if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
		close(fd);
		errno = EINVAL;
		return -1;
	}
	// O_NONBLOCK was only for the open; readers get an ordinary blocking descriptor.
	int flags = fcntl(fd, F_GETFL);
	if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
		close(fd);
		return -1;
	}
	return fd;
}

FILE *dos_fopen(const char *logical, const char *mode) {
	char path[PATH_MAX];
	dos_path_resolve(logical, path, sizeof(path));
	if (mode[0] != 'r' || strchr(mode, '+')) {
		return fopen(path, mode);
	}
	int fd = dos_open_regular(path);
	if (fd < 0) {
		return NULL;
	}
	FILE *f = fdopen(fd, mode);
	// When fdopen fails the descriptor still belongs to this function; after success fclose closes
	// it.
	if (!f) {
		close(fd);
	}
	return f;
}

int dos_file_exists(const char *logical) {
	char path[PATH_MAX];
	dos_path_resolve(logical, path, sizeof(path));
	struct stat st;
	return stat(path, &st) == 0;
}

int64_t dos_file_size(const char *logical) {
	char path[PATH_MAX];
	dos_path_resolve(logical, path, sizeof(path));
	struct stat st;
	if (stat(path, &st) != 0) {
		// ENOTDIR means that a parent in the path is not a directory, so the file is missing just
		// as with ENOENT.
		return errno == ENOENT || errno == ENOTDIR ? DOS_SIZE_MISSING : DOS_SIZE_UNREADABLE;
	}
	if (!S_ISREG(st.st_mode)) {
		return DOS_SIZE_UNREADABLE;
	}
	return (int64_t)st.st_size;
}

const char *dos_unreadable_reason(const char *logical) {
	char path[PATH_MAX];
	dos_path_resolve(logical, path, sizeof(path));
	struct stat st;
	if (stat(path, &st) != 0) {
		return errno == ENOENT || errno == ENOTDIR ? "no such file" : "the file cannot be looked at";
	}
	if (S_ISDIR(st.st_mode)) {
		return "a directory in the file's place";
	}
	if (S_ISFIFO(st.st_mode)) {
		return "a FIFO in the file's place";
	}
	if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
		return "a device in the file's place";
	}
	if (S_ISSOCK(st.st_mode)) {
		return "a socket in the file's place";
	}
	return "the file cannot be opened";
}

// The temporary file is made afresh under an unpredictable name (nothing
// already there is followed or reused), written and closed with every step
// checked, and only then renamed over the target.
int dos_file_replace(const char *logical, const void *data, size_t len) {
	char path[PATH_MAX];
	char temp[PATH_MAX + 16];
	dos_path_resolve(logical, path, sizeof(path));
	// The temporary file sits beside its target because rename cannot cross file systems.
	snprintf(temp, sizeof(temp), "%s.XXXXXX", path);

	int fd = mkstemp(temp);
	if (fd < 0) {
		return DOS_REPLACE_OPEN_FAILED;
	}
	// umask can only be read by setting it, so it is put back at once. mkstemp makes a private
	// file; with a mask of 022 fchmod turns it into 0644.
	mode_t mask = umask(0);
	umask(mask);
	bool ok = fchmod(fd, 0666 & ~mask) == 0;
	const uint8_t *bytes = (const uint8_t *)data;
	size_t done = 0;
	while (ok && done < len) {
		// write may take only part of the data, so the loop goes on from done. A result of 0
		// counts as failure, or the loop could run forever.
		ssize_t n = write(fd, bytes + done, len - done);
		if (n < 0 && errno == EINTR) {
			continue;
		}
		ok = n > 0;
		done += ok ? (size_t)n : 0;
	}
	// close comes first in the expression so that it runs even after a failed write.
	ok = (close(fd) == 0) && ok;
	if (!ok || rename(temp, path) != 0) {
		unlink(temp);
		return DOS_REPLACE_WRITE_FAILED;
	}
	return DOS_REPLACE_OK;
}

// Creates the directory and every missing parent; 1 when it exists
// afterwards.
int dos_create_dir(const char *logical) {
	char path[PATH_MAX];
	dos_path_resolve(logical, path, sizeof(path));
	size_t len = strlen(path);
	// Starting at 1 skips the root slash, and i == len handles the last part: "/a/b" makes "/a",
	// then "/a/b".
	for (size_t i = 1; i <= len; i++) {
		if (path[i] != '/' && path[i] != '\0') {
			continue;
		}
		char keep = path[i];
		path[i] = '\0';
		// EEXIST also comes back for a plain file, so the stat at the end decides.
		if (mkdir(path, 0755) != 0 && errno != EEXIST) {
			return 0;
		}
		path[i] = keep;
	}
	struct stat st;
	return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}
