#ifndef FLAVOUR_H
#define FLAVOUR_H

// The one place that knows which flavour of the game is being built:
// the OpenGL ES 2 programs (korvane-gles, korvane-gles-newlib) or the MiniGL
// programs (korvane-minigl, korvane-minigl-spe, korvane-minigl-newlib).
// KORVANE_FLAVOUR_MINIGL comes from the build; nothing else reads it.

#ifndef KORVANE_FLAVOUR_MINIGL
#error "KORVANE_FLAVOUR_MINIGL must be set by the build"
#endif

#define FLAVOUR_MINIGL (KORVANE_FLAVOUR_MINIGL != 0)

#if KORVANE_FLAVOUR_MINIGL
#define FLAVOUR_WINDOW_TITLE "korvaneR Enhanced, Quillvar Edition MiniGL 1.0.3 - Linux port by the Korvane developers"
#define FLAVOUR_SAVE_FILE "save_minigl.dat"
#define FLAVOUR_CLOCK_FACTOR_NO_VSYNC 1.122f
#define FLAVOUR_RENDER_VERTEX_BYTES 32
#define FLAVOUR_HD_SAVE_PICTURE "korvane/tazmornGFX/SAVE_MINIGLtazmorn_HD.tim"
#define FLAVOUR_LAUNCHER_TITLE "Prefs for korvaneRE Quillvar Edition MiniGL OS4"
#define FLAVOUR_RENDER_LIBRARY "minigl.library"
#else
#define FLAVOUR_WINDOW_TITLE "korvaneR Enhanced, Quillvar Edition Dunmarch 1.0.3 - Linux port by the Korvane developers"
#define FLAVOUR_SAVE_FILE "save_egl.dat"
#define FLAVOUR_CLOCK_FACTOR_NO_VSYNC 1.146f
#define FLAVOUR_RENDER_VERTEX_BYTES 24
#define FLAVOUR_HD_SAVE_PICTURE "korvane/tazmornGFX/SAVE_EGLtazmorn_HD.tim"
#define FLAVOUR_LAUNCHER_TITLE "Prefs for korvaneRE Quillvar Edition Dunmarch OS4"
#define FLAVOUR_RENDER_LIBRARY "Dunmarch.library"
#endif

// Frame-rate offsets of the game core, in the order: hardcore; normal with
// machine flag 1 and vsync on; flag 1, vsync off; flag 0, vsync on; flag 0,
// vsync off.
static constexpr float flavour_fps_offsets[5] =
#if KORVANE_FLAVOUR_MINIGL
	{4.2f, -2.2f, 2.0f, 1.8f, 3.6f};
#else
	{7.0f, -1.2f, 4.0f, 1.9f, 4.0f};
#endif

#endif
