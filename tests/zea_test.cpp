/*
 * Checks the ZEA decoder against byte streams built in memory, in part by hand and in part with
 * the project's own encoder. The hand-built tests pack residual codes into slices, wrap those in a
 * frame, decode it and compare samples, sample count and the predictor state left in the
 * descriptor. The round-trip tests encode two tones and read the file as a player would: file
 * header first, then frame after frame by the byte count each decode returns. A return of 0 means
 * rejection throughout, so even an empty frame has to report the bytes it used.
 */
#include <gtest/gtest.h>
#include <math.h>

#include "libs/zea/zea.h"
#include "writers/writers.h"

// Yields 16 bytes: an 8-byte file header and the header of a first frame, but none of that frame's
// body. The frame size follows from a full frame: 5120 samples are 256 slices of 8 bytes, which
// with 16 bytes of LMS state makes 2064 per channel.
static bytes_t header_bytes(uint32_t magic, uint32_t samples, uint32_t channels, uint32_t rate) {
	bytes_t b;
	bytes_put_u32_be(b, magic);
	bytes_put_u32_be(b, samples);
	zea_put_frame_header(b, channels, rate, 5120, 8 + 2064 * channels);
	return b;
}

TEST(ZeaHeader, AcceptsAndRejects) {
	struct {
		bytes_t bytes;
		uint32_t result;
	} cases[] = {
		{header_bytes(0x7a656166, 5165, 2, 44100), 8},
		{header_bytes(0x7a656166, 1, 8, 1), 8},
		{header_bytes(0x7a656166, 5165, 9, 44100), 0},
		{header_bytes(0x7a656166, 5165, 255, 44100), 0},
		{header_bytes(0x7a656166, 0, 2, 44100), 0},
		{header_bytes(0x7a656167, 5165, 2, 44100), 0},
		{header_bytes(0x7a656166, 5165, 0, 44100), 0},
		{header_bytes(0x7a656166, 5165, 2, 0), 0},
	};
	for (auto &c : cases) {
		zea_desc_t desc = {};
		EXPECT_EQ(zea_decode_header(c.bytes.data(), (uint32_t)c.bytes.size(), &desc), c.result);
	}
	// The rate has three different bytes, so a swapped or dropped byte would show in the value
	// read back.
	bytes_t good = header_bytes(0x7a656166, 5165, 2, 0x123456);
	zea_desc_t desc = {};
	// Channels and rate come from the first frame's header, so 15 bytes are too few and 16 are
	// just enough. The result is still 8, not 16, because zea_decode_frame reads that frame header
	// again.
	EXPECT_EQ(zea_decode_header(good.data(), 15, &desc), 0u);
	ASSERT_EQ(zea_decode_header(good.data(), 16, &desc), 8u);
	EXPECT_EQ(desc.channels, 2u);
	EXPECT_EQ(desc.samplerate, 0x123456u);
	EXPECT_EQ(desc.samples, 5165u);
}

// LMS state as a frame stores it, 16 bits per value. history[3] is the newest sample.
typedef struct {
	int16_t history[4];
	int16_t weights[4];
} lms16_t;

// One frame, built by hand: header, LMS state per channel, slices as given.
static bytes_t frame_bytes(uint32_t channels, uint32_t rate, uint32_t fsamples, const std::vector<lms16_t> &lms,
	const std::vector<uint64_t> &slices, int size_adjust = 0) {
	bytes_t b;
	uint32_t size = 8 + 16 * channels + 8 * (uint32_t)slices.size();
	// size_adjust changes only the size the header declares, never the bytes that follow, so a
	// test can make the two disagree.
	zea_put_frame_header(b, channels, rate, fsamples, (uint32_t)((int)size + size_adjust));
	for (uint32_t c = 0; c < channels; c++) {
		for (int k = 0; k < 4; k++) {
			bytes_put_u16_be(b, (uint16_t)lms[c].history[k]);
		}
		for (int k = 0; k < 4; k++) {
			bytes_put_u16_be(b, (uint16_t)lms[c].weights[k]);
		}
	}
	for (uint64_t s : slices) {
		bytes_put_u32_be(b, (uint32_t)(s >> 32));
		bytes_put_u32_be(b, (uint32_t)s);
	}
	return b;
}

// sf and up to 20 codes into one slice (missing codes 0).
static uint64_t slice(uint32_t sf, const std::vector<uint32_t> &codes) {
	// sf ends up in the top 4 bits and the first code right below it, since 4 + 20 * 3 = 64. For
	// example slice(0, {7}) is 7 << 57. An sf above 15 or a code above 7 would spill into its
	// neighbour's bits.
	uint64_t s = sf;
	for (int i = 0; i < 20; i++) {
		s = (s << 3) | (i < (int)codes.size() ? codes[i] : 0);
	}
	return s;
}

static zea_desc_t desc_for(uint32_t channels, uint32_t rate) {
	zea_desc_t d = {};
	d.channels = channels;
	d.samplerate = rate;
	return d;
}

static uint32_t decode(const bytes_t &frame, zea_desc_t &desc, std::vector<int16_t> &out, uint32_t &count) {
	// Room for the largest frame, zeroed so that a sample the decoder did not write reads as 0.
	out.assign(ZEA_FRAME_LEN * ZEA_MAX_CHANNELS, 0);
	// An exact-size copy: a read past the frame is caught by the sanitizer.
	std::vector<uint8_t> exact(frame.begin(), frame.end());
	return zea_decode_frame(exact.data(), (uint32_t)exact.size(), &desc, out.data(), &count);
}

TEST(ZeaFrame, RejectsFramesThatDoNotFit) {
	lms16_t z = {};
	struct {
		const char *what;
		bytes_t frame;
		uint32_t channels, rate;
	} cases[] = {
		{"channel count differs", frame_bytes(1, 44100, 20, {z}, {0}), 2, 44100},
		{"rate differs", frame_bytes(2, 22050, 20, {z, z}, {0, 0}), 2, 44100},
		{"frame larger than the bytes", frame_bytes(2, 44100, 20, {z, z}, {0, 0}, 8), 2, 44100},
		{"shorter than its LMS state", bytes_t(8 + 16, 0), 2, 44100},
		// 45 samples need three slices per channel: 5 slices are too few
		{"last group missing", frame_bytes(2, 44100, 45, {z, z}, {0, 0, 0, 0, 0}), 2, 44100},
		{"too few slices", frame_bytes(1, 44100, 41, {z}, {0, 0}), 1, 44100},
		{"longer than a full frame", frame_bytes(1, 44100, 5121, {z}, std::vector<uint64_t>(257, 0)), 1, 44100},
		{"frame size below its LMS state", frame_bytes(1, 44100, 0, {z}, {}, -4), 1, 44100},
		{"nine channels", frame_bytes(9, 44100, 0, std::vector<lms16_t>(9, z), {}), 9, 44100},
	};
	for (auto &c : cases) {
		zea_desc_t desc = desc_for(c.channels, c.rate);
		std::vector<int16_t> out;
		// Starts at a value no case expects, so the check below proves that a rejected frame sets
		// the count to 0.
		uint32_t count = 99;
		EXPECT_EQ(decode(c.frame, desc, out, count), 0u) << c.what;
		EXPECT_EQ(count, 0u) << c.what;
	}
}

TEST(ZeaFrame, ShortLastGroupUsesAWholeSliceAndIgnoresCodesPastTheEnd) {
	lms16_t z = {};
	// Code 2 at sf 0 is a residual of 3. The 7s lie past sample 45 and stand for -7, which would
	// move the weights by -7 >> 4 = -1, so weights still at 0 show that they were skipped.
	std::vector<uint32_t> tail = {2, 2, 2, 2, 2, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
	// Slices alternate between the channels: the first four cover samples 0 to 39 of both, the
	// last two the remaining five.
	bytes_t frame = frame_bytes(2, 44100, 45, {z, z}, {0, 0, 0, 0, slice(0, tail), slice(0, tail)});
	zea_desc_t desc = desc_for(2, 44100);
	std::vector<int16_t> out;
	uint32_t count = 0;
	EXPECT_EQ(decode(frame, desc, out, count), 8u + 32u + 48u);
	EXPECT_EQ(count, 45u);
	for (uint32_t i = 40; i < 45; i++) {
		EXPECT_EQ(out[2 * i], 3);
		EXPECT_EQ(out[2 * i + 1], 3);
	}
	EXPECT_EQ(out[2 * 45], 0); // nothing written past the frame
	EXPECT_EQ(desc.lms[0].history[3], 3);
	// five residuals of 3 (d = 0) left the weights alone
	EXPECT_EQ(desc.lms[0].weights[0], 0);
}

TEST(ZeaFrame, EmptyFrameConsumesItsHeaderAndState) {
	lms16_t z = {};
	bytes_t frame = frame_bytes(2, 44100, 0, {z, z}, {});
	zea_desc_t desc = desc_for(2, 44100);
	std::vector<int16_t> out;
	uint32_t count = 99;
	EXPECT_EQ(decode(frame, desc, out, count), 8u + 32u);
	EXPECT_EQ(count, 0u);
}

TEST(ZeaFrame, DequantisationTableFromItsDefinition) {
	// With all weights 0 the prediction is 0 and a sample is dequant[sf][code].
	const double b[8] = {0.75, -0.75, 2.5, -2.5, 4.5, -4.5, 7, -7};
	lms16_t z = {};
	for (uint32_t sf = 0; sf < 16; sf++) {
		// For sf 1 this is round(6.73) = 7, so code 2 gives 7 * 2.5 = 17.5, which rounds away from
		// zero to 18.
		double s = round(pow(sf + 1.0, 2.75));
		for (uint32_t q = 0; q < 8; q++) {
			// each sample is decoded fresh from the frame's zero state
			bytes_t one = frame_bytes(1, 44100, 1, {z}, {slice(sf, {q})});
			zea_desc_t desc = desc_for(1, 44100);
			std::vector<int16_t> out;
			uint32_t count = 0;
			ASSERT_NE(decode(one, desc, out, count), 0u);
			EXPECT_EQ(out[0], (int16_t)round(s * b[q])) << "sf " << sf << " code " << q;
		}
	}
	// the rows given with the format
	const int16_t row0[8] = {1, -1, 3, -3, 5, -5, 7, -7};
	const int16_t row15[8] = {1536, -1536, 5120, -5120, 9216, -9216, 14336, -14336};
	for (uint32_t q = 0; q < 8; q++) {
		EXPECT_EQ(zea_dequant_value(0, q), row0[q]);
		EXPECT_EQ(zea_dequant_value(15, q), row15[q]);
	}
}

TEST(ZeaFrame, ClampedSampleEntersTheHistory) {
	// prediction 30000 x 8192 >> 13 = 30000, residual dequant[15][6] = 14336
	lms16_t lms = {{0, 0, 0, 30000}, {0, 0, 0, 8192}};
	bytes_t frame = frame_bytes(1, 44100, 1, {lms}, {slice(15, {6})});
	zea_desc_t desc = desc_for(1, 44100);
	std::vector<int16_t> out;
	uint32_t count = 0;
	ASSERT_NE(decode(frame, desc, out, count), 0u);
	// 30000 + 14336 = 44336 is cut to 32767, and the next check wants that cut value, not the sum,
	// in the history.
	EXPECT_EQ(out[0], 32767);
	EXPECT_EQ(desc.lms[0].history[3], 32767);
	EXPECT_EQ(desc.lms[0].history[2], 30000);
	// d = 14336 >> 4 = 896 for every weight (all history values >= 0)
	EXPECT_EQ(desc.lms[0].weights[0], 896);
	EXPECT_EQ(desc.lms[0].weights[3], 8192 + 896);
}

TEST(ZeaFrame, WeightsFollowTheSignOfTheirHistory) {
	// residual -7 gives d = -7 >> 4 = -1
	lms16_t lms = {{-5, 0, 3, -1}, {10, 20, 30, 40}};
	bytes_t frame = frame_bytes(1, 44100, 1, {lms}, {slice(0, {7})});
	zea_desc_t desc = desc_for(1, 44100);
	std::vector<int16_t> out;
	uint32_t count = 0;
	ASSERT_NE(decode(frame, desc, out, count), 0u);
	// prediction (-50 + 0 + 90 - 40) >> 13 = 0
	EXPECT_EQ(out[0], -7);
	// A weight gains d where its history value is zero or positive and loses d where it is
	// negative: 10 - (-1) = 11, but 20 + (-1) = 19. The signs are those from before the new sample
	// is shifted in.
	EXPECT_EQ(desc.lms[0].weights[0], 11);
	EXPECT_EQ(desc.lms[0].weights[1], 19);
	EXPECT_EQ(desc.lms[0].weights[2], 29);
	EXPECT_EQ(desc.lms[0].weights[3], 41);
	const int32_t history[4] = {0, 3, -1, -7};
	for (int k = 0; k < 4; k++) {
		EXPECT_EQ(desc.lms[0].history[k], history[k]);
	}
}

TEST(ZeaFrame, CraftedWeightsDoNotOverflowThePrediction) {
	// The largest 16-bit state: a 32-bit product sum would wrap negative.
	lms16_t lms = {{32767, 32767, 32767, 32767}, {32767, 32767, 32767, 32767}};
	bytes_t frame = frame_bytes(1, 44100, 20, {lms}, {slice(15, std::vector<uint32_t>(20, 6))});
	zea_desc_t desc = desc_for(1, 44100);
	std::vector<int16_t> out;
	uint32_t count = 0;
	ASSERT_NE(decode(frame, desc, out, count), 0u);
	// The true sum, 4 * 32767 * 32767, gives a prediction of 524256 and clamps; wrapped to 32 bits
	// it would give -32 and a first sample of 14304. Each sample also adds 896 to every weight, so
	// the later ones would fail if weights wrapped at 16 bits.
	for (int i = 0; i < 20; i++) {
		EXPECT_EQ(out[i], 32767) << "sample " << i;
	}
}

// Interleaved left and right, with different pitch and loudness so that swapped channels cannot
// pass.
static std::vector<int16_t> stereo_tones(uint32_t samples) {
	std::vector<int16_t> x;
	for (uint32_t i = 0; i < samples; i++) {
		x.push_back((int16_t)(12000 * sin(2 * M_PI * 440 * i / 44100.0)));
		x.push_back((int16_t)(9000 * sin(2 * M_PI * 660 * i / 44100.0)));
	}
	return x;
}

TEST(ZeaRoundTrip, EncoderThenDecoder) {
	const uint32_t samples = 5165; // one full frame and one of 45 samples
	std::vector<int16_t> x = stereo_tones(samples);
	bytes_t file;
	zea_put_file(file, x, 2, 44100);
	// The second frame is 8 + 2 * 16 + 6 * 8 = 88 bytes: 45 samples take three slices per channel.
	ASSERT_EQ(file.size(), 8u + 4136u + 88u);

	zea_desc_t desc = {};
	uint32_t offset = zea_decode_header(file.data(), (uint32_t)file.size(), &desc);
	ASSERT_EQ(offset, 8u);
	EXPECT_EQ(desc.samples, samples);
	std::vector<int16_t> decoded;
	std::vector<int16_t> out(ZEA_FRAME_LEN * 2);
	uint32_t frames = 0;
	while (offset < file.size()) {
		uint32_t count = 0;
		uint32_t used = zea_decode_frame(&file[offset], (uint32_t)file.size() - offset, &desc, out.data(), &count);
		// Also ends the test on a rejected frame, where the offset would otherwise stop advancing
		// and the loop never finish.
		ASSERT_NE(used, 0u);
		decoded.insert(decoded.end(), out.begin(), out.begin() + count * 2);
		offset += used;
		frames++;
	}
	EXPECT_EQ(frames, 2u);
	ASSERT_EQ(decoded.size(), x.size());
	double signal = 0, noise = 0;
	for (size_t i = 0; i < x.size(); i++) {
		signal += (double)x[i] * x[i];
		noise += ((double)decoded[i] - x[i]) * ((double)decoded[i] - x[i]);
	}
	double snr = 10 * log10(signal / noise);
	printf("ZEA round trip: SNR %.1f dB\n", snr);
	// 40 dB means the signal has 10000 times the energy of the error.
	EXPECT_GT(snr, 40.0);
}

TEST(ZeaRoundTrip, FramesDecodeOnTheirOwn) {
	std::vector<int16_t> x = stereo_tones(3 * ZEA_FRAME_LEN);
	bytes_t file;
	zea_put_file(file, x, 2, 44100);
	const uint32_t frame_size = 8 + 2064 * 2;
	ASSERT_EQ(file.size(), 8u + 3 * frame_size);

	zea_desc_t sequential = {};
	ASSERT_EQ(zea_decode_header(file.data(), (uint32_t)file.size(), &sequential), 8u);
	std::vector<int16_t> a(ZEA_FRAME_LEN * 2), b(ZEA_FRAME_LEN * 2);
	uint32_t count = 0;
	for (int f = 0; f < 2; f++) {
		// Both passes write to the same buffer, so a ends up holding the second frame.
		ASSERT_EQ(zea_decode_frame(&file[8 + f * frame_size], frame_size, &sequential, a.data(), &count), frame_size);
	}
	// This descriptor has never seen the first frame and its LMS state is zero, so equal output
	// shows that a frame's own stored state is enough to start from.
	zea_desc_t alone = desc_for(2, 44100);
	ASSERT_EQ(zea_decode_frame(&file[8 + frame_size], frame_size, &alone, b.data(), &count), frame_size);
	EXPECT_EQ(a, b);
}
