// The movie player against ffmpeg: demultiplexed payloads, picture and
// frame counts, decoded pictures (PSNR) and sound (SNR, gain).

#include <gtest/gtest.h>

#include <math.h>
#include <functional>
#include <stdio.h>

#include "mem.h"
#include "tests_common.h"
#include "writers/writers.h"
#include "vdx_reference.h"

namespace {

class VdxTest : public testing::Test {
protected:
	void SetUp() override { mark = mem_hunk_mark(); }
	void TearDown() override { mem_hunk_release(mark); }
	void *mark = nullptr;
};

std::string fixture_dir() {
	static std::string dir = vdx_ref_temp_dir("vdx");
	return dir;
}

// Makes a fixture once per test run from an ffmpeg command tail.
std::string make_fixture(const std::string &name, const std::string &args) {
	std::string path = fixture_dir() + name;
	if (test_read_file(path).empty()) {
		EXPECT_TRUE(vdx_ref_run("ffmpeg -v error -y -threads 1 " + args +
			" -fflags +bitexact -flags +bitexact " + path)) << name;
	}
	return path;
}

const char *VIDEO_SOURCE = "-f lavfi -i testsrc2=size=%s:rate=%s -t %s ";
const char *AUDIO_SOURCE = "-f lavfi -i \"aevalsrc=0.4*sin(440*2*PI*t)+0.2*sin(3150*2*PI*t)|0.3*sin(660*2*PI*t)+0.2*sin(5000*2*PI*t):s=%d\" -t 1 ";

std::string video_source(const char *size, const char *rate, const char *seconds) {
	char buf[256];
	snprintf(buf, sizeof(buf), VIDEO_SOURCE, size, rate, seconds);
	return buf;
}

std::string audio_source(int rate) {
	char buf[256];
	snprintf(buf, sizeof(buf), AUDIO_SOURCE, rate);
	return buf;
}

// A correct build measures 48 to 54 dB (Y and chroma, the worst picture of
// each fixture); the rounding of the dequantiser and the premultiplied IDCT
// keep it off bit-exact. A wrong code table or motion rule gives under 20.
struct VideoCase {
	const char *name;
	std::string args;
	double min_psnr_y;
};

TEST_F(VdxTest, VideoMatchesFfmpeg) {
	std::vector<VideoCase> cases = {
		{"v_ipb.m1v", video_source("160x120", "25", "1") + "-c:v mpeg1video -b:v 300k -g 12 -bf 2 -f mpeg1video", 45},
		{"v_intra_q1.m1v", video_source("64x48", "25", "0.4") + "-c:v mpeg1video -g 1 -qscale:v 1 -f mpeg1video", 45},
		{"v_slices.m1v", video_source("160x120", "25", "0.5") + "-c:v mpeg1video -b:v 300k -g 6 -bf 1 -ps 600 -scan_offset 1 -f mpeg1video", 45},
		{"v_matrices.m1v", video_source("96x64", "25", "0.5") + "-c:v mpeg1video -b:v 200k -g 6 -bf 2 "
			"-intra_matrix 8,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,"
			"20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20 "
			"-inter_matrix 16,18,18,18,18,18,18,18,18,18,18,18,18,18,18,18,18,18,18,18,18,18,18,18,18,18,18,18,18,18,18,18,"
			"18,18,18,18,18,18,18,18,18,18,18,18,18,18,18,18,18,18,18,18,18,18,18,18,18,18,18,18,18,18,18,18 -f mpeg1video", 45},
		{"v_mb_quant.m1v", video_source("160x120", "25", "0.5") + "-c:v mpeg1video -b:v 200k -g 12 -bf 2 -mbd rd -mpv_flags +qp_rd -f mpeg1video", 45},
		{"v_96x74_2997.m1v", video_source("96x74", "30000/1001", "0.5") + "-c:v mpeg1video -b:v 200k -g 9 -bf 2 -f mpeg1video", 45},
		{"v_motion.m1v", "-f lavfi -i mandelbrot=size=128x96:rate=25 -t 1 -c:v mpeg1video -b:v 150k -g 25 -bf 3 -me_range 64 -f mpeg1video", 45},
	};
	for (const VideoCase &c : cases) {
		std::string path = make_fixture(c.name, c.args);
		void *case_mark = mem_hunk_mark();
		vdx_ref_video_t ours = vdx_ref_decode_video_es(path);
		std::vector<vdx_bytes_t> ref = vdx_ref_ffmpeg_video(path, ours.width, ours.height);
		ASSERT_FALSE(ref.empty()) << c.name;
		EXPECT_EQ(ours.pictures.size(), ref.size()) << c.name;
		size_t n = std::min(ours.pictures.size(), ref.size());
		double min_y = 99, min_c = 99;
		size_t luma = (size_t)ours.width * ours.height;
		for (size_t i = 0; i < n; i++) {
			min_y = std::min(min_y, vdx_ref_psnr(ours.pictures[i].data(), ref[i].data(), luma));
			min_c = std::min(min_c, vdx_ref_psnr(ours.pictures[i].data() + luma, ref[i].data() + luma, ref[i].size() - luma));
		}
		printf("%-20s %3zu pictures  min PSNR Y %.1f dB  CbCr %.1f dB\n", c.name, n, min_y, min_c);
		EXPECT_GE(min_y, c.min_psnr_y) << c.name;
		EXPECT_GE(min_c, c.min_psnr_y) << c.name;
		mem_hunk_release(case_mark);
	}
}

struct AudioCase {
	const char *name;
	std::string args;
	double min_snr;
	int32_t ref_blocks_dropped;
};

const std::string NOISE_SOURCE = "-f lavfi -i \"aevalsrc=0.3*(random(0)-0.5)+0.3*sin(440*2*PI*t)|0.05*(random(1)-0.5)+0.1*sin(2500*2*PI*t):s=44100\" -t 1 ";

TEST_F(VdxTest, AudioMatchesFfmpeg) {
	// The standard's requantisation: a correct build measures 105 to 120 dB
	// against ffmpeg's float decoder, rounding alone; a wrong allocation
	// table, window or requantiser lands far below the floors.
	std::vector<AudioCase> cases = {
		{"a_b2a_st128.mp2", audio_source(44100) + "-c:a mp2 -b:a 128k -ac 2 -f mp2", 95, 0},
		{"a_b2b_st192.mp2", audio_source(44100) + "-c:a mp2 -b:a 192k -ac 2 -f mp2", 95, 0},
		{"a_b2c_mono48.mp2", audio_source(48000) + "-c:a mp2 -b:a 48k -ac 1 -f mp2", 95, 0},
		{"a_b2d_32k.mp2", audio_source(32000) + "-c:a mp2 -b:a 64k -ac 2 -f mp2", 95, 0},
		{"a_b2a_48k_high.mp2", audio_source(48000) + "-c:a mp2 -b:a 256k -ac 2 -f mp2", 95, 0},
		{"a_mono_mid.mp2", audio_source(44100) + "-c:a mp2 -b:a 64k -ac 1 -f mp2", 95, 0},
		{"a_mono_32.mp2", audio_source(44100) + "-c:a mp2 -b:a 32k -ac 1 -f mp2", 95, 0},
		{"a_st_384.mp2", audio_source(48000) + "-c:a mp2 -b:a 384k -ac 2 -f mp2", 95, 0},
		{"a_joint_192.mp2", NOISE_SOURCE + "-c:a libtwolame -mode joint_stereo -b:a 192k -f mp2", 95, 0},
		{"a_joint_112_32k.mp2", NOISE_SOURCE + "-ar 32000 -c:a libtwolame -mode joint_stereo -b:a 112k -f mp2", 95, 0},
		{"a_dual_192.mp2", audio_source(44100) + "-c:a libtwolame -mode dual_channel -b:a 192k -f mp2", 95, 0},
		{"a_crc_192.mp2", audio_source(44100) + "-c:a libtwolame -error_protection 1 -b:a 192k -f mp2", 95, 0},
		// Joint stereo first, then stereo: ffmpeg drops the first frame,
		// the player keeps every frame (and its filter memory differs)
		{"a_mode_switch.mp2", audio_source(44100) + "-c:a libtwolame -mode joint_stereo -b:a 192k -f mp2", 18, 1},
	};
	for (const AudioCase &c : cases) {
		std::string path = make_fixture(c.name, c.args);
		void *case_mark = mem_hunk_mark();
		std::vector<float> ours = vdx_ref_decode_audio_es(path);
		if (getenv("VDX_DUMP")) {
			bytes_write_file(path + ".ours.f32", vdx_bytes_t((uint8_t *)ours.data(), (uint8_t *)(ours.data() + ours.size())));
		}
		int32_t ref_channels = 0;
		std::vector<float> ref = vdx_ref_ffmpeg_audio(path, &ref_channels);
		ASSERT_GT(ref_channels, 0) << c.name;
		EXPECT_EQ(ours.size() / 2, ref.size() / ref_channels + c.ref_blocks_dropped * VDX_AUDIO_BLOCK_FRAMES) << c.name;
		ours.erase(ours.begin(), ours.begin() + c.ref_blocks_dropped * VDX_AUDIO_BLOCK_FRAMES * 2);
		for (int ch = 0; ch < 2; ch++) {
			vdx_ref_match_t m = vdx_ref_compare_audio(ours, ch, ref, ref_channels, ref_channels == 1 ? 0 : ch);
			printf("%-20s ch %d  SNR %.1f dB  gain %.4f\n", c.name, ch, m.snr_db, m.gain);
			EXPECT_GE(m.snr_db, c.min_snr) << c.name << " channel " << ch;
			EXPECT_NEAR(m.gain, 1.0, 0.001) << c.name << " channel " << ch;
		}
		mem_hunk_release(case_mark);
	}
}

} // namespace

namespace {

// Sound with detail in every band: two tones under noise that is not the
// same in both channels.
const std::string BENCH_SOUND = "-f lavfi -i \"aevalsrc=0.3*sin(440*2*PI*t)+0.1*(random(0)-0.5)|"
	"0.2*sin(660*2*PI*t)*sin(3*t)+0.1*(random(1)-0.5):s=44100\" ";

const std::string PS_ARGS = "-f lavfi -i testsrc2=size=160x120:rate=25 "
	"-f lavfi -i \"aevalsrc=0.5*sin(440*2*PI*t)|0.5*sin(660*2*PI*t):s=44100\" -t 2 "
	"-c:v mpeg1video -b:v 400k -maxrate 400k -bufsize 320k -g 12 -bf 2 -c:a mp2 -b:a 192k -ar 44100 -ac 2 -f mpeg";

std::string probe(const std::string &args) {
	std::string out = fixture_dir() + "probe.txt";
	std::string command = "ffprobe -v error " + args + " > " + out + " 2>/dev/null";
	EXPECT_EQ(system(command.c_str()), 0) << command;
	vdx_bytes_t text = test_read_file(out);
	return std::string(text.begin(), text.end());
}

struct PlayerRun {
	std::vector<vdx_bytes_t> pictures;
	std::vector<double> picture_times;
	std::vector<float> samples;
	int32_t blocks = 0;
	int32_t steps = 0;
};

void on_video(vdx_player_t *, vdx_video_frame_t *frame, void *user) {
	PlayerRun *run = (PlayerRun *)user;
	run->pictures.push_back(vdx_ref_yuv420p(frame));
	run->picture_times.push_back(frame->time);
}

void on_audio(vdx_player_t *, vdx_audio_block_t *block, void *user) {
	PlayerRun *run = (PlayerRun *)user;
	run->samples.insert(run->samples.end(), block->samples, block->samples + block->count * 2);
	run->blocks++;
}

// Plays a movie at 60 steps a second until it ends (or a step limit).
PlayerRun play(vdx_player_t *player, int32_t max_steps) {
	PlayerRun run;
	vdx_player_set_video_callback(player, on_video, &run);
	vdx_player_set_audio_callback(player, on_audio, &run);
	vdx_player_set_loop(player, 0);
	vdx_player_set_audio_enabled(player, 1);
	vdx_player_set_audio_stream(player, 0);
	while (!player->has_ended && run.steps < max_steps) {
		vdx_decode_seconds(player, 1.0 / 60.0);
		run.steps++;
	}
	return run;
}

TEST_F(VdxTest, DemuxerPayloadsEqualStreamCopies) {
	std::string path = make_fixture("ps_main.mpeg", PS_ARGS);
	ASSERT_TRUE(vdx_ref_run("ffmpeg -v error -y -i " + path + " -map 0:v:0 -c copy -f mpeg1video " + path + ".e0"));
	ASSERT_TRUE(vdx_ref_run("ffmpeg -v error -y -i " + path + " -map 0:a:0 -c copy -f mp2 " + path + ".c0"));
	FILE *f = fopen(path.c_str(), "rb");
	ASSERT_TRUE(f);
	vdx_demuxer_t *demuxer = vdx_demuxer_create(vdx_input_from_file(f));
	EXPECT_EQ(demuxer->video_stream_count, 1);
	EXPECT_EQ(demuxer->audio_stream_count, 1);
	vdx_bytes_t video, audio;
	while (vdx_stream_packet_t *packet = vdx_demuxer_next_packet(demuxer)) {
		vdx_bytes_t &to = packet->type == VDX_PACKET_VIDEO_1 ? video : audio;
		if (packet->type == VDX_PACKET_VIDEO_1 || packet->type == VDX_PACKET_AUDIO_1) {
			to.insert(to.end(), packet->data, packet->data + packet->length);
		}
	}
	fclose(f);
	EXPECT_TRUE(vdx_demuxer_has_ended(demuxer));
	EXPECT_EQ(video, test_read_file(path + ".e0"));
	EXPECT_EQ(audio, test_read_file(path + ".c0"));
	EXPECT_GT(video.size(), 10000u);
	EXPECT_GT(audio.size(), 10000u);
}

TEST_F(VdxTest, PlayerMatchesFfmpegCountsAndPictures) {
	std::string path = make_fixture("ps_main.mpeg", PS_ARGS);
	int pictures = atoi(probe("-select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of csv=p=0 " + path).c_str());
	int blocks = atoi(probe("-select_streams a:0 -count_packets -show_entries stream=nb_read_packets -of csv=p=0 " + path).c_str());
	ASSERT_GT(pictures, 0);
	vdx_player_t *player = vdx_open_file(path.c_str());
	ASSERT_TRUE(player);
	EXPECT_EQ(vdx_player_width(player), 160);
	EXPECT_EQ(vdx_player_height(player), 120);
	PlayerRun run = play(player, 2000);
	EXPECT_TRUE(player->has_ended);
	EXPECT_EQ((int)run.pictures.size(), pictures);
	EXPECT_EQ(run.blocks, blocks);
	for (size_t i = 0; i < run.picture_times.size(); i++) {
		EXPECT_DOUBLE_EQ(run.picture_times[i], i / 25.0);
	}

	std::vector<vdx_bytes_t> ref = vdx_ref_ffmpeg_video(path, 160, 120);
	ASSERT_EQ(ref.size(), run.pictures.size());
	double min_y = 99;
	for (size_t i = 0; i < ref.size(); i++) {
		min_y = std::min(min_y, vdx_ref_psnr(run.pictures[i].data(), ref[i].data(), 160 * 120));
	}
	printf("ps_main.mpeg through the player: min PSNR Y %.1f dB\n", min_y);
	EXPECT_GE(min_y, 45.0);
	int32_t channels = 0;
	std::vector<float> ref_audio = vdx_ref_ffmpeg_audio(path, &channels);
	ASSERT_EQ(channels, 2);
	for (int ch = 0; ch < 2; ch++) {
		vdx_ref_match_t m = vdx_ref_compare_audio(run.samples, ch, ref_audio, 2, ch);
		printf("ps_main.mpeg through the player: ch %d SNR %.1f dB gain %.4f\n", ch, m.snr_db, m.gain);
		EXPECT_GE(m.snr_db, 30.0);
		EXPECT_NEAR(m.gain, 1.0, 0.02);
	}
}

TEST_F(VdxTest, PlayerDecodesByElapsedTime) {
	std::string path = make_fixture("ps_main.mpeg", PS_ARGS);
	vdx_player_t *player = vdx_open_file(path.c_str());
	ASSERT_TRUE(player);
	// No callbacks: nothing happens and the clock stands
	vdx_decode_seconds(player, 0.5);
	EXPECT_EQ(player->time, 0.0);

	PlayerRun run;
	vdx_player_set_video_callback(player, on_video, &run);
	vdx_player_set_audio_callback(player, on_audio, &run);
	vdx_decode_seconds(player, 0.0);
	EXPECT_EQ(run.pictures.size(), 0u);
	EXPECT_EQ(run.blocks, 0);
	vdx_decode_seconds(player, 0.5);
	EXPECT_EQ(player->time, 0.5);
	EXPECT_EQ(run.pictures.size(), 13u);           // ceil(0.5 x 25)
	EXPECT_EQ(run.blocks, 20);                     // ceil(0.5 x 44100 / 1152)
	EXPECT_DOUBLE_EQ(player->audio_decoder->time, 20 * 1152 / 44100.0);
}

TEST_F(VdxTest, PlayerLoopsToTheStart) {
	std::string path = make_fixture("ps_main.mpeg", PS_ARGS);
	vdx_player_t *player = vdx_open_file(path.c_str());
	PlayerRun run;
	vdx_player_set_video_callback(player, on_video, &run);
	vdx_player_set_loop(player, 1);
	vdx_decode_seconds(player, 10.0);
	size_t first_pass = run.pictures.size();
	EXPECT_EQ(player->time, 0.0);
	EXPECT_FALSE(player->has_ended);
	vdx_decode_seconds(player, 0.1);
	ASSERT_GT(run.pictures.size(), first_pass);
	EXPECT_EQ(run.pictures[first_pass], run.pictures[0]);
	EXPECT_EQ(run.picture_times[first_pass], 0.0);
}

// Every sequence header of a file (the payload bytes are copied as they
// are, so a system stream can be patched in place): width to 0, or the
// frame rate code to `rate_code`.
vdx_bytes_t patch_sequence_headers(vdx_bytes_t bytes, bool zero_width, int rate_code) {
	for (size_t i = 0; i + 8 < bytes.size(); i++) {
		if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == VDX_START_SEQUENCE) {
			if (zero_width) {
				bytes[i + 4] = 0;
				bytes[i + 5] &= 0x0f;
			}
			if (rate_code >= 0) {
				bytes[i + 7] = (uint8_t)((bytes[i + 7] & 0xf0) | rate_code);
			}
		}
	}
	return bytes;
}

const std::string SMALL_AV_ARGS = video_source("64x48", "25", "1") + audio_source(44100) +
	"-c:v mpeg1video -b:v 200k -g 12 -bf 2 -c:a mp2 -b:a 128k -ac 2 ";

struct StructureCase {
	const char *name;
	std::string args;
	int32_t width;
	bool pictures;
	bool blocks;
};

// Each movie plays what it can, picture or sound alone, and ends at its
// end: a stream nobody reads never fills its input.
TEST_F(VdxTest, MoviesOfEveryShapeEnd) {
	std::vector<StructureCase> cases = {
		{"ps_video_only.mpeg", video_source("64x48", "25", "0.5") + "-c:v mpeg1video -f mpeg", 64, true, false},
		{"ps_audio_only.mpeg", audio_source(44100) + "-c:a mp2 -b:a 128k -f mpeg", 0, false, true},
		{"ps_mpeg2_pack.mpeg", video_source("64x48", "25", "0.5") + "-c:v mpeg1video -f vob", 0, false, false},
		{"ps_truncated.mpeg", "", 160, true, true},
		// MPEG-2 half-rate sound (22050 Hz): the picture plays alone, all of
		// it, though its 450 KB would not fit the input had the search for
		// sound frames gone far ahead in the file
		{"ps_half_rate_audio.mpeg", video_source("160x120", "25", "6") +
			"-f lavfi -i \"sine=f=440:sample_rate=22050\" -t 6 -c:v mpeg1video -b:v 600k -g 12 -bf 2 "
			"-c:a mp2 -ar 22050 -b:a 64k -f mpeg", 160, true, false},
		// An MPEG-2 sequence (its extension follows the header): sound alone
		{"ps_mpeg2_video.mpeg", video_source("64x48", "25", "1") + audio_source(44100) +
			"-c:v mpeg2video -b:v 200k -c:a mp2 -b:a 128k -f mpeg", 0, false, true},
		{"ps_rate_code_0.mpeg", "", 0, false, true},
		{"ps_rate_code_9.mpeg", "", 0, false, true},
		{"ps_width_0.mpeg", "", 0, false, true},
	};
	std::string main_path = make_fixture("ps_main.mpeg", PS_ARGS);
	vdx_bytes_t main_bytes = test_read_file(main_path);
	bytes_write_file(fixture_dir() + "ps_truncated.mpeg", vdx_bytes_t(main_bytes.begin(), main_bytes.begin() + main_bytes.size() / 2));
	vdx_bytes_t small = test_read_file(make_fixture("ps_small_av.mpeg", SMALL_AV_ARGS + "-f mpeg"));
	bytes_write_file(fixture_dir() + "ps_rate_code_0.mpeg", patch_sequence_headers(small, false, 0));
	bytes_write_file(fixture_dir() + "ps_rate_code_9.mpeg", patch_sequence_headers(small, false, 9));
	bytes_write_file(fixture_dir() + "ps_width_0.mpeg", patch_sequence_headers(small, true, -1));
	for (const StructureCase &c : cases) {
		std::string path = c.args.empty() ? fixture_dir() + c.name : make_fixture(c.name, c.args);
		void *case_mark = mem_hunk_mark();
		vdx_player_t *player = vdx_open_file(path.c_str());
		ASSERT_TRUE(player) << c.name;
		EXPECT_EQ(vdx_player_width(player), c.width) << c.name;
		PlayerRun run = play(player, 1000);
		EXPECT_TRUE(player->has_ended) << c.name;
		EXPECT_EQ(!run.pictures.empty(), c.pictures) << c.name;
		EXPECT_EQ(run.blocks > 0, c.blocks) << c.name;
		bool whole = c.name != std::string("ps_truncated.mpeg");
		if (c.blocks && whole) {
			// The sound is all there: as many blocks as ffmpeg reads
			int blocks = atoi(probe("-select_streams a:0 -count_packets -show_entries stream=nb_read_packets -of csv=p=0 " + path).c_str());
			EXPECT_EQ(run.blocks, blocks) << c.name;
		}
		if (c.pictures && whole) {
			int pictures = atoi(probe("-select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of csv=p=0 " + path).c_str());
			EXPECT_EQ((int)run.pictures.size(), pictures) << c.name;
		}
		mem_hunk_release(case_mark);
	}
	EXPECT_FALSE(vdx_open_file((fixture_dir() + "missing.mpeg").c_str()));
}

// A program stream of another kind ends at its first pack header, however
// long the file: nothing more of it is read.
TEST_F(VdxTest, LongMpegTwoStreamEndsAtOnce) {
	std::string path = make_fixture("ps_mpeg2_long.mpeg", video_source("320x240", "25", "4") + "-c:v mpeg1video -qscale:v 2 -g 1 -f vob");
	ASSERT_GT(test_read_file(path).size(), 4u * VDX_BUFFER_DEFAULT_SIZE);
	vdx_player_t *player = vdx_open_file(path.c_str());
	ASSERT_TRUE(player);
	EXPECT_TRUE(player->has_ended);
	EXPECT_FALSE(player->has_decoders);
	EXPECT_FALSE(vdx_demuxer_has_ended(player->demuxer));
	vdx_player_close(player);
}

struct FilePlay {
	PlayerRun run;
	bool opened = false;
	bool ended = false;
	double time = 0;
};

// Opens and plays a movie (see play()), then closes it and gives its
// memory back.
FilePlay play_file(const std::string &path, int32_t max_steps) {
	FilePlay played;
	void *mark = mem_hunk_mark();
	vdx_player_t *player = vdx_open_file(path.c_str());
	if (player) {
		played.opened = true;
		played.run = play(player, max_steps);
		played.ended = player->has_ended;
		played.time = player->time;
		vdx_player_close(player);
	}
	mem_hunk_release(mark);
	return played;
}

struct UndecodableCase {
	const char *name;
	std::string args;
};

// Movies of which no stream can be decoded, however it is refused (an
// MPEG-2 sequence, sound of another layer or rate, sound in a stream the
// player does not read): each ends in its first step, with nothing shown,
// and the clock stands.
TEST_F(VdxTest, UndecodableMoviesEndAtOnce) {
	const std::string tone = "-f lavfi -i \"sine=f=440:sample_rate=44100\" -t 3 ";
	std::vector<UndecodableCase> cases = {
		{"ps_mpeg2_alone.mpeg", video_source("320x240", "25", "3") + "-c:v mpeg2video -an -f mpeg"},
		{"ps_mp3_alone.mpeg", tone + "-c:a libmp3lame -b:a 128k -f mpeg"},
		{"ps_half_rate_alone.mpeg", "-f lavfi -i \"sine=f=440:sample_rate=22050\" -t 3 -c:a mp2 -ar 22050 -b:a 64k -f mpeg"},
		{"ps_ac3_alone.mpeg", tone + "-c:a ac3 -b:a 192k -f mpeg"},
		{"ps_mpeg2_mp3.mpeg", video_source("320x240", "25", "3") + tone +
			"-c:v mpeg2video -c:a libmp3lame -b:a 128k -f mpeg"},
	};
	for (const UndecodableCase &c : cases) {
		FilePlay played = play_file(make_fixture(c.name, c.args), 1);
		EXPECT_TRUE(played.opened) << c.name;
		EXPECT_TRUE(played.ended) << c.name;
		EXPECT_EQ(played.time, 0.0) << c.name;
		EXPECT_TRUE(played.run.pictures.empty()) << c.name;
		EXPECT_EQ(played.run.blocks, 0) << c.name;
	}
}

struct MovieCase {
	const char *name;
	std::string args;
	int32_t width, height;
	int32_t audio_channels; // 0: no sound
};

// The whole path, system stream and player, against ffmpeg: every picture
// in all three planes, the last one too (no stream has an end code), and
// the sound of every mode.
TEST_F(VdxTest, PlayerMatchesFfmpegOnEveryKindOfMovie) {
	const std::string joint = "-f lavfi -i \"aevalsrc=0.3*(random(0)-0.5)+0.3*sin(440*2*PI*t)|0.05*(random(1)-0.5)+0.1*sin(2500*2*PI*t):s=44100\" -t 1 ";
	std::vector<MovieCase> cases = {
		{"ps_main.mpeg", PS_ARGS, 160, 120, 2},
		// A 234 KB B picture right after a 136 KB P picture
		{"ps_large_b.mpeg", "-f lavfi -i \"testsrc2=size=640x480:rate=25,noise=alls=70:allf=t\" -t 0.5 "
			"-c:v mpeg1video -b:v 200k -g 12 -bf 2 -an -f mpeg", 640, 480, 0},
		{"ps_mono.mpeg", video_source("96x64", "25", "1") + audio_source(44100) +
			"-c:v mpeg1video -b:v 200k -g 12 -bf 2 -c:a mp2 -b:a 64k -ac 1 -f mpeg", 96, 64, 1},
		{"ps_joint.mpeg", video_source("96x64", "25", "1") + joint +
			"-c:v mpeg1video -b:v 200k -g 12 -bf 2 -c:a libtwolame -mode joint_stereo -b:a 160k -f mpeg", 96, 64, 2},
		{"ps_dual.mpeg", video_source("96x64", "30000/1001", "1") + audio_source(44100) +
			"-c:v mpeg1video -b:v 200k -g 9 -bf 1 -c:a libtwolame -mode dual_channel -b:a 256k -f mpeg", 96, 64, 2},
		{"ps_odd_size.mpeg", video_source("100x70", "24", "1") + audio_source(44100) +
			"-c:v mpeg1video -b:v 300k -g 6 -bf 3 -c:a mp2 -b:a 192k -f mpeg", 100, 70, 2},
	};
	for (const MovieCase &c : cases) {
		std::string path = make_fixture(c.name, c.args);
		void *case_mark = mem_hunk_mark();
		vdx_player_t *player = vdx_open_file(path.c_str());
		ASSERT_TRUE(player) << c.name;
		EXPECT_EQ(vdx_player_width(player), c.width) << c.name;
		EXPECT_EQ(vdx_player_height(player), c.height) << c.name;
		PlayerRun run = play(player, 3000);
		EXPECT_TRUE(player->has_ended) << c.name;

		std::vector<vdx_bytes_t> ref = vdx_ref_ffmpeg_video(path, c.width, c.height);
		ASSERT_FALSE(ref.empty()) << c.name;
		EXPECT_EQ(run.pictures.size(), ref.size()) << c.name;
		size_t n = std::min(run.pictures.size(), ref.size());
		size_t luma = (size_t)c.width * c.height;
		double min_y = 99, min_c = 99, last = 0;
		int last_worst = 0;
		for (size_t i = 0; i < n; i++) {
			double y = vdx_ref_psnr(run.pictures[i].data(), ref[i].data(), luma);
			double chroma = vdx_ref_psnr(run.pictures[i].data() + luma, ref[i].data() + luma, ref[i].size() - luma);
			min_y = std::min(min_y, y);
			min_c = std::min(min_c, chroma);
			if (i + 1 == n) {
				last = std::min(y, chroma);
				for (size_t k = 0; k < ref[i].size(); k++) {
					last_worst = std::max(last_worst, abs((int)run.pictures[i][k] - (int)ref[i][k]));
				}
			}
		}
		printf("%-22s %3zu pictures  min PSNR Y %.1f dB  CbCr %.1f dB  last %.1f dB, largest difference %d\n", c.name,
			n, min_y, min_c, last, last_worst);
		// The last picture is whole: an undecoded macroblock differs by far more
		EXPECT_LE(last_worst, 12) << c.name;
		EXPECT_GE(min_y, 45.0) << c.name;
		EXPECT_GE(min_c, 45.0) << c.name;

		if (c.audio_channels) {
			int32_t channels = 0;
			std::vector<float> ref_audio = vdx_ref_ffmpeg_audio(path, &channels);
			ASSERT_EQ(channels, c.audio_channels) << c.name;
			EXPECT_EQ(run.samples.size() / 2, ref_audio.size() / channels) << c.name;
			for (int ch = 0; ch < 2; ch++) {
				vdx_ref_match_t m = vdx_ref_compare_audio(run.samples, ch, ref_audio, channels, channels == 1 ? 0 : ch);
				printf("%-22s ch %d  SNR %.1f dB  gain %.4f\n", c.name, ch, m.snr_db, m.gain);
				EXPECT_GE(m.snr_db, 95.0) << c.name << " channel " << ch;
				EXPECT_NEAR(m.gain, 1.0, 0.001) << c.name << " channel " << ch;
			}
		} else {
			EXPECT_EQ(run.blocks, 0) << c.name;
		}
		mem_hunk_release(case_mark);
	}
}

// Pictures larger than the video input (about 500 KB each): no picture is
// ever whole in it and its packets find no room, so the streams stop
// yielding; the file is then read on to its end in one step, and the movie
// ends a few steps later instead of one packet per step (2500 of them).
TEST_F(VdxTest, MovieWhosePicturesOutgrowTheInputEndsOnceItsFileIsRead) {
	std::string path = make_fixture("ps_huge_pictures.mpeg", "-f lavfi -i \"testsrc2=size=720x576:rate=25,noise=alls=60:allf=t\" "
		"-t 0.4 -c:v mpeg1video -qscale:v 1 -g 1 -an -f mpeg");
	ASSERT_GT(test_read_file(path).size(), 8u * VDX_BUFFER_DEFAULT_SIZE);
	FilePlay played = play_file(path, 60);
	EXPECT_TRUE(played.ended);
	EXPECT_LT(played.time, 0.5);
}

struct MotionCase {
	const char *name;
	std::string args;
	int32_t width, height;
	double max_share; // of the samples, off by more than 1
};

// Pictures built mostly from motion-compensated prediction (a zoom into
// detail at the coarsest quantiser, long groups), against ffmpeg's: the
// IDCTs differ by a rounding step, so samples may be off by one and a few
// by more, but a prediction that rounds its half-sample averages the wrong
// way drifts further with each reference picture. A correct build measures
// 0.25 % (P pictures only) and 0.14 % (with B pictures); a +1 in place of
// the +2 of the four-sample average gives 4.2 % and 0.88 %.
TEST_F(VdxTest, MotionHeavyPicturesStayWithinOneOfFfmpeg) {
	const std::string zoom = "-f lavfi -i mandelbrot=size=320x240:rate=25 -t 2 -c:v mpeg1video -qscale:v 31 -g 25 ";
	std::vector<MotionCase> cases = {
		{"ps_motion_p.mpeg", zoom + "-bf 0 -an -f mpeg", 320, 240, 0.01},
		{"ps_motion_b.mpeg", zoom + "-bf 2 -an -f mpeg", 320, 240, 0.005},
	};
	for (const MotionCase &c : cases) {
		std::string path = make_fixture(c.name, c.args);
		FilePlay played = play_file(path, 3000);
		EXPECT_TRUE(played.ended) << c.name;
		const PlayerRun &run = played.run;
		std::vector<vdx_bytes_t> ref = vdx_ref_ffmpeg_video(path, c.width, c.height);
		ASSERT_EQ(run.pictures.size(), ref.size()) << c.name;
		ASSERT_FALSE(ref.empty()) << c.name;
		size_t off = 0, total = 0, worst_picture = 0;
		for (size_t i = 0; i < ref.size(); i++) {
			size_t picture_off = 0;
			for (size_t k = 0; k < ref[i].size(); k++) {
				picture_off += abs((int)run.pictures[i][k] - (int)ref[i][k]) > 1;
			}
			off += picture_off;
			total += ref[i].size();
			worst_picture = std::max(worst_picture, picture_off);
		}
		double share = (double)off / (double)total;
		printf("%-18s %3zu pictures: %zu samples off by more than 1 (%.3f %%), at most %zu in a picture\n", c.name,
			ref.size(), off, share * 100, worst_picture);
		EXPECT_LT(share, c.max_share) << c.name;
	}
}

uint64_t fnv64(const uint8_t *p, size_t n, uint64_t h = 14695981039346656037ull) {
	for (size_t i = 0; i < n; i++) {
		h = (h ^ p[i]) * 1099511628211ull;
	}
	return h;
}

struct HashCase {
	const char *name;
	uint64_t input_hash;   // the fixture ffmpeg made when the hashes were taken
	uint64_t picture_hash; // every picture, all three planes whole, in order
	uint64_t sound_hash;   // every sound block's floats, in order
	size_t pictures;
};

// The decoders' arithmetic is fixed: the same streams give the same bytes,
// picture by picture and sound block by block, whatever is done to their
// speed. A fixture that this ffmpeg writes otherwise cannot be compared.
TEST_F(VdxTest, DecodedPicturesKeepTheirBytes) {
	std::vector<VideoCase> es = {
		{"v_intra_q1.m1v", video_source("64x48", "25", "0.4") + "-c:v mpeg1video -g 1 -qscale:v 1 -f mpeg1video", 0},
		{"v_matrices_hash.m1v", video_source("96x64", "25", "0.5") + "-c:v mpeg1video -b:v 200k -g 6 -bf 2 "
			"-intra_matrix 8,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,"
			"20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20 -f mpeg1video", 0},
		{"v_96x74_2997.m1v", video_source("96x74", "30000/1001", "0.5") + "-c:v mpeg1video -b:v 200k -g 9 -bf 2 -f mpeg1video", 0},
		{"v_motion.m1v", "-f lavfi -i mandelbrot=size=128x96:rate=25 -t 1 -c:v mpeg1video -b:v 150k -g 25 -bf 3 -me_range 64 -f mpeg1video", 0},
		{"ps_main.mpeg", PS_ARGS, 0},
		{"ps_large_b.mpeg", "-f lavfi -i \"testsrc2=size=640x480:rate=25,noise=alls=70:allf=t\" -t 0.5 "
			"-c:v mpeg1video -b:v 200k -g 12 -bf 2 -an -f mpeg", 0},
		// A second of each benchmark movie
		{"ps_bench_640.mpeg", "-f lavfi -i \"testsrc2=size=640x480:rate=25,noise=alls=12:allf=t\" -t 1 "
			"-c:v mpeg1video -b:v 2500k -maxrate 2500k -bufsize 1000k -g 12 -bf 2 -an -f mpeg", 0},
		{"ps_bench_720.mpeg", "-f lavfi -i \"testsrc2=size=720x576:rate=25,noise=alls=12:allf=t\" -t 1 "
			"-c:v mpeg1video -b:v 8000k -maxrate 8000k -bufsize 1800k -g 12 -bf 2 -an -f mpeg", 0},
		// Two seconds of each benchmark movie of camera-like content, sound
		// of every mode
		{"ps_bench_mandel_640.mpeg", "-f lavfi -i mandelbrot=size=640x480:rate=25 " + BENCH_SOUND + "-t 2 "
			"-c:v mpeg1video -b:v 2500k -bf 2 -g 15 -c:a mp2 -b:a 192k -f mpeg", 0},
		{"ps_bench_mandel_720.mpeg", "-f lavfi -i mandelbrot=size=720x576:rate=25 " + BENCH_SOUND + "-t 2 "
			"-c:v mpeg1video -b:v 8000k -bf 2 -g 15 -c:a mp2 -b:a 192k -f mpeg", 0},
		{"ps_mono.mpeg", video_source("96x64", "25", "1") + audio_source(44100) +
			"-c:v mpeg1video -b:v 200k -g 12 -bf 2 -c:a mp2 -b:a 64k -ac 1 -f mpeg", 0},
		{"ps_joint_hash.mpeg", video_source("96x64", "25", "1") + BENCH_SOUND +
			"-t 1 -c:v mpeg1video -b:v 200k -g 12 -bf 2 -c:a libtwolame -mode joint_stereo -b:a 160k -f mpeg", 0},
	};
	const HashCase hashes[] = {
		{"v_intra_q1.m1v", 0x7a20cd3986fb8a9full, 0x644f299ad6b49cedull, 0xcbf29ce484222325ull, 10},
		{"v_matrices_hash.m1v", 0x96c15b1c82bdb80bull, 0x18471b1f02d88f20ull, 0xcbf29ce484222325ull, 13},
		{"v_96x74_2997.m1v", 0xf2fcd73f292d670dull, 0x8fe33031463d62aaull, 0xcbf29ce484222325ull, 15},
		{"v_motion.m1v", 0x92231ccccb29aa66ull, 0x67af110f475b7221ull, 0xcbf29ce484222325ull, 25},
		{"ps_main.mpeg", 0x6450687bf01d415cull, 0x40a1a3f8eb163addull, 0x3f619e99b9488659ull, 50},
		{"ps_large_b.mpeg", 0xd9cfb9096a8c1543ull, 0x2b933731a4ae32eaull, 0xcbf29ce484222325ull, 13},
		{"ps_bench_640.mpeg", 0x9826caa9121d378cull, 0xc7103f816c1267ebull, 0xcbf29ce484222325ull, 25},
		{"ps_bench_720.mpeg", 0x0833f95299fe394dull, 0x0d667af1a4ee9e33ull, 0xcbf29ce484222325ull, 25},
		{"ps_bench_mandel_640.mpeg", 0xf93e85e7f0807583ull, 0x23b4d51b3f0d5feeull, 0x90cf75b83a7925b2ull, 50},
		{"ps_bench_mandel_720.mpeg", 0xfc19a6f0a346a2e8ull, 0x2cc5148792ab9293ull, 0x90cf75b83a7925b2ull, 50},
		{"ps_mono.mpeg", 0x7dd8d553a362f510ull, 0x35937ab6d91389ecull, 0xa8d338affbd08295ull, 25},
		{"ps_joint_hash.mpeg", 0xcd7b0aa9dddedec5ull, 0x35937ab6d91389ecull, 0x13ed8127101b8968ull, 25},
	};
	std::string others;
	for (size_t c = 0; c < es.size(); c++) {
		std::string path = make_fixture(es[c].name, es[c].args);
		vdx_bytes_t file = test_read_file(path);
		uint64_t input_hash = fnv64(file.data(), file.size());
		void *case_mark = mem_hunk_mark();
		uint64_t h = 14695981039346656037ull;
		uint64_t sound = 14695981039346656037ull;
		size_t count = 0;
		auto add = [&](const vdx_video_frame_t *f) {
			h = fnv64(f->y.data, (size_t)f->y.width * f->y.height, h);
			h = fnv64(f->cb.data, (size_t)f->cb.width * f->cb.height, h);
			h = fnv64(f->cr.data, (size_t)f->cr.width * f->cr.height, h);
			count++;
		};
		if (path.find(".mpeg") != std::string::npos) {
			vdx_player_t *player = vdx_open_file(path.c_str());
			ASSERT_TRUE(player);
			vdx_player_set_video_callback(player, [](vdx_player_t *, vdx_video_frame_t *f, void *user) {
				(*(std::function<void(const vdx_video_frame_t *)> *)user)(f);
			}, nullptr);
			std::function<void(const vdx_video_frame_t *)> fn = add;
			player->on_video_user = &fn;
			vdx_player_set_audio_callback(player, [](vdx_player_t *, vdx_audio_block_t *b, void *user) {
				*(uint64_t *)user = fnv64((const uint8_t *)b->samples, sizeof(float) * 2 * b->count, *(uint64_t *)user);
			}, &sound);
			for (int i = 0; i < 3000 && !player->has_ended; i++) {
				vdx_decode_seconds(player, 1.0 / 60.0);
			}
			vdx_player_close(player);
		} else {
			vdx_video_decoder_t *d = vdx_video_create(vdx_ref_ring(file));
			while (vdx_video_frame_t *f = vdx_video_decode_frame(d)) {
				add(f);
			}
		}
		mem_hunk_release(case_mark);
		if (getenv("VDX_PRINT_HASHES")) {
			printf("\t\t{\"%s\", 0x%016llxull, 0x%016llxull, 0x%016llxull, %zu},\n", es[c].name,
				(unsigned long long)input_hash, (unsigned long long)h, (unsigned long long)sound, count);
		}
		const HashCase &k = hashes[c];
		if (k.input_hash != input_hash) {
			others += std::string(others.empty() ? "" : ", ") + es[c].name;
			continue;
		}
		EXPECT_EQ(count, k.pictures) << es[c].name;
		EXPECT_EQ(h, k.picture_hash) << es[c].name;
		EXPECT_EQ(sound, k.sound_hash) << es[c].name;
	}
	// Nothing was compared for these: the test did not check them
	if (!others.empty()) {
		GTEST_SKIP() << "this ffmpeg makes other bytes than the one the hashes were taken with: " << others;
	}
}

} // namespace
