// What the end-to-end tools that read a window's picture share.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>

// Set by the error handler: a window gone away ends a tool's look quietly
// rather than through Xlib's default handler, which ends the process.
static int x11_error_seen = 0;
static int x11_on_error(Display *, XErrorEvent *) {
	x11_error_seen = 1;
	return 0;
}

// The display, with that handler; NULL, said in the tool's name, without one.
static Display *x11_open(const char *tool) {
	Display *display = XOpenDisplay(NULL);
	if (!display) {
		fprintf(stderr, "%s: no display\n", tool);
		return NULL;
	}
	XSetErrorHandler(x11_on_error);
	return display;
}

static void x11_pixel(XImage *image, int x, int y, int *r, int *g, int *b) {
	unsigned long p = XGetPixel(image, x, y);
	*r = (int)((p >> 16) & 255);
	*g = (int)((p >> 8) & 255);
	*b = (int)(p & 255);
}

// The share of every second pixel of every second row in the highlight
// colour, which page titles, the HUD's warnings and the edition logo use.
static double x11_highlight_share(XImage *image, int width, int rows) {
	long lit = 0, seen = 0;
	for (int y = 0; y < rows; y += 2) {
		for (int x = 0; x < width; x += 2) {
			int r, g, b;
			x11_pixel(image, x, y, &r, &g, &b);
			seen++;
			if (r > 191 && g > 140 && g < 230 && b < 77) {
				lit++;
			}
		}
	}
	return seen ? (double)lit / (double)seen : 0;
}
