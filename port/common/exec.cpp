/*
 * Threads get tasks with signal bits and pass messages to one another through ports. A sender
 * queues a message and then raises the port's bit in the owning task; the owner wakes in exec_wait
 * and takes messages with exec_get_msg. Several messages may raise the bit just once, so the owner
 * must read until the queue is empty.
 */
#include "port/exec.h"

#include <condition_variable>
#include <mutex>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXEC_PORT_NAME_MAX 64
// Bits 16..30 are handed out; 19 is the sound objects' end-of-sound signal.
#define EXEC_SIGNAL_FIRST 16
#define EXEC_SIGNAL_LAST 30
#define EXEC_SIGNAL_KEPT 19

// lock guards the fields below it; raised is paired with pending.
struct exec_task_t {
	std::mutex lock;
	std::condition_variable raised;
	uint32_t pending;
	uint32_t allocated;
	exec_pump_func_t pump;
};

// lock guards head and tail, while exec_public_lock guards next_public. An empty name marks a port
// that is not in the public list.
struct exec_port_t {
	exec_task_t *task;
	int32_t bit;
	char name[EXEC_PORT_NAME_MAX];
	std::mutex lock;
	exec_message_t *head;
	exec_message_t *tail;
	exec_port_t *next_public;
};

// The task lives as long as its thread.
struct exec_task_holder_t {
	exec_task_t *task = NULL;
	~exec_task_holder_t() {
		delete task;
	}
};
static thread_local exec_task_holder_t exec_this_task;

static std::mutex exec_public_lock;
static exec_port_t *exec_public_ports = NULL;

exec_task_t *exec_find_task(void) {
	if (!exec_this_task.task) {
		exec_this_task.task = new exec_task_t();
		exec_this_task.task->pending = 0;
		exec_this_task.task->allocated = 0;
		exec_this_task.task->pump = NULL;
	}
	return exec_this_task.task;
}

void exec_signal(exec_task_t *task, uint32_t mask) {
	{
		std::lock_guard<std::mutex> hold(task->lock);
		// Setting the bits under the lock means a waiter either sees them before it sleeps or is
		// woken by the notify.
		task->pending |= mask;
	}
	task->raised.notify_all();
}

uint32_t exec_take_signals(uint32_t mask) {
	exec_task_t *task = exec_find_task();
	std::lock_guard<std::mutex> hold(task->lock);
	uint32_t got = task->pending & mask;
	// Pending bits outside the mask stay for a later call.
	task->pending &= ~got;
	return got;
}

uint32_t exec_wait(uint32_t mask) {
	exec_task_t *task = exec_find_task();
	std::unique_lock<std::mutex> hold(task->lock);
	for (;;) {
		uint32_t got = task->pending & mask;
		if (got) {
			task->pending &= ~got;
			return got;
		}
		if (task->pump) {
			exec_pump_func_t pump = task->pump;
			// The pump runs unlocked because it may signal this same task, and the mutex is not
			// recursive. While a pump is set, the loop polls it instead of sleeping.
			hold.unlock();
			pump();
			hold.lock();
		} else {
			task->raised.wait(hold);
		}
	}
}

void exec_set_pump(exec_pump_func_t pump) {
	exec_task_t *task = exec_find_task();
	std::lock_guard<std::mutex> hold(task->lock);
	task->pump = pump;
}

int32_t exec_alloc_signal(void) {
	exec_task_t *task = exec_find_task();
	std::lock_guard<std::mutex> hold(task->lock);
	for (int32_t bit = EXEC_SIGNAL_FIRST; bit <= EXEC_SIGNAL_LAST; bit++) {
		// Without the kept bit 14 remain, so a fifteenth request returns -1.
		if (bit != EXEC_SIGNAL_KEPT && !(task->allocated & (1u << bit))) {
			task->allocated |= 1u << bit;
			// A signal left from earlier use must not wake the new holder.
			task->pending &= ~(1u << bit);
			return bit;
		}
	}
	return -1;
}

// Works on the calling thread's task, so the thread that allocated the bit must free it. The same
// holds for exec_delete_port.
void exec_free_signal(int32_t bit) {
	if (bit < EXEC_SIGNAL_FIRST || bit > EXEC_SIGNAL_LAST) {
		return;
	}
	exec_task_t *task = exec_find_task();
	std::lock_guard<std::mutex> hold(task->lock);
	task->allocated &= ~(1u << bit);
	task->pending &= ~(1u << bit);
}

exec_port_t *exec_create_port(const char *name) {
	int32_t bit = exec_alloc_signal();
	if (bit < 0) {
		return NULL;
	}
	exec_port_t *port = new exec_port_t();
	port->task = exec_find_task();
	port->bit = bit;
	port->name[0] = '\0';
	port->head = NULL;
	port->tail = NULL;
	port->next_public = NULL;
	if (name && name[0]) {
		snprintf(port->name, sizeof(port->name), "%s", name);
		std::lock_guard<std::mutex> hold(exec_public_lock);
		port->next_public = exec_public_ports;
		exec_public_ports = port;
	}
	return port;
}

void exec_delete_port(exec_port_t *port) {
	if (!port) {
		return;
	}
	if (port->name[0]) {
		// Leaving the list first keeps named senders from finding the port while its queue is
		// emptied.
		std::lock_guard<std::mutex> hold(exec_public_lock);
		for (exec_port_t **p = &exec_public_ports; *p; p = &(*p)->next_public) {
			if (*p == port) {
				*p = port->next_public;
				break;
			}
		}
	}
	exec_message_t *msg;
	while ((msg = exec_get_msg(port)) != NULL) {
		// Messages never taken are freed here, so they must come from exec_alloc_message.
		exec_free_message(msg);
	}
	exec_free_signal(port->bit);
	delete port;
}

uint32_t exec_port_signal_mask(const exec_port_t *port) {
	return 1u << port->bit;
}

void exec_put_msg(exec_port_t *port, exec_message_t *msg) {
	{
		std::lock_guard<std::mutex> hold(port->lock);
		msg->next = NULL;
		if (port->tail) {
			port->tail->next = msg;
		} else {
			port->head = msg;
		}
		port->tail = msg;
	}
	exec_signal(port->task, exec_port_signal_mask(port));
}

// The list lock is held through the put, so the port cannot be unlinked in between. With duplicate
// names the newest port gets the message. On 0 the caller still owns it.
int exec_put_msg_named(const char *name, exec_message_t *msg) {
	std::lock_guard<std::mutex> hold(exec_public_lock);
	for (exec_port_t *p = exec_public_ports; p; p = p->next_public) {
		if (strcmp(p->name, name) == 0) {
			exec_put_msg(p, msg);
			return 1;
		}
	}
	return 0;
}

exec_message_t *exec_get_msg(exec_port_t *port) {
	std::lock_guard<std::mutex> hold(port->lock);
	exec_message_t *msg = port->head;
	if (msg) {
		port->head = msg->next;
		if (!port->head) {
			// A stale tail would make the next put link onto a message already handed out.
			port->tail = NULL;
		}
		msg->next = NULL;
	}
	return msg;
}

// bytes is the size of the whole message, header included; smaller requests are raised to the
// header's size.
exec_message_t *exec_alloc_message(size_t bytes) {
	if (bytes < sizeof(exec_message_t)) {
		bytes = sizeof(exec_message_t);
	}
	exec_message_t *msg = (exec_message_t *)calloc(1, bytes);
	if (msg) {
		msg->length = (uint32_t)bytes;
	}
	return msg;
}

void exec_free_message(exec_message_t *msg) {
	free(msg);
}
