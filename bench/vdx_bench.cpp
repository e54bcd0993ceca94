// Decoding two 60-second movies made by ffmpeg: the player against ffmpeg
// (-threads 1, raw yuv420p pictures to /dev/null) on the same files, in one
// run. Each side's figure is its fastest of five runs, the one least
// disturbed by a busy machine; ffmpeg's time includes starting its process.
// Prints one line per movie: ratio <movie> <player seconds / ffmpeg seconds>.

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

typedef struct {
	const char *name;
	const char *source;
	const char *codec;
	std::string path;
	double seconds_vdx;
	double seconds_ffmpeg;
} bench_movie_t;

static bench_movie_t bench_movies[] = {
	{"movie640x480", "testsrc2=size=640x480:rate=25,noise=alls=12:allf=t",
		"-b:v 2500k -maxrate 2500k -bufsize 1000k -g 12 -bf 2", "", 1e30, 1e30},
	{"movie720x576", "testsrc2=size=720x576:rate=25,noise=alls=12:allf=t",
		"-b:v 8000k -maxrate 8000k -bufsize 1800k -g 12 -bf 2", "", 1e30, 1e30},
};

static void bench_count_picture(vdx_player_t *, vdx_video_frame_t *frame, void *user) {
	benchmark::DoNotOptimize(frame->y.data[0]);
	(*(int *)user)++;
}

static void BM_vdx_decode(benchmark::State &state) {
	bench_movie_t *movie = &bench_movies[state.range(0)];
	int pictures = 0;
	for (auto _ : state) {
		void *mark = mem_hunk_mark();
		auto start = std::chrono::steady_clock::now();
		vdx_player_t *player = vdx_open_file(movie->path.c_str());
		vdx_player_set_video_callback(player, bench_count_picture, &pictures);
		while (!player->has_ended) {
			vdx_decode_seconds(player, 1.0);
		}
		vdx_player_close(player);
		double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		movie->seconds_vdx = std::min(movie->seconds_vdx, seconds);
		mem_hunk_release(mark);
	}
	state.SetLabel(movie->name);
	state.counters["pictures"] = pictures / (double)state.iterations();
}

static void BM_ffmpeg_decode(benchmark::State &state) {
	bench_movie_t *movie = &bench_movies[state.range(0)];
	std::string command = "ffmpeg -v error -nostdin -threads 1 -i " + movie->path +
		" -f rawvideo -pix_fmt yuv420p -y /dev/null";
	for (auto _ : state) {
		auto start = std::chrono::steady_clock::now();
		if (system(command.c_str()) != 0) {
			state.SkipWithError("ffmpeg failed");
			return;
		}
		double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		movie->seconds_ffmpeg = std::min(movie->seconds_ffmpeg, seconds);
	}
	state.SetLabel(movie->name);
}

// Side by side: each movie's player runs, then its ffmpeg runs.
BENCHMARK(BM_vdx_decode)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ffmpeg_decode)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_vdx_decode)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ffmpeg_decode)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv) {
	std::string dir = (std::filesystem::temp_directory_path() / ("korvane-bench-" + std::to_string(getpid()))).string();
	std::filesystem::create_directories(dir);
	for (bench_movie_t &movie : bench_movies) {
		movie.path = dir + "/" + movie.name + ".mpeg";
		std::string make = std::string("ffmpeg -v error -nostdin -y -f lavfi -i \"") + movie.source +
			"\" -t 60 -threads 1 -c:v mpeg1video " + movie.codec + " -an -f mpeg " + movie.path;
		if (system(make.c_str()) != 0) {
			fprintf(stderr, "vdx_bench: ffmpeg could not make %s\n", movie.name);
			std::filesystem::remove_all(dir);
			return 1;
		}
	}
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	for (const bench_movie_t &movie : bench_movies) {
		if (movie.seconds_ffmpeg < 1e30 && movie.seconds_vdx < 1e30) {
			printf("ratio %s %.2f\n", movie.name, movie.seconds_vdx / movie.seconds_ffmpeg);
			printf("  (player %.3f s, ffmpeg %.3f s, fastest of each)\n", movie.seconds_vdx, movie.seconds_ffmpeg);
		}
	}
	std::filesystem::remove_all(dir);
	return 0;
}
