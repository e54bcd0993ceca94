#ifndef RENDER_H
#define RENDER_H

#include <stdint.h>

#include "types.h"

#define TEXTURES_MAX 4096

typedef struct {
	uint8_t r, g, b, a;
} rgba_t;

typedef struct {
	uint16_t start;
	uint16_t len;
} texture_list_t;

void render_init(vec2i_t screen_size);
void render_cleanup(void);
void render_resize(vec2i_t window_size);
void render_set_resolution(int32_t res);
void render_set_post_effect(int32_t post);
vec2i_t render_screen_get(void);
void render_frame_begin(void);
void render_frame_end(void);
uint16_t render_texture_count(void);
void render_texture_truncate(uint16_t len);
uint16_t render_texture_create(uint32_t width, uint32_t height, rgba_t *pixels);
vec2i_t render_texture_size(uint16_t texture_index);

#endif
