#ifndef VDX_REFERENCE_H
#define VDX_REFERENCE_H

// Helpers of the movie tests: fixtures made by ffmpeg at test time, the
// player's output gathered into plain arrays, and the comparisons.

#include <stdint.h>
#include <string>
#include <vector>

#include "korvane/intro/vdx.h"

typedef std::vector<uint8_t> vdx_bytes_t;

// A fresh temporary folder, removed when the test program ends.
std::string vdx_ref_temp_dir(const char *name);

// Runs a shell command (ffmpeg) quietly; false when it fails.
bool vdx_ref_run(const std::string &command);

// Ring input holding the whole of `bytes`, with its end signalled.
vdx_input_t *vdx_ref_ring(const vdx_bytes_t &bytes);

// Visible part of a picture as yuv420p (Y, Cb, Cr), the layout of ffmpeg's
// raw output.
vdx_bytes_t vdx_ref_yuv420p(const vdx_video_frame_t *frame);

typedef struct {
	int32_t width, height;
	std::vector<vdx_bytes_t> pictures;
} vdx_ref_video_t;

vdx_ref_video_t vdx_ref_decode_video_es(const std::string &path);
std::vector<float> vdx_ref_decode_audio_es(const std::string &path);

// ffmpeg's own decode: display-order yuv420p pictures, interleaved floats.
std::vector<vdx_bytes_t> vdx_ref_ffmpeg_video(const std::string &path, int32_t width, int32_t height);
std::vector<float> vdx_ref_ffmpeg_audio(const std::string &path, int32_t *channels);

double vdx_ref_psnr(const uint8_t *a, const uint8_t *b, size_t count);

typedef struct {
	double snr_db;
	double gain;
} vdx_ref_match_t;

// One channel of `ours` (stereo interleaved) against channel `ref_channel`
// of `ref` (ref_channels interleaved), over the common length.
vdx_ref_match_t vdx_ref_compare_audio(const std::vector<float> &ours, int32_t channel,
	const std::vector<float> &ref, int32_t ref_channels, int32_t ref_channel);

#endif
