#include "port/gles/gl4es.h"

// The translation layer's static start-up and shutdown: before main begins
// and after it has returned (or the program has ended through exit).

__attribute__((constructor)) static void gl4es_static_startup(void) {
	gl4es_startup();
}

__attribute__((destructor)) static void gl4es_static_shutdown(void) {
	gl4es_shutdown();
}
