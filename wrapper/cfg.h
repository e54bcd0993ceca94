#ifndef WRAPPER_CFG_H
#define WRAPPER_CFG_H

#include <stdint.h>

// Preferences of the GL wrapper: the options record, its text file, the
// per-setting files and environment variables of the GL translation
// layer's LIBGL_ settings, and the wrapper's debug traces.

// Every member with its built-in value, in memory order; each member's key
// in the file is its own name.
#define OPTIONS_MEMBERS(X) \
	X(bpp, 1) X(lister, 0) X(fullscreen, 0) X(joystick, 0) X(vsync, 0) \
	X(inputrate, 1) X(buffer, 0) X(fps, 0) X(nostereo, 0) X(player1joy, 0) X(player2joy, 0) \
	X(pngminifying, 5) X(pngmagnification, 1) X(jpegminifying, 5) X(jpegmagnification, 1) \
	X(bmpminifying, 5) X(bmpmagnification, 1) X(tgaminifying, 5) X(tgamagnification, 1) \
	X(pngbuffer, 1) X(jpegbuffer, 1) X(bmpbuffer, 1) X(tgabuffer, 1) \
	X(pngdebug, 0) X(jpegdebug, 0) X(bmpdebug, 0) X(tgadebug, 0) \
	X(egldebug, 0) X(gludebug, 0) X(keysdebug, 0) X(benchmark, 0) X(envyht, 0) \
	X(audiodebug, 0) X(ahirequest, 0) \
	X(LIBGL_ALPHAHACK, 0) X(LIBGL_ES, 1) X(LIBGL_FB, 0) X(LIBGL_BLITFULLSCREEN, 1) \
	X(LIBGL_FORCENPOT, 1) X(LIBGL_FPS, 0) X(LIBGL_GL, 0) X(LIBGL_LOGSHADERERROR, 0) \
	X(LIBGL_MIPMAP, 1) X(LIBGL_NODOWNSAMPLING, 1) X(LIBGL_NOLUMALPHA, 1) X(LIBGL_NOVAOCACHE, 1) \
	X(LIBGL_RECYCLEFBO, 0) X(LIBGL_SILENTSTUB, 1) X(LIBGL_STACKTRACE, 1) X(LIBGL_TEXCOPY, 0) \
	X(LIBGL_FBOFORCETEX, 1) X(LIBGL_VABGRA, 1) X(LIBGL_VSYNC, 0) X(LIBGL_BLENDCOLOR, 1) \
	X(LIBGL_BLENDHACK, 0) X(LIBGL_NOBANNER, 1) X(LIBGL_NOHIGHP, 0) X(LIBGL_NOPSA, 1) \
	X(LIBGL_USEVBO, 0) X(LIBGL_NOARBPROGRAM, 0) X(LIBGL_BLITFB0, 0) \
	X(j1buttonx, 2) X(j1buttona, 0) X(j1buttonb, 1) X(j1buttony, 3) X(j1buttonl, 5) \
	X(j1buttonr, 6) X(j1buttonstart, 4) \
	X(j2buttonx, 2) X(j2buttona, 0) X(j2buttonb, 1) X(j2buttony, 3) X(j2buttonl, 5) \
	X(j2buttonr, 6) X(j2buttonstart, 4)

#define OPTIONS_MEMBER(name, fallback) int32_t name;
typedef struct {
	OPTIONS_MEMBERS(OPTIONS_MEMBER)
} options_t;
#undef OPTIONS_MEMBER
static_assert(sizeof(options_t) == 75 * 4, "options are 75 32-bit members");

extern options_t options;
// 1 while the wrapper prints its debug traces.
extern int16_t wrapper_trace;

#define CFG_DIR "SYS:Prefs/Env-Archive/Dunmarch"
#define CFG_FILE "SYS:Prefs/Env-Archive/Dunmarch/dunmarch.cfg"
#define CFG_LINE_CHARS 254 // longer lines are cut
#define CFG_KEY_CHARS 127  // lines with longer keys are skipped
#define CFG_COMMAND_BYTES 2048
// The preference file is read up to this many characters (the file this
// library writes holds about 2.5 KiB), and written from a buffer this large.
#define CFG_FILE_BYTES_MAX 16384
#define CFG_LIBGL_SETTINGS 27

// How a LIBGL_ member becomes the value of its environment variable.
enum {
	CFG_ENV_ONOFF,  // 1 -> "1", else "0"
	CFG_ENV_ES,     // 1 -> "2", else "1"
	CFG_ENV_FB,     // 1 -> "3", else "2"
	CFG_ENV_GL,     // 1 -> "21", else "20"
	CFG_ENV_MIPMAP, // 1 -> "3", else "1"
	CFG_ENV_USEVBO, // 0, 1, 2 -> "1", "2", "3"; other values have none
};

typedef struct {
	const char *name;
	int32_t *member;
	int kind;
} cfg_libgl_t;

// The translation layer's settings in the order the environment is set
// up and cleared in (LIBGL_BLITFB0 last).
extern const cfg_libgl_t cfg_libgl[CFG_LIBGL_SETTINGS];

// The setting's environment value, or null when it has none (the setting
// is then skipped: no file, no variable).
const char *cfg_env_value(const cfg_libgl_t *setting);
// "SYS:Prefs/Env-Archive/Dunmarch/<name>": one line, the value; skipped
// when the file cannot be written.
void cfg_write_setting_file(const cfg_libgl_t *setting, const char *value);
// The shell's "setenv NAME VALUE" and "unsetenv NAME", done on the
// program's own environment; traced with their command text.
void cfg_setenv(const char *name, const char *value);
void cfg_unsetenv(const char *name);

// One trace line (a newline is added) while wrapper_trace is set.
void wrapper_trace_print(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Fills options: the built-in values, then the file. With no file (the
// first run) it creates the directory, the file and the per-setting files
// and sets the environment.
void load_cfg_egl(void);
void write_cfg_egl(void);

#endif
