/*
 * Drives the rescue droid through its states on a ring of 40 track sections and checks the numbers
 * each state leaves in the global `game_state`. The current state is the function held in
 * `update_func`: arriving leads to hovering, a rescue call leads to carrying, and the end of the
 * rescue leads back to hovering. Tests that depend on waiting places flag them before
 * `droid_init`, which looks for one. Some tests run `droid_update`, which also moves the droid,
 * while others call a state function directly to judge its output with no motion added. Up is
 * negative y throughout.
 */
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "korvane/camera.h"
#include "korvane/game_state.h"
#include "korvane/track.h"
#include "ship_pilot_fixture.h"
#include "weapon_fixture.h"

#define TICK (1.0 / 30.0)
#define SECTIONS 40
// Seconds a state's timer starts with. At 30 ticks a second this is 800 frames, the length the
// departure test expects.
#define STATE_TIME (80.0f / 3.0f)

class Droid : public testing::Test {
protected:
	pilot_ring_t ring;
	// Points into the global state, so the pointer stays valid when SetUp clears that state.
	droid_t *droid = &game_state.droid;
	ship_t *ship = nullptr;

	void SetUp() override {
		WEAPON_REQUIRE_ASSETS();
		pilot_sfx_setup();
		pilot_ring_build(&ring, SECTIONS, 20000, 1000);
		// Clearing has to come first: the pilot number, the ship and the camera set below all live
		// in this struct.
		memset((void *)&game_state, 0, sizeof(game_state));
		game_state.pilot = 2;
		ship = &game_state.ships[2];
		pilot_ship_place(ship, 2, &ring.sections[12], 0);
		game_state.camera.position = ship->position;
		pilot_tick(TICK);
	}

	// Wipes the flags of the whole ring before setting the wanted ones, so table rows do not
	// inherit each other's waiting places. An empty list leaves the ring with none.
	void flag_sections(std::vector<int> which) {
		for (track_section_t &s : ring.sections) {
			s.flags = 0;
		}
		for (int i : which) {
			ring.sections[i].flags = SECTION_OUTLINE_TEST;
		}
	}
	// Pointer distance from the start of the ring, so it only has meaning for a section that
	// belongs to this ring.
	int section_index(track_section_t *s) { return (int)(s - ring.sections.data()); }
	// Horizontal part of the facing direction: yaw 0 looks along +z and yaw +pi/2 along -x. Pitch
	// shortens it by its cosine, and y is left at 0 because height is checked separately.
	vec3_t heading(void) {
		float p = droid->angles.x, y = droid->angles.y;
		return vec3(-sinf(y) * cosf(p), 0, cosf(y) * cosf(p));
	}
	// Thrust is scaled by 4096, so an amount of 0.125 means 512 along the heading.
	void expect_acceleration_xz(float amount) {
		vec3_t f = heading();
		EXPECT_NEAR(droid->acceleration.x, f.x * amount * 4096, 0.01);
		EXPECT_NEAR(droid->acceleration.z, f.z * amount * 4096, 0.01);
	}
	// The point 3000 above the middle of a section and the next one.
	vec3_t above(int i) {
		// The modulo closes the ring: the section after 39 is 0.
		vec3_t mid = vec3_mulf(vec3_add(ring.sections[i].center, ring.sections[(i + 1) % SECTIONS].center), 0.5f);
		return vec3(mid.x, mid.y - 3000, mid.z);
	}
};

// The lowest flagged index wins, wherever the ship is. From section 12, flags {7, 20} give 7
// although 20 lies ahead, and {0, 9} give 0 although 9 is nearer behind. With no flag at all the
// droid gets section 0.
TEST_F(Droid, StartsAboveTheShipHeadingForTheFirstWaitingPlace) {
	struct {
		std::vector<int> flagged;
		int section;
	} rows[] = {{{0, 9}, 0}, {{7, 20}, 7}, {{39}, 39}, {{}, 0}};
	for (auto &row : rows) {
		flag_sections(row.flagged);
		// All bits set makes each float a NaN, which equals nothing, so a checked float that
		// droid_init forgot to set fails its comparison.
		memset((void *)droid, 0xff, sizeof(*droid));
		droid_init(droid, ship);
		EXPECT_EQ(section_index(droid->section), row.section);
		EXPECT_FLOAT_EQ(droid->position.y, ship->position.y - 200);
		EXPECT_FLOAT_EQ(droid->position.x, ship->position.x);
		EXPECT_EQ(droid->velocity.x, 0);
		EXPECT_EQ(droid->angular_velocity.y, 0);
		EXPECT_EQ(droid->pulse, 0);
		EXPECT_FLOAT_EQ(droid->timer, STATE_TIME);
		EXPECT_EQ(droid->matrix.m[5], 1);
		EXPECT_EQ(droid->matrix.m[12], 0);
		EXPECT_EQ(droid->update_func, droid_state_arrive);
		// Its tractor loop is held for it but silent.
		ASSERT_NE(droid->sound, nullptr);
		EXPECT_EQ(droid->sound->source.load(), (uint32_t)SFX_TRACTOR);
		EXPECT_TRUE(droid->sound->flags.load() & SFX_RESERVED);
		EXPECT_FALSE(droid->sound->flags.load() & SFX_PLAYING);
	}
}

// The departure, frame by frame at 30 a second: a second of standing, a
// two-second climb that turns right, ten seconds of climbing turning
// left, then straight on at double thrust until it takes its place.
TEST_F(Droid, TheDepartureFollowsItsScriptAndEndsHighOverTheWaitingPlace) {
	flag_sections({6});
	droid_init(droid, ship);
	float climb = 0;
	int frame = 0;
	while (droid->update_func == droid_state_arrive && frame < 900) {
		float before = droid->timer;
		// Kept from before the update because the first climb builds up: each frame takes 90 / 30
		// = 3 off the previous value.
		float acc_y = droid->acceleration.y;
		droid_update(droid, ship);
		frame++;
		// The script is judged by the timer after this frame's tick has been taken off, so the
		// expected phase uses the same reduced value.
		float t = before - (float)TICK;
		// The frame that leaves the state is counted but not held to the script's values.
		if (droid->update_func != droid_state_arrive) {
			break;
		}
		if (t >= 25.666667f) {
			EXPECT_EQ(droid->acceleration.x, 0) << frame;
			EXPECT_EQ(droid->acceleration.y, 0) << frame;
			EXPECT_EQ(droid->angular_velocity.y, 0) << frame;
		} else if (t >= 23.666667f) {
			EXPECT_NEAR(droid->acceleration.y, acc_y - 90 * (float)TICK, 1e-3) << frame;
			EXPECT_FLOAT_EQ(droid->angular_velocity.y, 0.36815539f) << frame;
			climb = droid->acceleration.y;
		} else if (t >= 13.333333f) {
			EXPECT_EQ(droid->acceleration.y, -140) << frame;
			EXPECT_FLOAT_EQ(droid->angular_velocity.y, -0.36815539f) << frame;
		} else {
			EXPECT_EQ(droid->acceleration.y, 0) << frame;
			EXPECT_EQ(droid->angular_velocity.y, 0) << frame;
		}
	}
	// Two seconds of -90 a second: down to -180.
	EXPECT_NEAR(climb, -180, 3);
	EXPECT_NEAR(frame, 800, 1);
	EXPECT_EQ(droid->update_func, droid_state_hover);
	EXPECT_FLOAT_EQ(droid->timer, STATE_TIME);

	// The switch itself puts it 3000 up over the section's centre.
	droid->update_func = droid_state_arrive;
	// Less than one tick is left, so a single call runs the timer out. Calling the state function
	// itself keeps later motion from blurring the exact position.
	droid->timer = 0.01f;
	droid_state_arrive(droid, ship);
	EXPECT_EQ(droid->position.x, ring.sections[6].center.x);
	EXPECT_EQ(droid->position.y, -3000);
	EXPECT_EQ(droid->position.z, ring.sections[6].center.z);
}

TEST_F(Droid, HoveringItTurnsTheShortWayRoundAndHoldsItsHeight) {
	flag_sections({6});
	droid_init(droid, ship);
	droid->update_func = droid_state_hover;
	vec3_t target = above(6);
	// Only x and z aim at the midpoint between two sections; the height is taken from this
	// section's own centre.
	target.y = ring.sections[6].center.y - 3000;
	struct {
		vec3_t offset;  // of the droid from its target
		float yaw;
	} rows[] = {
		{vec3(0, 500, -4000), 0.2f},            // target ahead along +z: turn back to 0
		{vec3(4000, 0, 0), 0},                  // target along -x: yaw +pi/2
		{vec3(-10, -200, 4000), 3.0f},          // behind across +-pi
		{vec3(-10, 0, 4000), -3.0f},
	};
	for (auto &row : rows) {
		droid->position = vec3_add(target, row.offset);
		droid->angles = vec3(0, row.yaw, 0);
		droid_state_hover(droid, ship);
		vec3_t d = vec3_inv(row.offset);
		float wanted = -atan2f(d.x, d.z);
		// The remainder folds the turn into -pi..pi. In the third row the wanted yaw is about
		// -3.139 and the current one 3.0: the raw difference of -6.139 becomes +0.144, a small
		// turn across the seam.
		float e = remainderf(wanted - row.yaw, TWO_PI);
		// For the first row the error is -0.2, giving -0.2 * 30 / 64 = -0.09375. Its height error
		// of -500 gives a vertical acceleration of -7.8125.
		EXPECT_NEAR(droid->angular_velocity.y, e * 30 / 64, 1e-3) << row.yaw;
		EXPECT_LT(fabsf(e), PI);
		EXPECT_NEAR(droid->acceleration.y, d.y / 64, 1e-3);
		expect_acceleration_xz(0.125f);
		EXPECT_EQ(droid->update_func, droid_state_hover);
	}
}

// The ship is on section 12. In these rows a droid on 12 or 11 starts from where it is, while one
// on 6 or 13 is put above section 12 first; being one section ahead already counts as too far.
TEST_F(Droid, ARescueCallTakesTheCameraAndHooksNothingYet) {
	struct {
		int droid_section;
		bool ship_section_flagged;
		bool moved;
	} rows[] = {{12, false, false}, {11, true, false}, {6, false, true}, {13, false, true}};
	for (auto &row : rows) {
		flag_sections(row.ship_section_flagged ? std::vector<int>{6, 12} : std::vector<int>{6});
		droid_init(droid, ship);
		droid->update_func = droid_state_hover;
		droid->section = &ring.sections[row.droid_section];
		droid->position = vec3(1, 2, 3);
		// A leftover speed of 50 would shift the droid by more than one unit in a frame, so the
		// position checks below also show that it was cleared.
		droid->velocity = vec3(50, 50, 50);
		game_state.camera.update_func = camera_mode_chase;
		// The hook flag is set on purpose, to see a new call clear it.
		ship->flags = SHIP_RESCUE | SHIP_AIRBORNE | SHIP_DROID_HOOKED;
		droid_update(droid, ship);
		EXPECT_EQ(droid->update_func, droid_state_carry);
		EXPECT_FLOAT_EQ(droid->timer, STATE_TIME);
		EXPECT_EQ(game_state.camera.update_func, camera_mode_droid);
		// When the ship's own section is a waiting place, the camera is given the next section
		// instead.
		EXPECT_EQ(section_index(game_state.camera.section), row.ship_section_flagged ? 13 : 12);
		EXPECT_FALSE(ship->flags & SHIP_DROID_HOOKED);
		EXPECT_TRUE(ship->flags & SHIP_CARRIED);
		EXPECT_TRUE(droid->sound->flags.load() & SFX_PLAYING);
		// It starts from rest: the frame's integration moved it nowhere.
		EXPECT_EQ(droid->velocity.x, 0);
		if (row.moved) {
			EXPECT_EQ(section_index(droid->section), 12) << row.droid_section;
			vec3_t a = above(12);
			EXPECT_FLOAT_EQ(droid->position.x, a.x);
			EXPECT_FLOAT_EQ(droid->position.y, a.y);
		} else {
			EXPECT_EQ(section_index(droid->section), row.droid_section);
			EXPECT_FLOAT_EQ(droid->position.x, 1);
		}
	}
}

TEST_F(Droid, ItClosesInAndHooksWithinEightUnitsThenHoldsTheShip) {
	flag_sections({6});
	droid_init(droid, ship);
	droid->update_func = droid_state_carry;
	ship->flags = SHIP_RESCUE | SHIP_CARRIED;
	ship->angles.y = 1.25f;
	vec3_t hold = vec3_add(ship->position, vec3(0, -350, 0));
	droid->position = vec3_add(hold, vec3(100, 0, 0));
	droid_state_carry(droid, ship);
	// The speed is 16 times the 100-unit gap, pointing back at the hold position 350 above the
	// ship.
	EXPECT_FLOAT_EQ(droid->velocity.x, -1600);
	EXPECT_FLOAT_EQ(droid->angles.y, 1.25f);
	EXPECT_FALSE(ship->flags & SHIP_DROID_HOOKED);

	// The limit is strict: a gap of exactly 8 does not hook, 7.9 does, and hooking then removes
	// the remaining gap completely.
	droid->position = vec3_add(hold, vec3(8, 0, 0));
	droid_state_carry(droid, ship);
	EXPECT_FALSE(ship->flags & SHIP_DROID_HOOKED);
	droid->position = vec3_add(hold, vec3(0, 7.9f, 0));
	droid_state_carry(droid, ship);
	EXPECT_TRUE(ship->flags & SHIP_DROID_HOOKED);
	EXPECT_EQ(droid->position.y, hold.y);

	// From afar, frame by frame, it gets there.
	ship->flags = SHIP_RESCUE | SHIP_CARRIED;
	droid->position = vec3_add(hold, vec3(3000, -2000, 1000));
	int frames = 0;
	// The cap only keeps a droid that never arrives from looping forever; the real demand is under
	// 120 frames, four seconds.
	while (!(ship->flags & SHIP_DROID_HOOKED) && frames < 300) {
		droid_update(droid, ship);
		frames++;
	}
	EXPECT_TRUE(ship->flags & SHIP_DROID_HOOKED);
	EXPECT_LT(frames, 120);
	// Hooked, it stays on the hook wherever the ship is taken.
	ship->position = vec3_add(ship->position, vec3(500, -900, 200));
	droid_update(droid, ship);
	EXPECT_FLOAT_EQ(droid->position.x, ship->position.x);
	EXPECT_FLOAT_EQ(droid->position.y, ship->position.y - 350);
	EXPECT_EQ(droid->velocity.x, 0);
}

// The missing SHIP_RESCUE flag ends the carry. The search starts at the droid's own section and
// walks backwards round the ring: from 3 it passes 0 and 39 to reach 30. With nothing flagged the
// droid keeps its section.
TEST_F(Droid, WhenTheRescueEndsItGoesBackToTheNearestWaitingPlaceBehind) {
	struct {
		std::vector<int> flagged;
		int from;
		int back_to;
	} rows[] = {{{5, 9}, 12, 9}, {{5, 12}, 12, 12}, {{30}, 3, 30}, {{}, 12, 12}};
	for (auto &row : rows) {
		flag_sections(row.flagged);
		droid_init(droid, ship);
		droid->update_func = droid_state_carry;
		droid->section = &ring.sections[row.from];
		// Switched on by hand, so that the check below sees the loop being stopped.
		droid->sound->flags.fetch_or(SFX_PLAYING);
		droid->timer = 3;
		ship->flags = SHIP_CARRIED | SHIP_DROID_HOOKED;
		droid_update(droid, ship);
		EXPECT_EQ(droid->update_func, droid_state_hover);
		EXPECT_FLOAT_EQ(droid->timer, STATE_TIME);
		EXPECT_FALSE(droid->sound->flags.load() & SFX_PLAYING);
		EXPECT_EQ(section_index(droid->section), row.back_to) << row.from;
	}
}

// Lamps: primitives 0-1 green, 2-5 blue, 6-9 red, by the pulse.
TEST_F(Droid, TheLampsPulseOnTheFirstTenTexturedPolygonsOnly) {
	object_t *loaded = droid_model;
	void *mark = mem_hunk_mark();
	struct {
		std::vector<uint16_t> types;
		int coloured;
	} rows[] = {
		{std::vector<uint16_t>(12, PRM_TYPE_GT3), 10},
		{{PRM_TYPE_GT4, PRM_TYPE_GT3, PRM_TYPE_GT4, PRM_TYPE_GT3, PRM_TYPE_F3, PRM_TYPE_GT3, PRM_TYPE_GT3}, 4},
		{{PRM_TYPE_GT4, PRM_TYPE_GT4, PRM_TYPE_GT4}, 3},
		{{PRM_TYPE_G3, PRM_TYPE_GT3}, 0},
	};
	render_frame_begin();
	render_view_3d(vec3(0, 0, -2000), vec3(0, 0, 0));
	for (auto &row : rows) {
		droid_model = object_of(row.types);
		droid->pulse = 1.0f;
		droid->position = vec3(10, 20, 30);
		droid->angles = vec3(0, 0.5f, 0);
		droid_draw(droid);
		// Drawing advances the pulse before using it, by 2 pi * 1/30 = 0.209 here, so the colours
		// belong to 1.209 and not to 1.0.
		float pulse = 1.0f + TWO_PI * (float)TICK;
		EXPECT_FLOAT_EQ(droid->pulse, pulse);
		// The formula stays within 1..255 and so fits a byte. At pulse 1.209 the three values are
		// 246, 253 and 210.
		uint8_t c1 = (uint8_t)(int)(sinf(pulse) * 127 + 128);
		uint8_t c2 = (uint8_t)(int)(sinf(pulse + 0.2f) * 127 + 128);
		uint8_t c3 = (uint8_t)(int)(sinf(0.5f * pulse + 0.1f) * 127 + 128);
		for (int k = 0; k < (int)row.types.size(); k++) {
			prm_primitive_t prm = primitive_at(droid_model, k);
			uint16_t *coords;
			rgba_t *colours;
			int corners = weapon_primitive_corners(&prm, &coords, &colours);
			for (int c = 0; c < corners; c++) {
				// Grey is what a polygon keeps when the lamps leave it alone.
				rgba_t want = rgba(100, 100, 100, 255);
				if (k < row.coloured) {
					want = k < 2 ? rgba(40, c2, 40, 255) : k < 6 ? rgba(c3 / 2, c3 / 2, c3, 255) : rgba(c1, 40, 40, 255);
				}
				EXPECT_EQ(colours[c].r, want.r) << "primitive " << k;
				EXPECT_EQ(colours[c].g, want.g) << "primitive " << k;
				EXPECT_EQ(colours[c].b, want.b) << "primitive " << k;
				EXPECT_EQ(colours[c].a, 255) << "primitive " << k;
			}
		}
		// Nothing was written past the primitives: the vertices that lie
		// right after them in the hunk are still all at the origin.
		for (int v = 0; v < droid_model->vertices_len; v++) {
			EXPECT_EQ(droid_model->vertices[v].x, 0) << "vertex " << v;
			EXPECT_EQ(droid_model->vertices[v].y, 0) << "vertex " << v;
			EXPECT_EQ(droid_model->vertices[v].z, 0) << "vertex " << v;
		}
		EXPECT_FLOAT_EQ(droid->matrix.m[12], 10);
		EXPECT_FLOAT_EQ(droid->matrix.m[14], 30);
	}
	render_flush();
	// The real model goes back before the hunk is released, so `droid_model` is not left pointing
	// at freed memory.
	droid_model = loaded;
	mem_hunk_release(mark);
}

// The generated droid holding a ship on its claws, seen from the side
// and a little below.
TEST_F(Droid, TheDroidCarriesAShip) {
	flag_sections({6});
	droid_init(droid, ship);
	ship->position = vec3(0, -1200, 0);
	ship->angles = vec3(0, 0.6f, 0);
	ship->flags = SHIP_RESCUE | SHIP_CARRIED | SHIP_DROID_HOOKED;
	droid->update_func = droid_state_carry;
	droid_update(droid, ship);
	// Hooked, the droid sits at -1200 - 350. The test stops here if it does not, since the picture
	// would then show nothing useful.
	ASSERT_FLOAT_EQ(droid->position.y, -1550);

	render_frame_begin();
	render_view_3d(vec3(-760, -1240, -680), vec3(0.12f, -0.85f, 0));
	weapon_draw_floor(0, 20000, rgba(60, 64, 72, 255));
	mat4_t m = mat4_identity();
	mat4_position(&m, ship->position);
	mat4_rotation_ypr(&m, ship->angles);
	object_render(weapon_ship_models, &m);
	droid_draw(droid);
	render_flush();
	std::vector<uint8_t> shot = weapon_screenshot("droid_carrying_ship");
	// The droid fills much of the upper middle of the picture, and the
	// ship's blue and violet hull hangs under it, above the floor.
	EXPECT_GT(weapon_pixels_lit(shot, WEAPON_SCREEN_W / 4, 0, 3 * WEAPON_SCREEN_W / 4, WEAPON_SCREEN_H / 2, 200),
		WEAPON_SCREEN_W * WEAPON_SCREEN_H / 40);
	int hull = 0;
	for (int y = WEAPON_SCREEN_H / 2; y < 2 * WEAPON_SCREEN_H / 3; y++) {
		for (int x = WEAPON_SCREEN_W / 4; x < 3 * WEAPON_SCREEN_W / 4; x++) {
			const uint8_t *p = &shot[((size_t)y * WEAPON_SCREEN_W + x) * 4];
			// Counts clearly blue pixels: strong blue that also beats red by more than 60. The
			// floor's blue of 72 is far too dark to be counted.
			hull += p[2] > 150 && p[2] > p[0] + 60;
		}
	}
	EXPECT_GT(hull, 1000);
}
