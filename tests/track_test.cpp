// The track: files read back field by field from fixtures made with the
// writers, the numbering with its branch, the section queries, the pads,
// culling, every corrupt index refused, the generated circuits checked and
// drawn under Xvfb (screenshots under <build>/artefacts/).
#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "korvane/camera.h"
#include "korvane/content.h"
#include "korvane/image.h"
#include "korvane/object.h"
#include "korvane/track.h"
#include "mem.h"
#include "platform.h"
#include "port/launcher.h"
#include "render.h"
#include "system.h"
#include "tests_common.h"
#include "utils.h"
#include "writers/writers.h"

namespace {

constexpr int VIEW_W = 960;
constexpr int VIEW_H = 540;

// One window of the game's own kind for the whole program; death tests re-run
// the program so that no child shares the parent's X connection.
class TrackGl : public testing::Environment {
public:
	void SetUp() override {
		GTEST_FLAG_SET(death_test_style, "threadsafe");
		ASSERT_TRUE(test_game_window_open(VIEW_W, VIEW_H));
		render_init(vec2i(VIEW_W, VIEW_H));
		test_platform_paths();
	}
	void TearDown() override {
		render_cleanup();
		test_game_window_close();
	}
};

const testing::Environment *const track_gl = testing::AddGlobalTestEnvironment(new TrackGl);

// A ring fixture in the track files' own terms: sections on a circle in the
// x-z plane at y = 0, each with a wall, two road halves and a wall.
struct ring_t {
	std::vector<track_write_tiles_t> tiles;
	std::vector<bytes_t> tile_pictures;
	std::vector<track_write_vertex_t> vertices;
	std::vector<track_write_face_t> faces;
	std::vector<track_write_section_t> sections;
	size_t ttf_tail = 0;  // bytes of a partial record after the last
};

uint16_t tile_word(int tile) {
	return (uint16_t)(0x8000 | tim_colour((uint8_t)(8 * (tile + 1)), (uint8_t)(255 - 8 * tile), (uint8_t)(64 + 4 * tile)));
}

constexpr double RING_HALF = 1200;

// The edge at angle a: wall top, left, centre, right, wall top.
int ring_edge(ring_t &r, double radius, double a) {
	int first = (int)r.vertices.size();
	double sx = sin(a), cz = cos(a);
	const double lateral[5] = {-RING_HALF, -RING_HALF, 0, RING_HALF, RING_HALF};
	const double height[5] = {-600, 0, 0, 0, -600};
	for (int i = 0; i < 5; i++) {
		double d = radius + lateral[i];
		r.vertices.push_back({{(int32_t)lround(d * sx), (int32_t)lround(height[i]), (int32_t)lround(d * cz)}});
	}
	return first;
}

// Faces of one section between edges x and y (first vertex indices).
int ring_faces(ring_t &r, int x, int y, double mid) {
	int first = (int)r.faces.size();
	int16_t out_x = (int16_t)lround(sin(mid) * 4096), out_z = (int16_t)lround(cos(mid) * 4096);
	auto face = [&](int a, int b, int c, int d, int16_t nx, int16_t ny, int16_t nz, uint8_t flags) {
		track_write_face_t f = {};
		f.vertices[0] = (int16_t)a;
		f.vertices[1] = (int16_t)b;
		f.vertices[2] = (int16_t)c;
		f.vertices[3] = (int16_t)d;
		f.normal[0] = nx;
		f.normal[1] = ny;
		f.normal[2] = nz;
		f.flags = flags;
		f.colour[0] = f.colour[1] = f.colour[2] = 128;
		r.faces.push_back(f);
	};
	face(x + 1, x + 0, y + 0, y + 1, out_x, 0, out_z, 0);
	face(x + 2, x + 1, y + 1, y + 2, 0, -4096, 0, FACE_TRACK);
	face(x + 3, x + 2, y + 2, y + 3, 0, -4096, 0, FACE_TRACK);
	face(x + 3, x + 4, y + 4, y + 3, (int16_t)-out_x, 0, (int16_t)-out_z, 0);
	return first;
}

track_write_section_t ring_section(int32_t prev, int32_t next, int32_t face_start, double radius, double mid) {
	track_write_section_t s = {};
	s.junction = -1;
	s.prev = prev;
	s.next = next;
	s.centre[0] = (int32_t)lround(radius * sin(mid));
	s.centre[2] = (int32_t)lround(radius * cos(mid));
	s.version = 8;
	s.face_start = (int16_t)face_start;
	s.face_count = 4;
	return s;
}

// n sections of about 1500 along a circle; section 0 has flag 1. Two
// textures of 16 distinct tiles each (the second in reverse order).
ring_t ring_make(int n) {
	ring_t r;
	for (int t = 0; t < 16; t++) {
		r.tile_pictures.push_back(tim_write_direct(32, 32, std::vector<uint16_t>(32 * 32, tile_word(t))));
	}
	track_write_tiles_t a = {}, b = {};
	for (int t = 0; t < 16; t++) {
		a.tiles[t] = (int16_t)t;
		b.tiles[t] = (int16_t)(15 - t);
	}
	r.tiles = {a, b};
	double radius = n * 1500 / (2 * M_PI);
	for (int e = 0; e < n; e++) {
		ring_edge(r, radius, 2 * M_PI * e / n);
	}
	for (int i = 0; i < n; i++) {
		double mid = 2 * M_PI * (i + 0.5) / n;
		int start = ring_faces(r, 5 * i, 5 * ((i + 1) % n), mid);
		r.sections.push_back(ring_section((i + n - 1) % n, (i + 1) % n, start, radius, mid));
	}
	r.sections[0].flags = SECTION_OUTLINE_TEST;
	return r;
}

// A branch of len sections outside the ring from section from, joining
// again at section to; returns its first section index.
int ring_branch(ring_t &r, int n, int from, int to, int len) {
	int first = (int)r.sections.size();
	double radius = n * 1500 / (2 * M_PI) + 4000;
	int prev_edge = ring_edge(r, radius, 2 * M_PI * (from + 1) / n);
	for (int b = 0; b < len; b++) {
		double a = 2 * M_PI * (from + 1 + (double)(to - from - 1) * (b + 1) / len) / n;
		int edge = ring_edge(r, radius, a);
		int start = ring_faces(r, prev_edge, edge, a);
		int32_t prev = b == 0 ? from : first + b - 1;
		int32_t next = b == len - 1 ? to : first + b + 1;
		r.sections.push_back(ring_section(prev, next, start, radius, a));
		r.sections.back().flags = SECTION_JUNCTION_START;
		r.sections.back().num = (int16_t)(70 + b);
		prev_edge = edge;
	}
	r.sections[(size_t)from].junction = first;
	r.sections[(size_t)(first + len - 1)].junction = to;
	r.sections[(size_t)(first + len - 1)].flags = SECTION_JUNCTION_END;
	return first;
}

// Writes the fixture as a circuit folder "ring/" of a fresh asset
// directory.
void ring_write(const ring_t &r, const char *name) {
	std::string dir = test_asset_dir(name) + "ring/";
	bytes_t ttf = track_write_tiles(r.tiles);
	ttf.resize(ttf.size() + r.ttf_tail, 0x55);
	bytes_write_file(dir + "library.ttf", ttf);
	bytes_write_file(dir + "library.cmp", cmp_write(r.tile_pictures));
	bytes_write_file(dir + "track.trv", track_write_vertices(r.vertices));
	bytes_write_file(dir + "track.trf", track_write_faces(r.faces));
	bytes_write_file(dir + "track.trs", track_write_sections(r.sections));
}

// The fixture's geometry against a library of two textures, without making
// any texture.
void ring_load_geometry(const ring_t &r, const char *name) {
	ring_write(r, name);
	track_state.textures = {0, 2};
	track_load_geometry("ring/");
}

class Track : public testing::Test {
protected:
	void SetUp() override {
		textures_mark = render_texture_count();
		hunk_mark = mem_hunk_mark();
		track_state = track_t{};
		draw_distance = 64000;
	}
	void TearDown() override {
		render_texture_truncate(textures_mark);
		mem_hunk_release(hunk_mark);
		EXPECT_EQ(mem_temp_objects(), 0u);
		EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
	}
	uint16_t textures_mark = 0;
	void *hunk_mark = nullptr;
};

vec3_t ring_vertex(const ring_t &r, int16_t index) {
	const int32_t *v = r.vertices[(size_t)index].xyz;
	return vec3((float)v[0], (float)v[1], (float)v[2]);
}

void expect_vec3(vec3_t got, vec3_t want) {
	EXPECT_FLOAT_EQ(got.x, want.x);
	EXPECT_FLOAT_EQ(got.y, want.y);
	EXPECT_FLOAT_EQ(got.z, want.z);
}

bool same_colour(rgba_t a, rgba_t b) {
	return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Sets the clock so that the next frame has this tick, with the cycle time
// at 0.
void clock_tick(double tick) {
	static double now = 1000;
	system_clock_step(now);
	now += tick;
	system_clock_step(now);
	system_cycle_reset();
}

}  // namespace

TEST_F(Track, RingReadsBackFieldByField) {
	ring_t r = ring_make(12);
	r.ttf_tail = 30;  // a partial record is ignored
	r.faces[1].colour[0] = 10;
	r.faces[1].colour[1] = 20;
	r.faces[1].colour[2] = 30;
	r.faces[1].texture = 1;
	r.faces[2].flags |= FACE_FLIP_TEXTURE;
	r.faces[5].flags |= FACE_WEAPON_PAD_A;
	r.faces[10].flags |= FACE_WEAPON_PAD_B | FACE_SPEED_PAD;
	r.faces[13].flags |= FACE_SPEED_PAD;
	r.faces[13].colour[0] = 200;
	r.sections[4].flags = SECTION_JUNCTION_END | 0x100;
	ring_write(r, "track-ring");
	uint16_t before = render_texture_count();

	track_load("ring/");

	EXPECT_EQ(track_state.vertex_count, 60);
	EXPECT_EQ(track_state.face_count, 48);
	EXPECT_EQ(track_state.section_count, 12);
	EXPECT_EQ(track_state.section_num_total, 12);
	EXPECT_EQ(track_state.textures.start, before);
	EXPECT_EQ(track_state.textures.len, 2);
	EXPECT_EQ(render_texture_count(), before + 2);

	for (int i = 0; i < 48; i++) {
		SCOPED_TRACE(i);
		const track_write_face_t &w = r.faces[(size_t)i];
		const track_face_t &f = track_state.faces[i];
		const int corners[2][3] = {{0, 1, 2}, {3, 0, 2}};
		for (int t = 0; t < 2; t++) {
			for (int v = 0; v < 3; v++) {
				expect_vec3(f.tris[t].vertices[v].pos, ring_vertex(r, w.vertices[corners[t][v]]));
			}
		}
		expect_vec3(f.normal, vec3(w.normal[0] / 4096.0f, w.normal[1] / 4096.0f, w.normal[2] / 4096.0f));
		EXPECT_EQ(f.texture, w.texture);
	}
	// Corner texel coordinates, plain and flipped.
	const track_face_t &plain = track_state.faces[1], &flipped = track_state.faces[2];
	const float plain_uv[4][2] = {{128, 0}, {0, 0}, {0, 128}, {128, 128}};
	const float flipped_uv[4][2] = {{0, 0}, {128, 0}, {128, 128}, {0, 128}};
	const int corner_of[2][3] = {{0, 1, 2}, {3, 0, 2}};
	for (int t = 0; t < 2; t++) {
		for (int v = 0; v < 3; v++) {
			int c = corner_of[t][v];
			EXPECT_EQ(plain.tris[t].vertices[v].uv.x, plain_uv[c][0]);
			EXPECT_EQ(plain.tris[t].vertices[v].uv.y, plain_uv[c][1]);
			EXPECT_EQ(flipped.tris[t].vertices[v].uv.x, flipped_uv[c][0]);
			EXPECT_EQ(flipped.tris[t].vertices[v].uv.y, flipped_uv[c][1]);
			// The file's fourth colour byte is not read: alpha is always 255.
			EXPECT_TRUE(same_colour(plain.tris[t].vertices[v].color, rgba(10, 20, 30, 255)));
			// A speed pad among the road faces is painted pure blue.
			EXPECT_TRUE(same_colour(track_state.faces[13].tris[t].vertices[v].color, rgba(0, 0, 255, 255)));
			EXPECT_TRUE(same_colour(track_state.faces[0].tris[t].vertices[v].color, rgba(128, 128, 128, 255)));
		}
	}
	EXPECT_EQ(track_state.faces[10].flags, FACE_TRACK | FACE_WEAPON_PAD_B | FACE_SPEED_PAD);

	for (int i = 0; i < 12; i++) {
		SCOPED_TRACE(i);
		const track_section_t &s = track_state.sections[i];
		EXPECT_EQ(s.junction, nullptr);
		EXPECT_EQ(s.prev, &track_state.sections[(i + 11) % 12]);
		EXPECT_EQ(s.next, &track_state.sections[(i + 1) % 12]);
		expect_vec3(s.center, vec3((float)r.sections[(size_t)i].centre[0], 0, (float)r.sections[(size_t)i].centre[2]));
		EXPECT_EQ(s.face_start, 4 * i);
		EXPECT_EQ(s.face_count, 4);
		EXPECT_EQ(s.flags, r.sections[(size_t)i].flags);
		EXPECT_EQ(s.num, i);
		EXPECT_EQ(track_section_first_face(&track_state.sections[i]), &track_state.faces[4 * i + 1]);
	}

	// Pads in section order, each cooling with nothing left to wait.
	ASSERT_EQ(track_state.pickups_len, 2);
	EXPECT_EQ(track_state.pickups[0].face, &track_state.faces[5]);
	EXPECT_EQ(track_state.pickups[1].face, &track_state.faces[10]);
	EXPECT_EQ(track_state.pickups[0].cooldown, 0);
	EXPECT_EQ((uintptr_t)track_state.pickups % alignof(track_pickup_t), 0u);
	EXPECT_EQ((uintptr_t)track_state.sections % alignof(track_section_t), 0u);
	EXPECT_EQ(mem_temp_objects(), 0u);
}

// Tile k * 4 + j of a record lies at pixel (32 j, 32 k) of its texture.
TEST_F(Track, TilesFormTheTexturesRowByRow) {
	ring_t r = ring_make(12);
	ring_write(r, "track-tiles");
	track_load("ring/");

	render_frame_begin();
	render_view_2d();
	for (int t = 0; t < 2; t++) {
		render_add_rect(vec2i(t * 160, 0), vec2i(128, 128), rgba(128, 128, 128, 255), texture_list_get(track_state.textures, (uint16_t)t));
	}
	render_flush();
	for (int t = 0; t < 2; t++) {
		for (int k = 0; k < 4; k++) {
			for (int j = 0; j < 4; j++) {
				SCOPED_TRACE(testing::Message() << "texture " << t << " column " << j << " row " << k);
				uint8_t p[4] = {};
				glReadPixels(t * 160 + 32 * j + 16, VIEW_H - 1 - (32 * k + 16), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
				int tile = t == 0 ? k * 4 + j : 15 - (k * 4 + j);
				uint16_t word = tile_word(tile);
				EXPECT_EQ(p[0] >> 3, word & 31);
				EXPECT_EQ(p[1] >> 3, (word >> 5) & 31);
				EXPECT_EQ(p[2] >> 3, (word >> 10) & 31);
			}
		}
	}
	render_frame_end();
}

// The ten-section ring whose section 3 forks into a branch of four that
// joins again at section 6.
TEST_F(Track, NumberingRunsOverTheBranchAndBack) {
	ring_t r = ring_make(10);
	int branch = ring_branch(r, 10, 3, 6, 4);
	ring_load_geometry(r, "track-numbering");

	const int16_t ring_numbers[10] = {0, 1, 2, 3, 3, 4, 5, 6, 7, 8};
	for (int i = 0; i < 10; i++) {
		EXPECT_EQ(track_state.sections[i].num, ring_numbers[i]) << "section " << i;
	}
	EXPECT_EQ(track_state.sections[branch + 0].num, 4);
	EXPECT_EQ(track_state.sections[branch + 1].num, 5);
	EXPECT_EQ(track_state.sections[branch + 2].num, 6);
	EXPECT_EQ(track_state.sections[branch + 3].num, 73);  // the file's number
	EXPECT_EQ(track_state.section_num_total, 9);
	EXPECT_EQ(track_state.sections[3].junction, &track_state.sections[branch]);
	EXPECT_EQ(track_state.sections[branch + 3].junction, &track_state.sections[6]);
	EXPECT_EQ(track_state.sections[branch].prev, &track_state.sections[3]);
	EXPECT_EQ(track_state.pickups_len, 0);
}

TEST_F(Track, FindSectionLooksThreeBackAndTwoAhead) {
	ring_t r = ring_make(48);
	ring_load_geometry(r, "track-find");
	track_section_t *s = track_state.sections;
	vec3_t flat = vec3(1, 1, 1);
	struct {
		int at;
		int want;
	} cases[] = {
		{20, 20}, {22, 22}, {17, 17}, {23, 22}, {16, 17}, {30, 22},
	};
	for (auto c : cases) {
		SCOPED_TRACE(c.at);
		float d = -1;
		EXPECT_EQ(track_find_section(s[c.at].center, flat, &s[20], &d), &s[c.want]);
		EXPECT_FLOAT_EQ(d, vec3_distance(s[c.at].center, s[c.want].center));
	}
	// Height counts a quarter; no out pointer is fine.
	float d = 0;
	vec3_t above = vec3_add(s[5].center, vec3(0, -800, 0));
	EXPECT_EQ(track_find_section(above, vec3(1, 0.25f, 1), &s[5], &d), &s[5]);
	EXPECT_FLOAT_EQ(d, 200);
	EXPECT_EQ(track_find_section(above, vec3(1, 0.25f, 1), &s[5], nullptr), &s[5]);
	// Ties keep the earlier candidate: halfway between 20 and 21.
	vec3_t half = vec3_mulf(vec3_add(s[20].center, s[21].center), 0.5f);
	EXPECT_EQ(track_find_section(half, flat, &s[21], nullptr), &s[20]);
}

TEST_F(Track, FindSectionFollowsAJunctionForwardOrBack) {
	ring_t r = ring_make(40);
	int branch = ring_branch(r, 40, 10, 20, 8);
	ring_load_geometry(r, "track-find-branch");
	track_section_t *s = track_state.sections;
	// Near the fork: the branch start has SECTION_JUNCTION_START, so its
	// sections are walked forward.
	EXPECT_EQ(track_find_section(s[branch + 4].center, vec3(1, 1, 1), &s[11], nullptr), &s[branch + 4]);
	// The branch's last section joins at 20, which has no start flag: the
	// ring is walked back from there.
	EXPECT_EQ(track_find_section(s[17].center, vec3(1, 1, 1), &s[branch + 6], nullptr), &s[17]);
	// Without a junction in the window nothing of the branch is seen.
	track_section_t *found = track_find_section(s[branch + 4].center, vec3(1, 1, 1), &s[30], nullptr);
	EXPECT_GE(found - s, 27);
	EXPECT_LE(found - s, 32);
}

TEST_F(Track, PadsPulseTakeAndCoolDown) {
	ring_t r = ring_make(12);
	r.faces[1].flags |= FACE_WEAPON_PAD_A;
	r.faces[6].flags |= FACE_WEAPON_PAD_B;
	ring_load_geometry(r, "track-pads");
	track_face_t *pad0 = &track_state.faces[1], *pad1 = &track_state.faces[6];
	track_face_t *road = &track_state.faces[2];

	EXPECT_FALSE(track_take_pad(pad0));  // cooling with 0 left
	clock_tick(0.0625);
	track_animate_pads();
	EXPECT_TRUE(pad0->flags & FACE_PAD_ACTIVE);
	EXPECT_TRUE(same_colour(pad0->tris[1].vertices[2].color, rgba(128, 255, 128, 255)));
	EXPECT_TRUE(same_colour(pad1->tris[0].vertices[0].color, rgba(234, 196, 21, 255)));

	uint8_t road_flags = road->flags;
	EXPECT_FALSE(track_take_pad(road));
	EXPECT_EQ(road->flags, road_flags);
	EXPECT_TRUE(track_take_pad(pad0));
	EXPECT_EQ(pad0->flags & (FACE_PAD_ACTIVE | FACE_PAD_TAKEN), FACE_PAD_TAKEN);
	EXPECT_TRUE(same_colour(pad0->tris[0].vertices[1].color, rgba(255, 255, 255, 255)));
	EXPECT_FALSE(track_take_pad(pad0));

	// Frames of 1/16 s: the first starts the 1 s cooldown, sixteen bring it
	// to 0, the next lights the pad again.
	track_animate_pads();
	EXPECT_EQ(pad0->flags & (FACE_PAD_ACTIVE | FACE_PAD_TAKEN), 0);
	EXPECT_FLOAT_EQ(track_state.pickups[0].cooldown, 1.0f);
	EXPECT_FALSE(track_take_pad(pad0));
	for (int i = 0; i < 16; i++) {
		track_animate_pads();
		EXPECT_EQ(pad0->flags & FACE_PAD_ACTIVE, 0) << i;
		EXPECT_TRUE(same_colour(pad0->tris[0].vertices[0].color, rgba(255, 255, 255, 255)));
	}
	EXPECT_LE(track_state.pickups[0].cooldown, 0);
	track_animate_pads();
	EXPECT_TRUE(pad0->flags & FACE_PAD_ACTIVE);
	EXPECT_TRUE(same_colour(pad0->tris[0].vertices[0].color, rgba(128, 255, 128, 255)));
}

// Triangles each drawing hands to GL, clipped or not.
static GLuint track_triangles_drawn(camera_t *camera) {
	GLuint query = 0, count = 0;
	glGenQueries(1, &query);
	render_frame_begin();
	render_view_3d(camera->position, camera->angles);
	glBeginQuery(GL_PRIMITIVES_GENERATED, query);
	track_draw(camera);
	glEndQuery(GL_PRIMITIVES_GENERATED);
	glGetQueryObjectuiv(query, GL_QUERY_RESULT, &count);
	render_frame_end();
	glDeleteQueries(1, &query);
	return count;
}

TEST_F(Track, DrawsWhatIsAheadAndNearlyBehind) {
	ring_t r = ring_make(48);
	ring_write(r, "track-cull");
	track_load("ring/");
	// One section far out on its own: every other one lies beyond the draw
	// distance from the camera.
	track_section_t *s = &track_state.sections[0];
	vec3_t far_away = vec3(100000, 0, 0);
	for (int i = 0; i < track_state.section_count; i++) {
		track_state.sections[i].center = vec3_add(far_away, vec3(0, 0, 300000));
	}
	s->center = far_away;
	camera_t camera = {};
	camera.angles = vec3(0, 0, 0);  // looking along +z
	struct {
		float behind;
		GLuint triangles;
	} cases[] = {{-5000, 8}, {2047.9f, 8}, {2048, 0}, {3000, 0}};
	for (auto c : cases) {
		SCOPED_TRACE(c.behind);
		camera.position = vec3_add(far_away, vec3(0, 0, c.behind));
		EXPECT_EQ(track_triangles_drawn(&camera), c.triangles);
	}
	// Exactly at the draw distance, ahead, is too far.
	camera.position = vec3_add(far_away, vec3(0, 0, -64000));
	EXPECT_EQ(track_triangles_drawn(&camera), 0u);
	camera.position = vec3_add(far_away, vec3(0, 0, -63999));
	EXPECT_EQ(track_triangles_drawn(&camera), 8u);
}

// Corrupt data ------------------------------------------------------------------

struct track_fault_t {
	const char *name;
	std::function<void(ring_t &)> spoil;
	const char *message;
};

class TrackFault : public Track, public testing::WithParamInterface<track_fault_t> {};

TEST_P(TrackFault, EndsTheProgramNamingTheFile) {
	const track_fault_t &f = GetParam();
	ring_t r = ring_make(12);
	f.spoil(r);
	ring_write(r, (std::string("track-fault-") + f.name).c_str());
	EXPECT_EXIT(track_load("ring/"), testing::ExitedWithCode(1), f.message);
}

INSTANTIATE_TEST_SUITE_P(Track, TrackFault, testing::Values(
	track_fault_t{"tile_past_archive", [](ring_t &r) { r.tiles[1].tiles[7] = 16; },
		"Abort at .*Tile library ring/library.ttf: texture 1 names tile 16, but ring/library.cmp holds 16 tiles"},
	track_fault_t{"tile_negative", [](ring_t &r) { r.tiles[0].tiles[15] = -1; }, "ring/library.ttf: texture 0 names tile -1"},
	track_fault_t{"tile_small", [](ring_t &r) { r.tile_pictures[5] = tim_write_direct(32, 16, std::vector<uint16_t>(512, 0x8000)); },
		"Tile library ring/library.cmp: tile 5 is 32x16, smaller than 32x32"},
	track_fault_t{"vertex_past_end", [](ring_t &r) { r.faces[7].vertices[2] = 60; },
		"Track faces ring/track.trf: face 7 names vertex 60, the track holds 60"},
	track_fault_t{"vertex_negative", [](ring_t &r) { r.faces[0].vertices[0] = -3; }, "ring/track.trf: face 0 names vertex -3"},
	track_fault_t{"texture_past_library", [](ring_t &r) { r.faces[9].texture = 2; },
		"Track faces ring/track.trf: face 9 has texture 2, the tile library holds 2"},
	track_fault_t{"junction_past_end", [](ring_t &r) { r.sections[3].junction = 12; },
		"Track sections ring/track.trs: section 3 has junction section 12, the track holds 12"},
	track_fault_t{"junction_below_none", [](ring_t &r) { r.sections[3].junction = -2; }, "section 3 has junction section -2"},
	track_fault_t{"previous_negative", [](ring_t &r) { r.sections[0].prev = -1; },
		"ring/track.trs: section 0 has previous section -1"},
	track_fault_t{"next_past_end", [](ring_t &r) { r.sections[11].next = 40; }, "ring/track.trs: section 11 has next section 40"},
	track_fault_t{"faces_past_end", [](ring_t &r) { r.sections[11].face_count = 5; },
		"ring/track.trs: section 11 has faces 44 to 48, the track holds 48"},
	track_fault_t{"faces_negative", [](ring_t &r) { r.sections[2].face_start = -4; }, "ring/track.trs: section 2 has faces -4 to"},
	track_fault_t{"faces_too_few", [](ring_t &r) { r.sections[2].face_count = 3; }, "ring/track.trs: section 2 has faces 8 to 10"},
	track_fault_t{"road_not_second", [](ring_t &r) { r.sections[5].face_start = 21; },
		"ring/track.trs: section 5 does not start with a wall, two road faces and a wall"},
	track_fault_t{"ring_open", [](ring_t &r) { r.sections[11].next = 4; },
		"ring/track.trs: the ring from section 0 does not come back to it"},
	track_fault_t{"branch_endless", [](ring_t &r) { r.sections[2].junction = 5; r.sections[8].next = 5; },
		"ring/track.trs: the branch from section 2 does not end in a junction"},
	track_fault_t{"ring_one_way", [](ring_t &r) { r.sections[7].prev = 2; },
		"ring/track.trs: section 6 is not the previous section of the next one, 7"},
	track_fault_t{"branch_back_loops", [](ring_t &r) {
		int b = ring_branch(r, 12, 3, 7, 3);
		r.sections[(size_t)b].prev = b + 1;
	}, "ring/track.trs: section 12 does not lead onto the ring along its previous links"},
	track_fault_t{"branch_on_loops", [](ring_t &r) {
		int b = ring_branch(r, 12, 3, 7, 3);
		r.sections[(size_t)b + 2].junction = -1;
		r.sections[(size_t)b + 1].junction = 3;
		r.sections[(size_t)b + 2].next = b + 2;
	}, "ring/track.trs: section 12 does not lead onto the ring along its next links"},
	track_fault_t{"no_flag_1", [](ring_t &r) { r.sections[0].flags = 0; }, "ring/track.trs: no section of the ring has flag 1"},
	track_fault_t{"version", [](ring_t &r) { r.sections[6].version = 7; }, "Convert track with track10: section: 7 Track: 8 in track file ring/track\\.trs\n"},
	track_fault_t{"no_sections", [](ring_t &r) { r.sections.clear(); }, "Failed to load file ring/track.trs"}),
	[](const testing::TestParamInfo<track_fault_t> &info) { return std::string(info.param.name); });

// A trs shorter than one record holds no section.
TEST_F(Track, SectionFileShorterThanARecordIsRefused) {
	ring_t r = ring_make(12);
	ring_write(r, "track-short-trs");
	bytes_t part(100, 0);
	bytes_write_file("ring/track.trs", part);
	track_state.textures = {0, 2};
	EXPECT_EXIT(track_load_geometry("ring/"), testing::ExitedWithCode(1), "Track sections ring/track.trs holds 0 sections");
}

// A generated circuit whose section file is of another version: the message
// names the file, and so the circuit.
TEST_F(Track, OtherVersionOfAGeneratedCircuitNamesItsFile) {
	std::string dir = test_data_dir();
	ASSERT_FALSE(dir.empty());
	test_assets_from(dir);
	std::string path = dir + "korvane/track02/track.trs";
	bytes_t trs = test_read_file(path);
	ASSERT_GT(trs.size(), 156u * 20);
	// Section 20's version word (bytes 24 and 25 of its record)
	trs[156 * 20 + 24] = 0;
	trs[156 * 20 + 25] = 61;
	bytes_write_file(path, trs);
	EXPECT_EXIT(track_load("korvane/track02/"), testing::ExitedWithCode(1),
		"Convert track with track10: section: 61 Track: 8 in track file korvane/track02/track\\.trs\n");
}

// The generated circuits ----------------------------------------------------------

namespace {

std::vector<std::string> circuit_folders(void) {
	std::set<std::string> folders;
	for (const circuit_t &c : content_circuits) {
		for (const circuit_settings_t &s : c.settings) {
			folders.insert(s.path);
		}
	}
	for (const circuit_t &c : content_circuits_sequel) {
		for (const circuit_settings_t &s : c.settings) {
			folders.insert(s.path);
		}
	}
	return std::vector<std::string>(folders.begin(), folders.end());
}

const std::string &generated_data(void) {
	static std::string dir = test_data_dir();
	return dir;
}

int circuit_start_offset(const std::string &folder) {
	for (int i = 0; i < CONTENT_CIRCUITS; i++) {
		for (const circuit_settings_t &s : content_circuits[i].settings) {
			if (folder == s.path) {
				return (int)s.start_offset;
			}
		}
	}
	for (int i = 0; i < CONTENT_CIRCUITS_SEQUEL; i++) {
		if (folder == content_circuits_sequel[i].settings[0].path) {
			int c = i < CONTENT_CIRCUITS ? i : -1;
			return (int)(c >= 0 ? content_circuits[c].settings[0].start_offset : content_circuits_sequel[i].settings[0].start_offset);
		}
	}
	return -1;
}

}  // namespace

TEST_F(Track, GeneratedCircuitsAreRingsWorthRacing) {
	test_assets_from(generated_data());
	std::vector<std::string> folders = circuit_folders();
	ASSERT_EQ(folders.size(), 22u);
	int branched = 0;
	std::set<long long> shapes;
	for (const std::string &folder : folders) {
		SCOPED_TRACE(folder);
		void *mark = mem_hunk_mark();
		uint16_t textures = render_texture_count();
		track_load(folder.c_str());

		// The main ring: length, flags, normals.
		int ring = 0, flag_1 = 0, junctions = 0;
		track_section_t *s = track_state.sections;
		do {
			ring++;
			flag_1 += (s->flags & SECTION_OUTLINE_TEST) != 0;
			junctions += s->junction != nullptr;
			track_face_t *road = track_section_first_face(s);
			for (int h = 0; h < 2; h++) {
				EXPECT_LT(road[h].normal.y, -0.8f) << "road faces point up (y grows downward)";
			}
			// Walls lean towards the road.
			vec3_t across = vec3_sub(road[1].tris[0].vertices[0].pos, road[0].tris[0].vertices[1].pos);
			EXPECT_GT(vec3_dot(track_state.faces[s->face_start].normal, across), 0);
			EXPECT_LT(vec3_dot(track_state.faces[s->face_start + 3].normal, across), 0);
			s = s->next;
		} while (s != track_state.sections && ring <= track_state.section_count);
		EXPECT_GE(ring, 150);
		EXPECT_GT(flag_1, 0);
		branched += junctions > 0;
		shapes.insert(llround(track_state.sections[ring / 2].center.x / 100) * 100000 + llround(track_state.sections[ring / 3].center.z / 100));

		// Pads of both kinds and speed pads.
		int pad_a = 0, pad_b = 0, speed = 0;
		for (int i = 0; i < track_state.face_count; i++) {
			pad_a += (track_state.faces[i].flags & FACE_WEAPON_PAD_A) != 0;
			pad_b += (track_state.faces[i].flags & FACE_WEAPON_PAD_B) != 0;
			speed += (track_state.faces[i].flags & FACE_SPEED_PAD) != 0;
		}
		EXPECT_GT(pad_a, 0);
		EXPECT_GT(pad_b, 0);
		EXPECT_GT(speed, 0);
		EXPECT_EQ(track_state.pickups_len, pad_a + pad_b);

		// The start straight carries the grid, the start line and the
		// camera's first place: no bend, no pad before the line.
		int start = circuit_start_offset(folder);
		ASSERT_GT(start, 0);
		vec3_t dir = vec3_normalize(vec3_sub(track_state.sections[1].center, track_state.sections[0].center));
		for (int i = 0; i <= start + 4; i++) {
			vec3_t step = vec3_normalize(vec3_sub(track_state.sections[i + 1].center, track_state.sections[i].center));
			EXPECT_GT(vec3_dot(step, dir), 0.999f) << "section " << i;
			EXPECT_EQ(track_state.sections[i].num, i);
			if (i < start) {
				track_face_t *road = track_section_first_face(&track_state.sections[i]);
				EXPECT_EQ((road[0].flags | road[1].flags) & (FACE_WEAPON_PAD_A | FACE_WEAPON_PAD_B | FACE_SPEED_PAD), 0);
			}
		}
		render_texture_truncate(textures);
		mem_hunk_release(mark);
	}
	EXPECT_GE(branched, 3);
	EXPECT_EQ(shapes.size(), folders.size()) << "every circuit has a shape of its own";
}

// Every circuit bends both ways and climbs: read from its section centres,
// the ring turns a full circle one way, with bends of at least 90 degrees
// in all against that way, and its height range is at least 2 % of its
// horizontal extent.
TEST_F(Track, GeneratedCircuitsBendBothWaysAndClimb) {
	test_assets_from(generated_data());
	for (const std::string &folder : circuit_folders()) {
		SCOPED_TRACE(folder);
		void *mark = mem_hunk_mark();
		uint16_t textures = render_texture_count();
		track_load(folder.c_str());
		std::vector<vec3_t> centres;
		track_section_t *s = track_state.sections;
		do {
			centres.push_back(s->center);
			s = s->next;
		} while (s != track_state.sections && (int)centres.size() <= track_state.section_count);
		size_t n = centres.size();
		double right = 0, left = 0, low = 1e30, high = -1e30;
		double min_x = 1e30, max_x = -1e30, min_z = 1e30, max_z = -1e30;
		for (size_t i = 0; i < n; i++) {
			vec3_t a = centres[i], b = centres[(i + 1) % n], c = centres[(i + 2) % n];
			double h0 = atan2(b.x - a.x, b.z - a.z), h1 = atan2(c.x - b.x, c.z - b.z);
			double turn = remainder(h1 - h0, 2 * M_PI);
			(turn > 0 ? right : left) += fabs(turn);
			low = fmin(low, a.y);
			high = fmax(high, a.y);
			min_x = fmin(min_x, a.x); max_x = fmax(max_x, a.x);
			min_z = fmin(min_z, a.z); max_z = fmax(max_z, a.z);
		}
		double net = (right - left) * 180 / M_PI, against = fmin(right, left) * 180 / M_PI;
		double extent = fmax(max_x - min_x, max_z - min_z), rise = (high - low) / extent * 100;
		EXPECT_NEAR(fabs(net), 360, 1) << "a closed ring";
		EXPECT_GE(against, 90) << "degrees against the main direction";
		EXPECT_GE(rise, 2.0) << "% height range";
		printf("%-44s %4zu sections, %5.0f deg against %3.0f, height %.1f %% of %.0f\n", folder.c_str(), n,
			fmax(right, left) * 180 / M_PI, against, rise, extent);
		render_texture_truncate(textures);
		mem_hunk_release(mark);
	}
}

TEST_F(Track, GeneratedScenesHoldTheNamedObjects) {
	test_assets_from(generated_data());
	for (const std::string &folder : circuit_folders()) {
		SCOPED_TRACE(folder);
		void *mark = mem_hunk_mark();
		uint16_t textures = render_texture_count();
		std::string cmp = folder + "scene.cmp", prm = folder + "scene.prm";
		texture_list_t list = texture_list_load_cmp(cmp.c_str());
		int booms = 0, lights = 0, pumps = 0, stands = 0, objects = 0;
		for (object_t *o = object_load_prm(prm.c_str(), list); o; o = o->next) {
			objects++;
			if (str_has_prefix(o->name, "start")) {
				booms++;
				uint8_t *p = o->primitives;
				for (int i = 0; i < 3; i++) {
					EXPECT_EQ(prm_primitive_get(p).header.type, PRM_TYPE_GT4);
					p += prm_primitive_size(PRM_TYPE_GT4);
				}
			} else if (str_has_prefix(o->name, "redl")) {
				lights++;
				EXPECT_EQ(prm_primitive_get(o->primitives).header.type, PRM_TYPE_GT4);
			} else if (str_has_prefix(o->name, "donkey")) {
				pumps++;
			} else if (str_has_prefix(o->name, "lostad") || str_has_prefix(o->name, "stad_") || str_has_prefix(o->name, "newstad_")) {
				stands++;
			}
		}
		EXPECT_EQ(booms, 1);
		EXPECT_GE(lights, 1);
		EXPECT_LE(lights, 4);
		EXPECT_GE(pumps, 1);
		EXPECT_LE(pumps, 2);
		EXPECT_GE(stands, 2);
		EXPECT_LE(stands, 20);
		EXPECT_GT(objects, 60) << "scenery beside the track";

		// The sky holds only textured triangles and quads, many of them high
		// above (the aurora looks for those).
		std::string sky_cmp = folder + "sky.cmp", sky_prm = folder + "sky.prm";
		object_t *sky = object_load_prm(sky_prm.c_str(), texture_list_load_cmp(sky_cmp.c_str()));
		int high = 0;
		uint8_t *p = sky->primitives;
		for (int i = 0; i < sky->primitives_len; i++) {
			prm_primitive_t prm = prm_primitive_get(p);
			ASSERT_TRUE(prm.header.type == PRM_TYPE_GT3 || prm.header.type == PRM_TYPE_GT4);
			if (prm.header.type == PRM_TYPE_GT4 && sky->vertices[prm.gt4.coords[0]].y < -6000) {
				high++;
			}
			p += prm_primitive_size(prm.header.type);
		}
		EXPECT_GE(high, 40);
		render_texture_truncate(textures);
		mem_hunk_release(mark);
	}
}

namespace {

// The scenery objects of a circuit whose names begin with prefix.
std::vector<object_t *> scene_objects(object_t *scene, const char *prefix) {
	std::vector<object_t *> out;
	for (object_t *o = scene; o; o = o->next) {
		if (str_has_prefix(o->name, prefix)) {
			out.push_back(o);
		}
	}
	return out;
}

// Runs f on the scenery of every generated circuit, loaded with its
// textures; what it loads is given back after each.
void each_circuit_scene(const std::function<void(const std::string &folder, texture_list_t list, object_t *scene)> &f) {
	test_assets_from(generated_data());
	for (const std::string &folder : circuit_folders()) {
		SCOPED_TRACE(folder);
		void *mark = mem_hunk_mark();
		uint16_t textures = render_texture_count();
		texture_list_t list = texture_list_load_cmp((folder + "scene.cmp").c_str());
		f(folder, list, object_load_prm((folder + "scene.prm").c_str(), list));
		render_texture_truncate(textures);
		mem_hunk_release(mark);
	}
}

// The texture most of an object's textured quads show.
uint16_t main_texture(const object_t *o) {
	std::vector<int> uses(TEXTURES_MAX, 0);
	uint8_t *p = o->primitives;
	for (int i = 0; i < o->primitives_len; i++) {
		prm_primitive_t prm = prm_primitive_get(p);
		if (prm.header.type == PRM_TYPE_GT4) {
			uses[prm.gt4.texture]++;
		}
		p += prm_primitive_size(prm.header.type);
	}
	return (uint16_t)(std::max_element(uses.begin(), uses.end()) - uses.begin());
}

}  // namespace

// A stand's tiers show a crowd: seated figures, each a head over wider
// shoulders in a shirt colour of its own, on a background of steps and
// benches (not noise, where no colour runs on for long). A figure is found
// as a short run of one colour (a head) with, a few rows below it, a run of
// another colour at least five wide under it (the shoulders).
TEST_F(Track, GeneratedStandsShowSeatedSpectators) {
	each_circuit_scene([](const std::string &folder, texture_list_t list, object_t *scene) {
		std::string cmp_path = folder + "scene.cmp";
		std::vector<object_t *> stands = scene_objects(scene, "stad_");
		ASSERT_FALSE(stands.empty());
		uint16_t entry = (uint16_t)(main_texture(stands[0]) - list.start);
		cmp_t *cmp = cmp_load(cmp_path.c_str());
		ASSERT_LT(entry, cmp->len);
		image_t *pic = tim_decode(cmp->entries[entry], cmp->sizes[entry], false, "crowd");
		int w = pic->width, h = pic->height;
		auto key = [&](int x, int y) {
			rgba_t c = pic->pixels[(size_t)y * w + x];
			return (uint32_t)c.r << 16 | (uint32_t)c.g << 8 | c.b;
		};
		std::map<uint32_t, int> counts;
		for (int y = 0; y < h; y++) {
			for (int x = 0; x < w; x++) {
				counts[key(x, y)]++;
			}
		}
		uint32_t background = 0;
		int most = 0;
		for (auto [colour, n] : counts) {
			if (n > most) {
				most = n;
				background = colour;
			}
		}
		EXPECT_GT(most * 4, w * h) << "a quarter of the picture is the steps behind the crowd";
		// The run of one colour through (x, y), as its first column and length.
		auto run = [&](int x, int y) {
			int a = x, b = x;
			while (a > 0 && key(a - 1, y) == key(x, y)) {
				a--;
			}
			while (b + 1 < w && key(b + 1, y) == key(x, y)) {
				b++;
			}
			return std::pair<int, int>(a, b - a + 1);
		};
		std::set<std::pair<int, int>> figures;
		std::set<int> shirt_hues, figure_rows;
		for (int y = 0; y + 4 < h; y++) {
			for (int x = 0; x < w; x++) {
				auto [head_x, head_w] = run(x, y);
				if (key(x, y) == background || head_x != x || head_w < 2 || head_w > 4) {
					continue;
				}
				int mid = x + head_w / 2;
				for (int dy = 2; dy <= 4; dy++) {
					auto [body_x, body_w] = run(mid, y + dy);
					uint32_t body = key(mid, y + dy);
					if (body != background && body != key(x, y) && body_w >= head_w + 2 && body_x < x && body_x + body_w > x + head_w) {
						if (figures.insert({x / 4, y / 8}).second) {
							figure_rows.insert(y / 8);
							rgba_t c = pic->pixels[(size_t)(y + dy) * w + mid];
							int mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
							int hue = 0;
							if (mx - mn > 40) {
								float r = c.r, g = c.g, b = c.b, d = (float)(mx - mn);
								float hh = mx == c.r ? fmodf((g - b) / d + 6, 6) : mx == c.g ? (b - r) / d + 2 : (r - g) / d + 4;
								hue = 1 + (int)(hh);
							}
							shirt_hues.insert(hue);
						}
						break;
					}
				}
			}
		}
		EXPECT_GE(figures.size(), 10u) << "seated figures in the crowd picture";
		EXPECT_GE(figure_rows.size(), 2u) << "rows of figures";
		EXPECT_GE(shirt_hues.size(), 4u) << "shirts of different colours";
		mem_temp_free(pic);
		mem_temp_free(cmp);
	});
}

// An oil pump is a pump jack. Its walking beam rocks a radian either way
// about its bearing; at every angle all of it stays above the ground its
// base stands on. The base's A-frame rises from feet spread before and
// behind the bearing to the bearing just under the beam. The horse head's
// face, the beam's farthest reach on the well's side, is an arc about the
// bearing.
TEST_F(Track, GeneratedPumpJacksRockOnAnAFrameClearOfTheGround) {
	each_circuit_scene([](const std::string &, texture_list_t, object_t *scene) {
		std::vector<object_t *> beams = scene_objects(scene, "donkey"), bases = scene_objects(scene, "pumpbase");
		ASSERT_FALSE(beams.empty());
		ASSERT_EQ(beams.size(), bases.size());
		for (size_t i = 0; i < beams.size(); i++) {
			object_t *beam = beams[i], *base = bases[i];
			EXPECT_STREQ(beam->name + strlen("donkey"), base->name + strlen("pumpbase"));
			float ground = base->origin.y, pivot_height = ground - beam->origin.y;
			ASSERT_GT(pivot_height, 0);
			// Rocking over the whole swing, as the scene module turns it.
			float lowest = -1e9f;
			for (int step = -50; step <= 50; step++) {
				mat4_t m = mat4_identity();
				mat4_rotation_ypr(&m, vec3(step / 50.0f, 0, 0));
				mat4_position(&m, beam->origin);
				for (int v = 0; v < beam->vertices_len; v++) {
					lowest = fmaxf(lowest, vec3_mul_mat4(beam->vertices[v], &m).y);
				}
			}
			EXPECT_LT(lowest, ground - 50) << beam->name << " reaches the ground while it rocks";

			// The A-frame: the base's top just under the bearing, close
			// around it, its lowest fifth reaching far before and behind it.
			float top = 1e9f, feet_front = 0, feet_back = 0, top_reach = 0;
			for (int v = 0; v < base->vertices_len; v++) {
				top = fminf(top, base->vertices[v].y + base->origin.y);
			}
			for (int v = 0; v < base->vertices_len; v++) {
				vec3_t p = vec3_add(base->vertices[v], base->origin);
				float dz = p.z - beam->origin.z, height = ground - p.y;
				if (p.y < top + 150) {
					top_reach = fmaxf(top_reach, fabsf(dz));
				}
				if (height < pivot_height / 5) {
					feet_front = fmaxf(feet_front, dz);
					feet_back = fminf(feet_back, dz);
				}
			}
			EXPECT_GT(top, beam->origin.y) << "the bearing is below the beam's pivot";
			EXPECT_LT(top, beam->origin.y + 300) << "the A-frame reaches up to the bearing";
			EXPECT_LT(top_reach, 400) << "the A-frame meets under the bearing";
			EXPECT_GT(feet_front, pivot_height / 3);
			EXPECT_LT(feet_back, -pivot_height / 3);

			// The horse head: the points of the beam farthest out on the
			// well's side lie at one distance from the bearing, spread over
			// a good part of a circle.
			std::vector<vec3_t> ahead;
			float reach = 0;
			for (int v = 0; v < beam->vertices_len; v++) {
				vec3_t p = beam->vertices[v];
				if (p.z > 0) {
					reach = fmaxf(reach, sqrtf(p.y * p.y + p.z * p.z));
				}
			}
			float angle_min = 10, angle_max = -10;
			int on_arc = 0;
			for (int v = 0; v < beam->vertices_len; v++) {
				vec3_t p = beam->vertices[v];
				float r = sqrtf(p.y * p.y + p.z * p.z);
				if (p.z > 0 && r > reach * 0.97f) {
					on_arc++;
					angle_min = fminf(angle_min, atan2f(p.y, p.z));
					angle_max = fmaxf(angle_max, atan2f(p.y, p.z));
				}
			}
			EXPECT_GE(on_arc, 8) << "points on the horse head's face";
			EXPECT_GT(angle_max - angle_min, 0.5f) << "the face's arc";
			EXPECT_GT(angle_max, 0.3f) << "the head reaches well below the beam";
		}
	});
}

// Pictures of a generated circuit --------------------------------------------------

namespace {

// Sky, scenery and track of a circuit from a camera, as the race draws them
// (the scenery without the scene module's culling).
void circuit_draw(object_t *sky, float sky_offset, object_t *scene, camera_t *camera) {
	render_frame_begin();
	render_view_3d(camera->position, camera->angles);
	render_set_cull_backface(false);
	render_set_depth_write(false);
	mat4_position(&sky->mat, vec3_add(camera->position, vec3(0, sky_offset, 0)));
	object_render(sky, &sky->mat);
	render_set_depth_write(true);
	for (object_t *o = scene; o; o = o->next) {
		mat4_position(&o->mat, o->origin);
		object_render(o, &o->mat);
	}
	track_draw(camera);
	render_set_cull_backface(true);
	render_flush();
}

}  // namespace

TEST_F(Track, GeneratedCircuitFromTheStartLineAndFromAbove) {
	test_assets_from(generated_data());
	for (const std::string &path : circuit_folders()) {
		SCOPED_TRACE(path);
		// track02 from korvane/track02/, dravenshold from its folder in the
		// second set.
		std::string name = path.substr(0, path.size() - 1);
		name = "track_" + name.substr(name.rfind('/') + 1);
		std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return (char)tolower(ch); });
		void *mark = mem_hunk_mark();
		uint16_t textures = render_texture_count();
		track_load(path.c_str());
		object_t *scene = object_load_prm((path + "scene.prm").c_str(), texture_list_load_cmp((path + "scene.cmp").c_str()));
		object_t *sky = object_load_prm((path + "sky.prm").c_str(), texture_list_load_cmp((path + "sky.cmp").c_str()));

		// From behind the grid, as the race's camera starts.
		track_section_t *s = &track_state.sections[10];
		vec3_t ahead = vec3_sub(s->next->center, s->center);
		camera_t camera = {};
		camera.position = vec3_add(s->center, vec3(0, -450, 0));
		camera.angles = vec3(-0.06f, -atan2f(ahead.x, ahead.z), 0);
		circuit_draw(sky, -820, scene, &camera);
		EXPECT_TRUE(test_screenshot((name + "_start").c_str(), VIEW_W, VIEW_H));
		render_frame_end();

		// Over a bend further on, looking down on the road.
		s = &track_state.sections[track_state.section_count / 3];
		ahead = vec3_sub(s->next->center, s->center);
		camera.position = vec3_add(s->center, vec3(-ahead.x * 6, -5200, -ahead.z * 6));
		camera.angles = vec3(-0.6f, -atan2f(ahead.x, ahead.z), 0);
		circuit_draw(sky, -820, scene, &camera);
		EXPECT_TRUE(test_screenshot((name + "_above").c_str(), VIEW_W, VIEW_H));
		render_frame_end();

		// High over the middle of the lap, looking down along the road.
		s = &track_state.sections[track_state.section_count / 2];
		ahead = vec3_sub(s->next->center, s->center);
		camera.position = vec3_add(s->center, vec3(-ahead.x * 20, -16000, -ahead.z * 20));
		camera.angles = vec3(-0.9f, -atan2f(ahead.x, ahead.z), 0);
		circuit_draw(sky, -820, scene, &camera);
		EXPECT_TRUE(test_screenshot((name + "_high").c_str(), VIEW_W, VIEW_H));
		render_frame_end();

		render_texture_truncate(textures);
		mem_hunk_release(mark);
	}
}
