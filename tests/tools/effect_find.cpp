// Finds WAV effects in what an audio device played (SDL's disk driver
// output: stereo 32-bit floats at 44100 Hz). The WAV engine starts a sound
// at the start of one of the device's buffers and adds it at a fixed gain,
// so at each buffer start the least-squares gain of the effect in the
// output is taken; where it lies near the expected gain, the effect is
// there (the music and other sounds under it barely move that figure).
// Usage: effect_find <output file> <gain> <wav file>...
// Prints, per WAV file: its path, the number of places found and the gain
// nearest the expected one.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "audio_device.h"
#include "port/datatypes.h"

#define EFFECT_FIND_FRAMES_MAX 16384
// At the start's "GO" the seven computer ships' engines start in the same
// buffers as the voice and lift its fitted gain by up to an eighth; effects
// never played fit at a quarter of the gain at most.
#define EFFECT_FIND_TOLERANCE 0.15

static std::vector<uint8_t> read_all(const char *path) {
	std::vector<uint8_t> b;
	FILE *f = fopen(path, "rb");
	if (!f) {
		return b;
	}
	uint8_t chunk[65536];
	size_t n;
	while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) {
		b.insert(b.end(), chunk, chunk + n);
	}
	fclose(f);
	return b;
}

int main(int argc, char **argv) {
	if (argc < 4) {
		fprintf(stderr, "usage: effect_find <output file> <gain> <wav file>...\n");
		return 2;
	}
	std::vector<uint8_t> raw = read_all(argv[1]);
	std::vector<float> out(raw.size() / sizeof(float));
	memcpy(out.data(), raw.data(), out.size() * sizeof(float));
	size_t out_frames = out.size() / AUDIO_DEVICE_CHANNELS;
	double gain = atof(argv[2]);

	for (int a = 3; a < argc; a++) {
		std::vector<uint8_t> file = read_all(argv[a]);
		dt_wav_t wav;
		const char *error = dt_wav_decode(file.data(), file.size(), &wav);
		if (error) {
			printf("%s error %s\n", argv[a], error);
			continue;
		}
		size_t frames = wav.frame_count < EFFECT_FIND_FRAMES_MAX ? wav.frame_count : EFFECT_FIND_FRAMES_MAX;
		size_t samples = frames * AUDIO_DEVICE_CHANNELS;
		double energy = 0;
		for (size_t i = 0; i < samples; i++) {
			energy += (double)wav.frames[i] * wav.frames[i];
		}
		int found = 0;
		double nearest = 0;
		for (size_t at = 0; energy > 0 && at + frames <= out_frames; at += AUDIO_DEVICE_FRAMES) {
			const float *o = out.data() + at * AUDIO_DEVICE_CHANNELS;
			double dot = 0;
			for (size_t i = 0; i < samples; i++) {
				dot += (double)o[i] * wav.frames[i];
			}
			double g = dot / energy;
			if (fabs(g - gain) < fabs(nearest - gain)) {
				nearest = g;
			}
			found += fabs(g - gain) < EFFECT_FIND_TOLERANCE * gain;
		}
		printf("%s %d %.4f\n", argv[a], found, nearest);
		dt_wav_free(&wav);
	}
	return 0;
}
