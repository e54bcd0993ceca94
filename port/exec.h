#ifndef PORT_EXEC_H
#define PORT_EXEC_H

#include <stddef.h>
#include <stdint.h>

// Stand-in for the platform's tasks, signals and message ports on Linux.
// A task is the record of one thread; its signals are latched flags: a
// signal raised before the task waits for it is kept until the wait takes
// it. Nothing here touches POSIX signals.
// Stands on: POSIX threads (mutex and condition per task).

#define SIGBREAKB_CTRL_C 12
#define SIGBREAKF_CTRL_C (1u << SIGBREAKB_CTRL_C)

typedef struct exec_task_t exec_task_t;
typedef struct exec_port_t exec_port_t;

// The head of every message; the sender's words follow it.
typedef struct exec_message_t {
	struct exec_message_t *next;
	uint32_t length; // bytes of the whole message, head included
} exec_message_t;

// The calling thread's task, made on first use and gone with its thread.
exec_task_t *exec_find_task(void);

// Raises the signals of the mask on the task.
void exec_signal(exec_task_t *task, uint32_t mask);
// Blocks until any signal of the mask is raised on the calling task; takes
// and returns those of the mask that are raised.
uint32_t exec_wait(uint32_t mask);
// Takes and returns the signals of the mask that are raised, without waiting.
uint32_t exec_take_signals(uint32_t mask);

// A signal bit of the calling task free for a port (bits 16..30, of which
// bit 19 is kept for the sound objects); -1 when all are taken.
int32_t exec_alloc_signal(void);
void exec_free_signal(int32_t bit);

// Something that must keep running on the thread while its task waits
// (the window system's input on the thread that owns the windows): called
// again and again while exec_wait has nothing to return; it may block for
// a short while. NULL removes it.
typedef void (*exec_pump_func_t)(void);
void exec_set_pump(exec_pump_func_t pump);

// A message port of the calling task with a signal bit of its own. A named
// port can be found by others; NULL when no signal bit is left.
exec_port_t *exec_create_port(const char *name);
// Frees the messages still queued, then the port.
void exec_delete_port(exec_port_t *port);
uint32_t exec_port_signal_mask(const exec_port_t *port);
// Queues the message and signals the port's task.
void exec_put_msg(exec_port_t *port, exec_message_t *msg);
// Queues the message on the named port; 0 (the message untouched) when
// no such port exists.
int exec_put_msg_named(const char *name, exec_message_t *msg);
// The oldest queued message, or NULL.
exec_message_t *exec_get_msg(exec_port_t *port);
// Zeroed message of the given size (head included), and its release.
exec_message_t *exec_alloc_message(size_t bytes);
void exec_free_message(exec_message_t *msg);

#endif
