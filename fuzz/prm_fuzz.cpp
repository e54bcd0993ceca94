#include "fuzz_common.h"

#include "korvane/object.h"

// The model goes through the real loader; its textures index a list of 12
// entries.
static void prm_fuzz_body(const uint8_t *data, size_t size) {
	fuzz_write_asset("fuzz.prm", data, size);
	texture_list_t list = {40, 12};
	for (object_t *o = object_load_prm("fuzz.prm", list); o; o = o->next) {
		uint8_t *p = o->primitives;
		for (int32_t i = 0; i < o->primitives_len; i++) {
			prm_primitive_t prm = prm_primitive_get(p);
			p += prm_primitive_size(prm.header.type);
		}
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzz_run(prm_fuzz_body, data, size);
	return 0;
}
