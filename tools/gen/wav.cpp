// The WAV engine's sound effects: the 35 files of "korvane/tazmornSFX/" and
// their copies with an echo in "korvane/tazmornSFXECHO/", synthesised here:
// engines, weapons, crashes and menu blips from oscillators and filtered
// noise; the countdown, the weapon names and the team names from a small
// formant voice.

#include <math.h>
#include <string.h>

#include <vector>

#include "gen/gen.h"
#include "port/wav_engine.h"

#define GEN_WAV_RATE 22050

// Each effect's peak in its file, by what it is and how often it stacks.
// The engine plays every file at the save's volume (0.375 at the default)
// with no limit on how many overlap: wall contacts repeat every 0.2 s, a
// volley of rockets bursts in one frame, and the device adds the engine
// loops and the music on top, so no effect is written near full scale.
// A busy frame starts four of them (a wall contact, a collision, a blast)
// and the device's buffer gathers two frames' worth, which then start
// together. Voices and the countdown stand above the race, explosions
// above the contacts that come with them.
static const double gen_wav_levels[WAV_SOUND_IDS] = {
	0.38, // CRUNCH01
	0.38, // LECTRBLT
	0.40, // ENGINTKS
	0.40, // ENGRMBLE
	0.40, // ENGTHRST
	0.34, // EXPLODE1
	0.30, // EXPLODE2
	0.32, // IMPACT01
	0.50, // MENUMOVE
	0.50, // MENSLECT
	0.50, // MNUTOMNU
	0.34, // MINEDROP
	0.38, // MISSILE
	0.40, // OTHRSHIP
	0.40, // POWERUP
	0.40, // SHIELDON
	0.45, // SIREN
	0.40, // TRACTOR
	0.40, // TURBLNCE
	0.40, // NEWCROWD
	0.60, 0.60, 0.60, 0.60, 0.60, 0.60, // the weapon names
	0.65, 0.65, 0.65, 0.65,             // the countdown
	0.30, // SCRAPE
	0.65, 0.65, 0.65, 0.65,             // the team names
};

typedef std::vector<double> gen_wav_t;

// Deterministic noise in [-1, 1).
static uint32_t gen_wav_seed = 1;
static double gen_wav_noise(void) {
	gen_wav_seed = gen_wav_seed * 1664525u + 1013904223u;
	return ((int32_t)gen_wav_seed >> 8) / 8388608.0;
}

// A two-pole resonator at frequency f with bandwidth bw (Hz), unit gain at f.
typedef struct {
	double a, b, c, y1, y2;
} gen_wav_resonator_t;

static void gen_wav_resonator_tune(gen_wav_resonator_t &r, double f, double bw) {
	double rad = exp(-M_PI * bw / GEN_WAV_RATE);
	r.c = -rad * rad;
	r.b = 2.0 * rad * cos(2.0 * M_PI * f / GEN_WAV_RATE);
	r.a = 1.0 - r.b - r.c;
}

static double gen_wav_resonate(gen_wav_resonator_t &r, double x) {
	double y = r.a * x + r.b * r.y1 + r.c * r.y2;
	r.y2 = r.y1;
	r.y1 = y;
	return y;
}

static size_t gen_wav_len(double seconds) {
	return (size_t)(seconds * GEN_WAV_RATE);
}

static double gen_wav_time(size_t i) {
	return (double)i / GEN_WAV_RATE;
}

// Sawtooth in [-1, 1] from a phase in cycles.
static double gen_wav_saw(double phase) {
	return 2.0 * (phase - floor(phase)) - 1.0;
}

// Noise low-passed to roughly the given frequency, shaped by an envelope
// function of t in [0, 1).
static gen_wav_t gen_wav_noise_burst(double seconds, double cutoff_from, double cutoff_to, double decay) {
	gen_wav_t s(gen_wav_len(seconds));
	double lp = 0.0, lp2 = 0.0;
	for (size_t i = 0; i < s.size(); i++) {
		double u = (double)i / s.size();
		double cutoff = cutoff_from * pow(cutoff_to / cutoff_from, u);
		double k = 1.0 - exp(-2.0 * M_PI * cutoff / GEN_WAV_RATE);
		lp += (gen_wav_noise() - lp) * k;
		lp2 += (lp - lp2) * k;
		s[i] = lp2 * exp(-decay * u) * fmin(1.0, u * 400.0);
	}
	return s;
}

static void gen_wav_add(gen_wav_t &to, const gen_wav_t &from, double gain, size_t at = 0) {
	if (to.size() < at + from.size()) {
		to.resize(at + from.size(), 0.0);
	}
	for (size_t i = 0; i < from.size(); i++) {
		to[at + i] += from[i] * gain;
	}
}

// Rounds the peaks off: the sound driven into a soft curve, so that it
// keeps its weight at a lower peak. Explosions burst several at once and
// their peaks add.
static void gen_wav_saturate(gen_wav_t &s, double drive) {
	double peak = 1e-9;
	for (double v : s) {
		peak = fmax(peak, fabs(v));
	}
	for (double &v : s) {
		v = tanh(v / peak * drive);
	}
}

// A tone whose frequency glides from f0 to f1 (exponentially), with a few
// harmonics, an attack and an exponential decay.
static gen_wav_t gen_wav_tone(double seconds, double f0, double f1, double decay, double saw_mix) {
	gen_wav_t s(gen_wav_len(seconds));
	double phase = 0.0;
	for (size_t i = 0; i < s.size(); i++) {
		double u = (double)i / s.size();
		phase += f0 * pow(f1 / f0, u) / GEN_WAV_RATE;
		double v = (1.0 - saw_mix) * sin(2.0 * M_PI * phase) + saw_mix * gen_wav_saw(phase);
		s[i] = v * exp(-decay * u) * fmin(1.0, gen_wav_time(i) * 300.0) * fmin(1.0, (1.0 - u) * 60.0);
	}
	return s;
}

// Engine: a sawtooth with its sub-octave through a low resonance, a little
// rough noise, the pitch and loudness wobbling slowly.
static gen_wav_t gen_wav_engine(double seconds, double f0, double f1, double wobble) {
	gen_wav_t s(gen_wav_len(seconds));
	gen_wav_resonator_t body = {};
	gen_wav_resonator_tune(body, f0 * 3.0, f0 * 4.0);
	double phase = 0.0, lp = 0.0;
	for (size_t i = 0; i < s.size(); i++) {
		double u = (double)i / s.size();
		double t = gen_wav_time(i);
		double f = (f0 + (f1 - f0) * u) * (1.0 + 0.03 * sin(2.0 * M_PI * wobble * t));
		phase += f / GEN_WAV_RATE;
		lp += (gen_wav_noise() - lp) * 0.05;
		double v = 0.6 * gen_wav_saw(phase) + 0.4 * gen_wav_saw(phase * 0.5) + 1.5 * lp;
		v = gen_wav_resonate(body, v) * 0.7 + v * 0.3;
		s[i] = v * (0.8 + 0.2 * sin(2.0 * M_PI * wobble * 0.5 * t)) * fmin(1.0, t * 40.0) *
			fmin(1.0, (1.0 - u) * 20.0);
	}
	return s;
}

// The formant voice: a glottal pulse train (or noise for hissed sounds)
// through three resonators that glide from sound to sound.
typedef struct {
	char name; // see gen_wav_phonemes
	double seconds;
} gen_wav_phone_t;

typedef struct {
	char name;
	double f1, f2, f3;
	double voice; // loudness of the pulse train
	double hiss;  // loudness of the noise
	double hiss_freq;
} gen_wav_phoneme_t;

// Vowels: a (father), e (bed), i (see), I (sit), o (go), u (two), A (cup),
// E (day); voiced consonants: m, n, l, r, w, v, z, d, g (d and g as short
// voiced closures); hissed ones: s, S (sh), T (th), f; stops: t, k, p (a
// silence and a burst); '_' is silence.
static const gen_wav_phoneme_t gen_wav_phonemes[] = {
	{'a', 730, 1090, 2440, 1.0, 0.0, 0},   {'e', 530, 1840, 2480, 1.0, 0.0, 0},
	{'i', 280, 2250, 2900, 1.0, 0.0, 0},   {'I', 400, 1920, 2560, 1.0, 0.0, 0},
	{'o', 500, 850, 2400, 1.0, 0.0, 0},    {'u', 320, 900, 2250, 1.0, 0.0, 0},
	{'A', 640, 1190, 2390, 1.0, 0.0, 0},   {'E', 480, 2000, 2600, 1.0, 0.0, 0},
	{'m', 280, 1100, 2300, 0.35, 0.0, 0},  {'n', 280, 1500, 2500, 0.35, 0.0, 0},
	{'l', 360, 1300, 2700, 0.6, 0.0, 0},   {'r', 420, 1250, 1600, 0.6, 0.0, 0},
	{'w', 300, 620, 2200, 0.5, 0.0, 0},    {'v', 300, 1400, 2400, 0.3, 0.25, 4000},
	{'z', 300, 1600, 2600, 0.3, 0.35, 5500}, {'d', 300, 1700, 2600, 0.25, 0.1, 3000},
	{'g', 300, 1500, 2300, 0.25, 0.1, 2000}, {'s', 400, 1600, 2600, 0.0, 0.9, 6000},
	{'S', 400, 1800, 2500, 0.0, 0.9, 2800},  {'T', 400, 1600, 2600, 0.0, 0.5, 4500},
	{'f', 400, 1500, 2500, 0.0, 0.5, 3500},  {'t', 400, 1700, 2600, 0.0, 0.0, 4500},
	{'k', 400, 1600, 2300, 0.0, 0.0, 2200},  {'p', 400, 1000, 2300, 0.0, 0.0, 1500},
	{'_', 400, 1500, 2500, 0.0, 0.0, 0},
};

static const gen_wav_phoneme_t *gen_wav_phoneme(char name) {
	for (const gen_wav_phoneme_t &p : gen_wav_phonemes) {
		if (p.name == name) {
			return &p;
		}
	}
	writer_fail("wav: no phoneme '%c'", name);
}

static int gen_wav_is_stop(char name) {
	return name == 't' || name == 'k' || name == 'p';
}

// Says the phones with the pitch falling from f0 to f1.
static gen_wav_t gen_wav_say(const std::vector<gen_wav_phone_t> &phones, double f0, double f1) {
	double total = 0.0;
	for (const gen_wav_phone_t &p : phones) {
		total += p.seconds;
	}
	gen_wav_t s(gen_wav_len(total + 0.05));
	gen_wav_resonator_t formants[3] = {};
	gen_wav_resonator_t hiss = {};
	double f[3] = {500, 1500, 2500};
	double voice = 0.0, noise = 0.0;
	double phase = 0.0;
	size_t i = 0;
	for (const gen_wav_phone_t &phone : phones) {
		const gen_wav_phoneme_t *p = gen_wav_phoneme(phone.name);
		size_t n = gen_wav_len(phone.seconds);
		if (p->hiss_freq > 0) {
			gen_wav_resonator_tune(hiss, p->hiss_freq, p->hiss_freq * 0.5);
		}
		for (size_t k = 0; k < n && i < s.size(); k++, i++) {
			const double target[3] = {p->f1, p->f2, p->f3};
			for (int j = 0; j < 3; j++) {
				f[j] += (target[j] - f[j]) * 0.004;
				gen_wav_resonator_tune(formants[j], f[j], 60.0 + 40.0 * j);
			}
			double want_voice = p->voice;
			double want_noise = p->hiss;
			if (gen_wav_is_stop(phone.name)) {
				// Closure, then the release burst in the last 40%.
				want_noise = k > n * 6 / 10 ? 0.9 : 0.0;
				gen_wav_resonator_tune(hiss, p->hiss_freq, p->hiss_freq * 0.6);
			}
			voice += (want_voice - voice) * 0.006;
			noise += (want_noise - noise) * 0.02;
			double u = (double)i / s.size();
			double pitch = f0 + (f1 - f0) * u;
			phase += pitch / GEN_WAV_RATE;
			// A glottal pulse: a sharp fall once per period, smoothed.
			double pulse = phase - floor(phase) < 0.5 ? sin(2.0 * M_PI * (phase - floor(phase))) : 0.0;
			double x = pulse * voice;
			for (int j = 0; j < 3; j++) {
				x = gen_wav_resonate(formants[j], x) * (j == 0 ? 1.0 : 0.9) + x * 0.1;
			}
			s[i] = x + gen_wav_resonate(hiss, gen_wav_noise()) * noise * 0.6;
		}
	}
	return s;
}

// "TALVIK" → phones of 80 ms per consonant and 160 ms per vowel unless
// given: a digit after a letter gives its length in hundredths of a second.
static gen_wav_t gen_wav_word(const char *spelling, double f0, double f1) {
	std::vector<gen_wav_phone_t> phones;
	phones.push_back({'_', 0.03});
	for (const char *c = spelling; *c; c++) {
		if (*c >= '0' && *c <= '9') {
			continue;
		}
		const char *vowels = "aeiIouAE";
		double seconds = strchr(vowels, *c) ? 0.16 : 0.08;
		if (c[1] >= '0' && c[1] <= '9') {
			seconds = (c[1] - '0') * 0.04;
		}
		phones.push_back({*c, seconds});
	}
	phones.push_back({'_', 0.05});
	return gen_wav_say(phones, f0, f1);
}

static gen_wav_t gen_wav_effect(int id) {
	gen_wav_seed = 0x5eed0000u + (uint32_t)id * 7919u;
	gen_wav_t s;
	switch (id) {
	case 0: // CRUNCH01: a low thud under crackling grit
		s = gen_wav_noise_burst(0.45, 2500, 300, 5.0);
		gen_wav_add(s, gen_wav_tone(0.3, 90, 45, 6.0, 0.3), 0.8);
		for (size_t i = 0; i < s.size(); i++) {
			s[i] *= 0.7 + 0.6 * (gen_wav_noise() > 0.6);
		}
		break;
	case 1: // LECTRBLT: an electric bolt, a buzzing saw torn by noise
		s = gen_wav_tone(0.7, 140, 70, 2.5, 1.0);
		for (size_t i = 0; i < s.size(); i++) {
			double zap = sin(2.0 * M_PI * 37.0 * gen_wav_time(i)) > 0.3 ? 1.0 : 0.35;
			s[i] = (s[i] * 0.6 + gen_wav_noise() * 0.4 * exp(-3.0 * i / s.size())) * zap;
		}
		gen_wav_add(s, gen_wav_tone(0.25, 3000, 800, 4.0, 0.5), 0.3);
		break;
	case 2: // ENGINTKS: the ticking of an engine cooling and catching
		s.assign(gen_wav_len(0.6), 0.0);
		for (int k = 0; k < 14; k++) {
			gen_wav_t tick = gen_wav_noise_burst(0.025, 5000, 1500, 8.0);
			gen_wav_add(s, tick, 0.9, gen_wav_len(0.02 + k * 0.04));
		}
		break;
	case 3: // ENGRMBLE: a deep engine rumble
		s = gen_wav_engine(1.2, 48, 52, 6.0);
		break;
	case 4: // ENGTHRST: engine thrust rising
		s = gen_wav_engine(0.9, 70, 130, 9.0);
		gen_wav_add(s, gen_wav_noise_burst(0.9, 800, 2500, 1.0), 0.8);
		break;
	case 5: // EXPLODE1: a big explosion with a long low boom
		s = gen_wav_noise_burst(1.4, 4000, 120, 6.0);
		gen_wav_add(s, gen_wav_tone(1.0, 60, 30, 5.0, 0.4), 0.9);
		gen_wav_saturate(s, 2.0);
		break;
	case 6: // EXPLODE2: a sharper, shorter blast
		s = gen_wav_noise_burst(1.0, 6000, 250, 7.0);
		gen_wav_add(s, gen_wav_tone(0.6, 90, 40, 6.0, 0.5), 0.7);
		gen_wav_saturate(s, 2.0);
		break;
	case 7: // IMPACT01: a heavy metal impact
		s = gen_wav_tone(0.3, 110, 55, 7.0, 0.2);
		gen_wav_add(s, gen_wav_noise_burst(0.12, 7000, 1500, 6.0), 0.7);
		gen_wav_add(s, gen_wav_tone(0.3, 1230, 1180, 9.0, 0.0), 0.2);
		break;
	case 8: // MENUMOVE: a short bright blip
		s = gen_wav_tone(0.06, 1500, 1300, 3.0, 0.2);
		break;
	case 9: // MENSLECT: two rising notes
		s = gen_wav_tone(0.07, 880, 880, 1.0, 0.3);
		gen_wav_add(s, gen_wav_tone(0.12, 1320, 1320, 3.0, 0.3), 1.0, gen_wav_len(0.06));
		break;
	case 10: // MNUTOMNU: a whoosh between pages
		s = gen_wav_noise_burst(0.35, 600, 6000, 2.0);
		for (size_t i = 0; i < s.size(); i++) {
			s[i] *= sin(M_PI * i / s.size()) * 2.0;
		}
		break;
	case 11: // MINEDROP: a clunk and a falling beep, short, as a drop
		// lays several mines one after the other
		s = gen_wav_noise_burst(0.08, 3000, 800, 6.0);
		gen_wav_add(s, gen_wav_tone(0.2, 700, 250, 2.5, 0.4), 0.8, gen_wav_len(0.04));
		break;
	case 12: { // MISSILE: ignition crack, then a roaring rising whoosh
		s = gen_wav_noise_burst(0.08, 8000, 3000, 4.0);
		gen_wav_t roar = gen_wav_noise_burst(1.0, 700, 3500, 2.5);
		gen_wav_add(roar, gen_wav_tone(1.0, 180, 420, 2.5, 1.0), 0.35);
		gen_wav_add(s, roar, 1.2, gen_wav_len(0.03));
		break;
	}
	case 13: // OTHRSHIP: another ship passing, its pitch falling
		s = gen_wav_engine(1.1, 220, 110, 11.0);
		for (size_t i = 0; i < s.size(); i++) {
			double u = (double)i / s.size();
			s[i] *= exp(-12.0 * (u - 0.45) * (u - 0.45));
		}
		break;
	case 14: // POWERUP: a rising arpeggio
		for (int k = 0; k < 6; k++) {
			gen_wav_add(s, gen_wav_tone(0.1, 400 * pow(1.26, k), 400 * pow(1.26, k), 2.0, 0.4), 0.8,
				gen_wav_len(k * 0.06));
		}
		break;
	case 15: // SHIELDON: a shimmering swell
		s = gen_wav_tone(0.8, 300, 600, 1.0, 0.0);
		for (size_t i = 0; i < s.size(); i++) {
			double t = gen_wav_time(i);
			s[i] = (s[i] + 0.5 * sin(2.0 * M_PI * (603.0 * t + 0.02 * sin(2.0 * M_PI * 7.0 * t)))) *
				sin(M_PI * i / s.size());
		}
		break;
	case 16: { // SIREN: a wailing two-pitch siren
		s.assign(gen_wav_len(1.2), 0.0);
		double phase = 0.0;
		for (size_t i = 0; i < s.size(); i++) {
			double t = gen_wav_time(i);
			phase += (750.0 + 200.0 * sin(2.0 * M_PI * 2.5 * t)) / GEN_WAV_RATE;
			s[i] = (0.7 * sin(2.0 * M_PI * phase) + 0.3 * gen_wav_saw(phase)) * fmin(1.0, t * 30.0) *
				fmin(1.0, (1.2 - t) * 10.0);
		}
		break;
	}
	case 17: // TRACTOR: a warbling beam
		s = gen_wav_tone(0.9, 150, 170, 0.5, 0.5);
		for (size_t i = 0; i < s.size(); i++) {
			s[i] *= 0.6 + 0.4 * sin(2.0 * M_PI * 9.0 * gen_wav_time(i));
		}
		break;
	case 18: // TURBLNCE: buffeting air
		s = gen_wav_noise_burst(0.9, 300, 500, 0.5);
		for (size_t i = 0; i < s.size(); i++) {
			double t = gen_wav_time(i);
			s[i] *= 2.0 * (0.5 + 0.5 * sin(2.0 * M_PI * 5.0 * t) * sin(2.0 * M_PI * 1.3 * t));
		}
		break;
	case 19: // NEWCROWD: a crowd cheering, voices of many pitches
		s.assign(gen_wav_len(1.6), 0.0);
		for (int k = 0; k < 24; k++) {
			double f0 = 140 + 12 * k;
			const char *cheers[4] = {"e2a6", "o3a5", "E3a4", "w1a6"};
			gen_wav_t v = gen_wav_word(cheers[k % 4], f0, f0 * 1.2);
			gen_wav_add(s, v, 0.18, gen_wav_len(0.02 * (k % 7) + 0.03 * (k % 5)));
		}
		gen_wav_add(s, gen_wav_noise_burst(1.6, 1500, 1000, 1.0), 0.4);
		break;
	case 20: // S-MINES
		s = gen_wav_word("maInz", 130, 100);
		break;
	case 21: // S-MISSLE
		s = gen_wav_word("mIsaI2l", 130, 100);
		break;
	case 22: // S-ROCKET
		s = gen_wav_word("rokIt", 130, 100);
		break;
	case 23: // S-REVCON
		s = gen_wav_word("revkon", 130, 100);
		break;
	case 24: // S-SHCKWV
		s = gen_wav_word("SokwEv", 130, 100);
		break;
	case 25: // S-SPECAL
		s = gen_wav_word("speSAl", 130, 100);
		break;
	case 26: // COUNT3
		s = gen_wav_word("T2ri6", 120, 105);
		gen_wav_add(s, gen_wav_tone(0.25, 440, 440, 2.0, 0.2), 0.25);
		break;
	case 27: // COUNT2
		s = gen_wav_word("tu7", 120, 105);
		gen_wav_add(s, gen_wav_tone(0.25, 440, 440, 2.0, 0.2), 0.25);
		break;
	case 28: // COUNT1
		s = gen_wav_word("w2A4n3", 120, 105);
		gen_wav_add(s, gen_wav_tone(0.25, 440, 440, 2.0, 0.2), 0.25);
		break;
	case 29: // COUNTGO
		s = gen_wav_word("g2o7u3", 140, 110);
		gen_wav_add(s, gen_wav_tone(0.5, 880, 880, 1.5, 0.3), 0.3);
		break;
	case 30: { // SCRAPE: metal grinding along a wall; it repeats every
		// 0.2 s while the ship stays on the wall, so one grind is short
		s.assign(gen_wav_len(0.35), 0.0);
		gen_wav_resonator_t ring = {};
		for (size_t i = 0; i < s.size(); i++) {
			double t = gen_wav_time(i);
			gen_wav_resonator_tune(ring, 2400.0 + 500.0 * sin(2.0 * M_PI * 6.0 * t), 300.0);
			double grit = gen_wav_noise() * (gen_wav_noise() > 0.2 ? 1.0 : 0.3);
			s[i] = gen_wav_resonate(ring, grit) * 3.0 * fmin(1.0, t * 50.0) * exp(-6.0 * t) * fmin(1.0, (0.35 - t) * 16.0);
		}
		break;
	}
	case 31: // TALVIK
		s = gen_wav_word("talvIk", 125, 95);
		break;
	case 32: // MERODYNE
		s = gen_wav_word("merod2aIn", 125, 95);
		break;
	case 33: // LUMINEL
		s = gen_wav_word("lumInel", 125, 95);
		break;
	default: // 34 VOSKAR
		s = gen_wav_word("voskar", 125, 95);
		break;
	}
	return s;
}

// A room's echo: two early reflections and a feedback delay whose repeats
// lose their highs; the sound gets a tail for the repeats to die away in.
static gen_wav_t gen_wav_echo(const gen_wav_t &dry) {
	const size_t early1 = gen_wav_len(0.047), early2 = gen_wav_len(0.089), delay = gen_wav_len(0.19);
	gen_wav_t wet(dry.size() + gen_wav_len(1.0), 0.0);
	double lp = 0.0;
	for (size_t i = 0; i < wet.size(); i++) {
		double x = i < dry.size() ? dry[i] : 0.0;
		double v = x;
		if (i >= early1 && i - early1 < dry.size()) {
			v += 0.35 * dry[i - early1];
		}
		if (i >= early2 && i - early2 < dry.size()) {
			v += 0.25 * dry[i - early2];
		}
		if (i >= delay) {
			lp += (wet[i - delay] - lp) * 0.35;
			v += 0.5 * lp;
		}
		wet[i] = v;
	}
	return wet;
}

static bytes_t gen_wav_file(const gen_wav_t &s, double level) {
	double peak = 1e-9;
	for (double v : s) {
		peak = fmax(peak, fabs(v));
	}
	std::vector<int16_t> samples(s.size());
	for (size_t i = 0; i < s.size(); i++) {
		samples[i] = (int16_t)lround(s[i] / peak * level * 32767.0);
	}
	return wav_write(GEN_WAV_RATE, 1, samples);
}

void gen_wav(const std::string &root) {
	for (int id = 0; id < WAV_SOUND_IDS; id++) {
		gen_wav_t dry = gen_wav_effect(id);
		gen_put(root, std::string(WAV_SOUND_DIR) + wav_sound_names[id] + ".WAV", gen_wav_file(dry, gen_wav_levels[id]));
		gen_put(root, std::string(WAV_SOUND_ECHO_DIR) + wav_sound_names[id] + ".WAV", gen_wav_file(gen_wav_echo(dry), gen_wav_levels[id]));
	}
}
