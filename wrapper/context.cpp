/*
 * Pairs each platform GL context with its own layer state in a growing table, and wraps the
 * platform calls so that both sides switch together. aglMakeCurrent_gl4es selects the context on
 * the platform first, then agl_context_find activates the matching state, creating it on first
 * use. Destruction runs the other way: the state goes while its context is still current, then the
 * context itself. Platform calls are skipped while gl4es_ogles2 is null.
 */
#include "wrapper/context.h"

#include <stdlib.h>
#include <string.h>

#include "utils.h"
#include "wrapper/cfg.h"

agl_context_entry_t *agl_context_table;
int32_t agl_context_capacity;
int32_t agl_context_count;

static void agl_context_grow(void) {
	if (agl_context_capacity > INT32_MAX - AGL_CONTEXT_TABLE_GROWTH) {
		die("GL context table full");
	}
	int32_t capacity = agl_context_capacity + AGL_CONTEXT_TABLE_GROWTH;
	agl_context_entry_t *table =
		(agl_context_entry_t *)realloc(agl_context_table, (size_t)capacity * sizeof(agl_context_entry_t));
	if (!table) {
		die("Out of memory for %d GL context entries", (int)capacity);
	}
	// realloc leaves the added entries undefined; lookup, state creation and the trimming in
	// agl_context_remove rely on unused ones being zero.
	memset(table + agl_context_capacity, 0, AGL_CONTEXT_TABLE_GROWTH * sizeof(agl_context_entry_t));
	agl_context_table = table;
	agl_context_capacity = capacity;
}

// A null context would match a hole left by a removal, so both callers reject null first.
static int32_t agl_context_index(void *context) {
	for (int32_t i = 0; i < agl_context_count; i++) {
		if (agl_context_table[i].context == context) {
			return i;
		}
	}
	return -1;
}

void agl_context_find(void *context) {
	if (!context) {
		return;
	}
	if (!agl_context_table) {
		agl_context_grow();
	}
	int32_t i = agl_context_index(context);
	if (i < 0) {
		// Every new context grows the table, full or not.
		agl_context_grow();
		// Holes are not reused. The first context grows the table twice, to 20, and each later one
		// adds 10, so the index at count always fits.
		i = agl_context_count++;
		agl_context_table[i].context = context;
	}
	// Taken only after any growth, since realloc may move the table.
	agl_context_entry_t *entry = &agl_context_table[i];
	if (!entry->state) {
		entry->state = gl4es_state_create();
		gl4es_state_init(entry->state);
	}
	gl4es_state_activate(entry->state);
	wrapper_trace_print("LIBGL: agl_context_find ended..");
}

void agl_context_remove(void *context) {
	if (!context || !agl_context_table) {
		return;
	}
	int32_t i = agl_context_index(context);
	if (i < 0) {
		return;
	}
	agl_context_entry_t *entry = &agl_context_table[i];
	if (entry->state) {
		gl4es_state_delete(entry->state);
	}
	entry->context = NULL;
	entry->state = NULL;
	// Only trailing holes are trimmed: of three contexts, removing the second keeps the count at
	// 3, and removing the third then drops it to 1.
	while (agl_context_count > 0 && !agl_context_table[agl_context_count - 1].context &&
		!agl_context_table[agl_context_count - 1].state) {
		agl_context_count--;
	}
	if (agl_context_count == 0) {
		free(agl_context_table);
		agl_context_table = NULL;
		agl_context_capacity = 0;
	}
	wrapper_trace_print("LIBGL: agl_context_remove ended..");
}

static void *agl_create(uint32_t *error_out, const agl_tag_t *tags) {
	void *context = NULL;
	uint32_t error = AGL_ERROR_NO_INTERFACE;
	if (gl4es_ogles2) {
		error = AGL_OK;
		context = gl4es_ogles2->aglCreateContext2(&error, tags);
		// A null context with an untouched error code would look like success to a caller that
		// checks only the code.
		if (!context && error == AGL_OK) {
			error = AGL_ERROR_NO_CONTEXT;
		}
	}
	if (!context) {
		wrapper_trace_print("NO agl Context Created");
	}
	if (error_out) {
		*error_out = error;
	}
	return context;
}

void *aglCreateContext_gl4es(uint32_t *error_out, const agl_tag_t *tags) {
	wrapper_trace_print("Enter on aglCreateContext_gl4es");
	return agl_create(error_out, tags);
}

void *aglCreateContext2_gl4es(uint32_t *error_out, const agl_tag_t *tags) {
	wrapper_trace_print("Enter on aglCreateContext2_gl4es");
	return agl_create(error_out, tags);
}

void aglMakeCurrent_gl4es(void *context) {
	wrapper_trace_print("Enter on aglMakeCurrent_gl4es");
	if (gl4es_ogles2) {
		gl4es_ogles2->aglMakeCurrent(context);
	}
	// Null releases the platform's context but leaves the layer's active state as it was.
	if (context) {
		agl_context_find(context);
	}
}

void aglDestroyContext_gl4es(void *context) {
	wrapper_trace_print("Enter on aglDestroyContext_gl4es");
	if (!gl4es_ogles2) {
		return;
	}
	if (context) {
		// The state is deleted with its own context current. Afterwards no context is current,
		// even if another one was before the call.
		gl4es_ogles2->aglMakeCurrent(context);
		agl_context_remove(context);
		gl4es_ogles2->aglMakeCurrent(NULL);
	}
	gl4es_ogles2->aglDestroyContext(context);
}

void aglSwapBuffers_gl4es(void) {
	wrapper_trace_print("Enter on aglSwapBuffers_gl4es");
	gl4es_pre_swap();
	if (gl4es_ogles2) {
		gl4es_ogles2->aglSwapBuffers();
	}
	gl4es_post_swap();
}

void aglSetParams2_gl4es(const agl_tag_t *tags) {
	wrapper_trace_print("Enter on aglSetParams2_gl4es");
	if (gl4es_ogles2) {
		gl4es_ogles2->aglSetParams2(tags);
	}
}

void aglSetBitmap_gl4es(void *bitmap) {
	wrapper_trace_print("Enter on aglSetBitmap_gl4es");
	if (gl4es_ogles2) {
		gl4es_ogles2->aglSetBitmap(bitmap);
	}
}
