/*
 * Measures the throughput of three audio paths: decoding a sound bank, decoding a ZEA file and
 * mixing looping sound nodes. The input is synthetic, built from two-sine tones and encoded before
 * the timed loops start. The mixing case first writes its bank to disk and loads it through the
 * game's own loader, since the nodes play from a loaded bank.
 */
#include <benchmark/benchmark.h>
#include <math.h>
#include <string>

#include "korvane/save.h"
#include "korvane/sfx.h"
#include "libs/zea/zea.h"
#include "mem.h"
#include "platform.h"
#include "port/launcher.h"
#include "writers/writers.h"

static std::vector<int16_t> bench_tone(size_t n, double freq, double rate) {
	std::vector<int16_t> x(n);
	for (size_t i = 0; i < n; i++) {
		// The two amplitudes add up to 13000 at most, so the cast stays inside int16_t.
		x[i] = (int16_t)(10000 * sin(2 * M_PI * freq * i / rate) + 3000 * sin(2 * M_PI * freq * 2.7 * i / rate));
	}
	return x;
}

// 31 sounds of 0.25 s, as big as the game's bank.
static bytes_t bench_bank(void) {
	bytes_t b;
	vb_encoder_t enc = {0, 0};
	for (int id = 0; id < 31; id++) {
		vb_put_gap(b, enc, 1);
		vb_put_sound(b, enc, bench_tone(11025, 200 + 37 * id, 44100));
	}
	return b;
}

static void BM_BankDecode(benchmark::State &state) {
	bytes_t bank = bench_bank();
	uint64_t samples = 0;
	for (auto _ : state) {
		// Releasing to this mark returns the hunk memory each decode takes; otherwise it would
		// pile up over the iterations.
		void *mark = mem_hunk_mark();
		sfx_bank_decode(bank.data(), (uint32_t)bank.size());
		benchmark::DoNotOptimize(sfx_sources[0].samples[100]);
		mem_hunk_release(mark);
		// Each 16 bytes of bank count as 28 samples, so 1600 bytes add 2800.
		samples += bank.size() / 16 * 28;
	}
	state.SetItemsProcessed((int64_t)samples);
}
BENCHMARK(BM_BankDecode);

// Samples counted per channel and channel: a stereo frame of 5120 is 10240.
static void BM_ZeaDecode(benchmark::State &state) {
	std::vector<int16_t> l = bench_tone(10 * ZEA_FRAME_LEN, 440, 44100);
	std::vector<int16_t> r = bench_tone(10 * ZEA_FRAME_LEN, 660, 44100);
	std::vector<int16_t> x;
	for (size_t i = 0; i < l.size(); i++) {
		x.push_back(l[i]);
		x.push_back(r[i]);
	}
	bytes_t file;
	zea_put_file(file, x, 2, 44100);
	std::vector<int16_t> out(ZEA_FRAME_LEN * 2);
	uint64_t samples = 0;
	for (auto _ : state) {
		zea_desc_t desc;
		uint32_t offset = zea_decode_header(file.data(), (uint32_t)file.size(), &desc);
		while (offset < file.size()) {
			uint32_t count = 0;
			offset += zea_decode_frame(&file[offset], (uint32_t)file.size() - offset, &desc, out.data(), &count);
			samples += count * 2;
			// A refused frame returns 0 and leaves offset unchanged, so without this break the
			// loop would not end.
			if (count == 0) {
				break;
			}
		}
		benchmark::DoNotOptimize(out[1000]);
	}
	state.SetItemsProcessed((int64_t)samples);
}
BENCHMARK(BM_ZeaDecode);

static char bench_path_buffer[PLATFORM_PATH_BUFFER_BYTES];

// Output frames per second with n looping nodes at different pitches and
// pans; one device buffer per iteration.
static void BM_Mix(benchmark::State &state) {
	static bool loaded = false;
	if (!loaded) {
		std::string dir = "/tmp/korvane-sfx-bench/";
		bytes_write_file(dir + "korvane/sound/korvane.vb", bench_bank());
		// path_assets holds a bare pointer, so the string must outlive this call.
		static std::string assets = dir;
		path_assets = assets.c_str();
		platform_path_buffer = bench_path_buffer;
		launcher_audio_core = 1;
		sfx_load();
		loaded = true;
	}
	save.sfx_volume = 1.0f;
	sfx_reset();
	for (int i = 0; i < state.range(0); i++) {
		sfx_t *node = sfx_loop_reserve((uint32_t)i);
		node->volume_target = 0.5f;
		// Pans cycle from -0.8 to 0.8 in steps of 0.4; pitch reaches 0.9 at node 15.
		node->pan_target = (float)(i % 5 - 2) * 0.4f;
		node->pitch = 0.45f + 0.03f * (float)i;
	}
	float out[2048 * 2];
	for (auto _ : state) {
		sfx_mix(out, 2048 * 2);
		benchmark::DoNotOptimize(out[100]);
	}
	state.SetItemsProcessed((int64_t)state.iterations() * 2048);
}
BENCHMARK(BM_Mix)->Arg(1)->Arg(16);

BENCHMARK_MAIN();
