/*
 * Runs the same movie files through the player's decoders and through ffmpeg, and measures how far
 * the results differ. Elementary streams are read whole into a ring input and decoded until no
 * frame or block comes back, while ffmpeg writes raw files beside the source that are read back in
 * the same layout. Pictures become packed yuv420p and sound interleaved floats, so the comparisons
 * work on plain arrays.
 */
#include "vdx_reference.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tests_common.h"
#include "writers/writers.h"

// Removes the folders after the last test; death-test children never get
// here, so they cannot take a folder from under the parent.
class VdxTempCleanup : public testing::Environment {
public:
	void TearDown() override {
		for (const std::string &dir : dirs) {
			std::filesystem::remove_all(dir);
		}
	}
	std::vector<std::string> dirs;
};

// Registered during static initialisation, before the tests run. GoogleTest owns the object and
// deletes it, so nothing here may.
static VdxTempCleanup *vdx_cleanup = (VdxTempCleanup *)testing::AddGlobalTestEnvironment(new VdxTempCleanup);

std::string vdx_ref_temp_dir(const char *name) {
	std::string dir = test_temp_dir(name);
	vdx_cleanup->dirs.push_back(dir);
	return dir;
}

bool vdx_ref_run(const std::string &command) {
	std::string quiet = command + " >/dev/null 2>&1";
	return system(quiet.c_str()) == 0;
}

// Stands for the packet puller at the end of the file: every load finds no
// more data and marks the end again.
static void vdx_ref_load_end(vdx_input_t *in, void *user) {
	(void)user;
	vdx_input_signal_end(in);
}

vdx_input_t *vdx_ref_ring(const vdx_bytes_t &bytes) {
	vdx_input_t *in = vdx_input_ring(VDX_BUFFER_DEFAULT_SIZE);
	in->load = vdx_ref_load_end;
	vdx_input_write(in, bytes.data(), (uint32_t)bytes.size());
	vdx_input_signal_end(in);
	return in;
}

vdx_bytes_t vdx_ref_yuv420p(const vdx_video_frame_t *frame) {
	vdx_bytes_t out;
	uint32_t w = frame->width, h = frame->height;
	for (uint32_t y = 0; y < h; y++) {
		// The plane's width is the distance between rows and may exceed the visible width, so rows
		// are copied one by one without their padding.
		const uint8_t *row = frame->y.data + y * frame->y.width;
		out.insert(out.end(), row, row + w);
	}
	const vdx_plane_t *chroma[2] = {&frame->cb, &frame->cr};
	for (const vdx_plane_t *p : chroma) {
		// Chroma sizes round up: a height of 75 has 38 chroma rows.
		for (uint32_t y = 0; y < (h + 1) / 2; y++) {
			const uint8_t *row = p->data + y * p->width;
			out.insert(out.end(), row, row + (w + 1) / 2);
		}
	}
	return out;
}

vdx_ref_video_t vdx_ref_decode_video_es(const std::string &path) {
	vdx_ref_video_t video = {};
	// Neither the decoder nor its ring is released here; the tests set a hunk mark before the call
	// and release to it afterwards.
	vdx_video_decoder_t *d = vdx_video_create(vdx_ref_ring(test_read_file(path)));
	video.width = d->width;
	video.height = d->height;
	while (vdx_video_frame_t *frame = vdx_video_decode_frame(d)) {
		video.pictures.push_back(vdx_ref_yuv420p(frame));
	}
	return video;
}

std::vector<float> vdx_ref_decode_audio_es(const std::string &path) {
	std::vector<float> samples;
	vdx_audio_decoder_t *d = vdx_audio_create(vdx_ref_ring(test_read_file(path)));
	while (vdx_audio_block_t *block = vdx_audio_decode_block(d)) {
		// count is per channel, so a block of 1152 gives 2304 floats.
		samples.insert(samples.end(), block->samples, block->samples + block->count * 2);
	}
	return samples;
}

std::vector<vdx_bytes_t> vdx_ref_ffmpeg_video(const std::string &path, int32_t width, int32_t height) {
	std::string out = path + ".ref.yuv";
	vdx_ref_run("ffmpeg -v error -y -threads 1 -i " + path +
		" -map 0:v:0 -fps_mode passthrough -f rawvideo -pix_fmt yuv420p " + out);
	vdx_bytes_t all = test_read_file(out);
	// One picture in bytes: 160x120 gives 19200 + 2 * 80 * 60 = 28800.
	size_t size = (size_t)width * height + 2 * (size_t)((width + 1) / 2) * ((height + 1) / 2);
	std::vector<vdx_bytes_t> pictures;
	// A size of 0 would never advance, hence the check; an incomplete picture at the end is
	// dropped.
	for (size_t at = 0; size && at + size <= all.size(); at += size) {
		pictures.emplace_back(all.begin() + at, all.begin() + at + size);
	}
	return pictures;
}

std::vector<float> vdx_ref_ffmpeg_audio(const std::string &path, int32_t *channels) {
	std::string out = path + ".ref.f32";
	vdx_ref_run("ffmpeg -v error -y -threads 1 -c:a mp2float -i " + path +
		" -map 0:a:0 -c:a pcm_f32le -f f32le " + out);
	std::string probe = path + ".ref.channels";
	// Needs its own redirection, because vdx_ref_run throws the output away.
	std::string command = "ffprobe -v error -select_streams a:0 -show_entries stream=channels -of csv=p=0 " +
		path + " > " + probe + " 2>/dev/null";
	// On failure *channels keeps the caller's value, so callers set it to 0 first.
	if (system(command.c_str()) != 0) {
		return {};
	}
	vdx_bytes_t text = test_read_file(probe);
	*channels = text.empty() ? 0 : atoi(std::string(text.begin(), text.end()).c_str());
	return test_read_floats(out);
}

double vdx_ref_psnr(const uint8_t *a, const uint8_t *b, size_t count) {
	double sum = 0;
	for (size_t i = 0; i < count; i++) {
		double d = (double)a[i] - b[i];
		sum += d * d;
	}
	// Equal or empty inputs would divide by zero, so they get a fixed 99 dB. For scale, every
	// sample off by one gives about 48.1 dB.
	if (sum == 0) {
		return 99.0;
	}
	return 10.0 * log10(255.0 * 255.0 * count / sum);
}

vdx_ref_match_t vdx_ref_compare_audio(const std::vector<float> &ours, int32_t channel,
	const std::vector<float> &ref, int32_t ref_channels, int32_t ref_channel) {
	size_t frames = ours.size() / 2;
	if (ref_channels > 0 && ref.size() / ref_channels < frames) {
		frames = ref.size() / ref_channels;
	}
	double ref_energy = 0, error = 0, cross = 0;
	for (size_t i = 0; i < frames; i++) {
		double o = ours[2 * i + channel];
		double r = ref[i * ref_channels + ref_channel];
		ref_energy += r * r;
		error += (o - r) * (o - r);
		cross += o * r;
	}
	vdx_ref_match_t m;
	m.snr_db = error > 0 ? 10.0 * log10(ref_energy / error) : 200.0;
	// The scale that best fits ref to ours: sound at half volume gives 0.5, with an SNR of about 6
	// dB.
	m.gain = ref_energy > 0 ? cross / ref_energy : 0;
	return m;
}
