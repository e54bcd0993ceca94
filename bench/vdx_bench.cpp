// Decoding a 640x480 movie: the player against ffmpeg (-threads 1, raw
// frames to /dev/null) on the same file, in one run; prints the ratio of
// the fastest run of each, the figure least disturbed by a busy machine.
// ffmpeg's time includes starting its process.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

#include "korvane/intro/vdx.h"
#include "mem.h"

static std::string bench_movie;
static double bench_seconds_vdx = 1e30;
static double bench_seconds_ffmpeg = 1e30;

static void bench_count_picture(vdx_player_t *, vdx_video_frame_t *frame, void *user) {
	benchmark::DoNotOptimize(frame->y.data[0]);
	(*(int *)user)++;
}

static void BM_vdx_decode_640x480(benchmark::State &state) {
	int pictures = 0;
	for (auto _ : state) {
		void *mark = mem_hunk_mark();
		auto start = std::chrono::steady_clock::now();
		vdx_player_t *player = vdx_open_file(bench_movie.c_str());
		vdx_player_set_video_callback(player, bench_count_picture, &pictures);
		while (!player->has_ended) {
			vdx_decode_seconds(player, 1.0);
		}
		vdx_player_close(player);
		double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		bench_seconds_vdx = std::min(bench_seconds_vdx, seconds);
		mem_hunk_release(mark);
	}
	state.counters["pictures"] = pictures / (double)state.iterations();
}

static void BM_ffmpeg_decode_640x480(benchmark::State &state) {
	std::string command = "ffmpeg -v error -nostdin -threads 1 -i " + bench_movie +
		" -f rawvideo -pix_fmt yuv420p -y /dev/null";
	for (auto _ : state) {
		auto start = std::chrono::steady_clock::now();
		if (system(command.c_str()) != 0) {
			state.SkipWithError("ffmpeg failed");
			return;
		}
		double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		bench_seconds_ffmpeg = std::min(bench_seconds_ffmpeg, seconds);
	}
}

BENCHMARK(BM_vdx_decode_640x480)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ffmpeg_decode_640x480)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv) {
	std::string dir = (std::filesystem::temp_directory_path() / ("korvane-bench-" + std::to_string(getpid()))).string();
	std::filesystem::create_directories(dir);
	bench_movie = dir + "/movie640.mpeg";
	std::string make = "ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=640x480:rate=25 -t 8 -threads 1"
		" -c:v mpeg1video -b:v 2500k -maxrate 2500k -bufsize 1000k -g 12 -bf 2 -an -f mpeg " + bench_movie;
	if (system(make.c_str()) != 0) {
		fprintf(stderr, "vdx_bench: ffmpeg could not make the movie\n");
		return 1;
	}
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	if (bench_seconds_ffmpeg < 1e30 && bench_seconds_vdx < 1e30) {
		printf("player / ffmpeg time ratio, fastest of each: %.2f (%.3f s against %.3f s)\n",
			bench_seconds_vdx / bench_seconds_ffmpeg, bench_seconds_vdx, bench_seconds_ffmpeg);
	}
	std::filesystem::remove_all(dir);
	return 0;
}
