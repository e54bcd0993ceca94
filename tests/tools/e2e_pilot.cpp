// Looks at the game window the way a player does and says which keys to
// hold besides thrust. The road is the grey asphalt in two bands of the
// picture: a far one about the horizon, which shows the bends coming, and
// a near one either side of the chase view's ship. Their road centres
// against the picture's centre, with a little of how fast that changes,
// say how hard to steer: the steering key is held for that share of each
// short beat, and in hard bends the air brake on the inside is held too.
// With no road in either band (the ship faces a wall) it turns the way it
// last turned until the road shows again; while the HUD says WRONG WAY,
// whose road looks like the right one, it turns round hard, with the air
// brake. Thrust is the driver's to hold throughout: it is also the menus'
// select key, so it is never let go and pressed again while racing.
// Usage: e2e_pilot <window id>
// Prints the keys to hold ("Left", "Right", each maybe with its air brake
// "c" or "v", or "none") each time they change, and "over" when the
// race-end page is on the screen, and ends there; ends too when the window
// goes away. With E2E_PILOT_DEBUG set to a file name, writes what it sees
// and does there.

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

// Where the road is looked for: a far band about the horizon, which shows
// the bends coming, and a near one either side of the ship; the middle
// columns, where the ship itself stands in the picture, are not looked at.
static const box_t FAR_BAND = {0.0, 0.48, 1.0, 0.08};
static const box_t NEAR_BAND = {0.0, 0.63, 1.0, 0.06};
static const double FAR_SHIP_HALF_WIDTH = 0.06;
static const double NEAR_SHIP_HALF_WIDTH = 0.2;
static const double FAR_WEIGHT = 0.5;
// Fewer road pixels than this share of a band: no road in it.
static const double ROAD_MIN = 0.02;
// Off centre by less than the first share of the width, no steering; by
// the second, steering all the time; past the third, the air brake too.
static const double DEAD_ZONE = 0.015;
static const double FULL_TURN = 0.12;
static const double BRAKE_TURN = 0.3;
static const double DAMPING = 0.25;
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
static const box_t END_TITLE_BOX = {0.3, 0.2, 0.4, 0.07};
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

// Sets *centre to where the road lies across a band, from -0.5 to 0.5:
// the mean column of its asphalt. Returns whether there is road in it (-1
// when the picture cannot be read).
static int road_centre(const box_t &band, double ship_half_width, double *centre) {
	int width, rows;
	XImage *image = grab(band, &width, &rows);
	if (!image) {
		return -1;
	}
	double sum = 0;
	long road = 0, seen = 0;
	for (int y = 0; y < rows; y += 3) {
		for (int x = 0; x < width; x += 3) {
			if (fabs((double)x / width - 0.5) < ship_half_width) {
				continue;
			}
			int r, g, b;
			x11_pixel(image, x, y, &r, &g, &b);
			seen++;
			if (asphalt(r, g, b)) {
				sum += x;
				road++;
			}
		}
	}
	XDestroyImage(image);
	if (road < ROAD_MIN * (double)seen) {
		return 0;
	}
	*centre = sum / (double)road / width - 0.5;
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

	FILE *debug = getenv("E2E_PILOT_DEBUG") ? fopen(getenv("E2E_PILOT_DEBUG"), "w") : NULL;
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
		int far_seen = road_centre(FAR_BAND, FAR_SHIP_HALF_WIDTH, &far);
		int near_seen = road_centre(NEAR_BAND, NEAR_SHIP_HALF_WIDTH, &near);
		if (title < 0 || labels < 0 || wrong < 0 || far_seen < 0 || near_seen < 0) {
			break;
		}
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
			amount = wrong >= WRONG_MIN ? 2 : 1;
		} else {
			double cx = far_seen && near_seen ? FAR_WEIGHT * far + (1 - FAR_WEIGHT) * near : far_seen ? far : near;
			// The picture changes once a frame, the bands seen may come and
			// go: the centre and its rate are smoothed over a few frames.
			double was = centre;
			centre += (cx - centre) * fmin(1, dt / SMOOTHING);
			rate += ((centre - was) / dt - rate) * fmin(1, dt / SMOOTHING);
			double u = centre + DAMPING * rate;
			if (debug) {
				fprintf(debug, "%.2f %d %.3f %d %.3f u %.3f wrong %.3f\n", t, far_seen, far, near_seen, near, u, wrong);
			}
			turn = u < 0 ? -1 : 1;
			amount = (fabs(u) - DEAD_ZONE) / (FULL_TURN - DEAD_ZONE);
			if (far_seen && fabs(centre) >= BRAKE_TURN && centre * u > 0) {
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
			if (debug) {
				fprintf(debug, "%.2f %s\n", t, keys);
			}
			say(keys);
			held = keys;
		}
		usleep(5000);
	}
	XCloseDisplay(display);
	return 0;
}
