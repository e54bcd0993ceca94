#ifndef WRAPPER_CONTEXT_H
#define WRAPPER_CONTEXT_H

#include <stdint.h>

#include "port/gles/gl4es.h"
#include "port/gles/ogles2.h"

// Binds each context of the platform's OpenGL ES 2 library to a state of
// the GL translation layer. SDL2 creates, selects, swaps and destroys its
// GL contexts through the agl*_gl4es functions; each forwards to the
// platform library and keeps the layer's active state in step with the
// current context. A context must be destroyed through
// aglDestroyContext_gl4es, or its entry outlives it.

typedef struct {
	void *context;
	gl4es_state_t *state; // null until the context is first made current
} agl_context_entry_t;

#define AGL_CONTEXT_TABLE_GROWTH 10

// No table exists until the first context is made current; it is freed
// when the last one is removed. Removal leaves clear entries as holes.
extern agl_context_entry_t *agl_context_table;
extern int32_t agl_context_capacity;
extern int32_t agl_context_count;

// Makes the context's layer state the active one, creating the entry and
// the state when needed.
void agl_context_find(void *context);
// Deletes the context's state and clears its entry.
void agl_context_remove(void *context);

// Null with a non-zero *error_out when no context was created.
void *aglCreateContext_gl4es(uint32_t *error_out, const agl_tag_t *tags);
void *aglCreateContext2_gl4es(uint32_t *error_out, const agl_tag_t *tags);
void aglDestroyContext_gl4es(void *context);
void aglMakeCurrent_gl4es(void *context);
void aglSwapBuffers_gl4es(void);
void aglSetParams2_gl4es(const agl_tag_t *tags);
void aglSetBitmap_gl4es(void *bitmap);

#endif
