#ifndef UTILS_H
#define UTILS_H

#include <stdint.h>
#include <string.h>

// Fatal error: prints  Abort at "<source path>" line <n>: <message>  and ends
// the program with exit code 1. Every broken rule in the game goes through it.
#define die(...) die_at(__FILE__, __LINE__, __VA_ARGS__)

[[noreturn]] void die_at(const char *file, int line, const char *format, ...)
	__attribute__((format(printf, 3, 4)));

// A hook that replaces the print-and-exit of die_at (fuzz targets throw from
// it to carry on with the next input). It must not return.
typedef void (*die_hook_t)(const char *message);
void die_set_hook(die_hook_t hook);

#define PATH_JOIN_BYTES 64

// Joins a directory (ending in "/") and a name into the static buffer of
// path_join, or into a caller's buffer; a join that does not fit aborts.
char *path_join(const char *dir, const char *name);
void path_join_into(char *out, size_t out_size, const char *dir, const char *name);
int file_exists(const char *path);
// Size of a regular file; FILE_SIZE_MISSING when there is none,
// FILE_SIZE_UNREADABLE when something else is in its place.
#define FILE_SIZE_MISSING (-1)
#define FILE_SIZE_UNREADABLE (-2)
int64_t file_size(const char *path);
// Bytes of hunk and temp memory not yet taken.
uint32_t mem_room(void);
// Loads a whole file into temp memory (null for an empty one); a file that
// cannot be opened, is not a regular file or does not fit in the memory
// left ends the program naming it.
uint8_t *file_load(const char *path, uint32_t *bytes_read);
uint32_t file_store(const char *path, const void *data, uint32_t len);
int str_has_prefix(const char *str, const char *prefix);
// The random seed of a clock reading in seconds, for srand.
unsigned int random_seed_from_clock(double seconds);
float random_float(float min, float max);
int random_int(int min, int max);

// Byte order helpers for file formats. Readers take a pointer to the field;
// callers check bounds before reading.
static inline uint8_t get_u8(const uint8_t *p) { return p[0]; }
static inline uint16_t get_u16_le(const uint8_t *p) { return (uint16_t)(p[0] | (p[1] << 8)); }
static inline uint16_t get_u16_be(const uint8_t *p) { return (uint16_t)((p[0] << 8) | p[1]); }
static inline uint32_t get_u32_le(const uint8_t *p) {
	return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
static inline uint32_t get_u32_be(const uint8_t *p) {
	return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | (uint32_t)p[3];
}
static inline int16_t get_i16_le(const uint8_t *p) { return (int16_t)get_u16_le(p); }
static inline int16_t get_i16_be(const uint8_t *p) { return (int16_t)get_u16_be(p); }
static inline int32_t get_i32_le(const uint8_t *p) { return (int32_t)get_u32_le(p); }
static inline int32_t get_i32_be(const uint8_t *p) { return (int32_t)get_u32_be(p); }
static inline float get_f32_be(const uint8_t *p) {
	uint32_t u = get_u32_be(p);
	float f;
	memcpy(&f, &u, 4);
	return f;
}
static inline float get_f32_le(const uint8_t *p) {
	uint32_t u = get_u32_le(p);
	float f;
	memcpy(&f, &u, 4);
	return f;
}

static inline void put_u8(uint8_t *p, uint8_t v) { p[0] = v; }
static inline void put_u16_le(uint8_t *p, uint16_t v) { p[0] = (uint8_t)v; p[1] = (uint8_t)(v >> 8); }
static inline void put_u16_be(uint8_t *p, uint16_t v) { p[0] = (uint8_t)(v >> 8); p[1] = (uint8_t)v; }
static inline void put_u32_le(uint8_t *p, uint32_t v) {
	p[0] = (uint8_t)v; p[1] = (uint8_t)(v >> 8); p[2] = (uint8_t)(v >> 16); p[3] = (uint8_t)(v >> 24);
}
static inline void put_u32_be(uint8_t *p, uint32_t v) {
	p[0] = (uint8_t)(v >> 24); p[1] = (uint8_t)(v >> 16); p[2] = (uint8_t)(v >> 8); p[3] = (uint8_t)v;
}
static inline void put_i16_be(uint8_t *p, int16_t v) { put_u16_be(p, (uint16_t)v); }
static inline void put_i16_le(uint8_t *p, int16_t v) { put_u16_le(p, (uint16_t)v); }
static inline void put_i32_be(uint8_t *p, int32_t v) { put_u32_be(p, (uint32_t)v); }
static inline void put_i32_le(uint8_t *p, int32_t v) { put_u32_le(p, (uint32_t)v); }
static inline void put_f32_be(uint8_t *p, float f) {
	uint32_t u;
	memcpy(&u, &f, 4);
	put_u32_be(p, u);
}
static inline void put_f32_le(uint8_t *p, float f) {
	uint32_t u;
	memcpy(&u, &f, 4);
	put_u32_le(p, u);
}

#endif
