#ifndef VDX_H
#define VDX_H

// MPEG-1 movie player: system-stream demultiplexer, video decoder and layer II
// audio decoder, driven by elapsed time. All memory comes from the hunk and is
// never freed; it goes with the hunk reset of the next scene switch.

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#define VDX_BUFFER_DEFAULT_SIZE (256 * 1024)
#define VDX_AUDIO_BLOCK_FRAMES 1152
#define VDX_START_PICTURE 0x00
#define VDX_START_SLICE_FIRST 0x01
#define VDX_START_SLICE_LAST 0xAF
#define VDX_START_USER_DATA 0xB2
#define VDX_START_SEQUENCE 0xB3
#define VDX_START_EXTENSION 0xB5
#define VDX_START_PACK 0xBA
#define VDX_START_SYSTEM 0xBB
#define VDX_PACKET_PRIVATE_1 0xBD
#define VDX_PACKET_AUDIO_1 0xC0
#define VDX_PACKET_AUDIO_2 0xC1
#define VDX_PACKET_AUDIO_3 0xC2
#define VDX_PACKET_VIDEO_1 0xE0

// The hot loops (block decoder, sound synthesis) are also built for AVX2,
// which takes twice the samples per step, and that build is the one called
// on a processor that has it; the arithmetic is the same. VDX_ONE_BUILD
// leaves only the plain build, so that it can be checked on any processor.
#if defined(__x86_64__) && defined(__linux__) && !defined(VDX_ONE_BUILD)
#define VDX_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define VDX_WIDE_VECTORS
#endif
// What those loops call is built into each of them.
#define VDX_INLINE __attribute__((always_inline)) static inline

// Largest picture whose memory (three pictures of whole macroblocks) the
// player takes from the hunk; a bigger sequence header aborts with a message
// that names the movie.
#define VDX_PICTURE_MEMORY_MAX (6 * 1024 * 1024)

// One node pair of a variable-length-code tree: a positive `next` continues
// the code at that index, anything else ends it with `value`.
typedef struct {
	int16_t next;
	int16_t value;
} vdx_vlc_t;

// A code table read several bits at once: `first` has an entry for every
// value of the next `bits` bits, with the code's value and length; a length
// of 0 means the code is longer, and its walk goes on in `tree` at the pair
// `value`.
typedef struct {
	int16_t value;
	uint8_t length;
} vdx_vlc_entry_t;

typedef struct {
	const vdx_vlc_t *tree;
	const vdx_vlc_entry_t *first;
	uint32_t bits;
} vdx_vlc_lookup_t;

typedef struct vdx_input_t vdx_input_t;
typedef void (*vdx_input_load_t)(vdx_input_t *input, void *user);

typedef enum {
	VDX_INPUT_FILE,
	VDX_INPUT_RING,
} vdx_input_mode_t;

struct vdx_input_t {
	uint32_t bit_index;
	uint32_t capacity;
	uint32_t length;
	uint32_t total_size;
	int32_t discard_read_bytes;
	int32_t has_ended;
	FILE *file;
	vdx_input_load_t load;
	void *load_user;
	uint8_t *bytes;
	vdx_input_mode_t mode;
};

vdx_input_t *vdx_input_from_file(FILE *file);
vdx_input_t *vdx_input_ring(uint32_t capacity);
bool vdx_input_has(vdx_input_t *input, uint32_t count);
int32_t vdx_input_read_bits(vdx_input_t *input, int32_t count);
void vdx_input_skip(vdx_input_t *input, uint32_t count);
int32_t vdx_input_skip_bytes(vdx_input_t *input, uint8_t value);
void vdx_input_align(vdx_input_t *input);
bool vdx_input_peek_nonzero(vdx_input_t *input, int32_t count);
int16_t vdx_input_read_vlc(vdx_input_t *input, const vdx_vlc_t *table);
uint16_t vdx_input_read_vlc_unsigned(vdx_input_t *input, const vdx_vlc_t *table);

static inline uint32_t vdx_input_bits_left(const vdx_input_t *input) {
	return input->length * 8 - input->bit_index;
}

// The bits from bit `bit_index` of `bytes` to the end of an eight-byte
// fetch (64 less `bit_index & 7` of them), most significant first, at the
// top of the result.
static inline uint64_t vdx_bits_peek64(const uint8_t *bytes, uint32_t bit_index) {
	uint64_t word;
	memcpy(&word, bytes + (bit_index >> 3), sizeof(word));
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
	word = __builtin_bswap64(word);
#endif
	return word << (bit_index & 7);
}

// The 32 bits at bit `bit_index` of `bytes`, most significant first.
static inline uint32_t vdx_bits_peek32(const uint8_t *bytes, uint32_t bit_index) {
	return (uint32_t)(vdx_bits_peek64(bytes, bit_index) >> 32);
}

// The next 32 bits at the read position; bits past what is stored are
// undefined, so the caller uses only as many as vdx_input_bits_left() gives.
// The store's spare bytes behind its capacity keep the fetch inside it.
static inline uint32_t vdx_input_peek32(const vdx_input_t *input) {
	return vdx_bits_peek32(input->bytes, input->bit_index);
}

// vdx_input_read_bits() for the stored bits without a call.
static inline int32_t vdx_input_get_bits(vdx_input_t *input, int32_t count) {
	if (count > 0 && vdx_input_bits_left(input) >= (uint32_t)count) {
		uint32_t value = vdx_input_peek32(input) >> (32 - count);
		input->bit_index += (uint32_t)count;
		return (int32_t)value;
	}
	return vdx_input_read_bits(input, count);
}

// Goes on with a code walk at pair `index` of `tree` over the bits of `word`
// (most significant first); `*used` counts the bits the code took in all. No
// walk passes 32 bits.
static inline uint16_t vdx_vlc_walk_word(const vdx_vlc_t *tree, int32_t index, uint32_t word, uint32_t *used) {
	for (;;) {
		const vdx_vlc_t *e = &tree[index + (word >> 31)];
		word <<= 1;
		(*used)++;
		if (e->next <= 0 || *used >= 32) {
			return (uint16_t)e->value;
		}
		index = e->next;
	}
}

// Reads one code as vdx_input_read_vlc_unsigned() does with the lookup's
// tree, several bits per step where 32 bits are stored.
static inline uint16_t vdx_input_read_code(vdx_input_t *input, const vdx_vlc_lookup_t *lookup) {
	if (vdx_input_bits_left(input) >= 32) {
		uint32_t word = vdx_input_peek32(input);
		vdx_vlc_entry_t e = lookup->first[word >> (32 - lookup->bits)];
		uint32_t used = e.length;
		uint16_t value = (uint16_t)e.value;
		if (used == 0) {
			used = lookup->bits;
			value = vdx_vlc_walk_word(lookup->tree, e.value, word << lookup->bits, &used);
		}
		input->bit_index += used;
		return value;
	}
	return vdx_input_read_vlc_unsigned(input, lookup->tree);
}
int32_t vdx_input_next_start_code(vdx_input_t *input);
int32_t vdx_input_find_start_code(vdx_input_t *input, int32_t code);
int32_t vdx_input_has_start_code(vdx_input_t *input, int32_t code);
uint32_t vdx_input_write(vdx_input_t *input, const uint8_t *data, uint32_t count);
// Bytes a write may add now without growing the store (read bytes count as
// free while they may be dropped).
uint32_t vdx_input_room(const vdx_input_t *input);
void vdx_input_discard_read_bytes(vdx_input_t *input);
void vdx_input_signal_end(vdx_input_t *input);
void vdx_input_rewind(vdx_input_t *input);

typedef struct {
	int32_t type;
	int32_t length;
	uint8_t *data;
} vdx_stream_packet_t;

typedef struct {
	vdx_input_t *input;
	int32_t start_code;
	int32_t has_pack_header;
	int32_t has_system_header;
	int32_t has_headers;
	int32_t audio_stream_count;
	int32_t video_stream_count;
	vdx_stream_packet_t current;
	vdx_stream_packet_t pending;
	// 1 once a pack header of another kind (MPEG-2) was met: the file is
	// not a movie this player can read, and no later pack is looked at
	int32_t has_refused;
} vdx_demuxer_t;

vdx_demuxer_t *vdx_demuxer_create(vdx_input_t *input);
int32_t vdx_demuxer_read_headers(vdx_demuxer_t *demuxer);
vdx_stream_packet_t *vdx_demuxer_next_packet(vdx_demuxer_t *demuxer);
int32_t vdx_demuxer_has_ended(vdx_demuxer_t *demuxer);

typedef struct {
	uint32_t width;
	uint32_t height;
	uint8_t *data;
} vdx_plane_t;

typedef struct {
	double time;
	uint32_t width;
	uint32_t height;
	vdx_plane_t y;
	vdx_plane_t cr;
	vdx_plane_t cb;
} vdx_video_frame_t;

typedef struct {
	int32_t full_pel;
	int32_t is_set;
	int32_t r_size;
	int32_t h;
	int32_t v;
} vdx_motion_t;

typedef struct {
	double frame_rate;
	double time;
	int32_t frames_output;
	int32_t width, height;
	int32_t mb_width, mb_height, mb_count;
	int32_t luma_width, luma_height;
	int32_t chroma_width, chroma_height;
	int32_t start_code;
	int32_t picture_type;
	vdx_motion_t motion_forward, motion_backward;
	int32_t has_sequence_header;
	int32_t quantizer_scale;
	int32_t slice_begin;
	int32_t macroblock_address;
	int32_t mb_row, mb_col;
	int32_t macroblock_type;
	int32_t macroblock_intra;
	int32_t dc_predictor[3];
	vdx_input_t *input;
	vdx_video_frame_t current, forward, backward;
	uint8_t *picture_memory;
	int32_t block[64];
	uint8_t intra_matrix[64];
	uint8_t non_intra_matrix[64];
	// The same in the order of the coefficients' scan
	uint8_t intra_matrix_scan[64];
	uint8_t non_intra_matrix_scan[64];
	uint8_t premultiplier_scan[64];
	// Per kind of block (non-intra, intra): the quantiser scale times the
	// matrix in scan order, the scale it was made for (0 none yet) and
	// whether levels of common codes may need the clamp with it
	int32_t scale_scan[2][64];
	int32_t scale_quantizer[2];
	int32_t scale_clamped[2];
	int32_t has_reference;
	// 1 once the sequence header was refused (a size or frame rate code out
	// of range, an MPEG-2 sequence, too short): the stream then has no
	// sequence and is not read again
	int32_t has_refused;
} vdx_video_decoder_t;

vdx_video_decoder_t *vdx_video_create(vdx_input_t *input);
int32_t vdx_video_has_header(vdx_video_decoder_t *decoder);
// Whether the decoder takes more of its stream: not once its sequence was
// refused.
bool vdx_video_is_reading(const vdx_video_decoder_t *decoder);
vdx_video_frame_t *vdx_video_decode_frame(vdx_video_decoder_t *decoder);
void vdx_video_rewind(vdx_video_decoder_t *decoder);

static inline uint8_t vdx_clamp_u8(int32_t v) {
	return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Writes frame.width x frame.height pixels (even part) as R, G, B into dest;
// alpha bytes are left as they are.
void vdx_frame_to_rgba(const vdx_video_frame_t *frame, uint8_t *dest, int32_t stride);

typedef struct {
	double time;
	uint32_t count;
	float samples[VDX_AUDIO_BLOCK_FRAMES * 2];
} vdx_audio_block_t;

typedef struct {
	uint16_t levels;
	uint8_t group;
	uint8_t bits;
} vdx_quant_class_t;

typedef struct {
	double time;
	int32_t samples_decoded;
	int32_t samplerate_index;
	int32_t bitrate_index;
	int32_t version, layer;
	int32_t mode;
	int32_t bound;
	int32_t v_pos;
	int32_t next_frame_size;
	int32_t has_header;
	vdx_input_t *input;
	const vdx_quant_class_t *allocation[2][32];
	uint8_t scale_factor_select[2][32];
	int32_t scale_factor[2][32][3];
	int32_t sample[2][32][3];
	vdx_audio_block_t block;
	float window[1024];
	float v[2][1024];
	float u[32];
	// Bytes passed over before the first accepted header, and the headers
	// of frames of other kinds (layer I or III, the half rates of MPEG-2)
	// met meanwhile: past VDX_AUDIO_SEARCH_MAX bytes, or at
	// VDX_AUDIO_OTHER_HEADERS_MAX such headers, the stream is taken as one
	// this decoder cannot read and has_refused is set. Until then it pulls
	// packets for its search, and the other stream's input fills meanwhile,
	// so a stream of other frames is given up after a few of them.
	uint32_t bytes_searched;
	int32_t other_headers;
	int32_t has_refused;
} vdx_audio_decoder_t;

#define VDX_AUDIO_SEARCH_MAX (32 * 1024)
#define VDX_AUDIO_OTHER_HEADERS_MAX 4

vdx_audio_decoder_t *vdx_audio_create(vdx_input_t *input);
vdx_audio_block_t *vdx_audio_decode_block(vdx_audio_decoder_t *decoder);
int32_t vdx_audio_samplerate(vdx_audio_decoder_t *decoder);
bool vdx_audio_is_reading(const vdx_audio_decoder_t *decoder);
void vdx_audio_rewind(vdx_audio_decoder_t *decoder);
// Requantises one code list of a class with a scale-factor index (3 codes),
// as the standard does: the value (2 code - levels + 1) / levels times the
// scale factor, in units of 2^-VDX_AUDIO_SAMPLE_BITS.
#define VDX_AUDIO_SAMPLE_BITS 22
void vdx_audio_requantize(const vdx_quant_class_t *q, int32_t scale_index, const int32_t *codes, int32_t *out);

typedef struct vdx_player_t vdx_player_t;
typedef void (*vdx_video_callback_t)(vdx_player_t *player, vdx_video_frame_t *frame, void *user);
typedef void (*vdx_audio_callback_t)(vdx_player_t *player, vdx_audio_block_t *block, void *user);

struct vdx_player_t {
	vdx_demuxer_t *demuxer;
	double time;
	int32_t has_ended;
	int32_t loop;
	int32_t has_decoders;
	int32_t video_enabled;
	int32_t video_packet_type;
	vdx_input_t *video_input;
	vdx_video_decoder_t *video_decoder;
	int32_t audio_enabled;
	int32_t audio_stream_index;
	int32_t audio_packet_type;
	vdx_input_t *audio_input;
	vdx_audio_decoder_t *audio_decoder;
	vdx_video_callback_t on_video;
	void *on_video_user;
	vdx_audio_callback_t on_audio;
	void *on_audio_user;
};

vdx_player_t *vdx_open_file(const char *path);
void vdx_player_set_video_callback(vdx_player_t *player, vdx_video_callback_t fn, void *user);
void vdx_player_set_audio_callback(vdx_player_t *player, vdx_audio_callback_t fn, void *user);
void vdx_player_set_loop(vdx_player_t *player, int32_t loop);
void vdx_player_set_audio_enabled(vdx_player_t *player, int32_t enabled);
void vdx_player_set_audio_stream(vdx_player_t *player, int32_t index);
int32_t vdx_player_width(vdx_player_t *player);
int32_t vdx_player_height(vdx_player_t *player);
int32_t vdx_player_init_decoders(vdx_player_t *player);
void vdx_decode_seconds(vdx_player_t *player, double seconds);
void vdx_player_rewind(vdx_player_t *player);
// Closes the movie file; the player's memory stays with the hunk.
void vdx_player_close(vdx_player_t *player);
void vdx_player_pull_packets(vdx_player_t *player, int32_t wanted_type);
// The path of the movie opened last, for messages about its data.
const char *vdx_player_source(void);

// Code trees of the video syntax, shared with the tests.
extern const vdx_vlc_t *const vdx_vlc_address_increment;
extern const vdx_vlc_t *const vdx_vlc_macroblock_type_i;
extern const vdx_vlc_t *const vdx_vlc_macroblock_type_p;
extern const vdx_vlc_t *const vdx_vlc_macroblock_type_b;
extern const vdx_vlc_t *const vdx_vlc_coded_block_pattern;
extern const vdx_vlc_t *const vdx_vlc_motion;
extern const vdx_vlc_t *const vdx_vlc_dc_size_luma;
extern const vdx_vlc_t *const vdx_vlc_dc_size_chroma;
extern const vdx_vlc_t *const vdx_vlc_coefficient;
// The same codes, read several bits at once.
extern const vdx_vlc_lookup_t vdx_lookup_address_increment;
extern const vdx_vlc_lookup_t vdx_lookup_macroblock_type_i;
extern const vdx_vlc_lookup_t vdx_lookup_macroblock_type_p;
extern const vdx_vlc_lookup_t vdx_lookup_macroblock_type_b;
extern const vdx_vlc_lookup_t vdx_lookup_coded_block_pattern;
extern const vdx_vlc_lookup_t vdx_lookup_motion;
extern const vdx_vlc_lookup_t vdx_lookup_dc_size_luma;
extern const vdx_vlc_lookup_t vdx_lookup_dc_size_chroma;
extern const vdx_vlc_lookup_t vdx_lookup_coefficient;
// The coefficient codes of a block after its first coefficient, with their
// sign bit, read at once from the next VDX_COEFFICIENT_BITS bits: the run,
// the signed level and the bits taken, or the end of the block (run
// VDX_COEFFICIENT_END). A length of 0 leaves the code to the tree (escapes,
// longer codes, unused patterns).
typedef struct {
	int16_t level;
	uint8_t run;
	uint8_t length;
} vdx_coefficient_entry_t;

#define VDX_COEFFICIENT_BITS 12
#define VDX_COEFFICIENT_END 0xff
extern const vdx_coefficient_entry_t *const vdx_coefficient_next;
extern const uint8_t vdx_zigzag[64];
extern const uint8_t vdx_default_intra_matrix[64];

#endif
