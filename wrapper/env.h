#ifndef WRAPPER_ENV_H
#define WRAPPER_ENV_H

// Hands the preference file's LIBGL_ settings to the GL translation layer.
// Its start-up calls initialyzeENV_gl4es twice: the first call reads the
// preferences (and prints them while tracing), the second writes the
// per-setting files, sets the environment variables and stores each value
// into the layer's live settings. A third call starts over as the first.
void initialyzeENV_gl4es(void);
// Called last by the layer's shutdown: reads the preferences again,
// rewrites the per-setting files and clears the environment variables.
void shutdownENV_gl4es(void);

#endif
