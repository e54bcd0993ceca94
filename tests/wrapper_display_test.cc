// The GL wrapper's context binding over the SDL2-backed platform library,
// with real contexts (Xvfb, Mesa): each context proves it is current by the
// colour it clears to, which is state of its own.
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "port/gl_context.h"
#include "port/gles/gl4es.h"
#include "port/gles/ogles2.h"
#include "wrapper/context.h"

namespace {

// Creates GL contexts on a hidden 64 by 48 window, switches, swaps and destroys them, and compares
// the wrapper's table and active state with what SDL reports as current. The fixture starts SDL,
// makes the window and installs the platform interface that context creation needs; teardown
// undoes this in reverse. One test drives the wrapper's calls directly, another goes through the
// program's own context functions, and two check creations that must fail.
constexpr int W = 64;
constexpr int H = 48;

class WrapperDisplay : public testing::Test {
protected:
	void SetUp() override {
		ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
		window = SDL_CreateWindow("wrapper test", 0, 0, W, H, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
		ASSERT_NE(window, nullptr) << SDL_GetError();
		gl4es_ogles2 = &ogles2_iface;
	}
	void TearDown() override {
		gl4es_ogles2 = nullptr;
		SDL_DestroyWindow(window);
		SDL_Quit();
	}
	void *create() {
		const agl_tag_t tags[] = {
			{AGL_TAG_WINDOW, (uintptr_t)window}, {AGL_TAG_DEPTH, 24}, {AGL_TAG_DONE, 0},
		};
		// Preset to a value other than success, so that the AGL_OK checked below must have been
		// stored by the call.
		uint32_t error = 99;
		void *c = aglCreateContext2_gl4es(&error, tags);
		EXPECT_EQ(error, (uint32_t)AGL_OK) << SDL_GetError();
		EXPECT_NE(c, nullptr);
		return c;
	}
	SDL_Window *window = nullptr;
};

// Clears with whatever clear colour the current context holds and returns the centre pixel of the
// back buffer as 0xRRGGBB. Alpha is dropped: bytes 255, 0, 0, 255 give 0xff0000.
uint32_t clear_and_read(void) {
	glClear(GL_COLOR_BUFFER_BIT);
	glFinish();
	uint8_t p[4] = {};
	glReadBuffer(GL_BACK);
	glReadPixels(W / 2, H / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
	return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
}

TEST_F(WrapperDisplay, TwoContextsOnOneWindow) {
	void *a = create();
	void *b = create();
	ASSERT_TRUE(a && b);
	// Creation selects nothing.
	EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
	EXPECT_EQ(agl_context_table, nullptr);

	aglMakeCurrent_gl4es(a);
	gl4es_state_t *state_a = gl4es_active_state;
	glClearColor(1, 0, 0, 1);
	EXPECT_EQ(clear_and_read(), 0xff0000u);
	aglMakeCurrent_gl4es(b);
	gl4es_state_t *state_b = gl4es_active_state;
	glClearColor(0, 0, 1, 1);
	EXPECT_EQ(clear_and_read(), 0x0000ffu);
	EXPECT_NE(state_a, state_b);
	EXPECT_EQ(agl_context_capacity, 30);
	EXPECT_EQ(agl_context_count, 2);

	// No clear colour is set in this loop, so the right pixel can only come from the state each
	// context kept since its first selection.
	for (int round = 0; round < 3; round++) {
		aglMakeCurrent_gl4es(a);
		EXPECT_EQ(gl4es_active_state, state_a);
		EXPECT_EQ(clear_and_read(), 0xff0000u) << round;
		aglMakeCurrent_gl4es(b);
		EXPECT_EQ(gl4es_active_state, state_b);
		EXPECT_EQ(clear_and_read(), 0x0000ffu) << round;
	}
	EXPECT_EQ(agl_context_capacity, 30);

	// Context b is the selected one here. Destroying a empties its slot but keeps the count at 2,
	// and it leaves SDL with no current context while the wrapper's active state is still b's.
	// Drawing therefore needs b selected again first.
	aglDestroyContext_gl4es(a);
	EXPECT_EQ(agl_context_count, 2);
	EXPECT_EQ(agl_context_table[0].context, nullptr);
	EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
	EXPECT_EQ(gl4es_active_state, state_b);

	aglMakeCurrent_gl4es(b);
	EXPECT_EQ(clear_and_read(), 0x0000ffu);
	// With the last context gone the table itself is released and the capacity falls from 30 to 0.
	aglDestroyContext_gl4es(b);
	EXPECT_EQ(agl_context_table, nullptr);
	EXPECT_EQ(agl_context_capacity, 0);
	EXPECT_EQ(gl4es_active_state, nullptr);
	EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
}

// The window's context as the program makes it: created, selected, swapped
// and destroyed through the binding.
TEST_F(WrapperDisplay, WindowContextGoesThroughTheBinding) {
	SDL_GLContext context = gl_context_create(window);
	ASSERT_NE(context, nullptr) << SDL_GetError();
	ASSERT_EQ(agl_context_count, 1);
	EXPECT_EQ(agl_context_table[0].context, (void *)context);
	EXPECT_EQ(gl4es_active_state, agl_context_table[0].state);
	EXPECT_NE(SDL_GL_GetCurrentContext(), nullptr);

	glClearColor(0, 1, 0, 1);
	EXPECT_EQ(clear_and_read(), 0x00ff00u);
	uint32_t pre = gl4es_pre_swaps;
	uint32_t post = gl4es_post_swaps;
	gl_context_swap(window);
	EXPECT_EQ(gl4es_pre_swaps, pre + 1);
	EXPECT_EQ(gl4es_post_swaps, post + 1);

	// Selecting null only releases the context. It keeps its green clear colour, which the read
	// after reselecting it shows.
	EXPECT_EQ(gl_context_make_current(window, nullptr), 0);
	EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
	EXPECT_EQ(gl_context_make_current(window, context), 0);
	EXPECT_EQ(clear_and_read(), 0x00ff00u);

	gl_context_destroy(context);
	EXPECT_EQ(agl_context_table, nullptr);
	EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
}

TEST_F(WrapperDisplay, WindowContextFailsWithoutThePlatformLibrary) {
	gl4es_ogles2 = nullptr;
	EXPECT_EQ(gl_context_create(window), nullptr);
	EXPECT_NE(strstr(SDL_GetError(), "no context"), nullptr) << SDL_GetError();
}

TEST_F(WrapperDisplay, CreationWithoutAWindowFails) {
	const agl_tag_t tags[] = {{AGL_TAG_DEPTH, 24}, {AGL_TAG_DONE, 0}};
	// Starts as success, so the error code must come from the failing call.
	uint32_t error = AGL_OK;
	EXPECT_EQ(aglCreateContext2_gl4es(&error, tags), nullptr);
	EXPECT_EQ(error, (uint32_t)AGL_ERROR_NO_WINDOW);
}

} // namespace
