// Writes the game's data folder "korvane/" (and the program directory's
// other files) in the real formats, deterministically, from the writers.
// Usage: korvane-mkdata <program directory>
//
// One function per data area; each writes its archives, pictures and models
// together with the HD replacements that the "Enhanced Version" loads in
// their place.

#include <filesystem>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "gen/gen.h"
#include "writers/writers.h"

static std::string root;

static void put(const std::string &name, const bytes_t &b) {
	gen_put(root, name, b);
}

// The sound bank: the 31 sounds of ids 0..30 in id order, one region each
// with a silent gap block before it. Ids 0..19 play at half pitch, so they
// are made at 22050 Hz, ids 20..30 at 44100 Hz. Loops hold whole cycles of
// their tones (and a whole noise pattern) so that they wrap cleanly.
// Each sound is scaled to its own peak: the mixer adds up to 16 nodes and
// the music with nothing to limit the sum, so the levels leave room for
// what plays together in a race. Seven rivals' engine loops of one tone
// stack almost in phase, so theirs is low; the one-shots sit near the WAV
// engine's files as that engine plays them (0.625 of the mixer's gain).
static void mkdata_sound(void) {
	enum { TONE, NOISE, LOOP_TONE, LOOP_NOISE };
	struct sound_t {
		int kind;
		double seconds;
		double freq;  // Hz; for loops rounded to whole cycles
		double level; // peak, of full scale
	};
	static const sound_t sounds[31] = {
		{NOISE, 0.30, 180, 0.26},      // 0 CRUNCH01
		{TONE, 0.35, 1400, 0.26},      // 1 LECTRBLT
		{LOOP_NOISE, 0.50, 300, 0.42}, // 2 ENGINTKS
		{TONE, 0.40, 70, 0.25},        // 3 ENGRMBLE
		{LOOP_TONE, 0.50, 110, 0.45},  // 4 ENGTHRST
		{NOISE, 0.60, 90, 0.27},       // 5 EXPLODE1
		{NOISE, 0.50, 120, 0.22},      // 6 EXPLODE2
		{NOISE, 0.20, 400, 0.22},      // 7 IMPACT01
		{TONE, 0.08, 660, 0.31},       // 8 MENUMOVE
		{TONE, 0.12, 990, 0.31},       // 9 MENSLECT
		{TONE, 0.15, 520, 0.31},       // 10 MNUTOMNU
		{TONE, 0.20, 240, 0.17},       // 11 MINEDROP
		{NOISE, 0.40, 800, 0.26},      // 12 MISSILE
		{LOOP_TONE, 0.50, 90, 0.16},   // 13 OTHRSHIP
		{TONE, 0.30, 880, 0.28},       // 14 POWERUP
		{LOOP_TONE, 0.50, 330, 0.30},  // 15 SHIELDON
		{TONE, 0.50, 700, 0.28},       // 16 SIREN
		{LOOP_TONE, 0.50, 200, 0.30},  // 17 TRACTOR
		{LOOP_NOISE, 0.50, 600, 0.40}, // 18 TURBLNCE
		{LOOP_NOISE, 0.80, 150, 0.28}, // 19 NEWCROWD
		{TONE, 0.30, 300, 0.37},       // 20 S-MINES
		{TONE, 0.30, 340, 0.37},       // 21 S-MISSLE
		{TONE, 0.30, 380, 0.37},       // 22 S-ROCKET
		{TONE, 0.30, 420, 0.37},       // 23 S-REVCON
		{TONE, 0.30, 460, 0.37},       // 24 S-SHCKWV
		{TONE, 0.30, 500, 0.37},       // 25 S-SPECAL
		{TONE, 0.25, 440, 0.40},       // 26 COUNT3
		{TONE, 0.25, 440, 0.40},       // 27 COUNT2
		{TONE, 0.25, 440, 0.40},       // 28 COUNT1
		{TONE, 0.40, 880, 0.40},       // 29 COUNTGO
		{NOISE, 0.30, 2500, 0.20},     // 30 SCRAPE
	};

	bytes_t bank;
	vb_encoder_t enc = {0, 0};
	uint32_t seed = 0x4b56;
	for (int id = 0; id < 31; id++) {
		const sound_t &s = sounds[id];
		double rate = id < 20 ? 22050.0 : 44100.0;
		size_t len = (size_t)(s.seconds * rate) / VB_BLOCK_SAMPLES * VB_BLOCK_SAMPLES;
		int loop = s.kind == LOOP_TONE || s.kind == LOOP_NOISE;
		double freq = loop ? round(s.freq * len / rate) * rate / len : s.freq;
		std::vector<double> wave(len);
		double smooth = 0.0;
		for (size_t i = 0; i < len; i++) {
			double t = i / rate;
			double phase = 2.0 * M_PI * freq * t;
			double v = 0.0;
			seed = seed * 1664525u + 1013904223u;
			double noise = ((int32_t)seed >> 8) / 8388608.0;
			switch (s.kind) {
			case TONE:
				v = sin(phase) * fmin(1.0, t * 200.0) * exp(-3.0 * t / s.seconds);
				break;
			case NOISE:
				smooth += (noise - smooth) * fmin(1.0, s.freq / 4000.0);
				v = 2.0 * smooth * exp(-5.0 * t / s.seconds);
				break;
			case LOOP_TONE:
				v = 0.6 * sin(phase) + 0.3 * sin(2.0 * phase) + 0.1 * sin(3.0 * phase);
				break;
			case LOOP_NOISE:
				smooth += (noise - smooth) * 0.2;
				v = 1.5 * smooth * (0.7 + 0.3 * sin(phase));
				break;
			}
			wave[i] = v;
		}
		double peak = 1e-9;
		for (double v : wave) {
			peak = fmax(peak, fabs(v));
		}
		std::vector<int16_t> samples(len);
		for (size_t i = 0; i < len; i++) {
			samples[i] = (int16_t)lround(wave[i] / peak * s.level * 32767.0);
		}
		vb_put_gap(bank, enc, 1);
		vb_put_sound(bank, enc, samples);
	}
	put("korvane/sound/korvane.vb", bank);
}

// Game-controller mappings: SDL reads only the lines for its platform.
static void mkdata_controller_db(void) {
	std::string db = "# Game-controller mappings, SDL's format\n";
	put("gamecontrollerdb.txt", bytes_t(db.begin(), db.end()));
}

int main(int argc, char **argv) {
	if (argc != 2) {
		fprintf(stderr, "usage: korvane-mkdata <program directory>\n");
		return 2;
	}
	root = std::string(argv[1]) + "/";

	mkdata_controller_db();
	gen_hud(root);
	gen_ships(root);
	gen_weapons(root);
	gen_circuits(root);
	gen_menus(root);
	gen_title(root);
	mkdata_sound();
	gen_music(root);
	gen_wav(root);
	gen_launcher(root);
	gen_intro(root);

	printf("korvane-mkdata: wrote %skorvane/\n", root.c_str());
	return 0;
}
