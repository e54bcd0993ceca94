#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>

#include "korvane/camera.h"
#include "korvane/droid.h"
#include "korvane/save.h"
#include "korvane/ship.h"
#include "korvane/track.h"
#include "system.h"

// A straight road of sections along +z, 1000 apart, closed into a ring by
// its links so that every walk of the cameras has somewhere to go.
#define RING_SECTIONS 40

static track_section_t ring[RING_SECTIONS];

static void ring_build(void) {
	for (int32_t i = 0; i < RING_SECTIONS; i++) {
		ring[i] = track_section_t{};
		ring[i].prev = &ring[(i + RING_SECTIONS - 1) % RING_SECTIONS];
		ring[i].next = &ring[(i + 1) % RING_SECTIONS];
		ring[i].center = vec3(0, 0, 1000.0f * (float)i);
		ring[i].num = (int16_t)i;
	}
}

// The game clock advances by exactly this much per frame.
static const double TICK = 1.0 / 16.0;
static double clock_now = 1000;

static void tick_frame(void) {
	clock_now += TICK;
	system_clock_step(clock_now);
}

class Camera : public testing::Test {
protected:
	camera_t camera;
	ship_t ship;
	droid_t droid;

	void SetUp() override {
		ring_build();
		camera = camera_t{};
		ship = ship_t{};
		droid = droid_t{};
		system_clock_step(clock_now);
		tick_frame();
		ASSERT_DOUBLE_EQ(system_tick(), TICK);

		ship.section = &ring[12];
		ship.position = vec3(100, -50, 12000);
		ship.dir_forward = vec3(0, 0, 1);
		ship.dir_right = vec3(1, 0, 0);
		ship.dir_up = vec3(0, -1, 0);
		save.internal_roll = 0.6f;
	}
};

static void expect_vec3(vec3_t got, vec3_t want, float tolerance = 1e-3f) {
	EXPECT_NEAR(got.x, want.x, tolerance);
	EXPECT_NEAR(got.y, want.y, tolerance);
	EXPECT_NEAR(got.z, want.z, tolerance);
}

// The angles that look from a position at a point, worked out the long
// way: the pitch from the rise over the level distance, the yaw from the
// heading in the x-z plane.
static vec3_t look_angles(vec3_t from, vec3_t at) {
	double dx = at.x - from.x, dy = at.y - from.y, dz = at.z - from.z;
	return vec3((float)-atan2(dy, sqrt(dx * dx + dz * dz)), (float)-atan2(dx, dz), 0);
}

TEST_F(Camera, InitTakesTheCentreOfTheEleventhSection) {
	camera.velocity = vec3(1, 2, 3);
	camera.angles = vec3(0.1f, 0.2f, 0.3f);
	camera.spare = vec3(4, 5, 6);
	camera.has_section = 1;
	camera.timer = 2.5f;
	camera.update_func = camera_mode_droid;

	camera_init(&camera, &ring[35]);

	// 35 + 10 wraps round the ring to section 5.
	EXPECT_EQ(camera.section, &ring[5]);
	expect_vec3(camera.position, vec3(0, 0, 5000));
	EXPECT_EQ(camera.has_section, 0);
	expect_vec3(camera.velocity, vec3(0, 0, 0));
	expect_vec3(camera.angles, vec3(0, 0, 0));
	expect_vec3(camera.spare, vec3(0, 0, 0));
	// The mode and its timer are the caller's.
	EXPECT_FLOAT_EQ(camera.timer, 2.5f);
	EXPECT_EQ(camera.update_func, camera_mode_droid);
}

static void mode_step_right(camera_t *camera, ship_t *ship, droid_t *droid) {
	(void)ship;
	(void)droid;
	camera->position.x += 10;
}

TEST_F(Camera, UpdateMeasuresTheVelocityPerSecond) {
	camera.position = vec3(5, 6, 7);
	camera.update_func = mode_step_right;
	camera_update(&camera, &ship, &droid);
	expect_vec3(camera.last_position, vec3(5, 6, 7));
	expect_vec3(camera.real_velocity, vec3(160, 0, 0));
}

TEST_F(Camera, AFrameWithoutGameTimeKeepsTheLastVelocity) {
	camera.update_func = mode_step_right;
	camera_update(&camera, &ship, &droid);
	system_clock_step(clock_now);  // the same instant again: a tick of 0
	ASSERT_EQ(system_tick(), 0.0);
	camera_update(&camera, &ship, &droid);
	EXPECT_TRUE(isfinite(camera.real_velocity.x));
	expect_vec3(camera.real_velocity, vec3(160, 0, 0));
	tick_frame();
}

TEST_F(Camera, HeadingIsTheForwardOfPitchAndYaw) {
	struct {
		vec3_t angles;
		vec3_t heading;
	} cases[] = {
		{vec3(0, 0, 0), vec3(0, 0, 1)},
		{vec3(0, (float)M_PI / 2, 0), vec3(-1, 0, 0)},
		{vec3((float)M_PI / 2, 0, 0), vec3(0, -1, 0)},
		// Roll never turns the heading.
		{vec3(0, (float)M_PI, 1.0f), vec3(0, 0, -1)},
		{vec3((float)M_PI / 4, (float)-M_PI / 2, 0), vec3(0.70710678f, -0.70710678f, 0)},
	};
	for (auto &c : cases) {
		camera.angles = c.angles;
		vec3_t h;
		camera_heading(&h, &camera);
		expect_vec3(h, c.heading, 1e-5f);
	}
}

TEST_F(Camera, ChaseTrailsBehindAndAboveAndIsPulledToTheCentreLine) {
	camera_init(&camera, &ring[0]);
	camera.section = &ring[11];
	camera.update_func = camera_mode_chase;
	ship.angles = vec3(0.05f, 0, 0.3f);

	camera_update(&camera, &ship, &droid);

	// 1024 behind and 200 above: (100, -250, 10976), nearest to section 11.
	EXPECT_EQ(camera.section, &ring[11]);
	// Off the centre line by d = (100, -250, 0), |d| = 269.258; the spring
	// pulls with 0.46875 x 1/16 and 3.75 x 1/16 damps it.
	float k1 = 0.029296875f;
	vec3_t v = vec3(-k1 * 100, -k1 * (-250 + 0.5f * 269.25824f), 0);
	v = vec3_mulf(v, 1 - 0.234375f);
	expect_vec3(camera.velocity, v);
	expect_vec3(camera.position, vec3(100 + v.x, -250 + v.y, 10976));
	expect_vec3(camera.angles, vec3(0.05f, 0, 0), 1e-6f);
}

TEST_F(Camera, ChaseSettlesWhereTheSpringBalancesTheDamping) {
	camera_init(&camera, &ring[0]);
	camera.section = &ring[11];
	camera.update_func = camera_mode_chase;
	for (int i = 0; i < 400; i++) {
		tick_frame();
		camera_update(&camera, &ship, &droid);
	}
	// v = (1 - k2)(v - k1 d) settles at -(1 - k2) k1 / k2 d = -0.09375 d,
	// with the lift added to the height.
	float f = -(1 - 0.234375f) * 0.029296875f / 0.234375f;
	expect_vec3(camera.velocity, vec3(f * 100, f * (-250 + 0.5f * 269.25824f), 0), 1e-2f);
	// Standing still, the camera has no measured velocity.
	expect_vec3(camera.real_velocity, vec3(0, 0, 0), 1e-2f);
}

TEST_F(Camera, ChaseFollowsTheSectionsAsTheShipMoves) {
	camera_init(&camera, &ring[0]);
	camera.section = &ring[11];
	camera.update_func = camera_mode_chase;
	for (int i = 0; i < 20; i++) {
		ship.position.z += 1000;
		ship.section = &ring[12 + i + 1];
		tick_frame();
		camera_update(&camera, &ship, &droid);
		// The target lies 1024 behind the ship: the section one back.
		EXPECT_EQ(camera.section, &ring[12 + i]) << "frame " << i;
	}
}

TEST_F(Camera, CockpitSitsAboveTheShipAndRollsByTheSavedFactor) {
	struct {
		float factor;
		float roll;
	} cases[] = {{0.0f, 0.0f}, {1.0f, 0.4f}, {0.6f, 0.24f}};
	ship.angles = vec3(0.1f, -0.2f, 0.4f);
	ship.dir_up = vec3(0, -0.8f, 0.6f);
	camera.update_func = camera_mode_cockpit;
	for (auto &c : cases) {
		save.internal_roll = c.factor;
		camera_update(&camera, &ship, &droid);
		EXPECT_EQ(camera.section, ship.section);
		expect_vec3(camera.position, vec3(100, -50 - 102.4f, 12000 + 76.8f));
		expect_vec3(camera.angles, vec3(0.1f, -0.2f, c.roll), 1e-6f);
	}
}

TEST_F(Camera, FlyInSwingsDownAndHandsOverToTheCockpit) {
	camera_init(&camera, &ring[0]);
	camera.update_func = camera_mode_fly_in;
	ship.angles = vec3(0.2f, 0, 0);

	ship.state_timer = 6.0f;
	camera_update(&camera, &ship, &droid);
	// t = 6 - 10/3; a = t x 30 x 3 x 2 pi / 4096; h = 60 t + 200.
	double t = 6.0 - 10.0 / 3.0;
	double a = t * 30 * 3 * 2 * M_PI / 4096;
	double h = 60 * t + 200;
	vec3_t want = vec3((float)(100 + 4096 * sin(a)), (float)(-50 - h), (float)(12000 - 1024 + 4096 * sin(a)));
	expect_vec3(camera.position, want, 1e-2f);
	EXPECT_EQ(camera.has_section, 1);
	EXPECT_EQ(camera.section, &ring[12]);
	EXPECT_NEAR(camera.angles.x, 0.1f, 1e-6f);
	EXPECT_NEAR(camera.angles.y, -atan2(100 - want.x, 12000 - want.z), 1e-5);
	EXPECT_EQ(camera.angles.z, 0);
	EXPECT_EQ(camera.update_func, camera_mode_fly_in);

	// Later frames search for the section from the one they have.
	ship.state_timer = 10.0f / 3.0f + 0.01f;
	tick_frame();
	camera_update(&camera, &ship, &droid);
	EXPECT_EQ(camera.section, &ring[11]);
	EXPECT_EQ(camera.update_func, camera_mode_fly_in);
	EXPECT_FALSE(ship.flags & SHIP_VIEW_INTERNAL);

	ship.state_timer = (float)(10.0 / 3.0);
	tick_frame();
	camera_update(&camera, &ship, &droid);
	EXPECT_EQ(camera.update_func, camera_mode_cockpit);
	EXPECT_TRUE(ship.flags & SHIP_VIEW_INTERNAL);
	// At the hand-over the camera stands 200 above the point behind the ship.
	EXPECT_NEAR(camera.position.y, -250, 0.1);
}

TEST_F(Camera, DroidViewHangsOverItsSectionAndWatchesTheDroid) {
	camera.section = &ring[7];
	camera.update_func = camera_mode_droid;
	droid.position = vec3(400, -3000, 9000);
	camera_update(&camera, &ship, &droid);
	expect_vec3(camera.position, vec3(300, -1500, 7300));
	EXPECT_EQ(camera.section, &ring[7]);
	vec3_t look = look_angles(camera.position, droid.position);
	EXPECT_NEAR(camera.angles.x, look.x, 1e-5);
	EXPECT_NEAR(camera.angles.y, look.y, 1e-5);
}

// A seed whose first rand() is odd (want_odd) or even.
static unsigned int seed_for(bool want_odd) {
	for (unsigned int seed = 1;; seed++) {
		srand(seed);
		if ((rand() % 2 == 1) == want_odd) {
			return seed;
		}
	}
}

TEST_F(Camera, PickWithAnEvenDrawHangsOverTheSectionElevenAhead) {
	ship.section = &ring[33];
	ship.flags = SHIP_VIEW_INTERNAL | SHIP_RACING;
	camera.update_func = camera_mode_attract_pick;
	srand(seed_for(false));
	camera_update(&camera, &ship, &droid);

	EXPECT_EQ(camera.update_func, camera_mode_attract_fixed);
	EXPECT_EQ(ship.flags, (uint32_t)SHIP_RACING);
	EXPECT_EQ(camera.section, &ring[4]);  // 33 + 11 round the ring
	expect_vec3(camera.position, vec3(0, -500, 4000));
	// The chosen mode ran in the same frame: its timer started counting.
	EXPECT_FLOAT_EQ(camera.timer, 5 - (float)TICK);
	vec3_t look = look_angles(camera.position, ship.position);
	EXPECT_NEAR(camera.angles.x, look.x, 1e-5);
	EXPECT_NEAR(camera.angles.y, look.y, 1e-5);

	// It stays put and only turns while the ship moves on.
	ship.position.z += 3000;
	tick_frame();
	camera_update(&camera, &ship, &droid);
	expect_vec3(camera.position, vec3(0, -500, 4000));
	look = look_angles(camera.position, ship.position);
	EXPECT_NEAR(camera.angles.y, look.y, 1e-5);
}

TEST_F(Camera, PickWithAnOddDrawOrbitsTheShip) {
	ship.angles = vec3(0.3f, 0.5f, 0.2f);
	ship.dir_up = vec3(0.1f, -0.9f, 0.2f);
	camera.angles.z = 0.7f;
	camera.update_func = camera_mode_attract_pick;
	srand(seed_for(true));
	camera_update(&camera, &ship, &droid);

	EXPECT_EQ(camera.update_func, camera_mode_attract_orbit);
	EXPECT_EQ(camera.section, ship.section);
	float timer = 5 - (float)TICK;
	EXPECT_FLOAT_EQ(camera.timer, timer);
	double u = timer / 4.0;
	vec3_t want = vec3(
		(float)(100 + 512 * sin(0.5) + 512 * sin(u) - 25.6),
		(float)(-50 + 512 * 0.3 / (2 * M_PI) - 600 + 230.4),
		(float)(12000 - 512 * cos(0.5) + 512 * cos(u) - 51.2));
	expect_vec3(camera.position, want, 1e-2f);
	vec3_t look = look_angles(camera.position, ship.position);
	EXPECT_NEAR(camera.angles.x, look.x, 1e-5);
	EXPECT_NEAR(camera.angles.y, look.y, 1e-5);
	EXPECT_FLOAT_EQ(camera.angles.z, 0.7f);  // the orbit writes no roll
}

TEST_F(Camera, ATimerReachingZeroHandsOverInTheNextFrame) {
	camera_mode_t timed[] = {camera_mode_attract_orbit, camera_mode_attract_fixed};
	for (camera_mode_t mode : timed) {
		camera.update_func = mode;
		camera.timer = (float)TICK;
		camera.position = vec3(1, 2, 3);
		camera_update(&camera, &ship, &droid);
		EXPECT_EQ(camera.timer, 0.0f);
		EXPECT_EQ(camera.update_func, camera_mode_attract_pick);

		// The chooser runs its new mode at once: a position in that frame.
		srand(seed_for(false));
		tick_frame();
		camera_update(&camera, &ship, &droid);
		EXPECT_EQ(camera.update_func, camera_mode_attract_fixed);
		expect_vec3(camera.position, vec3(0, -500, 23000));
	}
}

TEST_F(Camera, ATimerAboveZeroKeepsItsMode) {
	camera.update_func = camera_mode_attract_fixed;
	camera.timer = (float)TICK + 0.001f;
	camera_update(&camera, &ship, &droid);
	EXPECT_EQ(camera.update_func, camera_mode_attract_fixed);
}
