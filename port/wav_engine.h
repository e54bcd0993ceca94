#ifndef PORT_WAV_ENGINE_H
#define PORT_WAV_ENGINE_H

#include <stdint.h>

#define WAV_SOUND_IDS 35

// 1 while the player's ship is in a track section of 7 or more faces: sounds
// then play from the echo folder. Written by the HUD every frame.
extern uint8_t wav_echo;

// Opens the system's sound-object library; 1 when it opened.
int wav_sound_open_datatypes(void);

// Starts a thread that plays the WAV file of sound id 0..34 to its end;
// nothing waits for it. Other ids start nothing.
void wav_sound_start(uint32_t id);

// The engine's closing step at audio close.
void sfx_threads_close(void);

#endif
