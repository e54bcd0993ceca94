#include "render.h"

// The renderer is still to come: these keep the screen size and the
// texture count and the sizes of the textures only.
static vec2i_t screen_size;
static uint16_t textures_len = 1;

void render_init(vec2i_t size) { screen_size = size; }
void render_cleanup(void) {}
void render_resize(vec2i_t window_size) { (void)window_size; }
void render_set_resolution(int32_t res) { (void)res; }
void render_set_post_effect(int32_t post) { (void)post; }
vec2i_t render_screen_get(void) { return screen_size; }
void render_frame_begin(void) {}
void render_frame_end(void) {}
uint16_t render_texture_count(void) { return textures_len; }
void render_texture_truncate(uint16_t len) { textures_len = len; }

static vec2i_t texture_sizes[TEXTURES_MAX];

uint16_t render_texture_create(uint32_t width, uint32_t height, rgba_t *pixels) {
	(void)pixels;
	if (width < 8 || height < 8) {
		return 0;
	}
	texture_sizes[textures_len] = {(int32_t)width, (int32_t)height};
	return textures_len++;
}

vec2i_t render_texture_size(uint16_t texture_index) {
	return texture_sizes[texture_index];
}
