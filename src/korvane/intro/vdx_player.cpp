#include "korvane/intro/vdx.h"

#include "mem.h"
#include "port/dos.h"

static void vdx_player_load_video(vdx_input_t *input, void *user) {
	(void)input;
	vdx_player_t *player = (vdx_player_t *)user;
	vdx_player_pull_packets(player, player->video_packet_type);
}

static void vdx_player_load_audio(vdx_input_t *input, void *user) {
	(void)input;
	vdx_player_t *player = (vdx_player_t *)user;
	vdx_player_pull_packets(player, player->audio_packet_type);
}

// A packet goes into its stream's input only while that stream's decoder
// reads (while it is being made it reads its first header) and the input
// has room for it; otherwise it is dropped, so that a stream nobody reads
// never fills its input while the other stream is fed.
static bool vdx_player_store(vdx_input_t *input, bool reading, const vdx_stream_packet_t *packet) {
	if (!reading || vdx_input_room(input) < (uint32_t)packet->length) {
		return false;
	}
	vdx_input_write(input, packet->data, (uint32_t)packet->length);
	return true;
}

// Routes one packet to its stream's input: 0 when no stream of the player
// takes its type, 1 when its stream's input could not take it (dropped), 2
// when stored.
static int32_t vdx_player_route(vdx_player_t *player, const vdx_stream_packet_t *packet) {
	if (packet->type == player->video_packet_type && player->video_input) {
		vdx_video_decoder_t *d = player->video_decoder;
		return 1 + vdx_player_store(player->video_input, !d || vdx_video_is_reading(d), packet);
	}
	if (packet->type == player->audio_packet_type && player->audio_input) {
		vdx_audio_decoder_t *d = player->audio_decoder;
		return 1 + vdx_player_store(player->audio_input, !d || vdx_audio_is_reading(d), packet);
	}
	return 0;
}

// Pulls packets until one of `wanted_type` was routed or, with
// `until_stored`, until one was stored in either input; at the end of the
// file both inputs learn that no more will come.
static void vdx_player_pull(vdx_player_t *player, int32_t wanted_type, bool until_stored) {
	for (;;) {
		vdx_stream_packet_t *packet = vdx_demuxer_next_packet(player->demuxer);
		if (!packet) {
			break;
		}
		int32_t routed = vdx_player_route(player, packet);
		// Also when it could not be stored: the reader then goes on with
		// what it has instead of the file being read through for it
		if (until_stored ? routed == 2 : routed != 0 && packet->type == wanted_type) {
			return;
		}
	}
	if (vdx_demuxer_has_ended(player->demuxer)) {
		if (player->video_input) {
			vdx_input_signal_end(player->video_input);
		}
		if (player->audio_input) {
			vdx_input_signal_end(player->audio_input);
		}
	}
}

void vdx_player_pull_packets(vdx_player_t *player, int32_t wanted_type) {
	vdx_player_pull(player, wanted_type, false);
}

static char vdx_source[256];

const char *vdx_player_source(void) {
	return vdx_source;
}

vdx_player_t *vdx_open_file(const char *path) {
	// Regular files only: a FIFO or directory in the movie's place is no
	// movie, and opening it never blocks
	FILE *file = dos_fopen(path, "rb");
	if (!file) {
		return nullptr;
	}
	snprintf(vdx_source, sizeof(vdx_source), "%s", path);
	vdx_input_t *input = vdx_input_from_file(file);
	vdx_demuxer_t *demuxer = vdx_demuxer_create(input);
	vdx_player_t *player = (vdx_player_t *)mem_hunk_alloc_aligned(sizeof(vdx_player_t));
	player->demuxer = demuxer;
	player->video_enabled = 1;
	player->audio_enabled = 1;
	vdx_player_init_decoders(player);
	return player;
}

void vdx_player_set_video_callback(vdx_player_t *player, vdx_video_callback_t fn, void *user) {
	player->on_video = fn;
	player->on_video_user = user;
}

void vdx_player_set_audio_callback(vdx_player_t *player, vdx_audio_callback_t fn, void *user) {
	player->on_audio = fn;
	player->on_audio_user = user;
}

void vdx_player_set_loop(vdx_player_t *player, int32_t loop) {
	player->loop = loop;
}

static void vdx_player_update_audio_type(vdx_player_t *player) {
	player->audio_packet_type = 0;
	if (player->audio_enabled && (player->has_decoders || vdx_player_init_decoders(player)) &&
		player->audio_decoder) {
		player->audio_packet_type = VDX_PACKET_AUDIO_1 + player->audio_stream_index;
	}
}

void vdx_player_set_audio_enabled(vdx_player_t *player, int32_t enabled) {
	player->audio_enabled = enabled;
	vdx_player_update_audio_type(player);
}

void vdx_player_set_audio_stream(vdx_player_t *player, int32_t index) {
	player->audio_stream_index = index;
	vdx_player_update_audio_type(player);
}

int32_t vdx_player_init_decoders(vdx_player_t *player) {
	if (player->has_decoders) {
		return 1;
	}
	vdx_demuxer_t *demuxer = player->demuxer;
	if (!vdx_demuxer_read_headers(demuxer)) {
		// A file with no MPEG-1 headers at all can never play: end it, at
		// the first pack of another kind or at the end of the file
		if (demuxer->has_refused || vdx_demuxer_has_ended(demuxer)) {
			player->has_ended = 1;
		}
		return 0;
	}
	if (demuxer->video_stream_count > 0) {
		if (player->video_enabled) {
			player->video_packet_type = VDX_PACKET_VIDEO_1;
		}
		player->video_input = vdx_input_ring(VDX_BUFFER_DEFAULT_SIZE);
		player->video_input->load = vdx_player_load_video;
		player->video_input->load_user = player;
	}
	if (demuxer->audio_stream_count > 0) {
		if (player->audio_enabled) {
			player->audio_packet_type = VDX_PACKET_AUDIO_1 + player->audio_stream_index;
		}
		player->audio_input = vdx_input_ring(VDX_BUFFER_DEFAULT_SIZE);
		player->audio_input->load = vdx_player_load_audio;
		player->audio_input->load_user = player;
	}
	if (player->video_input) {
		player->video_decoder = vdx_video_create(player->video_input);
	}
	if (player->audio_input) {
		player->audio_decoder = vdx_audio_create(player->audio_input);
	}
	player->has_decoders = 1;
	return 1;
}

static vdx_video_decoder_t *vdx_player_video_with_header(vdx_player_t *player) {
	if (!player->has_decoders && !vdx_player_init_decoders(player)) {
		return nullptr;
	}
	vdx_video_decoder_t *decoder = player->video_decoder;
	if (!decoder || !vdx_video_has_header(decoder)) {
		return nullptr;
	}
	return decoder;
}

int32_t vdx_player_width(vdx_player_t *player) {
	vdx_video_decoder_t *decoder = vdx_player_video_with_header(player);
	return decoder ? decoder->width : 0;
}

int32_t vdx_player_height(vdx_player_t *player) {
	vdx_video_decoder_t *decoder = vdx_player_video_with_header(player);
	return decoder ? decoder->height : 0;
}

void vdx_player_rewind(vdx_player_t *player) {
	if (player->video_decoder) {
		vdx_video_rewind(player->video_decoder);
	}
	if (player->audio_decoder) {
		vdx_audio_rewind(player->audio_decoder);
	}
	vdx_demuxer_t *demuxer = player->demuxer;
	vdx_input_rewind(demuxer->input);
	demuxer->current.length = 0;
	demuxer->pending.length = 0;
	demuxer->start_code = -1;
	player->time = 0;
}

// A stream is decoded while it has a callback, a packet type and a decoder
// that still takes it: one whose decoder refused the stream (a sequence or
// frames of another kind) yields nothing more, however much is read.
static bool vdx_player_decodes_video(const vdx_player_t *player) {
	return player->on_video && player->video_packet_type && vdx_video_is_reading(player->video_decoder);
}

static bool vdx_player_decodes_audio(const vdx_player_t *player) {
	return player->on_audio && player->audio_packet_type && vdx_audio_is_reading(player->audio_decoder);
}

void vdx_decode_seconds(vdx_player_t *player, double seconds) {
	bool decode_video = vdx_player_decodes_video(player);
	bool decode_audio = vdx_player_decodes_audio(player);
	if (!decode_video && !decode_audio) {
		// Callbacks but nothing in the movie that can feed them: it can never
		// play, so it ends at once (also when looping)
		if ((player->on_video || player->on_audio) && player->has_decoders) {
			player->has_ended = 1;
		}
		return;
	}
	double target = player->time + seconds;
	bool video_failed = false;
	bool audio_failed = false;
	bool video_idle = true;
	bool decoded;
	do {
		decoded = false;
		if (decode_video && player->video_decoder->time < target) {
			video_idle = false;
			vdx_video_frame_t *frame = vdx_video_decode_frame(player->video_decoder);
			if (frame) {
				player->on_video(player, frame, player->on_video_user);
				decoded = true;
			} else {
				video_failed = true;
			}
		}
		if (decode_audio && player->audio_decoder->time < target) {
			vdx_audio_block_t *block = vdx_audio_decode_block(player->audio_decoder);
			if (block) {
				player->on_audio(player, block, player->on_audio_user);
				decoded = true;
			} else {
				audio_failed = true;
			}
		}
	} while (decoded);

	// A refusal met during this call ends the movie at once when no stream
	// is left that could yield
	bool video_refused = decode_video && !vdx_video_is_reading(player->video_decoder);
	bool audio_refused = decode_audio && !vdx_audio_is_reading(player->audio_decoder);
	if ((!decode_video || video_refused) && (!decode_audio || audio_refused)) {
		player->has_ended = 1;
		return;
	}
	// A stream whose clock has stopped for good (no frame rate) counts as
	// failed once the file is over, so such a movie still ends.
	bool video_done = !decode_video || video_failed || video_refused ||
		(video_idle && player->video_decoder->frame_rate == 0);
	bool audio_done = !decode_audio || audio_failed || audio_refused;
	if (video_done && audio_done) {
		if (vdx_demuxer_has_ended(player->demuxer)) {
			if (player->loop) {
				vdx_player_rewind(player);
			} else {
				player->has_ended = 1;
			}
			return;
		}
		// Nothing yields, and the loads found nothing they could store (a
		// picture larger than its input, say): the file is read on until a
		// packet is stored or it ends, so such a movie does not stand still
		// for as many calls as it has packets
		vdx_player_pull(player, 0, true);
	}
	player->time += seconds;
}

void vdx_player_close(vdx_player_t *player) {
	vdx_input_t *input = player->demuxer->input;
	if (input->file) {
		fclose(input->file);
		input->file = nullptr;
		input->load = nullptr;
	}
}
