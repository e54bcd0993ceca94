#ifndef RENDER_H
#define RENDER_H

#include <stddef.h>
#include <stdint.h>

#include "flavour.h"
#include "types.h"

#define TEXTURES_MAX 4096
#define RENDER_BATCH_TRIANGLES 2048

// Position, texture coordinates in texels of the texture's image, colour.
// The MiniGL programs carry one more word on each side that nothing reads;
// the GL arrays step over whole vertices either way.
typedef struct {
#if FLAVOUR_MINIGL
	uint32_t pad_front;
#endif
	vec3_t pos;
	vec2_t uv;
	rgba_t color;
#if FLAVOUR_MINIGL
	uint32_t pad_back;
#endif
} vertex_t;

static_assert(sizeof(vertex_t) == FLAVOUR_RENDER_VERTEX_BYTES, "render vertex size of the flavour");

typedef struct {
	vertex_t vertices[3];
} triangle_t;

// A run of consecutive texture indices made from one archive.
typedef struct {
	uint16_t start;
	uint16_t len;
} texture_list_t;

typedef struct {
	int32_t width;
	int32_t height;
	float u_scale;
	float v_scale;
	uint32_t gl_name;
} render_texture_t;

enum {
	RENDER_BLEND_NORMAL = 0,
	RENDER_BLEND_LIGHTER = 1,
};

extern vec2i_t render_screen_size;
extern mat4_t render_proj_2d;
extern mat4_t render_proj_3d;
extern mat4_t render_view_matrix;
extern mat4_t render_sprite_matrix;
extern mat4_t render_model_mat;
extern int32_t render_blend_mode;
extern float render_2d_depth;
extern uint16_t render_default_texture;

// Needs the window's GL context to be current.
void render_init(vec2i_t screen_size);
void render_cleanup(void);

void render_screen_set(vec2i_t size);
vec2i_t render_screen_get(void);
// Hooks for the save's resolution and post-effect settings and for window
// resizes: the viewport keeps its start-up size.
void render_set_resolution(int32_t res);
void render_set_post_effect(int32_t post);
void render_resize(vec2i_t window_size);

void render_frame_begin(void);
void render_frame_end(void);

void render_view_3d(vec3_t position, vec3_t angles);
void render_view_2d(void);

// Every state switch draws the pending batch first.
void render_model_matrix(const mat4_t *m);
void render_model_push(void);
void render_model_pop(void);
void render_set_depth_write(bool enabled);
void render_set_depth_offset(float offset);
void render_set_blend_mode(int32_t mode);
void render_set_cull_backface(bool enabled);
void render_flush(void);

// Normalised device coordinates of a world point in the current 3D view.
vec3_t render_transform(vec3_t pos);

void render_add_triangles(triangle_t tri, uint16_t texture_index);
void render_add_sprite(vec3_t pos, vec2i_t size, rgba_t color, uint16_t texture_index);
void render_add_rect(vec2i_t pos, vec2i_t size, rgba_t color, uint16_t texture_index);
void render_add_tile(vec2i_t pos, vec2i_t uv_offset, vec2i_t uv_size, vec2i_t size, rgba_t color, uint16_t texture_index);

// Pixels are width x height, rows top to bottom. Pictures under 8 pixels
// on a side become the default texture.
uint16_t render_texture_create(int32_t width, int32_t height, const rgba_t *pixels);
// Temp memory that render_texture_create takes while it uploads a picture of
// this size: its padded copy, 0 when none is needed.
uint64_t render_texture_upload_bytes(int32_t width, int32_t height);
vec2i_t render_texture_size(uint16_t texture_index);
void render_texture_update(uint16_t texture_index, const rgba_t *pixels);
uint16_t render_texture_count(void);
// Deletes the textures from len on.
void render_texture_truncate(uint16_t len);

#endif
