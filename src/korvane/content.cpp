/*
 * Holds the game's constant tables, which refer to each other by position. Teams list their pilots
 * by index and each pilot names its team by index, so reordering one table means renumbering the
 * other. Race class is the inner index for ship attributes and circuit settings, and the outer one
 * for computer pilots. Including content.h matters here: its extern declarations give these const
 * arrays external linkage, which C++ would otherwise keep local to the file.
 */
#include "content.h"

#include "types.h"

// Rates are given in steps of a full turn divided into 4096. The product is
// formed in double and rounded once, so each rate is the float nearest to it.
static constexpr float turn_steps(double n) {
	return (float)(n * 2.0 * 3.14159265358979323846 / 4096.0);
}

// The order sets the class index used throughout: entry 0 goes with the first settings row of a
// team or circuit, entry 1 with the second.
const char *const content_class_names[RACE_CLASSES_MAX] = {"ZENTAR CLASS", "KALDRA CLASS"};

const char *const content_race_type_names[RACE_TYPES_MAX] = {"CHAMPIONSHIP RACE", "SINGLE RACE", "TIME TRIAL"};

// The model numbers use each of 0..7 once but do not follow the table order, so a pilot's index
// cannot stand in for the model. The last number is the team, which must match the pair listed in
// content_teams.
const pilot_t content_pilots[GAME_PILOTS_MAX] = {
	{"OREN MALK", "korvane/textures/malk.cmp", 0, 0},
	{"TOBIAS REN", "korvane/textures/renno.cmp", 4, 0},
	{"MIREI KANDO", "korvane/textures/mirei.cmp", 6, 1},
	{"VALENTINA ORLOVSKA", "korvane/textures/valen.cmp", 7, 1},
	{"JAX MERIDIAN", "korvane/textures/jaxme.cmp", 2, 2},
	{"SORA KANDO", "korvane/textures/sorak.cmp", 5, 2},
	{"ELENA DEL MONTE", "korvane/textures/elena.cmp", 1, 3},
	{"GREG HOLLOWAY", "korvane/textures/gregh.cmp", 3, 3},
};

// As with pilots, the model number differs from the row. Each attribute row reads mass, thrust,
// drag, turn rate, yaw limit and skid, and the second class has the higher thrust in all four
// teams.
const team_t content_teams[CONTENT_TEAMS] = {
	{"TALVIK", 2, {0, 1}, {
		{150, 790, 140, turn_steps(2250), turn_steps(1200), 12},
		{150, 1200, 140, turn_steps(2250), turn_steps(1200), 10},
	}},
	{"MERODYNE", 3, {2, 3}, {
		{150, 850, 134, turn_steps(1968.75f), turn_steps(900), 20},
		{150, 1400, 140, turn_steps(1687.5f), turn_steps(900), 14},
	}},
	{"VOSKAR", 1, {4, 5}, {
		{150, 850, 140, turn_steps(1687.5f), turn_steps(900), 24},
		{150, 1400, 130, turn_steps(1968.75f), turn_steps(900), 16},
	}},
	{"LUMINEL", 0, {6, 7}, {
		{150, 790, 134, turn_steps(2531.25f), turn_steps(1200), 12},
		{150, 1200, 130, turn_steps(2531.25f), turn_steps(1200), 8},
	}},
};

// Slowest first, and read backwards from the grid: pole takes index 7 - 1 = 6 (speed 2750 in the
// first class), and place 7 takes index 0 (2550). Keep the rows ascending, or the ships at the
// front would no longer be the fastest.
const ai_setting_t content_ai_settings[RACE_CLASSES_MAX][CONTENT_AI_PLACES] = {
	{{2550, 44, 1}, {2600, 45, 1}, {2630, 45, 1}, {2660, 46, 1}, {2700, 47, 1}, {2720, 48, 1}, {2750, 49, 1}},
	{{3750, 50, 1}, {3780, 53, 1}, {3800, 55, 1}, {3850, 57, 1}, {3900, 60, 1}, {3950, 62, 1}, {4000, 65, 1}},
};

// Each class has a track folder of its own here, so the two rows of a circuit load different
// tracks. EMBERLUX alone carries the bonus mark.
const circuit_t content_circuits[CONTENT_CIRCUITS] = {
	{"BRESKA VII", 0, {
		{"korvane/track02/", 27, 300, 80, 20, -2520},
		{"korvane/track03/", 27, 500, 80, 11, -1930},
	}},
	{"TEMLOR V", 0, {
		{"korvane/track04/", 16, 200, 10, 8, -5000},
		{"korvane/track05/", 16, 500, 10, 8, -5000},
	}},
	{"OSTRAVEN", 0, {
		{"korvane/track01/", 27, 350, 60, 11, -820},
		{"korvane/track06/", 27, 500, 10, 8, 0},
	}},
	{"MALDORIA", 0, {
		{"korvane/track12/", 16, 450, 40, 11, -2120},
		{"korvane/track07/", 16, 500, 30, 11, -2260},
	}},
	{"QUENTIS IV", 0, {
		{"korvane/track08/", 16, 350, 80, 15, -40},
		{"korvane/track11/", 16, 450, 30, 11, -240},
	}},
	{"VELMOREIN", 0, {
		{"korvane/track09/", 16, 150, 10, 8, -2700},
		{"korvane/track13/", 16, 150, 10, 8, -2700},
	}},
	{"EMBERLUX", 1, {
		{"korvane/track10/", 27, 200, 40, 11, 0},
		{"korvane/track14/", 27, 500, 40, 11, 0},
	}},
};

// Joins adjacent string literals, so the argument must be a literal too: "KELTARNA" becomes
// "korvane/Levels-Korvane3051/KELTARNA/". The closing slash is part of what a circuit path
// requires.
#define SEQUEL_FOLDER(name) "korvane/Levels-Korvane3051/" name "/"

// Both classes share one folder per circuit and differ only in the numbers. None of these circuits
// is marked as a bonus.
const circuit_t content_circuits_sequel[CONTENT_CIRCUITS_SEQUEL] = {
	{"DRAVEN S HOLD", 0, {
		{SEQUEL_FOLDER("DRAVENSHOLD"), 27, 300, 60, 20, -820},
		{SEQUEL_FOLDER("DRAVENSHOLD"), 27, 500, 10, 11, 0},
	}},
	{"KELTARNA", 0, {
		{SEQUEL_FOLDER("KELTARNA"), 16, 300, 10, 20, -5000},
		{SEQUEL_FOLDER("KELTARNA"), 16, 500, 10, 11, -5000},
	}},
	{"MIRANDOSA", 0, {
		{SEQUEL_FOLDER("MIRANDOSA"), 27, 450, 40, 20, -2120},
		{SEQUEL_FOLDER("MIRANDOSA"), 27, 500, 30, 11, -2260},
	}},
	{"ZOLVERA PARK", 0, {
		{SEQUEL_FOLDER("ZOLVERAPARK"), 16, 300, 80, 20, -2520},
		{SEQUEL_FOLDER("ZOLVERAPARK"), 16, 500, 80, 11, -1930},
	}},
	{"PORTA D ALMERA", 0, {
		{SEQUEL_FOLDER("PORTADALMERA"), 27, 300, 80, 20, -2520},
		{SEQUEL_FOLDER("PORTADALMERA"), 27, 500, 80, 11, -1930},
	}},
	{"TORIN KEYS", 0, {
		{SEQUEL_FOLDER("TORINKEYS"), 27, 300, 80, 20, -2520},
		{SEQUEL_FOLDER("TORINKEYS"), 27, 500, 80, 11, -1930},
	}},
	{"KASPAR ISLAND", 0, {
		{SEQUEL_FOLDER("KASPARISLAND"), 16, 450, 40, 20, -2120},
		{SEQUEL_FOLDER("KASPARISLAND"), 16, 500, 30, 11, -2260},
	}},
	{"BRELLENHOLT", 0, {
		{SEQUEL_FOLDER("BRELLENHOLT"), 16, 450, 40, 20, -2120},
		{SEQUEL_FOLDER("BRELLENHOLT"), 16, 500, 30, 11, -2260},
	}},
};

// Indexed by finishing place less one: a win earns 9, sixth place 1, and the last two places
// nothing.
const int32_t content_championship_points[GAME_PILOTS_MAX] = {9, 7, 5, 3, 2, 1, 0, 0};

// Shared by both music tables, so track numbers 0..10 mean the same song in either. It ends
// without a comma, which the place of use supplies.
#define MUSIC_STANDARD \
	{"korvane/music/track01.zea", "CARBON DRIFT"}, \
	{"korvane/music/track02.zea", "NEON UNDERPASS"}, \
	{"korvane/music/track03.zea", "GRAVITY WELL"}, \
	{"korvane/music/track04.zea", "STATIC BLOOM"}, \
	{"korvane/music/track05.zea", "HALCYON RUN"}, \
	{"korvane/music/track06.zea", "IRON MERIDIAN"}, \
	{"korvane/music/track07.zea", "PHASE SHIFTER"}, \
	{"korvane/music/track08.zea", "COLD FUSION"}, \
	{"korvane/music/track09.zea", "SUBSTRATA"}, \
	{"korvane/music/track10.zea", "VECTOR STORM"}, \
	{"korvane/music/track11.zea", "AFTERBURN"}

const music_track_t content_music[CONTENT_MUSIC_TRACKS] = {
	MUSIC_STANDARD,
};

// The 11 standard tracks, 3 from velmar and 11 from k3051 fill indexes 0..24, which puts the intro
// at CONTENT_MUSIC_INTRO_INDEX, 25. It must stay last, and a new track means raising both
// constants. Counting only to CONTENT_MUSIC_TRACKS_ENHANCED leaves the intro out.
const music_track_t content_music_enhanced[CONTENT_MUSIC_TRACKS_ENHANCED + 1] = {
	MUSIC_STANDARD,
	{"korvane/music/velmar/track12.zea", "VELMAR TIDE"},
	{"korvane/music/velmar/track13.zea", "VELMAR SKYLINE"},
	{"korvane/music/velmar/track14.zea", "VELMAR NIGHTFALL"},
	{"korvane/music/k3051/track01.zea", "ORBITAL DECAY"},
	{"korvane/music/k3051/track02.zea", "SILICON RAIN"},
	{"korvane/music/k3051/track03.zea", "MAGNETAR"},
	{"korvane/music/k3051/track04.zea", "PULSE ENGINE"},
	{"korvane/music/k3051/track05.zea", "DARK MATTER"},
	{"korvane/music/k3051/track06.zea", "HYPERLANE"},
	{"korvane/music/k3051/track07.zea", "QUANTUM GATE"},
	{"korvane/music/k3051/track08.zea", "SOLAR WIND"},
	{"korvane/music/k3051/track09.zea", "EVENT HORIZON"},
	{"korvane/music/k3051/track10.zea", "ION TRAIL"},
	{"korvane/music/k3051/track11.zea", "TERMINAL VELOCITY"},
	{"korvane/music/intro_tazmorn.zea", "KORVANE"},
};
