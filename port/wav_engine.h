#ifndef PORT_WAV_ENGINE_H
#define PORT_WAV_ENGINE_H

#include <stdint.h>

#include "port/exec.h"

// The WAV engine: with the "Core Enhanced" audio engine every one-shot sound
// effect plays one WAV file on a thread of its own, which ends with its
// sound. Files: "korvane/tazmornSFX/" NAME ".WAV", or the same names in
// "korvane/tazmornSFXECHO/" while `wav_echo` is set.
// Stands on: the sound objects (port/datatypes.h), the task signals and
// message ports (port/exec.h), POSIX threads and the save's volume.

#define WAV_SOUND_IDS 35
#define WAV_SOUND_DIR "korvane/tazmornSFX/"
#define WAV_SOUND_ECHO_DIR "korvane/tazmornSFXECHO/"
// The file names by sound id.
static constexpr const char *wav_sound_names[WAV_SOUND_IDS] = {
	"CRUNCH01", "LECTRBLT", "ENGINTKS", "ENGRMBLE", "ENGTHRST", "EXPLODE1", "EXPLODE2",
	"IMPACT01", "MENUMOVE", "MENSLECT", "MNUTOMNU", "MINEDROP", "MISSILE", "OTHRSHIP",
	"POWERUP", "SHIELDON", "SIREN", "TRACTOR", "TURBLNCE", "NEWCROWD", "S-MINES",
	"S-MISSLE", "S-ROCKET", "S-REVCON", "S-SHCKWV", "S-SPECAL", "COUNT3", "COUNT2",
	"COUNT1", "COUNTGO", "SCRAPE", "TALVIK", "MERODYNE", "LUMINEL", "VOSKAR",
};
// Raised by a sound object when its sound has played.
#define WAV_SOUND_DONE_SIGNAL 0x80000u

// Commands a playing sound's control port takes: the message's first word
// after its head.
enum {
	WAV_COMMAND_STOP = 999,
	WAV_COMMAND_VOLUME_MAX = 666,
	WAV_COMMAND_VOLUME_MIN = 333,
};
typedef struct {
	exec_message_t head;
	uint32_t command;
} wav_command_msg_t;
// The control port of a playing sound is named this prefix, the file number
// and a count of the sounds started so far: "Korvane_Sound_Port_<n>_<count>".
#define WAV_SOUND_PORT_PREFIX "Korvane_Sound_Port_"

// 1 while the player's ship is in a track section of 7 or more faces: sounds
// then play from the echo folder. Written by the HUD every frame.
extern uint8_t wav_echo;

// Opens the system's sound-object library; 1 when it opened.
int wav_sound_open_datatypes(void);

// Starts a thread that plays the WAV file of sound id 0..34 to its end;
// nothing waits for it. Other ids start nothing.
void wav_sound_start(uint32_t id);

// Plays the file of number 1..35 (sound id + 1) to its end on the calling
// thread.
void wav_sound_play(uint32_t number);

// The engine's closing step at audio close: every playing sound is stopped
// and its thread has ended when it returns.
void sfx_threads_close(void);

// Sound threads that have started and not yet ended.
uint32_t wav_sound_threads_alive(void);
// Control ports made so far: the count that the next port's name carries,
// less one.
uint32_t wav_sound_ports_made(void);

#endif
