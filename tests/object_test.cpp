/*
 * Writes PRM model files from known values, loads them back and compares the records with what was
 * written. The round-trip path takes primitives from sample, wraps them with object_with and
 * passes them to load, which writes and reads the file; expect_record then checks a loaded record
 * by its type. Loaded objects live in the hunk, so the fixture marks it before each test and
 * releases it after. Damaged files are made by changing or cutting the bytes of a good one, and
 * the loader must then end a child process with a message.
 */
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "korvane/main_menu.h"
#include "korvane/object.h"
#include "mem.h"
#include "tests_common.h"
#include "writers/writers.h"

namespace {

// Texture numbers in a record are relative to this list: 3 becomes 43, and 0 to 11 are valid. With
// a start other than 0, a missing addition shows.
constexpr texture_list_t test_list = {40, 12};

// Types 0, 9 and 24 upward have no record and are left out. A new type needs an entry here, a case
// in expect_record and a row in the size table.
const uint16_t all_types[] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};

// A primitive whose every field holds a value of its own.
prm_write_primitive_t sample(uint16_t type) {
	prm_write_primitive_t p = {};
	p.type = type;
	// The two bytes differ, so a swapped byte order would read 0x2184 and fail.
	p.flags = 0x8421;
	// Indices must stay below the five vertices and five normals of object_with, or the loader
	// ends the program.
	uint16_t vertices[4] = {4, 3, 2, 1};
	uint16_t normals[4] = {1, 4, 0, 2};
	memcpy(p.vertices, vertices, sizeof(vertices));
	memcpy(p.normals, normals, sizeof(normals));
	p.texture = 3;
	p.palette = 0x1234;
	p.page = 0x5678;
	uint8_t uv[4][2] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
	memcpy(p.uv, uv, sizeof(uv));
	uint16_t values[4] = {0xa1b2, 0xc3d4, 0xe5f6, 0x0708};
	memcpy(p.values, values, sizeof(values));
	p.width = -6;
	p.height = 7;
	uint8_t colours[4][4] = {{10, 20, 30, 0}, {40, 50, 60, 1}, {70, 80, 90, 2}, {100, 110, 120, 3}};
	memcpy(p.colours, colours, sizeof(colours));
	// Values beyond 16 bits show up a coordinate that is cut short on the way.
	int32_t points[3][3] = {{-70000, 2, 3}, {4, -5, 6}, {7, 8, -90000}};
	memcpy(p.points, points, sizeof(points));
	int16_t direction[3] = {-3, 4, -5};
	memcpy(p.direction, direction, sizeof(direction));
	return p;
}

prm_write_object_t object_with(const char *name, std::vector<prm_write_primitive_t> primitives) {
	prm_write_object_t o = {};
	o.name = name;
	o.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
	o.normals = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}};
	o.primitives = primitives;
	return o;
}

// Loads the objects written to a file of the test's asset folder.
object_t *load(const std::vector<prm_write_object_t> &objects, texture_list_t list = test_list) {
	std::string dir = test_asset_dir("prm");
	bytes_write_file(dir + "model.prm", prm_write(objects));
	object_t *o = object_load_prm("model.prm", list);
	// Whatever temporary memory the loader took must be given back by the time it returns.
	EXPECT_EQ(mem_temp_objects(), 0u);
	return o;
}

void expect_words(const uint16_t *actual, const uint16_t *expected, int n) {
	for (int i = 0; i < n; i++) {
		EXPECT_EQ(actual[i], expected[i]) << "word " << i;
	}
}

void expect_colours(const rgba_t *c, int n, const prm_write_primitive_t &w) {
	for (int i = 0; i < n; i++) {
		EXPECT_EQ(c[i].r, w.colours[i][0]) << "colour " << i;
		EXPECT_EQ(c[i].g, w.colours[i][1]) << "colour " << i;
		EXPECT_EQ(c[i].b, w.colours[i][2]) << "colour " << i;
		// The sample writes 0 to 3 as the fourth colour byte, but the loaded alpha is 255 for each
		// of them.
		EXPECT_EQ(c[i].a, 255) << "colour " << i;
	}
}

void expect_uv(const prm_uv_t *uv, int n, const prm_write_primitive_t &w) {
	for (int i = 0; i < n; i++) {
		EXPECT_EQ(uv[i].u, w.uv[i][0]) << "uv " << i;
		EXPECT_EQ(uv[i].v, w.uv[i][1]) << "uv " << i;
	}
}

void expect_texture(uint16_t texture, uint16_t palette, uint16_t page, const prm_write_primitive_t &w) {
	EXPECT_EQ(texture, test_list.start + w.texture);
	EXPECT_EQ(palette, w.palette);
	EXPECT_EQ(page, w.page);
}

void expect_vec3(vec3_t v, const int32_t *xyz) {
	EXPECT_EQ(v.x, (float)xyz[0]);
	EXPECT_EQ(v.y, (float)xyz[1]);
	EXPECT_EQ(v.z, (float)xyz[2]);
}

void expect_direction(vec3_t v, const int16_t *xyz) {
	int32_t wide[3] = {xyz[0], xyz[1], xyz[2]};
	expect_vec3(v, wide);
}

// Every field of the loaded record against what was written.
void expect_record(const prm_primitive_t &m, const prm_write_primitive_t &w) {
	EXPECT_EQ(m.header.type, w.type);
	EXPECT_EQ(m.header.flags, w.flags);
	const uint16_t *vi = w.vertices, *ni = w.normals;
	switch (w.type) {
	case PRM_TYPE_F3:
		expect_words(m.f3.coords, vi, 3); EXPECT_EQ(m.f3.pad1, w.values[0]); expect_colours(&m.f3.color, 1, w);
		break;
	case PRM_TYPE_FT3:
		expect_words(m.ft3.coords, vi, 3); expect_texture(m.ft3.texture, m.ft3.palette, m.ft3.page, w);
		expect_uv(m.ft3.uv, 3, w); EXPECT_EQ(m.ft3.pad1, w.values[0]); expect_colours(&m.ft3.color, 1, w);
		break;
	case PRM_TYPE_F4:
		expect_words(m.f4.coords, vi, 4); expect_colours(&m.f4.color, 1, w);
		break;
	case PRM_TYPE_FT4:
		expect_words(m.ft4.coords, vi, 4); expect_texture(m.ft4.texture, m.ft4.palette, m.ft4.page, w);
		expect_uv(m.ft4.uv, 4, w); EXPECT_EQ(m.ft4.pad1, w.values[0]); expect_colours(&m.ft4.color, 1, w);
		break;
	case PRM_TYPE_G3:
		expect_words(m.g3.coords, vi, 3); EXPECT_EQ(m.g3.pad1, w.values[0]); expect_colours(m.g3.color, 3, w);
		break;
	case PRM_TYPE_GT3:
		expect_words(m.gt3.coords, vi, 3); expect_texture(m.gt3.texture, m.gt3.palette, m.gt3.page, w);
		expect_uv(m.gt3.uv, 3, w); EXPECT_EQ(m.gt3.pad1, w.values[0]); expect_colours(m.gt3.color, 3, w);
		break;
	case PRM_TYPE_G4:
		expect_words(m.g4.coords, vi, 4); expect_colours(m.g4.color, 4, w);
		break;
	case PRM_TYPE_GT4:
		expect_words(m.gt4.coords, vi, 4); expect_texture(m.gt4.texture, m.gt4.palette, m.gt4.page, w);
		expect_uv(m.gt4.uv, 4, w); EXPECT_EQ(m.gt4.pad1, w.values[0]); expect_colours(m.gt4.color, 4, w);
		break;
	case PRM_TYPE_SPRITE_TOP:
	case PRM_TYPE_SPRITE_BOTTOM:
		EXPECT_EQ(m.sprite.coord, vi[0]); EXPECT_EQ(m.sprite.width, w.width); EXPECT_EQ(m.sprite.height, w.height);
		EXPECT_EQ(m.sprite.texture, test_list.start + w.texture); expect_colours(&m.sprite.color, 1, w);
		break;
	case PRM_TYPE_NF3:
		expect_words(m.nf3.coords, vi, 3); EXPECT_EQ(m.nf3.normal, ni[0]); expect_colours(&m.nf3.color, 1, w);
		break;
	case PRM_TYPE_NFT3:
		expect_words(m.nft3.coords, vi, 3); EXPECT_EQ(m.nft3.normal, ni[0]);
		expect_texture(m.nft3.texture, m.nft3.palette, m.nft3.page, w); expect_uv(m.nft3.uv, 3, w);
		expect_colours(&m.nft3.color, 1, w);
		break;
	case PRM_TYPE_NF4:
		expect_words(m.nf4.coords, vi, 4); EXPECT_EQ(m.nf4.normal, ni[0]); EXPECT_EQ(m.nf4.pad1, w.values[0]);
		expect_colours(&m.nf4.color, 1, w);
		break;
	case PRM_TYPE_NFT4:
		expect_words(m.nft4.coords, vi, 4); EXPECT_EQ(m.nft4.normal, ni[0]);
		expect_texture(m.nft4.texture, m.nft4.palette, m.nft4.page, w); expect_uv(m.nft4.uv, 4, w);
		expect_colours(&m.nft4.color, 1, w);
		break;
	case PRM_TYPE_NG3:
		expect_words(m.ng3.coords, vi, 3); expect_words(m.ng3.normals, ni, 3); expect_colours(m.ng3.color, 3, w);
		break;
	case PRM_TYPE_NGT3:
		expect_words(m.ngt3.coords, vi, 3); expect_words(m.ngt3.normals, ni, 3);
		expect_texture(m.ngt3.texture, m.ngt3.palette, m.ngt3.page, w); expect_uv(m.ngt3.uv, 3, w);
		expect_colours(m.ngt3.color, 3, w);
		break;
	case PRM_TYPE_NG4:
		expect_words(m.ng4.coords, vi, 4); expect_words(m.ng4.normals, ni, 4); expect_colours(m.ng4.color, 4, w);
		break;
	case PRM_TYPE_NGT4:
		expect_words(m.ngt4.coords, vi, 4); expect_words(m.ngt4.normals, ni, 4);
		// Only three uv pairs are kept for this type: the sample's fourth, 7 and 8, must load as 0
		// and 0.
		expect_texture(m.ngt4.texture, m.ngt4.palette, m.ngt4.page, w); expect_uv(m.ngt4.uv, 3, w);
		EXPECT_EQ(m.ngt4.uv[3].u, 0); EXPECT_EQ(m.ngt4.uv[3].v, 0);
		EXPECT_EQ(m.ngt4.value, w.values[0]); expect_colours(m.ngt4.color, 4, w);
		break;
	case PRM_TYPE_POINTS3:
		for (int i = 0; i < 3; i++) {
			expect_vec3(m.points3.points[i], w.points[i]);
		}
		expect_colours(&m.points3.color, 1, w);
		break;
	case PRM_TYPE_DIRECTION:
		expect_direction(m.direction.direction, w.direction); expect_colours(&m.direction.color, 1, w);
		break;
	case PRM_TYPE_POINT:
		expect_vec3(m.point.point, w.points[0]); expect_colours(&m.point.color, 1, w);
		expect_words(m.point.values, w.values, 2);
		break;
	case PRM_TYPE_POINT_DIRECTION:
		expect_vec3(m.point_direction.point, w.points[0]); expect_direction(m.point_direction.direction, w.direction);
		expect_colours(&m.point_direction.color, 1, w); expect_words(m.point_direction.values, w.values, 4);
		break;
	default:
		// A type added to the list without a case fails here and does not pass unchecked.
		ADD_FAILURE() << "type " << w.type;
	}
}

class Prm : public testing::Test {
protected:
	void SetUp() override { mark = mem_hunk_mark(); }
	void TearDown() override { mem_hunk_release(mark); }
	void *mark;
};

}  // namespace

TEST_F(Prm, EveryPrimitiveTypeRoundTrips) {
	std::vector<prm_write_primitive_t> written;
	for (uint16_t type : all_types) {
		written.push_back(sample(type));
	}
	// Each type once on its own, and all of them in one packed sequence.
	for (const prm_write_primitive_t &w : written) {
		SCOPED_TRACE(w.type);
		object_t *o = load({object_with("one", {w})});
		ASSERT_EQ(o->primitives_len, 1);
		expect_record(prm_primitive_get(o->primitives), w);
		// The records are the last thing a load takes from the hunk, so the mark must stand
		// exactly at the end of the record. This catches a wrong memory size even where all fields
		// match.
		EXPECT_EQ(mem_hunk_mark(), o->primitives + prm_primitive_size(w.type));
	}
	object_t *o = load({object_with("all", written)});
	ASSERT_EQ(o->primitives_len, (int16_t)written.size());
	uint8_t *p = o->primitives;
	for (const prm_write_primitive_t &w : written) {
		SCOPED_TRACE(w.type);
		expect_record(prm_primitive_get(p), w);
		p += prm_primitive_size(w.type);
	}
	EXPECT_EQ(p, mem_hunk_mark());
}

TEST_F(Prm, RecordSizesInFileAndMemory) {
	// Each row gives the type, its bytes in the file and its bytes in memory. The two sizes differ
	// for 19, 20, 21 and 22, so the loader must advance its read and write positions separately.
	// Types without a record give 0.
	struct { uint16_t type; uint32_t file, memory; } cases[] = {
		{1, 16, 16}, {2, 28, 28}, {3, 16, 16}, {4, 32, 32}, {5, 24, 24}, {6, 36, 36}, {7, 28, 28}, {8, 44, 44},
		{10, 16, 16}, {11, 16, 16}, {12, 16, 16}, {13, 28, 28}, {14, 20, 20}, {15, 32, 32}, {16, 28, 28},
		{17, 40, 40}, {18, 36, 36}, {19, 50, 52}, {20, 56, 44}, {21, 16, 20}, {22, 28, 24}, {23, 40, 40},
		{0, 0, 0}, {9, 0, 0}, {24, 0, 0}, {65535, 0, 0},
	};
	for (auto c : cases) {
		EXPECT_EQ(prm_write_record_size(c.type), c.file) << c.type;
		EXPECT_EQ(prm_primitive_size(c.type), c.memory) << c.type;
	}
}

TEST_F(Prm, RecordsAfterTypes19And20ParseFromTheRightOffset) {
	for (uint16_t first : {PRM_TYPE_NGT4, PRM_TYPE_POINTS3}) {
		prm_write_primitive_t f3 = sample(PRM_TYPE_F3);
		f3.colours[0][0] = 77;
		object_t *o = load({object_with("step", {sample(first), f3})});
		// In memory the second record starts 52 or 44 bytes on, though in the file it starts 50 or
		// 56 bytes on; taking one size for the other would misread it.
		prm_primitive_t second = prm_primitive_get(o->primitives + prm_primitive_size(first));
		EXPECT_EQ(second.header.type, PRM_TYPE_F3);
		EXPECT_EQ(second.f3.color.r, 77);
	}
}

TEST_F(Prm, HeaderFieldsChainAndRadius) {
	prm_write_object_t a = object_with("sixteen_chars_ab", {sample(PRM_TYPE_F3)});
	a.vertices = {{-300, 40, 1000}, {20, -1200, 5}};
	a.normals = {{-7, 8, -9}};
	// Only two vertices are left, so the sample's indices 4, 3 and 2 would be refused; all three
	// corners now name vertex 1.
	a.primitives[0].vertices[0] = a.primitives[0].vertices[1] = a.primitives[0].vertices[2] = 1;
	a.flags = 0x80000001;
	a.header_value = -2;
	a.origin[0] = -100000, a.origin[1] = 5, a.origin[2] = 70000;
	prm_write_object_t b = {};
	b.name = "empty";
	object_t *o = load({a, b, object_with("third", {})});

	// The name has 16 characters, and the comparison needs a terminating zero after them in the
	// loaded copy.
	EXPECT_STREQ(o->name, "sixteen_chars_ab");
	EXPECT_EQ(o->vertices_len, 2);
	EXPECT_EQ(o->vertices[0].x, -300.0f);
	EXPECT_EQ(o->vertices[1].y, -1200.0f);
	EXPECT_EQ(o->normals_len, 1);
	EXPECT_EQ(o->normals[0].z, -9.0f);
	// The radius is the largest absolute coordinate, here from -1200, and not the length of a
	// vertex, which would be about 1200.2 for the second one.
	EXPECT_EQ(o->radius, 1200.0f);
	EXPECT_EQ(o->flags, 0x80000001u);
	EXPECT_EQ(o->header_value, -2);
	EXPECT_EQ(o->origin.x, -100000.0f);
	EXPECT_EQ(o->origin.z, 70000.0f);
	for (int i = 0; i < 16; i++) {
		// Elements 0, 5, 10 and 15 are the diagonal of the 4 by 4 matrix, so a loaded object
		// starts with the identity.
		EXPECT_EQ(o->mat.m[i], i % 5 == 0 ? 1.0f : 0.0f);
	}

	object_t *e = o->next;
	ASSERT_NE(e, nullptr);
	EXPECT_STREQ(e->name, "empty");
	EXPECT_EQ(e->vertices_len, 0);
	EXPECT_EQ(e->primitives_len, 0);
	EXPECT_EQ(e->radius, 0.0f);
	ASSERT_NE(e->next, nullptr);
	EXPECT_STREQ(e->next->name, "third");
	EXPECT_EQ(e->next->next, nullptr);
	// Objects hold pointers: each starts aligned even after packed records.
	for (object_t *x = o; x; x = x->next) {
		EXPECT_EQ((uintptr_t)x % 16, 0u) << x->name;
	}
}

TEST_F(Prm, TextureEntriesComeFromTheList) {
	object_t *o = load({object_with("tex", {sample(PRM_TYPE_FT4)})});
	EXPECT_EQ(prm_primitive_get(o->primitives).ft4.texture, 43);
}

namespace {

bytes_t model_bytes(std::vector<prm_write_primitive_t> primitives) {
	return prm_write({object_with("bad", primitives)});
}

// Writes the bytes as they are and drops the result, as the caller expects the load to end the
// program.
void load_bytes(const bytes_t &b) {
	std::string dir = test_asset_dir("prm-bad");
	bytes_write_file(dir + "bad.prm", b);
	object_load_prm("bad.prm", test_list);
}

}  // namespace

TEST_F(Prm, DeathByBadData) {
	bytes_t good = model_bytes({sample(PRM_TYPE_GT3)});
	bytes_t type9 = good;
	// The first record begins after the 144-byte header and 80 bytes for five vertices and five
	// normals of 8 bytes each. Its type takes two bytes, high byte first, so a 9 at offset 225
	// makes type 9.
	type9[144 + 80 + 1] = 9;
	bytes_t type_max = good;
	// Both bytes 0xff give -1 in a signed 16-bit type, which the message prints in hex as
	// ffffffff.
	type_max[144 + 80] = type_max[144 + 80 + 1] = 0xff;
	bytes_t type0 = good;
	type0[144 + 80 + 1] = 0;
	prm_write_primitive_t far_vertex = sample(PRM_TYPE_G4);
	// 5 is the first index outside the five vertices, so this tests the exact limit.
	far_vertex.vertices[3] = 5;
	prm_write_primitive_t far_normal = sample(PRM_TYPE_NG3);
	far_normal.normals[2] = 5;
	prm_write_primitive_t far_texture = sample(PRM_TYPE_SPRITE_TOP);
	far_texture.texture = 12;
	bytes_t negative = good;
	// Byte 24 is the high byte of one of the header's counts; 0xff sets its sign bit.
	negative[24] = 0xff;
	bytes_t short_header(good.begin(), good.begin() + 143);
	bytes_t short_vertices(good.begin(), good.begin() + 144 + 30);
	bytes_t short_record(good.begin(), good.end() - 1);
	bytes_t trailing = good;
	// Data left after an object is taken as the next header, so ten spare bytes fail as object 1.
	trailing.resize(good.size() + 10, 0);

	struct { bytes_t file; const char *message; } cases[] = {
		{type9, "bad primitive type 9 in PRM file bad.prm\n"},
		{type_max, "bad primitive type ffffffff in PRM file bad.prm\n"},
		{type0, "bad primitive type 0 in PRM file bad.prm\n"},
		{model_bytes({far_vertex}), "PRM file bad.prm: primitive 0 of object \"bad\" names vertex 5 of 5"},
		{model_bytes({sample(PRM_TYPE_F3), far_normal}), "primitive 1 of object \"bad\" names normal 5 of 5"},
		{model_bytes({far_texture}), "Texture 12 not in list of len 12 in PRM file bad.prm\n"},
		{negative, "PRM file bad.prm: object \"bad\" has a negative count"},
		{short_header, "PRM file bad.prm ends inside the header of object 0"},
		{short_vertices, "PRM file bad.prm ends inside the vertices of object 0"},
		{short_record, "PRM file bad.prm ends inside the primitives of object 0"},
		{trailing, "PRM file bad.prm ends inside the header of object 1"},
		{bytes_t(), "Failed to load file bad.prm\n"},
	};
	for (auto &c : cases) {
		// Each file is written and loaded in a child process, so one exit does not stop the other
		// cases. The message is a regular expression that needs to match only part of the error
		// output.
		EXPECT_EXIT(load_bytes(c.file), testing::ExitedWithCode(1), c.message);
	}
}

TEST_F(Prm, TextureEntriesPastTheListWithTheSecondCircuitSet) {
	prm_write_primitive_t far_texture = sample(PRM_TYPE_FT3);
	// Texture 15 lies past the list of 12, which the loader otherwise refuses; with the flag set
	// it passes through as 40 + 15.
	far_texture.texture = 15;
	game_sequel_levels = 1;
	object_t *o = load({object_with("sequel", {far_texture})});
	// Reset right after the load, since the flag is global and would otherwise lift the list check
	// in later tests.
	game_sequel_levels = 0;
	EXPECT_EQ(prm_primitive_get(o->primitives).ft3.texture, 55);
}
