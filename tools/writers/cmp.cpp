#include "writers.h"

#define LZ_WINDOW 8192
#define LZ_MATCH_MIN 3
#define LZ_MATCH_MAX 18
#define LZ_HASH_BITS 16
#define LZ_CHAIN_MAX 1024

struct lz_bits_t {
	bytes_t out;
	uint32_t acc = 0;
	int len = 0;

	void put(uint32_t value, int bits) {
		for (int i = bits - 1; i >= 0; i--) {
			acc = (acc << 1) | ((value >> i) & 1);
			if (++len == 8) {
				out.push_back((uint8_t)acc);
				acc = 0;
				len = 0;
			}
		}
	}
};

static uint32_t lz_hash(const bytes_t &d, size_t i) {
	return ((d[i] << 8) ^ (d[i + 1] << 4) ^ d[i + 2] ^ (d[i] * 2654435761u >> 16)) & ((1u << LZ_HASH_BITS) - 1);
}

// Output byte k is written at window position (k + 1) mod 8192 and stays
// there until byte k + 8192 replaces it, so a copy for byte k may start at
// any earlier byte j with k - j <= 8192 whose position is not 0 (position 0
// is the end token). Copies run byte by byte and may overlap their output.
bytes_t lz_encode(const bytes_t &data) {
	size_t n = data.size();
	std::vector<int64_t> head((size_t)1 << LZ_HASH_BITS, -1);
	std::vector<int64_t> prev(n, -1);
	auto insert = [&](size_t i) {
		if (i + LZ_MATCH_MIN <= n) {
			uint32_t h = lz_hash(data, i);
			prev[i] = head[h];
			head[h] = (int64_t)i;
		}
	};

	lz_bits_t bits;
	size_t k = 0;
	while (k < n) {
		size_t best_len = 0;
		size_t best_j = 0;
		if (k + LZ_MATCH_MIN <= n) {
			int chain = 0;
			for (int64_t j = head[lz_hash(data, k)]; j >= 0 && chain < LZ_CHAIN_MAX; j = prev[j], chain++) {
				if (k - (size_t)j > LZ_WINDOW) {
					break;
				}
				if (((size_t)j + 1) % LZ_WINDOW == 0) {
					continue;
				}
				size_t len = 0;
				while (len < LZ_MATCH_MAX && k + len < n && data[j + len] == data[k + len]) {
					len++;
				}
				if (len > best_len) {
					best_len = len;
					best_j = (size_t)j;
				}
			}
		}
		if (best_len >= LZ_MATCH_MIN) {
			bits.put(0, 1);
			bits.put((uint32_t)((best_j + 1) % LZ_WINDOW), 13);
			bits.put((uint32_t)(best_len - LZ_MATCH_MIN), 4);
			for (size_t i = 0; i < best_len; i++) {
				insert(k + i);
			}
			k += best_len;
		} else {
			bits.put(1, 1);
			bits.put(data[k], 8);
			insert(k);
			k++;
		}
	}
	bits.put(0, 14);
	if (bits.len) {
		bits.put(0, 8 - bits.len);
	}
	return bits.out;
}

bytes_t cmp_write(const std::vector<bytes_t> &files) {
	bytes_t b;
	bytes_t all;
	bytes_put_u32_le(b, (uint32_t)files.size());
	for (const bytes_t &f : files) {
		bytes_put_u32_le(b, (uint32_t)f.size());
		all.insert(all.end(), f.begin(), f.end());
	}
	bytes_t stream = lz_encode(all);
	b.insert(b.end(), stream.begin(), stream.end());
	return b;
}
