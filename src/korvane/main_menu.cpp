/*
 * Runs the main menu scene: main_menu_init loads the assets and pushes the first page, and
 * main_menu_update draws a frame. Choosing an entry runs a select function, which stores the
 * choice and pushes the next page, so the pages form a chain from levels or class through race
 * type, team and pilot to the circuit. A page's draw function gets an entry's data number and
 * shows the matching model or picture. The chain ends in game_request_scene, and a championship
 * gets there without a circuit page. game_sequel_levels picks between two sets of models and
 * circuits on the way.
 */
#include "korvane/main_menu.h"

#include <math.h>

#include "korvane/content.h"
#include "korvane/game.h"
#include "korvane/game_state.h"
#include "korvane/hud.h"
#include "korvane/image.h"
#include "korvane/main_menu_options.h"
#include "korvane/object.h"
#include "korvane/save.h"
#include "korvane/sfx.h"
#include "korvane/shake.h"
#include "korvane/ship.h"
#include "korvane/ui.h"
#include "mem.h"
#include "port/launcher.h"
#include "render.h"
#include "system.h"
#include "utils.h"

main_menu_assets_t main_menu_assets;
uint8_t game_sequel_levels = 0;

int32_t main_menu_ship_x = 0;
int32_t main_menu_ship_index = 0;
uint8_t main_menu_ship_wait = 0;
int32_t main_menu_deco_x = -5800;
int32_t main_menu_deco_index = 0;

// The end must be a multiple of the step: the ship starts at -1600 and has to land on exactly 0 to
// stop at the centre, here after 16 steps of 100.
#define MAIN_MENU_CAROUSEL_END 1600
#define MAIN_MENU_CAROUSEL_STEP 100
#define MAIN_MENU_DECO_END 5800
#define MAIN_MENU_DECO_STEP 10

// Data of the first page's "OPTIONS" and "QUIT TO AMIGADOS" entries in the
// enhanced version; below them lie the ship records of the carousel.
#define MAIN_MENU_START_OPTIONS 8
#define MAIN_MENU_START_QUIT 9

// Indexed by team number, in the order of content_teams. The values do not rise with the index:
// team 2 plays 34 and team 3 plays 33.
static const uint32_t main_menu_team_voices[CONTENT_TEAMS] = {31, 32, 34, 33};

// True in the first half of each 1/15 period: a cycle time of 0.02 gives true, 0.05 gives false.
bool main_menu_blink(void) {
	return fmod(system_cycle_time(), 1.0 / 15.0) < 1.0 / 30.0;
}

// True for a very short window once every 3 units of cycle time: 3.004 leaves 0.004 and passes,
// 3.01 leaves 0.01 and fails. A frame can step over the window, and then the caller waits for a
// later one. The added 60 is a multiple of 3 and does not move the phase.
bool main_menu_blink_slow(void) {
	return fmod(system_cycle_time() + 60.0, 3.0) < 1.0 / 180.0;
}

// True at every call; the HUD shares it.
bool main_menu_blink_fast(void) {
	return fmod(system_cycle_time(), 1.0 / 60.0) < 1.0 / 30.0;
}

// Fills the slots of into with the models of a file, in file order. The caller's array must hold
// count pointers; for a single model the address of one pointer will do. Without a cmp the models
// are loaded with an empty texture list.
static void main_menu_load_models(const char *prm, const char *cmp, object_t **into, int32_t count) {
	texture_list_t textures = {0, 0};
	if (cmp) {
		textures = texture_list_load_cmp(cmp);
	}
	object_t *chain = object_load_prm(prm, textures);
	int32_t found = 0;
	for (object_t *o = chain; o; o = o->next) {
		found++;
	}
	// Too few models end the program here, since the copy loop below would otherwise run off the
	// end of the chain. Surplus models stay linked behind the last one but get no slot.
	if (found < count) {
		die("expected %d models got %d", count, found);
	}
	for (int32_t i = 0; i < count; i++) {
		into[i] = chain;
		chain = chain->next;
	}
}

// The pages of the race set-up share one layout: the title near the top,
// the entries near the bottom, the model show between them.
static void main_menu_page_layout(menu_page_t *page, int32_t items_y) {
	// Adds the flag and keeps those the page already has.
	page->layout_flags |= MENU_LAYOUT_EXPLICIT;
	page->title_pos = vec2i(0, 30);
	page->title_anchor = UI_ANCHOR_CENTER | UI_ANCHOR_TOP;
	page->items_pos = vec2i(0, items_y);
	page->items_anchor = UI_ANCHOR_CENTER | UI_ANCHOR_BOTTOM;
}

#define MAIN_MENU_ITEMS_Y -110
#define MAIN_MENU_CIRCUIT_ITEMS_Y -100

static menu_page_t *main_menu_push(menu_t *menu, const char *title, menu_func_t draw_func) {
	menu_show_back_hint = 1;
	menu_page_t *page = menu_push_page(menu, title, draw_func);
	main_menu_page_layout(page, MAIN_MENU_ITEMS_Y);
	return page;
}

// The levels and class pages keep the default layout until their draw
// functions set the shared one.
static menu_page_t *main_menu_push_default(menu_t *menu, const char *title, menu_func_t draw_func) {
	menu_show_back_hint = 1;
	return menu_push_page(menu, title, draw_func);
}

// Has to run before main_menu_update, which uses the menu and the textures without a check. The
// ship records are not loaded here, yet the pages draw their models, so they must be filled by the
// time a page is drawn.
void main_menu_init(void) {
	main_menu_assets_t *a = &main_menu_assets;
	game_state.is_attract_mode = 0;
	ships_clear_exhausts();
	a->menu = (menu_t *)mem_hunk_alloc_aligned(sizeof(menu_t));

	a->background = texture_load_tim(launcher_enhanced ? "korvane/tazmornGFX/background_QUILLVAR.tim"
		: "korvane/tazmornGFX/backgroundtazmorn_HD.tim");
	a->slider = texture_load_tim("korvane/tazmornGFX/slider1Tazmorn_HD.tim");
	a->slide = texture_load_tim("korvane/tazmornGFX/slide1Tazmorn_HD.tim");
	for (int32_t i = 0; i < MAIN_MENU_TRACK_PREVIEWS; i++) {
		char path[64];
		snprintf(path, sizeof(path), "korvane/tazmornGFX/track.cmp.%dtazmorn_HD.tim", i);
		a->track_previews[i] = texture_load_tim(path);
	}

	// The last argument must equal the size of the array in main_menu_assets_t: a larger one
	// writes past it, a smaller one leaves slots unset that the draw functions index.
	main_menu_load_models("korvane/Levels-Korvane3051/JULIE.PRM", NULL, a->sequel_models, 10);
	main_menu_load_models("korvane/Levels-Korvane3051/JUNE.PRM", NULL, a->sequel_circuit_models, 8);
	// The same shape file is loaded four times in this list, each time with another texture
	// archive, to give four differently painted models.
	main_menu_load_models("korvane/common/cdobj.prm", "korvane/common/NEG.cmp", &a->neg_model, 1);
	main_menu_load_models("korvane/common/cdobj.prm", "korvane/common/NEG2.cmp", &a->neg2_model, 1);
	main_menu_load_models("korvane/common/cdobj.prm", "korvane/common/PBAR.cmp", &a->pbar_model, 1);
	main_menu_load_models("korvane/common/msdos.prm", "korvane/common/SFX.cmp", a->main_models, 4);
	main_menu_load_models("korvane/common/leeg.prm", "korvane/common/leeg.cmp", a->class_models, 2);
	main_menu_load_models("korvane/common/teams.prm", NULL, a->team_models, 4);
	main_menu_load_models("korvane/common/pilot.prm", "korvane/common/pilot.cmp", a->pilot_models, 8);
	main_menu_load_models("korvane/common/cdobj.prm", "korvane/common/cdobj.cmp", &a->cd_model, 1);
	main_menu_load_models("korvane/common/alopt.prm", "korvane/common/alopt.cmp", a->option_models, 5);
	main_menu_load_models("korvane/common/rescu.prm", "korvane/common/rescu.cmp", &a->droid_model, 1);
	main_menu_load_models("korvane/common/pad1.prm", "korvane/common/pad1.cmp", &a->pad_model, 1);

	hud_load_hint_icons();

	menu_reset(a->menu);
	// The first page has no page below it to go back to; the functions that push further pages set
	// the flag to 1.
	menu_show_back_hint = 0;
	menu_page_t *page = menu_push_page(a->menu, "OPTIONS", launcher_enhanced ? main_menu_draw_start_enhanced : main_menu_draw_start);
	main_menu_page_layout(page, MAIN_MENU_ITEMS_Y);
	if (launcher_enhanced) {
		// The data is a ship number here and must differ from 8 and 9, or the entry would show the
		// model of one of the other two. The ship drawn follows the running carousel, not this
		// stored number.
		menu_add_action(page, main_menu_ship_index, "START GAME", main_menu_start_game);
		menu_add_action(page, MAIN_MENU_START_OPTIONS, "OPTIONS", main_menu_init_options);
		menu_add_action(page, MAIN_MENU_START_QUIT, "QUIT TO AMIGADOS", main_menu_init_quit);
	} else {
		// These numbers must agree with the 1 and 2 that main_menu_draw_start passes on for the
		// options and quit entries.
		menu_add_action(page, 0, "START GAME", main_menu_start_game);
		menu_add_action(page, 1, "OPTIONS", main_menu_init_options);
		menu_add_action(page, 2, "QUIT TO AMIGADOS", main_menu_init_quit);
	}
}

// The carousel ship slides in from the left, waits at the centre until a
// frame falls into the slow blink, slides out, and the next ship follows.
static void main_menu_carousel_step(void) {
	// The ship changes only at the far end, and this call does nothing else, so the new ship is
	// first drawn at -1600. The modulo brings the index back to the first ship after the last.
	if (main_menu_ship_x >= MAIN_MENU_CAROUSEL_END) {
		main_menu_ship_x = -MAIN_MENU_CAROUSEL_END;
		main_menu_ship_index = (main_menu_ship_index + 1) % GAME_PILOTS_MAX;
		return;
	}
	if (!main_menu_ship_wait) {
		main_menu_ship_x += MAIN_MENU_CAROUSEL_STEP;
	}
	// While the flag is set, x stays at 0 and this test is reached again on each call. When the
	// slow blink hits, the ship is pushed on to 100 at once; left at 0 it would be caught here
	// again.
	if (main_menu_ship_x == 0) {
		main_menu_ship_wait = 1;
		if (main_menu_blink_slow()) {
			main_menu_ship_wait = 0;
			main_menu_ship_x += MAIN_MENU_CAROUSEL_STEP;
		}
	}
}

// Moves only on calls that fall into the blink, so the slide runs at about half the pace of the
// frames. One pass from -5800 to 5800 takes 1160 steps of 10, then the index flips between 0 and 1
// to bring on the other decoration.
static void main_menu_deco_step(void) {
	if (!main_menu_blink()) {
		return;
	}
	if (main_menu_deco_x >= MAIN_MENU_DECO_END) {
		main_menu_deco_x = -MAIN_MENU_DECO_END;
		main_menu_deco_index ^= 1;
	} else {
		main_menu_deco_x += MAIN_MENU_DECO_STEP;
	}
}

// Draws one frame from back to front: background, decorations, menu page, button hints. Both
// slides move by calls rather than by elapsed time, so their speed follows the frame rate.
void main_menu_update(void) {
	main_menu_assets_t *a = &main_menu_assets;
	main_menu_carousel_step();
	main_menu_deco_step();

	render_view_2d();
	render_add_rect(vec2i(0, 0), render_screen_get(), UI_COLOR_NEUTRAL, a->background);

	if (launcher_enhanced) {
		main_menu_draw_model(a->neg_model, vec3(0, -2500, -4000), 0);
		if (main_menu_deco_index == 0) {
			main_menu_draw_model(a->neg2_model, vec3((float)main_menu_deco_x, -1600, -4000), 0);
		} else {
			// The negated x makes this model cross in the opposite direction to the other one: at
			// -5800 it is drawn at 5800.
			main_menu_draw_model(a->pbar_model, vec3((float)-main_menu_deco_x, 2000, -4000), 0);
		}
	}

	menu_update(a->menu);
	// Read after menu_update, so a change to the flag during that call shows in the same frame.
	hud_button_hints(200, 340, menu_show_back_hint);
	shake_update();
}

// Draws one model, turned by angle in radians, before a camera at the origin; a z further below
// zero puts it farther away. The flushes keep it apart from what is drawn before and after. The 3D
// view stays set on return, also for a null model, so a caller with text to draw next must call
// render_view_2d first.
void main_menu_draw_model(object_t *model, vec3_t position, float angle) {
	render_view_3d(vec3(0, 0, 0), vec3(0, -PI, -PI));
	render_flush();
	if (model) {
		mat4_t mat = mat4_identity();
		mat4_position(&mat, position);
		mat4_rotation_ypr(&mat, vec3(0, angle, PI));
		object_render(model, &mat);
	}
	render_flush();
}

// The cycle time serves directly as radians, so a full turn takes about 6.28 units of it.
static float main_menu_angle(void) {
	return (float)system_cycle_time();
}

static object_t *main_menu_ship_model(int32_t ship) {
	return game_state.ships[ship].model;
}

// The first page shows a ship for "START GAME", then the models of the
// options and the quit entries.
static void main_menu_draw_start_entry(int32_t data, int32_t options, int32_t quit, int32_t ship, vec3_t ship_pos) {
	main_menu_assets_t *a = &main_menu_assets;
	// Any number other than the two given ones counts as the ship entry, which lets the start
	// entry carry a ship number as its data.
	if (data == options) {
		main_menu_draw_model(a->main_models[3], vec3(0, 0, -700), main_menu_angle());
	} else if (data == quit) {
		main_menu_draw_model(a->option_models[2], vec3(0, 0, -700), main_menu_angle());
	} else {
		main_menu_draw_model(main_menu_ship_model(ship), ship_pos, main_menu_angle());
	}
}

void main_menu_draw_start(menu_t *menu, int32_t data) {
	(void)menu;
	main_menu_draw_start_entry(data, 1, 2, 0, vec3(0, 0, -700));
}

void main_menu_draw_start_enhanced(menu_t *menu, int32_t data) {
	(void)menu;
	main_menu_draw_start_entry(data, MAIN_MENU_START_OPTIONS, MAIN_MENU_START_QUIT, main_menu_ship_index,
		vec3((float)main_menu_ship_x, 0, -700));
}

// Called from a draw function, so it works on the page at the menu's current index and sets the
// same values again at each draw.
static void main_menu_set_shared_layout(menu_t *menu) {
	main_menu_page_layout(&menu->pages[menu->index], MAIN_MENU_ITEMS_Y);
	menu_show_back_hint = 1;
}

void main_menu_draw_levels(menu_t *menu, int32_t data) {
	main_menu_set_shared_layout(menu);
	main_menu_assets_t *a = &main_menu_assets;
	if (data == 0) {
		main_menu_draw_model(a->class_models[0], vec3(0, 0, -350), main_menu_angle());
	} else {
		main_menu_draw_model(a->sequel_models[0], vec3(0, 0, -450), main_menu_angle());
	}
}

// Shared by the page's notice and by main_menu_select_class, so that the class marked as not
// available is also the one refused.
static bool main_menu_class_locked(int32_t race_class) {
	return race_class == RACE_CLASS_KALDRA && save.has_faster_class == 0;
}

void main_menu_draw_class(menu_t *menu, int32_t data) {
	main_menu_set_shared_layout(menu);
	main_menu_assets_t *a = &main_menu_assets;
	if (game_sequel_levels) {
		main_menu_draw_model(a->sequel_models[data], vec3(0, 0, -450), main_menu_angle());
	} else {
		// There are two class models, so the class numbers offered must stay within 0 and 1.
		main_menu_draw_model(a->class_models[data], vec3(0, 0, -350), main_menu_angle());
	}
	if (main_menu_class_locked(data)) {
		const menu_page_t *page = &menu->pages[menu->index];
		// main_menu_draw_model has left the 3D view set, and the notice is 2D text. It goes 32
		// units below the entries' position: -110 + 32 = -78.
		render_view_2d();
		vec2i_t pos = vec2i(page->items_pos.x, page->items_pos.y + 32);
		ui_draw_text_mid("NOT AVAILABLE", ui_anchor_pos(page->items_anchor, pos), UI_SIZE_12, UI_COLOR_HIGHLIGHT);
	}
}

void main_menu_draw_race_type(menu_t *menu, int32_t data) {
	(void)menu;
	main_menu_assets_t *a = &main_menu_assets;
	// Both tables are indexed by race type. They are built on each call because main_menu_init
	// fills in the pointers at run time.
	object_t *first_set[RACE_TYPES_MAX] = {a->main_models[0], a->main_models[2], a->option_models[0]};
	object_t *second_set[RACE_TYPES_MAX] = {a->sequel_models[3], a->sequel_models[8], a->sequel_models[2]};
	const float second_set_z[RACE_TYPES_MAX] = {-400, -800, -800};
	if (game_sequel_levels) {
		main_menu_draw_model(second_set[data], vec3(0, 0, second_set_z[data]), main_menu_angle());
	} else {
		main_menu_draw_model(first_set[data], vec3(0, 0, -400), main_menu_angle());
	}
}

void main_menu_draw_team(menu_t *menu, int32_t data) {
	(void)menu;
	const team_t *team = &content_teams[data];
	float t = main_menu_angle();
	// The models lie one place off the team order: with four teams, team 0 takes model 3, team 1
	// takes model 0 and team 3 takes model 2.
	main_menu_draw_model(main_menu_assets.team_models[(data + 3) % CONTENT_TEAMS], vec3(0, 0, -10000), t);
	// The factors 1.1 and 1.2 turn the two ships at different speeds, so they drift apart from
	// each other and from the team model.
	main_menu_draw_model(main_menu_ship_model(team->pilots[0]), vec3(-700, -800, -1300), 1.1f * t);
	main_menu_draw_model(main_menu_ship_model(team->pilots[1]), vec3(700, -800, -1300), 1.2f * t);
}

void main_menu_draw_pilot(menu_t *menu, int32_t data) {
	(void)menu;
	// The model number comes from the pilot record, not from the pilot's own number, and must lie
	// within 0 to 7.
	main_menu_draw_model(main_menu_assets.pilot_models[content_pilots[data].model], vec3(0, 0, -10000), main_menu_angle());
}

// The plain version shows the same HD preview as the enhanced one, in its
// own smaller frame: its own preview archive is never loaded.
void main_menu_draw_circuit(menu_t *menu, int32_t data) {
	(void)menu;
	render_view_2d();
	// Each x offset is minus half the width, which centres the picture: -160 for 320 and -64 for
	// 128. The circuit number indexes seven previews.
	vec2i_t offset = launcher_enhanced ? vec2i(-160, -117) : vec2i(-64, -62);
	vec2i_t size = launcher_enhanced ? vec2i(320, 185) : vec2i(128, 74);
	render_add_rect(ui_anchor_pos(UI_ANCHOR_CENTER | UI_ANCHOR_MIDDLE, offset), ui_scale_vec(size),
		UI_COLOR_NEUTRAL, main_menu_assets.track_previews[data]);
}

void main_menu_draw_sequel_circuit(menu_t *menu, int32_t data) {
	(void)menu;
	if (launcher_enhanced) {
		main_menu_draw_model(main_menu_assets.sequel_circuit_models[data], vec3(0, 0, -1200), main_menu_angle());
	}
}

static void main_menu_push_class(menu_t *menu) {
	menu_page_t *page = main_menu_push_default(menu, "SELECT RACING CLASS", main_menu_draw_class);
	for (int32_t i = 0; i < RACE_CLASSES_MAX; i++) {
		menu_add_action(page, i, content_class_names[i], main_menu_select_class);
	}
}

void main_menu_start_game(menu_t *menu, int32_t data) {
	(void)data;
	if (launcher_enhanced) {
		menu_page_t *page = main_menu_push_default(menu, "SELECT KORVANE CORE LEVELS", main_menu_draw_levels);
		menu_add_action(page, 0, "KORVANE 1995 LEVELS", main_menu_select_levels);
		menu_add_action(page, 1, "KORVANE 3051 LEVELS", main_menu_select_levels);
	} else {
		// Skips the levels page, so game_sequel_levels keeps the value it had.
		main_menu_push_class(menu);
	}
}

void main_menu_select_levels(menu_t *menu, int32_t data) {
	// Another number leaves the former choice in place, but the class page opens all the same.
	if (data == 0 || data == 1) {
		game_sequel_levels = (uint8_t)data;
	}
	main_menu_push_class(menu);
}

void main_menu_select_class(menu_t *menu, int32_t data) {
	// A locked class changes nothing and the page stays open.
	if (main_menu_class_locked(data)) {
		return;
	}
	game_state.race_class = data;
	menu_page_t *page = main_menu_push(menu, "SELECT RACE TYPE", main_menu_draw_race_type);
	menu_add_action(page, RACE_TYPE_CHAMPIONSHIP, "CHAMPIONSHIP RACE", main_menu_select_race_type);
	menu_add_action(page, RACE_TYPE_SINGLE, "SINGLE RACE", main_menu_select_race_type);
	menu_add_action(page, RACE_TYPE_TIME_TRIAL, "TIME TRIAL", main_menu_select_race_type);
}

void main_menu_select_race_type(menu_t *menu, int32_t data) {
	game_state.race_type = data;
	// Championship and single races share the race tab.
	game_state.highscore_tab = data == RACE_TYPE_TIME_TRIAL ? HIGHSCORE_TAB_TIME_TRIAL : HIGHSCORE_TAB_RACE;
	menu_page_t *page = main_menu_push(menu, "SELECT YOUR TEAM", main_menu_draw_team);
	for (int32_t i = 0; i < CONTENT_TEAMS; i++) {
		menu_add_action(page, i, content_teams[i].name, main_menu_select_team);
	}
}

void main_menu_select_team(menu_t *menu, int32_t data) {
	game_state.team = data;
	if (launcher_enhanced && launcher_audio_core == 0) {
		sfx_play(main_menu_team_voices[data]);
	}
	menu_page_t *page = main_menu_push(menu, "CHOOSE YOUR PILOT", main_menu_draw_pilot);
	for (int32_t i = 0; i < CONTENT_TEAM_PILOTS; i++) {
		// The entry carries the pilot's number in content_pilots, not its place in the team, so
		// the draw and select functions can use it directly.
		int32_t pilot = content_teams[data].pilots[i];
		menu_add_action(page, pilot, content_pilots[pilot].name, main_menu_select_pilot);
	}
}

static void main_menu_push_circuits(menu_t *menu, const char *title, const circuit_t *circuits, int32_t len,
	menu_func_t draw_func, menu_func_t select_func) {
	menu_page_t *page = main_menu_push(menu, title, draw_func);
	// Replaces the position main_menu_push has just set, to place these entries at -100 instead of
	// -110.
	main_menu_page_layout(page, MAIN_MENU_CIRCUIT_ITEMS_Y);
	for (int32_t i = 0; i < len; i++) {
		// A locked bonus circuit is left out, but the entries after it keep their table index: if
		// circuit 2 is skipped, the next entry still carries 3.
		if (circuits[i].is_bonus_circuit && save.has_bonus_circuit == 0) {
			continue;
		}
		menu_add_action(page, i, circuits[i].name, select_func);
	}
}

void main_menu_select_pilot(menu_t *menu, int32_t data) {
	game_state.pilot = data;
	// A championship starts at circuit 0 and has its standings reset before the scene is
	// requested. The other race types go on to a circuit page.
	if (game_state.race_type == RACE_TYPE_CHAMPIONSHIP) {
		game_state.circuit = 0;
		game_championship_reset();
		game_request_scene(GAME_SCENE_RACE);
	} else if (game_sequel_levels) {
		main_menu_push_circuits(menu, "SELECT KORVANE 3051 RACING CIRCUT", content_circuits_sequel, CONTENT_CIRCUITS_SEQUEL,
			main_menu_draw_sequel_circuit, main_menu_select_sequel_circuit);
	} else {
		main_menu_push_circuits(menu, "SELECT KORVANE 1995 RACING CIRCUT", content_circuits, CONTENT_CIRCUITS,
			main_menu_draw_circuit, main_menu_select_circuit);
	}
}

void main_menu_select_circuit(menu_t *menu, int32_t data) {
	(void)menu;
	game_state.circuit = data;
	game_request_scene(GAME_SCENE_RACE);
}

// Stores the index just as for the first set, so the same number can mean a circuit of either
// table; game_sequel_levels tells which.
void main_menu_select_sequel_circuit(menu_t *menu, int32_t data) {
	main_menu_select_circuit(menu, data);
}
