#ifndef AUDIO_DEVICE_H
#define AUDIO_DEVICE_H

#include <stdint.h>

// The SDL2 output device that the node mixer plays through: 44100 Hz,
// stereo float, 2048-frame buffers. Whether the device is opened, started and
// closed follows the launcher's sound-effect engine and music choices, read
// afresh at every step.

#define AUDIO_DEVICE_RATE 44100
#define AUDIO_DEVICE_CHANNELS 2
#define AUDIO_DEVICE_FRAMES 2048

void audio_device_open(void);

// Opens an output of the device's format (not started) that fills its
// buffers through callback; its id, 0 when SDL cannot open one.
uint32_t audio_device_open_output(void (*callback)(void *user, uint8_t *stream, int len));
void audio_device_close(void);

// SDL2's callback, on SDL2's audio thread; len in bytes.
void audio_device_callback(void *user, uint8_t *stream, int len);

// Thread body that installs the mixer as the mix function and starts the
// device; the sound-bank loader runs it on a thread of its own.
void audio_device_start_mixer(void);

// The mixer mutex: held by the callback for every mix call, and by the main
// thread while it swaps what the audio thread reads.
void audio_device_lock(void);
void audio_device_unlock(void);

// The device id, 0 when no device is open.
uint32_t audio_device_id(void);
// 1 when the device is open and its callback mixes (not the WAV engine with
// music off); the WAV engine's sounds are then mixed into its output.
int audio_device_running(void);

#endif
