#ifndef PORT_DATATYPES_H
#define PORT_DATATYPES_H

#include <stddef.h>
#include <stdint.h>

#include "port/exec.h"

// Stand-in for the platform's sound objects on Linux: a sound object is a
// WAV file (RIFF WAVE, PCM of 8, 16, 24 or 32 bits or 32-bit floats, one or
// two channels, any rate) read whole and converted to the audio device's
// format (stereo floats at 44100 Hz). Triggered objects are mixed into the
// game's audio device after the node mixer; while the game's device is not
// open (the WAV engine with music off) they play through a device of their
// own. An object raises its signal on its task once, when its last frame
// has been mixed.
// Stands on: SDL2's audio (conversion and device), the audio device module,
// the file stand-in (port/dos.h) and the task signals (port/exec.h).

// Tags of object creation, and their values.
#define TAG_DONE 0u
#define DTA_GroupID 0x8000101Fu
#define DTA_Repeat 0x80001026u
#define SDTA_Volume 0x800011F9u
#define SDTA_SignalTask 0x800011FBu
#define SDTA_SignalBit 0x800011FCu
#define SDTA_Pan 0x80001203u
#define GID_SOUND 0x736F756Eu

// The trigger method and its functions.
#define DTM_TRIGGER 0x631u
#define STM_PLAY 2u
#define STM_STOP 4u

#define SDTA_VOLUME_MAX 64

typedef struct {
	uint32_t tag;
	uintptr_t data;
} dt_tag_t;

typedef struct dt_object_t dt_object_t;

// 1: the sound objects can be made.
int dt_open_library(void);

// A sound object from the file at the (logical) path, or NULL when the file
// is missing, cut short or not a WAV file this layer can play; then
// dt_last_error tells why, for the calling thread.
dt_object_t *dt_new_object(const char *path, const dt_tag_t *tags);
const char *dt_last_error(void);
// Sets SDTA_Volume (0..64; other values are clamped).
void dt_set_attrs(dt_object_t *object, const dt_tag_t *tags);
// STM_PLAY plays the object from its start; STM_STOP stops it.
void dt_do_trigger(dt_object_t *object, uint32_t function);
// Stops the object and frees it; no audio callback touches it afterwards.
void dt_dispose_object(dt_object_t *object);

// Adds the playing objects to `samples` interleaved stereo floats (an
// audio callback's buffer). Called by the game's audio device.
void dt_sound_mix(float *out, uint32_t samples);
// Closes the layer's own device, if it opened one (after every object is
// gone).
void dt_sound_output_close(void);

// The decoded form of a WAV file: frames of stereo floats at 44100 Hz.
typedef struct {
	float *frames;
	uint32_t frame_count;
} dt_wav_t;
// Decodes and converts a whole WAV file; NULL on success, else the reason.
// dt_wav_free releases what a successful decode holds.
const char *dt_wav_decode(const uint8_t *data, size_t len, dt_wav_t *out);
void dt_wav_free(dt_wav_t *wav);

// The number of sound objects alive (made and not disposed).
uint32_t dt_objects_alive(void);

#endif
