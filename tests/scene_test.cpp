// Scene objects: circuits' scenery and sky written with the model writer
// and loaded through the game's loaders in a real GL context under Xvfb;
// the objects told apart by their names, the start lights, the red lights,
// the oil pumps, the stands' crowd sounds, culling against the camera and
// the aurora. Then the scenery of every generated circuit.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <algorithm>
#include <filesystem>
#include <math.h>
#include <string.h>
#include <string>
#include <vector>

#include "korvane/camera.h"
#include "korvane/content.h"
#include "korvane/game_state.h"
#include "korvane/object.h"
#include "korvane/scene.h"
#include "korvane/sfx.h"
#include "mem.h"
#include "platform.h"
#include "port/launcher.h"
#include "render.h"
#include "system.h"
#include "tests_common.h"
#include "writers/writers.h"

namespace {

constexpr int W = 320, H = 180;

// The textured quads and other records a fixture object is made of.
struct quad_t {
	uint16_t type;          // PRM_TYPE_GT4, or another type of record
	int16_t y;              // height of its first corner
	uint8_t colour;         // every corner's r, g and b
};

prm_write_object_t fixture_object(const std::string &name, int32_t x, int32_t y, int32_t z, const std::vector<quad_t> &quads) {
	prm_write_object_t o = {};
	o.name = name;
	o.origin[0] = x;
	o.origin[1] = y;
	o.origin[2] = z;
	for (const quad_t &q : quads) {
		uint16_t first = (uint16_t)o.vertices.size();
		o.vertices.push_back({-100, q.y, 0});
		o.vertices.push_back({100, q.y, 0});
		o.vertices.push_back({-100, (int16_t)(q.y + 200), 0});
		o.vertices.push_back({100, (int16_t)(q.y + 200), 0});
		prm_write_primitive_t p = {};
		p.type = q.type;
		int corners = q.type == PRM_TYPE_GT3 || q.type == PRM_TYPE_G3 || q.type == PRM_TYPE_F3 ? 3 : 4;
		for (int k = 0; k < corners; k++) {
			p.vertices[k] = (uint16_t)(first + k);
			for (int c = 0; c < 3; c++) {
				p.colours[k][c] = q.colour;
			}
		}
		o.primitives.push_back(p);
	}
	return o;
}

std::vector<quad_t> quads(int n, uint8_t colour = 100, uint16_t type = PRM_TYPE_GT4) {
	return std::vector<quad_t>((size_t)n, quad_t{type, 0, colour});
}

// The r, g, b of corner k of the object's primitive i, or -1 past its last
// or for a record without corner colours.
struct corner_t {
	int r, g, b;
	bool operator==(const corner_t &o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream &operator<<(std::ostream &os, const corner_t &c) { return os << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

corner_t corner(object_t *o, int i, int k) {
	uint8_t *at = o->primitives;
	for (int j = 0; j < i; j++) {
		at += prm_primitive_size(prm_primitive_get(at).header.type);
	}
	prm_primitive_t p = prm_primitive_get(at);
	const rgba_t *c = nullptr;
	switch (p.header.type) {
	case PRM_TYPE_GT4: c = &p.gt4.color[k]; break;
	case PRM_TYPE_GT3: c = &p.gt3.color[k]; break;
	case PRM_TYPE_F4: c = &p.f4.color; break;
	case PRM_TYPE_G4: c = &p.g4.color[k]; break;
	default: return {-1, -1, -1};
	}
	return {c->r, c->g, c->b};
}

class Scene : public testing::Test {
protected:
	void *mark = nullptr;
	uint16_t textures = 0;
	std::string dir;
	sfx_t nodes[SFX_NODES_MAX];
	sfx_source_t sources[SFX_BANK_SOURCES];
	int16_t samples[64] = {};
	sfx_t *saved_nodes = nullptr;
	sfx_source_t *saved_sources = nullptr;
	uint32_t saved_sources_len = 0;

	static void SetUpTestSuite() {
		GTEST_FLAG_SET(death_test_style, "threadsafe");
		test_platform_paths();
	}
	void SetUp() override {
		if (!test_game_window_open(W, H)) {
			GTEST_SKIP() << "no display";
		}
		render_init(vec2i(W, H));
		mark = mem_hunk_mark();
		textures = render_texture_count();
		dir = test_asset_dir("scene");
		game_state = game_state_t{};
		draw_distance = 64000;

		// Sound nodes without a bank or a device.
		saved_nodes = sfx_nodes;
		saved_sources = sfx_sources;
		saved_sources_len = sfx_sources_len;
		for (sfx_t &n : nodes) {
			n.flags.store(0);
			n.volume_target.store(0);
			n.pitch.store(0);
		}
		for (sfx_source_t &s : sources) {
			s.samples = samples;
			s.length = 64;
		}
		sfx_nodes = nodes;
		sfx_sources = sources;
		sfx_sources_len = SFX_BANK_SOURCES;
		machine_without_spe = 1;
	}
	void TearDown() override {
		if (!mark) {
			return;
		}
		sfx_nodes = saved_nodes;
		sfx_sources = saved_sources;
		sfx_sources_len = saved_sources_len;
		scene_state = scene_state_t{};
		render_texture_truncate(textures);
		mem_hunk_release(mark);
		render_cleanup();
		test_game_window_close();
		test_platform_paths();
		draw_distance = 64000;
	}

	// A circuit folder "circ/" with the scenery and the sky, one flat
	// texture each.
	void write(const std::vector<prm_write_object_t> &scenery, const std::vector<prm_write_object_t> &sky) {
		std::vector<uint16_t> white(16 * 16, (uint16_t)(tim_colour(248, 248, 248) | 0x8000));
		bytes_t tex = cmp_write({tim_write_direct(16, 16, white)});
		bytes_write_file(dir + "/circ/scene.cmp", tex);
		bytes_write_file(dir + "/circ/sky.cmp", tex);
		bytes_write_file(dir + "/circ/scene.prm", prm_write(scenery));
		bytes_write_file(dir + "/circ/sky.prm", prm_write(sky));
	}
	void load(const std::vector<prm_write_object_t> &scenery, const std::vector<prm_write_object_t> &sky = {}) {
		// Neither model file may be empty.
		std::vector<prm_write_object_t> s = sky, objects = scenery;
		if (s.empty()) {
			s.push_back(fixture_object("sky", 0, 0, 0, quads(1)));
		}
		if (objects.empty()) {
			objects.push_back(fixture_object("bld_0", 0, 0, 0, quads(1)));
		}
		write(objects, s);
		scene_load("circ/", -700);
	}
	// Steps the game clock (ticks of at most 0.1 s) until the cycle time
	// has gone on to the next value of whole + fraction.
	void cycle_to(double fraction, double period = 1) {
		double t = system_cycle_time();
		double target = (floor(t / period) + 1) * period + fraction * period;
		double now = 1000;
		system_clock_step(now);
		while (system_cycle_time() < target - 1e-12) {
			now += fmin(0.05, target - system_cycle_time());
			system_clock_step(now);
		}
	}
};

TEST_F(Scene, ObjectsAreToldApartByTheFirstPrefixTheirNameBeginsWith) {
	load({
		fixture_object("start", 0, 0, 0, quads(3)),
		fixture_object("startredl01", 10, 0, 0, quads(3)),
		fixture_object("redl01", 20, 0, 0, quads(1)),
		fixture_object("redlight_x", 30, 0, 0, quads(1)),
		fixture_object("donkey", 40, 0, 0, quads(1)),
		fixture_object("donkeystad_", 50, 0, 0, quads(1)),
		fixture_object("lostad9", 60, -5, 7, quads(1)),
		fixture_object("stad_", 70, 0, 0, quads(1)),
		fixture_object("newstad_2", 80, 0, 0, quads(1)),
		fixture_object("sta", 90, 0, 0, quads(1)),
		fixture_object("stadium", 100, 0, 0, quads(1)),
		fixture_object("xstart", 110, 0, 0, quads(1)),
		fixture_object("newstad", 120, 0, 0, quads(1)),
	});
	auto origins = [](object_t *const *list, int len) {
		std::vector<float> xs;
		for (int i = 0; i < len; i++) {
			xs.push_back(list[i]->origin.x);
		}
		return xs;
	};
	EXPECT_EQ(origins(scene_state.start_booms, scene_state.start_booms_len), (std::vector<float>{0, 10}));
	EXPECT_EQ(origins(scene_state.red_lights, scene_state.red_lights_len), (std::vector<float>{20, 30}));
	EXPECT_EQ(origins(scene_state.oil_pumps, scene_state.oil_pumps_len), (std::vector<float>{40, 50}));
	ASSERT_EQ(scene_state.stands_len, 3);
	EXPECT_EQ(scene_state.stands[0].position.x, 60);
	EXPECT_EQ(scene_state.stands[0].position.y, -5);
	EXPECT_EQ(scene_state.stands[0].position.z, 7);
	EXPECT_EQ(scene_state.stands[1].position.x, 70);
	EXPECT_EQ(scene_state.stands[2].position.x, 80);
	EXPECT_EQ(scene_state.stands[0].sound, nullptr);

	// Every object stands at its origin; the sky is placed by its offset.
	int objects = 0;
	for (object_t *o = scene_state.objects; o; o = o->next, objects++) {
		EXPECT_EQ(o->mat.m[12], o->origin.x) << o->name;
		EXPECT_EQ(o->mat.m[13], o->origin.y) << o->name;
		EXPECT_EQ(o->mat.m[14], o->origin.z) << o->name;
	}
	EXPECT_EQ(objects, 13);
	ASSERT_NE(scene_state.sky, nullptr);
	EXPECT_EQ(scene_state.sky_offset.y, -700);
	EXPECT_EQ(scene_state.aurora_enabled, 0);
}

TEST_F(Scene, OneObjectTooManyOfAKindEndsTheProgram) {
	struct limit_t {
		const char *prefix;
		int max;
		const char *message;
	};
	for (limit_t c : {limit_t{"start", SCENE_START_BOOMS_MAX, "SCENE_START_BOOMS_MAX reached"},
			{"redl", SCENE_RED_LIGHTS_MAX, "SCENE_RED_LIGHTS_MAX reached"},
			{"donkey", SCENE_OIL_PUMPS_MAX, "SCENE_OIL_PUMPS_MAX reached"},
			{"newstad_", SCENE_STANDS_MAX, "SCENE_STANDS_MAX reached"}}) {
		SCOPED_TRACE(c.prefix);
		std::vector<prm_write_object_t> objects;
		for (int i = 0; i < c.max; i++) {
			objects.push_back(fixture_object(c.prefix + std::to_string(i), i, 0, 0, quads(3)));
		}
		load(objects);
		objects.push_back(fixture_object(c.prefix + std::string("x"), 0, 0, 0, quads(3)));
		write(objects, {fixture_object("sky", 0, 0, 0, quads(1))});
		EXPECT_EXIT(scene_load("circ/", 0), testing::ExitedWithCode(1), c.message);
	}
}

TEST_F(Scene, StartLightsGoRedOrangeGreenOneQuadAtATime) {
	load({fixture_object("start01", 0, 0, 0, quads(4)), fixture_object("start02", 5, 0, 0, quads(3))});
	scene_reset();
	const corner_t off = {32, 32, 32}, red = {255, 0, 0}, orange = {255, 128, 0}, green = {0, 255, 0}, other = {100, 100, 100};
	struct stage_t {
		int stage;
		corner_t lights[3];
	};
	for (stage_t s : {stage_t{1, {red, off, off}}, {2, {red, orange, off}}, {3, {red, orange, green}}, {0, {off, off, off}},
			{2, {off, orange, off}}, {4, {off, orange, off}}, {-1, {off, orange, off}}}) {
		SCOPED_TRACE(testing::Message() << "stage " << s.stage);
		scene_set_start_lights(s.stage);
		for (int b = 0; b < scene_state.start_booms_len; b++) {
			for (int i = 0; i < 3; i++) {
				for (int k = 0; k < 4; k++) {
					EXPECT_EQ(corner(scene_state.start_booms[b], i, k), s.lights[i]) << "boom " << b << " light " << i;
				}
			}
		}
		EXPECT_EQ(corner(scene_state.start_booms[0], 3, 0), other) << "the fourth quad is no light";
	}
	// A new start puts them out.
	scene_reset();
	EXPECT_EQ(corner(scene_state.start_booms[0], 1, 2), off);
}

// Lights are written only into textured quads that the object has: other
// records and whatever lies after the object's last record keep their
// bytes.
TEST_F(Scene, LightsColourOnlyTheTexturedQuadsAnObjectHas) {
	load({
		fixture_object("start_short", 0, 0, 0, quads(2)),
		fixture_object("start_mixed", 0, 0, 0, {{PRM_TYPE_GT4, 0, 100}, {PRM_TYPE_GT3, 0, 100}, {PRM_TYPE_F4, 0, 100}}),
		fixture_object("redl_flat", 0, 0, 0, {{PRM_TYPE_G4, 0, 100}, {PRM_TYPE_GT4, 0, 100}}),
		fixture_object("redl_none", 0, 0, 0, {}),
		fixture_object("after", 0, 0, 0, quads(3, 77)),
	});
	object_t *after = scene_state.objects->next->next->next->next;
	ASSERT_STREQ(after->name, "after");
	std::vector<uint8_t> before(after->primitives, after->primitives + 3 * sizeof(prm_gt4_t));
	std::vector<uint8_t> mixed(scene_state.start_booms[1]->primitives,
		scene_state.start_booms[1]->primitives + sizeof(prm_gt4_t) + sizeof(prm_gt3_t) + sizeof(prm_f4_t));

	scene_reset();
	for (int stage = 1; stage <= 3; stage++) {
		scene_set_start_lights(stage);
	}
	scene_update();

	EXPECT_EQ(corner(scene_state.start_booms[0], 0, 0), (corner_t{255, 0, 0}));
	EXPECT_EQ(corner(scene_state.start_booms[0], 1, 3), (corner_t{255, 128, 0}));
	EXPECT_EQ(corner(scene_state.start_booms[1], 0, 0), (corner_t{255, 0, 0}));
	EXPECT_EQ(corner(scene_state.start_booms[1], 1, 0), (corner_t{100, 100, 100}));
	EXPECT_EQ(corner(scene_state.start_booms[1], 2, 0), (corner_t{100, 100, 100}));
	// Only the three corner colours of the first quad changed in the mixed boom.
	std::vector<uint8_t> mixed_now(scene_state.start_booms[1]->primitives, scene_state.start_booms[1]->primitives + mixed.size());
	EXPECT_TRUE(std::equal(mixed.begin() + sizeof(prm_gt4_t), mixed.end(), mixed_now.begin() + sizeof(prm_gt4_t)));
	EXPECT_EQ(corner(scene_state.red_lights[0], 0, 0), (corner_t{100, 100, 100}));
	EXPECT_EQ(corner(scene_state.red_lights[0], 1, 0), (corner_t{100, 100, 100}));
	EXPECT_EQ(std::vector<uint8_t>(after->primitives, after->primitives + before.size()), before);
}

TEST_F(Scene, WithoutStartBoomsTheCountdownWritesNothing) {
	load({fixture_object("stad_1", 0, 0, 0, quads(3, 90))});
	for (int stage = 0; stage <= 3; stage++) {
		scene_set_start_lights(stage);
	}
	EXPECT_EQ(corner(scene_state.objects, 0, 0), (corner_t{90, 90, 90}));
	EXPECT_EQ(corner(scene_state.objects, 2, 3), (corner_t{90, 90, 90}));
}

TEST_F(Scene, RedLightsPulseOncePerSecondAndPumpsRockOverEightSeconds) {
	load({fixture_object("redl1", 0, 0, 0, quads(2)), fixture_object("redl2", 0, 0, 0, quads(1)),
		fixture_object("donkey1", 300, -40, 900, quads(1))});
	struct pulse_t {
		double fraction;
		int red;
	};
	for (pulse_t c : {pulse_t{0.25, 255}, {0.75, 0}, {1.0 / 12, 192}, {5.0 / 12, 192}, {7.0 / 12, 64}}) {
		SCOPED_TRACE(testing::Message() << "cycle fraction " << c.fraction);
		cycle_to(c.fraction);
		scene_update();
		for (int i = 0; i < scene_state.red_lights_len; i++) {
			for (int k = 0; k < 4; k++) {
				corner_t got = corner(scene_state.red_lights[i], 0, k);
				EXPECT_NEAR(got.r, c.red, 1);
				EXPECT_EQ(got.g, 0);
				EXPECT_EQ(got.b, 0);
			}
		}
		EXPECT_EQ(corner(scene_state.red_lights[0], 1, 0), (corner_t{100, 100, 100}));
	}

	object_t *pump = scene_state.oil_pumps[0];
	for (double fraction : {0.25, 0.75, 0.125}) {
		SCOPED_TRACE(testing::Message() << "pump at " << fraction << " of its period");
		cycle_to(fraction, 8);
		scene_update();
		float pitch = sinf(TWO_PI * (float)fraction);
		mat4_t expected = mat4_identity();
		mat4_position(&expected, pump->origin);
		mat4_rotation_ypr(&expected, vec3(pitch, 0, 0));
		for (int e = 0; e < 16; e++) {
			EXPECT_NEAR(pump->mat.m[e], expected.m[e], 1e-4) << "element " << e;
		}
	}
}

TEST_F(Scene, EveryStandHasACrowdThatPlaysBehindTheCameraToo) {
	load({fixture_object("stad_a", 0, 0, 300, quads(1)), fixture_object("lostad_b", 0, 0, -300, quads(1)),
		fixture_object("newstad_c", 0, 0, 20000, quads(1))});
	scene_reset();
	ASSERT_EQ(scene_state.stands_len, 3);
	for (int i = 0; i < 3; i++) {
		sfx_t *node = scene_state.stands[i].sound;
		ASSERT_NE(node, nullptr);
		EXPECT_EQ(node->source.load(), (uint32_t)SFX_NEWCROWD);
		EXPECT_EQ(node->flags.load() & (SFX_LOOP | SFX_RESERVED), (uint32_t)(SFX_LOOP | SFX_RESERVED));
	}
	EXPECT_NE(scene_state.stands[0].sound, scene_state.stands[1].sound);

	game_state.camera.position = vec3(0, 0, 0);
	game_state.camera.angles = vec3(0, 0, 0);
	scene_update();
	// Within 512 units the full 0.4, ahead or behind; further away less.
	EXPECT_FLOAT_EQ(scene_state.stands[0].sound->volume_target.load(), 0.4f);
	EXPECT_FLOAT_EQ(scene_state.stands[1].sound->volume_target.load(), 0.4f);
	float far = scene_state.stands[2].sound->volume_target.load();
	EXPECT_GT(far, 0);
	EXPECT_LT(far, 0.4f * 0.5f);
}

// The crowd's pitch comes from the camera's measured velocity: a frame
// without game time keeps the last one, never a value that is not a number.
TEST_F(Scene, AFrameWithoutTimeKeepsTheCrowdsPitch) {
	load({fixture_object("stad_a", 0, 0, 3000, quads(1))});
	scene_reset();
	camera_t *camera = &game_state.camera;
	camera->position = vec3(0, 0, 0);
	camera->update_func = [](camera_t *c, ship_t *, droid_t *) { c->position.z += 100; };
	system_clock_step(2000);
	system_clock_step(2000.05);
	camera_update(camera, nullptr, nullptr);
	scene_update();
	float pitch = scene_state.stands[0].sound->pitch.load();
	EXPECT_TRUE(isfinite(pitch));
	EXPECT_GT(pitch, 0.5f) << "the camera closes in on the stand";

	system_clock_step(2000.05);
	ASSERT_EQ(system_tick(), 0.0);
	camera_update(camera, nullptr, nullptr);
	scene_update();
	EXPECT_TRUE(isfinite(camera->real_velocity.z));
	EXPECT_FLOAT_EQ(scene_state.stands[0].sound->pitch.load(), pitch);
}

// What the camera draws: the sky always, scenery ahead within the draw
// distance and behind it by less than its radius.
class SceneDraw : public Scene {
protected:
	// The middle of the screen after drawing the scene from the origin,
	// looking along +z.
	bool drawn_in_middle() {
		render_frame_begin();
		game_state.camera.position = vec3(0, 0, 0);
		game_state.camera.angles = vec3(0, 0, 0);
		render_view_3d(game_state.camera.position, game_state.camera.angles);
		render_set_cull_backface(false);
		scene_draw(&game_state.camera);
		render_flush();
		uint8_t p[4] = {};
		glReadPixels(W / 2, H / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
		render_set_cull_backface(true);
		render_frame_end();
		return p[0] > 100;
	}
};

// A wall of 4000 x 4000 around its origin, facing the camera.
prm_write_object_t wall(const char *name, int32_t z, int16_t reach = 0) {
	prm_write_object_t o = fixture_object(name, 0, 0, z, {});
	o.vertices = {{-2000, -2000, reach}, {2000, -2000, reach}, {-2000, 2000, reach}, {2000, 2000, reach}};
	prm_write_primitive_t p = {};
	p.type = PRM_TYPE_GT4;
	for (int k = 0; k < 4; k++) {
		p.vertices[k] = (uint16_t)k;
		p.colours[k][0] = p.colours[k][1] = p.colours[k][2] = 128;
	}
	o.primitives.push_back(p);
	return o;
}

TEST_F(SceneDraw, ScenerySitsWithinTheDrawDistance) {
	draw_distance = 18000;
	struct distance_t {
		int32_t z;
		bool drawn;
	};
	for (distance_t c : {distance_t{17990, true}, {18000, false}, {18010, false}, {3000, true}}) {
		SCOPED_TRACE(testing::Message() << "wall at " << c.z);
		scene_state = scene_state_t{};
		render_texture_truncate(textures);
		mem_hunk_release(mark);
		load({wall("bld_1", c.z)}, {fixture_object("sky", 0, 0, 0, {})});
		EXPECT_EQ(drawn_in_middle(), c.drawn);
	}
}

TEST_F(SceneDraw, BehindTheCameraOnlyWithinTheObjectsRadius) {
	// Origins behind the camera, the walls 3000 ahead of them: radius 3000.
	struct behind_t {
		int32_t z;
		bool drawn;
	};
	for (behind_t c : {behind_t{-2000, true}, {-2900, true}}) {
		SCOPED_TRACE(testing::Message() << "origin at " << c.z);
		scene_state = scene_state_t{};
		render_texture_truncate(textures);
		mem_hunk_release(mark);
		load({wall("bld_1", c.z, 3000)}, {fixture_object("sky", 0, 0, 0, {})});
		EXPECT_FLOAT_EQ(scene_state.objects->radius, 3000);
		EXPECT_EQ(drawn_in_middle(), c.drawn);
	}
}

TEST_F(SceneDraw, TheSkyTravelsWithTheCameraBehindEverything) {
	// A sky wall 5000 ahead of the sky's centre, seen wherever the camera is.
	prm_write_object_t sky = wall("sky", 0, 5000);
	sky.primitives[0].colours[0][1] = sky.primitives[0].colours[1][1] = 0;
	load({}, {sky});
	EXPECT_TRUE(drawn_in_middle());
	game_state.camera.position = vec3(0, 0, 100000);
	game_state.camera.angles = vec3(0, 0, 0);
	render_frame_begin();
	render_view_3d(game_state.camera.position, game_state.camera.angles);
	render_set_cull_backface(false);
	scene_draw(&game_state.camera);
	render_flush();
	// The sky followed the camera: its translation is the camera plus the offset.
	EXPECT_EQ(scene_state.sky->mat.m[12], 0);
	EXPECT_EQ(scene_state.sky->mat.m[13], -700);
	EXPECT_EQ(scene_state.sky->mat.m[14], 100000);
	render_set_cull_backface(true);
	render_frame_end();
}

// Sky quads whose first corner lies above -6000 are the aurora's, in
// three kinds by height; triangles are passed over and any other record
// ends the walk.
TEST_F(Scene, AuroraTakesTheHighQuadsOfTheSkyInThreeKinds) {
	prm_write_object_t sky = fixture_object("sky", 0, 0, 0, {
		{PRM_TYPE_GT4, -5999, 100},   // too low
		{PRM_TYPE_GT4, -6001, 100},   // upper edge
		{PRM_TYPE_GT3, -9000, 100},   // a triangle: passed over
		{PRM_TYPE_GT4, -6799, 100},   // upper edge
		{PRM_TYPE_GT4, -6801, 100},   // whole
		{PRM_TYPE_GT4, -10999, 100},  // whole
		{PRM_TYPE_GT4, -11001, 100},  // lower edge
		{PRM_TYPE_F4, -9000, 100},    // ends the walk
		{PRM_TYPE_GT4, -9000, 100},
	});
	load({}, {sky, fixture_object("sky2", 0, 0, 0, quads(2))});
	scene_aurora_setup();
	EXPECT_EQ(scene_state.aurora_enabled, 1);
	ASSERT_EQ(scene_state.aurora_len, 5);
	EXPECT_EQ(std::vector<int16_t>(scene_state.aurora_kind, scene_state.aurora_kind + 6),
		(std::vector<int16_t>{SCENE_AURORA_UPPER, SCENE_AURORA_UPPER, SCENE_AURORA_WHOLE, SCENE_AURORA_WHOLE,
			SCENE_AURORA_LOWER, SCENE_AURORA_WHOLE}));

	system_clock_step(3000);
	system_clock_step(3000.05);
	scene_update();
	float h = (float)(system_time() / 30.0);
	auto expected = [h](int k) {
		return corner_t{(int)(sinf(k * h) * 64 + 190), (int)(sinf(k * (h + 0.054f)) * 64 + 190),
			(int)(sinf(k * (h + 0.039f)) * 64 + 190)};
	};
	const corner_t still = {100, 100, 100};
	object_t *o = scene_state.sky;
	// Primitive index, its kind's animated corners; each corner k of
	// primitive i is model vertex 4 i + k.
	struct animated_t {
		int primitive;
		bool corners[4];
	};
	for (animated_t a : {animated_t{0, {false, false, false, false}}, {1, {true, true, false, false}},
			{2, {false, false, false, false}}, {3, {true, true, false, false}}, {4, {true, true, true, true}},
			{5, {true, true, true, true}}, {6, {false, false, true, true}}, {8, {false, false, false, false}}}) {
		for (int k = 0; k < 4; k++) {
			if (a.primitive == 2 && k == 3) {
				continue;
			}
			corner_t want = a.corners[k] ? expected(4 * a.primitive + k) : still;
			corner_t got = corner(o, a.primitive, k);
			EXPECT_NEAR(got.r, want.r, 1) << "primitive " << a.primitive << " corner " << k;
			EXPECT_NEAR(got.g, want.g, 1) << "primitive " << a.primitive << " corner " << k;
			EXPECT_NEAR(got.b, want.b, 1) << "primitive " << a.primitive << " corner " << k;
			if (a.corners[k]) {
				EXPECT_GE(std::min({got.r, got.g, got.b}), 126);
				EXPECT_LE(std::max({got.r, got.g, got.b}), 254);
			}
		}
	}
	// The second sky object is not the sky.
	EXPECT_EQ(corner(o->next, 0, 0), still);
}

TEST_F(Scene, AuroraKeepsTheFirstEightyQuads) {
	std::vector<quad_t> q(90, quad_t{PRM_TYPE_GT4, -8000, 100});
	load({}, {fixture_object("sky", 0, 0, 0, q)});
	scene_aurora_setup();
	ASSERT_EQ(scene_state.aurora_len, SCENE_AURORA_QUADS_MAX);
	system_clock_step(3000);
	system_clock_step(3000.05);
	scene_update();
	EXPECT_NE(corner(scene_state.sky, 79, 0), (corner_t{100, 100, 100}));
	for (int i = 80; i < 90; i++) {
		EXPECT_EQ(corner(scene_state.sky, i, 0), (corner_t{100, 100, 100})) << "quad " << i;
	}
	// Without the set-up the sky stays as loaded, and a new circuit drops it.
	load({}, {fixture_object("sky", 0, 0, 0, q)});
	EXPECT_EQ(scene_state.aurora_enabled, 0);
	scene_update();
	EXPECT_EQ(corner(scene_state.sky, 0, 0), (corner_t{100, 100, 100}));
}

// Every circuit folder the generator writes: the scenery loads with the
// objects the race animates, each in the form its animation writes into.
TEST_F(Scene, EveryGeneratedCircuitHasItsBoomsLightsPumpsAndStands) {
	std::string data = test_data_dir();
	ASSERT_FALSE(data.empty());
	test_assets_from(data);
	std::vector<std::string> folders;
	for (const circuit_t &c : content_circuits) {
		for (const circuit_settings_t &s : c.settings) {
			folders.push_back(s.path);
		}
	}
	for (const circuit_t &c : content_circuits_sequel) {
		folders.push_back(c.settings[0].path);
	}
	for (const std::string &folder : folders) {
		SCOPED_TRACE(folder);
		void *before = mem_hunk_mark();
		uint16_t tex = render_texture_count();
		scene_load(folder.c_str(), -1000);
		EXPECT_GE(scene_state.start_booms_len, 1);
		EXPECT_GE(scene_state.red_lights_len, 1);
		EXPECT_EQ(scene_state.oil_pumps_len, 2);
		EXPECT_GE(scene_state.stands_len, 2);
		for (int i = 0; i < scene_state.start_booms_len; i++) {
			uint8_t *at = scene_state.start_booms[i]->primitives;
			for (int p = 0; p < SCENE_START_LIGHTS; p++) {
				prm_primitive_t prm = prm_primitive_get(at);
				EXPECT_EQ(prm.header.type, PRM_TYPE_GT4) << "light " << p;
				at += prm_primitive_size(prm.header.type);
			}
		}
		for (int i = 0; i < scene_state.red_lights_len; i++) {
			EXPECT_EQ(prm_primitive_get(scene_state.red_lights[i]->primitives).header.type, PRM_TYPE_GT4);
		}
		// The aurora's circuits give it exactly its curtains, in their three
		// kinds; other skies hold only triangles and quads too.
		scene_aurora_setup();
		bool aurora = folder == "korvane/track13/" || folder == "korvane/Levels-Korvane3051/TORINKEYS/";
		if (aurora) {
			ASSERT_EQ(scene_state.aurora_len, SCENE_AURORA_QUADS_MAX);
			int kinds[3] = {};
			for (int i = 0; i < scene_state.aurora_len; i++) {
				kinds[-scene_state.aurora_kind[i]]++;
			}
			EXPECT_EQ(kinds[0], 40);
			EXPECT_EQ(kinds[1], 20);
			EXPECT_EQ(kinds[2], 20);
		}
		uint8_t *at = scene_state.sky->primitives;
		for (int i = 0; i < scene_state.sky->primitives_len; i++) {
			uint16_t type = prm_primitive_get(at).header.type;
			ASSERT_TRUE(type == PRM_TYPE_GT3 || type == PRM_TYPE_GT4) << "sky primitive " << i;
			at += prm_primitive_size(type);
		}
		scene_state = scene_state_t{};
		render_texture_truncate(tex);
		mem_hunk_release(before);
	}
	std::filesystem::remove_all(data);
}

}  // namespace
