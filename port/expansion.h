#ifndef PORT_EXPANSION_H
#define PORT_EXPANSION_H

#include <stddef.h>

// Stand-in for the platform's machine information on Linux: the machine's
// name from the firmware (the device tree's model, else the DMI product
// name), else the processor's name from /proc/cpuinfo, else "Unknown".
// Stands on: the Linux files named below, read bounded.

typedef struct {
	const char *path;
	const char *key; // NULL: the file's first line; else the value of "key : value"
} expansion_source_t;

// The machine name, cut to fit `size` bytes with its terminating zero.
void expansion_machine_name(char *out, size_t size);
// The same from the given sources, the first that names something winning.
void expansion_machine_name_from(const expansion_source_t *sources, size_t count, char *out, size_t size);

#endif
