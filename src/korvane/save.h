#ifndef SAVE_H
#define SAVE_H

#include <stdint.h>

#define SAVE_DATA_MAGIC 0x6473766b
#define SAVE_BYTES 1332
#define SAVE_ACTIONS 9
#define SAVE_CLASSES 2
#define SAVE_CIRCUITS 7
#define SAVE_TABS 2
#define HIGHSCORES_ENTRIES 5

typedef struct {
	char name[4];
	float time;
} highscores_entry_t;

typedef struct {
	highscores_entry_t entries[HIGHSCORES_ENTRIES];
	float lap_record;
} highscores_t;

// The player's settings, unlocks, bindings and records. In memory a plain
// record; on disk the 1332-byte big-endian image written field by field.
typedef struct {
	uint32_t magic;
	uint8_t is_dirty;
	uint8_t reserved_5[3];
	float sfx_volume;
	float music_volume;
	float internal_roll;
	uint8_t ui_scale;
	uint8_t show_fps;
	uint8_t fullscreen;
	uint8_t reserved_23;
	int32_t screen_res;
	int32_t post_effect;
	int32_t shake_res_index;
	int32_t collision_mode;
	int32_t render_distance;
	int32_t screen_shake;
	uint8_t reserved_48[20];
	int32_t has_faster_class;
	int32_t has_bonus_circuit;
	uint8_t buttons[SAVE_ACTIONS][2];
	char highscores_name[4];
	uint8_t reserved_98[2];
	highscores_t highscores[SAVE_CLASSES][SAVE_CIRCUITS][SAVE_TABS];
} save_t;

extern save_t save;

// Takes a save file's bytes when they are a valid record (size and magic);
// returns 1 when the record was replaced, 0 when the defaults stay.
int save_read(const uint8_t *data, uint32_t len);
// The record's file image.
void save_write(uint8_t out[SAVE_BYTES]);

#endif
