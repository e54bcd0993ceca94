#ifndef PORT_REACTION_H
#define PORT_REACTION_H

#include <stddef.h>
#include <stdint.h>

#include "port/exec.h"

// Stand-in for the platform's window and gadget classes on Linux: a window
// object holds a tree of layouts with buttons, choosers, check boxes,
// labels and bitmaps; opening it puts it on the screen (an SDL2 window
// drawn with Dear ImGui). What the user does to a gadget changes the
// gadget's own state and arrives as an input event that the window's owner
// takes with ra_window_handle_input after waiting for the window's signals.
// An underscore in a text marks the letter that, with Alt, works the gadget.
// Stands on: the task signals and ports (port/exec.h); its view on SDL2,
// OpenGL 2, Dear ImGui and stb_image's PNG reader (compiled in from its
// source).

#define RA_OBJECTS_MAX 64
#define RA_CHILDREN_MAX 12
#define RA_CHOICES_MAX 16
#define RA_TEXT_BYTES 64
#define RA_EVENTS_MAX 64
#define RA_PICTURE_SIDE_MAX 4096

typedef enum {
	RA_WINDOW,
	RA_LAYOUT,
	RA_BUTTON,
	RA_CHOOSER,
	RA_CHECKBOX,
	RA_LABEL,
	RA_BITMAP,
} ra_class_t;

enum {
	RA_VERTICAL = 0,
	RA_HORIZONTAL = 1,
};

// What ra_window_handle_input returns: the event class in the upper half,
// for a gadget its id in the lower half; RA_WMHI_LASTMSG when none is left.
#define RA_WMHI_LASTMSG 0u
#define RA_WMHI_CLASSMASK 0xffff0000u
#define RA_WMHI_GADGETMASK 0x0000ffffu
#define RA_WMHI_GADGETUP 0x00010000u
#define RA_WMHI_CLOSEWINDOW 0x00020000u
#define RA_WMHI_ICONIFY 0x00030000u
#define RA_WMHI_UNICONIFY 0x00040000u

typedef struct ra_object_t ra_object_t;
typedef struct ra_screen_t ra_screen_t;

// The default public screen: NULL when there is no display to open a
// window on.
ra_screen_t *ra_lock_pub_screen(void);
void ra_unlock_pub_screen(ra_screen_t *screen);

// Object creation; NULL when RA_OBJECTS_MAX objects exist. Texts are copied
// (cut to RA_TEXT_BYTES - 1 bytes).
ra_object_t *ra_window_new(const char *title, const char *icon_title, exec_port_t *app_port, ra_object_t *layout);
ra_object_t *ra_layout_new(int orientation, const char *frame_label);
// Adds a child to the layout, with a label object beside it or NULL.
void ra_layout_add(ra_object_t *layout, ra_object_t *child, ra_object_t *label);
ra_object_t *ra_button_new(uint16_t id, const char *text, int read_only);
ra_object_t *ra_chooser_new(uint16_t id, const char *const *labels, uint16_t count, uint16_t selected);
ra_object_t *ra_checkbox_new(uint16_t id, const char *text, const char *help, int checked);
ra_object_t *ra_label_new(const char *text);
// A picture read from the PNG file at the (logical) path for the screen;
// without a readable picture it shows nothing.
ra_object_t *ra_bitmap_new(const char *path, ra_screen_t *screen);
// RGBA pixels of a PNG file's bytes (free them with free()), or NULL for
// what is not a PNG of at most RA_PICTURE_SIDE_MAX pixels a side.
uint8_t *ra_picture_decode(const uint8_t *data, size_t len, uint32_t *width, uint32_t *height);
// Frees the object and everything below it; an open window closes.
void ra_dispose(ra_object_t *object);
// Objects that exist (made and not disposed).
uint32_t ra_objects_alive(void);

// Attributes.
ra_class_t ra_get_class(const ra_object_t *object);
uint16_t ra_get_id(const ra_object_t *object);
void ra_set_text(ra_object_t *object, const char *text);
const char *ra_get_text(const ra_object_t *object);
void ra_set_disabled(ra_object_t *object, int disabled);
int ra_get_disabled(const ra_object_t *object);
uint16_t ra_get_selected(const ra_object_t *object);
int ra_get_checked(const ra_object_t *object);
const char *ra_get_help(const ra_object_t *object);
uint16_t ra_get_choice_count(const ra_object_t *object);
const char *ra_get_choice(const ra_object_t *object, uint16_t index);
// A bitmap's picture size (0 x 0 without a picture).
void ra_get_picture_size(const ra_object_t *object, uint32_t *width, uint32_t *height);
// Where the gadget was last drawn in its window, in pixels (all 0 before).
void ra_get_box(const ra_object_t *object, int32_t *left, int32_t *top, int32_t *width, int32_t *height);
// The gadget of that id in the window's tree, or NULL.
ra_object_t *ra_window_find(ra_object_t *window, uint16_t id);

// Window methods. Opening puts the window on the screen (again, after
// iconifying); 0 when it cannot be opened.
int ra_window_open(ra_object_t *window);
int ra_window_is_open(const ra_object_t *window);
// The window leaves the screen for an icon; its app port hears when the
// user wants it back.
void ra_window_iconify(ra_object_t *window);
int ra_window_is_iconified(const ra_object_t *window);
// The signals raised on the window's owner when it has input.
uint32_t ra_window_signal_mask(const ra_object_t *window);
// Takes the next input event; *code is a chooser's new index or a check
// box's new state.
uint32_t ra_window_handle_input(ra_object_t *window, uint16_t *code);

// The user's input to a window, as its view on the screen gives it (and as
// tests give it without a screen). A gadget that is disabled or read-only
// takes nothing (0 returned).
int ra_window_gadget_up(ra_object_t *window, ra_object_t *gadget, uint16_t code);
// Alt with a letter works the gadget whose text (or label) marks it: a
// button is pressed, a check box flips, a chooser steps to its next choice
// (its previous with shift). Buttons come first, then check boxes, then
// choosers. 0 when no gadget takes it.
int ra_window_shortcut(ra_object_t *window, char letter, int shift);
void ra_window_close_request(ra_object_t *window);
void ra_window_iconify_request(ra_object_t *window);
void ra_window_uniconify_request(ra_object_t *window);

// Texts: the letter an underscore marks (lower case, 0 for none), and the
// text without the underscore.
char ra_text_shortcut(const char *text);
void ra_text_plain(const char *text, char *out, size_t out_size);

#endif
