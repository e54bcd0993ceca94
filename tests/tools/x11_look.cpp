// Looks at a window's picture in one read of the X server, far quicker
// than a screenshot written and read back as a file: prints its mean
// brightness (Rec. 709 luma, 0..1) and the share of its pixels in the
// highlight colour that page titles and the edition logo are drawn in.
// Usage: x11_look <window id> (decimal, as xdotool search prints it, or
// "root")

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "x11_picture.h"

int main(int argc, char **argv) {
	if (argc != 2) {
		fprintf(stderr, "usage: x11_look <window id>|root\n");
		return 2;
	}
	Display *display = x11_open("x11_look");
	if (!display) {
		return 1;
	}
	Window window = strcmp(argv[1], "root") == 0 ? DefaultRootWindow(display) : (Window)strtoul(argv[1], NULL, 0);
	XWindowAttributes attributes;
	if (!XGetWindowAttributes(display, window, &attributes) || x11_error_seen) {
		fprintf(stderr, "x11_look: no window %s\n", argv[1]);
		return 1;
	}
	XImage *image = XGetImage(display, window, 0, 0, (unsigned)attributes.width, (unsigned)attributes.height,
		AllPlanes, ZPixmap);
	if (!image || x11_error_seen) {
		fprintf(stderr, "x11_look: cannot read window %s\n", argv[1]);
		return 1;
	}
	double luma = 0;
	long seen = 0;
	for (int y = 0; y < attributes.height; y += 2) {
		for (int x = 0; x < attributes.width; x += 2) {
			int r, g, b;
			x11_pixel(image, x, y, &r, &g, &b);
			luma += 0.2126 * r + 0.7152 * g + 0.0722 * b;
			seen++;
		}
	}
	double highlight = x11_highlight_share(image, attributes.width, attributes.height);
	XDestroyImage(image);
	XCloseDisplay(display);
	printf("%.6f %.6f\n", luma / 255 / (double)seen, highlight);
	return 0;
}
