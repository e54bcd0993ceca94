/*
 * Draws through fixed-function GL from a single triangle batch in client memory. Rects, tiles and
 * sprites become pairs of triangles that go through render_add_triangles, which rescales texture
 * coordinates, brightens colours and appends to the batch; render_flush then binds the batch's
 * texture and draws it. GL state takes effect at draw time, so pending triangles must be flushed
 * before a matrix, depth, blend or cull change reaches GL. Textures sit in a table, are numbered
 * in order of creation and are dropped from the end. render_init has to come first, since it reads
 * the texture size limit and makes the default texture.
 */
#include "render.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <stdio.h>

#include "mem.h"
#include "port/launcher.h"
#include "utils.h"

vec2i_t render_screen_size;
mat4_t render_proj_2d = mat4_identity();
mat4_t render_proj_3d = mat4_identity();
mat4_t render_view_matrix = mat4_identity();
mat4_t render_sprite_matrix = mat4_identity();
mat4_t render_model_mat = mat4_identity();
int32_t render_blend_mode = RENDER_BLEND_NORMAL;
// Grows by 0.001 per quad or sprite and goes back to -1 at the end of the frame. The 2D projection
// negates z, so a larger value lies nearer the viewer.
float render_2d_depth = -1;
uint16_t render_default_texture;

// Entries below textures_len are live, and the position in the table is the texture index callers
// hold.
static render_texture_t textures[TEXTURES_MAX];
static uint16_t textures_len;
static int32_t texture_size_max;

static triangle_t batch[RENDER_BATCH_TRIANGLES];
static uint32_t batch_len;
// Means something only while batch_len is above 0.
static uint16_t batch_texture;

// Model pushes not yet popped: a pop without a push must leave the GL stack.
static uint32_t model_depth;

// A cotangent of 1.333086 gives a half angle of about 36.875 degrees, so the vertical field of
// view is about 73.75 degrees.
static constexpr float PROJ_3D_COT_HALF_FOV = 1.333086f;

// GL errors are reported at the end of a frame, the first few of a run only.
#define RENDER_GL_ERRORS_REPORTED 8
static uint32_t gl_errors_reported;

// Keeps draining errors after the report limit is reached, just without printing them.
static void report_gl_errors(void) {
	// Bounded: without a context some libraries report an error forever.
	for (int i = 0; i < 16; i++) {
		GLenum err = glGetError();
		if (err == GL_NO_ERROR) {
			break;
		}
		if (gl_errors_reported < RENDER_GL_ERRORS_REPORTED) {
			printf("GL error 0x%04x\n", (unsigned)err);
			gl_errors_reported++;
		}
	}
}

static void use_texture_check(uint16_t texture_index) {
	if (texture_index >= textures_len) {
		die("Invalid texture %d", texture_index);
	}
}

void render_init(vec2i_t screen_size) {
	SDL_GL_SetSwapInterval(launcher_vsync ? 1 : 0);

	// Static, so a second render_init does not run glewInit again.
	static bool glew_ready = false;
	if (!glew_ready) {
		glewExperimental = GL_TRUE;
		GLenum err = glewInit();
		if (err != GLEW_OK) {
			// Only GL 1.1 entry points are used, which libGL exports itself.
			printf("GLEW: %s\n", (const char *)glewGetErrorString(err));
		}
		glew_ready = true;
	}
	// If the query writes nothing the limit stays 0, and creating the 8x8 default texture below
	// then dies.
	GLint max_size = 0;
	glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
	texture_size_max = max_size;

	// Must come before render_view_3d, which loads the projection that this call fills in.
	render_screen_set(screen_size);
	render_view_3d(vec3(0, 0, 0), vec3(0, 0, 0));
	render_model_mat = mat4_identity();

	// The three arrays stay enabled from here on; render_flush just sets their pointers.
	glEnableClientState(GL_VERTEX_ARRAY);
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	glEnableClientState(GL_COLOR_ARRAY);
	glEnable(GL_ALPHA_TEST);
	glEnable(GL_CULL_FACE);
	glEnable(GL_BLEND);
	glEnable(GL_TEXTURE_2D);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	render_blend_mode = RENDER_BLEND_NORMAL;
	// Fragments with zero alpha are discarded, so they leave no depth behind either.
	glAlphaFunc(GL_GREATER, 0);

	// Texels are not doubled the way vertex colours are: a vertex colour of 128 becomes 255 and
	// shows these texels as they are, at 128.
	rgba_t white[8 * 8];
	for (int i = 0; i < 8 * 8; i++) {
		white[i] = rgba(128, 128, 128, 255);
	}
	// On the first call the table is still empty, so this gets index 0, the same index
	// render_texture_create returns for pictures that are too small.
	render_default_texture = render_texture_create(8, 8, white);
}

void render_cleanup(void) {
	render_flush();
}

void render_screen_set(vec2i_t size) {
	glViewport(0, 0, size.x, size.y);
	render_screen_size = size;
	float w = (float)size.x;
	float h = (float)size.y;

	// Maps pixels to device coordinates with the origin at the top left: (0, 0) goes to (-1, 1)
	// and (w, h) to (1, -1). On a 640 pixel wide screen, x = 320 gives 320 * 2 / 640 - 1 = 0.
	render_proj_2d = mat4_t{};
	render_proj_2d.m[0] = 2.0f / w;
	render_proj_2d.m[5] = -2.0f / h;
	render_proj_2d.m[10] = -1;
	render_proj_2d.m[12] = -1;
	render_proj_2d.m[13] = 1;
	render_proj_2d.m[15] = 1;

	// Near plane 16, far plane 262160.
	render_proj_3d = mat4_t{};
	render_proj_3d.m[0] = PROJ_3D_COT_HALF_FOV / (w / h);
	render_proj_3d.m[5] = PROJ_3D_COT_HALF_FOV;
	// With near n and far f this is -(f + n) / (f - n) = -262176 / 262144, and element 14 is -2fn
	// / (f - n). Changing a plane means recomputing both.
	render_proj_3d.m[10] = -1.0001220703125f;
	// Makes w equal to -z, so the divide shrinks things with distance.
	render_proj_3d.m[11] = -1;
	render_proj_3d.m[14] = -32.001953125f;
}

vec2i_t render_screen_get(void) {
	return render_screen_size;
}

void render_set_resolution(int32_t res) {
	(void)res;
}

void render_set_post_effect(int32_t post) {
	(void)post;
}

void render_resize(vec2i_t window_size) {
	(void)window_size;
}

void render_frame_begin(void) {
	glLoadIdentity();
	glEnable(GL_DEPTH_TEST);
	// glClear obeys the depth mask, and render_view_2d leaves it off; without this line the depth
	// buffer would keep the last frame's values.
	glDepthMask(GL_TRUE);
	glDisable(GL_POLYGON_OFFSET_FILL);
	glClearColor(0, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	glEnable(GL_TEXTURE_2D);
	glBindTexture(GL_TEXTURE_2D, textures[render_default_texture].gl_name);
}

void render_frame_end(void) {
	render_flush();
	// Every frame, whatever the vsync choice: only the first frame runs
	// unsynchronised when vsync is off.
	SDL_GL_SetSwapInterval(1);
	render_2d_depth = -1;
	report_gl_errors();
}

void render_view_3d(vec3_t position, vec3_t angles) {
	render_flush();
	glDepthMask(GL_TRUE);
	glEnable(GL_DEPTH_TEST);

	render_view_matrix = mat4_identity();
	// At camera angles of zero the two half turns negate y and z, which turns the y-down world
	// into GL's y-up view and makes the camera look along +z.
	mat4_rotation_rpy(&render_view_matrix, vec3(angles.x, PI - angles.y, angles.z + PI));
	// Translating after the rotation is built means points are moved first, so the camera position
	// lands on the origin before turning.
	mat4_translate(&render_view_matrix, vec3_inv(position));

	// Takes the camera's pitch and yaw but no roll, so sprites face the camera without tilting
	// along with it.
	render_sprite_matrix = mat4_identity();
	mat4_rotation_ypr(&render_sprite_matrix, vec3(-angles.x, angles.y - PI, 0));

	render_model_mat = mat4_identity();

	glMatrixMode(GL_PROJECTION);
	glLoadMatrixf(render_proj_3d.m);
	// Modelview has to be the mode left selected, because the model push and pop and the
	// glLoadIdentity in render_frame_begin act on the current mode.
	glMatrixMode(GL_MODELVIEW);
	glLoadMatrixf(render_view_matrix.m);
}

void render_view_2d(void) {
	render_flush();
	// Without the depth test, 2D quads cover one another in the order they were added.
	glDisable(GL_DEPTH_TEST);
	glDepthMask(GL_FALSE);
	render_model_mat = mat4_identity();

	glMatrixMode(GL_PROJECTION);
	glLoadMatrixf(render_proj_2d.m);
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
}

// Just stores the matrix. GL sees it at the next render_model_push, so no flush is needed here.
void render_model_matrix(const mat4_t *m) {
	render_model_mat = *m;
}

void render_model_push(void) {
	// Triangles added before the model belong under the matrix they were
	// added with.
	render_flush();
	glPushMatrix();
	// Multiplies onto the current matrix, so nested pushes combine, and pushing twice without a
	// new render_model_matrix applies the same one twice.
	glMultMatrixf(render_model_mat.m);
	model_depth++;
}

void render_model_pop(void) {
	render_flush();
	if (model_depth > 0) {
		glPopMatrix();
		model_depth--;
	}
}

void render_set_depth_write(bool enabled) {
	render_flush();
	glDepthMask(enabled ? GL_TRUE : GL_FALSE);
}

void render_set_depth_offset(float offset) {
	render_flush();
	// Zero has to switch the offset off, since the constant 5 units would still shift depth with a
	// factor of 0.
	if (offset == 0) {
		glDisable(GL_POLYGON_OFFSET_FILL);
	}
	else {
		glEnable(GL_POLYGON_OFFSET_FILL);
		glPolygonOffset(offset, 5.0f);
	}
}

void render_set_blend_mode(int32_t mode) {
	// Setting the same mode again leaves the batch unbroken. This relies on render_blend_mode
	// matching what GL was last given.
	if (mode == render_blend_mode) {
		return;
	}
	render_flush();
	render_blend_mode = mode;
	if (mode == RENDER_BLEND_NORMAL) {
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	}
	else if (mode == RENDER_BLEND_LIGHTER) {
		glBlendFunc(GL_SRC_ALPHA, GL_ONE);
	}
}

void render_set_cull_backface(bool enabled) {
	render_flush();
	if (enabled) {
		glEnable(GL_CULL_FACE);
	}
	else {
		glDisable(GL_CULL_FACE);
	}
}

void render_flush(void) {
	if (batch_len == 0) {
		return;
	}
	glBindTexture(GL_TEXTURE_2D, textures[batch_texture].gl_name);
	const vertex_t *v = &batch[0].vertices[0];
	glVertexPointer(3, GL_FLOAT, sizeof(vertex_t), &v->pos);
	glTexCoordPointer(2, GL_FLOAT, sizeof(vertex_t), &v->uv);
	glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(vertex_t), &v->color);
	// GL has read the client arrays by the time this returns, so the batch can be refilled at
	// once.
	glDrawArrays(GL_TRIANGLES, 0, (GLsizei)(batch_len * 3));
	batch_len = 0;
}

vec3_t render_transform(vec3_t pos) {
	return vec3_mul_mat4(vec3_mul_mat4(pos, &render_view_matrix), &render_proj_3d);
}

// Makes 128 the neutral intensity: 64 becomes 128, 127 becomes 254, and anything from 128 up
// saturates at 255.
static uint8_t color_double(uint8_t c) {
	return c >= 128 ? 255 : (uint8_t)(c * 2);
}

// Works on its own copy of the triangle, so the caller's vertices keep their texel coordinates.
// Interleaving textures costs a draw call at each change.
void render_add_triangles(triangle_t tri, uint16_t texture_index) {
	use_texture_check(texture_index);
	if (batch_len >= RENDER_BATCH_TRIANGLES || (batch_len > 0 && batch_texture != texture_index)) {
		render_flush();
	}
	batch_texture = texture_index;

	const render_texture_t *t = &textures[texture_index];
	for (int i = 0; i < 3; i++) {
		vertex_t *v = &tri.vertices[i];
		// Turns texels into a fraction of the padded GL texture. For a 30 pixel wide picture
		// stored 32 wide, texel 15 gives 15 / 30 * (30 / 32) = 0.46875, which is 15 / 32.
		v->uv.x = v->uv.x / (float)t->width * t->u_scale;
		v->uv.y = v->uv.y / (float)t->height * t->v_scale;
		if (v->color.a != 0) {
			v->color.r = color_double(v->color.r);
			v->color.g = color_double(v->color.g);
			v->color.b = color_double(v->color.b);
		}
	}
	batch[batch_len++] = tri;
}

static vertex_t vertex(float x, float y, float z, float u, float v, rgba_t color) {
	vertex_t r = {};
	r.pos = vec3(x, y, z);
	r.uv = vec2(u, v);
	r.color = color;
	return r;
}

// Two triangles from screen corners (x0, y0)-(x1, y1) and texel corners
// (u0, v0)-(u1, v1), one depth step above the previous 2D push.
static void add_quad_2d(vec2i_t pos, vec2i_t size, vec2i_t uv0, vec2i_t uv1, rgba_t color, uint16_t texture_index) {
	float x0 = (float)pos.x, y0 = (float)pos.y;
	float x1 = (float)(pos.x + size.x), y1 = (float)(pos.y + size.y);
	float u0 = (float)uv0.x, v0 = (float)uv0.y;
	float u1 = (float)uv1.x, v1 = (float)uv1.y;
	render_2d_depth += 0.001f;
	float z = render_2d_depth;

	// With positive sizes both triangles run counterclockwise on screen, GL's default front face;
	// another vertex order would be culled.
	triangle_t a = {{
		vertex(x0, y1, z, u0, v1, color),
		vertex(x1, y0, z, u1, v0, color),
		vertex(x0, y0, z, u0, v0, color),
	}};
	triangle_t b = {{
		vertex(x1, y1, z, u1, v1, color),
		vertex(x1, y0, z, u1, v0, color),
		vertex(x0, y1, z, u0, v1, color),
	}};
	render_add_triangles(a, texture_index);
	render_add_triangles(b, texture_index);
}

void render_add_rect(vec2i_t pos, vec2i_t size, rgba_t color, uint16_t texture_index) {
	vec2i_t image = render_texture_size(texture_index);
	add_quad_2d(pos, size, vec2i(0, 0), image, color, texture_index);
}

void render_add_tile(vec2i_t pos, vec2i_t uv_offset, vec2i_t uv_size, vec2i_t size, rgba_t color, uint16_t texture_index) {
	vec2i_t uv1 = vec2i(uv_offset.x + uv_size.x, uv_offset.y + uv_size.y);
	add_quad_2d(pos, size, uv_offset, uv1, color, texture_index);
}

void render_add_sprite(vec3_t pos, vec2i_t size, rgba_t color, uint16_t texture_index) {
	use_texture_check(texture_index);
	// Shares the 2D counter. Here the step moves the sprite along its own axis towards the camera,
	// so sprites at the same position do not tie in depth.
	render_2d_depth += 0.001f;
	float d = render_2d_depth;
	float hw = (float)size.x * 0.5f;
	float hh = (float)size.y * 0.5f;
	vec3_t p1 = vec3_add(pos, vec3_mul_mat4(vec3(-hw, -hh, d), &render_sprite_matrix));
	vec3_t p2 = vec3_add(pos, vec3_mul_mat4(vec3(hw, -hh, d), &render_sprite_matrix));
	vec3_t p3 = vec3_add(pos, vec3_mul_mat4(vec3(-hw, hh, d), &render_sprite_matrix));
	vec3_t p4 = vec3_add(pos, vec3_mul_mat4(vec3(hw, hh, d), &render_sprite_matrix));
	float w = (float)textures[texture_index].width;
	float h = (float)textures[texture_index].height;

	triangle_t a = {{
		vertex(p1.x, p1.y, p1.z, 0, 0, color),
		vertex(p2.x, p2.y, p2.z, w, 0, color),
		vertex(p3.x, p3.y, p3.z, 0, h, color),
	}};
	triangle_t b = {{
		vertex(p3.x, p3.y, p3.z, 0, h, color),
		vertex(p2.x, p2.y, p2.z, w, 0, color),
		vertex(p4.x, p4.y, p4.z, w, h, color),
	}};
	render_add_triangles(a, texture_index);
	render_add_triangles(b, texture_index);
}

// 300 gives 512 and 256 stays 256. Callers check n against the GL limit first, as the shift would
// overflow for n above 2^30.
static int32_t power_of_two_above(int32_t n) {
	int32_t p = 1;
	while (p < n) {
		p <<= 1;
	}
	return p;
}

uint64_t render_texture_upload_bytes(int32_t width, int32_t height) {
	if (width < 8 || height < 8 || width > texture_size_max || height > texture_size_max) {
		return 0;
	}
	int32_t gl_width = power_of_two_above(width);
	int32_t gl_height = power_of_two_above(height);
	if (gl_width == width && gl_height == height) {
		return 0;
	}
	// A 300x200 picture is padded to 512x256, which takes 524288 bytes.
	return (uint64_t)gl_width * (uint64_t)gl_height * sizeof(rgba_t);
}

uint16_t render_texture_create(int32_t width, int32_t height, const rgba_t *pixels) {
	if (textures_len >= TEXTURES_MAX) {
		die("TEXTURES_MAX reached");
	}
	if (width < 8 || height < 8) {
		return 0;
	}
	if (width > texture_size_max || height > texture_size_max) {
		die("Texture size %dx%d exceeds the GL maximum of %d", width, height, texture_size_max);
	}

	int32_t gl_width = power_of_two_above(width);
	int32_t gl_height = power_of_two_above(height);
	GLuint name = 0;
	glGenTextures(1, &name);
	glBindTexture(GL_TEXTURE_2D, name);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	if (gl_width == width && gl_height == height) {
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
	}
	else {
		// At the largest GL sizes the padded copy passes 4 GiB: temp memory
		// then refuses it rather than taking a wrapped size
		uint64_t padded_bytes = render_texture_upload_bytes(width, height);
		rgba_t *padded = (rgba_t *)mem_temp_alloc(padded_bytes > UINT32_MAX ? UINT32_MAX : (uint32_t)padded_bytes);
		// Zero texels have zero alpha, so the padding is transparent. The rows are then copied
		// into the top left corner.
		memset(padded, 0, padded_bytes);
		for (int32_t y = 0; y < height; y++) {
			memcpy(padded + (size_t)y * gl_width, pixels + (size_t)y * width, (size_t)width * sizeof(rgba_t));
		}
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, gl_width, gl_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, padded);
		// glTexImage2D has copied the pixels by now, and system_update dies if temp memory is
		// still held at the end of a frame.
		mem_temp_free(padded);
	}

	render_texture_t *t = &textures[textures_len];
	t->width = width;
	t->height = height;
	t->u_scale = (float)width / (float)gl_width;
	t->v_scale = (float)height / (float)gl_height;
	t->gl_name = name;
	return textures_len++;
}

vec2i_t render_texture_size(uint16_t texture_index) {
	use_texture_check(texture_index);
	return vec2i(textures[texture_index].width, textures[texture_index].height);
}

// Expects pixels in the size given at creation. Padding to the right and below is left alone.
void render_texture_update(uint16_t texture_index, const rgba_t *pixels) {
	use_texture_check(texture_index);
	render_texture_t *t = &textures[texture_index];
	glBindTexture(GL_TEXTURE_2D, t->gl_name);
	glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t->width, t->height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

uint16_t render_texture_count(void) {
	return textures_len;
}

void render_texture_truncate(uint16_t len) {
	if (len > textures_len) {
		die("Invalid texture reset len %d >= %d", len, textures_len);
	}
	// The pending batch may use a texture that is about to be deleted. Indices from len on are
	// handed out again afterwards.
	render_flush();
	for (uint16_t i = len; i < textures_len; i++) {
		glDeleteTextures(1, &textures[i].gl_name);
	}
	textures_len = len;
}
