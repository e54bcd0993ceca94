// Asks a top-level window to close the way a window manager does: a
// WM_DELETE_WINDOW client message. Usage: x11_close <window id>
// (decimal, as xdotool search prints it).

#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv) {
	if (argc != 2) {
		fprintf(stderr, "usage: x11_close <window id>\n");
		return 2;
	}
	Display *display = XOpenDisplay(NULL);
	if (!display) {
		fprintf(stderr, "x11_close: no display\n");
		return 1;
	}
	Window window = (Window)strtoul(argv[1], NULL, 0);

	XEvent ev = {};
	ev.xclient.type = ClientMessage;
	ev.xclient.window = window;
	ev.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
	ev.xclient.format = 32;
	ev.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
	ev.xclient.data.l[1] = CurrentTime;
	XSendEvent(display, window, False, NoEventMask, &ev);
	XFlush(display);
	XCloseDisplay(display);
	return 0;
}
