/*
 * Turns lists of bit strings into the constant lookup data that the video decoder reads
 * variable-length codes with. Each list first becomes a tree of entry pairs, and the tree is then
 * walked over every value of a fixed number of leading bits to fill a direct table, so a short
 * code costs one lookup. The coefficient tree also feeds a second table that resolves run, sign
 * and end of block together. All of this is evaluated at compile time and stays constant, so the
 * order that matters is that of definition: list, tree, then the tables made from it. The scan
 * order and default matrix at the end are plain data.
 */
#include "korvane/intro/vdx.h"

// Code tables of the MPEG-1 video syntax, written as bit strings and turned
// into the reader's code trees at compile time.

typedef struct {
	// Holds only the digits 0 and 1, first bit of the stream first. Within one list no code may
	// begin another: the shorter one's leaf would be turned into an inner node, or would cut off
	// the longer one.
	const char *code;
	int16_t value;
} vdx_vlc_code_t;

// Entries, not codes: each inner node takes two. A list that needs more writes past the array
// during constant evaluation, which stops the build.
#define VDX_VLC_TREE_MAX 512

typedef struct {
	vdx_vlc_t e[VDX_VLC_TREE_MAX];
} vdx_vlc_tree_t;

// Each code walks from the root pair, making a new pair for every inner node
// it passes; the last bit's entry holds the symbol. Unused codes read 0.
static constexpr vdx_vlc_tree_t vdx_vlc_build(const vdx_vlc_code_t *codes, int count) {
	vdx_vlc_tree_t tree = {};
	// Entries 0 and 1 are the root pair, so the first free pair starts at 2.
	int16_t pairs = 2;
	for (int c = 0; c < count; c++) {
		const char *s = codes[c].code;
		int index = 0;
		for (int i = 0; s[i]; i++) {
			// The two entries of a pair are adjacent, bit 0 first. In the address list, "011" goes
			// from entry 0 to pair 2, from entry 3 to pair 4, and ends in entry 5 with the value
			// 2; "010" shares that path and ends in entry 4.
			int entry = index + (s[i] - '0');
			if (!s[i + 1]) {
				// No entry ever leads back to the root, so 0 is free to mark a leaf. A zeroed
				// entry that no code reaches looks the same, and so ends a walk too.
				tree.e[entry].next = 0;
				tree.e[entry].value = codes[c].value;
				break;
			}
			// Codes with a common beginning share its pairs; a new one is made only where no
			// earlier code has passed.
			if (tree.e[entry].next <= 0) {
				tree.e[entry].next = pairs;
				pairs += 2;
			}
			index = tree.e[entry].next;
		}
	}
	return tree;
}

// Values 1 to 33 are increments. 34 is stuffing, which the macroblock decoder skips, and 35 is an
// escape that adds 33 and reads on: an escape followed by "011" gives 33 + 2 = 35.
static constexpr vdx_vlc_code_t codes_address_increment[] = {
	{"1", 1},
	{"011", 2},
	{"010", 3},
	{"0011", 4},
	{"0010", 5},
	{"00011", 6},
	{"00010", 7},
	{"0000111", 8},
	{"0000110", 9},
	{"00001011", 10},
	{"00001010", 11},
	{"00001001", 12},
	{"00001000", 13},
	{"00000111", 14},
	{"00000110", 15},
	{"0000010111", 16},
	{"0000010110", 17},
	{"0000010101", 18},
	{"0000010100", 19},
	{"0000010011", 20},
	{"0000010010", 21},
	{"00000100011", 22},
	{"00000100010", 23},
	{"00000100001", 24},
	{"00000100000", 25},
	{"00000011111", 26},
	{"00000011110", 27},
	{"00000011101", 28},
	{"00000011100", 29},
	{"00000011011", 30},
	{"00000011010", 31},
	{"00000011001", 32},
	{"00000011000", 33},
	{"00000001111", 34},
	{"00000001000", 35},
};
// The values of the three type lists are the decoder's VDX_MB_ flags or'ed together, so they must
// change with them: 0x11 is intra (0x01) with a new quantiser scale (0x10).
static constexpr vdx_vlc_code_t codes_macroblock_type_i[] = {
	{"1", 0x01},
	{"01", 0x11},
};
// 0x02 has a pattern but no forward flag; the decoder then sets the forward vector to zero and
// still predicts from it.
static constexpr vdx_vlc_code_t codes_macroblock_type_p[] = {
	{"1", 0x0A},
	{"01", 0x02},
	{"001", 0x08},
	{"00011", 0x01},
	{"00010", 0x1A},
	{"00001", 0x12},
	{"000001", 0x11},
};
static constexpr vdx_vlc_code_t codes_macroblock_type_b[] = {
	{"10", 0x0C},
	{"11", 0x0E},
	{"010", 0x04},
	{"011", 0x06},
	{"0010", 0x08},
	{"0011", 0x0A},
	{"00011", 0x01},
	{"00010", 0x1E},
	{"000011", 0x1A},
	{"000010", 0x16},
	{"000001", 0x11},
};
// One bit for each of the six blocks, 0x20 for the first: 60 is 111100, the four luma blocks
// without chroma. There is no code for 0, which the decoder assumes when a non-intra type lacks
// the pattern flag.
static constexpr vdx_vlc_code_t codes_coded_block_pattern[] = {
	{"111", 60},
	{"1101", 4},
	{"1100", 8},
	{"1011", 16},
	{"1010", 32},
	{"10011", 12},
	{"10010", 48},
	{"10001", 20},
	{"10000", 40},
	{"01111", 28},
	{"01110", 44},
	{"01101", 52},
	{"01100", 56},
	{"01011", 1},
	{"01010", 61},
	{"01001", 2},
	{"01000", 62},
	{"001111", 24},
	{"001110", 36},
	{"001101", 3},
	{"001100", 63},
	{"0010111", 5},
	{"0010110", 9},
	{"0010101", 17},
	{"0010100", 33},
	{"0010011", 6},
	{"0010010", 10},
	{"0010001", 18},
	{"0010000", 34},
	{"00011111", 7},
	{"00011110", 11},
	{"00011101", 19},
	{"00011100", 35},
	{"00011011", 13},
	{"00011010", 49},
	{"00011001", 21},
	{"00011000", 41},
	{"00010111", 14},
	{"00010110", 50},
	{"00010101", 22},
	{"00010100", 42},
	{"00010011", 15},
	{"00010010", 51},
	{"00010001", 23},
	{"00010000", 43},
	{"00001111", 25},
	{"00001110", 37},
	{"00001101", 26},
	{"00001100", 38},
	{"00001011", 29},
	{"00001010", 45},
	{"00001001", 53},
	{"00001000", 57},
	{"00000111", 30},
	{"00000110", 46},
	{"00000101", 54},
	{"00000100", 58},
	{"000000111", 31},
	{"000000110", 47},
	{"000000101", 55},
	{"000000100", 59},
	{"000000011", 27},
	{"000000010", 39},
};
// The last bit of every code but "1" is the sign: "0010" is 2 and "0011" is -2. With a nonzero
// r_size the decoder refines the step by that many extra bits: code 2 with r_size 1 and extra bit
// 1 gives (1 << 1) + 1 + 1 = 4.
static constexpr vdx_vlc_code_t codes_motion[] = {
	{"00000011001", -16},
	{"00000011011", -15},
	{"00000011101", -14},
	{"00000011111", -13},
	{"00000100001", -12},
	{"00000100011", -11},
	{"0000010011", -10},
	{"0000010101", -9},
	{"0000010111", -8},
	{"00000111", -7},
	{"00001001", -6},
	{"00001011", -5},
	{"0000111", -4},
	{"00011", -3},
	{"0011", -2},
	{"011", -1},
	{"1", 0},
	{"010", 1},
	{"0010", 2},
	{"00010", 3},
	{"0000110", 4},
	{"00001010", 5},
	{"00001000", 6},
	{"00000110", 7},
	{"0000010110", 8},
	{"0000010100", 9},
	{"0000010010", 10},
	{"00000100010", 11},
	{"00000100000", 12},
	{"00000011110", 13},
	{"00000011100", 14},
	{"00000011010", 15},
	{"00000011000", 16},
};
// The value is the number of bits of the DC difference that follows, none for 0. With size 3, the
// bits 101 add 5, while 010 has its top bit clear and adds 2 + 1 - 8 = -5.
static constexpr vdx_vlc_code_t codes_dc_size_luma[] = {
	{"100", 0},
	{"00", 1},
	{"01", 2},
	{"101", 3},
	{"110", 4},
	{"1110", 5},
	{"11110", 6},
	{"111110", 7},
	{"1111110", 8},
};
static constexpr vdx_vlc_code_t codes_dc_size_chroma[] = {
	{"00", 0},
	{"01", 1},
	{"10", 2},
	{"110", 3},
	{"1110", 4},
	{"11110", 5},
	{"111110", 6},
	{"1111110", 7},
	{"11111110", 8},
};
// The high byte is the run of zeros, the low byte the level without its sign, which is the next
// bit: 0x0301 is run 3, level 1. The escape 0xffff is stored as -1, so readers go through uint16_t
// to compare it. The largest level, 0x28, must not exceed VDX_TABLE_LEVEL_MAX, on which leaving
// out the clamp depends.
static constexpr vdx_vlc_code_t codes_coefficient[] = {
	{"1", 0x0001},
	{"011", 0x0101},
	{"0100", 0x0002},
	{"0101", 0x0201},
	{"00101", 0x0003},
	{"00111", 0x0301},
	{"00110", 0x0401},
	{"000110", 0x0102},
	{"000111", 0x0501},
	{"000101", 0x0601},
	{"000100", 0x0701},
	{"0000110", 0x0004},
	{"0000100", 0x0202},
	{"0000111", 0x0801},
	{"0000101", 0x0901},
	{"00100110", 0x0005},
	{"00100001", 0x0006},
	{"00100101", 0x0103},
	{"00100100", 0x0302},
	{"00100111", 0x0a01},
	{"00100011", 0x0b01},
	{"00100010", 0x0c01},
	{"00100000", 0x0d01},
	{"0000001010", 0x0007},
	{"0000001100", 0x0104},
	{"0000001011", 0x0203},
	{"0000001111", 0x0402},
	{"0000001001", 0x0502},
	{"0000001110", 0x0e01},
	{"0000001101", 0x0f01},
	{"0000001000", 0x1001},
	{"000000011101", 0x0008},
	{"000000011000", 0x0009},
	{"000000010011", 0x000a},
	{"000000010000", 0x000b},
	{"000000011011", 0x0105},
	{"000000010100", 0x0204},
	{"000000011100", 0x0303},
	{"000000010010", 0x0403},
	{"000000011110", 0x0602},
	{"000000010101", 0x0702},
	{"000000010001", 0x0802},
	{"000000011111", 0x1101},
	{"000000011010", 0x1201},
	{"000000011001", 0x1301},
	{"000000010111", 0x1401},
	{"000000010110", 0x1501},
	{"0000000011010", 0x000c},
	{"0000000011001", 0x000d},
	{"0000000011000", 0x000e},
	{"0000000010111", 0x000f},
	{"0000000010110", 0x0106},
	{"0000000010101", 0x0107},
	{"0000000010100", 0x0205},
	{"0000000010011", 0x0304},
	{"0000000010010", 0x0503},
	{"0000000010001", 0x0902},
	{"0000000010000", 0x0a02},
	{"0000000011111", 0x1601},
	{"0000000011110", 0x1701},
	{"0000000011101", 0x1801},
	{"0000000011100", 0x1901},
	{"0000000011011", 0x1a01},
	{"00000000011111", 0x0010},
	{"00000000011110", 0x0011},
	{"00000000011101", 0x0012},
	{"00000000011100", 0x0013},
	{"00000000011011", 0x0014},
	{"00000000011010", 0x0015},
	{"00000000011001", 0x0016},
	{"00000000011000", 0x0017},
	{"00000000010111", 0x0018},
	{"00000000010110", 0x0019},
	{"00000000010101", 0x001a},
	{"00000000010100", 0x001b},
	{"00000000010011", 0x001c},
	{"00000000010010", 0x001d},
	{"00000000010001", 0x001e},
	{"00000000010000", 0x001f},
	{"000000000011000", 0x0020},
	{"000000000010111", 0x0021},
	{"000000000010110", 0x0022},
	{"000000000010101", 0x0023},
	{"000000000010100", 0x0024},
	{"000000000010011", 0x0025},
	{"000000000010010", 0x0026},
	{"000000000010001", 0x0027},
	{"000000000010000", 0x0028},
	{"000000000011111", 0x0108},
	{"000000000011110", 0x0109},
	{"000000000011101", 0x010a},
	{"000000000011100", 0x010b},
	{"000000000011011", 0x010c},
	{"000000000011010", 0x010d},
	{"000000000011001", 0x010e},
	{"0000000000010011", 0x010f},
	{"0000000000010010", 0x0110},
	{"0000000000010001", 0x0111},
	{"0000000000010000", 0x0112},
	{"0000000000010100", 0x0603},
	{"0000000000011010", 0x0b02},
	{"0000000000011001", 0x0c02},
	{"0000000000011000", 0x0d02},
	{"0000000000010111", 0x0e02},
	{"0000000000010110", 0x0f02},
	{"0000000000010101", 0x1002},
	{"0000000000011111", 0x1b01},
	{"0000000000011110", 0x1c01},
	{"0000000000011101", 0x1d01},
	{"0000000000011100", 0x1e01},
	{"0000000000011011", 0x1f01},
	{"000001", (int16_t)0xffff},
};

// The first `bits` bits of every code at once: each value of them walks the
// tree as far as they reach, so that a lookup takes the bits, and reads the
// value, that the walk bit by bit would.
template <uint32_t bits>
struct vdx_vlc_first_t {
	vdx_vlc_entry_t e[1u << bits];
};

template <uint32_t bits>
static constexpr vdx_vlc_first_t<bits> vdx_vlc_first(const vdx_vlc_tree_t &tree) {
	vdx_vlc_first_t<bits> first = {};
	for (uint32_t prefix = 0; prefix < (1u << bits); prefix++) {
		int32_t index = 0;
		// Length 0 means that the code is not finished within these bits; the value is then the
		// pair at which the walk goes on.
		first.e[prefix] = {0, 0};
		for (uint32_t depth = 0; depth < bits; depth++) {
			// The top bit of the prefix is the first bit of the stream.
			const vdx_vlc_t &e = tree.e[index + ((prefix >> (bits - 1 - depth)) & 1)];
			if (e.next <= 0) {
				first.e[prefix] = {e.value, (uint8_t)(depth + 1)};
				break;
			}
			index = e.next;
			first.e[prefix].value = (int16_t)index;
		}
	}
	return first;
}

// `bits` is the longest code of each table but the coefficients', whose
// rare long codes go on in the tree.
#define VDX_VLC_TREE(name, codes, bits) \
	static constexpr vdx_vlc_tree_t tree_##name = vdx_vlc_build(codes, sizeof(codes) / sizeof(codes[0])); \
	const vdx_vlc_t *const vdx_vlc_##name = tree_##name.e; \
	static constexpr vdx_vlc_first_t<bits> first_##name = vdx_vlc_first<bits>(tree_##name); \
	const vdx_vlc_lookup_t vdx_lookup_##name = {tree_##name.e, first_##name.e, bits}

// The bit count must not be below the longest code here unless the reader also follows entries of
// length 0; a larger one only makes the table grow, doubling with each bit.
VDX_VLC_TREE(address_increment, codes_address_increment, 11);
VDX_VLC_TREE(macroblock_type_i, codes_macroblock_type_i, 2);
VDX_VLC_TREE(macroblock_type_p, codes_macroblock_type_p, 6);
VDX_VLC_TREE(macroblock_type_b, codes_macroblock_type_b, 6);
VDX_VLC_TREE(coded_block_pattern, codes_coded_block_pattern, 9);
VDX_VLC_TREE(motion, codes_motion, 11);
VDX_VLC_TREE(dc_size_luma, codes_dc_size_luma, 7);
VDX_VLC_TREE(dc_size_chroma, codes_dc_size_chroma, 8);
// Codes run to 16 bits, so up to five more are walked in the tree.
VDX_VLC_TREE(coefficient, codes_coefficient, 11);

typedef struct {
	// Length 0 sends the reader to the slower path, which handles whatever one lookup cannot
	// settle.
	vdx_coefficient_entry_t e[1u << VDX_COEFFICIENT_BITS];
} vdx_coefficient_table_t;

// Walks the coefficient tree over every pattern of the table's bits; a code
// and its sign that fit are entered, "10" as the end of the block and "11"
// as run 0, level 1 (the code "1" after the first coefficient).
static constexpr vdx_coefficient_table_t vdx_coefficient_table(const vdx_vlc_tree_t &tree) {
	vdx_coefficient_table_t table = {};
	for (uint32_t prefix = 0; prefix < (1u << VDX_COEFFICIENT_BITS); prefix++) {
		// Bit 0 is the topmost of the prefix, the next one in the stream.
		auto bit = [prefix](uint32_t at) { return (int32_t)((prefix >> (VDX_COEFFICIENT_BITS - 1 - at)) & 1); };
		table.e[prefix] = {0, 0, 0};
		int32_t index = 0;
		uint32_t length = 0;
		int16_t value = 0;
		bool ended = false;
		while (length < VDX_COEFFICIENT_BITS) {
			const vdx_vlc_t &e = tree.e[index + bit(length)];
			length++;
			if (e.next <= 0) {
				value = e.value;
				ended = true;
				break;
			}
			index = e.next;
		}
		// Codes too long for the table, unused codes and the escape keep length 0.
		if (!ended || value == 0 || value == (int16_t)0xffff) {
			continue;
		}
		if (value == 1) {
			// Valid only after a block's first coefficient. A non-intra block therefore reads its
			// first code without this table, and an intra block has its DC value before it.
			if (!bit(length)) {
				table.e[prefix] = {0, VDX_COEFFICIENT_END, (uint8_t)(length + 1)};
				continue;
			}
			// The second 1 belongs to the code, so the sign comes after it: "110" is level 1 and
			// "111" level -1, both of length 3.
			length++;
		}
		// The code fits but its sign does not. Reading that bit would shift by a negative count,
		// so the entry is left to the slower path.
		if (length + 1 > VDX_COEFFICIENT_BITS) {
			continue;
		}
		int16_t level = (int16_t)(value & 0xff);
		// The length includes the sign: "0111" is code "011" (0x0101) and a 1, giving level -1,
		// run 1, length 4.
		table.e[prefix] = {(int16_t)(bit(length) ? -level : level), (uint8_t)((uint16_t)value >> 8), (uint8_t)(length + 1)};
	}
	return table;
}

static constexpr vdx_coefficient_table_t coefficient_next = vdx_coefficient_table(tree_coefficient);
const vdx_coefficient_entry_t *const vdx_coefficient_next = coefficient_next.e;

// Maps a position in coded order to row * 8 + column: position 2 is 8, the start of the second
// row. Both matrices and coefficients are placed through it.
const uint8_t vdx_zigzag[64] = {
	0, 1, 8, 16, 9, 2, 3, 10,
	17, 24, 32, 25, 18, 11, 4, 5,
	12, 19, 26, 33, 40, 48, 41, 34,
	27, 20, 13, 6, 7, 14, 21, 28,
	35, 42, 49, 56, 57, 50, 43, 36,
	29, 22, 15, 23, 30, 37, 44, 51,
	58, 59, 52, 45, 38, 31, 39, 46,
	53, 60, 61, 54, 47, 55, 62, 63,
};

// Stored row by row, not in coded order, and not symmetric (row 1, column 3 is 24; row 3, column 1
// is 22). The sequence header copies it as it is and derives the coded-order version through
// vdx_zigzag.
const uint8_t vdx_default_intra_matrix[64] = {
	8, 16, 19, 22, 26, 27, 29, 34,
	16, 16, 22, 24, 27, 29, 34, 37,
	19, 22, 26, 27, 29, 34, 34, 38,
	22, 22, 26, 27, 29, 34, 37, 40,
	22, 26, 27, 29, 32, 35, 40, 48,
	26, 27, 29, 32, 35, 40, 48, 58,
	26, 27, 29, 34, 38, 46, 56, 69,
	27, 29, 35, 38, 46, 56, 69, 83,
};
