#ifndef TYPES_H
#define TYPES_H

#include <stdint.h>

// Angles are radians; the world's y axis points down.
constexpr float PI = 3.14159265358979323846f;
constexpr float TWO_PI = 2.0f * PI;

typedef struct { float x, y; } vec2_t;
typedef struct { int32_t x, y; } vec2i_t;
typedef struct { float x, y, z; } vec3_t;

// Column order: element [c * 4 + r] is row r of column c; the translation
// sits in elements 12, 13, 14.
typedef struct { float m[16]; } mat4_t;

// A colour as four bytes in memory order r, g, b, a (the big-endian word
// 0xRRGGBBAA); for drawing, 128 is the neutral intensity.
typedef struct { uint8_t r, g, b, a; } rgba_t;

static inline vec2_t vec2(float x, float y) { return vec2_t{x, y}; }
static inline vec2i_t vec2i(int32_t x, int32_t y) { return vec2i_t{x, y}; }
static inline vec3_t vec3(float x, float y, float z) { return vec3_t{x, y, z}; }
static inline rgba_t rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return rgba_t{r, g, b, a}; }

static inline vec3_t vec3_add(vec3_t a, vec3_t b) { return vec3(a.x + b.x, a.y + b.y, a.z + b.z); }
static inline vec3_t vec3_sub(vec3_t a, vec3_t b) { return vec3(a.x - b.x, a.y - b.y, a.z - b.z); }
static inline vec3_t vec3_mul(vec3_t a, vec3_t b) { return vec3(a.x * b.x, a.y * b.y, a.z * b.z); }
static inline vec3_t vec3_mulf(vec3_t a, float f) { return vec3(a.x * f, a.y * f, a.z * f); }
static inline vec3_t vec3_divf(vec3_t a, float f) { return vec3(a.x / f, a.y / f, a.z / f); }
static inline vec3_t vec3_inv(vec3_t a) { return vec3(-a.x, -a.y, -a.z); }
static inline float vec3_dot(vec3_t a, vec3_t b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
static inline vec3_t vec3_cross(vec3_t a, vec3_t b) {
	return vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float vec3_len(vec3_t a);
vec3_t vec3_normalize(vec3_t a);
float vec3_distance(vec3_t a, vec3_t b);

rgba_t rgba_full_alpha(rgba_t c);
// Each component into [-pi, pi).
vec3_t angle_wrap(vec3_t a);
float vec3_angle(vec3_t a, vec3_t b);
// With the perspective divide; a w of 0 counts as 1.
vec3_t vec3_mul_mat4(vec3_t v, const mat4_t *m);
// The point of the line through a and b nearest to p; a and b must differ.
vec3_t vec3_onto_ray(vec3_t p, vec3_t a, vec3_t b);
float plane_distance(vec3_t p, vec3_t q, vec3_t n);
vec3_t vec3_reflect(vec3_t v, vec3_t n, float f);

static inline constexpr mat4_t mat4_identity(void) {
	return mat4_t{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}
// res = a * b (b applied first); res may be a or b.
void mat4_mul(mat4_t *res, const mat4_t *a, const mat4_t *b);
void mat4_position(mat4_t *m, vec3_t p);
// Both builders write only the nine rotation elements. ypr orients
// objects (x pitch, y yaw, z roll); rpy builds the camera view.
void mat4_rotation_ypr(mat4_t *m, vec3_t angles);
void mat4_rotation_rpy(mat4_t *m, vec3_t angles);
// A translation along the matrix's own axes.
void mat4_translate(mat4_t *m, vec3_t t);

#endif
