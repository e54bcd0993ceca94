// Decoding two 60-second movies made by ffmpeg from a zoom into the
// Mandelbrot set (detail and motion everywhere, as a camera gives), with B
// pictures and layer II sound: the player against ffmpeg -threads 1 (raw
// yuv420p pictures and float sound to /dev/null) on the same files, in one
// run. Both are timed the same way, as whole processes pinned to the core
// this program started on, turn about, and each side's figure is its
// fastest of seven runs, the one least disturbed by a busy machine.
// Prints per movie: ratio <movie> <player seconds / ffmpeg seconds> with
// the sound decoded by both, and ratio <movie>-video for the pictures alone.
// Run as "vdx_bench --play <movie> [video]" it is the player's process.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sched.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "korvane/intro/vdx.h"
#include "mem.h"

extern char **environ;

#define BENCH_RUNS 7

typedef struct {
	const char *name;
	const char *size;
	const char *rate;
	std::string path;
} bench_movie_t;

static bench_movie_t bench_movies[] = {
	{"movie640x480", "640x480", "2500k", ""},
	{"movie720x576", "720x576", "8000k", ""},
};

static void bench_on_video(vdx_player_t *, vdx_video_frame_t *frame, void *user) {
	*(uint32_t *)user += frame->y.data[0];
}

static void bench_on_audio(vdx_player_t *, vdx_audio_block_t *block, void *user) {
	*(uint32_t *)user += (uint32_t)(block->samples[0] * 1000.0f);
}

// The player's process: the whole movie, as the intro decodes it.
static int bench_play(const char *path, bool sound) {
	vdx_player_t *player = vdx_open_file(path);
	if (!player) {
		fprintf(stderr, "vdx_bench: cannot open %s\n", path);
		return 1;
	}
	uint32_t sum = 0;
	vdx_player_set_video_callback(player, bench_on_video, &sum);
	if (sound) {
		vdx_player_set_audio_callback(player, bench_on_audio, &sum);
	}
	vdx_player_set_loop(player, 0);
	vdx_player_set_audio_enabled(player, sound);
	vdx_player_set_audio_stream(player, 0);
	while (!player->has_ended) {
		vdx_decode_seconds(player, 1.0);
	}
	vdx_player_close(player);
	return sum == 0xffffffffu;
}

// Seconds of one whole process, pinned to `core`; negative when it fails.
static double bench_time(int core, const std::vector<std::string> &command) {
	std::vector<std::string> args = {"taskset", "-c", std::to_string(core)};
	args.insert(args.end(), command.begin(), command.end());
	std::vector<char *> argv;
	for (std::string &a : args) {
		argv.push_back(a.data());
	}
	argv.push_back(nullptr);
	auto start = std::chrono::steady_clock::now();
	pid_t pid;
	if (posix_spawnp(&pid, "taskset", nullptr, nullptr, argv.data(), environ) != 0) {
		return -1;
	}
	int status = 0;
	if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
		return -1;
	}
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int main(int argc, char **argv) {
	if (argc >= 3 && strcmp(argv[1], "--play") == 0) {
		return bench_play(argv[2], argc < 4);
	}
	std::string self = std::filesystem::canonical("/proc/self/exe").string();
	int core = sched_getcpu();
	std::string dir = (std::filesystem::temp_directory_path() / ("korvane-bench-" + std::to_string(getpid()))).string();
	std::filesystem::create_directories(dir);
	for (bench_movie_t &movie : bench_movies) {
		movie.path = dir + "/" + movie.name + ".mpeg";
		std::string make = std::string("ffmpeg -v error -nostdin -y -f lavfi -i mandelbrot=size=") + movie.size +
			":rate=25 -f lavfi -i \"aevalsrc=0.3*sin(440*2*PI*t)+0.1*(random(0)-0.5)|"
			"0.2*sin(660*2*PI*t)*sin(3*t)+0.1*(random(1)-0.5):s=44100\" -t 60 -c:v mpeg1video -b:v " + movie.rate +
			" -bf 2 -g 15 -c:a mp2 -b:a 192k -f mpeg " + movie.path;
		if (system(make.c_str()) != 0) {
			fprintf(stderr, "vdx_bench: ffmpeg could not make %s\n", movie.name);
			std::filesystem::remove_all(dir);
			return 1;
		}
	}

	// [movie][with sound 1, pictures alone 0][player 0, ffmpeg 1]
	double best[2][2][2];
	for (auto &a : best) {
		for (auto &b : a) {
			b[0] = b[1] = 1e30;
		}
	}
	for (int run = 0; run < BENCH_RUNS; run++) {
		for (int m = 0; m < 2; m++) {
			const std::string &path = bench_movies[m].path;
			for (int sound = 1; sound >= 0; sound--) {
				std::vector<std::string> player = {self, "--play", path};
				std::vector<std::string> ffmpeg = {"ffmpeg", "-v", "error", "-nostdin", "-threads", "1", "-i", path,
					"-map", "0:v:0", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-y", "/dev/null"};
				if (sound) {
					for (const char *a : {"-map", "0:a:0", "-f", "f32le", "-y", "/dev/null"}) {
						ffmpeg.push_back(a);
					}
				} else {
					player.push_back("video");
				}
				double p = bench_time(core, player);
				double f = bench_time(core, ffmpeg);
				if (p < 0 || f < 0) {
					fprintf(stderr, "vdx_bench: a run of %s failed\n", bench_movies[m].name);
					std::filesystem::remove_all(dir);
					return 1;
				}
				best[m][sound][0] = std::min(best[m][sound][0], p);
				best[m][sound][1] = std::min(best[m][sound][1], f);
			}
		}
	}
	for (int m = 0; m < 2; m++) {
		for (int sound = 1; sound >= 0; sound--) {
			printf("ratio %s%s %.2f\n", bench_movies[m].name, sound ? "" : "-video", best[m][sound][0] / best[m][sound][1]);
			printf("  (player %.3f s, ffmpeg %.3f s, fastest of %d each, on core %d)\n", best[m][sound][0],
				best[m][sound][1], BENCH_RUNS, core);
		}
	}
	std::filesystem::remove_all(dir);
	return 0;
}
