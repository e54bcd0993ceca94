/*
 * Writes a RIFF WAVE header and a data chunk around sample bytes that are already encoded;
 * wav_write first turns 16-bit samples into such bytes.
 */
#include "writers.h"

bytes_t wav_write_raw(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, const bytes_t &data) {
	// Bytes for one sample of every channel: 4 for 16-bit stereo.
	uint16_t block = (uint16_t)(channels * bits / 8);
	bytes_t b;
	bytes_put_str(b, "RIFF", 4);
	// Counts everything after this field, pad byte included: 3 data bytes give 40, while the data
	// chunk's own length stays 3.
	bytes_put_u32_le(b, (uint32_t)(4 + 8 + 16 + 8 + data.size() + (data.size() & 1)));
	bytes_put_str(b, "WAVE", 4);
	bytes_put_str(b, "fmt ", 4);
	bytes_put_u32_le(b, 16);
	bytes_put_u16_le(b, format);
	bytes_put_u16_le(b, channels);
	bytes_put_u32_le(b, rate);
	bytes_put_u32_le(b, rate * block);
	bytes_put_u16_le(b, block);
	bytes_put_u16_le(b, bits);
	bytes_put_str(b, "data", 4);
	bytes_put_u32_le(b, (uint32_t)data.size());
	b.insert(b.end(), data.begin(), data.end());
	if (data.size() & 1) {
		b.push_back(0);
	}
	return b;
}

bytes_t wav_write(uint32_t rate, uint16_t channels, const std::vector<int16_t> &interleaved) {
	bytes_t data;
	for (int16_t s : interleaved) {
		bytes_put_u16_le(data, (uint16_t)s);
	}
	return wav_write_raw(WAV_FORMAT_PCM, channels, rate, 16, data);
}
