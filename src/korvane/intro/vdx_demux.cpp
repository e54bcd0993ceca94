/*
 * Splits an MPEG program stream, read through a bit input, into packets handed out one at a time.
 * The pack and system headers must be found before the first packet. When too few bits are stored
 * a step gives up, and the state kept in the demuxer lets a later call resume there. A returned
 * packet points into the input's own bytes and is stepped over by the next call, so its data must
 * be used before the input is read again.
 */
#include "korvane/intro/vdx.h"

#include "mem.h"

vdx_demuxer_t *vdx_demuxer_create(vdx_input_t *input) {
	vdx_demuxer_t *demuxer = (vdx_demuxer_t *)mem_hunk_alloc_aligned(sizeof(vdx_demuxer_t));
	demuxer->input = input;
	demuxer->start_code = -1;
	vdx_demuxer_read_headers(demuxer);
	return demuxer;
}

static int32_t vdx_demuxer_read_pack_header(vdx_demuxer_t *demuxer) {
	vdx_input_t *in = demuxer->input;
	if (demuxer->start_code != VDX_START_PACK &&
		vdx_input_find_start_code(in, VDX_START_PACK) == -1) {
		return 0;
	}
	demuxer->start_code = VDX_START_PACK;
	// The 4 tag bits and the 36 and 24 skipped below make 64. On a shortfall start_code stays set,
	// so a retry does not search for a second pack code.
	if (!vdx_input_has(in, 64)) {
		return 0;
	}
	demuxer->start_code = -1;
	// A tag other than 0010 makes every later vdx_demuxer_read_headers fail at once.
	if (vdx_input_read_bits(in, 4) != 0x2) {
		demuxer->has_refused = 1;
		return 0;
	}
	vdx_input_skip(in, 3 + 1 + 15 + 1 + 15 + 1);
	vdx_input_skip(in, 1 + 22 + 1);
	demuxer->has_pack_header = 1;
	return 1;
}

static int32_t vdx_demuxer_read_system_header(vdx_demuxer_t *demuxer) {
	vdx_input_t *in = demuxer->input;
	if (demuxer->start_code != VDX_START_SYSTEM &&
		vdx_input_find_start_code(in, VDX_START_SYSTEM) == -1) {
		return 0;
	}
	demuxer->start_code = VDX_START_SYSTEM;
	if (!vdx_input_has(in, 56)) {
		return 0;
	}
	demuxer->start_code = -1;
	vdx_input_skip(in, 16);
	vdx_input_skip(in, 24);
	demuxer->audio_stream_count = vdx_input_read_bits(in, 6);
	vdx_input_skip(in, 5);
	demuxer->video_stream_count = vdx_input_read_bits(in, 5);
	demuxer->has_system_header = 1;
	return 1;
}

int32_t vdx_demuxer_read_headers(vdx_demuxer_t *demuxer) {
	if (demuxer->has_headers) {
		return 1;
	}
	if (demuxer->has_refused) {
		return 0;
	}
	if (!demuxer->has_pack_header && !vdx_demuxer_read_pack_header(demuxer)) {
		return 0;
	}
	if (!demuxer->has_system_header && !vdx_demuxer_read_system_header(demuxer)) {
		return 0;
	}
	demuxer->has_headers = 1;
	return 1;
}

static bool vdx_demuxer_is_packet_code(int32_t code) {
	return code == VDX_PACKET_PRIVATE_1 || code == VDX_PACKET_AUDIO_1 || code == VDX_PACKET_AUDIO_2 ||
		code == VDX_PACKET_AUDIO_3 || code == VDX_PACKET_VIDEO_1;
}

static vdx_stream_packet_t *vdx_demuxer_finish_pending(vdx_demuxer_t *demuxer) {
	vdx_input_t *in = demuxer->input;
	// A negative length left by stuffing and header fields counts as empty
	int32_t length = demuxer->pending.length > 0 ? demuxer->pending.length : 0;
	// The whole payload must be stored before it is handed out; until then pending keeps its
	// length and the next call comes back here.
	if (!vdx_input_has(in, (uint32_t)length * 8)) {
		return nullptr;
	}
	demuxer->current.type = demuxer->pending.type;
	demuxer->current.length = length;
	demuxer->current.data = in->bytes + (in->bit_index >> 3);
	demuxer->pending.length = 0;
	return &demuxer->current;
}

static vdx_stream_packet_t *vdx_demuxer_read_packet_header(vdx_demuxer_t *demuxer, int32_t code) {
	vdx_input_t *in = demuxer->input;
	if (!vdx_input_has(in, 128)) {
		return nullptr;
	}
	demuxer->start_code = -1;
	demuxer->pending.type = code;
	demuxer->pending.length = vdx_input_read_bits(in, 16);
	// Stuffing and the optional fields below count in the packet's length, so they are taken off
	// to leave the payload size.
	demuxer->pending.length -= vdx_input_skip_bytes(in, 0xff);
	if (vdx_input_read_bits(in, 2) == 0x1) {
		// These are the 14 bits left of a two-byte field plus the top two bits of the next byte,
		// so the stamp bits follow in either case.
		vdx_input_skip(in, 16);
		demuxer->pending.length -= 2;
	}
	int32_t stamps = vdx_input_read_bits(in, 2);
	if (stamps == 0x3) {
		// With the 4 bits already read, 36 and 40 make 80 bits: the 10 bytes taken off, ending on
		// a byte boundary as the payload pointer needs.
		vdx_input_skip(in, 3 + 1 + 15 + 1 + 15 + 1);
		vdx_input_skip(in, 40);
		demuxer->pending.length -= 10;
	} else if (stamps == 0x2) {
		vdx_input_skip(in, 3 + 1 + 15 + 1 + 15 + 1);
		demuxer->pending.length -= 5;
	} else if (stamps == 0x0) {
		vdx_input_skip(in, 4);
		demuxer->pending.length -= 1;
	} else {
		return nullptr;
	}
	return vdx_demuxer_finish_pending(demuxer);
}

vdx_stream_packet_t *vdx_demuxer_next_packet(vdx_demuxer_t *demuxer) {
	vdx_input_t *in = demuxer->input;
	if (!vdx_demuxer_read_headers(demuxer)) {
		return nullptr;
	}
	if (demuxer->current.length) {
		uint32_t bits = (uint32_t)demuxer->current.length * 8;
		if (!vdx_input_has(in, bits)) {
			return nullptr;
		}
		in->bit_index += bits;
		demuxer->current.length = 0;
	}
	if (demuxer->pending.length) {
		return vdx_demuxer_finish_pending(demuxer);
	}
	if (demuxer->start_code != -1) {
		return vdx_demuxer_read_packet_header(demuxer, demuxer->start_code);
	}
	for (;;) {
		int32_t code = vdx_input_next_start_code(in);
		if (code == -1) {
			return nullptr;
		}
		if (vdx_demuxer_is_packet_code(code)) {
			demuxer->start_code = code;
			return vdx_demuxer_read_packet_header(demuxer, code);
		}
	}
}

int32_t vdx_demuxer_has_ended(vdx_demuxer_t *demuxer) {
	return demuxer->input->has_ended;
}
