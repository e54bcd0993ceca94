#include "save.h"

#include <string.h>

#include "utils.h"

// The save record's defaults, validation and file image are still to come:
// the record keeps its magic and dirty byte only.
save_t save = {.magic = SAVE_DATA_MAGIC, .is_dirty = 1};

int save_read(const uint8_t *data, uint32_t len) {
	(void)data;
	(void)len;
	return 0;
}

void save_write(uint8_t out[SAVE_BYTES]) {
	memset(out, 0, SAVE_BYTES);
	put_u32_be(out, save.magic);
	out[4] = save.is_dirty;
}
