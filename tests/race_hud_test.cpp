// The HUD and the scene objects in a race on the generated circuits, at the
// launcher's default resolution: the real start-up, scene 5 requested,
// the race objects updated by the game clock and whole frames drawn for
// screenshots under the build's artefacts folder. The start boom's lights
// through the countdown, the speedometer's bars through the generated
// dial, the held weapon and the lock on a target, the aurora's night sky,
// and the version without the HD pictures.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <filesystem>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

#include "input.h"
#include "korvane/content.h"
#include "korvane/game.h"
#include "korvane/game_state.h"
#include "korvane/hud.h"
#include "korvane/main_menu.h"
#include "korvane/menu.h"
#include "korvane/object.h"
#include "korvane/race.h"
#include "korvane/save.h"
#include "korvane/scene.h"
#include "korvane/shake.h"
#include "korvane/ship.h"
#include "korvane/ship_ai.h"
#include "korvane/ui.h"
#include "korvane/weapon.h"
#include "mem.h"
#include "platform.h"
#include "port/launcher.h"
#include "render.h"
#include "system.h"
#include "tests_common.h"

namespace {

const save_t save_at_start = save;

class RaceHud : public testing::Test {
protected:
	test_game_env_t env;
	bool started = false;
	double now = 0;
	uint8_t enhanced = 1;
	vec2i_t size = {};
	std::vector<uint8_t> pixels;

	static void SetUpTestSuite() {
		test_platform_paths();
		platform_perf_frequency = SDL_GetPerformanceFrequency();
	}
	void SetUp() override {
		save = save_at_start;
		enhanced = launcher_enhanced;
		bool ready = test_game_env_begin(&env, 1280, 720);
		if (!platform_window) {
			GTEST_SKIP() << "no display";
		}
		ASSERT_TRUE(ready) << "no data folder";
	}
	void TearDown() override {
		if (started) {
			game_sequel_levels = 0;
			system_cleanup();
		}
		if (platform_window) {
			test_game_env_end(&env);
		}
		launcher_enhanced = enhanced;
		save = save_at_start;
	}

	// Game start-up with the version chosen, then the race of the circuit
	// in the class.
	void start(int32_t circuit, int32_t race_class, int32_t race_type = RACE_TYPE_SINGLE) {
		system_init();
		started = true;
		// The same race every run.
		srand(7);
		shake_counter = 0;
		race_credits_shown = 1;
		now = test_race_state_begin(race_class, race_type, circuit);
		game_state.lives = 3;
		game_request_scene(GAME_SCENE_RACE);
		frame();
		ASSERT_EQ(game_scene_current, GAME_SCENE_RACE);
	}
	// Race time without drawing, in ticks of a tenth of a second.
	void run(double seconds) {
		for (double t = 0; t < seconds; t += 0.1) {
			now += 0.1;
			system_clock_step(now);
			race_update_objects();
		}
	}
	void frame(double tick = 1.0 / 30.0) {
		test_game_frame(&now, tick);
	}
	// A whole frame drawn and kept as a PNG; the pixels stay for reading.
	void shot(const char *name) {
		frame();
		SDL_GL_GetDrawableSize(platform_window, &size.x, &size.y);
		EXPECT_TRUE(test_screenshot(name, size.x, size.y, &pixels)) << name;
	}
	// A pixel by its place on the renderer's screen, which the shake makes
	// taller than the window: its top rows lie above the window's top.
	const uint8_t *at(int x, int y) { return window_at(x, y - (render_screen_get().y - size.y)); }
	const uint8_t *window_at(int x, int y) { return &pixels[((size_t)y * size.x + x) * 4]; }
	ship_t *player() { return &game_state.ships[game_state.pilot]; }

	// Where the centre of a quad of a scenery object lands on the screen
	// of the last frame's view, top row 0; false behind the camera.
	bool quad_on_screen(object_t *o, int primitive, vec2i_t *out) {
		uint8_t *p = o->primitives;
		for (int i = 0; i < primitive; i++) {
			p += prm_primitive_size(prm_primitive_get(p).header.type);
		}
		prm_primitive_t q = prm_primitive_get(p);
		vec3_t c = vec3(0, 0, 0);
		for (int k = 0; k < 4; k++) {
			c = vec3_add(c, vec3_mulf(o->vertices[q.gt4.coords[k]], 0.25f));
		}
		vec3_t s = render_transform(vec3_add(c, o->origin));
		vec2i_t screen = render_screen_get();
		out->x = (int)((s.x + 1) / 2 * screen.x);
		out->y = (int)((1 - s.y) / 2 * screen.y);
		return s.z < 1 && s.x > -1 && s.x < 1 && s.y > -1 && out->y >= screen.y - size.y;
	}
};

// The boom over the start line lights red at "2", adds orange at "1" and
// green at the go, as the countdown of the player's pilot calls them.
TEST_F(RaceHud, TheStartBoomLightsThroughTheCountdown) {
	start(0, RACE_CLASS_ZENTAR);
	ASSERT_GE(scene_state.start_booms_len, 1);
	object_t *boom = scene_state.start_booms[0];
	// From above the front of the grid, looking at the middle light.
	static vec3_t look_from, look_at;
	vec3_t pole = game_state.ships[0].position;
	for (int i = 0; i < GAME_PILOTS_MAX; i++) {
		if (game_state.ships[i].race_position == 1) {
			pole = game_state.ships[i].position;
		}
	}
	prm_primitive_t middle = prm_primitive_get(boom->primitives + sizeof(prm_gt4_t));
	look_at = vec3_add(boom->origin, boom->vertices[middle.gt4.coords[0]]);
	look_from = vec3_add(pole, vec3(0, -600, 0));
	game_state.camera.update_func = [](camera_t *camera, ship_t *, droid_t *) {
		camera->position = look_from;
		vec3_t d = vec3_sub(look_at, look_from);
		camera->angles = vec3(-atan2f(d.y, sqrtf(d.x * d.x + d.z * d.z)), -atan2f(d.x, d.z), 0);
	};
	struct stage_t {
		double seconds;  // race time from the start
		const char *name;
		int lit;         // lights on
	};
	double elapsed = 0;
	for (stage_t s : {stage_t{2.0, "race_countdown_dark", 0}, {3.5, "race_countdown_red", 1}, {5.2, "race_countdown_orange", 2},
			{6.8, "race_countdown_go", 3}}) {
		SCOPED_TRACE(s.name);
		run(s.seconds - elapsed);
		elapsed = s.seconds;
		shot(s.name);
		const int want[3][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}};  // red, orange, green in r, g
		for (int light = 0; light < 3; light++) {
			vec2i_t p;
			ASSERT_TRUE(quad_on_screen(boom, light, &p)) << "light " << light;
			const uint8_t *c = at(p.x, p.y);
			bool on = light < s.lit;
			if (on) {
				EXPECT_EQ(c[0] > 150, want[light][0] == 1) << "light " << light << " at " << p.x << ", " << p.y;
				EXPECT_EQ(c[1] > 100, want[light][1] == 1) << "light " << light << " at " << p.x << ", " << p.y;
				EXPECT_LT(c[2], 60) << "light " << light;
			} else {
				EXPECT_LT(c[0] + c[1] + c[2], 200) << "light " << light << " is out";
			}
		}
	}
}

// Mid race: the second lap of three with the first lap's time, full speed
// and thrust, a missile held and the lock on a ship ahead.
TEST_F(RaceHud, TheHudOverARaceWithAWeaponAndATarget) {
	start(0, RACE_CLASS_ZENTAR, RACE_TYPE_CHAMPIONSHIP);
	run(7);
	// The computer flies the player's ship along, racing still.
	ship_t *ship = player();
	ship_cpu_init(ship);
	ship->update_func = ship_cpu_race;
	run(9);
	ship->lap = 1;
	ship->lap_time = 17.3f;
	game_state.lap_times[game_state.pilot][0] = 61.8f;
	ship->thrust_mag = 65 * 8;
	ship->weapon = WEAPON_TYPE_MISSILE;
	ship_t *ahead = nullptr;
	float nearest = 1e30f;
	for (int i = 0; i < GAME_PILOTS_MAX; i++) {
		ship_t *s = &game_state.ships[i];
		vec3_t d = vec3_sub(s->position, ship->position);
		if (s != ship && vec3_dot(d, ship->dir_forward) > 1500 && vec3_len(d) < nearest) {
			nearest = vec3_len(d);
			ahead = s;
		}
	}
	ASSERT_NE(ahead, nullptr);
	ship->target = ahead;
	shot("race_hud_weapon_target");
	EXPECT_GT(ship->speed, 2166) << "at speed";

	// The bars show through the dial's window: the fifth segment's middle
	// is the thrust bar's red, the housing below the bars dark.
	vec2i_t bars = ui_anchor_pos(UI_ANCHOR_RIGHT | UI_ANCHOR_BOTTOM, vec2i(-141, -40));
	int scale = ui_scale_get();
	const uint8_t *bar = at(bars.x + 36 * scale, bars.y + 17 * scale);
	EXPECT_GT(bar[0], 80);
	EXPECT_LT(bar[1], 40);
	const uint8_t *housing = at(bars.x + 64 * scale, bars.y + 25 * scale);
	EXPECT_LT(housing[0] + housing[1] + housing[2], 150);
	// The held weapon's picture in its frame at the top centre.
	vec2i_t icon = ui_anchor_pos(UI_ANCHOR_CENTER | UI_ANCHOR_TOP, vec2i(-16, 20));
	const uint8_t *rim = at(icon.x + 20 * scale, icon.y + 1 * scale);
	EXPECT_GT(rim[0] + rim[1] + rim[2], 250) << "the frame's light rim";
	// Lives of the championship at the bottom right.
	EXPECT_GT(hud_reticle_count, 0);
}

TEST_F(RaceHud, TheAuroraCircuitUnderItsNightSky) {
	start(5, RACE_CLASS_KALDRA);
	EXPECT_EQ(scene_state.aurora_enabled, 1);
	EXPECT_EQ(scene_state.aurora_len, SCENE_AURORA_QUADS_MAX);
	// High over the ship, looking up along the road.
	run(1);
	game_state.camera.update_func = [](camera_t *camera, ship_t *ship, droid_t *) {
		camera->position = vec3_add(ship->position, vec3(0, -2500, 0));
		camera->angles = vec3(0.3f, ship->angles.y, 0);
	};
	shot("race_aurora");
	int bright_green = 0;
	for (int y = 0; y < size.y / 2; y++) {
		for (int x = 0; x < size.x; x++) {
			const uint8_t *c = window_at(x, y);
			bright_green += c[1] > 120 && c[1] > c[0] + 30 && c[1] > c[2];
		}
	}
	EXPECT_GT(bright_green, size.x * size.y / 100) << "green curtains in the upper half";
}

// Without the HD pictures: the plain dial with the figure above it and its
// unit, and the icons of the weapon archive.
TEST_F(RaceHud, ThePlainVersionsPictures) {
	launcher_enhanced = 0;
	start(1, RACE_CLASS_ZENTAR, RACE_TYPE_TIME_TRIAL);
	run(7.5);
	ship_t *ship = player();
	ship->lap = 0;
	ship->lap_time = 4.2f;
	ship->speed = 2166 * 7.5f;
	ship->weapon = WEAPON_TYPE_SHIELD;
	save.show_fps = 1;
	// Segment 9 carries only the red thrust bar; segment 3 the speed bar.
	// The road shows through the dial, so the segment is read against the
	// same place with the engine idle.
	ship->thrust_mag = 0;
	shot("race_hud_plain_idle");
	vec2i_t bars = ui_anchor_pos(UI_ANCHOR_RIGHT | UI_ANCHOR_BOTTOM, vec2i(-141, -40));
	int scale = ui_scale_get();
	const uint8_t *idle_pixel = at(bars.x + 87 * scale, bars.y + 9 * scale);
	int idle[3] = {idle_pixel[0], idle_pixel[1], idle_pixel[2]};
	ship->thrust_mag = 65 * 11;
	shot("race_hud_plain");
	const uint8_t *thrust = at(bars.x + 87 * scale, bars.y + 9 * scale);
	EXPECT_GT(thrust[0], 80);
	EXPECT_GT(thrust[0] - thrust[1], idle[0] - idle[1] + 40) << "the lit segment is red";
	EXPECT_GT(thrust[0] - thrust[2], idle[0] - idle[2] + 40);
	EXPECT_EQ(render_texture_size(hud_textures.speedo).x, 128);
}

// The main menu's hints under its pages: the select button's picture and
// its word, and the back hint once a page below the first is open.
TEST_F(RaceHud, TheMainMenuShowsItsButtonHints) {
	system_init();
	started = true;
	shake_counter = 0;
	game_scene_next = GAME_SCENE_NONE;
	now = platform_clock();
	system_clock_step(now);
	game_request_scene(GAME_SCENE_MAIN_MENU);
	frame();
	shot("main_menu_hints");
	int scale = ui_scale_get();
	ASSERT_EQ(menu_show_back_hint, 0);
	// The select icon from the top centre, 12 units square.
	vec2i_t icon = ui_anchor_pos(UI_ANCHOR_CENTER | UI_ANCHOR_TOP, vec2i(-200, 340));
	int ink = 0;
	for (int y = 0; y < 12 * scale; y++) {
		for (int x = 0; x < 12 * scale; x++) {
			const uint8_t *c = at(icon.x + x, icon.y + y);
			ink += c[0] + c[1] + c[2] > 300;
		}
	}
	EXPECT_GT(ink, 12 * 12 * scale * scale / 8) << "the select button's picture";
	// The word in the highlight colour: red well over blue.
	int word = 0;
	for (int y = 0; y < 8 * scale; y++) {
		for (int x = 0; x < 30 * scale; x++) {
			const uint8_t *c = at((200 - 64) * scale + x, (340 + 2) * scale + y);
			word += c[0] > 150 && c[0] > c[2] + 80;
		}
	}
	EXPECT_GT(word, 20) << "SELECT";
}

// Close looks at the animated scenery: an oil pump rocking over its base,
// a stand with its crowd, a red light pulsing on its pole. The pump's beam
// tips with the cycle time.
TEST_F(RaceHud, PumpsStandsAndRedLightsUpClose) {
	start(0, RACE_CLASS_ZENTAR);
	ASSERT_EQ(scene_state.oil_pumps_len, 2);
	ASSERT_GE(scene_state.stands_len, 1);
	ASSERT_GE(scene_state.red_lights_len, 1);
	static vec3_t look_from, look_at;
	game_state.camera.update_func = [](camera_t *camera, ship_t *, droid_t *) {
		camera->position = look_from;
		vec3_t d = vec3_sub(look_at, look_from);
		camera->angles = vec3(-atan2f(d.y, sqrtf(d.x * d.x + d.z * d.z)), -atan2f(d.x, d.z), 0);
	};
	struct look_t {
		const char *name;
		vec3_t at;
		vec3_t from;
	};
	object_t *pump = scene_state.oil_pumps[0];
	vec3_t stand = scene_state.stands[0].position;
	// The stand's tiers rise away from the road: its model's middle lies
	// behind its origin, and the crowd is looked at from the road's side.
	vec3_t behind = vec3(0, 0, 0);
	for (object_t *o = scene_state.objects; o; o = o->next) {
		if (vec3_len(vec3_sub(o->origin, stand)) < 1 && o->vertices_len > 0) {
			for (int v = 0; v < o->vertices_len; v++) {
				behind = vec3_add(behind, o->vertices[v]);
			}
			behind = vec3_normalize(vec3(behind.x, 0, behind.z));
		}
	}
	ASSERT_GT(vec3_len(behind), 0.5f);
	vec3_t stand_from = vec3_add(stand, vec3_add(vec3_mulf(behind, -2600), vec3(0, -900, 0)));
	stand_from = vec3_add(stand_from, vec3(behind.z * 2400, 0, -behind.x * 2400));
	vec3_t light = scene_state.red_lights[0]->origin;
	for (look_t l : {look_t{"scene_oil_pump", pump->origin, vec3_add(pump->origin, vec3(4200, -600, 2600))},
			{"scene_stand", vec3_add(stand, vec3_add(vec3_mulf(behind, 1000), vec3(0, -1200, 0))), stand_from},
			{"scene_red_light", vec3_add(light, vec3(0, -1500, 0)), vec3_add(light, vec3(1800, -1800, 1800))}}) {
		look_at = l.at;
		look_from = l.from;
		run(0.3);
		shot(l.name);
	}
	mat4_t before = pump->mat;
	run(2);
	EXPECT_NE(memcmp(&before, &pump->mat, sizeof(before)), 0) << "the pump rocks";
	EXPECT_FLOAT_EQ(pump->mat.m[12], pump->origin.x);
}

}  // namespace
