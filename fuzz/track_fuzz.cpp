#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "fuzz_common.h"

#include "korvane/track.h"
#include "mem.h"
#include "platform.h"
#include "utils.h"

// One input holds a circuit's four track files: three big-endian 32-bit
// lengths (library.ttf, track.trv, track.trf), those files, and the rest is
// track.trs. They go through the real readers, the numbering and the pads,
// then every section is queried once.

static const char *const track_fuzz_names[] = {"library.ttf", "track.trv", "track.trf"};

static void track_fuzz_remove(void) {
	char path[256];
	for (const char *name : track_fuzz_names) {
		snprintf(path, sizeof(path), "%s%s", path_assets, name);
		remove(path);
	}
}

static void track_fuzz_body(const uint8_t *data, size_t size) {
	static bool cleanup = false;
	size_t at = 12;
	if (size < at) {
		return;
	}
	for (int i = 0; i < 3; i++) {
		uint32_t len = get_u32_be(data + 4 * i);
		if (len > size - at) {
			return;
		}
		fuzz_write_asset(track_fuzz_names[i], data + at, len);
		at += len;
	}
	fuzz_write_asset("track.trs", data + at, size - at);
	if (!cleanup) {
		atexit(track_fuzz_remove);
		cleanup = true;
	}

	track_state = track_t{};
	track_ttf_t *tiles = track_read_tiles("library.ttf");
	track_state.textures = {0, (uint16_t)(tiles->len < 256 ? tiles->len : 256)};
	mem_temp_free(tiles);
	track_load_geometry("");

	for (int32_t i = 0; i < track_state.section_count; i++) {
		track_section_t *s = &track_state.sections[i];
		track_face_t *road = track_section_first_face(s);
		track_take_pad(road);
		float distance = 0;
		track_find_section(s->center, vec3(1, 0.25f, 1), s, &distance);
	}
	track_animate_pads();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzz_run(track_fuzz_body, data, size);
	return 0;
}
