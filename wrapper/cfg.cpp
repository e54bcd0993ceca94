/*
 * Keeps the wrapper's preferences in the global options record and moves them between it, a text
 * file and the LIBGL_ environment variables. load_cfg_egl puts the built-in values in place, then
 * cfg_read overlays them line by line, with cfg_member turning each key into a pointer into
 * options. When the file cannot be opened, it writes one from those values, then the per-setting
 * files and the variables. The tables here must agree with OPTIONS_MEMBERS: a new member also
 * needs a cfg_lines entry to be saved, and the asserted counts change with it.
 */
#include "wrapper/cfg.h"

#include <ctype.h>
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "port/dos.h"

options_t options;
int16_t wrapper_trace;

// The macro yields the values in the order of the members, so this positional initializer cannot
// drift from options_t.
#define CFG_DEFAULT(name, fallback) fallback,
static constexpr options_t cfg_defaults = {OPTIONS_MEMBERS(CFG_DEFAULT)};
#undef CFG_DEFAULT

// Several keys may point at one member. The pointers stay valid when options is assigned as a
// whole, since that changes its contents and not its address.
typedef struct {
	const char *key;
	int32_t *member;
} cfg_key_t;

#define CFG_KEY(name, fallback) {#name, &options.name},
static const cfg_key_t cfg_keys[] = {
	OPTIONS_MEMBERS(CFG_KEY)
	{"sound", &options.inputrate},
	{"soundbuffer", &options.buffer},
};
#undef CFG_KEY
static_assert(sizeof(cfg_keys) / sizeof(cfg_keys[0]) == 77, "75 member names and 2 second names");

// The file's settings in order, each under its comment (null: the key).
typedef struct {
	const char *key;
	const char *comment;
} cfg_line_t;

// sound and soundbuffer share the members of inputrate and buffer, and nostereo stands twice, so
// on reading the later line wins: inputrate 2 followed by sound 1 leaves options.inputrate at 1.
static const cfg_line_t cfg_lines[] = {
	{"bpp", "Select Bpp"},
	{"fullscreen", "enable Fullscreen"},
	{"joystick", "enable joystick support"},
	{"lister", "activated listmode screen requester"},
	{"vsync", "disable interleave"},
	{"inputrate", "Sound inputrate"},
	{"buffer", "Sound buffer"},
	{"fps", "show fps"},
	{"player1joy", "player1 joypad"},
	{"player2joy", "player2 joypad"},
	{"nostereo", "no stereo"},
	{"pngminifying", "PNG image minifying"},
	{"pngmagnification", "PNG image magnification"},
	{"jpegminifying", "JPEG image minifying"},
	{"jpegmagnification", "JPEG image magnification"},
	{"bmpminifying", "BMP image minifying"},
	{"bmpmagnification", "BMP image magnification"},
	{"tgaminifying", "TGA image minifying"},
	{"tgamagnification", "TGA image magnification"},
	{"pngbuffer", "Enable PNG image buffer"},
	{"jpegbuffer", "Enable JPEG image buffer"},
	{"bmpbuffer", "Enable BMP image buffer"},
	{"tgabuffer", "Enable TGA image buffer"},
	{"pngdebug", "Enable PNG image debug"},
	{"jpegdebug", "Enable JPEG image debug"},
	{"bmpdebug", "Enable BMP image debug"},
	{"tgadebug", "Enable TGA image debug"},
	{"egldebug", "Enable EGL library debug"},
	{"gludebug", "Enable GLU library debug"},
	{"keysdebug", "Enable KEYS events debug"},
	{"benchmark", "Enable BenchMark mode on EGL GLUes"},
	{"sound", "AHI inputrate option"},
	{"soundbuffer", "AHI soundbuffer option"},
	{"envyht", "AHI patch ENVY24HT option"},
	{"nostereo", "AHI nostereo option"},
	{"audiodebug", "AUDIO AHI debug option"},
	{"ahirequest", "AHI request option"},
	{"j1buttonx", NULL}, {"j1buttona", NULL}, {"j1buttonb", NULL}, {"j1buttony", NULL},
	{"j1buttonl", NULL}, {"j1buttonr", NULL}, {"j1buttonstart", NULL},
	{"j2buttonx", NULL}, {"j2buttona", NULL}, {"j2buttonb", NULL}, {"j2buttony", NULL},
	{"j2buttonl", NULL}, {"j2buttonr", NULL}, {"j2buttonstart", NULL},
	{"LIBGL_ALPHAHACK", NULL}, {"LIBGL_BLITFB0", NULL}, {"LIBGL_ES", NULL}, {"LIBGL_FB", NULL},
	{"LIBGL_BLITFULLSCREEN", NULL}, {"LIBGL_FORCENPOT", NULL}, {"LIBGL_FPS", NULL},
	{"LIBGL_GL", NULL}, {"LIBGL_LOGSHADERERROR", NULL}, {"LIBGL_MIPMAP", NULL},
	{"LIBGL_NODOWNSAMPLING", NULL}, {"LIBGL_NOLUMALPHA", NULL}, {"LIBGL_NOVAOCACHE", NULL},
	{"LIBGL_RECYCLEFBO", NULL}, {"LIBGL_SILENTSTUB", NULL}, {"LIBGL_STACKTRACE", NULL},
	{"LIBGL_TEXCOPY", NULL}, {"LIBGL_FBOFORCETEX", NULL}, {"LIBGL_VABGRA", NULL},
	{"LIBGL_VSYNC", NULL}, {"LIBGL_BLENDCOLOR", NULL}, {"LIBGL_BLENDHACK", NULL},
	{"LIBGL_NOBANNER", NULL}, {"LIBGL_NOHIGHP", NULL}, {"LIBGL_NOPSA", NULL},
	{"LIBGL_USEVBO", NULL}, {"LIBGL_NOARBPROGRAM", NULL},
};
static_assert(sizeof(cfg_lines) / sizeof(cfg_lines[0]) == 78, "78 settings in the file");

// Positions matter, because cfg_first_run_order indexes this table: if LIBGL_BLITFB0 moves from
// 26, that list has to change too. A missing entry would be zero-filled and give the loops null
// name and member pointers.
const cfg_libgl_t cfg_libgl[CFG_LIBGL_SETTINGS] = {
	{"LIBGL_ALPHAHACK", &options.LIBGL_ALPHAHACK, CFG_ENV_ONOFF},
	{"LIBGL_ES", &options.LIBGL_ES, CFG_ENV_ES},
	{"LIBGL_FB", &options.LIBGL_FB, CFG_ENV_FB},
	{"LIBGL_BLITFULLSCREEN", &options.LIBGL_BLITFULLSCREEN, CFG_ENV_ONOFF},
	{"LIBGL_FORCENPOT", &options.LIBGL_FORCENPOT, CFG_ENV_ONOFF},
	{"LIBGL_FPS", &options.LIBGL_FPS, CFG_ENV_ONOFF},
	{"LIBGL_GL", &options.LIBGL_GL, CFG_ENV_GL},
	{"LIBGL_LOGSHADERERROR", &options.LIBGL_LOGSHADERERROR, CFG_ENV_ONOFF},
	{"LIBGL_MIPMAP", &options.LIBGL_MIPMAP, CFG_ENV_MIPMAP},
	{"LIBGL_NODOWNSAMPLING", &options.LIBGL_NODOWNSAMPLING, CFG_ENV_ONOFF},
	{"LIBGL_NOLUMALPHA", &options.LIBGL_NOLUMALPHA, CFG_ENV_ONOFF},
	{"LIBGL_NOVAOCACHE", &options.LIBGL_NOVAOCACHE, CFG_ENV_ONOFF},
	{"LIBGL_RECYCLEFBO", &options.LIBGL_RECYCLEFBO, CFG_ENV_ONOFF},
	{"LIBGL_SILENTSTUB", &options.LIBGL_SILENTSTUB, CFG_ENV_ONOFF},
	{"LIBGL_STACKTRACE", &options.LIBGL_STACKTRACE, CFG_ENV_ONOFF},
	{"LIBGL_TEXCOPY", &options.LIBGL_TEXCOPY, CFG_ENV_ONOFF},
	{"LIBGL_FBOFORCETEX", &options.LIBGL_FBOFORCETEX, CFG_ENV_ONOFF},
	{"LIBGL_VABGRA", &options.LIBGL_VABGRA, CFG_ENV_ONOFF},
	{"LIBGL_VSYNC", &options.LIBGL_VSYNC, CFG_ENV_ONOFF},
	{"LIBGL_BLENDCOLOR", &options.LIBGL_BLENDCOLOR, CFG_ENV_ONOFF},
	{"LIBGL_BLENDHACK", &options.LIBGL_BLENDHACK, CFG_ENV_ONOFF},
	{"LIBGL_NOBANNER", &options.LIBGL_NOBANNER, CFG_ENV_ONOFF},
	{"LIBGL_NOHIGHP", &options.LIBGL_NOHIGHP, CFG_ENV_ONOFF},
	{"LIBGL_NOPSA", &options.LIBGL_NOPSA, CFG_ENV_ONOFF},
	{"LIBGL_USEVBO", &options.LIBGL_USEVBO, CFG_ENV_USEVBO},
	{"LIBGL_NOARBPROGRAM", &options.LIBGL_NOARBPROGRAM, CFG_ENV_ONOFF},
	{"LIBGL_BLITFB0", &options.LIBGL_BLITFB0, CFG_ENV_ONOFF},
};

// The first run sets the environment in file order: LIBGL_BLITFB0 second.
static const int cfg_first_run_order[CFG_LIBGL_SETTINGS] = {
	0, 26, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
};

void wrapper_trace_print(const char *format, ...) {
	if (!wrapper_trace) {
		return;
	}
	va_list args;
	va_start(args, format);
	vprintf(format, args);
	va_end(args);
	putchar('\n');
	// Flushing after each line keeps the trace complete up to the last step if the program stops
	// abruptly.
	fflush(stdout);
}

// With the built-in values, LIBGL_ES 1 gives "2", LIBGL_FB 0 gives "2", LIBGL_GL 0 gives "20" and
// LIBGL_USEVBO 0 gives "1". The result is a string literal or null, so callers must not free it.
const char *cfg_env_value(const cfg_libgl_t *setting) {
	int32_t m = *setting->member;
	switch (setting->kind) {
	case CFG_ENV_ES:
		return m == 1 ? "2" : "1";
	case CFG_ENV_FB:
		return m == 1 ? "3" : "2";
	case CFG_ENV_GL:
		return m == 1 ? "21" : "20";
	case CFG_ENV_MIPMAP:
		return m == 1 ? "3" : "1";
	case CFG_ENV_USEVBO:
		return m == 0 ? "1" : m == 1 ? "2" : m == 2 ? "3" : NULL;
	default:
		return m == 1 ? "1" : "0";
	}
}

// Files are written whole or not at all, like the save: to a fresh
// temporary file that then replaces the old one, every write checked. A
// file that cannot be written is skipped.
void cfg_write_setting_file(const cfg_libgl_t *setting, const char *value) {
	// sizeof counts the terminator, so the 32 extra bytes hold the slash and a name of up to 31
	// characters; the longest in cfg_libgl has 20.
	char path[sizeof(CFG_DIR) + 32];
	snprintf(path, sizeof(path), CFG_DIR "/%s", setting->name);
	char text[32];
	int len = snprintf(text, sizeof(text), "%s\n", value);
	// snprintf returns the full length even when it cuts the text, so a value of more than 30
	// characters is skipped rather than written short.
	if (len > 0 && len < (int)sizeof(text)) {
		dos_file_replace(path, text, (size_t)len);
	}
}

// The command text serves only the trace; setenv gets the uncut value and replaces an existing
// one.
void cfg_setenv(const char *name, const char *value) {
	char command[CFG_COMMAND_BYTES];
	snprintf(command, sizeof(command), "setenv %s %s", name, value);
	wrapper_trace_print("%s", command);
	setenv(name, value, 1);
}

void cfg_unsetenv(const char *name) {
	char command[CFG_COMMAND_BYTES];
	snprintf(command, sizeof(command), "unsetenv %s", name);
	wrapper_trace_print("%s", command);
	unsetenv(name);
}

static int32_t *cfg_member(const char *key) {
	for (const cfg_key_t &k : cfg_keys) {
		if (strcmp(k.key, key) == 0) {
			return k.member;
		}
	}
	return NULL;
}

void write_cfg_egl(void) {
	wrapper_trace_print("-------- enter on write_cfg_egl --------");
	static char text[CFG_FILE_BYTES_MAX];
	size_t len = (size_t)snprintf(text, sizeof(text), "# DUNMARCH library GUI OPTIONS\n\n");
	for (const cfg_line_t &line : cfg_lines) {
		// Produces pairs such as "# Select Bpp" and "bpp 1". The lookup result is dereferenced
		// unchecked, so every key in cfg_lines must also be in cfg_keys.
		int n = snprintf(text + len, sizeof(text) - len, "# %s\n%s %d\n", line.comment ? line.comment : line.key,
			line.key, (int)*cfg_member(line.key));
		// Running out of room returns before the file is touched, so the old one stays as it was.
		if (n < 0 || (size_t)n >= sizeof(text) - len) {
			return;
		}
		len += (size_t)n;
	}
	if (len + 1 >= sizeof(text)) {
		return;
	}
	text[len++] = '\n';
	dos_file_replace(CFG_FILE, text, len);
}

// One line of at most CFG_LINE_CHARS characters; the rest of a longer line
// is dropped so that its tail is never read as a line of its own. 0 at the
// end of the file, and once CFG_FILE_BYTES_MAX characters have been read
// (*left counts down), so that no file in its place holds start-up.
static int cfg_read_line(FILE *f, char *line, size_t *left) {
	size_t n = 0;
	if (*left == 0) {
		return 0;
	}
	// An int, so that a 0xFF byte stays distinct from EOF.
	int c = getc(f);
	if (c == EOF) {
		return 0;
	}
	(*left)--;
	while (c != EOF && c != '\n' && *left > 0) {
		// Characters past the limit are still consumed and counted, only not stored. The caller's
		// buffer needs CFG_LINE_CHARS + 1 bytes for the terminator.
		if (n < CFG_LINE_CHARS) {
			line[n++] = (char)c;
		}
		c = getc(f);
		(*left)--;
	}
	line[n] = '\0';
	return 1;
}

// "KEY VALUE": a key of 1 to CFG_KEY_CHARS characters and a decimal number
// that fits 32 bits. 0 when the line has no such pair.
static int cfg_parse_line(const char *line, char *key, int32_t *value) {
	const char *p = line;
	while (*p && isspace((unsigned char)*p)) {
		p++;
	}
	const char *start = p;
	while (*p && !isspace((unsigned char)*p)) {
		p++;
	}
	size_t len = (size_t)(p - start);
	if (len == 0 || len > CFG_KEY_CHARS) {
		return 0;
	}
	char *end;
	// strtol reports overflow through errno but does not clear it, so a leftover ERANGE would
	// reject a good number. Parsing stops at the first non-digit: "fps 12abc" gives 12, while "fps
	// abc" leaves end at p and fails.
	errno = 0;
	long v = strtol(p, &end, 10);
	if (end == p || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) {
		return 0;
	}
	memcpy(key, start, len);
	key[len] = '\0';
	*value = (int32_t)v;
	return 1;
}

static void cfg_read(FILE *f) {
	char line[CFG_LINE_CHARS + 1];
	char key[CFG_KEY_CHARS + 1];
	int32_t value;
	size_t left = CFG_FILE_BYTES_MAX;
	while (cfg_read_line(f, line, &left)) {
		// A comment such as "# show fps" fails for want of a number, while "# 3 players" parses as
		// key "#" with value 3 and is dropped by name.
		if (!cfg_parse_line(line, key, &value) || strcmp(key, "#") == 0) {
			continue;
		}
		int32_t *member = cfg_member(key);
		if (member) {
			*member = value;
		}
	}
}

void load_cfg_egl(void) {
	wrapper_trace_print("-------- enter on load_cfg_egl --------");
	// Goes first so that a key absent from the file gets its built-in value instead of one left
	// from an earlier load.
	options = cfg_defaults;
	FILE *f = dos_fopen(CFG_FILE, "r");
	if (f) {
		cfg_read(f);
		fclose(f);
		return;
	}

	if (!dos_file_exists(CFG_DIR)) {
		// A fresh account may not have its configuration directory yet, nor
		// the directories above it.
		dos_create_dir(CFG_DIR);
	}
	write_cfg_egl();
	for (int i : cfg_first_run_order) {
		const cfg_libgl_t *setting = &cfg_libgl[i];
		const char *value = cfg_env_value(setting);
		if (value) {
			cfg_write_setting_file(setting, value);
			cfg_setenv(setting->name, value);
		}
	}
}
