/*
 * A machine name is sought in a list of text sources, and the first usable value wins. A source
 * without a key gives its first line; one with a key gives the text after the colon on the first
 * line whose name matches. If every source fails, the name is "Unknown".
 */
#include "port/expansion.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#define EXPANSION_LINE_BYTES 256

static const expansion_source_t expansion_sources[] = {
	{"/sys/firmware/devicetree/base/model", NULL},
	{"/sys/class/dmi/id/product_name", NULL},
	{"/proc/cpuinfo", "model name"},
	{"/proc/cpuinfo", "cpu"},
};

// Firmware tables that were never filled in.
static const char *const expansion_placeholders[] = {
	"To be filled by O.E.M.", "System Product Name", "Default string", "None",
};

// Trims spaces and line ends (and the device tree's zero) at both ends.
static void expansion_trim(char *s) {
	size_t n = strlen(s);
	while (n > 0 && (isspace((unsigned char)s[n - 1]) || s[n - 1] == '\0')) {
		s[--n] = '\0';
	}
	size_t start = 0;
	while (s[start] && isspace((unsigned char)s[start])) {
		start++;
	}
	// The extra byte moves the terminating zero too: "  ab" has start 2 and n 4, so 3 bytes move.
	memmove(s, s + start, n - start + 1);
}

static int expansion_read(const expansion_source_t *src, char *value, size_t size) {
	FILE *f = fopen(src->path, "rb");
	if (!f) {
		return 0;
	}
	char line[EXPANSION_LINE_BYTES];
	int found = 0;
	while (!found && fgets(line, sizeof(line), f)) {
		// A line longer than the buffer ends at the buffer.
		line[strcspn(line, "\n")] = '\0';
		if (!src->key) {
			snprintf(value, size, "%s", line);
			found = 1;
			break;
		}
		char *colon = strchr(line, ':');
		if (!colon) {
			continue;
		}
		*colon = '\0';
		// Names in such files may be padded before the colon, so "cpu \t" must be trimmed to match
		// "cpu".
		expansion_trim(line);
		if (strcmp(line, src->key) == 0) {
			snprintf(value, size, "%s", colon + 1);
			found = 1;
		}
	}
	fclose(f);
	if (!found) {
		return 0;
	}
	expansion_trim(value);
	// The comparison is exact and follows trimming. A placeholder counts as a failed source, which
	// lets the next one be tried.
	for (const char *p : expansion_placeholders) {
		if (strcmp(value, p) == 0) {
			return 0;
		}
	}
	return value[0] != '\0';
}

// out is always filled, cut to size if needed.
void expansion_machine_name_from(const expansion_source_t *sources, size_t count, char *out, size_t size) {
	char value[EXPANSION_LINE_BYTES];
	for (size_t i = 0; i < count; i++) {
		if (expansion_read(&sources[i], value, sizeof(value))) {
			snprintf(out, size, "%s", value);
			return;
		}
	}
	snprintf(out, size, "%s", "Unknown");
}

void expansion_machine_name(char *out, size_t size) {
	expansion_machine_name_from(expansion_sources, sizeof(expansion_sources) / sizeof(expansion_sources[0]), out, size);
}
