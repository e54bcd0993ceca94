/*
 * Loads the ships' models and shadows, places the ships on the starting grid and moves them on
 * with each call of ships_update. A ship's slot in game_state.ships is its pilot number, which
 * loading, the grid and the standings all rely on. ships_place_on_grid resets the race state and
 * installs in update_func the function that flies the ship. ship_update then finds the track
 * section, takes pads, calls update_func and turns section changes into laps and progress.
 * Contacts between pairs follow once all ships have been updated, and the standings are sorted
 * from progress last.
 */
#include "korvane/ship.h"

#include <math.h>

#include "korvane/content.h"
#include "korvane/game_state.h"
#include "korvane/image.h"
#include "korvane/object.h"
#include "korvane/race.h"
#include "korvane/sfx.h"
#include "korvane/ship_ai.h"
#include "korvane/ship_player.h"
#include "korvane/track.h"
#include "korvane/weapon.h"
#include "port/launcher.h"
#include "render.h"
#include "system.h"
#include "utils.h"

// Maps the position of a model in the file to a ship slot: the first model goes to ships[6], the
// last of the eight to ships[0]. The values must stay a permutation of 0..7, or a slot would be
// left without models.
const int16_t ship_model_order[SHIPS_MAX] = {6, 4, 7, 1, 5, 2, 3, 0};

#define SHIP_MODELS_FILE "korvane/common/allsh.prm"
#define SHIP_COLLISION_FILE "korvane/common/alcol.prm"
#define SHIP_SHADOWS 4
#define SHIP_AIRBORNE_DISTANCE 3700
#define SHIP_PAIR_DISTANCE 960
#define SHIP_PLAYER_TARGET_SPEED 2900
#define SHIP_PLAYER_ACCELERATION 46
#define SHIP_STATE_TIMER 6.6666665f
#define SHIP_CPU_PLUME 150

static int32_t ship_chain_len(const object_t *o) {
	int32_t len = 0;
	for (; o; o = o->next) {
		len++;
	}
	return len;
}

void ships_load(void) {
	texture_list_t ship_textures = texture_list_load_cmp("korvane/common/allsh.cmp");
	object_t *models = object_load_prm(SHIP_MODELS_FILE, ship_textures);
	texture_list_t collision_textures = texture_list_load_cmp("korvane/common/alcol.cmp");
	object_t *collision = object_load_prm(SHIP_COLLISION_FILE, collision_textures);

	// Every ship is drawn and tested, so a short file is refused here rather
	// than leaving ships without models.
	int32_t models_len = ship_chain_len(models), collision_len = ship_chain_len(collision);
	if (models_len < SHIPS_MAX) {
		die("%s holds %d ship models, %d are needed", SHIP_MODELS_FILE, models_len, SHIPS_MAX);
	}
	if (collision_len < SHIPS_MAX) {
		die("%s holds %d collision models, %d are needed", SHIP_COLLISION_FILE, collision_len, SHIPS_MAX);
	}

	// Both chains advance in step, so model k and collision model k belong to the same ship. The
	// length checks above keep the pointers from running out; models beyond SHIPS_MAX are ignored.
	for (int32_t k = 0; k < SHIPS_MAX; k++, models = models->next, collision = collision->next) {
		if (collision->vertices_len < SHIP_COLLISION_VERTICES) {
			die("%s: collision model %d has %d vertices, %d are needed", SHIP_COLLISION_FILE, k,
				collision->vertices_len, SHIP_COLLISION_VERTICES);
		}
		ship_t *ship = &game_state.ships[ship_model_order[k]];
		ship->model = models;
		ship->collision_model = collision;
		ship_find_exhaust(ship);
	}

	static const char *const shadows[SHIP_SHADOWS] = {
		"korvane/textures/shad1.tim", "korvane/textures/shad2.tim",
		"korvane/textures/shad3.tim", "korvane/textures/shad4.tim",
	};
	static const char *const shadows_hd[SHIP_SHADOWS] = {
		"korvane/tazmornGFX/shad1tazmorn_HD.tim", "korvane/tazmornGFX/shad2tazmorn_HD.tim",
		"korvane/tazmornGFX/shad3tazmorn_HD.tim", "korvane/tazmornGFX/shad4tazmorn_HD.tim",
	};
	// Each ship keeps the index its picture got, so that a picture too small
	// for a texture of its own cannot shift the others.
	for (int32_t i = 0; i < SHIP_SHADOWS; i++) {
		uint16_t texture = texture_load_tim_semi(launcher_enhanced ? shadows_hd[i] : shadows[i]);
		// Slots 0 and 1 share the first picture, 2 and 3 the second, and so on up to 6 and 7.
		game_state.ships[i * 2].shadow_texture = texture;
		game_state.ships[i * 2 + 1].shadow_texture = texture;
	}
	if (launcher_enhanced) {
		texture_load_tim_semi("korvane/tazmornGFX/engine_flare.tim");
	}
}

// The start offset, spacing and growth the grid and the lap line read: the
// first set's entry of the circuit index whichever set is raced. The second
// set's eighth circuit has no entry there and takes its own.
static const circuit_settings_t *ship_grid_settings(void) {
	int32_t circuit = game_state.circuit, race_class = game_state.race_class;
	if (race_class < 0 || race_class >= RACE_CLASSES_MAX) {
		die("Race class %d out of range", race_class);
	}
	if (circuit >= 0 && circuit < CONTENT_CIRCUITS) {
		return &content_circuits[circuit].settings[race_class];
	}
	if (circuit == CONTENT_CIRCUITS_SEQUEL - 1) {
		return &content_circuits_sequel[circuit].settings[race_class];
	}
	die("Circuit %d out of range", circuit);
}

// The number of the last section before the lap line: a lap counts on leaving this section for a
// higher one.
int32_t ship_start_line(void) {
	return (int32_t)ship_grid_settings()->start_offset;
}

static int32_t ship_pilot_checked(int32_t pilot) {
	if (pilot < 0 || pilot >= SHIPS_MAX) {
		die("Pilot %d out of range", pilot);
	}
	return pilot;
}

static ship_t *ship_of_pilot(int32_t pilot) {
	return &game_state.ships[ship_pilot_checked(pilot)];
}

static bool ship_is_player(const ship_t *ship) {
	return ship->pilot == game_state.pilot;
}

static void ship_swap(int32_t *order, int32_t a, int32_t b) {
	int32_t t = order[a];
	order[a] = order[b];
	order[b] = t;
}

// Pilots for places 1 (pole) to 8; the player always starts last.
static void ship_grid_order(int32_t order[SHIPS_MAX]) {
	// The first circuit of a championship is shuffled like any other race; later ones start from
	// the championship ranking, loosened by a few swaps near the front and the back.
	if (game_state.race_type == RACE_TYPE_CHAMPIONSHIP && game_state.circuit != 0) {
		for (int32_t i = 0; i < SHIPS_MAX; i++) {
			order[i] = ship_pilot_checked(game_state.championship_ranks[i].pilot);
		}
		ship_swap(order, 1, random_int(0, 2));
		ship_swap(order, 6, 4 + random_int(0, 3));
		ship_swap(order, 5, 4 + random_int(0, 2));
	}
	else {
		for (int32_t i = 0; i < SHIPS_MAX; i++) {
			order[i] = i;
		}
		for (int32_t i = SHIPS_MAX - 1; i >= 1; i--) {
			// Needs an exclusive upper bound from random_int: in the first step i + 1 is 8, one
			// past the last index.
			ship_swap(order, i, random_int(0, i + 1));
		}
	}
	for (int32_t i = 0; i < SHIPS_MAX; i++) {
		if (order[i] == game_state.pilot) {
			// Closes the gap the player leaves. With the player at index 2, the pilots at 3..7
			// move up to 2..6 and the player goes to 7.
			for (int32_t j = i; j < SHIPS_MAX - 1; j++) {
				order[j] = order[j + 1];
			}
			order[SHIPS_MAX - 1] = game_state.pilot;
			break;
		}
	}
}

// Follows next without testing for an end, so the sections must link on for at least this many
// steps. Zero steps return the section itself.
static track_section_t *ship_section_ahead(track_section_t *section, int32_t steps) {
	for (int32_t i = 0; i < steps; i++) {
		section = section->next;
	}
	return section;
}

void ships_place_on_grid(track_section_t *first) {
	// Sections ahead of the grid's start for places 1 to 8: the pole stands 11 ahead, the last
	// place on the start itself.
	static constexpr int32_t place_sections[SHIPS_MAX] = {11, 9, 8, 6, 5, 3, 2, 0};
	const circuit_settings_t *settings = ship_grid_settings();
	int32_t order[SHIPS_MAX];
	ship_grid_order(order);

	track_section_t *start = first;
	// With a start offset of 40 the grid begins 25 sections after first, so the pole stands 36
	// after it, still short of the line. An offset of 15 or less begins the grid at first.
	if (settings->start_offset > 15) {
		start = ship_section_ahead(first, (int32_t)(settings->start_offset - 15));
	}

	for (int32_t p = 1; p <= SHIPS_MAX; p++) {
		ship_t *ship = ship_of_pilot(order[p - 1]);
		track_section_t *section = ship_section_ahead(start, place_sections[p - 1]);
		int32_t pilot = order[p - 1];

		ship->pilot = (int16_t)pilot;
		ship->flags = SHIP_SHADOW | SHIP_RACING | SHIP_FACING_FORWARD;
		ship->weapon = 0;
		// The ships stand before the line, so the first crossing brings the lap to 0 and starts
		// lap timing without storing a time.
		ship->lap = -1;
		ship->best_lap_reached = -1;
		ship->velocity = vec3(0, 0, 0);
		ship->acceleration = vec3(0, 0, 0);
		ship->angles = vec3(0, 0, 0);
		ship->angular_velocity = vec3(0, 0, 0);
		ship->extra_yaw = 0;
		ship->thrust_mag = 0;
		ship->thrust_cap = 0;
		ship->speed = 0;
		ship->brake_left = 0;
		ship->brake_right = 0;
		ship->bolt_timer = 0;
		ship->lap_time = 0;
		ship->impact_timer = 0;
		ship->matrix = mat4_identity();
		// The race start has released every loop node; the pilots reserve
		// their own.
		ship->sound_engine = NULL;
		ship->sound_intake = NULL;
		ship->sound_turbulence = NULL;
		ship->sound_shield = NULL;
		ship->state_timer = SHIP_STATE_TIMER;
		ship->race_position = p;

		const team_attributes_t *team = &content_teams[content_pilots[pilot].team].attributes[game_state.race_class];
		ship->mass = team->mass;
		ship->thrust_max = team->thrust_max;
		ship->drag = team->drag;
		ship->turn_rate = team->turn_rate;
		ship->yaw_rate_max = team->yaw_rate_max;
		ship->skid = team->skid;

		if (pilot == game_state.pilot) {
			ship->update_func = ship_pilot_init;
			ship->pilot_target_speed = SHIP_PLAYER_TARGET_SPEED;
			ship->pilot_acceleration = SHIP_PLAYER_ACCELERATION;
			ship->pilot_weapon_flag = 0;
		}
		else {
			// Place 1 reads entry 6 and place 7 entry 0. Place 8 would give -1, but
			// ship_grid_order keeps that place for the player, who takes the other branch.
			const ai_setting_t *ai = &content_ai_settings[game_state.race_class][SHIPS_MAX - 1 - p];
			ship->update_func = ship_cpu_init;
			ship->pilot_target_speed = ai->target_speed;
			ship->pilot_acceleration = ai->acceleration;
			ship->pilot_weapon_flag = ai->weapon_flag;
		}

		// The pole ship waits longest before it slows to its cruise.
		float behind = (float)(SHIPS_MAX - 1 - p);
		// With a growth of 2 and a spacing of 30, the pole gets 6 * (6 * 2 + 30) / 30 = 8.4 and
		// place 7 gets 0.
		ship->catch_up_timer = behind * (behind * settings->grid_growth + settings->grid_spacing) / 30;

		ship->section = section;
		ship->prev_section = section;
		ship->section_num = (uint16_t)section->num;
		ship->prev_section_num = (uint16_t)section->num;
		ship->progress = section->num;

		// The grid alternates between the two road faces.
		int32_t face_offset = p % 2 ? 2 : 1;
		if (face_offset >= section->face_count) {
			die("Track section %d has %d faces, the grid stands on face %d", section->num, section->face_count, face_offset);
		}
		track_face_t *face = &track_state.faces[section->face_start + face_offset];
		vec3_t mid = vec3_mulf(vec3_add(face->tris[0].vertices[0].pos, face->tris[0].vertices[2].pos), 0.5f);
		ship->position = vec3_add(mid, vec3_mulf(face->normal, 200));

		vec3_t to_next = vec3_sub(section->next->center, section->center);
		// The sign matches ship_orientation, whose level forward vector is (-sin y, 0, cos y). A
		// next section straight along +x gives -pi/2 and so a forward vector of (1, 0, 0).
		ship->angles.y = -atan2f(to_next.x, to_next.z);
	}
}

void ship_point_above(ship_t *ship, vec3_t *out) {
	*out = vec3_add(ship->position, vec3_mulf(ship->dir_up, 128));
}

// Zero angles give forward (0, 0, 1), right (1, 0, 0) and up (0, -1, 0): height grows towards
// negative y.
static void ship_orientation(ship_t *ship) {
	float sp = sinf(ship->angles.x), cp = cosf(ship->angles.x);
	float sy = sinf(ship->angles.y), cy = cosf(ship->angles.y);
	float sr = sinf(ship->angles.z), cr = cosf(ship->angles.z);
	ship->dir_forward = vec3(-cp * sy, -sp, cp * cy);
	ship->dir_right = vec3(cy * cr + sp * sy * sr, -cp * sr, sy * cr - sp * cy * sr);
	ship->dir_up = vec3(cy * sr - sp * sy * cr, -cp * cr, sp * cy * cr + sy * sr);
}

// The road face under the ship, with SHIP_FIRST_HALF telling which half.
static track_face_t *ship_road_face(ship_t *ship) {
	track_face_t *face = track_section_first_face(ship->section);
	vec3_t across = vec3_sub(face->tris[0].vertices[0].pos, face->tris[0].vertices[1].pos);
	// across points from vertex 1 to vertex 0, so a positive product means that the ship lies on
	// vertex 1's side of the section's centre.
	if (vec3_dot(vec3_sub(ship->section->center, ship->position), across) > 0) {
		ship->flags |= SHIP_FIRST_HALF;
		return face;
	}
	ship->flags &= ~SHIP_FIRST_HALF;
	return ship_cpu_second_face(ship->section, face);
}

static void ship_plumes(ship_t *ship) {
	int32_t len = SHIP_CPU_PLUME;
	if (ship_is_player(ship)) {
		// The player's flame follows thrust and speed: a thrust_mag of 1000 and a speed of 2560
		// give 62 + 10 = 72.
		len = (int32_t)((float)(int32_t)(ship->thrust_mag * 0.0625f) + ship->speed / 256);
	}
	for (int32_t k = 0; k < SHIP_EXHAUST_VERTICES; k++) {
		ship_exhaust_t *e = &ship->exhaust[k];
		if (!e->vertex) {
			continue;
		}
		int32_t a = random_int(-16383, 16383);
		int32_t b = random_int(-16383, 16383);
		int32_t c = random_int(-16383, 16383);
		// Starts from the saved vertex each time, so the flicker does not add up from frame to
		// frame. The shifts limit it to -32..31 in length and -8..7 sideways.
		e->vertex->z = e->saved.z - (float)len + (float)(a >> 9);
		e->vertex->x = e->saved.x + (float)(b >> 11);
		e->vertex->y = e->saved.y + (float)(c >> 11);
	}
}

static void ship_count_laps(ship_t *ship, float tick) {
	int32_t start = ship_start_line();
	int32_t prev = ship->prev_section_num, now = ship->section_num;
	ship->lap_time += tick;
	// Backing over the line takes the lap back, so that crossing it again does not gain one.
	if (prev == start + 1 && now <= start) {
		ship->lap--;
	}
	else if (prev == start && now > start) {
		int32_t done = ship->lap;
		ship->lap++;
		// A lap counts once, on first reaching it. Going from lap 1 back to 0 and forward to 1
		// again stores no time, and lap_time keeps running throughout.
		if (ship->lap > ship->best_lap_reached) {
			ship->best_lap_reached = ship->lap;
			if (done >= 0 && done < GAME_LAPS) {
				game_state.lap_times[ship->pilot][done] = ship->lap_time;
			}
			ship->lap_time = 0;
			if (game_state.race_type == RACE_TYPE_TIME_TRIAL) {
				ship->weapon = WEAPON_TYPE_TURBO;
			}
			if (ship->lap == GAME_LAPS && ship_is_player(ship)) {
				race_end();
			}
		}
	}

	int32_t count = track_state.section_num_total;
	int32_t along = now - start - 1;
	if (along < 0) {
		along += count;
	}
	// Continuous over the line: with start 40 and 300 sections, section 36 on lap -1 gives -300 +
	// 295 = -5, and section 41 on lap 0 gives 0. The result must fit 16 bits.
	ship->progress = (int16_t)(ship->lap * count + along);
}

void ship_update(ship_t *ship) {
	float tick = (float)system_tick();
	ship_orientation(ship);

	float distance = 0;
	// Saved before the search replaces section, since ship_count_laps detects a crossing by
	// comparing the two numbers.
	ship->prev_section = ship->section;
	ship->section = track_find_section(ship->position, vec3(1, 0.25f, 1), ship->section, &distance);
	if (distance > SHIP_AIRBORNE_DISTANCE) {
		ship->flags |= SHIP_AIRBORNE;
	}
	else {
		ship->flags &= ~SHIP_AIRBORNE;
	}
	ship->prev_section_num = (uint16_t)ship->prev_section->num;
	ship->section_num = (uint16_t)ship->section->num;

	track_face_t *face = ship_road_face(ship);
	// The order matters: track_take_pad is not called for a ship that already holds a weapon.
	if ((face->flags & FACE_PAD_ACTIVE) && ship->weapon == 0 && track_take_pad(face)) {
		if (ship_is_player(ship)) {
			sfx_play(14);
			ship->weapon = (uint8_t)weapon_random_pick(ship->flags & SHIP_SHIELD ? WEAPON_CLASS_SHIELDED : WEAPON_CLASS_ANY);
		}
		else {
			ship->weapon = WEAPON_TYPE_MINE;
		}
	}

	ship->impact_timer += tick;
	ship->update_func(ship);
	ship_plumes(ship);

	// The matrix is built after update_func so that it shows the position and angles that function
	// leaves.
	mat4_position(&ship->matrix, ship->position);
	mat4_rotation_ypr(&ship->matrix, ship->angles);

	ship_count_laps(ship, tick);
}

// How far the ship lies along the section of the ship ahead: the tie-break
// of equal progress.
static float ship_projection(const ship_t *ship, const ship_t *ahead) {
	vec3_t c = ahead->section->center, n = ahead->section->next->center;
	return vec3_dot(vec3_sub(ship->position, c), vec3_sub(n, c));
}

static bool ship_is_ahead_of(const ship_t *ship, const ship_t *ahead) {
	if (ship->progress != ahead->progress) {
		return ship->progress > ahead->progress;
	}
	// Both ships are measured along the same axis, that of the second ship's section. An exact tie
	// counts as not ahead, so the sort leaves such a pair in its order.
	return ship_projection(ship, ahead) > ship_projection(ahead, ahead);
}

static void ships_sort_race_order(void) {
	pilot_points_t *ranks = game_state.race_ranks;
	// Insertion sort on the order left by the previous call, which usually needs few swaps.
	// race_ranks must already name every pilot once, because the sort only rearranges its entries.
	for (int32_t i = 1; i < SHIPS_MAX; i++) {
		for (int32_t j = i; j > 0; j--) {
			if (!ship_is_ahead_of(ship_of_pilot(ranks[j].pilot), ship_of_pilot(ranks[j - 1].pilot))) {
				break;
			}
			pilot_points_t t = ranks[j];
			ranks[j] = ranks[j - 1];
			ranks[j - 1] = t;
		}
	}
	for (int32_t k = 0; k < SHIPS_MAX; k++) {
		ship_of_pilot(ranks[k].pilot)->race_position = k + 1;
	}
}

void ships_update(void) {
	ship_t *ships = game_state.ships;
	ship_t *player = ship_of_pilot(game_state.pilot);
	if (game_state.race_type == RACE_TYPE_TIME_TRIAL) {
		ship_update(player);
		return;
	}
	// All ships are updated before any pair is tested, so no contact mixes a new position with one
	// from the previous call.
	for (int32_t i = 0; i < SHIPS_MAX; i++) {
		ship_update(&ships[i]);
	}
	for (int32_t i = 0; i < SHIPS_MAX - 1; i++) {
		for (int32_t j = i + 1; j < SHIPS_MAX; j++) {
			if (vec3_distance(ships[i].position, ships[j].position) > SHIP_PAIR_DISTANCE) {
				ships[i].flags &= ~SHIP_COLLIDED;
				ships[j].flags &= ~SHIP_COLLIDED;
			}
			else if (ship_ship_contact(&ships[j], &ships[i])) {
				ships_bounce(&ships[j], &ships[i]);
			}
		}
	}
	// Once the player no longer has SHIP_RACING, the ranks and race positions stay as they were
	// last sorted, while the ships keep being updated.
	if (player->flags & SHIP_RACING) {
		ships_sort_race_order();
	}
}
