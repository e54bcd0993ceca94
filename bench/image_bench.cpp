/*
 * Times unpacking a compressed picture, copying the same bytes, and decoding direct and paletted
 * pictures. Inputs are built before each timed loop, so generation and encoding stay out of the
 * results.
 */
#include <benchmark/benchmark.h>
#include <string.h>

#include "korvane/image.h"
#include "mem.h"
#include "writers/writers.h"

// A picture-like byte stream: rows of runs and a little noise, as the
// archives hold.
static bytes_t bench_pictures(void) {
	std::vector<uint16_t> words(256 * 256);
	uint32_t seed = 7;
	for (size_t i = 0; i < words.size(); i++) {
		seed = seed * 1103515245 + 12345;
		// Colours change every four pixels and the pattern shifts every four rows; about one word
		// in sixteen gets noise bits. Without noise, i = 1028 gives (257 + 1) % 5 = 3, so 0x318c,
		// then 0xb18c with the top bit.
		words[i] = (uint16_t)(((i / 4 + i / 1024) % 5) * 0x1084 | ((seed >> 28) == 0 ? seed >> 16 : 0) | 0x8000);
	}
	return tim_write_direct(256, 256, words);
}

static void BM_CmpUnpack(benchmark::State &state) {
	bytes_t data = bench_pictures();
	bytes_t stream = lz_encode(data);
	bytes_t out(data.size());
	for (auto _ : state) {
		cmp_unpack(stream.data(), (uint32_t)stream.size(), out.data(), (uint32_t)out.size(), "bench");
		benchmark::DoNotOptimize(out[100]);
	}
	// Counts unpacked bytes, not stream bytes, so the rate compares directly with the plain
	// copy's.
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)out.size());
	state.counters["ratio"] = (double)data.size() / (double)stream.size();
}
BENCHMARK(BM_CmpUnpack);

// The floor for the same output: a plain copy.
static void BM_CopySameBytes(benchmark::State &state) {
	bytes_t data = bench_pictures();
	bytes_t out(data.size());
	for (auto _ : state) {
		memcpy(out.data(), data.data(), data.size());
		benchmark::DoNotOptimize(out[100]);
	}
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)out.size());
}
BENCHMARK(BM_CopySameBytes);

static void BM_TimDecode(benchmark::State &state) {
	bytes_t tim = state.range(0) == 2 ? bench_pictures()
		: tim_write_paletted(9, 256, 256, std::vector<uint16_t>(256, 0x7fff), std::vector<uint8_t>(256 * 256, 3));
	for (auto _ : state) {
		image_t *image = tim_decode(tim.data(), (uint32_t)tim.size(), false, "bench");
		benchmark::DoNotOptimize(image->pixels[100]);
		// Freed within the timed loop, so images don't pile up across iterations; its cost is
		// included.
		mem_temp_free(image);
	}
	state.SetItemsProcessed((int64_t)state.iterations() * 256 * 256);
}
BENCHMARK(BM_TimDecode)->Arg(2)->Arg(9);

BENCHMARK_MAIN();
