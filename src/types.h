#ifndef TYPES_H
#define TYPES_H

#include <stdint.h>

typedef struct { float x, y; } vec2_t;
typedef struct { int32_t x, y; } vec2i_t;
typedef struct { float x, y, z; } vec3_t;
typedef struct { float m[16]; } mat4_t;

#endif
