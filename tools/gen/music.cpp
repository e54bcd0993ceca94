// The music tracks: short electronic pieces synthesised here, each with its
// own tempo, key, chord progression, drum pattern and instrument voices, and
// written as stereo ZEA at 44100 Hz. The pieces are coded on threads of their
// own, one per track, since the encoder searches every scale factor.

#include <math.h>
#include <stdio.h>
#include <stdint.h>

#include <string>
#include <thread>
#include <vector>

#include "gen/gen.h"

#define MUSIC_RATE 44100
#define MUSIC_PI 3.14159265358979323846
// The mastered peak: the mixer adds the music, at the save's volume, to
// every sound effect and engine loop of a race, so it keeps clear of full
// scale; the mix is driven a little harder into the soft curve, so that it
// keeps its loudness under the lower peak.
#define MUSIC_CEILING 0.64f
#define MUSIC_DRIVE 2.0f

// A small deterministic generator, so that every run writes the same bytes.
typedef struct {
	uint32_t state;
} music_rng_t;

static uint32_t music_rng_next(music_rng_t *r) {
	r->state = r->state * 1664525u + 1013904223u;
	return r->state >> 8;
}

static int music_rng_int(music_rng_t *r, int n) {
	return (int)(music_rng_next(r) % (uint32_t)n);
}

static float music_rng_float(music_rng_t *r) {
	return (float)(music_rng_next(r) & 0xffff) / 65536.0f;
}

static double music_note_hz(double note) {
	return 440.0 * pow(2.0, (note - 69.0) / 12.0);
}

// Scales as semitone steps from the root.
static constexpr int music_scales[4][7] = {
	{0, 2, 3, 5, 7, 8, 10},  // minor
	{0, 2, 3, 5, 7, 9, 10},  // dorian
	{0, 1, 3, 5, 7, 8, 10},  // phrygian
	{0, 2, 4, 5, 7, 9, 11},  // major
};

// Chord progressions as scale degrees, one chord every two bars.
static constexpr int music_progressions[6][4] = {
	{0, 5, 2, 6}, {0, 3, 6, 2}, {0, 6, 5, 6}, {0, 3, 4, 0}, {5, 3, 0, 4}, {0, 2, 3, 4},
};

typedef struct {
	double bpm;
	int root;           // MIDI note of the key's root, bass octave
	int scale;
	int progression;
	int drums;          // 0 four on the floor, 1 broken beat, 2 half time
	int lead_wave;      // 0 saw, 1 square, 2 pulse, 3 sine with vibrato
	int bass_wave;      // 0 saw, 1 square, 2 sine with a bite
	float swing;
	float brightness;   // lead filter
	uint32_t seed;
	int bars;
} music_style_t;

typedef struct {
	std::vector<float> left;
	std::vector<float> right;
} music_mix_t;

static int music_scale_note(const music_style_t &st, int degree) {
	int octave = degree >= 0 ? degree / 7 : -((6 - degree) / 7);
	int d = degree - octave * 7;
	return st.root + octave * 12 + music_scales[st.scale][d];
}

static double music_wave(int wave, double phase, double width) {
	double p = phase - floor(phase);
	switch (wave) {
	case 0:
		return 2.0 * p - 1.0;
	case 1:
		return p < 0.5 ? 1.0 : -1.0;
	case 2:
		return p < width ? 1.0 : -1.0;
	default:
		return sin(2.0 * MUSIC_PI * p);
	}
}

static void music_add(music_mix_t &m, size_t at, float l, float r) {
	if (at < m.left.size()) {
		m.left[at] += l;
		m.right[at] += r;
	}
}

// Drums -----------------------------------------------------------------------

static void music_kick(music_mix_t &m, size_t at, float gain) {
	size_t len = MUSIC_RATE / 4;
	double phase = 0.0;
	for (size_t i = 0; i < len; i++) {
		double t = (double)i / MUSIC_RATE;
		double hz = 45.0 + 110.0 * exp(-t * 38.0);
		phase += hz / MUSIC_RATE;
		float v = (float)(sin(2.0 * MUSIC_PI * phase) * exp(-t * 9.0)) * gain;
		music_add(m, at + i, v, v);
	}
}

static void music_snare(music_mix_t &m, size_t at, float gain, music_rng_t *noise) {
	size_t len = MUSIC_RATE / 5;
	float lp = 0.0f;
	for (size_t i = 0; i < len; i++) {
		double t = (double)i / MUSIC_RATE;
		float n = music_rng_float(noise) * 2.0f - 1.0f;
		lp += (n - lp) * 0.6f;
		float body = (float)sin(2.0 * MUSIC_PI * 185.0 * t) * (float)exp(-t * 30.0);
		float v = (lp * (float)exp(-t * 16.0) * 0.8f + body * 0.5f) * gain;
		music_add(m, at + i, v * 0.9f, v);
	}
}

static void music_hat(music_mix_t &m, size_t at, float gain, float pan, bool open, music_rng_t *noise) {
	size_t len = open ? MUSIC_RATE / 6 : MUSIC_RATE / 25;
	float prev = 0.0f;
	for (size_t i = 0; i < len; i++) {
		double t = (double)i / MUSIC_RATE;
		float n = music_rng_float(noise) * 2.0f - 1.0f;
		float hp = n - prev;  // bright, thin noise
		prev = n;
		float v = hp * (float)exp(-t * (open ? 14.0 : 70.0)) * gain;
		music_add(m, at + i, v * (1.0f - pan), v * (1.0f + pan));
	}
}

// Tones -----------------------------------------------------------------------

// A note through a resonant-free one-pole low-pass whose cut-off follows an
// envelope; detune adds a second, slightly sharp voice for width.
typedef struct {
	int wave;
	double width;
	float attack;
	float decay;      // seconds to fall to the sustain level
	float sustain;
	float release;
	float cutoff;     // 0..1, at the envelope's peak
	float cutoff_floor;
	float detune;     // cents of the second voice, 0 for none
	float vibrato;
	float pan;
	float gain;
} music_voice_t;

static void music_note(music_mix_t &m, size_t at, double seconds, double note, const music_voice_t &v) {
	double hz = music_note_hz(note);
	double hz2 = hz * pow(2.0, v.detune / 1200.0);
	size_t held = (size_t)(seconds * MUSIC_RATE);
	size_t len = held + (size_t)(v.release * MUSIC_RATE);
	double p1 = 0.0;
	double p2 = 0.25;
	float lp = 0.0f;
	float lp2 = 0.0f;
	float level = 0.0f;
	for (size_t i = 0; i < len; i++) {
		double t = (double)i / MUSIC_RATE;
		float env;
		if (t < v.attack) {
			env = (float)(t / v.attack);
		} else if (i < held) {
			float d = (float)((t - v.attack) / v.decay);
			env = d < 1.0f ? 1.0f - (1.0f - v.sustain) * d : v.sustain;
		} else {
			env = level * (float)exp(-(double)(i - held) / (v.release * MUSIC_RATE) * 5.0);
		}
		if (i < held) {
			level = env;
		}
		double vib = v.vibrato > 0.0f && t > 0.15 ? 1.0 + v.vibrato * sin(2.0 * MUSIC_PI * 5.5 * t) : 1.0;
		p1 += hz * vib / MUSIC_RATE;
		p2 += hz2 * vib / MUSIC_RATE;
		double s = music_wave(v.wave, p1, v.width);
		if (v.detune != 0.0f) {
			s = 0.5 * (s + music_wave(v.wave, p2, v.width));
		}
		float cut = v.cutoff_floor + (v.cutoff - v.cutoff_floor) * env;
		lp += ((float)s - lp) * cut;
		lp2 += (lp - lp2) * cut;
		float out = lp2 * env * v.gain;
		music_add(m, at + i, out * (1.0f - v.pan), out * (1.0f + v.pan));
	}
}

// The piece -------------------------------------------------------------------

// A two-bar melodic phrase: sixteen eighth-note steps of scale degrees
// relative to the chord, -100 for a rest.
static void music_phrase(music_rng_t *r, int out[16]) {
	int degree = music_rng_int(r, 5);
	for (int i = 0; i < 16; i++) {
		int roll = music_rng_int(r, 10);
		if (roll < 2 && i % 2 == 1) {
			out[i] = -100;
			continue;
		}
		if (roll < 6) {
			degree += music_rng_int(r, 3) - 1;
		} else if (roll < 8) {
			degree += music_rng_int(r, 2) ? 2 : -2;
		} else {
			degree = (music_rng_int(r, 3)) * 2;  // back to a chord tone
		}
		degree = degree < -2 ? -2 : degree > 9 ? 9 : degree;
		out[i] = degree;
	}
}

static music_mix_t music_render(const music_style_t &st) {
	music_rng_t rng = {st.seed};
	music_rng_t noise = {st.seed ^ 0x5bd1e995u};
	double beat = 60.0 / st.bpm;
	double bar = beat * 4.0;
	size_t total = (size_t)((st.bars * bar + 2.0) * MUSIC_RATE);
	music_mix_t m;
	m.left.assign(total, 0.0f);
	m.right.assign(total, 0.0f);

	music_voice_t bass = {st.bass_wave, 0.5, 0.004f, 0.18f, 0.55f, 0.06f, 0.35f, 0.04f, 0.0f, 0.0f, 0.0f, 0.5f};
	music_voice_t pad = {0, 0.5, 0.35f, 1.0f, 0.8f, 0.6f, 0.10f, 0.05f, 14.0f, 0.0f, 0.0f, 0.07f};
	music_voice_t lead = {st.lead_wave, 0.3, 0.01f, 0.25f, 0.7f, 0.15f, st.brightness, 0.08f,
		st.lead_wave == 0 ? 8.0f : 0.0f, st.lead_wave == 3 ? 0.006f : 0.002f, 0.15f, 0.2f};
	music_voice_t arp = {2, 0.2, 0.002f, 0.08f, 0.2f, 0.05f, 0.5f, 0.05f, 0.0f, 0.0f, -0.35f, 0.07f};

	// Two phrases, A and B, varied on repeats: the ear hears a tune.
	int phrase_a[16];
	int phrase_b[16];
	music_phrase(&rng, phrase_a);
	music_phrase(&rng, phrase_b);
	int bass_rhythm = music_rng_int(&rng, 3);

	// Form in bars: intro (drums and pad), verse, break, chorus, outro.
	int intro = 4;
	int outro = 4;
	for (int b = 0; b < st.bars; b++) {
		double bar_start = b * bar;
		int chord = music_progressions[st.progression][(b / 2) % 4];
		bool is_intro = b < intro;
		bool is_outro = b >= st.bars - outro;
		int middle = (st.bars - intro - outro);
		int pos = b - intro;
		bool is_break = !is_intro && !is_outro && pos >= middle / 2 - 2 && pos < middle / 2 + 2;
		bool lead_on = !is_intro && !is_outro && pos >= 2;
		bool drums_on = !is_break;

		// Pad: the chord held across the bar.
		for (int k = 0; k < 3; k++) {
			double n = music_scale_note(st, chord + 2 * k) + 24;
			pad.pan = (k - 1) * 0.5f;
			music_note(m, (size_t)(bar_start * MUSIC_RATE), bar * 0.98, n, pad);
		}

		// Drums.
		if (drums_on) {
			for (int s = 0; s < 16; s++) {
				double t = bar_start + s * beat / 4.0 + ((s % 2) ? st.swing * beat / 4.0 : 0.0);
				size_t at = (size_t)(t * MUSIC_RATE);
				bool kick = false;
				bool snare = false;
				switch (st.drums) {
				case 0:
					kick = s % 4 == 0;
					snare = s == 4 || s == 12;
					break;
				case 1:
					kick = s == 0 || s == 6 || s == 10 || (s == 14 && b % 2);
					snare = s == 4 || s == 12;
					break;
				default:
					kick = s == 0 || s == 3 || (s == 10 && b % 2 == 0);
					snare = s == 8;
					break;
				}
				if (kick && !(is_intro && b < 2)) {
					music_kick(m, at, 0.9f);
				}
				if (snare && !is_intro) {
					music_snare(m, at, 0.45f, &noise);
				}
				if (s % 2 == 0 || st.drums == 1) {
					music_hat(m, at, s % 4 == 2 ? 0.22f : 0.13f, 0.4f, st.drums == 0 && s % 4 == 2, &noise);
				}
			}
		}

		// Bass: the chord's root in a rhythm of the piece.
		if (!is_intro || b >= 2) {
			double root = music_scale_note(st, chord);
			for (int s = 0; s < 8; s++) {
				bool hit = bass_rhythm == 0 ? true : bass_rhythm == 1 ? (s % 2 == 1 || s == 0) : (s != 3 && s != 7);
				if (!hit || (is_break && s % 4 != 0)) {
					continue;
				}
				double n = root + ((bass_rhythm == 0 && s % 2 == 1) ? 12 : 0);
				double t = bar_start + s * beat / 2.0;
				music_note(m, (size_t)(t * MUSIC_RATE), beat / 2.0 * 0.8, n, bass);
			}
		}

		// Arpeggio through the chord in sixteenths, in the second half.
		if (!is_intro && !is_outro && pos >= middle / 2 - 2) {
			for (int s = 0; s < 16; s++) {
				int tone = (s % 4 == 3) ? 2 : s % 4;
				double n = music_scale_note(st, chord + 2 * tone) + 24;
				double t = bar_start + s * beat / 4.0;
				music_note(m, (size_t)(t * MUSIC_RATE), beat / 4.0 * 0.6, n, arp);
			}
		}

		// Lead: phrase A twice, then B, then A with a new ending.
		if (lead_on) {
			const int *phrase = ((pos / 2) % 4 == 2) ? phrase_b : phrase_a;
			int half = b % 2;
			for (int s = 0; s < 8; s++) {
				int degree = phrase[half * 8 + s];
				if ((pos / 2) % 4 == 3 && half == 1 && s >= 4) {
					degree = s == 7 ? 0 : degree - 1;
				}
				if (degree == -100) {
					continue;
				}
				int len = 1;
				while (s + len < 8 && phrase[half * 8 + s + len] == -100) {
					len++;
				}
				double n = music_scale_note(st, chord % 7 + degree) + 36;
				double t = bar_start + s * beat / 2.0 + ((s % 2) ? st.swing * beat / 2.0 : 0.0);
				music_note(m, (size_t)(t * MUSIC_RATE), beat / 2.0 * len * 0.85, n, lead);
				// A quiet echo on the other side, a dotted eighth later.
				music_voice_t echo = lead;
				echo.pan = -lead.pan;
				echo.gain = lead.gain * 0.35f;
				music_note(m, (size_t)((t + beat * 0.75) * MUSIC_RATE), beat / 2.0 * len * 0.85, n, echo);
			}
		}
	}
	return m;
}

// Scales to a steady level, rounds the peaks off and fades in and out.
static std::vector<int16_t> music_master(const music_mix_t &m) {
	float peak = 1e-6f;
	for (size_t i = 0; i < m.left.size(); i++) {
		peak = fmaxf(peak, fmaxf(fabsf(m.left[i]), fabsf(m.right[i])));
	}
	float gain = MUSIC_DRIVE / peak;
	size_t n = m.left.size();
	size_t fade_in = MUSIC_RATE / 50;
	size_t fade_out = MUSIC_RATE * 2;
	std::vector<int16_t> out(n * 2);
	for (size_t i = 0; i < n; i++) {
		float f = 1.0f;
		if (i < fade_in) {
			f = (float)i / fade_in;
		}
		if (i + fade_out > n) {
			f *= (float)(n - i) / fade_out;
		}
		float l = tanhf(m.left[i] * gain) * MUSIC_CEILING * f;
		float r = tanhf(m.right[i] * gain) * MUSIC_CEILING * f;
		out[2 * i] = (int16_t)lrintf(l * 32767.0f);
		out[2 * i + 1] = (int16_t)lrintf(r * 32767.0f);
	}
	return out;
}

static music_style_t music_style(uint32_t n, bool intro) {
	// A mixed seed: neighbouring track numbers get unrelated styles.
	uint32_t h = n * 0x9e3779b9u + 0x7f4a7c15u;
	h = (h ^ (h >> 16)) * 0x85ebca6bu;
	h = (h ^ (h >> 13)) * 0xc2b2ae35u;
	music_rng_t r = {h ^ (h >> 16)};
	music_style_t st;
	st.bpm = 118.0 + music_rng_int(&r, 40);
	st.root = 33 + music_rng_int(&r, 12);
	st.scale = music_rng_int(&r, 4);
	st.progression = music_rng_int(&r, 6);
	st.drums = music_rng_int(&r, 3);
	st.lead_wave = music_rng_int(&r, 4);
	st.bass_wave = music_rng_int(&r, 3);
	st.swing = music_rng_int(&r, 3) == 0 ? 0.12f : 0.0f;
	st.brightness = 0.12f + music_rng_float(&r) * 0.3f;
	st.seed = music_rng_next(&r);
	if (intro) {
		// The intro theme: slower, broad, minor, with a singing lead.
		st.bpm = 100.0;
		st.scale = 0;
		st.drums = 2;
		st.lead_wave = 3;
	}
	// 30 to 45 seconds of whole bars, an even number of them.
	double bar = 240.0 / st.bpm;
	st.bars = ((int)ceil(30.0 / bar) + music_rng_int(&r, 6) + 1) & ~1;
	if (st.bars * bar > 45.0) {
		st.bars = (int)(45.0 / bar) & ~1;
	}
	return st;
}

void gen_music(const std::string &root) {
	std::vector<std::string> names;
	for (int i = 1; i <= 11; i++) {
		char name[64];
		snprintf(name, sizeof(name), "korvane/music/track%02d.zea", i);
		names.push_back(name);
	}
	for (int i = 12; i <= 14; i++) {
		char name[64];
		snprintf(name, sizeof(name), "korvane/music/velmar/track%02d.zea", i);
		names.push_back(name);
	}
	for (int i = 1; i <= 11; i++) {
		char name[64];
		snprintf(name, sizeof(name), "korvane/music/k3051/track%02d.zea", i);
		names.push_back(name);
	}
	names.push_back("korvane/music/intro_tazmorn.zea");

	std::vector<bytes_t> files(names.size());
	std::vector<std::thread> threads;
	for (size_t i = 0; i < names.size(); i++) {
		threads.emplace_back([i, &files, &names]() {
			music_style_t st = music_style((uint32_t)i, i + 1 == names.size());
			std::vector<int16_t> pcm = music_master(music_render(st));
			zea_put_file(files[i], pcm, 2, MUSIC_RATE);
		});
	}
	for (std::thread &t : threads) {
		t.join();
	}
	for (size_t i = 0; i < names.size(); i++) {
		gen_put(root, names[i], files[i]);
	}
}
