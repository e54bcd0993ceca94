/*
 * Takes a race from loading through driving and pausing to its results, and a championship from
 * one circuit to the next. race_init loads the circuit once, and race_start resets what a run
 * changes, so a restart needs no reload. After that race_update runs each frame: it advances the
 * world unless race_paused is set, then draws it with race_menu on top. race_end and race_restart
 * reuse that menu slot for the result and game over pages while the ship flies on behind them.
 */
#include "korvane/race.h"

#include "input.h"
#include "korvane/camera.h"
#include "korvane/content.h"
#include "korvane/droid.h"
#include "korvane/game.h"
#include "korvane/game_state.h"
#include "korvane/hud.h"
#include "korvane/ingame_menus.h"
#include "korvane/main_menu.h"
#include "korvane/menu.h"
#include "korvane/particle.h"
#include "korvane/save.h"
#include "korvane/scene.h"
#include "korvane/sfx.h"
#include "korvane/shake.h"
#include "korvane/ship.h"
#include "korvane/ship_ai.h"
#include "korvane/text_scroll.h"
#include "korvane/track.h"
#include "korvane/weapon.h"
#include "port/wav_engine.h"
#include "render.h"
#include "system.h"
#include "utils.h"

uint8_t race_paused = 0;
struct menu_t *race_menu = nullptr;
float race_attract_time = 0;
uint8_t race_menu_undimmed = 0;
uint8_t race_credits_shown = 0;
int32_t race_end_text = RACE_END_TEXT_NONE;

// Line counts of the closing texts, indexed by race_end_text like text_scroll_championship_end;
// the two tables have to keep the same order.
const int32_t race_end_text_lines[RACE_END_TEXTS_MAX] = {15, 19, 26, 24};

// Circuit and class are used as array indices, so both are checked first, the circuit against the
// length of the set being played.
static const circuit_settings_t *race_circuit_settings(void) {
	int32_t circuits = game_sequel_levels ? CONTENT_CIRCUITS_SEQUEL : CONTENT_CIRCUITS;
	if (game_state.circuit < 0 || game_state.circuit >= circuits) {
		die("Circuit %d out of range", game_state.circuit);
	}
	if (game_state.race_class < 0 || game_state.race_class >= RACE_CLASSES_MAX) {
		die("Race class %d out of range", game_state.race_class);
	}
	const circuit_t *circuit = game_sequel_levels ? &content_circuits_sequel[game_state.circuit] : &content_circuits[game_state.circuit];
	return &circuit->settings[game_state.race_class];
}

static ship_t *race_player_ship(void) {
	if (game_state.pilot < 0 || game_state.pilot >= GAME_PILOTS_MAX) {
		die("Pilot %d out of range", game_state.pilot);
	}
	return &game_state.ships[game_state.pilot];
}

void race_init(void) {
	ingame_menus_init();
	race_menu_undimmed = 0;

	const circuit_settings_t *settings = race_circuit_settings();
	// The track has to be loaded before race_start, which places the camera and the ships on its
	// sections.
	track_load(settings->path);
	scene_load(settings->path, settings->sky_y_offset);
	// Circuits count from 0, so this is the sixth one, in a single class only.
	if (game_state.circuit == 5 && game_state.race_class == RACE_CLASS_KALDRA) {
		scene_aurora_setup();
	}

	race_start();
	// Only a restarted race flies in; a race entered from the menus starts
	// behind the ship.
	game_state.camera.update_func = camera_mode_chase;

	// This must follow race_start, which clears race_menu and sets the camera; done earlier, the
	// credits and the attract camera would be lost.
	if (game_state.is_attract_mode) {
		race_attract_time = (float)system_time();
		for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
			ship_t *ship = &game_state.ships[i];
			ship_cpu_init(ship);
			ship->update_func = ship_cpu_race;
			// Without SHIP_RACING on the followed ship, race_draw leaves out the HUD.
			ship->flags &= ~(SHIP_RACING | SHIP_VIEW_INTERNAL);
		}
		game_state.pilot = random_int(0, GAME_PILOTS_MAX);
		game_state.camera.update_func = camera_mode_attract_pick;
		// The first demonstration always shows the credits, later ones only when the draw gives 0.
		if (!race_credits_shown || random_int(0, 10) == 0) {
			race_menu = ingame_menus_text_scroll(text_scroll_credits, TEXT_SCROLL_CREDITS_LINES);
			race_menu_undimmed = 1;
			race_credits_shown = 1;
		}
	}

	race_paused = 0;
}

void race_start(void) {
	race_menu = nullptr;
	sfx_reset();
	scene_reset();
	camera_init(&game_state.camera, track_state.sections);
	game_state.camera.update_func = camera_mode_fly_in;
	// The ships go on the grid before the droid is set up, because the droid is given the player's
	// ship.
	ships_place_on_grid(track_state.sections);
	droid_init(&game_state.droid, race_player_ship());
	particles_init();
	weapons_init();

	// Each pilot starts in the place of his own number with no points. championship_ranks is left
	// alone, as it adds up over several races.
	for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
		game_state.race_ranks[i].pilot = (uint16_t)i;
		game_state.race_ranks[i].points = 0;
		for (int32_t lap = 0; lap < GAME_LAPS; lap++) {
			game_state.lap_times[i][lap] = 0;
		}
	}
	game_state.is_new_lap_record = 0;
	game_state.is_new_race_record = 0;
	game_state.best_lap = 0;
	game_state.race_time = 0;
}

void race_unpause(void) {
	sfx_unpause();
	race_paused = 0;
	// race_update builds a pause menu only when this is null, so the next pause gets a new one.
	race_menu = nullptr;
}

void race_update_objects(void) {
	ship_t *player = race_player_ship();
	// Ships move first, so that the droid and the camera follow where the player is in this frame.
	ships_update();
	droid_update(&game_state.droid, player);
	camera_update(&game_state.camera, player, &game_state.droid);
	weapons_update();
	particles_update();
	scene_update();
	if (game_state.race_type != RACE_TYPE_TIME_TRIAL) {
		track_animate_pads();
	}
}

static void race_update_attract(void) {
	if (input_action_pressed(ACTION_MENU_START) || input_action_pressed(ACTION_MENU_SELECT)) {
		game_request_scene(GAME_SCENE_MAIN_MENU);
	}
	double t = system_time() - race_attract_time;
	// The demonstration gives way to the title after 30 seconds, or after 120 with a menu up: at
	// 45 seconds a race showing the credits runs on, one without them ends.
	if ((!race_menu && t > 30) || (race_menu && t > 120)) {
		game_request_scene(GAME_SCENE_TITLE);
	}
}

void race_draw(void) {
	camera_t *camera = &game_state.camera;
	render_view_3d(camera->position, camera->angles);

	// Scenery and track are drawn with both sides of their faces; culling is back on for the
	// ships.
	render_set_cull_backface(false);
	scene_draw(camera);
	track_draw(camera);
	render_set_cull_backface(true);

	ships_draw();
	droid_draw(&game_state.droid);
	weapons_draw();
	particles_draw();

	render_view_2d();
	ship_t *player = race_player_ship();
	// The flag is clear in a demonstration and once race_hand_to_cpu has run, so the HUD vanishes
	// behind the result pages.
	if (player->flags & SHIP_RACING) {
		hud_draw(player);
		shake_update();
	} else {
		// Only the HUD knows the echo of the ship's section.
		wav_echo = 0;
	}

	if (race_menu) {
		// Darkens the picture before the menu goes on top; scrolling texts set race_menu_undimmed
		// to keep it bright.
		if (!race_menu_undimmed) {
			render_add_rect(vec2i(0, 0), render_screen_get(), rgba(0, 0, 0, 128), render_default_texture);
		}
		menu_update(race_menu);
	}
}

void race_update(void) {
	// Pausing and resuming sit in separate branches, so one press of quit cannot close the pause
	// and open it again in the same frame. The menu itself is made in the frame after the pause
	// began.
	if (race_paused) {
		if (!race_menu) {
			race_menu = ingame_menus_pause();
		}
		if (input_action_pressed(ACTION_MENU_QUIT)) {
			sfx_unpause();
			race_paused = 0;
			race_menu = nullptr;
		}
	} else {
		race_update_objects();
		if (game_state.is_attract_mode) {
			// An open menu blocks pausing, so the result page cannot be replaced by the pause
			// menu.
			race_update_attract();
		} else if (!race_menu && (input_action_pressed(ACTION_MENU_START) || input_action_pressed(ACTION_MENU_QUIT))) {
			sfx_pause();
			race_paused = 1;
		}
	}

	// Drawn while paused too: the world stands still on screen and the menu keeps being updated.
	race_draw();
}

// From the end of a race or a game over the computer pilot flies the
// player's ship on under the result pages.
static void race_hand_to_cpu(ship_t *ship) {
	ship->flags &= ~SHIP_RACING;
	ship->speed = 3160;
	ship->pilot_acceleration = 32;
	ship->pilot_target_speed = 3160;
}

void race_end(void) {
	ship_t *ship = race_player_ship();
	game_state.camera.update_func = camera_mode_attract_pick;
	race_hand_to_cpu(ship);
	game_state.race_position = ship->race_position;

	const float *laps = game_state.lap_times[game_state.pilot];
	float best = laps[0];
	for (int32_t lap = 1; lap < GAME_LAPS; lap++) {
		if (laps[lap] < best) {
			best = laps[lap];
		}
	}
	game_state.best_lap = best;
	// Adds exactly three laps, so it has to change together with GAME_LAPS. Laps of 40, 38 and 41
	// give a best lap of 38 and a race time of 119.
	game_state.race_time = laps[0] + laps[1] + laps[2];

	// The second set's eighth circuit has no place among the records: its
	// races neither read nor write one. A demonstration race is nobody's
	// record either.
	highscores_t *h = game_state.is_attract_mode ? nullptr : race_highscores();
	if (h) {
		// Only a strictly faster lap counts; an equal one leaves the record and the save as they
		// are.
		if (h->lap_record > game_state.best_lap) {
			h->lap_record = game_state.best_lap;
			game_state.is_new_lap_record = 1;
			save.is_dirty = 1;
		}
		// Beating any one entry is enough. This only raises the flag; the time is not entered in
		// the table here.
		for (int32_t i = 0; i < HIGHSCORES_ENTRIES; i++) {
			if (game_state.race_time < h->entries[i].time) {
				game_state.is_new_race_record = 1;
				break;
			}
		}
	}

	if (game_state.race_type == RACE_TYPE_CHAMPIONSHIP) {
		race_award_points();
	}

	// In an attract race this page takes the credits' place, and with it
	// the dim layer comes back.
	race_menu = ingame_menus_race_end();
	race_menu_undimmed = 0;
}

// Null means that the circuit keeps no records, which callers have to test for. A class or tab out
// of range is an error instead and ends in die.
highscores_t *race_highscores(void) {
	if (game_state.circuit < 0 || game_state.circuit >= SAVE_CIRCUITS) {
		return nullptr;
	}
	if (game_state.race_class < 0 || game_state.race_class >= SAVE_CLASSES ||
		game_state.highscore_tab < 0 || game_state.highscore_tab >= SAVE_TABS) {
		die("Record of class %d, tab %d out of range", game_state.race_class, game_state.highscore_tab);
	}
	return &save.highscores[game_state.race_class][game_state.circuit][game_state.highscore_tab];
}

// Points go by index, so race_ranks must already be in finishing order. Race points are
// overwritten but championship points are added to, so a second call for the same race would count
// it twice.
void race_award_points(void) {
	for (int32_t place = 0; place < GAME_PILOTS_MAX; place++) {
		pilot_points_t *rank = &game_state.race_ranks[place];
		rank->points = (uint16_t)content_championship_points[place];
		for (int32_t j = 0; j < GAME_PILOTS_MAX; j++) {
			if (game_state.championship_ranks[j].pilot == rank->pilot) {
				game_state.championship_ranks[j].points += rank->points;
				break;
			}
		}
	}

	// Insertion sort: an entry passes only entries with strictly fewer
	// points, so pilots level on points keep their table order.
	pilot_points_t *ranks = game_state.championship_ranks;
	// With 9, 7 and 10 points, the 10 moves past the 7 and the 9 to give 10, 9, 7.
	for (int32_t i = 1; i < GAME_PILOTS_MAX; i++) {
		pilot_points_t entry = ranks[i];
		int32_t j = i - 1;
		while (j >= 0 && ranks[j].points < entry.points) {
			ranks[j + 1] = ranks[j];
			j--;
		}
		ranks[j + 1] = entry;
	}
}

void race_restart(struct menu_t *menu) {
	(void)menu;
	sfx_unpause();
	race_paused = 0;
	race_menu = nullptr;

	// Outside a championship a restart costs nothing and can be repeated freely.
	if (game_state.race_type != RACE_TYPE_CHAMPIONSHIP) {
		race_start();
		return;
	}

	// The count has to be 1 or more on entry: 3 becomes 2 and the race starts again, 1 becomes 0
	// and the game is over.
	game_state.lives--;
	if (game_state.lives != 0) {
		race_start();
		return;
	}

	game_state.camera.update_func = camera_mode_attract_pick;
	race_hand_to_cpu(race_player_ship());
	race_menu = ingame_menus_game_over();
}

void race_advance_championship(void) {
	// The last circuit is 5, or 6 once the bonus circuit is open. Without it, finishing circuit 5
	// gives 6, which is past the end, and the closing text follows; with it, circuit 6 is raced
	// first.
	int32_t next = game_state.circuit + 1;
	int32_t last = save.has_bonus_circuit ? 6 : 5;
	if (next <= last) {
		game_state.circuit = next;
		game_request_scene(GAME_SCENE_RACE);
		return;
	}

	// Any class but RACE_CLASS_KALDRA opens the faster class. In that class the first full
	// championship opens the bonus circuit, and one that included it completes the game.
	if (save.has_bonus_circuit) {
		if (game_state.race_class == RACE_CLASS_KALDRA) {
			race_end_text = RACE_END_TEXT_GAME_COMPLETE;
		} else {
			save.has_faster_class = 1;
			race_end_text = RACE_END_TEXT_SLOWER_COMPLETE;
		}
	} else {
		if (game_state.race_class == RACE_CLASS_KALDRA) {
			save.has_bonus_circuit = 1;
			race_end_text = RACE_END_TEXT_BONUS_CIRCUIT;
		} else {
			save.has_faster_class = 1;
			race_end_text = RACE_END_TEXT_FASTER_CLASS;
		}
	}

	// race_end_text picks both the text and its line count, so it has to be set by one of the
	// branches above first.
	race_menu = ingame_menus_text_scroll(text_scroll_championship_end[race_end_text], race_end_text_lines[race_end_text]);
	save.is_dirty = 1;
	race_menu_undimmed = 1;
}
