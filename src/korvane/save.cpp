#include "save.h"

#include <math.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "input.h"
#include "utils.h"

static_assert(sizeof(highscores_t) == SAVE_HIGHSCORES_BYTES);
static_assert(sizeof(save_t) == SAVE_BYTES);
static_assert(offsetof(save_t, highscores) == SAVE_HIGHSCORES_OFFSET);

#define SAVE_HIGHSCORES_BLOCKS (SAVE_CLASSES * SAVE_CIRCUITS * SAVE_TABS)
// 2147483 s is the first whole second whose milliseconds pass 2^31 - 1.
#define SAVE_TIME_MAX 2147483.0f

// Block b of the file, b = (class * 7 + circuit) * 2 + tab.
static highscores_t &save_block(save_t *s, int b) {
	return s->highscores[b / (SAVE_CIRCUITS * SAVE_TABS)][b / SAVE_TABS % SAVE_CIRCUITS][b % SAVE_TABS];
}
static const highscores_t &save_block(const save_t *s, int b) {
	return s->highscores[b / (SAVE_CIRCUITS * SAVE_TABS)][b / SAVE_TABS % SAVE_CIRCUITS][b % SAVE_TABS];
}

// Five best times and the lap record per class and circuit; both tabs
// start alike.
static constexpr float save_default_times[SAVE_CLASSES][SAVE_CIRCUITS][HIGHSCORES_ENTRIES + 1] = {
	{
		{254.50f, 271.17f, 289.50f, 294.50f, 314.50f, 85.83f},
		{159.33f, 172.67f, 191.00f, 207.67f, 219.33f, 55.33f},
		{171.00f, 189.33f, 202.67f, 219.33f, 232.67f, 57.50f},
		{251.33f, 263.00f, 283.00f, 294.67f, 314.82f, 85.17f},
		{236.17f, 253.17f, 262.33f, 282.67f, 298.17f, 80.17f},
		{182.33f, 196.33f, 214.83f, 228.83f, 244.33f, 61.67f},
		{195.40f, 209.23f, 227.90f, 239.90f, 240.73f, 63.83f},
	},
	{
		{200.67f, 213.50f, 228.67f, 247.67f, 263.00f, 69.50f},
		{134.58f, 147.00f, 162.25f, 183.08f, 198.25f, 47.33f},
		{142.08f, 159.42f, 178.08f, 190.25f, 206.58f, 47.83f},
		{224.17f, 237.00f, 257.50f, 272.83f, 285.17f, 76.75f},
		{191.00f, 203.67f, 221.83f, 239.00f, 254.50f, 65.75f},
		{156.67f, 170.33f, 188.83f, 201.00f, 221.50f, 59.23f},
		{162.42f, 179.58f, 194.75f, 208.92f, 224.58f, 55.00f},
	},
};

static constexpr char save_default_names[HIGHSCORES_ENTRIES][4] = {"KOR", "VAN", "ZEN", "TAR", "KAL"};

static constexpr uint8_t save_default_buttons[SAVE_ACTIONS][2] = {
	{82, 120},  // up: UP, DPUP
	{81, 121},  // down: DOWN, DPDOWN
	{80, 122},  // left: LEFT, DPLEFT
	{79, 123},  // right: RIGHT, DPRIGHT
	{6, 112},   // brake left: C, LSHLDR
	{25, 113},  // brake right: V, RSHLDR
	{27, 108},  // thrust: X, pad A
	{29, 111},  // fire: Z, pad X
	{4, 109},   // view: A, pad Y
};

static constexpr save_t save_make_defaults(void) {
	save_t s = {};
	s.magic = SAVE_DATA_MAGIC;
	s.is_dirty = 1;
	s.sfx_volume = 0.6f;
	s.music_volume = 0.5f;
	s.internal_roll = 0.6f;
	s.shake_res_index = 4;
	s.collision_mode = 1;
	s.screen_shake = 2;
	s.has_faster_class = 1;
	s.has_bonus_circuit = 1;
	for (int a = 0; a < SAVE_ACTIONS; a++) {
		s.buttons[a][0] = save_default_buttons[a][0];
		s.buttons[a][1] = save_default_buttons[a][1];
	}
	for (int c = 0; c < SAVE_CLASSES; c++) {
		for (int n = 0; n < SAVE_CIRCUITS; n++) {
			for (int t = 0; t < SAVE_TABS; t++) {
				highscores_t &h = s.highscores[c][n][t];
				for (int i = 0; i < HIGHSCORES_ENTRIES; i++) {
					for (int k = 0; k < 4; k++) {
						h.entries[i].name[k] = save_default_names[i][k];
					}
					h.entries[i].time = save_default_times[c][n][i];
				}
				h.lap_record = save_default_times[c][n][HIGHSCORES_ENTRIES];
			}
		}
	}
	return s;
}

static constexpr save_t save_defaults = save_make_defaults();

save_t save = save_defaults;

// The header up to the records, as {file offset, size, kind, member}.
// The file image follows the record's own layout, so the two offsets agree;
// the table still names both so that the image never depends on it.
typedef enum {
	SAVE_FIELD_BYTES,
	SAVE_FIELD_WORD,
	SAVE_FIELD_FLOAT,
} save_field_kind_t;

typedef struct {
	uint16_t file_offset;
	uint16_t len;
	save_field_kind_t kind;
	size_t member;
} save_field_t;

#define SAVE_FIELD(off, kind, field) {off, sizeof(save_t::field), kind, offsetof(save_t, field)}

static constexpr save_field_t save_fields[] = {
	SAVE_FIELD(0, SAVE_FIELD_WORD, magic),
	SAVE_FIELD(4, SAVE_FIELD_BYTES, is_dirty),
	SAVE_FIELD(5, SAVE_FIELD_BYTES, reserved_5),
	SAVE_FIELD(8, SAVE_FIELD_FLOAT, sfx_volume),
	SAVE_FIELD(12, SAVE_FIELD_FLOAT, music_volume),
	SAVE_FIELD(16, SAVE_FIELD_FLOAT, internal_roll),
	SAVE_FIELD(20, SAVE_FIELD_BYTES, ui_scale),
	SAVE_FIELD(21, SAVE_FIELD_BYTES, show_fps),
	SAVE_FIELD(22, SAVE_FIELD_BYTES, fullscreen),
	SAVE_FIELD(23, SAVE_FIELD_BYTES, reserved_23),
	SAVE_FIELD(24, SAVE_FIELD_WORD, screen_res),
	SAVE_FIELD(28, SAVE_FIELD_WORD, post_effect),
	SAVE_FIELD(32, SAVE_FIELD_WORD, shake_res_index),
	SAVE_FIELD(36, SAVE_FIELD_WORD, collision_mode),
	SAVE_FIELD(40, SAVE_FIELD_WORD, render_distance),
	SAVE_FIELD(44, SAVE_FIELD_WORD, screen_shake),
	SAVE_FIELD(48, SAVE_FIELD_BYTES, reserved_48),
	SAVE_FIELD(68, SAVE_FIELD_WORD, has_faster_class),
	SAVE_FIELD(72, SAVE_FIELD_WORD, has_bonus_circuit),
	SAVE_FIELD(76, SAVE_FIELD_BYTES, buttons),
	SAVE_FIELD(94, SAVE_FIELD_BYTES, highscores_name),
	SAVE_FIELD(98, SAVE_FIELD_BYTES, reserved_98),
};

static void save_decode(save_t *s, const uint8_t *data) {
	uint8_t *rec = (uint8_t *)s;
	for (const save_field_t &f : save_fields) {
		const uint8_t *src = data + f.file_offset;
		if (f.kind == SAVE_FIELD_WORD) {
			uint32_t v = get_u32_be(src);
			memcpy(rec + f.member, &v, 4);
		}
		else if (f.kind == SAVE_FIELD_FLOAT) {
			float v = get_f32_be(src);
			memcpy(rec + f.member, &v, 4);
		}
		else {
			memcpy(rec + f.member, src, f.len);
		}
	}
	for (int b = 0; b < SAVE_HIGHSCORES_BLOCKS; b++) {
		const uint8_t *p = data + SAVE_HIGHSCORES_OFFSET + b * SAVE_HIGHSCORES_BYTES;
		highscores_t *h = &save_block(s, b);
		for (int i = 0; i < HIGHSCORES_ENTRIES; i++) {
			memcpy(h->entries[i].name, p + i * 8, 4);
			h->entries[i].time = get_f32_be(p + i * 8 + 4);
		}
		h->lap_record = get_f32_be(p + HIGHSCORES_ENTRIES * 8);
	}
}

void save_write(uint8_t out[SAVE_BYTES]) {
	const uint8_t *rec = (const uint8_t *)&save;
	for (const save_field_t &f : save_fields) {
		uint8_t *dst = out + f.file_offset;
		if (f.kind == SAVE_FIELD_WORD) {
			uint32_t v;
			memcpy(&v, rec + f.member, 4);
			put_u32_be(dst, v);
		}
		else if (f.kind == SAVE_FIELD_FLOAT) {
			float v;
			memcpy(&v, rec + f.member, 4);
			put_f32_be(dst, v);
		}
		else {
			memcpy(dst, rec + f.member, f.len);
		}
	}
	for (int b = 0; b < SAVE_HIGHSCORES_BLOCKS; b++) {
		uint8_t *p = out + SAVE_HIGHSCORES_OFFSET + b * SAVE_HIGHSCORES_BYTES;
		const highscores_t *h = &save_block(&save, b);
		for (int i = 0; i < HIGHSCORES_ENTRIES; i++) {
			memcpy(p + i * 8, h->entries[i].name, 4);
			put_f32_be(p + i * 8 + 4, h->entries[i].time);
		}
		put_f32_be(p + HIGHSCORES_ENTRIES * 8, h->lap_record);
	}
}

// Each check line is printed once per start: the settings are loaded twice
// (before the launcher and at game start) from the same file, and a line
// already printed is not printed again. One file holds fewer faults than
// the table; once records of other faults have filled it, one line says
// so and nothing more is printed, so that reading many bad records cannot
// flood the console.
#define SAVE_REPORTS_MAX 512
static uint32_t save_reported[SAVE_REPORTS_MAX];
static uint32_t save_reported_len;
static int save_reports_stopped;

static void save_report(const char *format, ...) __attribute__((format(printf, 1, 2)));
static void save_report(const char *format, ...) {
	char line[256];
	va_list args;
	va_start(args, format);
	vsnprintf(line, sizeof(line), format, args);
	va_end(args);
	uint32_t hash = 2166136261u;
	for (const char *c = line; *c; c++) {
		hash = (hash ^ (uint8_t)*c) * 16777619u;
	}
	for (uint32_t i = 0; i < save_reported_len; i++) {
		if (save_reported[i] == hash) {
			return;
		}
	}
	if (save_reported_len == SAVE_REPORTS_MAX) {
		if (!save_reports_stopped) {
			save_reports_stopped = 1;
			printf("save data: more faults than can be told; the rest are not printed\n");
		}
		return;
	}
	save_reported[save_reported_len++] = hash;
	fputs(line, stdout);
}

// Fields that the option pages and the game use as table indices take
// their default when they lie past the table.
static void save_check_int(const char *name, int32_t *value, int32_t def, int32_t max) {
	if (*value < 0 || *value > max) {
		save_report("save data: %s %d out of range, using %d\n", name, *value, def);
		*value = def;
	}
}

static void save_check_byte(const char *name, uint8_t *value, uint8_t def, uint8_t max) {
	if (*value > max) {
		save_report("save data: %s %d out of range, using %d\n", name, *value, def);
		*value = def;
	}
}

// Volumes and the view roll are shown as tenths 0..10.
static void save_check_fraction(const char *name, float *value, float def) {
	if (!(*value >= 0 && *value <= 1)) {
		save_report("save data: %s %g out of range, using %g\n", name, (double)*value, (double)def);
		*value = def;
	}
}

// Times are shown and compared in whole milliseconds of 32 bits: a time
// must be a number from 0 up to below SAVE_TIME_MAX seconds.
static void save_check_time(const char *name, float *value, float def) {
	if (!isfinite(*value)) {
		save_report("save data: %s is not a number, using %g\n", name, (double)def);
		*value = def;
	} else if (*value < 0 || *value >= SAVE_TIME_MAX) {
		save_report("save data: %s %g out of range, using %g\n", name, (double)*value, (double)def);
		*value = def;
	}
}

static void save_check_name(const char *what, char name[4], const char def[4]) {
	if (!memchr(name, 0, 4)) {
		save_report("save data: %s has no terminating zero, using \"%.4s\"\n", what, def);
		memcpy(name, def, 4);
	}
}

static const char *const save_action_names[SAVE_ACTIONS] = {
	"up", "down", "left", "right", "brake left", "brake right", "thrust", "fire", "view",
};

static void save_validate(save_t *s) {
	const save_t *d = &save_defaults;
	char what[96];
	save_check_fraction("sound effects volume", &s->sfx_volume, d->sfx_volume);
	save_check_fraction("music volume", &s->music_volume, d->music_volume);
	save_check_fraction("internal view roll", &s->internal_roll, d->internal_roll);
	save_check_byte("UI scale", &s->ui_scale, d->ui_scale, 4);
	save_check_byte("show FPS", &s->show_fps, d->show_fps, 1);
	save_check_byte("full screen", &s->fullscreen, d->fullscreen, 1);
	save_check_int("screen resolution", &s->screen_res, d->screen_res, 2);
	save_check_int("shake resolution index", &s->shake_res_index, d->shake_res_index, 14);
	save_check_int("collision mode", &s->collision_mode, d->collision_mode, 2);
	save_check_int("render distance", &s->render_distance, d->render_distance, 2);
	save_check_int("screen shake", &s->screen_shake, d->screen_shake, 3);
	for (int a = 0; a < SAVE_ACTIONS; a++) {
		for (int k = 0; k < 2; k++) {
			snprintf(what, sizeof(what), "%s button of %s", k == 0 ? "keyboard" : "pad", save_action_names[a]);
			save_check_byte(what, &s->buttons[a][k], d->buttons[a][k], INPUT_BUTTON_MAX - 1);
		}
	}
	save_check_name("last name", s->highscores_name, d->highscores_name);
	for (int b = 0; b < SAVE_HIGHSCORES_BLOCKS; b++) {
		highscores_t *h = &save_block(s, b);
		const highscores_t *hd = &save_block(&save_defaults, b);
		int c = b / (SAVE_CIRCUITS * SAVE_TABS), n = b / SAVE_TABS % SAVE_CIRCUITS, t = b % SAVE_TABS;
		const char *tab = t == 0 ? "time trial" : "race";
		for (int i = 0; i < HIGHSCORES_ENTRIES; i++) {
			snprintf(what, sizeof(what), "highscore name %d of class %d circuit %d %s", i + 1, c, n, tab);
			save_check_name(what, h->entries[i].name, hd->entries[i].name);
			snprintf(what, sizeof(what), "highscore time %d of class %d circuit %d %s", i + 1, c, n, tab);
			save_check_time(what, &h->entries[i].time, hd->entries[i].time);
		}
		snprintf(what, sizeof(what), "lap record of class %d circuit %d %s", c, n, tab);
		save_check_time(what, &h->lap_record, hd->lap_record);
	}
}

int save_read(const uint8_t *data, uint32_t len) {
	if (len != SAVE_BYTES || get_u32_be(data) != SAVE_DATA_MAGIC) {
		return 0;
	}
	save_t s;
	save_decode(&s, data);
	save_validate(&s);
	save = s;
	return 1;
}
