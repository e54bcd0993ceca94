// Looks at the game window the way a player does and says which keys to
// hold besides thrust. The road is the grey asphalt in two bands of the
// picture: a far one towards the horizon, which shows the bends coming,
// and a near one just above the chase view's ship, left and right of it.
// Their road centres against the picture's centre, with a little of how
// fast that changes, say how hard to steer: the steering key is held for
// that share of each short beat, and in hard bends the air brake on the
// inside is held too. With no road in either band (the ship faces a wall)
// and while the HUD says WRONG WAY, whose road looks like the right one,
// the ship turns round hard the way it last turned until the road shows
// again. Thrust is the driver's to hold throughout: it is also the menus'
// select key, so it is never let go and pressed again while racing.
// Usage: e2e_pilot <window id>
// Prints the keys to hold ("Left", "Right", each maybe with its air brake
// "c" or "v", or "none") each time they change, and "over" when the
// race-end page is on the screen, and ends there; ends too when the window
// goes away.

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include "x11_picture.h"

// A box of the picture, in shares of its width and height.
struct box_t {
	double left, top, width, height;
};

// Where the road is looked for: strips of the view from near the horizon
// (which moves with the hills) down to just above the ship. The far road
// is the highest two strips with road in them, the near one the lowest.
static const box_t VIEW = {0.0, 0.42, 1.0, 0.185};
static const double STRIP = 0.02;
static const double NEAR_FROM = 0.555;
static const double FAR_WEIGHT = 0.5;
// The middle columns of the near band, where the ship itself stands in the
// picture, are not looked at.
static const double SHIP_HALF_WIDTH = 0.08;
// Gaps in the asphalt narrower than this share of the width (the lane
// markings, a rival ship far ahead) do not end a stretch of road.
static const double ROAD_GAP = 0.04;
// Fewer road pixels than this share of a band: no road in it.
static const double ROAD_MIN = 0.02;
// Off centre by less than the first share of the width, no steering; by
// the second, steering all the time; past the third, the air brake too.
static const double DEAD_ZONE = 0.015;
static const double FULL_TURN = 0.12;
static const double BRAKE_TURN = 0.16;
static const double DAMPING = 0.1;
// Seconds over which the road's centre is smoothed.
static const double SMOOTHING = 0.08;
// Seconds of the beat over which a steering key is held for a share.
static const double BEAT = 0.1;
// Where the HUD writes WRONG WAY in its highlight colour, and the share of
// that box its letters fill at least.
static const box_t WRONG_BOX = {0.3, 0.47, 0.4, 0.09};
static const double WRONG_MIN = 0.04;
// The race-end page: its title across the top of the middle, and the
// labels of its race time and best lap on the left, in the highlight
// colour; seen in a row this many times.
static const box_t END_TITLE_BOX = {0.3, 0.31, 0.4, 0.07};
static const box_t END_LABELS_BOX = {0.27, 0.62, 0.18, 0.1};
static const double END_MIN = 0.03;
static const int END_LOOKS = 3;

static double now_seconds(void) {
	timespec t;
	clock_gettime(CLOCK_MONOTONIC, &t);
	return (double)t.tv_sec + t.tv_nsec / 1e9;
}

static Display *display;
static Window window;
static int window_w, window_h;

static XImage *grab(const box_t &box, int *width, int *rows) {
	int left = (int)(window_w * box.left), top = (int)(window_h * box.top);
	*width = (int)(window_w * box.width);
	*rows = (int)(window_h * box.height);
	XImage *image = XGetImage(display, window, left, top, (unsigned)*width, (unsigned)*rows, AllPlanes, ZPixmap);
	if (x11_error_seen && image) {
		XDestroyImage(image);
		return NULL;
	}
	return image;
}

// The share of a box in the highlight colour (-1 when the picture cannot
// be read).
static double highlight(const box_t &box) {
	int width, rows;
	XImage *image = grab(box, &width, &rows);
	if (!image) {
		return -1;
	}
	double share = x11_highlight_share(image, width, rows);
	XDestroyImage(image);
	return share;
}

// Whether a pixel is asphalt: dark, nearly grey, a little blue, where the
// walls' concrete is warm and the sky brighter and bluer.
static int asphalt(int r, int g, int b) {
	int hi = r > g ? (r > b ? r : b) : (g > b ? g : b);
	int lo = r < g ? (r < b ? r : b) : (g < b ? g : b);
	int v = (r + g + b) / 3;
	return hi - lo < 16 && b + 2 >= r && v > 30 && v < 130;
}

// Sets *centre to where the road lies across rows of the picture of the
// view, from -0.5 to 0.5:
// the middle of the widest stretch of columns mostly of asphalt, which
// the middle columns (the ship, with skip_ship) do not break. Returns
// whether there is road in them.
static int road_centre(XImage *image, int width, int row_from, int row_to, int skip_ship, double *centre) {
	int gap = (int)(width * ROAD_GAP);
	int best_from = 0, best_to = -1, from = -1, last = -1, reach = -1;
	for (int x = 0; x < width; x += 2) {
		if (skip_ship && fabs((double)x / width - 0.5) < SHIP_HALF_WIDTH) {
			if (from >= 0) {
				reach = x;
			}
			continue;
		}
		int column = 0, looked = 0;
		for (int y = row_from; y < row_to; y += 2) {
			int r, g, b;
			x11_pixel(image, x, y, &r, &g, &b);
			column += asphalt(r, g, b);
			looked++;
		}
		if (2 * column <= looked) {
			continue;
		}
		if (from < 0 || x - reach > gap) {
			from = x;
		}
		last = reach = x;
		if (last - from > best_to - best_from) {
			best_from = from;
			best_to = last;
		}
	}
	if (best_to - best_from < ROAD_MIN * width) {
		return 0;
	}
	*centre = (best_from + best_to) / 2.0 / width - 0.5;
	return 1;
}

static void say(const char *keys) {
	printf("%s\n", keys);
	fflush(stdout);
}

int main(int argc, char **argv) {
	if (argc != 2) {
		fprintf(stderr, "usage: e2e_pilot <window id>\n");
		return 2;
	}
	display = x11_open("e2e_pilot");
	if (!display) {
		return 1;
	}
	window = (Window)strtoul(argv[1], NULL, 0);

	const char *held = "none";
	int last_turn = 1;
	int end_seen = 0;
	double centre = 0, rate = 0, previous_time = now_seconds();
	for (;;) {
		XWindowAttributes attributes;
		if (!XGetWindowAttributes(display, window, &attributes) || x11_error_seen) {
			break;
		}
		window_w = attributes.width;
		window_h = attributes.height;

		double title = highlight(END_TITLE_BOX), labels = highlight(END_LABELS_BOX);
		double wrong = highlight(WRONG_BOX);
		double far = 0, near = 0;
		int width, rows;
		XImage *view = grab(VIEW, &width, &rows);
		if (title < 0 || labels < 0 || wrong < 0 || !view) {
			break;
		}
		int strip = (int)(window_h * STRIP), near_from = (int)(window_h * (NEAR_FROM - VIEW.top));
		int far_seen = 0;
		for (int y = 0; y + strip <= near_from && far_seen < 2; y += strip) {
			double c;
			if (road_centre(view, width, y, y + strip, 0, &c)) {
				far = (far * far_seen + c) / (far_seen + 1);
				far_seen++;
			}
		}
		int near_seen = road_centre(view, width, near_from, rows, 1, &near);
		XDestroyImage(view);
		end_seen = title >= END_MIN && labels >= END_MIN ? end_seen + 1 : 0;
		if (end_seen >= END_LOOKS) {
			say("over");
			break;
		}

		double t = now_seconds();
		double dt = t - previous_time > 0.001 ? t - previous_time : 0.001;
		previous_time = t;
		int turn;
		double amount;
		if (wrong >= WRONG_MIN || (!far_seen && !near_seen)) {
			turn = last_turn;
			amount = 2;
		} else {
			double cx = far_seen && near_seen ? FAR_WEIGHT * far + (1 - FAR_WEIGHT) * near : far_seen ? far : near;
			// The picture changes once a frame, the bands seen may come and
			// go: the centre and its rate are smoothed over a few frames.
			double was = centre;
			centre += (cx - centre) * fmin(1, dt / SMOOTHING);
			rate += ((centre - was) / dt - rate) * fmin(1, dt / SMOOTHING);
			double u = centre + DAMPING * rate;
			if (getenv("E2E_PILOT_DEBUG")) {
				fprintf(stderr, "%d %.3f %d %.3f u %.3f dt %.3f\n", far_seen, far, near_seen, near, u, dt);
			}
			turn = u < 0 ? -1 : 1;
			amount = (fabs(u) - DEAD_ZONE) / (FULL_TURN - DEAD_ZONE);
			if (fabs(u) >= BRAKE_TURN) {
				amount = 2;
			}
			if (amount > 0) {
				last_turn = turn;
			}
		}
		const char *keys = "none";
		if (amount >= 2) {
			keys = turn < 0 ? "Left c" : "Right v";
		} else if (amount >= 1 || (amount > 0 && fmod(t, BEAT) < amount * BEAT)) {
			keys = turn < 0 ? "Left" : "Right";
		}
		if (keys != held) {
			say(keys);
			held = keys;
		}
		usleep(5000);
	}
	XCloseDisplay(display);
	return 0;
}
