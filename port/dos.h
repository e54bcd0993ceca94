#ifndef PORT_DOS_H
#define PORT_DOS_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

// Stand-in for the platform's volume names on Linux. A logical path keeps
// its volume ("PROGDIR:", "SYS:Prefs/Env-Archive/") and is resolved only when
// a file is opened, tested or created:
//   "PROGDIR:"               the directory of the running program
//   "SYS:Prefs/Env-Archive/" the user's configuration directory
//                            ($XDG_CONFIG_HOME, else ~/.config)
// Paths without a volume are relative to the current directory.
// Aborts when the resolved path does not fit (the program cannot go on
// with a truncated path).
void dos_path_resolve(const char *logical, char *out, size_t out_size);

FILE *dos_fopen(const char *logical, const char *mode);
int dos_file_exists(const char *logical);
// The size of a regular file; DOS_SIZE_MISSING when nothing is at the
// path, DOS_SIZE_UNREADABLE when something that is not a regular file is
// (a directory, FIFO or device) or it cannot be looked at. Opening for
// reading (dos_fopen with "r") likewise takes regular files only and never
// blocks.
#define DOS_SIZE_MISSING (-1)
#define DOS_SIZE_UNREADABLE (-2)
int64_t dos_file_size(const char *logical);
// Why a file cannot be opened for reading, in words: "no such file", "a
// directory in the file's place", "a FIFO in the file's place", ...
const char *dos_unreadable_reason(const char *logical);
// Writes the bytes to a temporary file beside the target, created afresh
// under an unpredictable name, and renames it over the target only when
// every write and the close succeeded. On failure the old file stays whole.
enum {
	DOS_REPLACE_OK = 0,
	DOS_REPLACE_OPEN_FAILED = 1,
	DOS_REPLACE_WRITE_FAILED = 2,
};
int dos_file_replace(const char *logical, const void *data, size_t len);
// Creates a directory with its missing parents; 1 when it exists afterwards.
int dos_create_dir(const char *logical);

#endif
