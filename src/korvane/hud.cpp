/*
 * Loads the race display's textures and draws the display over the player's view. hud_load picks
 * one of two texture sets by launcher_enhanced, and the drawing code branches on the same setting,
 * so it must not change between loading and drawing. hud_draw calls the parts in turn, and also
 * refreshes the echo flag and, through the reticle, the animation state kept in globals. Layout is
 * written in unscaled units, which the UI helpers turn into screen positions. The hint icons load
 * separately and must be there before hud_button_hints runs.
 */
#include "korvane/hud.h"

#include <math.h>
#include <stdio.h>

#include "korvane/game_state.h"
#include "korvane/image.h"
#include "korvane/race.h"
#include "korvane/save.h"
#include "korvane/ship.h"
#include "korvane/track.h"
#include "korvane/ui.h"
#include "korvane/weapon.h"
#include "port/launcher.h"
#include "port/wav_engine.h"
#include "render.h"
#include "utils.h"

#define HUD_HD "korvane/tazmornGFX/"

hud_textures_t hud_textures;
int32_t hud_reticle_count = 0;
int32_t hud_reticle_step = 0;

// Each row is an upright edge of the gauge, with x rising from left to right. Neighbouring rows
// bound one segment, so 13 rows make 12 segments.
const hud_speedo_row_t hud_speedo_rows[HUD_SPEEDO_ROWS] = {
	{6, 12, 10, {66, 16, 49, 255}},
	{13, 12, 10, {115, 33, 90, 255}},
	{20, 12, 10, {132, 58, 164, 255}},
	{27, 12, 10, {99, 90, 197, 255}},
	{34, 12, 10, {74, 148, 181, 255}},
	{41, 12, 10, {66, 173, 115, 255}},
	{50, 10, 12, {99, 206, 58, 255}},
	{59, 8, 12, {189, 206, 41, 255}},
	{69, 5, 13, {247, 140, 33, 255}},
	{81, 2, 15, {255, 197, 49, 255}},
	{95, 1, 16, {255, 222, 115, 255}},
	{110, 1, 16, {255, 239, 181, 255}},
	{126, 1, 16, {255, 255, 255, 255}},
};

const int32_t hud_reticle_sizes[HUD_RETICLE_STEPS] = {112, 96, 80, 64, 48, 32, 16};
// Reticle picture of each step; the last step shows the first picture again.
static const int32_t hud_reticle_images[HUD_RETICLE_STEPS] = {0, 1, 2, 3, 4, 5, 0};

// Must divide HUD_RETICLE_COUNT_NEXT, or the remainder test in hud_reticle_advance skips steps:
// counting by 15 would hit a multiple of 40 only at 120 and 240.
#define HUD_RETICLE_COUNT_STEP 10
#define HUD_RETICLE_COUNT_NEXT 40
// Equals HUD_RETICLE_STEPS times HUD_RETICLE_COUNT_NEXT (7 * 40), so these change together.
#define HUD_RETICLE_COUNT_WRAP 280

// The ship's section holds the echoing walls of a tunnel or a hall.
#define HUD_ECHO_FACES 7

#define HUD_HINT_SELECT 5
#define HUD_HINT_BACK 6

// In order of weapon type: type n uses entry n - 1, and the last entry is the frame drawn behind
// the icon.
static const char *const hud_weapon_files[HUD_WEAPON_ICONS] = {
	"MINE", "MISS", "ROCK", "NEG", "ELEC", "FLAR", "ECM", "SHLD", "TURB", "WALLWeapons",
};

static const rgba_t HUD_THRUST_COLOR = {255, 0, 0, 128};
static const rgba_t HUD_RETICLE_COLOR = {128, 128, 128, 128};

enum {
	HUD_RIGHT_TOP = UI_ANCHOR_RIGHT | UI_ANCHOR_TOP,
	HUD_RIGHT_BOTTOM = UI_ANCHOR_RIGHT | UI_ANCHOR_BOTTOM,
	HUD_LEFT_BOTTOM = UI_ANCHOR_LEFT | UI_ANCHOR_BOTTOM,
	HUD_CENTER_TOP = UI_ANCHOR_CENTER | UI_ANCHOR_TOP,
	HUD_CENTER_MIDDLE = UI_ANCHOR_CENTER | UI_ANCHOR_MIDDLE,
};

void hud_load(void) {
	// Clears the hint icons too, so hud_load_hint_icons has to come after this. game_init calls
	// hud_load before taking its texture mark, which keeps these textures when a scene change
	// truncates the rest.
	hud_textures = hud_textures_t{};
	if (launcher_enhanced) {
		char path[PATH_JOIN_BYTES];
		hud_textures.speedo = texture_load_tim(HUD_HD "speedotazmorn_HD.tim");
		for (int32_t i = 0; i < HUD_TARGETS; i++) {
			snprintf(path, sizeof(path), HUD_HD "target%dtazmorn_HD.tim", (int)(i + 1));
			hud_textures.target[i] = texture_load_tim(path);
		}
		for (int32_t i = 0; i < HUD_WEAPON_ICONS; i++) {
			snprintf(path, sizeof(path), HUD_HD "%stazmorn_HD.tim", hud_weapon_files[i]);
			hud_textures.weapon_icon[i] = texture_load_tim(path);
		}
	} else {
		hud_textures.speedo = texture_load_tim("korvane/textures/speedo.tim");
		hud_textures.target[0] = texture_load_tim_semi("korvane/textures/target2.tim");
		hud_textures.weapon_icons = texture_list_load_cmp("korvane/common/wicons.cmp");
	}
	hud_textures.reticle = hud_textures.target[0];
}

void hud_load_hint_icons(void) {
	hud_textures.hint_icons = texture_list_load_cmp("korvane/textures/drfonts.cmp");
}

static vec2i_t hud_scaled(int32_t x, int32_t y) {
	return ui_scale_vec(vec2i(x, y));
}

// Offsets count from the anchor, so places at the right or bottom edge take negative values.
static vec2i_t hud_at(int32_t anchor, int32_t x, int32_t y) {
	return ui_anchor_pos(anchor, vec2i(x, y));
}

// A 2D vertex at an unscaled offset from a screen position.
static vertex_t hud_vertex(vec2i_t pos, int32_t x, int32_t y, float z, rgba_t color) {
	int32_t scale = ui_scale_get();
	vertex_t v = {};
	// pos is already in screen pixels; only the offset is multiplied by the scale.
	v.pos = vec3((float)(pos.x + x * scale), (float)(pos.y + y * scale), z);
	v.color = color;
	return v;
}

static uint8_t hud_lerp_byte(uint8_t a, uint8_t b, float t) {
	// The difference is taken as signed integers so that a falling channel works: 200 to 100 at t
	// 0.5 gives 150. t must lie in 0 to 1 to stay within a byte.
	return (uint8_t)(int32_t)((float)a + (float)((int32_t)b - (int32_t)a) * t);
}

void hud_speedometer_segment(vec2i_t pos, const hud_speedo_row_t *a, const hud_speedo_row_t *b, rgba_t color, float t) {
	// Starting one unit right of the row leaves a gap after the previous segment. The lower
	// corners sit half the height further left, which slants the bar. From the first row to the
	// second at t 1, the top runs from x 7 to 13 and the bottom from 2 to 8.
	int32_t ax = a->x + 1;
	int32_t ay = a->y;
	int32_t ax2 = ax - a->height / 2;
	int32_t ay2 = a->y + a->height;
	int32_t bx = (int32_t)((float)ax + (float)(b->x - ax) * t);
	int32_t by = (int32_t)((float)ay + (float)(b->y - ay) * t);
	int32_t hb = (int32_t)((float)a->height + (float)((int32_t)b->height - (int32_t)a->height) * t);
	int32_t bx2 = bx - hb / 2;
	int32_t by2 = by + hb;

	rgba_t near_color = color;
	rgba_t far_color = color;
	// Zero alpha is a signal, not a transparent colour: it selects the rows' own colours, blended
	// up to t.
	if (color.a == 0) {
		near_color = a->color;
		far_color = rgba(hud_lerp_byte(a->color.r, b->color.r, t), hud_lerp_byte(a->color.g, b->color.g, t),
			hud_lerp_byte(a->color.b, b->color.b, t), hud_lerp_byte(a->color.a, b->color.a, t));
	}

	render_2d_depth += 0.001f;
	float z = render_2d_depth;
	vertex_t va = hud_vertex(pos, ax, ay, z, near_color);
	vertex_t va2 = hud_vertex(pos, ax2, ay2, z, near_color);
	vertex_t vb = hud_vertex(pos, bx, by, z, far_color);
	vertex_t vb2 = hud_vertex(pos, bx2, by2, z, far_color);
	// The two triangles share the diagonal from va2 to vb and are wound the same way.
	render_add_triangles(triangle_t{{va2, vb, va}}, render_default_texture);
	render_add_triangles(triangle_t{{vb2, vb, va2}}, render_default_texture);
}

void hud_speedometer(vec2i_t pos, rgba_t color, float value) {
	// Written as a negation so that NaN is turned away as well as zero and negative values.
	if (!(value > 0)) {
		return;
	}
	// The partial segment below gets 0.1 added, so a fraction above 0.9 would overshoot its end.
	// Rounding up turns 4.95 into 5: four full segments and a tenth of the fifth.
	if (value - floorf(value) > 0.9f) {
		value = ceilf(value);
	}
	if (value > (float)(HUD_SPEEDO_ROWS)) {
		value = (float)HUD_SPEEDO_ROWS;
	}
	int32_t n = (int32_t)value;
	for (int32_t i = 0; i + 1 < n; i++) {
		hud_speedometer_segment(pos, &hud_speedo_rows[i], &hud_speedo_rows[i + 1], color, 1);
	}
	// At the full value of 13 the loop has drawn all 12 segments, and there is no further row to
	// blend towards.
	if (n > HUD_SPEEDO_ROWS - 1) {
		return;
	}
	// For value 4.5, n is 4: the loop drew three full segments, and f is 0.6, so the fourth is
	// drawn to 60% from row index 3.
	float f = value - (float)n + 0.1f;
	if (f <= 0) {
		return;
	}
	if (f > 1) {
		f = 1;
	}
	int32_t row = n == 0 ? 0 : n - 1;
	hud_speedometer_segment(pos, &hud_speedo_rows[row], &hud_speedo_rows[row + 1], color, f);
}

static void hud_draw_laps(ship_t *ship) {
	// A negative lap means no lap is running yet, so no times are shown. Later at most two
	// finished laps are listed, the second 10 units above the first.
	if (ship->lap >= 0) {
		ui_draw_clock(ship->lap_time, hud_at(HUD_LEFT_BOTTOM, 16, -30), UI_SIZE_16, UI_COLOR_NEUTRAL);
		for (int32_t k = 0; k < ship->lap && k < 2; k++) {
			ui_draw_clock(game_state.lap_times[game_state.pilot][k], hud_at(HUD_LEFT_BOTTOM, 16, -45 - 10 * k), UI_SIZE_8,
				UI_COLOR_HIGHLIGHT);
		}
	}

	// Laps count from 0 but are shown from 1; lap -1 shows as 0.
	int32_t n = ship->lap + 1 < 0 ? 0 : ship->lap + 1;
	ui_draw_text("LAP", hud_scaled(15, 8), UI_SIZE_8, UI_COLOR_HIGHLIGHT);
	ui_draw_number(n, hud_scaled(10, 19), UI_SIZE_16, UI_COLOR_NEUTRAL);
	int32_t w = ui_digits_width(n, UI_SIZE_16);
	// The width is added before scaling, so it has to be in unscaled units.
	ui_draw_text("OF", hud_scaled(10 + w, 27), UI_SIZE_8, UI_COLOR_HIGHLIGHT);
	ui_draw_number(GAME_LAPS, hud_scaled(32 + w, 19), UI_SIZE_16, UI_COLOR_NEUTRAL);
}

static void hud_draw_speedometer(ship_t *ship) {
	vec2i_t bars = hud_at(HUD_RIGHT_BOTTOM, -141, -40);
	vec2i_t dial = hud_at(HUD_RIGHT_BOTTOM, -141, -45);
	int32_t thrust = (int32_t)ship->thrust_mag;
	int32_t speed = (int32_t)ship->speed;
	// Thrust goes in first, in one flat colour, and speed follows over the same bars in the row
	// colours. The divisors set full scale at 13: thrust 845 and speed 28158. Speed 10000 gives
	// about 4.62 on the bars and the number 100.
	hud_speedometer(bars, HUD_THRUST_COLOR, (float)thrust / 65.0f);
	hud_speedometer(bars, rgba(0, 0, 0, 0), (float)speed / 2166.0f);

	// The enhanced picture gets a fixed size, so its own resolution does not affect the layout.
	vec2i_t dial_size = launcher_enhanced ? hud_scaled(128, 33) : ui_scale_vec(render_texture_size(hud_textures.speedo));
	render_add_rect(dial, dial_size, UI_COLOR_NEUTRAL, hud_textures.speedo);

	if (launcher_enhanced) {
		ui_draw_number(speed / 100, hud_at(HUD_RIGHT_BOTTOM, -170, -47), UI_SIZE_16, UI_COLOR_NEUTRAL);
	} else {
		ui_draw_number(speed / 100, hud_at(HUD_RIGHT_BOTTOM, -140, -70), UI_SIZE_16, UI_COLOR_NEUTRAL);
		ui_draw_text("KPH", hud_at(HUD_RIGHT_BOTTOM, -75, -70), UI_SIZE_8, UI_COLOR_HIGHLIGHT);
	}
}

static void hud_draw_weapon(ship_t *ship) {
	if (ship->weapon == WEAPON_TYPE_NONE) {
		return;
	}
	if (ship->weapon >= WEAPON_TYPES_MAX) {
		die("Weapon type %d has no HUD icon", (int)ship->weapon);
	}
	vec2i_t pos = hud_at(HUD_CENTER_TOP, -16, 20);
	if (launcher_enhanced) {
		vec2i_t size = hud_scaled(40, 40);
		render_add_rect(pos, size, UI_COLOR_NEUTRAL, hud_textures.weapon_icon[HUD_WEAPON_FRAME]);
		render_add_rect(pos, size, UI_COLOR_NEUTRAL, hud_textures.weapon_icon[ship->weapon - 1]);
	} else {
		render_add_rect(pos, hud_scaled(32, 32), UI_COLOR_NEUTRAL,
			texture_list_get(hud_textures.weapon_icons, (uint16_t)(ship->weapon - 1)));
	}
}

// One frame of the shrinking reticle: the step moves on at every 40 of the
// count, and the count starts again at 280.
static void hud_reticle_advance(void) {
	// Counts drawn frames, not time: the step changes every fourth frame and the whole cycle takes
	// 28.
	hud_reticle_count += HUD_RETICLE_COUNT_STEP;
	if (hud_reticle_count >= HUD_RETICLE_COUNT_WRAP) {
		hud_reticle_count = 0;
		hud_reticle_step = 0;
	} else if (hud_reticle_count % HUD_RETICLE_COUNT_NEXT == 0) {
		hud_reticle_step++;
	}
	// The step is a global that other code can set, so it is bounded before it indexes the picture
	// and size tables.
	if (hud_reticle_step < 0 || hud_reticle_step >= HUD_RETICLE_STEPS) {
		hud_reticle_step = 0;
	}
	hud_textures.reticle = hud_textures.target[hud_reticle_images[hud_reticle_step]];
}

static void hud_draw_reticle(ship_t *ship) {
	if (!ship->target) {
		return;
	}
	// Only the enhanced set fills all the target pictures. The animation moves on even when the
	// target turns out to be off screen below.
	if (launcher_enhanced) {
		hud_reticle_advance();
	}
	vec3_t p = render_transform(ship->target->position);
	// Projected x and y run from -1 to 1 across the screen. The negated form also rejects NaN,
	// which would otherwise reach the integer casts.
	if (!(p.x >= -1 && p.x <= 1 && p.y >= -1 && p.y <= 1 && p.z < 1)) {
		return;
	}
	vec2i_t size;
	uint16_t texture;
	if (launcher_enhanced) {
		int32_t s = hud_reticle_sizes[hud_reticle_step];
		size = hud_scaled(s, s);
		texture = hud_textures.reticle;
	} else {
		size = ui_scale_vec(render_texture_size(hud_textures.target[0]));
		texture = hud_textures.target[0];
	}
	vec2i_t screen = render_screen_get();
	// Centres the reticle on the target; y is flipped because screen y grows downwards. A target
	// at (0, 0) on a 1280 by 720 screen with a 224 pixel reticle gives 528, 248.
	int32_t x = (int32_t)((p.x + 1) / 2 * (float)screen.x - (float)size.x / 2);
	int32_t y = (int32_t)((1 - p.y) / 2 * (float)screen.y - (float)size.y / 2);
	render_add_rect(vec2i(x, y), size, HUD_RETICLE_COLOR, texture);
}

void hud_draw(ship_t *ship) {
	hud_draw_laps(ship);

	if (game_state.race_type != RACE_TYPE_TIME_TRIAL) {
		ui_draw_text("POSITION", hud_at(HUD_RIGHT_TOP, -90, 8), UI_SIZE_8, UI_COLOR_HIGHLIGHT);
		ui_draw_number(ship->race_position, hud_at(HUD_RIGHT_TOP, -60, 19), UI_SIZE_16, UI_COLOR_NEUTRAL);
	}

	if (save.show_fps) {
		ui_draw_text("FPS", hud_scaled(16, 78), UI_SIZE_8, UI_COLOR_HIGHLIGHT);
		ui_draw_number((int32_t)game_state.frame_rate, hud_scaled(16, 90), UI_SIZE_8, UI_COLOR_NEUTRAL);
	}

	// The second set's eighth circuit keeps no records, so it has no line.
	highscores_t *records = race_highscores();
	if (records) {
		ui_draw_text("LAP RECORD", hud_scaled(15, 43), UI_SIZE_8, UI_COLOR_HIGHLIGHT);
		ui_draw_clock(records->lap_record, hud_scaled(15, 55), UI_SIZE_8, UI_COLOR_NEUTRAL);
	}

	if (!(ship->flags & SHIP_FACING_FORWARD)) {
		ui_draw_text_mid("WRONG WAY", hud_at(HUD_CENTER_MIDDLE, -20, 0), UI_SIZE_16, UI_COLOR_HIGHLIGHT);
	}

	hud_draw_speedometer(ship);

	// Set anew on each draw, as the ship moves between sections; a ship without a section gets no
	// echo.
	wav_echo = ship->section && ship->section->face_count >= HUD_ECHO_FACES ? 1 : 0;

	hud_draw_weapon(ship);

	if (game_state.race_type == RACE_TYPE_CHAMPIONSHIP) {
		for (int32_t i = 0; i < game_state.lives; i++) {
			ui_draw_icon(5, hud_at(HUD_RIGHT_BOTTOM, -26 - 13 * i, -50), UI_COLOR_NEUTRAL);
		}
	}

	hud_draw_reticle(ship);
}

void hud_button_hints(int32_t x, int32_t y, uint8_t show_back) {
	// The setting is an upper limit, with 0 for none, so 1 forces scale 1 on any screen. That case
	// has its own, wider layout.
	bool wide = save.ui_scale == 1;
	vec2i_t select_text = wide ? vec2i(x - 20, y + 360) : vec2i(x - 64, y + 2);
	// Icons are placed from the top centre but the texts from the scaled origin, hence the
	// different numbers. In the narrow layout -x and x put the two icons' positions on opposite
	// sides of the centre.
	vec2i_t select_icon = wide ? vec2i(x - 678, y + 357) : vec2i(-x, y);
	vec2i_t back_text = wide ? vec2i(x + 848, y + 360) : vec2i(x + 270, y + 2);
	vec2i_t back_icon = wide ? vec2i(x + 260, y + 357) : vec2i(x, y);
	vec2i_t icon_size = hud_scaled(12, 12);

	ui_draw_text("SELECT", ui_scale_vec(select_text), UI_SIZE_8, UI_COLOR_HIGHLIGHT);
	render_add_rect(ui_anchor_pos(HUD_CENTER_TOP, select_icon), icon_size, UI_COLOR_NEUTRAL,
		texture_list_get(hud_textures.hint_icons, HUD_HINT_SELECT));
	if (show_back) {
		ui_draw_text("BACK", ui_scale_vec(back_text), UI_SIZE_8, UI_COLOR_HIGHLIGHT);
		render_add_rect(ui_anchor_pos(HUD_CENTER_TOP, back_icon), icon_size, UI_COLOR_NEUTRAL,
			texture_list_get(hud_textures.hint_icons, HUD_HINT_BACK));
	}
}
