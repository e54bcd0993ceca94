// Textures from TIM files and archives, and model drawing, in a real GL
// context (Xvfb, Mesa), read back with glReadPixels.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "korvane/image.h"
#include "korvane/object.h"
#include "mem.h"
#include "port/launcher.h"
#include "render.h"
#include "tests_common.h"
#include "tests_gl.h"
#include "writers/writers.h"

namespace {

const pixel_t BLACK = {0, 0, 0};

// Screen pixel of a world point in the current 3D view.
vec2i_t screen_of(vec3_t world) {
	// Maps -1..1 to the picture's width and height, with y turned over because screen rows count
	// from the top: x -0.5, y 0.5 lands a quarter of the way across and down. The view must be set
	// before the call.
	vec3_t ndc = render_transform(world);
	return vec2i((int)((ndc.x + 1) / 2 * SCREEN_W), (int)((1 - ndc.y) / 2 * SCREEN_H));
}

pixel_t pixel_at(vec3_t world) {
	vec2i_t s = screen_of(world);
	return read_pixel(s.x, s.y);
}

// The colour word of a pixel drawn 1:1 from a mode-2 picture whose words
// are the pixels' indices.
uint32_t word_of(pixel_t p) {
	// Each 5-bit channel was widened by three zero bits, so shifting them off loses nothing: word
	// 2550 is red 22, green 15, blue 2, drawn as 176, 120, 16, and 22 + 15 * 32 + 2 * 1024 is 2550
	// again.
	return (uint32_t)((p.r >> 3) | ((p.g >> 3) << 5) | ((p.b >> 3) << 10));
}

bytes_t solid_tim(uint16_t w, uint16_t h, uint16_t word) {
	return tim_write_direct(w, h, std::vector<uint16_t>((size_t)w * h, word));
}

bytes_t indexed_tim(uint16_t w, uint16_t h) {
	std::vector<uint16_t> words((size_t)w * h);
	for (size_t i = 0; i < words.size(); i++) {
		// The low 15 bits hold the index, so words stay distinct up to 32768 pixels; a 160 by 160
		// picture has 25600. Bit 15 keeps index 0 from becoming the word 0.
		words[i] = (uint16_t)((i & 0x7fff) | 0x8000);
	}
	return tim_write_direct(w, h, words);
}

// SetUp opens a frame with culling on, so tests can draw at once, and TearDown closes it and drops
// what they loaded. A test that needs several pictures calls render_frame_begin itself in between.
class Display : public testing::Test {
protected:
	void SetUp() override {
		textures_mark = render_texture_count();
		hunk_mark = mem_hunk_mark();
		launcher_enhanced = 1;
		render_frame_begin();
		render_set_cull_backface(true);
	}
	void TearDown() override {
		render_frame_end();
		render_texture_truncate(textures_mark);
		mem_hunk_release(hunk_mark);
		launcher_enhanced = 1;
		EXPECT_EQ(mem_temp_objects(), 0u);
		EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
	}
	uint16_t textures_mark = 0;
	void *hunk_mark = nullptr;
};

}  // namespace

TEST_F(Display, ArchiveEntriesBecomeTexturesOrTheirHdFiles) {
	std::string dir = test_asset_dir("texture-list");
	std::vector<bytes_t> entries;
	for (int i = 0; i < 13; i++) {
		entries.push_back(solid_tim(8, 8, 0x001f));
	}
	bytes_write_file(dir + "korvane/common/allsh.cmp", cmp_write(entries));
	bytes_write_file(dir + "korvane/common/ALLSH.cmp", cmp_write(entries));
	for (int i = 0; i < 13; i++) {
		std::string name = i == 8 ? "allsh.cmp.8blue.tim" : i == 9 ? "allsh.cmp.9tazmorn_HD.tim"
			: "allsh.cmp." + std::to_string(i) + ".tim";
		// Each height is 8 + i, so the size alone tells which file an entry received: entry 9 must
		// come out 17 high.
		bytes_write_file(dir + "korvane/tazmornGFX/" + name, solid_tim(16, (uint16_t)(8 + i), 0x03e0));
	}

	launcher_enhanced = 0;
	uint16_t count = render_texture_count();
	texture_list_t plain = texture_list_load_cmp("korvane/common/allsh.cmp");
	EXPECT_EQ(plain.start, count);
	EXPECT_EQ(plain.len, 13);
	EXPECT_EQ(render_texture_size(texture_list_get(plain, 12)).x, 8);

	launcher_enhanced = 1;
	texture_list_t hd = texture_list_load_cmp("korvane/common/allsh.cmp");
	// Loading appends: the first list took 13 numbers from count, so this one begins right after
	// it and the plain textures stay usable for the drawing below.
	EXPECT_EQ(hd.start, count + 13);
	for (int i = 0; i < 13; i++) {
		vec2i_t size = render_texture_size(texture_list_get(hd, (uint16_t)i));
		EXPECT_EQ(size.x, 16) << i;
		EXPECT_EQ(size.y, 8 + i) << i;
	}
	// Keys are exact: another spelling of the archive's path matches none.
	texture_list_t other = texture_list_load_cmp("korvane/common/ALLSH.cmp");
	EXPECT_EQ(render_texture_size(texture_list_get(other, 12)).x, 8);

	// What each texture shows: the archive's red or the HD file's green.
	render_view_2d();
	// A vertex colour of 128 leaves texels as they are, so the 5-bit value 31 shows as 248.
	render_add_rect(vec2i(0, 0), vec2i(20, 20), rgba(128, 128, 128, 255), texture_list_get(plain, 12));
	render_add_rect(vec2i(40, 0), vec2i(20, 20), rgba(128, 128, 128, 255), texture_list_get(hd, 12));
	render_flush();
	EXPECT_EQ(read_pixel(10, 10), (pixel_t{248, 0, 0}));
	EXPECT_EQ(read_pixel(50, 10), (pixel_t{0, 248, 0}));
}

TEST_F(Display, OneHdFileServesSeveralEntriesAndSmallEntriesShiftTheList) {
	std::string dir = test_asset_dir("texture-shared");
	bytes_write_file(dir + "korvane/common/SFX.cmp", cmp_write({solid_tim(8, 8, 1), solid_tim(8, 8, 1)}));
	bytes_write_file(dir + "korvane/tazmornGFX/CHROME4.tim", solid_tim(32, 16, 0x7fff));
	texture_list_t sfx = texture_list_load_cmp("korvane/common/SFX.cmp");
	// Both entries are replaced by the one 32-wide file, yet each gets a texture number of its
	// own.
	EXPECT_NE(texture_list_get(sfx, 0), texture_list_get(sfx, 1));
	EXPECT_EQ(render_texture_size(texture_list_get(sfx, 0)).x, 32);
	EXPECT_EQ(render_texture_size(texture_list_get(sfx, 1)).x, 32);

	bytes_write_file(dir + "small.cmp", cmp_write({solid_tim(8, 8, 1), solid_tim(4, 4, 1), solid_tim(16, 8, 1)}));
	uint16_t count = render_texture_count();
	texture_list_t small = texture_list_load_cmp("small.cmp");
	EXPECT_EQ(small.len, 3);
	// The 4 by 4 entry makes no texture but still counts in len. Textures after it move down by
	// one, so index 1 gives the 16-wide third entry and index 2 would be a number this archive did
	// not create.
	EXPECT_EQ(render_texture_count(), count + 2);
	EXPECT_EQ(render_texture_size(texture_list_get(small, 1)).x, 16);
	EXPECT_EQ(mem_temp_objects(), 0u);
}

TEST_F(Display, CropFillsTheLargerTextureRowAfterRow) {
	std::string dir = test_asset_dir("texture-crop");
	bytes_write_file(dir + "korvane/common/alopt.cmp", cmp_write({solid_tim(8, 8, 1), solid_tim(8, 8, 1)}));
	bytes_write_file(dir + "korvane/tazmornGFX/circleTazmorn_HD.tim", indexed_tim(160, 160));
	texture_list_t list = texture_list_load_cmp("korvane/common/alopt.cmp");
	uint16_t circle = texture_list_get(list, 1);
	EXPECT_EQ(render_texture_size(circle).x, 128);
	EXPECT_EQ(render_texture_size(circle).y, 256);

	render_view_2d();
	render_add_rect(vec2i(0, 0), vec2i(128, 256), rgba(128, 128, 128, 255), circle);
	render_flush();
	// The copy begins 110 pixels before row 16, which is pixel 2450, or row 15, column 50 of the
	// source.
	uint32_t start = 16 * 160 - 110;
	EXPECT_EQ(word_of(read_pixel(0, 0)), start);
	EXPECT_EQ(word_of(read_pixel(100, 0)), start + 100);
	// Going down one row of the texture advances by the source's width of 160, not by 128: 2450 +
	// 800 + 3 is 3253.
	EXPECT_EQ(word_of(read_pixel(3, 5)), start + 5 * 160 + 3);
	EXPECT_EQ(read_pixel(64, 200), BLACK) << "rows past the crop are transparent";
}

TEST_F(Display, TimFilesUnderBothTransparencyRules) {
	std::string dir = test_asset_dir("texture-tim");
	// The upper eight rows are blue and the lower eight hold 0x8000, the word on which the two
	// loading rules differ.
	std::vector<uint16_t> words(16 * 16, 0x8000);
	for (int i = 0; i < 16 * 8; i++) {
		words[i] = 0x7c00;
	}
	bytes_write_file(dir + "half.tim", tim_write_direct(16, 16, words));
	uint16_t plain = texture_load_tim("half.tim");
	uint16_t semi = texture_load_tim_semi("half.tim");
	EXPECT_EQ(render_texture_size(plain).x, 16);
	EXPECT_EQ(render_texture_size(semi).y, 16);

	render_view_2d();
	// The grey backdrop must be drawn first: where a texel is transparent it shows through as 128,
	// while an opaque black one hides it. At double size, pixel (8, 24) reads texel (4, 12) of the
	// lower half.
	render_add_rect(vec2i(0, 0), vec2i(80, 40), rgba(128, 128, 128, 255), render_default_texture);
	render_add_rect(vec2i(0, 0), vec2i(32, 32), rgba(128, 128, 128, 255), plain);
	render_add_rect(vec2i(40, 0), vec2i(32, 32), rgba(128, 128, 128, 255), semi);
	render_flush();
	EXPECT_EQ(read_pixel(8, 8), (pixel_t{0, 0, 248}));
	EXPECT_EQ(read_pixel(48, 8), (pixel_t{0, 0, 248}));
	EXPECT_EQ(read_pixel(8, 24), BLACK) << "0x8000 is opaque black under the plain rule";
	EXPECT_EQ(read_pixel(48, 24), (pixel_t{128, 128, 128})) << "and transparent under the other";
}

TEST_F(Display, MissingHdFileEndsTheProgram) {
	std::string dir = test_asset_dir("texture-missing");
	bytes_write_file(dir + "korvane/common/rescu.cmp", cmp_write({solid_tim(8, 8, 1), solid_tim(8, 8, 1), solid_tim(8, 8, 1)}));
	// The load runs in a child process, so its exit does not end this test, which goes on to load
	// the same archive with the flag off.
	EXPECT_EXIT(texture_list_load_cmp("korvane/common/rescu.cmp"), testing::ExitedWithCode(1),
		"Could not open file for reading: korvane/tazmornGFX/rescu.cmp.2tazmorn_HD.tim");
	launcher_enhanced = 0;
	texture_list_t list = texture_list_load_cmp("korvane/common/rescu.cmp");
	EXPECT_EQ(list.len, 3);
}

namespace {

prm_write_primitive_t polygon(uint16_t type, std::vector<uint16_t> corners, uint16_t texture = 0) {
	prm_write_primitive_t p = {};
	p.type = type;
	for (size_t i = 0; i < corners.size(); i++) {
		p.vertices[i] = corners[i];
		for (int c = 0; c < 3; c++) {
			p.colours[i][c] = 128;
		}
	}
	p.texture = texture;
	return p;
}

// Loads one object of the given vertices and primitives; its textures come
// from the list.
object_t *model(std::vector<std::vector<int16_t>> vertices, std::vector<prm_write_primitive_t> primitives,
	texture_list_t list = {0, 0}) {
	prm_write_object_t o = {};
	o.name = "model";
	o.vertices = vertices;
	o.primitives = primitives;
	// Each call makes this folder the asset folder, so a test must load its own texture archive
	// before it calls this. The next call overwrites the file, while objects already loaded stay
	// in the hunk until TearDown.
	std::string dir = test_asset_dir("model");
	bytes_write_file(dir + "model.prm", prm_write({o}));
	return object_load_prm("model.prm", list);
}

// A square of side 2h at depth z: P0 top left, P1 top right, P2 bottom
// left, P3 bottom right (world y grows downward).
std::vector<std::vector<int16_t>> square(int16_t x, int16_t h, int16_t z) {
	return {{(int16_t)(x - h), (int16_t)-h, z}, {(int16_t)(x + h), (int16_t)-h, z},
		{(int16_t)(x - h), h, z}, {(int16_t)(x + h), h, z}};
}

// Whether the triangle a, b, c runs counter-clockwise on the screen of the
// current view, which is GL's front face.
bool front_facing(vec3_t a, vec3_t b, vec3_t c) {
	// The sign of the cross product of the two edges that leave the first corner. With y upward,
	// (0, 0), (1, 0), (0, 1) gives 1, counter-clockwise; corners on one line give 0 and count as
	// not facing.
	vec3_t p = render_transform(a), q = render_transform(b), r = render_transform(c);
	return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x) > 0;
}

}  // namespace

TEST_F(Display, TexturedQuadShowsItsUvsWhereItsMatrixPutsIt) {
	std::string dir = test_asset_dir("model-texture");
	std::vector<uint16_t> words(16 * 16);
	for (int y = 0; y < 16; y++) {
		for (int x = 0; x < 16; x++) {
			words[y * 16 + x] = y < 8 ? (x < 8 ? 0x001f : 0x03e0) : (x < 8 ? 0x7c00 : 0x7fff);
		}
	}
	bytes_write_file(dir + "quad.cmp", cmp_write({tim_write_direct(16, 16, words)}));
	texture_list_t list = texture_list_load_cmp("quad.cmp");

	prm_write_primitive_t quad = polygon(PRM_TYPE_FT4, {0, 1, 2, 3}, 0);
	// The uv values count texels, and 16 is the far edge, so the quad spans the whole picture.
	uint8_t uv[4][2] = {{0, 0}, {16, 0}, {0, 16}, {16, 16}};
	memcpy(quad.uv, uv, sizeof(uv));
	object_t *o = model(square(0, 100, 0), {quad}, list);

	render_view_3d(vec3(0, 0, 0), vec3(0, 0, 0));
	render_set_cull_backface(false);
	mat4_t m = mat4_identity();
	// Moves the square from x -100..100 at depth 0 to x -250..-50 at depth 1000. The samples at x
	// -200 lie outside the unmoved square.
	mat4_position(&m, vec3(-150, 0, 1000));
	object_render(o, &m);
	// Each quarter of the quad shows its quarter of the texture.
	EXPECT_EQ(pixel_at(vec3(-200, -50, 1000)), (pixel_t{248, 0, 0}));
	EXPECT_EQ(pixel_at(vec3(-100, -50, 1000)), (pixel_t{0, 248, 0}));
	EXPECT_EQ(pixel_at(vec3(-200, 50, 1000)), (pixel_t{0, 0, 248}));
	EXPECT_EQ(pixel_at(vec3(-100, 50, 1000)), (pixel_t{248, 248, 248}));
	EXPECT_EQ(pixel_at(vec3(150, 0, 1000)), BLACK) << "drawn where the matrix puts it";
}

TEST_F(Display, CornersRunInReverseAndColoursFollowTheirVertices) {
	std::vector<std::vector<int16_t>> v = square(0, 100, 1000);
	prm_write_primitive_t g4 = polygon(PRM_TYPE_G4, {0, 1, 2, 3});
	uint8_t colours[4][4] = {{128, 0, 0, 0}, {0, 128, 0, 0}, {0, 0, 128, 0}, {128, 128, 0, 0}};
	memcpy(g4.colours, colours, sizeof(colours));
	object_t *o = model(v, {g4});

	render_view_3d(vec3(0, 0, 0), vec3(0, 0, 0));
	render_set_cull_backface(false);
	mat4_t m = mat4_identity();
	object_render(o, &m);
	// Near each corner its own colour dominates.
	pixel_t tl = pixel_at(vec3(-95, -95, 1000)), tr = pixel_at(vec3(95, -95, 1000));
	pixel_t bl = pixel_at(vec3(-95, 95, 1000)), br = pixel_at(vec3(95, 95, 1000));
	// Over the grey default texture a full channel shows as about 128.
	EXPECT_GT(tl.r, 110); EXPECT_LT(tl.g, 20); EXPECT_LT(tl.b, 20);
	EXPECT_GT(tr.g, 110); EXPECT_LT(tr.r, 20);
	EXPECT_GT(bl.b, 110); EXPECT_LT(bl.r, 20);
	EXPECT_GT(br.r, 110); EXPECT_GT(br.g, 110); EXPECT_LT(br.b, 20);

	// With culling, of a triangle and its mirror only the one whose reversed
	// corners face the camera shows.
	render_frame_begin();
	render_view_3d(vec3(0, 0, 0), vec3(0, 0, 0));
	render_set_cull_backface(true);
	std::vector<std::vector<int16_t>> pair = {{-200, -50, 1000}, {-100, 50, 1000}, {-200, 50, 1000},
		{100, -50, 1000}, {200, 50, 1000}, {100, 50, 1000}};
	// Both triangles have the same shape, but the second lists its corners the other way round, so
	// exactly one faces the camera.
	object_t *t = model(pair, {polygon(PRM_TYPE_F3, {0, 1, 2}), polygon(PRM_TYPE_F3, {5, 4, 3})});
	object_render(t, &m);
	// The corners go in reversed, 2, 1, 0 for a primitive written as 0, 1, 2, as that is the order
	// drawing uses. The view decides which side is front, so the expected result is computed here
	// and not fixed.
	bool left = front_facing(t->vertices[2], t->vertices[1], t->vertices[0]);
	bool right = front_facing(t->vertices[3], t->vertices[4], t->vertices[5]);
	ASSERT_NE(left, right);
	EXPECT_EQ(pixel_at(vec3(-180, 30, 1000)) == BLACK, !left);
	EXPECT_EQ(pixel_at(vec3(120, 30, 1000)) == BLACK, !right);
}

// A dart whose fourth corner lies inside the triangle of the first three:
// the split along P1-P2 covers that whole triangle, the split along P0-P3
// would leave the notch P1, P2, P3 empty.
TEST_F(Display, QuadsSplitAlongTheirSecondAndThirdCorners) {
	std::vector<std::vector<int16_t>> dart = {{-100, -100, 1000}, {100, -100, 1000}, {-100, 100, 1000}, {-40, -40, 1000}};
	for (uint16_t type : {PRM_TYPE_F4, PRM_TYPE_G4}) {
		// A fresh picture for each type, or the pixels of the first would satisfy the checks on
		// the second.
		render_frame_begin();
		render_view_3d(vec3(0, 0, 0), vec3(0, 0, 0));
		render_set_cull_backface(false);
		object_t *o = model(dart, {polygon(type, {0, 1, 2, 3})});
		mat4_t m = mat4_identity();
		object_render(o, &m);
		EXPECT_NE(pixel_at(vec3(-13, -13, 1000)), BLACK) << "inside the notch, type " << type;
		// This point and the next are covered under either split, so they show that the quad was
		// drawn at all; only the point in the notch tells the splits apart.
		EXPECT_NE(pixel_at(vec3(-13, -80, 1000)), BLACK) << "type " << type;
		EXPECT_NE(pixel_at(vec3(-80, -13, 1000)), BLACK) << "type " << type;
		EXPECT_EQ(pixel_at(vec3(20, 20, 1000)), BLACK) << "outside, type " << type;
	}
}

TEST_F(Display, WalkEndsAtTheFirstUndrawnType) {
	std::vector<std::vector<int16_t>> v = square(-150, 50, 1000);
	std::vector<std::vector<int16_t>> w = square(150, 50, 1000);
	v.insert(v.end(), w.begin(), w.end());
	prm_write_object_t o = {};
	o.name = "walk";
	o.vertices = v;
	// The NF3 names normal 0, and the loader refuses an index beyond the object's normals.
	o.normals = {{0, 0, -1}};
	o.primitives = {polygon(PRM_TYPE_F4, {0, 1, 2, 3}), polygon(PRM_TYPE_NF3, {4, 5, 6}), polygon(PRM_TYPE_F4, {4, 5, 6, 7})};
	std::string dir = test_asset_dir("model-walk");
	bytes_write_file(dir + "walk.prm", prm_write({o}));
	object_t *obj = object_load_prm("walk.prm", texture_list_t{0, 0});

	GLint depth_before = 0, depth_after = 0;
	// Ending the walk early must still take the object's matrix off the stack; a leftover level
	// would make the two depths differ.
	glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth_before);
	render_view_3d(vec3(0, 0, 0), vec3(0, 0, 0));
	render_set_cull_backface(false);
	mat4_t m = mat4_identity();
	object_render(obj, &m);
	glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth_after);
	EXPECT_EQ(depth_before, depth_after);
	EXPECT_EQ(pixel_at(vec3(-150, 0, 1000)), (pixel_t{128, 128, 128}));
	EXPECT_EQ(pixel_at(vec3(150, 0, 1000)), BLACK);
}

TEST_F(Display, SpritesHangFromOrStandOnTheirVertex) {
	for (uint16_t type : {PRM_TYPE_SPRITE_TOP, PRM_TYPE_SPRITE_BOTTOM}) {
		render_frame_begin();
		prm_write_primitive_t sprite = polygon(type, {0});
		sprite.width = 100;
		sprite.height = 100;
		// A list of one entry that begins at the default texture's number, so the sprite's texture
		// 0 becomes the default texture.
		object_t *o = model({{0, 0, 1000}}, {sprite}, texture_list_t{render_default_texture, 1});
		render_view_3d(vec3(0, 0, 0), vec3(0, 0, 0));
		mat4_t m = mat4_identity();
		object_render(o, &m);
		bool top = type == PRM_TYPE_SPRITE_TOP;
		EXPECT_EQ(pixel_at(vec3(0, 30, 1000)) == BLACK, !top) << type;
		EXPECT_EQ(pixel_at(vec3(0, -30, 1000)) == BLACK, top) << type;
		// Near a far corner: the sprite reaches 50 to either side of its vertex and 100 away from
		// it, so x 40, y 90 is still covered.
		EXPECT_EQ(pixel_at(vec3(40, top ? 90 : -90, 1000)), (pixel_t{128, 128, 128})) << type;
	}
}

TEST_F(Display, OddSpriteHeightsRoundTheirHalfDownward) {
	// A sprite of height 5 scaled by 40: type 10 is centred 2 units below its
	// vertex (rows -20 to 180 after scaling), type 11 3 units above (rows
	// -220 to -20).
	struct { uint16_t type; float lit[2]; float dark[2]; } cases[] = {
		{PRM_TYPE_SPRITE_TOP, {-10, 170}, {-30, 190}},
		{PRM_TYPE_SPRITE_BOTTOM, {-210, -30}, {-230, -10}},
	};
	// Each sample lies 10 units inside or outside an edge. With an unrounded half of 2.5 the first
	// sprite would cover 0 to 200, and the checks at both -10 and 190 would fail.
	for (auto c : cases) {
		SCOPED_TRACE(c.type);
		render_frame_begin();
		prm_write_primitive_t sprite = polygon(c.type, {0});
		sprite.width = 5;
		sprite.height = 5;
		object_t *o = model({{0, 0, 25}}, {sprite}, texture_list_t{render_default_texture, 1});
		render_view_3d(vec3(0, 0, 0), vec3(0, 0, 0));
		mat4_t m = mat4_identity();
		// Elements 0, 5 and 10 are the scale on the diagonal; the vertex depth of 25 becomes 1000,
		// the depth the samples use.
		m.m[0] = m.m[5] = m.m[10] = 40;
		object_render(o, &m);
		for (float y : c.lit) {
			EXPECT_EQ(pixel_at(vec3(0, y, 1000)), (pixel_t{128, 128, 128})) << y;
		}
		for (float y : c.dark) {
			EXPECT_EQ(pixel_at(vec3(0, y, 1000)), BLACK) << y;
		}
	}
}

TEST(DisplayFlavour, HdSavePictureOfTheFlavour) {
	const texture_hd_t *hd = texture_hd_find("korvane/common/alopt.cmp", 8);
	ASSERT_NE(hd, nullptr);
	EXPECT_STREQ(hd->file, FLAVOUR_MINIGL ? "korvane/tazmornGFX/SAVE_MINIGLtazmorn_HD.tim"
		: "korvane/tazmornGFX/SAVE_EGLtazmorn_HD.tim");
	EXPECT_EQ(hd->size_rule, TEXTURE_HD_DOUBLE_HEIGHT);
}
