#ifndef TESTS_GL_H
#define TESTS_GL_H

// A window of SCREEN_W x SCREEN_H with the renderer started in its GL
// context, one per test program (Xvfb, Mesa), and read-back of its pixels.
// Including this header registers the window as a test environment.

#include <gtest/gtest.h>

#include <ostream>

static constexpr int SCREEN_W = 320;
static constexpr int SCREEN_H = 240;

struct pixel_t {
	int r, g, b;
	bool operator==(const pixel_t &o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream &operator<<(std::ostream &os, const pixel_t &p);

// Screen coordinates: y grows downwards from the top row.
pixel_t read_pixel(int x, int y);

bool tests_gl_register(void);
static const bool tests_gl_registered = tests_gl_register();

#endif
