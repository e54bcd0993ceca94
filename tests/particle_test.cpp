#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "korvane/game_state.h"
#include "ship_pilot_fixture.h"
#include "weapon_fixture.h"

// 1/32 s: timer sums are exact.
#define TICK (1.0 / 32.0)

class Particles : public testing::Test {
protected:
	void SetUp() override {
		WEAPON_REQUIRE_ASSETS();
		srand(99);
		launcher_enhanced = 1;
		particles_init();
		pilot_tick(TICK);
	}
	void TearDown() override { launcher_enhanced = 1; }

	// Ten particles flying along x at i units a second, all with a second
	// to live.
	void spawn_ten(void) {
		for (int i = 0; i < 10; i++) {
			particles_spawn(vec3(0, 0, 0), 0, vec3((float)i, 0, 0), 64);
			particles[i].timer = 1;
		}
	}
};

TEST_F(Particles, ASpawnIsASquareNeutralSpriteOfItsTypesTextureWithUnderASecondToLive) {
	particles_spawn(vec3(1, 2, 3), 0, vec3(4, 5, 6), 300);
	particles_spawn(vec3(0, 0, 0), 3, vec3(0, 0, 0), 10);
	ASSERT_EQ(particles_active, 2);
	particle_t &p = particles[0];
	EXPECT_EQ(p.position.y, 2);
	EXPECT_EQ(p.velocity.z, 6);
	EXPECT_EQ(p.size.x, 300);
	EXPECT_EQ(p.size.y, 300);
	EXPECT_EQ(p.color.r, 128);
	EXPECT_EQ(p.color.g, 128);
	EXPECT_EQ(p.color.b, 128);
	EXPECT_EQ(p.color.a, 128);
	EXPECT_GE(p.timer, 0.75f);
	EXPECT_LE(p.timer, 1.0f);
	// The archive's entries are consecutive textures.
	EXPECT_EQ(particles[1].texture, p.texture + 3);
}

TEST_F(Particles, ATypeBeyondTheArchiveEndsTheProgram) {
	EXPECT_EXIT(particles_spawn(vec3(0, 0, 0), 8, vec3(0, 0, 0), 10), testing::ExitedWithCode(1), "Texture 8 not in list of len 8");
}

TEST_F(Particles, TheSpawnAfterTheLastFreeEntryIsIgnored) {
	for (int i = 0; i < PARTICLES_MAX; i++) {
		particles_spawn(vec3((float)i, 0, 0), 1, vec3(0, 0, 0), 64);
	}
	ASSERT_EQ(particles_active, PARTICLES_MAX);
	particle_t last = particles[PARTICLES_MAX - 1];
	particles_spawn(vec3(-1, -1, -1), 2, vec3(0, 0, 0), 512);
	particles_spawn_enhanced(vec3(-1, -1, -1), 2, vec3(0, 0, 0), 512);
	EXPECT_EQ(particles_active, PARTICLES_MAX);
	EXPECT_EQ(memcmp(&last, &particles[PARTICLES_MAX - 1], sizeof(particle_t)), 0);
}

TEST_F(Particles, AParticleLivesUntilItsTimerDropsBelowZero) {
	particles_spawn(vec3(0, 0, 0), 0, vec3(32, 0, 0), 64);
	particles[0].timer = 0.75f;
	// 24 frames of 1/32 s bring it to exactly 0: still alive.
	for (int i = 0; i < 24; i++) {
		particles_update();
	}
	ASSERT_EQ(particles_active, 1);
	EXPECT_FLOAT_EQ(particles[0].timer, 0);
	EXPECT_FLOAT_EQ(particles[0].position.x, 24);
	particles_update();
	EXPECT_EQ(particles_active, 0);
}

TEST_F(Particles, RemovingAnEntryMovesTheLastOneInAndUpdatesItThere) {
	spawn_ten();
	particles[3].timer = 0.01f;
	particles_update();
	ASSERT_EQ(particles_active, 9);
	// Each left is updated once: x = speed x tick.
	for (int i = 0; i < 9; i++) {
		float speed = i == 3 ? 9 : (float)i;
		EXPECT_FLOAT_EQ(particles[i].velocity.x, speed) << i;
		EXPECT_FLOAT_EQ(particles[i].position.x, speed * (float)TICK) << i;
		EXPECT_FLOAT_EQ(particles[i].timer, 1 - (float)TICK) << i;
	}
}

TEST_F(Particles, ALastEntryThatEndsTooIsDroppedInTheSlotItMovedTo) {
	spawn_ten();
	particles[3].timer = 0.01f;
	particles[9].timer = 0.01f;
	particles_update();
	ASSERT_EQ(particles_active, 8);
	// 9 moved into 3 and ended there; 8 moved in after it.
	EXPECT_FLOAT_EQ(particles[3].velocity.x, 8);
	for (int i = 0; i < 8; i++) {
		EXPECT_FLOAT_EQ(particles[i].position.x, particles[i].velocity.x * (float)TICK) << i;
	}
}

TEST_F(Particles, EnhancedSpawnsAreHalfSizeWithTheirOwnPicturesMadeOnceAtLoad) {
	uint16_t before = render_texture_count();
	// A fresh load: the eight archive entries, then the seven pictures.
	particles_load();
	ASSERT_EQ(render_texture_count(), before + 8 + 7);
	struct {
		uint16_t type;
		int32_t size;
		int32_t half;
		uint16_t texture;
	} rows[] = {
		{6, 100, 50, 0},                              // no picture yet: texture 0
		{1, 512, 256, (uint16_t)(before + 8)},
		{6, 3, 1, (uint16_t)(before + 8)},            // the last picture again
		{8, 1, 0, (uint16_t)(before + 14)},
		{7, -5, -2, (uint16_t)(before + 13)},
		{0, 64, 32, (uint16_t)(before + 13)},
		{5, 40, 20, (uint16_t)(before + 12)},
		{2, 40, 20, (uint16_t)(before + 9)},
	};
	for (auto &row : rows) {
		particles_init();
		particles_spawn_enhanced(vec3(0, 0, 0), row.type, vec3(0, 0, 0), row.size);
		ASSERT_EQ(particles_active, 1);
		EXPECT_EQ(particles[0].size.x, row.half) << row.type << " " << row.size;
		EXPECT_EQ(particles[0].size.y, row.half);
		EXPECT_EQ(particles[0].texture, row.texture) << row.type;
	}
	// A thousand scrapes' sparks make no texture.
	uint16_t count = render_texture_count();
	for (int i = 0; i < 1000; i++) {
		if (particles_active == PARTICLES_MAX) {
			particles_init();
		}
		particles_spawn_enhanced(vec3(0, 0, 0), i % 2 ? 5 : 7, vec3(0, 0, 0), 256);
	}
	EXPECT_EQ(render_texture_count(), count);

	// Without the enhanced version: the archive's entry, at half size.
	launcher_enhanced = 0;
	particles_init();
	particles_spawn_enhanced(vec3(0, 0, 0), 5, vec3(0, 0, 0), 256);
	EXPECT_EQ(particles[0].texture, before + 5);
	EXPECT_EQ(particles[0].size.x, 128);
}

TEST_F(Particles, DrawingIsAdditiveAndPutsTheRendererBack) {
	render_frame_begin();
	render_view_3d(vec3(0, 0, -1000), vec3(0, 0, 0));
	// Nothing to draw: no state is touched.
	render_set_blend_mode(RENDER_BLEND_LIGHTER);
	particles_draw();
	EXPECT_EQ(render_blend_mode, RENDER_BLEND_LIGHTER);
	render_set_blend_mode(RENDER_BLEND_NORMAL);

	particles_spawn(vec3(-200, 0, 0), 4, vec3(0, 0, 0), 200);
	particles_spawn(vec3(200, 0, 0), 4, vec3(0, 0, 0), 200);
	particles_spawn(vec3(200, 0, 0), 4, vec3(0, 0, 0), 200);
	particles_draw();
	render_flush();
	EXPECT_EQ(render_blend_mode, RENDER_BLEND_NORMAL);
	GLboolean depth_write = GL_FALSE;
	glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_write);
	EXPECT_EQ(depth_write, GL_TRUE);
	std::vector<uint8_t> shot = weapon_screenshot("particles_additive");
	// Two flashes on one spot add up: the right one is brighter.
	int left = weapon_pixels_lit(shot, 0, 0, WEAPON_SCREEN_W / 2, WEAPON_SCREEN_H, 0);
	int right = weapon_pixels_lit(shot, WEAPON_SCREEN_W / 2, 0, WEAPON_SCREEN_W, WEAPON_SCREEN_H, 0);
	ASSERT_GT(left, 100);
	int left_sum = 0, right_sum = 0;
	for (int y = 0; y < WEAPON_SCREEN_H; y++) {
		for (int x = 0; x < WEAPON_SCREEN_W; x++) {
			const uint8_t *p = &shot[((size_t)y * WEAPON_SCREEN_W + x) * 4];
			(x < WEAPON_SCREEN_W / 2 ? left_sum : right_sum) += p[0] + p[1] + p[2];
		}
	}
	EXPECT_NEAR(right, left, left / 10);
	EXPECT_GT(right_sum, left_sum * 3 / 2);
}

// A rocket flown into the wall beside the road: its smoke trail and the
// burst where it hit, a few frames on.
TEST_F(Particles, ARocketExplodingOnTheWallThrowsFireAndSmoke) {
	pilot_ring_t ring;
	pilot_sfx_setup();
	pilot_ring_build(&ring, 400, 60000, 1000);
	memset((void *)&game_state, 0, sizeof(game_state));
	for (int i = 0; i < GAME_PILOTS_MAX; i++) {
		pilot_ship_place(&game_state.ships[i], i, &ring.sections[200 + 2 * i], 0);
	}
	ship_t *ship = &game_state.ships[0];
	pilot_ship_place(ship, 0, &ring.sections[10], 1);
	// Aimed across the road at the outer wall.
	vec3_t radial = vec3_normalize(vec3(ship->position.x, 0, ship->position.z));
	ship->angles.y += 0.35f;
	ship->dir_forward = pilot_forward(ship->angles);
	game_state.camera.position = ship->position;
	weapons_init();
	weapons_fire(ship, WEAPON_TYPE_ROCKET);
	int frames = 0;
	while (weapons_active > 0 && frames < 200) {
		weapons_update();
		particles_update();
		frames++;
	}
	ASSERT_EQ(weapons_active, 0);
	for (int i = 0; i < 4; i++) {
		particles_update();
	}
	ASSERT_GT(particles_active, 32);
	// The burst's centre: the mean of the fire particles' positions.
	vec3_t centre = vec3(0, 0, 0);
	int fire = 0;
	for (int i = 0; i < particles_active; i++) {
		if (vec3_len(particles[i].velocity) > 0 && particles[i].size.x == 256) {
			centre = vec3_add(centre, particles[i].position);
			fire++;
		}
	}
	ASSERT_GT(fire, 0);
	centre = vec3_divf(centre, (float)fire);

	// Seen from the road, back along the rocket's way.
	render_frame_begin();
	vec3_t eye = vec3_add(vec3_sub(centre, vec3_mulf(ship->dir_forward, 1100)), vec3(0, -300, 0));
	eye = vec3_sub(eye, vec3_mulf(radial, 300));
	vec3_t d = vec3_sub(centre, eye);
	render_view_3d(eye, vec3(-atan2f(d.y, sqrtf(d.x * d.x + d.z * d.z)), -atan2f(d.x, d.z), 0));
	weapon_draw_floor(0, 200000, rgba(40, 44, 52, 255));
	particles_draw();
	render_flush();
	std::vector<uint8_t> shot = weapon_screenshot("explosion_particles");
	EXPECT_GT(weapon_pixels_lit(shot, WEAPON_SCREEN_W / 4, WEAPON_SCREEN_H / 4, 3 * WEAPON_SCREEN_W / 4, 3 * WEAPON_SCREEN_H / 4, 250), 1500);
}
