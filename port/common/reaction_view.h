#ifndef PORT_REACTION_VIEW_H
#define PORT_REACTION_VIEW_H

#include "port/reaction.h"

// What the window classes share with their view on the screen (SDL2 and
// Dear ImGui); nothing outside port/common uses it.

struct ra_object_t {
	ra_class_t cls;
	int used;
	uint16_t id;
	char text[RA_TEXT_BYTES];
	char help[RA_TEXT_BYTES];
	int disabled;
	int read_only;
	// layout
	int orientation;
	ra_object_t *children[RA_CHILDREN_MAX];
	ra_object_t *labels[RA_CHILDREN_MAX];
	uint32_t child_count;
	// chooser and check box
	char choices[RA_CHOICES_MAX][RA_TEXT_BYTES];
	uint16_t choice_count;
	uint16_t selected;
	int checked;
	int32_t box[4]; // left, top, width, height as last drawn
	// bitmap: RGBA pixels and their texture while the window is open
	uint8_t *pixels;
	uint32_t width, height;
	uint32_t texture;
	// window
	char icon_title[RA_TEXT_BYTES];
	exec_port_t *app_port;
	ra_object_t *root;
	int open;
	int iconified;
	exec_task_t *owner;
	int32_t signal_bit;
	uint32_t events[RA_EVENTS_MAX][2];
	uint32_t event_head, event_count;
	void *view; // the view's own record while on the screen
};

// Puts the window on the screen (or back from its icon); 0 on failure.
int ra_view_open(ra_object_t *window);
// Takes the window off the screen for good.
void ra_view_close(ra_object_t *window);
// Runs the view of every open window for a short while: its input events
// and a new frame.
void ra_view_pump(void);
// 1 when a window can be opened on this display.
int ra_view_screen_available(void);

#endif
