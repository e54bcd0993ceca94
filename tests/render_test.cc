// The renderer in a real GL context (Xvfb, Mesa), read back with glReadPixels.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <math.h>
#include <stddef.h>

#include <vector>

#include "korvane/image.h"
#include "korvane/track.h"
#include "mem.h"
#include "render.h"
#include "tests_common.h"
#include "tests_gl.h"
#include "writers/writers.h"

namespace {

// Channels are compared one by one, so a large error in one cannot hide behind two good ones. The
// tolerance of 2 absorbs rounding when the texel, colour and alpha are multiplied.
bool near(pixel_t a, pixel_t b, int tolerance = 2) {
	return abs(a.r - b.r) <= tolerance && abs(a.g - b.g) <= tolerance && abs(a.b - b.b) <= tolerance;
}

const pixel_t BLACK = {0, 0, 0};
// Vertex colours are doubled and limited to 255 on their way to GL, so 128 becomes 256, then 255,
// and the texel is drawn unchanged. Tests that expect exact texel colours depend on this.
const rgba_t NEUTRAL = rgba(128, 128, 128, 255);

// Both sides must be at least 8: for a smaller picture render_texture_create returns index 0, the
// default texture, and the colour asked for would not appear.
uint16_t solid_texture(int w, int h, rgba_t c) {
	std::vector<rgba_t> pixels((size_t)w * h, c);
	return render_texture_create(w, h, pixels.data());
}

// u and v are in texels, not in the range 0 to 1; the renderer scales them to the GL texture.
// Members not set here stay zero.
vertex_t vert(float x, float y, float z, float u, float v, rgba_t c) {
	vertex_t r = {};
	r.pos = vec3(x, y, z);
	r.uv = vec2(u, v);
	r.color = c;
	return r;
}

// A world quad facing the camera at the origin looking along +z.
void add_world_quad(vec3_t centre, float half, rgba_t c, uint16_t tex) {
	float x0 = centre.x - half, x1 = centre.x + half;
	float y0 = centre.y - half, y1 = centre.y + half;
	float z = centre.z;
	// The two triangles share the diagonal from (x0, y0) to (x1, y1), and the coordinates 0 to 8
	// span an 8x8 texture exactly once. The tests that use this quad turn culling off first, so
	// its winding does not matter to them.
	render_add_triangles(triangle_t{{vert(x0, y0, z, 0, 0, c), vert(x1, y0, z, 8, 0, c), vert(x1, y1, z, 8, 8, c)}}, tex);
	render_add_triangles(triangle_t{{vert(x0, y0, z, 0, 0, c), vert(x1, y1, z, 8, 8, c), vert(x0, y1, z, 0, 8, c)}}, tex);
}

// Renderer and GL state outlive a single test, so SetUp puts back the modes that tests change and
// TearDown removes their textures. Tests may leave a mode altered at their end, but must not count
// on one set by an earlier test.
class Render : public testing::Test {
protected:
	void SetUp() override {
		// Taken before the white texture is created, so that the truncation in TearDown removes
		// that one too.
		mark = render_texture_count();
		render_frame_begin();
		render_set_blend_mode(RENDER_BLEND_NORMAL);
		render_set_cull_backface(true);
		render_set_depth_offset(0);
		white = solid_texture(8, 8, rgba(255, 255, 255, 255));
	}
	void TearDown() override {
		// GL keeps an error recorded until it is read, so this one check covers the GL calls made
		// throughout the test body.
		EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
		render_frame_end();
		render_texture_truncate(mark);
	}
	uint16_t mark = 0;
	// An 8x8 texture of full white: what is drawn with it shows the doubled vertex colour itself.
	uint16_t white = 0;
};

TEST(RenderLayout, VertexSizeOfTheFlavour) {
	// Position (12 bytes), texture coordinates (8) and colour (4) make 24. The other flavour has 4
	// bytes before the position and 4 after the colour, which makes 32.
	EXPECT_EQ(sizeof(vertex_t), FLAVOUR_MINIGL ? 32u : 24u);
	EXPECT_EQ(offsetof(vertex_t, pos), FLAVOUR_MINIGL ? 4u : 0u);
	EXPECT_EQ(offsetof(vertex_t, color) - offsetof(vertex_t, pos), 20u);
	EXPECT_EQ(sizeof(triangle_t), 3 * sizeof(vertex_t));
	EXPECT_EQ(sizeof(rgba_t), 4u);
	// Track faces embed two triangles.
	EXPECT_EQ(sizeof(track_face_t), FLAVOUR_MINIGL ? 208u : 160u);
}

TEST_F(Render, ProjectionsHoldTheirElements) {
	EXPECT_EQ(render_screen_get().x, SCREEN_W);
	EXPECT_EQ(render_screen_get().y, SCREEN_H);
	const float *p2 = render_proj_2d.m;
	// Column by column, as GL stores matrices. Pixel x = 0 maps to -1 and x = SCREEN_W to 1; the
	// negative y scale with the offset 1 puts y = 0 at the top. The z scale of -1 makes a greater
	// 2D depth value nearer.
	const float expected_2d[16] = {2.0f / SCREEN_W, 0, 0, 0, 0, -2.0f / SCREEN_H, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
	for (int i = 0; i < 16; i++) {
		EXPECT_FLOAT_EQ(p2[i], expected_2d[i]) << "2D element " << i;
	}
	const float a = 1.333086f;
	// The vertical scale a is divided by the aspect ratio for x. The two depth elements correspond
	// to a near plane at 16 and a far plane at 262160: -(262160 + 16) / (262160 - 16) =
	// -1.0001220703125. They are compared exactly, without the leeway of the 2D check.
	const float expected_3d[16] = {a / ((float)SCREEN_W / SCREEN_H), 0, 0, 0, 0, a, 0, 0,
		0, 0, -1.0001220703125f, -1, 0, 0, -32.001953125f, 0};
	for (int i = 0; i < 16; i++) {
		EXPECT_EQ(render_proj_3d.m[i], expected_3d[i]) << "3D element " << i;
	}
	GLint vp[4];
	glGetIntegerv(GL_VIEWPORT, vp);
	EXPECT_EQ(vp[2], SCREEN_W);
	EXPECT_EQ(vp[3], SCREEN_H);
}

TEST_F(Render, ResizeKeepsTheViewport) {
	// The requested size is ignored: both the viewport and the size the renderer reports must stay
	// at SCREEN_W by SCREEN_H.
	render_resize(vec2i(800, 600));
	GLint vp[4];
	glGetIntegerv(GL_VIEWPORT, vp);
	EXPECT_EQ(vp[2], SCREEN_W);
	EXPECT_EQ(vp[3], SCREEN_H);
	EXPECT_EQ(render_screen_get().x, SCREEN_W);
}

TEST_F(Render, NeutralColourDrawsTheTexel) {
	uint16_t tex = solid_texture(8, 8, rgba(200, 100, 50, 255));
	render_view_2d();
	render_add_rect(vec2i(10, 10), vec2i(40, 40), NEUTRAL, tex);
	// 64 doubles to 128, about half of 255, so the texel (200, 100, 50) comes out as (100, 50,
	// 25).
	render_add_rect(vec2i(60, 10), vec2i(40, 40), rgba(64, 64, 64, 255), tex);
	render_add_rect(vec2i(110, 10), vec2i(40, 40), NEUTRAL, render_default_texture);
	render_add_rect(vec2i(160, 10), vec2i(40, 40), rgba(200, 10, 128, 255), white);
	render_flush();
	EXPECT_TRUE(near(read_pixel(30, 30), pixel_t{200, 100, 50})) << read_pixel(30, 30);
	EXPECT_TRUE(near(read_pixel(80, 30), pixel_t{100, 50, 25})) << read_pixel(80, 30);
	EXPECT_TRUE(near(read_pixel(130, 30), pixel_t{128, 128, 128})) << read_pixel(130, 30);
	// Doubled and limited to 255.
	EXPECT_TRUE(near(read_pixel(180, 30), pixel_t{255, 20, 255})) << read_pixel(180, 30);
}

// What the GL arrays hold after a flush: texel coordinates scaled to the
// padded GL texture, and colours doubled unless their alpha is 0.
TEST_F(Render, BatchHoldsScaledCoordinatesAndDoubledColours) {
	// Sides that are not powers of two, so the GL texture is padded to 128x64 and the coordinate
	// scales differ from 1.
	uint16_t tex = solid_texture(100, 60, NEUTRAL);
	render_view_2d();
	render_add_triangles(triangle_t{{
		vert(0, 0, 0, 100, 60, rgba(128, 128, 128, 255)),
		vert(0, 50, 0, 50, 30, rgba(200, 10, 128, 0)),
		vert(50, 0, 0, 0, 0, rgba(127, 1, 0, 1)),
	}}, tex);
	render_flush();
	// The size is read from whichever texture is bound, so this has to follow the flush that drew
	// with tex.
	GLint gl_w = 0, gl_h = 0;
	glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &gl_w);
	glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &gl_h);
	EXPECT_EQ(gl_w, 128);
	EXPECT_EQ(gl_h, 64);

	// The array pointers lead into the batch's own memory, which still holds the last vertices
	// after the flush. Adding another triangle before these reads could overwrite them.
	GLvoid *uv = nullptr, *colour = nullptr;
	glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &uv);
	glGetPointerv(GL_COLOR_ARRAY_POINTER, &colour);
	ASSERT_NE(uv, nullptr);
	ASSERT_NE(colour, nullptr);
	auto uv_of = [&](int i) { return (const float *)((const uint8_t *)uv + i * sizeof(vertex_t)); };
	auto colour_of = [&](int i) { return (const uint8_t *)colour + i * sizeof(vertex_t); };
	// 100 / 128 = 0.78125 and 60 / 64 = 0.9375; the second vertex has half of each.
	EXPECT_EQ(uv_of(0)[0], 0.78125f);
	EXPECT_EQ(uv_of(0)[1], 0.9375f);
	EXPECT_EQ(uv_of(1)[0], 0.390625f);
	EXPECT_EQ(uv_of(1)[1], 0.46875f);
	// Alpha itself is not doubled, and any value other than 0 turns doubling on: alpha 1 gives 127
	// -> 254 and 1 -> 2, while the vertex with alpha 0 keeps 200, 10, 128 as they were.
	const uint8_t want[3][4] = {{255, 255, 255, 255}, {200, 10, 128, 0}, {254, 2, 0, 1}};
	for (int i = 0; i < 3; i++) {
		for (int k = 0; k < 4; k++) {
			EXPECT_EQ(colour_of(i)[k], want[i][k]) << "vertex " << i << ", byte " << k;
		}
	}
}

TEST_F(Render, RectCoversItsPixelsWithTheTextureUpright) {
	// Four quadrants: red top left, green top right, blue bottom left,
	// white bottom right.
	std::vector<rgba_t> px(16 * 16);
	for (int y = 0; y < 16; y++) {
		for (int x = 0; x < 16; x++) {
			px[y * 16 + x] = y < 8 ? (x < 8 ? rgba(255, 0, 0, 255) : rgba(0, 255, 0, 255))
				: (x < 8 ? rgba(0, 0, 255, 255) : rgba(255, 255, 255, 255));
		}
	}
	uint16_t tex = render_texture_create(16, 16, px.data());
	render_view_2d();
	render_add_rect(vec2i(20, 30), vec2i(80, 60), NEUTRAL, tex);
	render_flush();
	// One texel covers 5 pixels across and 3.75 down, so these samples lie well inside their
	// quadrants and filtering cannot mix in another colour.
	EXPECT_EQ(read_pixel(30, 40), (pixel_t{255, 0, 0}));
	EXPECT_EQ(read_pixel(90, 40), (pixel_t{0, 255, 0}));
	EXPECT_EQ(read_pixel(30, 80), (pixel_t{0, 0, 255}));
	EXPECT_EQ(read_pixel(90, 80), (pixel_t{255, 255, 255}));
	// Edges: the first and last covered pixels, and just outside.
	EXPECT_NE(read_pixel(20, 30), BLACK);
	// The last covered pixel is 20 + 80 - 1 = 99 across and 30 + 60 - 1 = 89 down. Edge pixels
	// only have to be drawn; their exact colour is left open.
	EXPECT_NE(read_pixel(99, 89), BLACK);
	EXPECT_EQ(read_pixel(19, 50), BLACK);
	EXPECT_EQ(read_pixel(100, 50), BLACK);
	EXPECT_EQ(read_pixel(50, 29), BLACK);
	EXPECT_EQ(read_pixel(50, 90), BLACK);
}

TEST_F(Render, TileShowsTheSubRectangle) {
	std::vector<rgba_t> px(16 * 16);
	for (int y = 0; y < 16; y++) {
		for (int x = 0; x < 16; x++) {
			px[y * 16 + x] = x >= 8 && y < 8 ? rgba(0, 255, 0, 255) : rgba(255, 0, 0, 255);
		}
	}
	uint16_t tex = render_texture_create(16, 16, px.data());
	render_view_2d();
	// The tile takes the 8x8 texels starting at (8, 0), the only green quarter, and enlarges them
	// to 64x64, 8 pixels per texel. A wrong offset or size would bring red into the samples.
	render_add_tile(vec2i(40, 40), vec2i(8, 0), vec2i(8, 8), vec2i(64, 64), NEUTRAL, tex);
	render_flush();
	// Away from the edges, where linear filtering reaches the neighbours.
	for (int y = 50; y < 94; y += 8) {
		for (int x = 50; x < 94; x += 8) {
			EXPECT_EQ(read_pixel(x, y), (pixel_t{0, 255, 0})) << x << "," << y;
		}
	}
}

TEST_F(Render, PaddedTextureIsScaledToItsImage) {
	// 12x10 pads to 16x16; without the scales the right and bottom quarter
	// would show the black padding.
	uint16_t tex = solid_texture(12, 10, rgba(0, 200, 0, 255));
	// The size reported is that of the picture, not of the padded GL texture.
	EXPECT_EQ(render_texture_size(tex).x, 12);
	EXPECT_EQ(render_texture_size(tex).y, 10);
	render_view_2d();
	render_add_rect(vec2i(0, 0), vec2i(100, 100), NEUTRAL, tex);
	render_flush();
	EXPECT_EQ(read_pixel(10, 10), (pixel_t{0, 200, 0}));
	// Pixel 90 of 100 falls on texel column 0.9 * 12 = 10.8, inside the picture. Unscaled it would
	// be 0.9 * 16 = 14.4, in the padding.
	EXPECT_EQ(read_pixel(90, 90), (pixel_t{0, 200, 0}));
	EXPECT_EQ(read_pixel(90, 10), (pixel_t{0, 200, 0}));
}

TEST_F(Render, SmallPicturesBecomeTheDefaultTexture) {
	rgba_t px[7 * 100] = {};
	uint16_t count = render_texture_count();
	// One side below 8 is enough, whichever it is: the result is index 0 and no table entry is
	// used up.
	EXPECT_EQ(render_texture_create(7, 100, px), 0);
	EXPECT_EQ(render_texture_create(100, 7, px), 0);
	EXPECT_EQ(render_texture_count(), count);
}

TEST_F(Render, TextureUpdateReplacesTheImage) {
	uint16_t tex = solid_texture(8, 8, rgba(255, 0, 0, 255));
	std::vector<rgba_t> blue(64, rgba(0, 0, 255, 255));
	render_texture_update(tex, blue.data());
	render_view_2d();
	render_add_rect(vec2i(0, 0), vec2i(32, 32), NEUTRAL, tex);
	render_flush();
	EXPECT_EQ(read_pixel(16, 16), (pixel_t{0, 0, 255}));

	// A padded texture takes the new image in its top-left corner.
	uint16_t padded = solid_texture(12, 10, rgba(255, 0, 0, 255));
	std::vector<rgba_t> green(12 * 10, rgba(0, 255, 0, 255));
	// No size is passed: the update uses the size the texture was created with, so the buffer must
	// hold 12 * 10 pixels.
	render_texture_update(padded, green.data());
	render_add_rect(vec2i(100, 0), vec2i(100, 100), NEUTRAL, padded);
	render_flush();
	EXPECT_EQ(read_pixel(110, 10), (pixel_t{0, 255, 0}));
	EXPECT_EQ(read_pixel(190, 90), (pixel_t{0, 255, 0}));
}

TEST_F(Render, BlendModes) {
	render_view_2d();
	render_add_rect(vec2i(0, 0), vec2i(200, 40), rgba(128, 0, 0, 255), white);
	// Normal: source alpha, one minus source alpha.
	render_add_rect(vec2i(0, 0), vec2i(100, 40), rgba(0, 128, 0, 128), white);
	// The two rectangles queued so far must still be drawn in normal mode. If they were held back
	// until after this change, the left half would keep its full red.
	render_set_blend_mode(RENDER_BLEND_LIGHTER);
	render_add_rect(vec2i(100, 0), vec2i(100, 40), rgba(0, 128, 0, 128), white);
	render_set_blend_mode(RENDER_BLEND_NORMAL);
	render_flush();
	// Alpha 128 stays undoubled. Green gives 255 * 128 / 255 = 128 on both sides. Normal mode
	// keeps 127 / 255 of the red beneath, which leaves 127; lighter mode keeps all 255 of it.
	EXPECT_TRUE(near(read_pixel(50, 20), pixel_t{127, 128, 0})) << read_pixel(50, 20);
	EXPECT_TRUE(near(read_pixel(150, 20), pixel_t{255, 128, 0})) << read_pixel(150, 20);
}

TEST_F(Render, UnknownBlendModeIsOnlyStored) {
	render_set_blend_mode(RENDER_BLEND_LIGHTER);
	// The variable takes the value 2, but the GL factors remain those of the lighter mode set just
	// before.
	render_set_blend_mode(2);
	EXPECT_EQ(render_blend_mode, 2);
	GLint src = 0, dst = 0;
	glGetIntegerv(GL_BLEND_SRC, &src);
	glGetIntegerv(GL_BLEND_DST, &dst);
	EXPECT_EQ(src, GL_SRC_ALPHA);
	EXPECT_EQ(dst, GL_ONE);
	render_set_blend_mode(RENDER_BLEND_NORMAL);
	glGetIntegerv(GL_BLEND_DST, &dst);
	EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
}

// In 3D: a near quad drawn first, then a far red quad behind it.
class RenderDepth : public Render {
protected:
	// The near quad is drawn with the depth writing that render_view_3d leaves on. Seen from the
	// origin its half width is 100 / 500 = 0.2 of the distance and the far quad's 300 / 1000 =
	// 0.3, so the far one shows as a border around it.
	void draw_near_then_far(uint16_t near_tex, rgba_t near_colour) {
		render_view_3d(vec3(0, 0, 0), vec3(0, 0, 0));
		render_set_cull_backface(false);
		add_world_quad(vec3(0, 0, 500), 100, near_colour, near_tex);
		render_set_depth_write(true);
		add_world_quad(vec3(0, 0, 1000), 300, rgba(128, 0, 0, 255), white);
		render_flush();
	}
};

TEST_F(RenderDepth, DepthWriteOnHidesWhatLiesBehind) {
	render_view_3d(vec3(0, 0, 0), vec3(0, 0, 0));
	draw_near_then_far(white, rgba(0, 0, 128, 255));
	EXPECT_EQ(read_pixel(SCREEN_W / 2, SCREEN_H / 2), (pixel_t{0, 0, 255}));
	// Outside the near quad the far one shows.
	EXPECT_EQ(read_pixel(SCREEN_W / 2 + 40, SCREEN_H / 2), (pixel_t{255, 0, 0}));
}

TEST_F(RenderDepth, DepthWriteOffLetsLaterDrawingOver) {
	render_view_3d(vec3(0, 0, 0), vec3(0, 0, 0));
	render_set_depth_write(false);
	render_set_cull_backface(false);
	add_world_quad(vec3(0, 0, 500), 100, rgba(0, 0, 128, 255), white);
	// The near quad has to be drawn before this takes effect; otherwise it would write its depth
	// after all and hide the far quad.
	render_set_depth_write(true);
	add_world_quad(vec3(0, 0, 1000), 300, rgba(128, 0, 0, 255), white);
	render_flush();
	EXPECT_EQ(read_pixel(SCREEN_W / 2, SCREEN_H / 2), (pixel_t{255, 0, 0}));
}

TEST_F(RenderDepth, AlphaTestDiscardsTransparentTexels) {
	// Fully transparent texels write no depth, so the far quad shows.
	uint16_t clear = solid_texture(8, 8, rgba(0, 0, 255, 0));
	draw_near_then_far(clear, NEUTRAL);
	EXPECT_EQ(read_pixel(SCREEN_W / 2, SCREEN_H / 2), (pixel_t{255, 0, 0}));
}

// A quad of the plane z = 1000 + 2x, slanted so that the offset factor,
// which scales the depth slope, counts.
void add_slanted_quad(float cx, float half, rgba_t c, uint16_t tex) {
	// z follows from x alone, so quads with different centres and widths all lie in one plane: z
	// is 800 at x = -100 and 1200 at x = 100.
	auto v = [&](float x, float y, float u, float t) { return vert(x, y, 1000 + 2 * x, u, t, c); };
	float x0 = cx - half, x1 = cx + half;
	render_add_triangles(triangle_t{{v(x0, -half, 0, 0), v(x1, -half, 8, 0), v(x1, half, 8, 8)}}, tex);
	render_add_triangles(triangle_t{{v(x0, -half, 0, 0), v(x1, half, 8, 8), v(x0, half, 0, 8)}}, tex);
}

int screen_x_of(float x) {
	// Uses the view set last, so render_view_3d must come first. The range -1 to 1 is mapped to 0
	// to SCREEN_W; the point has y = 0, which is why the callers read row SCREEN_H / 2.
	vec3_t ndc = render_transform(vec3(x, 0, 1000 + 2 * x));
	return (int)((ndc.x + 1) / 2 * SCREEN_W);
}

TEST_F(RenderDepth, PolygonOffsetMovesCoplanarFaces) {
	render_view_3d(vec3(0, 0, 0), vec3(0, 0, 0));
	render_set_cull_backface(false);
	// Green first at -100 and, pushed back, at 0; then a coplanar red
	// quad over them, which passes only where the green was pushed back;
	// then green at +100 pulled forward over the red.
	add_slanted_quad(-100, 30, rgba(0, 128, 0, 255), white);
	render_set_depth_offset(1);
	add_slanted_quad(0, 30, rgba(0, 128, 0, 255), white);
	render_set_depth_offset(0);
	add_slanted_quad(0, 150, rgba(128, 0, 0, 255), white);
	render_set_depth_offset(-1);
	add_slanted_quad(100, 30, rgba(0, 128, 0, 255), white);
	render_set_depth_offset(0);
	render_flush();
	// At -100 neither quad was offset, so this also shows that red at equal depth does not replace
	// green.
	EXPECT_EQ(read_pixel(screen_x_of(-100), SCREEN_H / 2), (pixel_t{0, 255, 0}));
	EXPECT_EQ(read_pixel(screen_x_of(0), SCREEN_H / 2), (pixel_t{255, 0, 0}));
	EXPECT_EQ(read_pixel(screen_x_of(100), SCREEN_H / 2), (pixel_t{0, 255, 0}));
	GLboolean on = GL_TRUE;
	glGetBooleanv(GL_POLYGON_OFFSET_FILL, &on);
	EXPECT_FALSE(on);
	// The value given becomes the factor, while the units read 5. The offset is left on at the end
	// of the test; SetUp sets it back to 0 for the next one.
	render_set_depth_offset(-2);
	GLfloat factor = 0, units = 0;
	glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
	glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
	EXPECT_EQ(factor, -2.0f);
	EXPECT_EQ(units, 5.0f);
}

TEST_F(Render, View3dPutsWorldPointsWhereTransformSays) {
	render_view_3d(vec3(0, 0, 0), vec3(0, 0, 0));
	render_set_cull_backface(false);
	// World y points down: a point above the axis shows in the upper half,
	// a point at +x on the right.
	vec3_t spot = vec3(150, -100, 1000);
	add_world_quad(spot, 20, NEUTRAL, white);
	render_flush();
	vec3_t ndc = render_transform(spot);
	int x = (int)((ndc.x + 1) / 2 * SCREEN_W);
	// Normalised y points up while pixel rows count down, hence 1 - ndc.y. A point 100 above the
	// axis at distance 1000 gives about 0.133 and lands at 0.433 * SCREEN_H, in the upper half.
	int y = (int)((1 - ndc.y) / 2 * SCREEN_H);
	EXPECT_GT(x, SCREEN_W / 2);
	EXPECT_LT(y, SCREEN_H / 2);
	EXPECT_EQ(read_pixel(x, y), (pixel_t{255, 255, 255}));
	EXPECT_EQ(read_pixel(SCREEN_W / 2, SCREEN_H / 2), BLACK);
}

TEST_F(Render, TransformOfTheViewAxisIsTheScreenCentre) {
	// Each case is a camera position followed by its angles: pitch, yaw and roll.
	const vec3_t cases[][2] = {
		{{0, 0, 0}, {0, 0, 0}},
		{{100, -50, 20}, {0.3f, 1.2f, 0.5f}},
		{{-900, 40, 3000}, {-0.6f, -2.5f, -1.0f}},
		{{5, 5, 5}, {0.1f, 3.0f, 2.0f}},
	};
	for (const auto &c : cases) {
		vec3_t pos = c[0], a = c[1];
		render_view_3d(pos, a);
		// The view direction for pitch a.x and yaw a.y; zero angles give (0, 0, 1). Roll a.z does
		// not appear because it turns the picture about this very axis. The distance of 1000 lies
		// between the near and far planes, so z must fall inside -1 to 1.
		vec3_t forward = vec3(-sinf(a.y) * cosf(a.x), -sinf(a.x), cosf(a.y) * cosf(a.x));
		vec3_t ndc = render_transform(vec3_add(pos, vec3_mulf(forward, 1000)));
		EXPECT_NEAR(ndc.x, 0, 1e-4);
		EXPECT_NEAR(ndc.y, 0, 1e-4);
		EXPECT_GT(ndc.z, -1);
		EXPECT_LT(ndc.z, 1);
	}
}

TEST_F(Render, SpriteFacesTheCamera) {
	// Culling stays on: a sprite is front facing from any camera yaw.
	const float yaws[] = {0, 1.0f, PI / 2, -2.5f};
	for (float yaw : yaws) {
		// Each yaw needs a fresh frame, or the white centre left by the previous one could pass
		// for this sprite.
		render_frame_begin();
		vec3_t a = vec3(0.2f, yaw, 0);
		render_view_3d(vec3(0, 0, 0), a);
		vec3_t forward = vec3(-sinf(a.y) * cosf(a.x), -sinf(a.x), cosf(a.y) * cosf(a.x));
		render_add_sprite(vec3_mulf(forward, 1000), vec2i(200, 200), NEUTRAL, white);
		render_flush();
		EXPECT_EQ(read_pixel(SCREEN_W / 2, SCREEN_H / 2), (pixel_t{255, 255, 255})) << "yaw " << yaw;
		EXPECT_EQ(read_pixel(2, 2), BLACK) << "yaw " << yaw;
	}
}

TEST_F(Render, ModelPushDrawsEarlierTrianglesUnderTheOldMatrix) {
	render_view_2d();
	render_add_rect(vec2i(10, 10), vec2i(20, 20), rgba(128, 0, 0, 255), white);
	mat4_t m = mat4_identity();
	mat4_position(&m, vec3(100, 0, 0));
	render_model_matrix(&m);
	render_model_push();
	// Queued at x = 10 but expected at 110 to 129, moved by the model matrix. The pop must draw it
	// before the matrix is dropped, or it would appear at x = 10.
	render_add_rect(vec2i(10, 100), vec2i(20, 20), rgba(0, 128, 0, 255), white);
	render_model_pop();
	render_flush();
	EXPECT_EQ(read_pixel(20, 20), (pixel_t{255, 0, 0}));
	// Black here shows that the red rectangle, queued before the push, was not moved along.
	EXPECT_EQ(read_pixel(120, 20), BLACK);
	EXPECT_EQ(read_pixel(120, 110), (pixel_t{0, 255, 0}));
	EXPECT_EQ(read_pixel(20, 110), BLACK);
}

TEST_F(Render, ModelPopWithoutPushOnlyFlushes) {
	render_view_2d();
	GLint depth_before = 0, depth_after = 0;
	glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth_before);
	render_add_rect(vec2i(10, 10), vec2i(20, 20), NEUTRAL, white);
	// No render_flush follows, so the white pixel below proves that the pop itself drew the batch.
	// Popping the GL stack too far would also raise an error that TearDown reports.
	render_model_pop();
	glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth_after);
	EXPECT_EQ(depth_after, depth_before);
	EXPECT_EQ(read_pixel(20, 20), (pixel_t{255, 255, 255}));
}

TEST_F(Render, FullBatchFlushesAndKeepsEveryTriangle) {
	// 1280 rectangles are 2560 triangles: more than one batch.
	render_view_2d();
	const int cols = 40, rows = 32;
	for (int y = 0; y < rows; y++) {
		for (int x = 0; x < cols; x++) {
			// The highest values, 39 * 3 = 117 and 31 * 4 = 124, stay below 128, so doubling never
			// reaches the limit and every rectangle keeps a colour of its own. The grid needs 318
			// x 222 pixels.
			render_add_rect(vec2i(x * 8, y * 7), vec2i(6, 5), rgba((uint8_t)(x * 3), (uint8_t)(y * 4), 100, 255), white);
		}
	}
	render_flush();
	int wrong = 0;
	for (int y = 0; y < rows; y++) {
		for (int x = 0; x < cols; x++) {
			pixel_t want = {x * 6, y * 8, 200};
			// Mismatches are counted so that a lost batch gives one failure rather than hundreds.
			if (!(read_pixel(x * 8 + 3, y * 7 + 2) == want)) {
				wrong++;
			}
		}
	}
	EXPECT_EQ(wrong, 0);
}

TEST_F(Render, TextureSwitchInMidBatchDrawsWithEachTexture) {
	uint16_t red = solid_texture(8, 8, rgba(255, 0, 0, 255));
	uint16_t green = solid_texture(8, 8, rgba(0, 255, 0, 255));
	render_view_2d();
	for (int i = 0; i < 10; i++) {
		// The texture changes with every rectangle, so each must be drawn with the index it was
		// added with, not with the last one set.
		render_add_rect(vec2i(i * 30, 50), vec2i(20, 20), NEUTRAL, i % 2 ? green : red);
	}
	render_flush();
	for (int i = 0; i < 10; i++) {
		EXPECT_EQ(read_pixel(i * 30 + 10, 60), (i % 2 ? pixel_t{0, 255, 0} : pixel_t{255, 0, 0})) << i;
	}
}

TEST_F(Render, StateSwitchFlushesTheBatchFirst) {
	// A clockwise (back-facing) triangle added while culling is off is
	// drawn, although culling is on again when the batch is next drawn.
	render_view_2d();
	render_set_cull_backface(false);
	vertex_t a = vert(10, 10, 0, 0, 0, NEUTRAL), b = vert(10, 60, 0, 0, 8, NEUTRAL), c = vert(60, 10, 0, 8, 0, NEUTRAL);
	// The order a, c, b runs right and then down, the same winding as the triangle at x = 100
	// below. Only the culling state at the time of adding differs between the two.
	render_add_triangles(triangle_t{{a, c, b}}, white);
	render_set_cull_backface(true);
	render_add_triangles(triangle_t{{vert(100, 10, 0, 0, 0, NEUTRAL), vert(150, 10, 0, 8, 0, NEUTRAL), vert(100, 60, 0, 0, 8, NEUTRAL)}}, white);
	render_flush();
	EXPECT_EQ(read_pixel(20, 20), (pixel_t{255, 255, 255}));
	EXPECT_EQ(read_pixel(110, 20), BLACK);
}

TEST_F(Render, TruncateDeletesTexturesAboveTheCount) {
	uint16_t count = render_texture_count();
	uint16_t a = solid_texture(8, 8, NEUTRAL);
	EXPECT_EQ(a, count);
	GLuint name = 0;
	// Creating a texture leaves it bound, which is how the test learns its GL name; the renderer's
	// index is a separate number.
	glGetIntegerv(GL_TEXTURE_BINDING_2D, (GLint *)&name);
	EXPECT_TRUE(glIsTexture(name));
	render_texture_truncate(count);
	EXPECT_EQ(render_texture_count(), count);
	EXPECT_FALSE(glIsTexture(name));
}

TEST_F(Render, DefaultTextureIsTheFirst) {
	EXPECT_EQ(render_default_texture, 0);
	EXPECT_EQ(render_texture_size(0).x, 8);
	EXPECT_EQ(render_texture_size(0).y, 8);
	// A frame starts at depth -1, and the rectangle raises it by 0.001. Since greater values are
	// nearer in 2D, a later rectangle lies in front of an earlier one.
	EXPECT_FLOAT_EQ(render_2d_depth, -1.0f);
	render_view_2d();
	render_add_rect(vec2i(0, 0), vec2i(8, 8), NEUTRAL, 0);
	EXPECT_FLOAT_EQ(render_2d_depth, -0.999f);
}

using RenderDeathTest = Render;

TEST_F(RenderDeathTest, InvalidTextureIndexAborts) {
	// The count is the first index out of range, so this tests the boundary itself. EXPECT_EXIT
	// runs each call in a child process, and the renderer of the test process carries on unharmed.
	uint16_t count = render_texture_count();
	triangle_t t = {};
	EXPECT_EXIT(render_add_triangles(t, count), testing::ExitedWithCode(1), "Invalid texture [0-9]+");
	EXPECT_EXIT(render_add_rect(vec2i(0, 0), vec2i(1, 1), NEUTRAL, count), testing::ExitedWithCode(1), "Invalid texture");
	EXPECT_EXIT(render_add_sprite(vec3(0, 0, 0), vec2i(1, 1), NEUTRAL, count), testing::ExitedWithCode(1), "Invalid texture");
	EXPECT_EXIT(render_texture_update(count, nullptr), testing::ExitedWithCode(1), "Invalid texture");
	EXPECT_EXIT(render_texture_size(count), testing::ExitedWithCode(1), "Invalid texture");
}

TEST_F(RenderDeathTest, TruncateAboveTheCountAborts) {
	uint16_t count = render_texture_count();
	EXPECT_EXIT(render_texture_truncate(count + 1), testing::ExitedWithCode(1),
		"Invalid texture reset len " + std::to_string(count + 1) + " >= " + std::to_string(count));
}

TEST_F(RenderDeathTest, TextureTableFullAborts) {
	// The table already holds the default and the white texture, so the limit is reached before
	// the loop ends. The textures are created in the child process and do not fill the table for
	// later tests.
	EXPECT_EXIT({
		std::vector<rgba_t> px(64, NEUTRAL);
		for (int i = 0; i < TEXTURES_MAX + 1; i++) {
			render_texture_create(8, 8, px.data());
		}
	}, testing::ExitedWithCode(1), "TEXTURES_MAX reached");
}

// A picture that fits in memory, but whose copy padded to power-of-two sides
// for the upload does not, ends the program naming its file before the copy
// is asked for.
TEST_F(RenderDeathTest, PaddedUploadTooLargeForMemoryEndsTheProgramNamingTheFile) {
	std::string dir = test_asset_dir("tim-padded");
	// The picture takes 1100 * 1100 * 4 = 4840000 bytes, but padded to 2048 x 2048 it takes
	// 16777216, the figure in the message.
	bytes_write_file(dir + "wide.tim", tim_write_direct(1100, 1100, std::vector<uint16_t>(1100 * 1100, 0x7fff)));
	EXPECT_EXIT(texture_load_tim("wide.tim"), testing::ExitedWithCode(1),
		"Texture wide.tim of 1100 x 1100 pixels needs 16777216 bytes for its upload");
}

TEST_F(RenderDeathTest, PictureAboveTheGlMaximumAborts) {
	GLint max_size = 0;
	glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
	std::string msg = "Texture size " + std::to_string(max_size + 1) + "x8 exceeds the GL maximum";
	// The null pixels are never reached, as the size check ends the program first. The height of 8
	// keeps the picture out of the rule for small ones, which would return index 0 instead.
	EXPECT_EXIT(render_texture_create(max_size + 1, 8, nullptr), testing::ExitedWithCode(1), msg);
}

} // namespace
