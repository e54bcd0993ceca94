// The player's parts on hand-made bytes: bit reader, start codes, stream
// input room, packet headers ffmpeg never writes, full-sample vectors and
// D pictures, colour conversion and the audio decoder's own rules.

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <set>

#include "mem.h"
#include "tests_common.h"
#include "writers/writers.h"
#include "vdx_reference.h"

namespace {

class VdxUnitTest : public testing::Test {
protected:
	void SetUp() override { mark = mem_hunk_mark(); }
	void TearDown() override { mem_hunk_release(mark); }
	void *mark = nullptr;
};

// MSB-first bit writer for hand-made streams.
struct BitWriter {
	vdx_bytes_t bytes;
	int bits = 0;
	void put(uint32_t value, int count) {
		for (int i = count - 1; i >= 0; i--) {
			if (bits % 8 == 0) {
				bytes.push_back(0);
			}
			bytes.back() |= ((value >> i) & 1) << (7 - bits % 8);
			bits++;
		}
	}
	void code(const char *s) {
		for (; *s; s++) {
			put(*s == '1', 1);
		}
	}
	void align() {
		bits = (bits + 7) & ~7;
	}
	void start(uint8_t code) {
		align();
		put(0x000001, 24);
		put(code, 8);
	}
	void raw(std::initializer_list<uint8_t> list) {
		for (uint8_t b : list) {
			put(b, 8);
		}
	}
};

vdx_input_t *ring_of(std::initializer_list<uint8_t> list) {
	return vdx_ref_ring(vdx_bytes_t(list));
}

TEST_F(VdxUnitTest, BitReaderReadsMostSignificantFirst) {
	vdx_input_t *in = ring_of({0xAB, 0xCD});
	EXPECT_EQ(vdx_input_read_bits(in, 12), 0xABC);
	EXPECT_EQ(in->bit_index, 12u);
	// Past the end: zero and no move
	EXPECT_EQ(vdx_input_read_bits(in, 8), 0);
	EXPECT_EQ(in->bit_index, 12u);
	EXPECT_TRUE(in->has_ended);
	EXPECT_EQ(vdx_input_read_bits(in, 4), 0xD);
}

TEST_F(VdxUnitTest, LastBitReadsAfterEndSignal) {
	vdx_input_t *in = vdx_input_ring(64);
	uint8_t byte = 0x01;
	vdx_input_write(in, &byte, 1);
	vdx_input_signal_end(in);
	EXPECT_EQ(vdx_input_read_bits(in, 7), 0);
	EXPECT_FALSE(in->has_ended);
	EXPECT_EQ(vdx_input_read_bits(in, 1), 1);
	EXPECT_FALSE(in->has_ended);
	EXPECT_EQ(vdx_input_read_bits(in, 1), 0);
	EXPECT_TRUE(in->has_ended);
}

TEST_F(VdxUnitTest, StartCodes) {
	EXPECT_EQ(vdx_input_next_start_code(ring_of({0x00, 0x00, 0x01, 0xB3, 0x12})), 0xB3);
	vdx_input_t *in = ring_of({0x00, 0x00, 0x01, 0xB3, 0x12});
	vdx_input_next_start_code(in);
	EXPECT_EQ(in->bit_index, 32u);
	// Exactly the four bytes at the end: not enough to be sure
	EXPECT_EQ(vdx_input_next_start_code(ring_of({0x00, 0x00, 0x01, 0xB3})), -1);
	// A prefix four bits off the byte grid is no start code; the aligned
	// one after it is found
	EXPECT_EQ(vdx_input_next_start_code(ring_of({0x00, 0x00, 0x00, 0x1B, 0x30, 0x00, 0x00, 0x01, 0xB8, 0x00})), 0xB8);
	// From inside a byte the search starts at the next boundary
	in = ring_of({0x00, 0x00, 0x01, 0xB3, 0x00, 0x00, 0x01, 0xB5, 0x00});
	in->bit_index = 1;
	EXPECT_EQ(vdx_input_next_start_code(in), 0xB5);
	in = ring_of({0x12, 0x00, 0x00, 0x01, 0xB2, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00});
	EXPECT_EQ(vdx_input_find_start_code(in, 0x00), 0x00);
	EXPECT_EQ(vdx_input_find_start_code(in, 0x00), -1);
}

TEST_F(VdxUnitTest, WriteAbortsOnlyWhenUnreadBytesLeaveNoRoom) {
	vdx_bytes_t data(1356, 0x55), more(1000, 0xAA);
	vdx_input_t *in = vdx_input_ring(2000);
	vdx_input_write(in, data.data(), (uint32_t)data.size());
	EXPECT_EXIT(vdx_input_write(in, more.data(), (uint32_t)more.size()), testing::ExitedWithCode(1),
		"vdx_mpeg needed to realloc. Not implemented. Maybe increase VDX_BUFFER_DEFAULT_SIZE");
	in->bit_index = 1000 * 8;
	EXPECT_EQ(vdx_input_write(in, more.data(), (uint32_t)more.size()), 1000u);
	EXPECT_EQ(in->length, 1356u);
	EXPECT_EQ(in->bit_index, 0u);
	EXPECT_EQ(vdx_input_read_bits(in, 8), 0x55);
}

// During a look-ahead the load appends data; the remembered position must
// still point at the same byte afterwards.
void look_ahead_load(vdx_input_t *in, void *user) {
	int *loads = (int *)user;
	if ((*loads)++ == 0) {
		uint8_t tail[] = {0x00, 0x00, 0x01, 0x00, 0x99, 0x99};
		vdx_input_write(in, tail, sizeof(tail));
	} else {
		vdx_input_signal_end(in);
	}
}

TEST_F(VdxUnitTest, LookAheadKeepsItsPositionWhileDataArrives) {
	vdx_input_t *in = vdx_input_ring(256);
	vdx_bytes_t head(100, 0x11);
	head[60] = 0x42;
	vdx_input_write(in, head.data(), (uint32_t)head.size());
	int loads = 0;
	in->load = look_ahead_load;
	in->load_user = &loads;
	in->bit_index = 60 * 8;
	EXPECT_EQ(vdx_input_has_start_code(in, 0x00), 0x00);
	EXPECT_EQ(in->bit_index, 60u * 8);
	EXPECT_EQ(in->discard_read_bytes, 1);
	EXPECT_EQ(vdx_input_read_bits(in, 8), 0x42);
}

// The tree's own walk, one bit at a time from the most significant bit of
// `bits`: the value of the code, and its length in `*used`.
uint16_t tree_walk(const vdx_vlc_t *tree, uint64_t bits, uint32_t *used) {
	int32_t index = 0;
	*used = 0;
	for (;;) {
		const vdx_vlc_t &e = tree[index + (int32_t)((bits >> (63 - *used)) & 1)];
		(*used)++;
		if (e.next <= 0) {
			return (uint16_t)e.value;
		}
		index = e.next;
	}
}

// A table lookup takes as many bits, and reads the same value, as the walk
// down its tree: for every pattern of the first 17 bits (every code, the
// unused patterns too, whose walk ends early), at every bit offset.
TEST_F(VdxUnitTest, CodeLookupsReadWhatTheTreesRead) {
	struct {
		const char *name;
		const vdx_vlc_lookup_t *lookup;
		const vdx_vlc_t *tree;
	} tables[] = {
		{"address increment", &vdx_lookup_address_increment, vdx_vlc_address_increment},
		{"I macroblock type", &vdx_lookup_macroblock_type_i, vdx_vlc_macroblock_type_i},
		{"P macroblock type", &vdx_lookup_macroblock_type_p, vdx_vlc_macroblock_type_p},
		{"B macroblock type", &vdx_lookup_macroblock_type_b, vdx_vlc_macroblock_type_b},
		{"coded block pattern", &vdx_lookup_coded_block_pattern, vdx_vlc_coded_block_pattern},
		{"motion", &vdx_lookup_motion, vdx_vlc_motion},
		{"luma DC size", &vdx_lookup_dc_size_luma, vdx_vlc_dc_size_luma},
		{"chroma DC size", &vdx_lookup_dc_size_chroma, vdx_vlc_dc_size_chroma},
		{"coefficient", &vdx_lookup_coefficient, vdx_vlc_coefficient},
	};
	vdx_input_t *in = vdx_input_ring(64);
	uint8_t bytes[16] = {};
	vdx_input_write(in, bytes, sizeof(bytes));
	for (const auto &t : tables) {
		EXPECT_EQ(t.lookup->tree, t.tree) << t.name;
		int mismatches = 0;
		for (uint32_t offset : {0u, 3u, 7u}) {
			for (uint64_t prefix = 0; prefix < (1u << 17); prefix++) {
				// The pattern, then bits that must not change the code read
				uint64_t bits = (prefix << 47) | (0x5a5a5a5a5a5aull & ((1ull << 47) - 1));
				memset(in->bytes, 0xff, 16);
				uint64_t at_offset = bits >> offset;
				for (int i = 0; i < 8; i++) {
					in->bytes[i] = (uint8_t)(at_offset >> (56 - 8 * i));
				}
				in->bytes[0] |= (uint8_t)(0xff00 >> offset);
				in->bit_index = offset;
				uint32_t used = 0;
				uint16_t expected = tree_walk(t.tree, bits, &used);
				uint16_t value = vdx_input_read_code(in, t.lookup);
				if ((value != expected || in->bit_index != offset + used) && mismatches++ < 5) {
					ADD_FAILURE() << t.name << ": pattern 0x" << std::hex << prefix << " at offset " << std::dec << offset
						<< " reads " << value << " after " << in->bit_index - offset << " bits, the tree "
						<< expected << " after " << used;
				}
			}
		}
	}
	// Under 32 bits left, the code is read bit by bit and missing bits count
	// as zero, without moving past the end: the last five bits of a byte
	// begin a longer coefficient code
	in = ring_of({0xe0, 0x00, 0x01});
	in->bit_index = 19;
	uint32_t used = 0;
	EXPECT_EQ(vdx_input_read_code(in, &vdx_lookup_coefficient), tree_walk(vdx_vlc_coefficient, 0x1ull << 59, &used));
	EXPECT_GT(used, 5u);
	EXPECT_EQ(in->bit_index, 24u);
}

// A pack, a system header announcing one audio and one video stream.
void put_headers(BitWriter &w) {
	w.start(VDX_START_PACK);
	w.raw({0x21, 0x00, 0x01, 0x00, 0x01, 0x80, 0x00, 0x01});
	w.start(VDX_START_SYSTEM);
	w.raw({0x00, 0x09, 0x80, 0x00, 0x01, 0x04, 0xE1, 0xFF, 0xE0, 0xE0, 0x2E});
}

std::vector<std::pair<int, vdx_bytes_t>> demux_all(const vdx_bytes_t &file_bytes) {
	std::string path = vdx_ref_temp_dir("vdx_demux") + "stream.mpeg";
	bytes_write_file(path, file_bytes);
	FILE *f = fopen(path.c_str(), "rb");
	vdx_demuxer_t *demuxer = vdx_demuxer_create(vdx_input_from_file(f));
	std::vector<std::pair<int, vdx_bytes_t>> packets;
	for (int i = 0; i < 100; i++) {
		vdx_stream_packet_t *p = vdx_demuxer_next_packet(demuxer);
		if (p) {
			packets.push_back({p->type, vdx_bytes_t(p->data, p->data + p->length)});
		} else if (vdx_demuxer_has_ended(demuxer)) {
			break;
		}
	}
	fclose(f);
	return packets;
}

TEST_F(VdxUnitTest, PacketHeaderForms) {
	BitWriter w;
	w.raw({0x47, 0x11, 0x00, 0x00, 0x00}); // bytes before the first pack
	put_headers(w);
	// Stuffing, STD buffer fields, both time stamps: length - 3 - 2 - 10
	w.start(VDX_PACKET_VIDEO_1);
	w.raw({0x00, 3 + 2 + 10 + 4, 0xFF, 0xFF, 0xFF, 0x60, 0x20, 0x31, 0x00, 0x01, 0x00, 0x01, 0x11, 0x00, 0x01, 0x00, 0x01});
	w.raw({0xA1, 0xA2, 0xA3, 0xA4});
	// No time stamps: length - 1
	w.start(VDX_PACKET_AUDIO_1);
	w.raw({0x00, 1 + 3, 0x0F, 0xB1, 0xB2, 0xB3});
	// An unknown audio stream is never handed out
	w.start(0xC3);
	w.raw({0x00, 1 + 2, 0x0F, 0xC1, 0xC2});
	// STD fields and a presentation stamp: length - 2 - 5
	w.start(VDX_PACKET_AUDIO_2);
	w.raw({0x00, 2 + 5 + 2, 0x40, 0x20, 0x21, 0x00, 0x01, 0x00, 0x01, 0xD1, 0xD2});
	w.start(VDX_START_PACK);
	for (int i = 0; i < 24; i++) {
		w.put(0, 8);
	}
	auto packets = demux_all(w.bytes);
	ASSERT_EQ(packets.size(), 3u);
	EXPECT_EQ(packets[0].first, VDX_PACKET_VIDEO_1);
	EXPECT_EQ(packets[0].second, vdx_bytes_t({0xA1, 0xA2, 0xA3, 0xA4}));
	EXPECT_EQ(packets[1].first, VDX_PACKET_AUDIO_1);
	EXPECT_EQ(packets[1].second, vdx_bytes_t({0xB1, 0xB2, 0xB3}));
	EXPECT_EQ(packets[2].first, VDX_PACKET_AUDIO_2);
	EXPECT_EQ(packets[2].second, vdx_bytes_t({0xD1, 0xD2}));
}

TEST_F(VdxUnitTest, MpegTwoPackHeadersAreNeverRead) {
	BitWriter w;
	w.start(VDX_START_PACK);
	w.raw({0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8});
	w.start(VDX_START_SYSTEM);
	w.raw({0x00, 0x09, 0x80, 0x00, 0x01, 0x04, 0xE1, 0xFF, 0xE0, 0xE0, 0x2E});
	w.start(VDX_PACKET_VIDEO_1);
	w.raw({0x00, 0x04, 0x0F, 0x01, 0x02, 0x03});
	for (int i = 0; i < 24; i++) {
		w.put(0, 8);
	}
	EXPECT_TRUE(demux_all(w.bytes).empty());
	std::string path = vdx_ref_temp_dir("vdx_mpeg2") + "mpeg2.mpeg";
	bytes_write_file(path, w.bytes);
	vdx_player_t *player = vdx_open_file(path.c_str());
	ASSERT_TRUE(player);
	EXPECT_FALSE(player->has_decoders);
	// The whole file was searched: a movie that can never play has ended
	EXPECT_TRUE(player->has_ended);
	EXPECT_EQ(vdx_player_width(player), 0);
}

// Headers of a system stream that lists no stream at all: the player sets
// up and then has nothing to feed its callbacks.
TEST_F(VdxUnitTest, MovieWithoutStreamsEndsAtItsFirstDecode) {
	BitWriter w;
	w.start(VDX_START_PACK);
	w.raw({0x21, 0x00, 0x01, 0x00, 0x01, 0x80, 0x00, 0x01});
	w.start(VDX_START_SYSTEM);
	w.raw({0x00, 0x06, 0x80, 0x00, 0x01, 0x00, 0xE0, 0xFF});
	for (int i = 0; i < 24; i++) {
		w.put(0, 8);
	}
	std::string path = vdx_ref_temp_dir("vdx_no_streams") + "no_streams.mpeg";
	bytes_write_file(path, w.bytes);
	vdx_player_t *player = vdx_open_file(path.c_str());
	ASSERT_TRUE(player);
	vdx_player_set_video_callback(player, [](vdx_player_t *, vdx_video_frame_t *, void *) {}, nullptr);
	vdx_player_set_audio_callback(player, [](vdx_player_t *, vdx_audio_block_t *, void *) {}, nullptr);
	EXPECT_TRUE(player->has_decoders);
	EXPECT_FALSE(player->has_ended);
	vdx_decode_seconds(player, 0.04);
	EXPECT_TRUE(player->has_ended);
}

// MPEG-1 layer II frame header: bit-rate code, sample-rate index, mode;
// no padding, mode extension 0.
void put_audio_header(BitWriter &w, int crc, int bitrate_code, int rate_index, int mode) {
	w.put(0xFFF, 12);
	w.put(1, 1);
	w.put(2, 2);
	w.put(crc ? 0 : 1, 1);
	w.put(bitrate_code, 4);
	w.put(rate_index, 2);
	w.put(0, 2);
	w.put(mode, 2);
	w.put(0, 6);
}

// A 44.1 kHz stereo layer II stream of silent frames at 128 kbit/s.
vdx_bytes_t silent_frames(int count, int crc, int rate_index, int mode) {
	BitWriter w;
	for (int f = 0; f < count; f++) {
		size_t start = w.bytes.size();
		put_audio_header(w, crc, 8, rate_index, mode);
		if (crc) {
			w.put(0, 16);
		}
		size_t size = 144000 * 128 / (rate_index == 0 ? 44100 : 48000);
		while (w.bytes.size() < start + size) {
			w.put(0, 8);
		}
	}
	return w.bytes;
}

// Video packets of filler after the sequence header, then the first audio
// packet: looking for audio piles the video up in its input, and what does
// not fit is dropped instead of ending the program.
TEST_F(VdxUnitTest, LooselyInterleavedMovieDropsWhatDoesNotFit) {
	BitWriter w;
	put_headers(w);
	BitWriter video;
	video.start(VDX_START_SEQUENCE);
	video.raw({0x02, 0x00, 0x20, 0x13, 0xFF, 0xFF, 0xE0, 0x18});
	for (int i = 0; i < 200; i++) {
		video.put(0, 8);
	}
	auto put_packet = [&w](int type, const vdx_bytes_t &payload) {
		w.start((uint8_t)type);
		w.put((uint32_t)payload.size() + 1, 16);
		w.put(0x0F, 8);
		for (uint8_t b : payload) {
			w.put(b, 8);
		}
	};
	put_packet(VDX_PACKET_VIDEO_1, video.bytes);
	for (int i = 0; i < 80; i++) {
		put_packet(VDX_PACKET_VIDEO_1, vdx_bytes_t(4000, 0x55));
	}
	put_packet(VDX_PACKET_AUDIO_1, silent_frames(1, 0, 0, 0));
	for (int i = 0; i < 24; i++) {
		w.put(0, 8);
	}
	std::string path = vdx_ref_temp_dir("vdx_loose") + "loose.mpeg";
	bytes_write_file(path, w.bytes);
	vdx_player_t *player = vdx_open_file(path.c_str());
	ASSERT_TRUE(player);
	EXPECT_EQ(vdx_player_width(player), 32);
	EXPECT_LE(player->video_input->length, VDX_BUFFER_DEFAULT_SIZE);
	int blocks = 0;
	vdx_player_set_video_callback(player, [](vdx_player_t *, vdx_video_frame_t *, void *) {}, nullptr);
	vdx_player_set_audio_callback(player, [](vdx_player_t *, vdx_audio_block_t *, void *user) { (*(int *)user)++; }, &blocks);
	for (int i = 0; i < 100 && !player->has_ended; i++) {
		vdx_decode_seconds(player, 0.1);
	}
	EXPECT_TRUE(player->has_ended);
	EXPECT_EQ(blocks, 1);
}

// Hand-made video: 32 x 32 pixels, an I picture of flat blocks, then
// pictures chosen by the caller.
const char *const DC_LUMA_CODES[9] = {"100", "00", "01", "101", "110", "1110", "11110", "111110", "1111110"};

void put_dc(BitWriter &w, int diff) {
	int size = 0;
	while ((diff < 0 ? -diff : diff) >> size) {
		size++;
	}
	w.code(DC_LUMA_CODES[size]);
	if (size) {
		w.put(diff >= 0 ? diff : diff + (1 << size) - 1, size);
	}
}

// Sequence header at 25 pictures a second with the default matrices.
void put_sequence(BitWriter &w, int width, int height) {
	w.start(VDX_START_SEQUENCE);
	w.put(width, 12);
	w.put(height, 12);
	w.put(1, 4);
	w.put(3, 4);
	w.put(0x3FFFF, 18);
	w.put(1, 1);
	w.put(20, 10);
	w.put(0, 3);
}

// Picture header (forward f_code 1 for P) and the first slice's header.
void put_picture_and_slice(BitWriter &w, int number, int type, int full_pel) {
	w.start(VDX_START_PICTURE);
	w.put(number, 10);
	w.put(type, 3);
	w.put(0xFFFF, 16);
	if (type == 2) {
		w.put(full_pel, 1);
		w.put(1, 3);
	}
	w.put(0, 1);
	w.start(1);
	w.put(8, 5);
	w.put(0, 1);
}

void put_sequence_and_intra(BitWriter &w) {
	put_sequence(w, 32, 32);
	put_picture_and_slice(w, 0, 1, 0);
	int predictor = 128;
	for (int mb = 0; mb < 4; mb++) {
		w.code("1"); // address increment
		w.code("1"); // intra
		for (int b = 0; b < 4; b++) {
			int dc = 40 + mb * 40 + b * 9;
			put_dc(w, dc - predictor);
			predictor = dc;
			w.code("10");
		}
		for (int b = 0; b < 2; b++) {
			w.code("00"); // chroma DC size 0
			w.code("10");
		}
	}
}

const char *const MOTION_CODES[17] = {"1", "01", "001", "0001", "000011", "0000101", "0000100", "0000011",
	"000001011", "000001010", "000001001", "0000010001", "0000010000", "0000001111", "0000001110",
	"0000001101", "0000001100"};

void put_motion(BitWriter &w, int code) {
	w.code(MOTION_CODES[code < 0 ? -code : code]);
	if (code) {
		w.put(code < 0, 1);
	}
}

void put_end(BitWriter &w) {
	w.start(0xB7);
	for (int i = 0; i < 160; i++) {
		w.put(0, 8);
	}
}

// Ends a hand-made stream, writes it to a file and decodes it both with
// the player's decoder and with ffmpeg.
void decode_both(BitWriter &w, const char *name, int width, int height, vdx_ref_video_t *ours,
	std::vector<vdx_bytes_t> *ref) {
	put_end(w);
	std::string path = vdx_ref_temp_dir(name) + "stream.m1v";
	bytes_write_file(path, w.bytes);
	*ours = vdx_ref_decode_video_es(path);
	*ref = vdx_ref_ffmpeg_video(path, width, height);
}

TEST_F(VdxUnitTest, FullSampleVectorsMatchFfmpeg) {
	BitWriter w;
	put_sequence_and_intra(w);
	put_picture_and_slice(w, 1, 2, 1); // full_pel_forward
	// Vectors (8, 8), (-8, 8), (8, -8), (-8, -8) in whole samples, coded
	// as differences with wrap-around
	const int deltas[4][2] = {{8, 8}, {-16, 0}, {16, -16}, {-16, 0}};
	for (int mb = 0; mb < 4; mb++) {
		w.code("1");
		w.code("001"); // forward motion, no coefficients
		put_motion(w, deltas[mb][0]);
		put_motion(w, deltas[mb][1]);
	}
	vdx_ref_video_t ours;
	std::vector<vdx_bytes_t> ref;
	decode_both(w, "vdx_fullpel", 32, 32, &ours, &ref);
	ASSERT_EQ(ours.pictures.size(), 2u);
	ASSERT_EQ(ref.size(), 2u);
	EXPECT_EQ(ours.pictures[0], ref[0]);
	EXPECT_EQ(ours.pictures[1], ref[1]);
	// Macroblock 0 moved by 8 whole samples takes the centre of the picture
	EXPECT_EQ(ours.pictures[1][0], ours.pictures[0][8 * 32 + 8]);
	EXPECT_NE(ours.pictures[1][0], ours.pictures[0][0]);
}

// The stream ends right behind the last macroblock, as every stream made
// without an end code does: its few bits still decode, the missing ones
// count as zero padding.
TEST_F(VdxUnitTest, LastMacroblockOfAStreamWithoutEndCodeIsDecoded) {
	BitWriter w;
	put_sequence_and_intra(w);
	put_picture_and_slice(w, 1, 2, 1);
	const int deltas[4][2] = {{8, 8}, {-16, 0}, {16, -16}, {-16, 0}};
	for (int mb = 0; mb < 4; mb++) {
		w.code("1");
		w.code("001");
		put_motion(w, deltas[mb][0]);
		put_motion(w, deltas[mb][1]);
	}
	std::string path = vdx_ref_temp_dir("vdx_no_end_code") + "stream.m1v";
	bytes_write_file(path, w.bytes);
	vdx_ref_video_t ours = vdx_ref_decode_video_es(path);
	std::vector<vdx_bytes_t> ref = vdx_ref_ffmpeg_video(path, 32, 32);
	ASSERT_EQ(ours.pictures.size(), 2u);
	ASSERT_EQ(ref.size(), 2u);
	EXPECT_EQ(ours.pictures[1], ref[1]);
	// Macroblock 3 moved by (-8, -8) shows the centre of the first picture
	EXPECT_EQ(ours.pictures[1][16 * 32 + 16], ours.pictures[0][8 * 32 + 8]);
}

// Sound of a kind the decoder cannot read (layer I frames) beside a
// picture stream: the sound is given up and its packets are dropped, the
// pictures play to the end.
TEST_F(VdxUnitTest, UnreadableSoundIsDroppedAndThePicturesPlay) {
	BitWriter video;
	put_sequence_and_intra(video);
	for (int picture = 1; picture < 25; picture++) {
		put_picture_and_slice(video, picture, 1, 0);
		for (int mb = 0; mb < 4; mb++) {
			video.code("1");
			video.code("1");
			for (int b = 0; b < 4; b++) {
				put_dc(video, b == 0 && mb == 0 ? picture : 0);
				video.code("10");
			}
			for (int b = 0; b < 2; b++) {
				video.code("00");
				video.code("10");
			}
		}
	}
	video.align();
	BitWriter audio;
	for (int frame = 0; frame < 400; frame++) {
		audio.raw({0xFF, 0xFF, 0x90, 0x00}); // MPEG-1 layer I, 128 kbit/s, 44.1 kHz
		for (int i = 4; i < 416; i++) {
			audio.put((uint32_t)(frame * 7 + i * 13) & 0xff, 8);
		}
	}
	BitWriter w;
	put_headers(w);
	auto put_packet = [&w](int type, const uint8_t *payload, size_t size) {
		w.start((uint8_t)type);
		w.put((uint32_t)size + 1, 16);
		w.put(0x0F, 8);
		for (size_t i = 0; i < size; i++) {
			w.put(payload[i], 8);
		}
	};
	size_t video_at = 0, audio_at = 0;
	while (video_at < video.bytes.size() || audio_at < audio.bytes.size()) {
		size_t v = std::min<size_t>(40, video.bytes.size() - video_at);
		if (v) {
			put_packet(VDX_PACKET_VIDEO_1, video.bytes.data() + video_at, v);
			video_at += v;
		}
		size_t a = std::min<size_t>(2000, audio.bytes.size() - audio_at);
		if (a) {
			put_packet(VDX_PACKET_AUDIO_1, audio.bytes.data() + audio_at, a);
			audio_at += a;
		}
	}
	for (int i = 0; i < 24; i++) {
		w.put(0, 8);
	}
	std::string path = vdx_ref_temp_dir("vdx_layer1") + "layer1.mpeg";
	bytes_write_file(path, w.bytes);
	vdx_player_t *player = vdx_open_file(path.c_str());
	ASSERT_TRUE(player);
	int counts[2] = {0, 0};
	vdx_player_set_video_callback(player, [](vdx_player_t *, vdx_video_frame_t *, void *user) { ((int *)user)[0]++; }, counts);
	vdx_player_set_audio_callback(player, [](vdx_player_t *, vdx_audio_block_t *, void *user) { ((int *)user)[1]++; }, counts);
	for (int i = 0; i < 1000 && !player->has_ended; i++) {
		vdx_decode_seconds(player, 1.0 / 60.0);
		EXPECT_LE(player->audio_input->length, (uint32_t)VDX_AUDIO_SEARCH_MAX + 4096);
	}
	EXPECT_TRUE(player->has_ended);
	EXPECT_EQ(counts[0], 25);
	EXPECT_EQ(counts[1], 0);
	EXPECT_TRUE(player->audio_decoder->has_refused);
}

TEST_F(VdxUnitTest, HalfSampleVectorMayNotReadPastThePlane) {
	BitWriter w;
	put_sequence_and_intra(w);
	put_picture_and_slice(w, 1, 2, 0);
	// Macroblock 1 (the right one of the top row) moves half a sample right:
	// its right neighbours would lie beyond the plane's edge
	const int deltas[4][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 0}};
	for (int mb = 0; mb < 4; mb++) {
		w.code("1");
		w.code("001");
		put_motion(w, deltas[mb][0]);
		put_motion(w, deltas[mb][1]);
	}
	put_end(w);
	vdx_video_decoder_t *d = vdx_video_create(vdx_ref_ring(w.bytes));
	std::vector<vdx_bytes_t> out;
	while (vdx_video_frame_t *frame = vdx_video_decode_frame(d)) {
		out.push_back(vdx_ref_yuv420p(frame));
	}
	ASSERT_EQ(out.size(), 2u);
	for (int y = 0; y < 16; y++) {
		for (int x = 0; x < 16; x++) {
			EXPECT_EQ(out[1][y * 32 + x], out[0][y * 32 + x]);   // copied
			EXPECT_EQ(out[1][y * 32 + 16 + x], 0) << x << "," << y; // left alone
		}
	}
	// Chroma moves by 1 / 2 = 0 and is copied
	EXPECT_EQ(out[1][32 * 32 + 8], 128);
}

TEST_F(VdxUnitTest, DPicturesAreNotDecoded) {
	BitWriter w;
	put_sequence_and_intra(w);
	put_picture_and_slice(w, 1, 4, 0);
	for (int mb = 0; mb < 4; mb++) {
		w.code("1");
		w.code("1");
		put_dc(w, 0);
		w.code("1");
	}
	put_end(w);
	vdx_video_decoder_t *d = vdx_video_create(vdx_ref_ring(w.bytes));
	std::vector<vdx_bytes_t> out;
	while (vdx_video_frame_t *frame = vdx_video_decode_frame(d)) {
		out.push_back(vdx_ref_yuv420p(frame));
	}
	// The D picture repeats the older reference; at the end the I picture
	ASSERT_EQ(out.size(), 2u);
	EXPECT_EQ(d->picture_type, 4);
	EXPECT_EQ(out[1][0], 40);
}

// One I picture of one macroblock; block 0 is abandoned by a run past the
// end when `abandon` is set, block 2 carries one AC coefficient.
vdx_bytes_t abandoned_block_stream(bool abandon) {
	BitWriter w;
	put_sequence(w, 16, 16);
	put_picture_and_slice(w, 0, 1, 0);
	w.code("1");
	w.code("1");
	w.code("100"); // block 0: DC 128
	if (abandon) {
		w.code("110");         // (0, 1) at position 1
		w.code("000001");      // escape: run 63 leaves the block
		w.put(63, 6);
		w.put(1, 8);
	} else {
		w.code("10");
	}
	w.code("100");
	w.code("10");
	w.code("100");
	w.code("0110"); // (1, 1): position 2, away from block 0's stale one
	w.code("10");
	w.code("100");
	w.code("10");
	for (int b = 0; b < 2; b++) {
		w.code("00");
		w.code("10");
	}
	put_end(w);
	return w.bytes;
}

TEST_F(VdxUnitTest, AbandonedBlockLeavesNoCoefficientsBehind) {
	vdx_bytes_t pictures[2];
	for (int abandon = 0; abandon < 2; abandon++) {
		vdx_video_decoder_t *d = vdx_video_create(vdx_ref_ring(abandoned_block_stream(abandon)));
		vdx_video_frame_t *frame = vdx_video_decode_frame(d);
		ASSERT_TRUE(frame);
		pictures[abandon] = vdx_ref_yuv420p(frame);
		for (int i = 0; i < 64; i++) {
			EXPECT_EQ(d->block[i], 0);
		}
	}
	// Block 2 (rows 8 to 15, columns 0 to 7) comes out the same either way,
	// and the abandoned block 0 wrote nothing
	for (int y = 8; y < 16; y++) {
		for (int x = 0; x < 8; x++) {
			EXPECT_EQ(pictures[1][y * 16 + x], pictures[0][y * 16 + x]) << x << "," << y;
		}
	}
	EXPECT_EQ(pictures[0][0], 128);
	EXPECT_EQ(pictures[1][0], 0);
	EXPECT_NE(pictures[0][8 * 16], pictures[0][15 * 16 + 7]);
}

// A 32 x 16 picture whose second slice holds only the last macroblock,
// the way encoders that start slices mid-row may write it.
TEST_F(VdxUnitTest, FinalSliceOfOneMacroblockIsDecoded) {
	BitWriter w;
	put_sequence(w, 32, 16);
	put_picture_and_slice(w, 0, 1, 0);
	const int dcs[2] = {40, 200};
	for (int mb = 0; mb < 2; mb++) {
		if (mb == 1) {
			w.start(1);
			w.put(8, 5);
			w.put(0, 1);
			w.code("011"); // address increment 2: the slice starts at macroblock 1
		} else {
			w.code("1");
		}
		w.code("1"); // intra
		int predictor = 128;
		for (int b = 0; b < 4; b++) {
			put_dc(w, dcs[mb] - predictor);
			predictor = dcs[mb];
			w.code("10");
		}
		for (int b = 0; b < 2; b++) {
			w.code("00");
			w.code("10");
		}
	}
	vdx_ref_video_t ours;
	std::vector<vdx_bytes_t> ref;
	decode_both(w, "vdx_last_slice", 32, 16, &ours, &ref);
	ASSERT_EQ(ours.pictures.size(), 1u);
	ASSERT_EQ(ref.size(), 1u);
	EXPECT_EQ(ours.pictures[0][0], 40);
	EXPECT_EQ(ours.pictures[0][16], 200);
	EXPECT_EQ(ours.pictures[0], ref[0]);
}

// Every code of a decoding tree with its symbol. Leaves that no code reaches
// read 0; `zero_symbol_max` is the length up to which a 0 is a real symbol.
typedef std::vector<std::pair<std::string, uint16_t>> vlc_codes_t;

void collect_codes(const vdx_vlc_t *table, int index, const std::string &prefix, size_t zero_symbol_max,
	vlc_codes_t *out) {
	for (int bit = 0; bit < 2; bit++) {
		const vdx_vlc_t &e = table[index + bit];
		std::string code = prefix + (bit ? "1" : "0");
		if (e.next > 0) {
			collect_codes(table, e.next, code, zero_symbol_max, out);
		} else if (e.value != 0 || code.size() <= zero_symbol_max) {
			out->push_back({code, (uint16_t)e.value});
		}
	}
}

vlc_codes_t codes_of(const vdx_vlc_t *table, size_t zero_symbol_max = 0) {
	vlc_codes_t out;
	collect_codes(table, 0, "", zero_symbol_max, &out);
	return out;
}

// The coefficient table (codes after a block's first coefficient, with
// their sign) holds every code and sign that fits its bits at every filling
// of the bits after them, "10" as the end of the block and "11" as run 0,
// level 1; escapes, longer codes and unused patterns are left to the tree.
TEST_F(VdxUnitTest, CoefficientTableHoldsEveryCodeThatFits) {
	const uint32_t bits = VDX_COEFFICIENT_BITS;
	std::vector<bool> covered(1u << bits, false);
	// Each pattern (a code and its sign) with what it must read
	auto check = [&](const std::string &pattern, int run, int level) {
		uint32_t prefix = 0;
		for (size_t i = 0; i < pattern.size() && i < bits; i++) {
			prefix |= (uint32_t)(pattern[i] == '1') << (bits - 1 - i);
		}
		uint32_t free_bits = pattern.size() < bits ? bits - (uint32_t)pattern.size() : 0;
		for (uint32_t rest = 0; rest < (1u << free_bits); rest++) {
			uint32_t p = prefix | rest;
			const vdx_coefficient_entry_t &e = vdx_coefficient_next[p];
			covered[p] = true;
			if (pattern.size() > bits || run < 0) {
				EXPECT_EQ(e.length, 0) << pattern;
			} else {
				EXPECT_EQ(e.length, pattern.size()) << pattern;
				EXPECT_EQ(e.run, run) << pattern;
				if (run != VDX_COEFFICIENT_END) {
					EXPECT_EQ(e.level, level) << pattern;
				}
			}
		}
	};
	for (const auto &[code, value] : codes_of(vdx_vlc_coefficient)) {
		if (value == 0xffff) {
			check(code, -1, 0);
		} else if (value == 1) {
			check(code + "0", VDX_COEFFICIENT_END, 0);
			check(code + "10", 0, 1);
			check(code + "11", 0, -1);
		} else {
			check(code + "0", value >> 8, value & 0xff);
			check(code + "1", value >> 8, -(value & 0xff));
		}
	}
	for (uint32_t p = 0; p < (1u << bits); p++) {
		if (!covered[p]) {
			EXPECT_EQ(vdx_coefficient_next[p].length, 0) << "unused pattern " << p;
		}
	}
}

// Writes the streams of the code-table test: it keeps the DC predictors and
// steps through the tables' codes one use at a time.
struct CodeStreamWriter {
	BitWriter w;
	vlc_codes_t coefficient = codes_of(vdx_vlc_coefficient);
	vlc_codes_t pattern = codes_of(vdx_vlc_coded_block_pattern);
	vlc_codes_t motion = codes_of(vdx_vlc_motion, 1);
	vlc_codes_t dc_luma = codes_of(vdx_vlc_dc_size_luma, 3);
	vlc_codes_t dc_chroma = codes_of(vdx_vlc_dc_size_chroma, 2);
	size_t next_coefficient = 0, next_pattern = 0, next_motion = 0, next_dc[3] = {};
	int predictor[3] = {128, 128, 128};
	std::set<std::string> used[5];

	void put_code(int table, const std::string &code) {
		used[table].insert(code);
		w.code(code.c_str());
	}

	void reset_dc() { predictor[0] = predictor[1] = predictor[2] = 128; }

	// DC values whose differences need every DC size from 0 to 8
	void put_intra_dc(int plane) {
		static const int targets[16] = {128, 128, 129, 128, 130, 127, 131, 123, 139, 107, 171, 43, 200, 60, 230, 20};
		int diff = targets[next_dc[plane]++ % 16] - predictor[plane];
		predictor[plane] += diff;
		int size = 0;
		while ((diff < 0 ? -diff : diff) >> size) {
			size++;
		}
		const vlc_codes_t &sizes = plane ? dc_chroma : dc_luma;
		for (const auto &c : sizes) {
			if (c.second == size) {
				put_code(plane ? 4 : 3, c.first);
			}
		}
		if (size) {
			w.put(diff >= 0 ? diff : diff + (1 << size) - 1, size);
		}
	}

	// One coefficient code (an escape with the level given) and the end of
	// the block; `first` is the first coefficient of a non-intra block.
	void put_coefficient(const std::pair<std::string, uint16_t> &c, bool first, int sign, int escape_level) {
		if (c.second == 0xffff) {
			put_code(0, c.first);
			w.put(5 + next_coefficient % 40, 6);
			int level = sign ? -escape_level : escape_level;
			if (level >= 128) {
				w.put(0, 8);
				w.put(level, 8);
			} else if (level <= -128) {
				w.put(128, 8);
				w.put(level + 256, 8);
			} else {
				w.put(level & 0xff, 8);
			}
		} else {
			put_code(0, c.first);
			if (c.second == 1 && !first) {
				w.code("1");
			}
			w.put(sign, 1);
		}
		w.code("10");
	}

	static int level_of(const std::pair<std::string, uint16_t> &c, int escape_level) {
		return c.second == 0xffff ? escape_level : c.second & 0xff;
	}

	void put_picture(int number, int type) {
		w.start(VDX_START_PICTURE);
		w.put(number, 10);
		w.put(type, 3);
		w.put(0xFFFF, 16);
		if (type >= 2) {
			w.put(0, 1);
			w.put(1, 3);
		}
		if (type == 3) {
			w.put(0, 1);
			w.put(1, 3);
		}
		w.put(0, 1);
	}

	void put_slice(int row, int quant) {
		w.start((uint8_t)row);
		w.put(quant, 5);
		w.put(0, 1);
		reset_dc();
	}

	void put_motion_code() {
		put_code(2, motion[next_motion++ % motion.size()].first);
	}

	// Non-intra blocks of the next coded pattern, each with the next
	// coefficient code that fits the quantiser 16 unclamped.
	void put_coded_blocks() {
		const auto &p = pattern[next_pattern++ % pattern.size()];
		put_code(1, p.first);
		for (int b = 0; b < 6; b++) {
			if (p.second & (0x20 >> b)) {
				std::pair<std::string, uint16_t> c;
				do {
					c = coefficient[next_coefficient++ % coefficient.size()];
				} while (c.second == 0xffff || (c.second & 0xff) > 30);
				put_coefficient(c, true, b & 1, 0);
			}
		}
	}
	// The rest of a macroblock of the given type bits (as the decoder keeps
	// them): quantiser, DC-only intra blocks, vectors of zero to two
	// directions, and coded blocks.
	void put_macroblock(int bits, int quant) {
		if (bits & 0x10) {
			w.put(quant, 5);
		}
		if (bits & 0x01) {
			for (int b = 0; b < 6; b++) {
				put_intra_dc(b < 4 ? 0 : b - 3);
				w.code("10");
			}
			return;
		}
		reset_dc();
		for (int direction = 0x08; direction >= 0x04; direction >>= 1) {
			if (bits & direction) {
				put_motion_code();
				put_motion_code();
			}
		}
		if (bits & 0x02) {
			put_coded_blocks();
		}
	}
};

TEST_F(VdxUnitTest, EveryCodeOfTheTablesMatchesFfmpeg) {
	CodeStreamWriter s;
	ASSERT_EQ(s.coefficient.size(), 112u);
	ASSERT_EQ(s.pattern.size(), 63u);
	ASSERT_EQ(s.motion.size(), 33u);
	ASSERT_EQ(codes_of(vdx_vlc_address_increment).size(), 35u);
	const int mb_width = 40, mb_height = 6, mb_count = 240;
	put_sequence(s.w, mb_width * 16, mb_height * 16);

	// I picture: one coefficient code per macroblock, both signs, with a
	// quantiser that keeps it unclamped
	s.put_picture(0, 1);
	s.put_slice(1, 8);
	for (int mb = 0; mb < mb_count; mb++) {
		const auto &c = s.coefficient[mb % s.coefficient.size()];
		int escape_level = 20 + (mb * 37) % 121;
		int level = CodeStreamWriter::level_of(c, escape_level);
		int quant = std::min(31, std::max(1, 144 / level));
		s.w.code("1");
		s.w.code("01"); // intra with a quantiser
		s.w.put(quant, 5);
		for (int b = 0; b < 6; b++) {
			s.put_intra_dc(b < 4 ? 0 : b - 3);
			if (b < 4) {
				s.put_coefficient(c, false, b & 1, escape_level);
			} else {
				s.w.code("10");
			}
		}
	}

	// P picture: every macroblock type, coded pattern and motion code;
	// vectors only away from the picture's edges
	static const char *const p_types[7] = {"1", "01", "001", "00011", "00010", "00001", "000001"};
	static const int p_bits[7] = {0x0A, 0x02, 0x08, 0x01, 0x1A, 0x12, 0x11};
	s.put_picture(1, 2);
	s.put_slice(1, 16);
	for (int mb = 0; mb < mb_count; mb++) {
		int row = mb / mb_width, col = mb % mb_width;
		bool inner = row > 0 && row < mb_height - 1 && col > 0 && col < mb_width - 1;
		int t = inner ? mb % 7 : 1;
		s.w.code("1");
		s.w.code(p_types[t]);
		s.put_macroblock(p_bits[t], 8 + mb % 20);
	}

	// P pictures of intra macroblocks placed by every address increment,
	// escapes and stuffing included
	const std::vector<std::vector<const char *>> increments = {
		{"1", "011", "010", "0011", "0010", "00011", "00010", "0000111", "0000110", "00001011", "00001010",
			"00001001", "00001000", "00000111", "00000110", "0000010111", "0000010110", "0000010101",
			"0000010100", "0000010011", "0000010010"},
		{"00000100011", "00000100010", "00000100001", "00000100000", "00000011111", "00000011110",
			"00000011101", "00000011100", "00000011011"},
		{"00000011010", "00000011001", "00000011000", "00000001000" "1", "00000001000" "011",
			"00000001111" "00000001000" "00000001000" "010"},
	};
	// Each picture is covered whole: its first and last macroblocks are coded
	const char *const last_increments[3] = {"0000110", "0010", "0010"};
	for (size_t p = 0; p < increments.size(); p++) {
		s.put_picture(2 + (int)p, 2);
		s.put_slice(1, 8);
		bool first = true;
		std::vector<const char *> list = increments[p];
		if (p > 0) {
			list.insert(list.begin(), "1");
		}
		list.push_back(last_increments[p]);
		for (const char *increment : list) {
			s.w.code(increment);
			if (!first || strcmp(increment, "1") != 0) {
				s.reset_dc();
			}
			first = false;
			s.w.code("00011");
			s.put_macroblock(0x01, 0);
		}
	}

	// B picture: every macroblock type, with skipped macroblocks after
	// motion-compensated ones
	static const char *const b_types[11] = {"10", "11", "010", "011", "0010", "0011", "00011", "00010", "000011",
		"000010", "000001"};
	static const int b_bits[11] = {0x0C, 0x0E, 0x04, 0x06, 0x08, 0x0A, 0x01, 0x1E, 0x1A, 0x16, 0x11};
	s.put_picture(5, 3);
	s.put_slice(1, 16);
	bool previous_motion = false;
	for (int mb = 0; mb < mb_count; mb++) {
		int row = mb / mb_width, col = mb % mb_width;
		bool inner = row > 0 && row < mb_height - 1 && col > 0 && col < mb_width - 1;
		bool skip = inner && previous_motion && mb % 9 == 0 && mb + 1 < mb_count &&
			(mb + 1) % mb_width < mb_width - 1;
		if (skip) {
			mb++;
			s.w.code("011"); // increment 2
		} else {
			s.w.code("1");
		}
		int t = inner ? mb % 11 : 6;
		s.w.code(b_types[t]);
		previous_motion = (b_bits[t] & 0x0C) != 0;
		s.put_macroblock(b_bits[t], 8 + mb % 20);
	}

	vdx_ref_video_t ours;
	std::vector<vdx_bytes_t> ref;
	decode_both(s.w, "vdx_codes", mb_width * 16, mb_height * 16, &ours, &ref);
	// Every code of the coefficient, pattern, motion and DC-size tables was used
	const vlc_codes_t *tables[5] = {&s.coefficient, &s.pattern, &s.motion, &s.dc_luma, &s.dc_chroma};
	for (int t = 0; t < 5; t++) {
		EXPECT_EQ(s.used[t].size(), tables[t]->size()) << t;
	}
	ASSERT_EQ(ours.pictures.size(), 6u);
	ASSERT_EQ(ref.size(), 6u);
	size_t luma = (size_t)mb_width * 16 * mb_height * 16;
	for (size_t i = 0; i < ref.size(); i++) {
		int worst = 0;
		for (size_t j = 0; j < ref[i].size(); j++) {
			worst = std::max(worst, abs(ours.pictures[i][j] - ref[i][j]));
		}
		double psnr = vdx_ref_psnr(ours.pictures[i].data(), ref[i].data(), luma);
		printf("code tables, picture %zu: PSNR Y %.1f dB, largest difference %d\n", i, psnr, worst);
		EXPECT_GE(psnr, 40.0) << i;
		EXPECT_LE(worst, 4) << i;
	}
}

TEST_F(VdxUnitTest, SequenceSizes) {
	struct Case {
		int w, h, mb_w, mb_h, luma_w, chroma_w;
	} cases[] = {{320, 240, 20, 15, 320, 160}, {100, 100, 7, 7, 112, 56}, {16, 16, 1, 1, 16, 8}};
	for (const Case &c : cases) {
		BitWriter w;
		put_sequence(w, c.w, c.h);
		put_end(w);
		vdx_video_decoder_t *d = vdx_video_create(vdx_ref_ring(w.bytes));
		EXPECT_EQ(d->mb_width, c.mb_w);
		EXPECT_EQ(d->mb_height, c.mb_h);
		EXPECT_EQ(d->luma_width, c.luma_w);
		EXPECT_EQ(d->chroma_width, c.chroma_w);
		EXPECT_EQ(d->current.y.width, (uint32_t)c.luma_w);
		EXPECT_EQ(d->frame_rate, 25.0);
	}
}

TEST_F(VdxUnitTest, PictureTooLargeForTheHunkIsRefused) {
	BitWriter w;
	put_sequence(w, 1920, 1080);
	put_end(w);
	EXPECT_EXIT(vdx_video_create(vdx_ref_ring(w.bytes)), testing::ExitedWithCode(1),
		"a 1920x1080 picture needs [0-9]+ bytes, more than the player's");
}

TEST_F(VdxUnitTest, ColourConversion) {
	struct Case {
		uint8_t y, cb, cr, r, g, b;
	} cases[] = {
		{16, 128, 128, 0, 0, 0}, {235, 128, 128, 254, 254, 254}, {255, 128, 128, 255, 255, 255},
		{81, 90, 240, 253, 0, 0}, {145, 54, 34, 0, 255, 0},
	};
	for (const Case &c : cases) {
		uint8_t y[16 * 16], cr[8 * 8], cb[8 * 8];
		memset(y, c.y, sizeof(y));
		memset(cr, c.cr, sizeof(cr));
		memset(cb, c.cb, sizeof(cb));
		vdx_video_frame_t frame = {0, 3, 3, {16, 16, y}, {8, 8, cr}, {8, 8, cb}};
		uint8_t out[3 * 3 * 4];
		memset(out, 0x77, sizeof(out));
		vdx_frame_to_rgba(&frame, out, 3 * 4);
		EXPECT_EQ(out[0], c.r);
		EXPECT_EQ(out[1], c.g);
		EXPECT_EQ(out[2], c.b);
		EXPECT_EQ(out[3], 0x77); // alpha untouched
		EXPECT_EQ(out[1 * 12 + 4], c.r);
		// Odd width and height: the last column and row stay as they were
		EXPECT_EQ(out[2 * 4], 0x77);
		EXPECT_EQ(out[2 * 12], 0x77);
	}
}

// The standard's requantisation: (2 code - levels + 1) / levels of the
// scale factor, in units of 2^-22.
TEST_F(VdxUnitTest, RequantisationFollowsTheStandard) {
	struct Case {
		vdx_quant_class_t q;
		int32_t scale_index;
		int32_t codes[3];
		double expected[3];
	};
	const Case cases[] = {
		{{3, 1, 5}, 0, {0, 1, 2}, {-4.0 / 3, 0, 4.0 / 3}},
		{{5, 1, 7}, 0, {0, 2, 4}, {-8.0 / 5, 0, 8.0 / 5}},
		{{7, 0, 3}, 3, {0, 3, 6}, {-6.0 / 7, 0, 6.0 / 7}},
		{{9, 1, 10}, 1, {0, 5, 8}, {-2 * 8.0 / 9 * 0.7937005259840998, 2 * 2.0 / 9 * 0.7937005259840998, 2 * 8.0 / 9 * 0.7937005259840998}},
		{{15, 0, 4}, 2, {7, 14, 0}, {0, 2 * 14.0 / 15 * 0.6299605249474366, -2 * 14.0 / 15 * 0.6299605249474366}},
		{{65535, 0, 16}, 62, {65534, 32767, 0}, {2 * 65534.0 / 65535 * pow(2.0, -62.0 / 3), 0, -2 * 65534.0 / 65535 * pow(2.0, -62.0 / 3)}},
	};
	for (const Case &c : cases) {
		int32_t out[3];
		vdx_audio_requantize(&c.q, c.scale_index, c.codes, out);
		for (int i = 0; i < 3; i++) {
			EXPECT_NEAR(out[i] / 4194304.0, c.expected[i], 1.5 / 4194304.0) << c.q.levels << " levels, code " << c.codes[i];
		}
	}
	const vdx_quant_class_t three = {3, 1, 5};
	int32_t codes[3] = {0, 1, 2}, out[3];
	vdx_audio_requantize(&three, 63, codes, out);
	EXPECT_EQ(out[0], 0);
	EXPECT_EQ(out[2], 0);
	vdx_audio_requantize(nullptr, 0, codes, out);
	EXPECT_EQ(out[0], 0);
}

TEST_F(VdxUnitTest, AudioFrameSizesAndClock) {
	vdx_audio_decoder_t *d = vdx_audio_create(vdx_ref_ring(silent_frames(10, 0, 0, 0)));
	EXPECT_EQ(d->next_frame_size, 413);
	d = vdx_audio_create(vdx_ref_ring(silent_frames(10, 1, 0, 0)));
	EXPECT_EQ(d->next_frame_size, 411);
	int blocks = 0;
	while (vdx_audio_decode_block(d)) {
		blocks++;
	}
	EXPECT_EQ(blocks, 10);
	EXPECT_DOUBLE_EQ(d->time, 11520 / 44100.0);
}

TEST_F(VdxUnitTest, AudioRejectsAnotherSampleRateButNotAnotherMode) {
	vdx_bytes_t stream = silent_frames(2, 0, 0, 0);
	vdx_bytes_t other_rate = silent_frames(1, 0, 1, 0);
	vdx_bytes_t joint = silent_frames(1, 0, 0, 1);
	stream.insert(stream.end(), other_rate.begin(), other_rate.end());
	stream.insert(stream.end(), joint.begin(), joint.end());
	vdx_audio_decoder_t *d = vdx_audio_create(vdx_ref_ring(stream));
	int blocks = 0;
	for (int i = 0; i < 20; i++) {
		blocks += vdx_audio_decode_block(d) != nullptr;
	}
	EXPECT_EQ(blocks, 3);
	EXPECT_EQ(d->samplerate_index, 0);
	EXPECT_EQ(d->mode, 1);
}

// Mono 192 kbit/s frames holding one non-zero sample, in subband 7k of
// frame k: each frame's output is the synthesis filter's impulse response
// for that subband, which exposes every window value and matrix row.
vdx_bytes_t impulse_frames(void) {
	static const int allocation_bits[30] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
		2, 2, 2, 2, 2, 2, 2};
	BitWriter w;
	for (int frame = 0; frame < 8; frame++) {
		size_t start = w.bytes.size();
		put_audio_header(w, 0, 10, 0, 3); // 192 kbit/s mono
		int subband = frame < 4 ? frame * 7 : -1;
		for (int sb = 0; sb < 30; sb++) {
			w.put(sb == subband, allocation_bits[sb]); // code 1: 3 levels
		}
		if (subband >= 0) {
			w.put(2, 2); // one scale factor for the frame
			w.put(0, 6);
			for (int granule = 0; granule < 12; granule++) {
				w.put(granule == 0 ? 2 + 3 + 9 : 1 + 3 + 9, 5); // codes (2, 1, 1) or (1, 1, 1)
			}
		}
		w.align();
		while (w.bytes.size() < start + 626) {
			w.put(0, 8);
		}
	}
	return w.bytes;
}

TEST_F(VdxUnitTest, SynthesisImpulseResponsesMatchFfmpeg) {
	std::string path = vdx_ref_temp_dir("vdx_impulse") + "impulse.mp2";
	bytes_write_file(path, impulse_frames());
	std::vector<float> ours = vdx_ref_decode_audio_es(path);
	int32_t channels = 0;
	std::vector<float> ref = vdx_ref_ffmpeg_audio(path, &channels);
	ASSERT_EQ(channels, 1);
	ASSERT_EQ(ref.size(), 8u * 1152);
	ASSERT_EQ(ours.size(), 2 * ref.size());
	// The standard's gain: what is left is rounding, far below one unit
	// (2^-16) of a window value
	double peak = 0, worst = 0;
	for (size_t i = 0; i < ref.size(); i++) {
		peak = std::max(peak, (double)fabsf(ref[i]));
		worst = std::max(worst, (double)fabsf(ours[2 * i] - ref[i]));
	}
	printf("impulse responses: peak %.3f, largest difference %.2e\n", peak, worst);
	EXPECT_GT(peak, 0.5);
	EXPECT_LT(worst, 1e-5);
}

// One frame per subband and allocation code of each allocation table: the
// subband carries one sample at the lowest code, every other sample at the
// middle code, so each frame holds one impulse response of that class.
struct AllocationCase {
	const char *name;
	int bitrate_code, rate_index, subbands;
	int kbps, rate;
};

std::vector<int> allocation_levels(int table, int sb) {
	static const std::vector<int> high_low = {0, 3, 7, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767, 65535};
	static const std::vector<int> high_mid = {0, 3, 5, 7, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 65535};
	static const std::vector<int> high_upper = {0, 3, 5, 7, 9, 15, 31, 65535};
	static const std::vector<int> high_top = {0, 3, 5, 65535};
	static const std::vector<int> low_low = {0, 3, 5, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767};
	static const std::vector<int> low_upper = {0, 3, 5, 9, 15, 31, 63, 127};
	if (table < 2) {
		return sb < 3 ? high_low : sb < 11 ? high_mid : sb < 23 ? high_upper : high_top;
	}
	return sb < 2 ? low_low : low_upper;
}

int allocation_bits(const std::vector<int> &levels) {
	return levels.size() == 16 ? 4 : levels.size() == 8 ? 3 : 2;
}

TEST_F(VdxUnitTest, EveryAllocationCodeMatchesFfmpeg) {
	// Mono: 64 kbit/s gives the 27-subband table, 192 the 30-subband one,
	// 32 the 8-subband one at 44.1 kHz and the 12-subband one at 32 kHz
	const AllocationCase cases[4] = {
		{"alloc_27.mp2", 4, 0, 27, 64, 44100},
		{"alloc_30.mp2", 10, 0, 30, 192, 44100},
		{"alloc_8.mp2", 1, 0, 8, 32, 44100},
		{"alloc_12.mp2", 1, 2, 12, 32, 32000},
	};
	for (int t = 0; t < 4; t++) {
		const AllocationCase &c = cases[t];
		BitWriter w;
		std::vector<int> frame_levels;
		int frame_bytes = 144000 * c.kbps / c.rate;
		for (int subband = 0; subband < c.subbands; subband++) {
			std::vector<int> levels = allocation_levels(t, subband);
			for (int code = 1; code < (int)levels.size(); code++) {
				int level = levels[code];
				frame_levels.push_back(level);
				size_t start = w.bytes.size();
				put_audio_header(w, 0, c.bitrate_code, c.rate_index, 3);
				for (int sb = 0; sb < c.subbands; sb++) {
					w.put(sb == subband ? code : 0, allocation_bits(allocation_levels(t, sb)));
				}
				w.put(2, 2); // one scale factor: index 0, a factor of 2
				w.put(0, 6);
				int mid = (level - 1) / 2;
				bool grouped = level == 3 || level == 5 || level == 9;
				int bits = 0;
				while ((1 << bits) < level + 1) {
					bits++;
				}
				for (int granule = 0; granule < 12; granule++) {
					int first = granule == 0 ? 0 : mid;
					if (grouped) {
						w.put(first + mid * level + mid * level * level, level == 3 ? 5 : level == 5 ? 7 : 10);
					} else {
						w.put(first, bits);
						w.put(mid, bits);
						w.put(mid, bits);
					}
				}
				w.align();
				while ((int)(w.bytes.size() - start) < frame_bytes) {
					w.put(0, 8);
				}
			}
		}
		std::string path = vdx_ref_temp_dir("vdx_allocation") + c.name;
		bytes_write_file(path, w.bytes);
		std::vector<float> ours = vdx_ref_decode_audio_es(path);
		int32_t channels = 0;
		std::vector<float> ref = vdx_ref_ffmpeg_audio(path, &channels);
		ASSERT_EQ(channels, 1) << c.name;
		ASSERT_EQ(ref.size(), frame_levels.size() * 1152) << c.name;
		ASSERT_EQ(ours.size(), 2 * ref.size()) << c.name;
		// Every class requantises as the standard does: only rounding is left
		double worst = 0, smallest_peak = 1e9;
		for (size_t f = 0; f < frame_levels.size(); f++) {
			double peak = 0;
			for (size_t i = f * 1152; i < (f + 1) * 1152; i++) {
				peak = std::max(peak, (double)fabsf(ref[i]));
				worst = std::max(worst, (double)fabsf(ours[2 * i] - ref[i]));
			}
			smallest_peak = std::min(smallest_peak, peak);
		}
		printf("%s: %zu frames, smallest peak %.3f, largest difference %.2e\n", c.name, frame_levels.size(),
			smallest_peak, worst);
		EXPECT_GT(smallest_peak, 0.5) << c.name;
		EXPECT_LT(worst, 5e-5) << c.name;
	}
}

TEST_F(VdxUnitTest, MonoGivesEqualChannels) {
	std::string path = vdx_ref_temp_dir("vdx_mono") + "mono.mp2";
	ASSERT_TRUE(vdx_ref_run("ffmpeg -v error -y -f lavfi -i \"aevalsrc=0.5*sin(700*2*PI*t):s=48000\" -t 0.3 "
		"-c:a mp2 -b:a 48k -ac 1 -f mp2 " + path));
	std::vector<float> samples = vdx_ref_decode_audio_es(path);
	ASSERT_GT(samples.size(), 2000u);
	float peak = 0;
	for (size_t i = 0; i < samples.size(); i += 2) {
		EXPECT_EQ(samples[i], samples[i + 1]);
		peak = std::max(peak, samples[i]);
	}
	EXPECT_GT(peak, 0.3f);
}

} // namespace
