/*
 * Keeps one GL window and renderer alive from before the first test to after the last, and reads
 * single pixels back from that window's back buffer.
 */
#include "tests_gl.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>

#include "render.h"

namespace {

// Death tests re-run the program so that no child shares the parent's X
// connection.
class GlEnvironment : public testing::Environment {
public:
	void SetUp() override {
		GTEST_FLAG_SET(death_test_style, "threadsafe");
		ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
		// SDL applies this only to windows created afterwards, so it must come before
		// SDL_CreateWindow.
		SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
		window = SDL_CreateWindow("korvane test", 0, 0, SCREEN_W, SCREEN_H, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
		ASSERT_NE(window, nullptr) << SDL_GetError();
		context = SDL_GL_CreateContext(window);
		ASSERT_NE(context, nullptr) << SDL_GetError();
		render_init(vec2i(SCREEN_W, SCREEN_H));
	}
	void TearDown() override {
		render_cleanup();
		SDL_GL_DeleteContext(context);
		SDL_DestroyWindow(window);
		SDL_Quit();
	}
	SDL_Window *window = nullptr;
	SDL_GLContext context = nullptr;
};

}  // namespace

bool tests_gl_register(void) {
	// Each source file that includes the header calls this during its static initialisation; the
	// flag leaves one environment, which googletest then owns and deletes.
	static bool registered = false;
	if (!registered) {
		testing::AddGlobalTestEnvironment(new GlEnvironment);
		registered = true;
	}
	return true;
}

std::ostream &operator<<(std::ostream &os, const pixel_t &p) {
	return os << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}

pixel_t read_pixel(int x, int y) {
	uint8_t p[4] = {};
	glReadBuffer(GL_BACK);
	// GL counts rows from the bottom, so y = 0 reads row 239 and y = 239 reads row 0.
	glReadPixels(x, SCREEN_H - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
	return pixel_t{p[0], p[1], p[2]};
}
