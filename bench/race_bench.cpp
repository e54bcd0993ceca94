// The cost of a race frame as the game runs it: started from its generated
// data folder with the sound bank and the music, eight ships racing on the
// first circuit (the player's ship flown by the computer pilot once the
// countdown is over, so nobody waits for keys, and still racing, so the HUD
// and the race order are drawn; it fires what it picks up at once), weapons
// and particles in flight. Only racing frames count: from a few seconds
// after the go up to the frame before the first ship completes its third
// lap, none of them paused, past the player's race end or under a result
// page. Every run is a fresh race with the same random numbers and clock
// ticks, so every run shows the same frames (only what follows the running
// game clock, such as blinking lights, differs), and the fastest run is the
// one least disturbed by the rest of the machine.
//
// Two measurements:
// - The game's own work, as a share of a 60 Hz frame (16.67 ms): the object
//   updates and the building of the draw batch, timed apart; the batch's
//   last hand-over to GL at the frame end and the buffer swap are not
//   counted. A child process draws through Mesa's no-op driver for this, so
//   that the software rasteriser's work is not counted in it.
// - The whole frame through the real renderer in a 1280x720 window (events,
//   update, drawing, buffer swap, glFinish), beside race_plain_gl drawing
//   the same frames' triangles in as many calls from a plain GL program. A
//   first pass records the GL calls of sampled frames from the game's
//   context; in the timed passes each sampled frame of the game is
//   followed (or, every other time, preceded) by the plain program's
//   drawing of it, so that both see the same load of the machine. Between
//   the sampled frames the race moves on without drawing.
//
// Needs a display (run it under Xvfb) and the generator built next to it.

#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <algorithm>
#include <dlfcn.h>
#include <filesystem>
#include <limits.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "audio_device.h"
#include "input.h"
#include "korvane/game.h"
#include "korvane/game_state.h"
#include "korvane/main_menu.h"
#include "korvane/particle.h"
#include "korvane/race.h"
#include "korvane/ship.h"
#include "korvane/shake.h"
#include "korvane/ship_ai.h"
#include "korvane/ship_player.h"
#include "korvane/weapon.h"
#include "platform.h"
#include "port/gl_context.h"
#include "race_replay.h"
#include "render.h"
#include "system.h"
#include "tests_common.h"

extern char **environ;

static const double BENCH_TICK = 1.0 / 60.0;
static const double BENCH_FRAME_60HZ = 1.0 / 60.0;
static const int BENCH_WIDTH = 1280;
static const int BENCH_HEIGHT = 720;
static const unsigned BENCH_SEED = 7;
static const int32_t BENCH_COUNTDOWN_FRAMES_MAX = 60 * 30;
// After the go: the field strung out and the first weapons picked up.
static const int32_t BENCH_SETTLE_FRAMES = 60 * 3;
static const int32_t BENCH_RACE_FRAMES_MAX = 60 * 60 * 10;
static const int BENCH_CPU_RUNS = 7;
static const int BENCH_GL_RUNS = 7;
// A third of a second apart: about a hundred sampled frames a race.
static const int32_t BENCH_GL_SAMPLE_EVERY = 20;
// The plain program's window overlaps the game's by a quarter.
static const int BENCH_PLAIN_X = 640;
static const int BENCH_PLAIN_Y = 360;

[[noreturn]] static void bench_fail(const char *message) {
	fprintf(stderr, "race_bench: %s\n", message);
	exit(1);
}

// ---- The game's draw calls, counted and, in the recording pass, kept ----

// Counted in every frame; filled in the recording pass.
static int32_t bench_calls;
static int64_t bench_vertices;
static replay_frame_t *bench_record_frame;
static replay_t *bench_record;
static std::vector<uint8_t> bench_texture_recorded; // by GL name

static void bench_record_texture(uint32_t name) {
	if (name == 0) {
		return;
	}
	if (name >= bench_texture_recorded.size()) {
		bench_texture_recorded.resize(name + 1, 0);
	}
	if (bench_texture_recorded[name]) {
		return;
	}
	bench_texture_recorded[name] = 1;
	replay_texture_t t;
	t.name = name;
	glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &t.width);
	glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &t.height);
	glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &t.min_filter);
	glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &t.mag_filter);
	glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &t.wrap_s);
	glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &t.wrap_t);
	t.pixels.resize((size_t)t.width * t.height * 4);
	glPixelStorei(GL_PACK_ALIGNMENT, 4);
	glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.pixels.data());
	bench_record->textures.push_back(std::move(t));
}

static uint32_t bench_gl_enabled(GLenum cap) {
	return glIsEnabled(cap) ? 1 : 0;
}

static GLint bench_gl_integer(GLenum name) {
	GLint v = 0;
	glGetIntegerv(name, &v);
	return v;
}

static const uint8_t *bench_gl_array(GLenum pointer, GLenum size, GLenum type, GLenum stride, GLint want_size,
	GLenum want_type, GLint element_bytes, GLint *step) {
	if (bench_gl_integer(size) != want_size || (GLenum)bench_gl_integer(type) != want_type) {
		bench_fail("the renderer's vertex arrays are not laid out as the recording expects");
	}
	void *p = nullptr;
	glGetPointerv(pointer, &p);
	*step = bench_gl_integer(stride);
	if (*step == 0) {
		*step = want_size * element_bytes;
	}
	return (const uint8_t *)p;
}

static void bench_record_call(GLenum mode, GLint first, GLsizei count) {
	if (mode != GL_TRIANGLES || bench_gl_integer(GL_ARRAY_BUFFER_BINDING) != 0) {
		bench_fail("the renderer draws other than triangles from client arrays");
	}
	replay_frame_t *f = bench_record_frame;
	replay_call_t c;
	memset(&c, 0, sizeof(c));
	c.texture = (uint32_t)bench_gl_integer(GL_TEXTURE_BINDING_2D);
	c.blend = bench_gl_enabled(GL_BLEND);
	c.blend_src = (uint32_t)bench_gl_integer(GL_BLEND_SRC);
	c.blend_dst = (uint32_t)bench_gl_integer(GL_BLEND_DST);
	c.depth_test = bench_gl_enabled(GL_DEPTH_TEST);
	GLboolean mask = GL_TRUE;
	glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
	c.depth_write = mask ? 1 : 0;
	c.cull = bench_gl_enabled(GL_CULL_FACE);
	c.offset_fill = bench_gl_enabled(GL_POLYGON_OFFSET_FILL);
	glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &c.offset_factor);
	glGetFloatv(GL_POLYGON_OFFSET_UNITS, &c.offset_units);
	c.alpha_test = bench_gl_enabled(GL_ALPHA_TEST);
	c.alpha_func = (uint32_t)bench_gl_integer(GL_ALPHA_TEST_FUNC);
	glGetFloatv(GL_ALPHA_TEST_REF, &c.alpha_ref);
	glGetIntegerv(GL_VIEWPORT, c.viewport);
	glGetFloatv(GL_MODELVIEW_MATRIX, c.modelview);
	glGetFloatv(GL_PROJECTION_MATRIX, c.projection);
	c.first = (uint32_t)f->vertices.size();
	c.count = (uint32_t)count;

	GLint pos_step, uv_step, color_step;
	const uint8_t *pos = bench_gl_array(GL_VERTEX_ARRAY_POINTER, GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_TYPE,
		GL_VERTEX_ARRAY_STRIDE, 3, GL_FLOAT, 4, &pos_step);
	const uint8_t *uv = bench_gl_array(GL_TEXTURE_COORD_ARRAY_POINTER, GL_TEXTURE_COORD_ARRAY_SIZE,
		GL_TEXTURE_COORD_ARRAY_TYPE, GL_TEXTURE_COORD_ARRAY_STRIDE, 2, GL_FLOAT, 4, &uv_step);
	const uint8_t *color = bench_gl_array(GL_COLOR_ARRAY_POINTER, GL_COLOR_ARRAY_SIZE, GL_COLOR_ARRAY_TYPE,
		GL_COLOR_ARRAY_STRIDE, 4, GL_UNSIGNED_BYTE, 1, &color_step);
	for (GLsizei i = first; i < first + count; i++) {
		replay_vertex_t v;
		memcpy(v.pos, pos + (size_t)i * pos_step, sizeof(v.pos));
		memcpy(v.uv, uv + (size_t)i * uv_step, sizeof(v.uv));
		memcpy(v.color, color + (size_t)i * color_step, sizeof(v.color));
		f->vertices.push_back(v);
	}
	f->calls.push_back(c);
	bench_record_texture(c.texture);
}

// Stands in front of libGL's own entry point, which the renderer's calls
// reach through it.
extern "C" void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
	typedef void (*draw_arrays_t)(GLenum, GLint, GLsizei);
	static draw_arrays_t gl_draw_arrays = nullptr;
	if (!gl_draw_arrays) {
		gl_draw_arrays = (draw_arrays_t)dlsym(RTLD_NEXT, "glDrawArrays");
		if (!gl_draw_arrays) {
			bench_fail("libGL's glDrawArrays not found");
		}
	}
	bench_calls++;
	bench_vertices += count;
	if (bench_record_frame) {
		bench_record_call(mode, first, count);
	}
	gl_draw_arrays(mode, first, count);
}

// ---- The game and its race ----

static test_game_env_t bench_env;
static double bench_now;
// The game state as game start leaves it: ship fields that a race start
// does not set keep their values from the race before, so every race
// starts from this.
static game_state_t bench_state_at_start;

// As main starts the game, from the data folder as the tests run it.
static void bench_game_begin(void) {
	// The tests' audio driver, when none is chosen: the mixer and the
	// WAV engine's sounds then run on SDL's audio thread without a sound card.
	setenv("SDL_AUDIODRIVER", "dummy", 0);
	test_platform_paths();
	platform_perf_frequency = SDL_GetPerformanceFrequency();
	if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
		fprintf(stderr, "race_bench: no audio (%s)\n", SDL_GetError());
	}
	audio_device_open();
	bool data = test_game_env_begin(&bench_env, BENCH_WIDTH, BENCH_HEIGHT);
	if (!platform_window) {
		bench_fail("no display (run it under xvfb-run)");
	}
	if (!data) {
		bench_fail("no generated data (build korvane-mkdata)");
	}
	system_init();
	bench_state_at_start = game_state;
}

static void bench_game_end(void) {
	system_cleanup();
	test_game_env_end(&bench_env);
	audio_device_close();
}

static ship_t *bench_player(void) {
	return &game_state.ships[game_state.pilot];
}

// What the player picks up is fired at once, as the player's pilot fires on
// the fire key; the computer pilot that flies the ship fires nothing.
static void bench_player_fire(void) {
	ship_t *ship = bench_player();
	if (ship->weapon == WEAPON_TYPE_NONE || (ship->flags & SHIP_SHIELD)) {
		return;
	}
	if (ship->weapon == WEAPON_TYPE_MISSILE || ship->weapon == WEAPON_TYPE_EBOLT) {
		ship->target = ship_pilot_pick_target(ship);
	}
	weapons_fire(ship, ship->weapon);
}

static void bench_frame_drawn(void) {
	bench_player_fire();
	test_game_frame(&bench_now, BENCH_TICK);
}

// The race objects move on, nothing is drawn.
static void bench_frame_undrawn(void) {
	bench_player_fire();
	bench_now += BENCH_TICK;
	system_clock_step(bench_now);
	race_update_objects();
	input_clear();
}

// One pass of the game's main loop, waiting for the rasteriser at its end.
static void bench_frame_main_loop(void) {
	platform_poll_events();
	bench_player_fire();
	test_game_frame(&bench_now, BENCH_TICK);
	gl_context_swap(platform_window);
	glFinish();
}

// The field racing: the race scene, not paused, no menu (so no result page),
// the player's ship still racing and no ship past its third lap.
static bool bench_racing(void) {
	if (game_scene_current != GAME_SCENE_RACE || game_scene_next != GAME_SCENE_NONE || race_paused || race_menu) {
		return false;
	}
	if (!(bench_player()->flags & SHIP_RACING)) {
		return false;
	}
	for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
		if (game_state.ships[i].lap >= GAME_LAPS) {
			return false;
		}
	}
	return true;
}

// A fresh race, the same every time, run to the go in frames of the kind
// given; the computer pilot then takes the player's ship and the field
// settles.
static void bench_race_to_start(void (*frame)(void)) {
	game_state = bench_state_at_start;
	// A shake left running by the race before would move its first pictures.
	shake_counter = 0;
	srand(BENCH_SEED);
	bench_now = test_race_state_begin(RACE_CLASS_ZENTAR, RACE_TYPE_SINGLE, 0);
	game_request_scene(GAME_SCENE_RACE);
	bench_frame_drawn();
	if (game_scene_current != GAME_SCENE_RACE) {
		bench_fail("the race scene did not start");
	}
	for (int32_t n = 0; bench_player()->update_func != ship_pilot_race; n++) {
		if (n == BENCH_COUNTDOWN_FRAMES_MAX) {
			bench_fail("the player's ship never left the grid");
		}
		frame();
	}
	bench_player()->update_func = ship_cpu_race;
	for (int32_t i = 0; i < BENCH_SETTLE_FRAMES; i++) {
		frame();
	}
	if (!bench_racing()) {
		bench_fail("the race is over before the measurement");
	}
}

// What ended the racing frames of a run.
static const char *bench_race_end(void) {
	for (int32_t i = 0; i < GAME_PILOTS_MAX; i++) {
		if (game_state.ships[i].lap >= GAME_LAPS) {
			return "the first ship completed its third lap";
		}
	}
	return race_menu ? "a menu opened" : "the frame limit";
}

// ---- The game's own work, without the rasteriser ----

static int bench_cpu_share(void) {
	setenv("GALLIUM_NOOP", "1", 1);
	bench_game_begin();

	double best_update = 1e9, best_draw = 1e9;
	int32_t frames = 0, weapons_max = 0, particles_max = 0;
	double weapons_sum = 0, particles_sum = 0;
	for (int run = 0; run < BENCH_CPU_RUNS; run++) {
		bench_race_to_start(bench_frame_drawn);
		double update = 0, draw = 0;
		int32_t n = 0;
		weapons_sum = particles_sum = 0;
		while (n < BENCH_RACE_FRAMES_MAX) {
			bench_now += BENCH_TICK;
			system_clock_step(bench_now);
			render_frame_begin();
			double t0 = platform_clock();
			bench_player_fire();
			race_update_objects();
			double t1 = platform_clock();
			race_draw();
			double t2 = platform_clock();
			render_frame_end();
			input_clear();
			if (!bench_racing()) {
				break;
			}
			update += t1 - t0;
			draw += t2 - t1;
			n++;
			weapons_sum += weapons_active;
			particles_sum += particles_active;
			weapons_max = std::max(weapons_max, weapons_active);
			particles_max = std::max(particles_max, particles_active);
		}
		if (n == 0) {
			bench_fail("no racing frame");
		}
		frames = n;
		best_update = std::min(best_update, update / n);
		best_draw = std::min(best_draw, draw / n);
	}

	printf("race: 8 ships on circuit %d from %d s after the go until %s: %d racing frames x %d runs at 60 Hz; "
		   "on average %.1f weapons and %.0f particles live, at most %d and %d\n",
		game_state.circuit, BENCH_SETTLE_FRAMES / 60, bench_race_end(), frames, BENCH_CPU_RUNS, weapons_sum / frames,
		particles_sum / frames, weapons_max, particles_max);
	printf("update: %.1f us, %.2f %% of a 60 Hz frame\n", best_update * 1e6, 100 * best_update / BENCH_FRAME_60HZ);
	printf("draw batch: %.1f us, %.2f %% of a 60 Hz frame\n", best_draw * 1e6, 100 * best_draw / BENCH_FRAME_60HZ);
	printf("race frame: %.2f %% of a 60 Hz frame\n", 100 * (best_update + best_draw) / BENCH_FRAME_60HZ);
	fflush(stdout);

	bench_game_end();
	return 0;
}

// ---- The whole frame through the renderer, beside a plain GL program ----

typedef struct {
	pid_t pid;
	FILE *to;
	FILE *from;
} bench_plain_t;

static std::string bench_program_dir(void) {
	char path[PATH_MAX];
	ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
	if (n <= 0) {
		bench_fail("cannot find the program's own folder");
	}
	path[n] = 0;
	std::string s = path;
	return s.substr(0, s.rfind('/') + 1);
}

static bench_plain_t bench_plain_start(const std::string &replay_path) {
	int to[2], from[2];
	if (pipe(to) != 0 || pipe(from) != 0) {
		bench_fail("no pipe for the plain GL program");
	}
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, to[0], 0);
	posix_spawn_file_actions_adddup2(&actions, from[1], 1);
	posix_spawn_file_actions_addclose(&actions, to[1]);
	posix_spawn_file_actions_addclose(&actions, from[0]);
	std::string program = bench_program_dir() + "race_plain_gl";
	std::string x = std::to_string(BENCH_PLAIN_X), y = std::to_string(BENCH_PLAIN_Y);
	char *argv[] = {(char *)program.c_str(), (char *)replay_path.c_str(), (char *)x.c_str(), (char *)y.c_str(), nullptr};
	bench_plain_t p;
	if (posix_spawn(&p.pid, program.c_str(), &actions, nullptr, argv, environ) != 0) {
		bench_fail("cannot start race_plain_gl (built next to the benchmark)");
	}
	posix_spawn_file_actions_destroy(&actions);
	close(to[0]);
	close(from[1]);
	p.to = fdopen(to[1], "w");
	p.from = fdopen(from[0], "r");
	char line[64];
	if (!fgets(line, sizeof(line), p.from) || strncmp(line, "ready", 5) != 0) {
		bench_fail("the plain GL program did not start");
	}
	return p;
}

static double bench_plain_frame(bench_plain_t *p, int32_t frame) {
	fprintf(p->to, "%d\n", frame);
	fflush(p->to);
	char line[64];
	if (!fgets(line, sizeof(line), p->from)) {
		bench_fail("the plain GL program stopped");
	}
	return strtod(line, nullptr);
}

static void bench_plain_stop(bench_plain_t *p) {
	fclose(p->to);
	fclose(p->from);
	int status = 0;
	waitpid(p->pid, &status, 0);
}

// Counts of one recorded frame, to check that a timed pass draws the same.
typedef struct {
	int32_t calls;
	int64_t vertices;
} bench_counts_t;

static void bench_print_calls(const replay_t *r) {
	int64_t calls = 0, triangles = 0, small = 0, switches = 0;
	for (const replay_frame_t &f : r->frames) {
		calls += (int64_t)f.calls.size();
		triangles += (int64_t)f.vertices.size() / 3;
		for (size_t i = 0; i < f.calls.size(); i++) {
			small += f.calls[i].count <= 6;
			switches += i > 0 && f.calls[i].texture != f.calls[i - 1].texture;
		}
	}
	double n = (double)r->frames.size();
	printf("draw calls: %.0f a frame for %.0f triangles; %.0f of them draw one or two triangles, %.0f follow a texture change\n",
		calls / n, triangles / n, small / n, switches / n);
}

static int bench_renderer(void) {
	unsetenv("GALLIUM_NOOP");
	bench_game_begin();

	// The recording pass.
	replay_t replay;
	replay.width = BENCH_WIDTH;
	replay.height = BENCH_HEIGHT;
	replay.depth_bits = bench_gl_integer(GL_DEPTH_BITS);
	replay.stencil_bits = bench_gl_integer(GL_STENCIL_BITS);
	glGetFloatv(GL_COLOR_CLEAR_VALUE, replay.clear_color);
	bench_record = &replay;
	std::vector<bench_counts_t> recorded;
	bench_race_to_start(bench_frame_undrawn);
	for (int32_t i = 0; i < BENCH_RACE_FRAMES_MAX; i++) {
		if (i % BENCH_GL_SAMPLE_EVERY) {
			bench_frame_undrawn();
			if (!bench_racing()) {
				break;
			}
			continue;
		}
		replay.frames.emplace_back();
		bench_record_frame = &replay.frames.back();
		bench_calls = 0;
		bench_vertices = 0;
		bench_frame_main_loop();
		bench_record_frame = nullptr;
		if (!bench_racing()) {
			replay.frames.pop_back();
			break;
		}
		recorded.push_back(bench_counts_t{bench_calls, bench_vertices});
	}
	glGetFloatv(GL_COLOR_CLEAR_VALUE, replay.clear_color);
	bench_record = nullptr;
	const char *recorded_until = bench_race_end();
	if (replay.frames.empty()) {
		bench_fail("no racing frame recorded");
	}
	std::string dir = test_temp_dir("replay");
	std::string replay_path = dir + "race.replay";
	if (!replay_write(replay_path, replay)) {
		bench_fail("cannot write the recorded frames");
	}
	bench_plain_t plain = bench_plain_start(replay_path);

	// The timed passes, each frame of the game beside the same frame drawn
	// by the plain program.
	const int32_t samples = (int32_t)replay.frames.size();
	double best_game = 1e9, best_plain = 1e9, ratio_min = 1e9, ratio_max = 0;
	int32_t differing = 0;
	for (int run = 0; run < BENCH_GL_RUNS; run++) {
		bench_race_to_start(bench_frame_undrawn);
		double game = 0, plain_sum = 0;
		int32_t s = 0;
		for (int32_t i = 0; i < BENCH_RACE_FRAMES_MAX && s < samples; i++) {
			if (i % BENCH_GL_SAMPLE_EVERY) {
				bench_frame_undrawn();
				if (!bench_racing()) {
					break;
				}
				continue;
			}
			bool plain_first = s % 2;
			double p = plain_first ? bench_plain_frame(&plain, s) : 0;
			bench_calls = 0;
			bench_vertices = 0;
			double t0 = platform_clock();
			bench_frame_main_loop();
			double g = platform_clock() - t0;
			if (!plain_first) {
				p = bench_plain_frame(&plain, s);
			}
			if (!bench_racing()) {
				break;
			}
			differing += bench_calls != recorded[s].calls || bench_vertices != recorded[s].vertices;
			game += g;
			plain_sum += p;
			s++;
		}
		if (s == 0) {
			bench_fail("no racing frame timed");
		}
		best_game = std::min(best_game, game / s);
		best_plain = std::min(best_plain, plain_sum / s);
		ratio_min = std::min(ratio_min, game / plain_sum);
		ratio_max = std::max(ratio_max, game / plain_sum);
	}
	bench_plain_stop(&plain);
	std::filesystem::remove_all(dir);

	bench_print_calls(&replay);
	printf("drawn: %d racing frames a third of a second apart (recorded until %s) x %d runs in a %dx%d window; "
		   "%d of them drew other than the recorded calls\n",
		samples, recorded_until, BENCH_GL_RUNS, BENCH_WIDTH, BENCH_HEIGHT, differing);
	printf("race frame with renderer: %.2f ms\n", best_game * 1e3);
	printf("plain GL frame, same triangles and calls: %.2f ms\n", best_plain * 1e3);
	printf("ratio, race frame to plain GL frame: %.2f (in each run %.2f to %.2f)\n", best_game / best_plain, ratio_min,
		ratio_max);

	bench_game_end();
	return 0;
}

int main(void) {
	setvbuf(stdout, NULL, _IOLBF, 0);
	fflush(stdout);
	// The no-op driver is chosen when the GL context is made, so the game's
	// own share is measured in a process of its own, before the other.
	pid_t pid = fork();
	if (pid < 0) {
		bench_fail("cannot start the measurement without the rasteriser");
	}
	if (pid == 0) {
		exit(bench_cpu_share());
	}
	int status = 0;
	waitpid(pid, &status, 0);
	if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
		fprintf(stderr, "race_bench: the measurement without the rasteriser failed\n");
		return 1;
	}
	return bench_renderer();
}
