// The generated data folder: everything the game loads at start-up decodes,
// in the "Enhanced Version" and without it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

#include "korvane/image.h"
#include "korvane/object.h"
#include "mem.h"
#include "port/launcher.h"
#include "render.h"
#include "tests_common.h"
#include "tests_gl.h"

namespace {

// The static keeps the path from the first call, so later tests reuse the same folder. Failure is
// an EXPECT because an ASSERT needs a void function; on an empty path the caller still goes on.
std::string generated_dir(void) {
	static const std::string dir = test_data_dir();
	EXPECT_FALSE(dir.empty()) << "korvane-mkdata failed";
	return dir;
}

// The parameter becomes launcher_enhanced, so each test body runs under both settings. SetUp notes
// the texture count and the hunk position before anything is loaded, and TearDown rolls both back,
// which ends the life of the objects and textures a test loaded.
class Data : public testing::TestWithParam<int> {
protected:
	void SetUp() override {
		test_assets_from(generated_dir());
		launcher_enhanced = (uint8_t)GetParam();
		textures_mark = render_texture_count();
		hunk_mark = mem_hunk_mark();
	}
	void TearDown() override {
		render_texture_truncate(textures_mark);
		mem_hunk_release(hunk_mark);
		// The flag is a global of the whole process, so it goes back to 1 for whichever test runs
		// next.
		launcher_enhanced = 1;
		EXPECT_EQ(mem_temp_objects(), 0u);
	}
	uint16_t textures_mark = 0;
	void *hunk_mark = nullptr;
};

int chain_len(object_t *o) {
	int n = 0;
	for (; o; o = o->next) {
		n++;
	}
	return n;
}

// Every primitive of the chain has one of the types, and the first
// textured ones of each object number at least textured_first.
void expect_types(object_t *chain, std::initializer_list<uint16_t> types, int textured_first = 0) {
	for (object_t *o = chain; o; o = o->next) {
		uint8_t *p = o->primitives;
		int leading = 0;
		// Goes false at the first primitive that is neither GT3 nor GT4 and stays false, so later
		// textured ones are not counted: GT3, GT4, F3, GT3 gives a leading count of 2.
		bool leading_run = true;
		for (int i = 0; i < o->primitives_len; i++) {
			uint16_t type = prm_primitive_get(p).header.type;
			EXPECT_NE(std::find(types.begin(), types.end(), type), types.end()) << o->name << " type " << type;
			bool textured = type == PRM_TYPE_GT3 || type == PRM_TYPE_GT4;
			leading_run = leading_run && textured;
			leading += leading_run;
			// Records are packed and differ in size, so the step comes from the type just read; a
			// fixed step would land inside a record.
			p += prm_primitive_size(type);
		}
		EXPECT_GE(leading, textured_first) << o->name;
	}
}

}  // namespace

TEST_P(Data, FontsAndHud) {
	texture_list_t fonts = texture_list_load_cmp("korvane/textures/drfonts.cmp");
	ASSERT_GE(fonts.len, 10);
	struct { uint16_t entry; int32_t w, h; } sizes[] = {{0, 212, 64}, {1, 206, 36}, {2, 214, 16}};
	for (auto s : sizes) {
		vec2i_t size = render_texture_size(texture_list_get(fonts, s.entry));
		EXPECT_GE(size.x, s.w);
		EXPECT_GE(size.y, s.h);
	}
	if (launcher_enhanced) {
		texture_load_tim("korvane/tazmornGFX/drfonts.cmp.9tazmorn_HD.tim");
		texture_load_tim("korvane/tazmornGFX/speedotazmorn_HD.tim");
		for (const char *name : {"target1", "target6", "MINE", "TURB", "WALLWeapons"}) {
			texture_load_tim((std::string("korvane/tazmornGFX/") + name + "tazmorn_HD.tim").c_str());
		}
	} else {
		texture_load_tim("korvane/textures/speedo.tim");
		texture_load_tim_semi("korvane/textures/target2.tim");
		EXPECT_GE(texture_list_load_cmp("korvane/common/wicons.cmp").len, 9);
	}
}

TEST_P(Data, ShipsWithExhaustFansAndCollisionBoxes) {
	texture_list_t ships_list = texture_list_load_cmp("korvane/common/allsh.cmp");
	object_t *ships = object_load_prm("korvane/common/allsh.prm", ships_list);
	texture_list_t boxes_list = texture_list_load_cmp("korvane/common/alcol.cmp");
	object_t *boxes = object_load_prm("korvane/common/alcol.prm", boxes_list);
	EXPECT_EQ(chain_len(ships), 8);
	EXPECT_EQ(chain_len(boxes), 8);
	expect_types(ships, {1, 2, 3, 4, 5, 6, 7, 8});
	expect_types(boxes, {PRM_TYPE_F3});
	for (object_t *o = ships; o; o = o->next) {
		int exhausts = 0;
		uint8_t *p = o->primitives;
		for (int i = 0; i < o->primitives_len; i++) {
			prm_primitive_t prm = prm_primitive_get(p);
			// The flags are read from the header, whatever the record's type. Each primitive with
			// bit 0x2 must be a textured triangle, and each ship must have exactly four.
			if (prm.header.flags & 0x2) {
				EXPECT_TRUE(prm.header.type == PRM_TYPE_FT3 || prm.header.type == PRM_TYPE_GT3);
				exhausts++;
			}
			p += prm_primitive_size(prm.header.type);
		}
		EXPECT_EQ(exhausts, 4) << o->name;
	}
	for (object_t *o = boxes; o; o = o->next) {
		EXPECT_GE(o->vertices_len, 4);
	}
	const char *shadows[] = {"korvane/tazmornGFX/shad1tazmorn_HD.tim", "korvane/tazmornGFX/shad4tazmorn_HD.tim",
		"korvane/tazmornGFX/engine_flare.tim", "korvane/textures/shad1.tim", "korvane/textures/shad4.tim"};
	for (const char *s : shadows) {
		// Counted anew for each file, so a file that adds no texture is named in its own failure
		// and does not shift the later counts.
		uint16_t before = render_texture_count();
		texture_load_tim_semi(s);
		EXPECT_EQ(render_texture_count(), before + 1) << s;
	}
}

TEST_P(Data, DroidParticlesAndWeapons) {
	texture_list_t droid_list = texture_list_load_cmp("korvane/common/rescu.cmp");
	object_t *droid = object_load_prm("korvane/common/rescu.prm", droid_list);
	expect_types(droid, {1, 2, 3, 4, 5, 6, 7, 8}, 10);

	EXPECT_GE(texture_list_load_cmp("korvane/common/effects.cmp").len, 8);
	for (int i = 6; i <= 12; i++) {
		texture_load_tim(("korvane/tazmornGFX/effects.cmp." + std::to_string(i) + ".tim").c_str());
	}

	texture_list_t mine_list = texture_list_load_cmp("korvane/common/mine.cmp");
	for (const char *m : {"rock", "mine", "miss", "shld", "ebolt"}) {
		object_t *o = object_load_prm((std::string("korvane/common/") + m + ".prm").c_str(), mine_list);
		ASSERT_NE(o, nullptr);
		EXPECT_GT(o->primitives_len, 0) << m;
	}
	object_t *mine = object_load_prm("korvane/common/mine.prm", mine_list);
	// The type check passes on a model without primitives, so the 1 also demands a leading GT3.
	// The shield below has no such minimum; its count was checked in the loop above.
	expect_types(mine, {PRM_TYPE_GT3}, 1);
	object_t *shield = object_load_prm("korvane/common/shld.prm", mine_list);
	expect_types(shield, {PRM_TYPE_G3, PRM_TYPE_G4});
}

// The returned word takes the place of the index in the test name, as in
// Enhanced/Data.FontsAndHud/Plain, so it must differ for each value.
INSTANTIATE_TEST_SUITE_P(Enhanced, Data, testing::Values(1, 0), [](const testing::TestParamInfo<int> &info) {
	return std::string(info.param ? "Enhanced" : "Plain");
});

namespace {

// Allows three steps per channel for rounding on the way to the screen: 128 matches 131 but not
// 132.
bool near_colour(pixel_t p, rgba_t c) {
	return abs(p.r - c.r) <= 3 && abs(p.g - c.g) <= 3 && abs(p.b - c.b) <= 3;
}

}  // namespace

// With back faces culled, a closed model shows the faces on its near side:
// the generated models face outward.
TEST_P(Data, ClosedModelsShowTheirNearFaces) {
	texture_list_t boxes_list = texture_list_load_cmp("korvane/common/alcol.cmp");
	object_t *box = object_load_prm("korvane/common/alcol.prm", boxes_list);
	std::vector<rgba_t> near_faces, far_faces;
	uint8_t *p = box->primitives;
	for (int i = 0; i < box->primitives_len; i++) {
		prm_primitive_t prm = prm_primitive_get(p);
		ASSERT_EQ(prm.header.type, PRM_TYPE_F3);
		// A triangle whose three corners share one z lies square to the line of sight. The model
		// is later placed at z 1000 in front of a camera at the origin, so negative z is the near
		// side.
		float z = box->vertices[prm.f3.coords[0]].z;
		if (z == box->vertices[prm.f3.coords[1]].z && z == box->vertices[prm.f3.coords[2]].z) {
			(z < 0 ? near_faces : far_faces).push_back(prm.f3.color);
		}
		p += prm_primitive_size(PRM_TYPE_F3);
	}
	// One side of the box is a rectangle of two triangles, hence two colours for each.
	ASSERT_EQ(near_faces.size(), 2u);
	ASSERT_EQ(far_faces.size(), 2u);

	render_frame_begin();
	render_view_3d(vec3(0, 0, 0), vec3(0, 0, 0));
	render_set_cull_backface(true);
	mat4_t m = mat4_identity();
	mat4_position(&m, vec3(0, 0, 1000));
	object_render(box, &m);
	render_flush();
	for (int dx : {-20, 20}) {
		pixel_t seen = read_pixel(SCREEN_W / 2 + dx, SCREEN_H / 2 + 5);
		// Either colour will do, as it does not matter which of the two triangles covers the
		// sample. This tells near from far only while their colours lie more than 3 apart in some
		// channel.
		EXPECT_TRUE(near_colour(seen, near_faces[0]) || near_colour(seen, near_faces[1])) << seen;
		EXPECT_FALSE(near_colour(seen, far_faces[0]) || near_colour(seen, far_faces[1])) << seen;
	}
	render_frame_end();
}
