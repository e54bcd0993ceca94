// Looks at the game window the way a player does and says which keys to
// hold: thrust, and left or right to keep the road ahead in the middle of
// the picture. The road is the grey asphalt in a band just above the
// chase view's ship, left and right of the ship; its centre against the picture's centre, with a
// little of how fast that changes, picks the direction. With no road in
// the band (the ship faces a wall) the last direction is held until the
// road shows again; so it is while the HUD says WRONG WAY, whose road looks
// like the right one, until the ship has turned round. Thrust is the driver's to hold throughout: it is also
// the menus' select key, so it is never let go and pressed again while
// racing.
// Usage: e2e_pilot <window id>
// Prints "left", "right" or "none" each time the direction to hold
// changes; runs until killed or the window goes away.

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include "x11_picture.h"

// Where the band lies in the picture, from the top, and its height.
static const double BAND_TOP = 0.55;
static const double BAND_HEIGHT = 0.045;
// Steering starts past this share of the width off centre.
static const double DEAD_ZONE = 0.04;
static const double DAMPING = 0.2;
// The middle columns, where the ship itself stands in the picture, are
// not looked at.
static const double SHIP_HALF_WIDTH = 0.08;
// Fewer road pixels than this share of the band: no road ahead.
static const double ROAD_MIN = 0.02;
// Where the HUD writes WRONG WAY in its highlight colour, and the share of
// that box its letters fill at least.
static const double WRONG_LEFT = 0.3;
static const double WRONG_TOP = 0.47;
static const double WRONG_WIDTH = 0.4;
static const double WRONG_HEIGHT = 0.09;
static const double WRONG_MIN = 0.04;

static double now_seconds(void) {
	timespec t;
	clock_gettime(CLOCK_MONOTONIC, &t);
	return (double)t.tv_sec + t.tv_nsec / 1e9;
}

// Whether the HUD's WRONG WAY is on the window's picture (-1 when the
// picture cannot be read).
static int wrong_way(Display *display, Window window, int w, int h) {
	int left = (int)(w * WRONG_LEFT), top = (int)(h * WRONG_TOP);
	int width = (int)(w * WRONG_WIDTH), rows = (int)(h * WRONG_HEIGHT);
	XImage *image = XGetImage(display, window, left, top, (unsigned)width, (unsigned)rows, AllPlanes, ZPixmap);
	if (!image) {
		return -1;
	}
	double share = x11_highlight_share(image, width, rows);
	XDestroyImage(image);
	return share >= WRONG_MIN;
}

int main(int argc, char **argv) {
	if (argc != 2) {
		fprintf(stderr, "usage: e2e_pilot <window id>\n");
		return 2;
	}
	Display *display = x11_open("e2e_pilot");
	if (!display) {
		return 1;
	}
	Window window = (Window)strtoul(argv[1], NULL, 0);

	int held = 0;
	int last_turn = 1;
	double previous = 0, previous_time = now_seconds();
	for (;;) {
		XWindowAttributes attributes;
		if (!XGetWindowAttributes(display, window, &attributes) || x11_error_seen) {
			break;
		}
		int w = attributes.width, h = attributes.height;
		int top = (int)(h * BAND_TOP), rows = (int)(h * BAND_HEIGHT);
		XImage *image = XGetImage(display, window, 0, top, (unsigned)w, (unsigned)rows, AllPlanes, ZPixmap);
		if (!image || x11_error_seen) {
			break;
		}
		double sum = 0;
		long road = 0, seen = 0;
		for (int y = 0; y < rows; y += 2) {
			for (int x = 0; x < w; x += 2) {
				if (fabs((double)x / w - 0.5) < SHIP_HALF_WIDTH) {
					continue;
				}
				int r, g, b;
				x11_pixel(image, x, y, &r, &g, &b);
				int hi = r > g ? (r > b ? r : b) : (g > b ? g : b);
				int lo = r < g ? (r < b ? r : b) : (g < b ? g : b);
				int v = (r + g + b) / 3;
				seen++;
				if (hi - lo < 18 && v > 30 && v < 140) {
					sum += x;
					road++;
				}
			}
		}
		XDestroyImage(image);

		double t = now_seconds();
		double dt = t - previous_time > 0.001 ? t - previous_time : 0.001;
		previous_time = t;
		int backwards = wrong_way(display, window, w, h);
		if (backwards < 0 || x11_error_seen) {
			break;
		}
		int want;
		if (backwards) {
			want = last_turn;
		} else if (road >= ROAD_MIN * seen) {
			double cx = sum / road / w - 0.5;
			double u = cx + DAMPING * (cx - previous) / dt;
			previous = cx;
			want = u < -DEAD_ZONE ? -1 : u > DEAD_ZONE ? 1 : 0;
			if (want) {
				last_turn = want;
			}
		} else {
			want = last_turn;
		}
		if (want != held) {
			printf("%s\n", want < 0 ? "left" : want > 0 ? "right" : "none");
			fflush(stdout);
			held = want;
		}
		usleep(10000);
	}
	XCloseDisplay(display);
	return 0;
}
