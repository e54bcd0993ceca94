#include "korvane/intro/intro.h"

#include <atomic>

#include "input.h"
#include "korvane/game.h"
#include "korvane/sfx.h"
#include "mem.h"
#include "port/launcher.h"
#include "render.h"
#include "system.h"
#include "types.h"
#include "utils.h"

static const char *const intro_paths[] = {
	"korvane/intro.mpeg",
	"korvane/intro_remastered.mpeg",
	"korvane/intro_remake.mpeg",
};

// The ring has one writer (the main thread) and one reader (the audio
// thread); each counter is stored by one side only. Unsigned counters wrap
// without harm after hours of play.
typedef struct {
	float *ring;
	std::atomic<uint32_t> ring_write;
	std::atomic<uint32_t> ring_read;
	rgba_t *pixels;
	uint16_t texture;
	vdx_player_t *player;
} intro_t;

static intro_t intro;

static void intro_end(void) {
	sfx_set_mix_override(nullptr);
	game_request_scene(GAME_SCENE_SPLASH);
}

// The scene's picture and the movie texture's padded upload (in temp
// memory) must fit beside the ring in what is left of the hunk; a movie too
// large for it ends the program naming it, before any of it is taken.
static void intro_check_room(const char *path, int32_t width, int32_t height) {
	uint64_t pixels = (uint64_t)width * (uint64_t)height * sizeof(rgba_t);
	uint64_t upload = render_texture_upload_bytes(width, height);
	uint64_t need = pixels + (upload > INTRO_RING_BLOCK_BYTES ? upload : INTRO_RING_BLOCK_BYTES);
	uint64_t room = (uint64_t)MEM_HUNK_BYTES - mem_hunk_len() - mem_temp_len();
	if (need >= room) {
		die("Movie \"%s\": a %dx%d picture needs %llu bytes for its texture, more than the %llu left", path, width,
			height, (unsigned long long)need, (unsigned long long)room);
	}
}

void intro_init(void) {
	int32_t style = launcher_intro_style;
	if (style < 0 || style >= (int32_t)(sizeof(intro_paths) / sizeof(intro_paths[0]))) {
		style = 0;
	}
	intro.player = vdx_open_file(intro_paths[style]);
	if (!intro.player) {
		intro_end();
		return;
	}
	vdx_player_t *player = intro.player;
	vdx_player_set_video_callback(player, intro_on_video, nullptr);
	vdx_player_set_audio_callback(player, intro_on_audio, nullptr);
	vdx_player_set_loop(player, 0);
	vdx_player_set_audio_enabled(player, 1);
	vdx_player_set_audio_stream(player, 0);

	int32_t width = vdx_player_width(player);
	int32_t height = vdx_player_height(player);
	uint32_t count = (uint32_t)width * (uint32_t)height;
	intro_check_room(intro_paths[style], width, height);
	intro.pixels = (rgba_t *)mem_hunk_alloc(count * sizeof(rgba_t));
	for (uint32_t i = 0; i < count; i++) {
		intro.pixels[i] = rgba(0, 0, 0, 255);
	}
	intro.texture = render_texture_create(width, height, intro.pixels);

	// The ring exists before the audio thread can be pointed at it
	intro.ring = (float *)mem_hunk_alloc(INTRO_RING_BLOCK_BYTES);
	intro.ring_write.store(0, std::memory_order_relaxed);
	intro.ring_read.store(0, std::memory_order_relaxed);
	sfx_set_mix_override(intro_pull_audio);
}

void intro_update(void) {
	vdx_player_t *player = intro.player;
	if (!player) {
		return;
	}
	double tick = system_tick();
	if (player->has_decoders || vdx_player_init_decoders(player)) {
		vdx_decode_seconds(player, tick);
	}

	render_view_2d();
	vec2i_t screen = render_screen_get();
	// Without a picture of its own (no video, or under 8 pixels) the movie's
	// texture is the default one, drawn over the screen as it is.
	render_add_rect(vec2i(0, 0), screen, rgba(128, 128, 128, 255), intro.texture);

	if (player->has_ended || input_action_pressed(ACTION_MENU_SELECT) || input_action_pressed(ACTION_MENU_START)) {
		intro_end();
		vdx_player_close(player);
		intro.player = nullptr;
	}
}

void intro_on_video(vdx_player_t *player, vdx_video_frame_t *frame, void *user) {
	(void)player;
	(void)user;
	// A picture under 8 pixels has no texture of its own: the shared default
	// texture it was given must stay as it is.
	if (intro.texture == render_default_texture) {
		return;
	}
	vdx_frame_to_rgba(frame, (uint8_t *)intro.pixels, (int32_t)frame->width * 4);
	render_texture_update(intro.texture, intro.pixels);
}

void intro_on_audio(vdx_player_t *player, vdx_audio_block_t *block, void *user) {
	(void)player;
	(void)user;
	uint32_t write = intro.ring_write.load(std::memory_order_relaxed);
	uint32_t floats = block->count * 2;
	for (uint32_t i = 0; i < floats; i++) {
		intro.ring[(write + i) & INTRO_RING_MASK] = block->samples[i];
	}
	intro.ring_write.store(write + floats, std::memory_order_release);
}

void intro_pull_audio(float *out, uint32_t count) {
	if (count == 0) {
		return;
	}
	uint32_t read = intro.ring_read.load(std::memory_order_relaxed);
	int32_t available = (int32_t)(intro.ring_write.load(std::memory_order_acquire) - read);
	uint32_t copied = available > 0 ? ((uint32_t)available < count ? (uint32_t)available : count) : 0;
	for (uint32_t i = 0; i < copied; i++) {
		out[i] = intro.ring[(read + i) & INTRO_RING_MASK];
	}
	intro.ring_read.store(read + copied, std::memory_order_release);
	for (uint32_t i = copied; i < count; i++) {
		out[i] = 0.0f;
	}
}

uint32_t intro_ring_written(void) {
	return intro.ring_write.load(std::memory_order_acquire);
}

uint32_t intro_ring_read(void) {
	return intro.ring_read.load(std::memory_order_acquire);
}

vdx_player_t *intro_player(void) {
	return intro.player;
}

uint16_t intro_texture(void) {
	return intro.texture;
}
