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

// Offset of the block of class c, circuit n, tab t in the file image.
#define SAVE_HIGHSCORES_OFFSET 100
#define SAVE_HIGHSCORES_BYTES 44

typedef struct {
	char name[4];
	float time;
} highscores_entry_t;

// Five best times, lowest first, then the lap record; all in seconds.
typedef struct {
	highscores_entry_t entries[HIGHSCORES_ENTRIES];
	float lap_record;
} highscores_t;

// The player's settings, unlocks, bindings and records. In memory a plain
// record; on disk the 1332-byte big-endian image written field by field.
// Whoever alters a field sets is_dirty, and the game core writes the file.
typedef struct {
	uint32_t magic;
	uint8_t is_dirty;
	uint8_t reserved_5[3];
	float sfx_volume;
	float music_volume;
	float internal_roll;
	uint8_t ui_scale;          // 0 automatic, 1..4 upper limit
	uint8_t show_fps;
	uint8_t fullscreen;
	uint8_t reserved_23;
	int32_t screen_res;        // 0 native, 1 240p, 2 480p
	int32_t post_effect;
	int32_t shake_res_index;   // launcher resolution entry 0..14
	int32_t collision_mode;    // 0 classic, 1 modern, 2 legacy
	int32_t render_distance;   // 0 high, 1 medium, 2 low
	int32_t screen_shake;      // 0 off .. 3 high
	uint8_t reserved_48[20];
	int32_t has_faster_class;
	int32_t has_bonus_circuit;
	uint8_t buttons[SAVE_ACTIONS][2];  // {keyboard, pad} per game action; 0 none
	char highscores_name[4];
	uint8_t reserved_98[2];
	highscores_t highscores[SAVE_CLASSES][SAVE_CIRCUITS][SAVE_TABS];
} save_t;

extern save_t save;

// Takes a save file's bytes when they are a valid record (size and magic);
// returns 1 when the record was replaced, 0 when it was left as it was.
// Fields out of their range take their default, each with a logged line.
int save_read(const uint8_t *data, uint32_t len);
// The record's file image.
void save_write(uint8_t out[SAVE_BYTES]);

#endif
