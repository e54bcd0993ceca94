/*
 * Plays each sound on a detached thread of its own, which sleeps on signals until the sound ends,
 * a stop command arrives or Ctrl-C is raised. wav_sound_start counts the thread before creating
 * it, and the thread links itself into a shared list while it plays. sfx_threads_close uses that
 * list to interrupt the players and that count to wait for them before it closes the sound output.
 */
#include "port/wav_engine.h"

#include <atomic>
#include <pthread.h>
#include <stdio.h>

#include "korvane/save.h"
#include "port/datatypes.h"

#define WAV_SOUND_PATH_MAX 64
#define WAV_SOUND_PORT_NAME_MAX 48
#define WAV_SOUND_THREAD_STACK (256 * 1024)


uint8_t wav_echo = 0;

// A sound thread while it runs, so that the closing step can stop it.
typedef struct wav_sound_thread_t {
	exec_task_t *task;
	struct wav_sound_thread_t *prev;
	struct wav_sound_thread_t *next;
} wav_sound_thread_t;

// Guards the thread list, the count of started threads and the closing flag.
static pthread_mutex_t wav_sound_thread_mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t wav_sound_thread_ended = PTHREAD_COND_INITIALIZER;
static wav_sound_thread_t *wav_sound_threads = NULL;
static uint32_t wav_sound_threads_started = 0; // started and not yet ended
static int wav_sound_closing = 0;

static std::atomic<uint32_t> wav_sound_port_count{0};
// A file that cannot be played says so once per folder.
static std::atomic<uint8_t> wav_sound_reported[2][WAV_SOUND_IDS];

int wav_sound_open_datatypes(void) {
	return dt_open_library();
}

uint32_t wav_sound_threads_alive(void) {
	pthread_mutex_lock(&wav_sound_thread_mutex);
	uint32_t n = wav_sound_threads_started;
	pthread_mutex_unlock(&wav_sound_thread_mutex);
	return n;
}

uint32_t wav_sound_ports_made(void) {
	return wav_sound_port_count.load();
}

// Scales the saved setting by 40 and drops the fraction, so 0.5 gives 20, capped at
// SDTA_VOLUME_MAX. The negated test also catches a NaN, which must not reach the integer cast.
static int16_t wav_sound_volume(void) {
	float v = save.sfx_volume * 40.0f;
	if (!(v >= 0.0f)) {
		return 0;
	}
	return v > SDTA_VOLUME_MAX ? SDTA_VOLUME_MAX : (int16_t)v;
}

// One control command; 1 when it ends the playback.
static int wav_sound_command(dt_object_t *sound, int16_t *volume, uint32_t command) {
	if (command == WAV_COMMAND_STOP) {
		return 1;
	}
	if (command == WAV_COMMAND_VOLUME_MAX || command == WAV_COMMAND_VOLUME_MIN) {
		if (command == WAV_COMMAND_VOLUME_MAX && *volume > SDTA_VOLUME_MAX) {
			*volume = SDTA_VOLUME_MAX;
		}
		if (command == WAV_COMMAND_VOLUME_MIN && *volume < 0) {
			*volume = 0;
		}
		const dt_tag_t set[] = {{SDTA_Volume, (uintptr_t)*volume}, {TAG_DONE, 0}};
		dt_set_attrs(sound, set);
	}
	return 0;
}

// Takes a number counted from 1, unlike wav_sound_start, and returns when the playback is over.
void wav_sound_play(uint32_t number) {
	if (number < 1 || number > WAV_SOUND_IDS) {
		return;
	}
	int echo = wav_echo == 1;
	char path[WAV_SOUND_PATH_MAX];
	snprintf(path, sizeof(path), "%s%s.WAV", echo ? WAV_SOUND_ECHO_DIR : WAV_SOUND_DIR, wav_sound_names[number - 1]);
	int16_t volume = wav_sound_volume();

	exec_task_t *task = exec_find_task();
	const dt_tag_t tags[] = {
		{DTA_GroupID, GID_SOUND},
		{SDTA_Volume, (uintptr_t)volume},
		{DTA_Repeat, 0},
		{SDTA_Pan, 0},
		{SDTA_SignalTask, (uintptr_t)task},
		{SDTA_SignalBit, WAV_SOUND_DONE_SIGNAL},
		{TAG_DONE, 0},
	};
	// Clears a done signal left from before, which would otherwise end the new sound at its first
	// wait.
	exec_take_signals(WAV_SOUND_DONE_SIGNAL);
	dt_object_t *sound = dt_new_object(path, tags);
	if (!sound) {
		// The exchange sets the mark and reads the old one in a single step, so of several threads
		// failing on the same file just one prints.
		if (!wav_sound_reported[echo][number - 1].exchange(1)) {
			printf("Sound %s not played: %s\n", path, dt_last_error());
			fflush(stdout);
		}
		return;
	}

	char name[WAV_SOUND_PORT_NAME_MAX];
	// The running count keeps port names apart when one sound plays several times at once: sound 3
	// on the first port made ends in 3_1, on the second in 3_2.
	snprintf(name, sizeof(name), WAV_SOUND_PORT_PREFIX "%u_%u", number, wav_sound_port_count.fetch_add(1) + 1);
	exec_port_t *port = exec_create_port(name);
	if (port) {
		uint32_t port_mask = exec_port_signal_mask(port);
		int plays = 1;
		int over = 0;
		dt_do_trigger(sound, STM_PLAY);
		while (!over) {
			uint32_t got = exec_wait(port_mask | WAV_SOUND_DONE_SIGNAL | SIGBREAKF_CTRL_C);
			// Every queued message is taken: signals latch, so one wake may
			// stand for several messages.
			exec_message_t *msg;
			while ((got & port_mask) && (msg = exec_get_msg(port)) != NULL) {
				uint32_t command = msg->length >= sizeof(wav_command_msg_t) ? ((wav_command_msg_t *)msg)->command : 0;
				exec_free_message(msg);
				// Gathers with or, so a stop is not lost when further messages follow it in the
				// queue.
				over |= wav_sound_command(sound, &volume, command);
			}
			if ((got & WAV_SOUND_DONE_SIGNAL) && --plays == 0) {
				over = 1;
			}
			if (got & SIGBREAKF_CTRL_C) {
				over = 1;
			}
		}
		exec_delete_port(port);
	}
	dt_dispose_object(sound);
}

static void *wav_sound_thread(void *arg) {
	uint32_t id = (uint32_t)(uintptr_t)arg;
	// The list points into this thread's stack, so the record must be unlinked before the function
	// returns.
	wav_sound_thread_t self = {exec_find_task(), NULL, NULL};
	pthread_mutex_lock(&wav_sound_thread_mutex);
	self.next = wav_sound_threads;
	if (wav_sound_threads) {
		wav_sound_threads->prev = &self;
	}
	wav_sound_threads = &self;
	// Closing may have begun after this thread was counted but before it was linked, when the
	// closing step could not find it to signal. It then signals itself, and the first wait in
	// wav_sound_play returns at once.
	if (wav_sound_closing) {
		exec_signal(self.task, SIGBREAKF_CTRL_C);
	}
	pthread_mutex_unlock(&wav_sound_thread_mutex);

	wav_sound_play(id + 1);

	pthread_mutex_lock(&wav_sound_thread_mutex);
	if (self.prev) {
		self.prev->next = self.next;
	} else {
		wav_sound_threads = self.next;
	}
	if (self.next) {
		self.next->prev = self.prev;
	}
	wav_sound_threads_started--;
	pthread_cond_broadcast(&wav_sound_thread_ended);
	pthread_mutex_unlock(&wav_sound_thread_mutex);
	return NULL;
}

void wav_sound_start(uint32_t id) {
	if (id >= WAV_SOUND_IDS) {
		return;
	}
	pthread_mutex_lock(&wav_sound_thread_mutex);
	if (wav_sound_closing) {
		pthread_mutex_unlock(&wav_sound_thread_mutex);
		return;
	}
	// Counted before the thread exists, so the closing step cannot see zero while one is on its
	// way.
	wav_sound_threads_started++;
	pthread_mutex_unlock(&wav_sound_thread_mutex);

	// Detached: nothing waits for a sound thread, and an ended one leaves
	// nothing behind.
	pthread_attr_t attr;
	pthread_attr_init(&attr);
	pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
	pthread_attr_setstacksize(&attr, WAV_SOUND_THREAD_STACK);
	pthread_t thread;
	int failed = pthread_create(&thread, &attr, wav_sound_thread, (void *)(uintptr_t)id);
	pthread_attr_destroy(&attr);
	if (failed) {
		// No thread will take this count back, and the closing step may already be waiting for it
		// to fall.
		pthread_mutex_lock(&wav_sound_thread_mutex);
		wav_sound_threads_started--;
		pthread_cond_broadcast(&wav_sound_thread_ended);
		pthread_mutex_unlock(&wav_sound_thread_mutex);
	}
}

static void *wav_sound_close_thread(void *arg) {
	(void)arg;
	pthread_mutex_lock(&wav_sound_thread_mutex);
	pthread_mutex_unlock(&wav_sound_thread_mutex);
	return NULL;
}

void sfx_threads_close(void) {
	// Every playing sound is stopped and waited for, so none outlives the
	// audio device.
	pthread_mutex_lock(&wav_sound_thread_mutex);
	wav_sound_closing = 1;
	// The wait releases the mutex so that ending threads can unlink themselves; the count is
	// tested again after each wake.
	while (wav_sound_threads_started > 0) {
		for (wav_sound_thread_t *t = wav_sound_threads; t; t = t->next) {
			exec_signal(t->task, SIGBREAKF_CTRL_C);
		}
		pthread_cond_wait(&wav_sound_thread_ended, &wav_sound_thread_mutex);
	}
	pthread_mutex_unlock(&wav_sound_thread_mutex);

	pthread_t thread;
	if (pthread_create(&thread, NULL, wav_sound_close_thread, NULL) == 0) {
		pthread_join(thread, NULL);
	}
	dt_sound_output_close();

	pthread_mutex_lock(&wav_sound_thread_mutex);
	// Lets wav_sound_start accept sounds again after the close.
	wav_sound_closing = 0;
	pthread_mutex_unlock(&wav_sound_thread_mutex);
}
