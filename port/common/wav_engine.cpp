#include "port/wav_engine.h"

// The WAV sound engine is still to come: these play nothing.

uint8_t wav_echo = 0;

int wav_sound_open_datatypes(void) {
	return 0;
}

void wav_sound_start(uint32_t id) {
	(void)id;
}

void sfx_threads_close(void) {
}
