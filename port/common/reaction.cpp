/*
 * Keeps windows and their gadgets as records in a fixed pool and turns what the user does into
 * events for the owning task. Gadgets are built first and collected in layouts, and ra_window_new
 * takes the finished tree as its root. The view reports presses and window requests back here,
 * where ra_post queues them and signals the owner, which fetches them with ra_window_handle_input.
 * Disposing of the window frees the tree below it.
 */
#include "port/reaction.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "port/common/reaction_view.h"
#include "port/dos.h"

// The PNG reader of stb_image, compiled here from its source with this
// program's own flags (and so with the sanitizers and the fuzzer's coverage
// where those builds ask for them), private to this file; its other
// readers are left out.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>

#define RA_PICTURE_FILE_BYTES_MAX (16u << 20)

struct ra_screen_t {
	int locks;
};

// A message on a window's app port: the user wants the icon back as a window.
typedef struct {
	// Must stay the first member, since the message is cast between exec_message_t and this type
	// in both directions.
	exec_message_t head;
	uint32_t cls;
} ra_app_msg_t;

static ra_object_t ra_objects[RA_OBJECTS_MAX];
static ra_screen_t ra_default_screen;

ra_screen_t *ra_lock_pub_screen(void) {
	if (!ra_view_screen_available()) {
		return NULL;
	}
	ra_default_screen.locks++;
	return &ra_default_screen;
}

void ra_unlock_pub_screen(ra_screen_t *screen) {
	if (screen && screen->locks > 0) {
		screen->locks--;
	}
}

// The target must hold RA_TEXT_BYTES; longer text is cut and still terminated, and a null source
// becomes an empty string.
static void ra_copy(char *to, const char *from) {
	snprintf(to, RA_TEXT_BYTES, "%s", from ? from : "");
}

static ra_object_t *ra_new(ra_class_t cls) {
	for (ra_object_t &o : ra_objects) {
		if (!o.used) {
			memset(&o, 0, sizeof(o));
			o.used = 1;
			o.cls = cls;
			// Bit 0 counts as a real signal, so -1 stands for none.
			o.signal_bit = -1;
			return &o;
		}
	}
	return NULL;
}

uint32_t ra_objects_alive(void) {
	uint32_t n = 0;
	for (const ra_object_t &o : ra_objects) {
		n += o.used != 0;
	}
	return n;
}

// The calling task becomes the owner that ra_post signals. On success the layout belongs to the
// window, while app_port stays the caller's; on failure the layout is still the caller's to
// dispose of.
ra_object_t *ra_window_new(const char *title, const char *icon_title, exec_port_t *app_port, ra_object_t *layout) {
	int32_t bit = exec_alloc_signal();
	if (bit < 0) {
		return NULL;
	}
	ra_object_t *o = ra_new(RA_WINDOW);
	if (!o) {
		exec_free_signal(bit);
		return NULL;
	}
	ra_copy(o->text, title);
	ra_copy(o->icon_title, icon_title);
	o->app_port = app_port;
	o->root = layout;
	o->owner = exec_find_task();
	o->signal_bit = bit;
	return o;
}

ra_object_t *ra_layout_new(int orientation, const char *frame_label) {
	ra_object_t *o = ra_new(RA_LAYOUT);
	if (o) {
		o->orientation = orientation;
		ra_copy(o->text, frame_label);
	}
	return o;
}

// A child and its label share one index, and the label may be null. A child refused by a full
// layout stays outside the tree, so disposing of the window does not reach it.
void ra_layout_add(ra_object_t *layout, ra_object_t *child, ra_object_t *label) {
	if (!layout || !child || layout->child_count >= RA_CHILDREN_MAX) {
		return;
	}
	layout->children[layout->child_count] = child;
	layout->labels[layout->child_count] = label;
	layout->child_count++;
}

ra_object_t *ra_button_new(uint16_t id, const char *text, int read_only) {
	ra_object_t *o = ra_new(RA_BUTTON);
	if (o) {
		o->id = id;
		o->read_only = read_only;
		ra_copy(o->text, text);
	}
	return o;
}

ra_object_t *ra_chooser_new(uint16_t id, const char *const *labels, uint16_t count, uint16_t selected) {
	ra_object_t *o = ra_new(RA_CHOOSER);
	if (o) {
		o->id = id;
		o->choice_count = count < RA_CHOICES_MAX ? count : RA_CHOICES_MAX;
		for (uint16_t i = 0; i < o->choice_count; i++) {
			ra_copy(o->choices[i], labels[i]);
		}
		// A selection outside the choices kept falls back to the first: with 3 choices, 5 becomes
		// 0.
		o->selected = selected < o->choice_count ? selected : 0;
	}
	return o;
}

ra_object_t *ra_checkbox_new(uint16_t id, const char *text, const char *help, int checked) {
	ra_object_t *o = ra_new(RA_CHECKBOX);
	if (o) {
		o->id = id;
		o->checked = checked != 0;
		ra_copy(o->text, text);
		ra_copy(o->help, help);
	}
	return o;
}

ra_object_t *ra_label_new(const char *text) {
	ra_object_t *o = ra_new(RA_LABEL);
	if (o) {
		ra_copy(o->text, text);
	}
	return o;
}

// Only PNG data reaches the picture library: its readers of other formats
// read past the end of some cut-short files (a 16-bit grey map header with
// too few bytes after it).
static int ra_picture_is_png(const uint8_t *data, size_t len) {
	static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
	return len >= sizeof(signature) && memcmp(data, signature, sizeof(signature)) == 0;
}

// Whether the first image-data chunk is empty: the library copies its no
// bytes from a buffer it has not made yet, a null pointer. Such a file is
// refused before it reaches the library.
static int ra_picture_starts_with_empty_data(const uint8_t *data, size_t len) {
	// Chunks follow the 8-byte signature, each with a 4-byte size, a 4-byte type, its data and a
	// 4-byte checksum. A first chunk of 13 data bytes therefore moves the walk from 8 to 8 + 12 +
	// 13 = 33.
	size_t at = 8;
	while (at + 8 <= len) {
		uint32_t size = (uint32_t)data[at] << 24 | (uint32_t)data[at + 1] << 16 | (uint32_t)data[at + 2] << 8 | data[at + 3];
		if (memcmp(data + at + 4, "IDAT", 4) == 0) {
			return size == 0;
		}
		// Compares with the bytes left instead of adding size to the position, a sum that could
		// wrap in a 32-bit size_t.
		if (size > len - at - 8 || len - at - 8 - size < 4) {
			return 0;
		}
		at += 12 + (size_t)size;
	}
	return 0;
}

// Returns RGBA pixels that the caller must free, or NULL with both sizes zero. The header is read
// first, so a picture with too long a side is refused before its pixels are decoded.
uint8_t *ra_picture_decode(const uint8_t *data, size_t len, uint32_t *width, uint32_t *height) {
	int w = 0, h = 0, channels = 0;
	*width = 0;
	*height = 0;
	if (!ra_picture_is_png(data, len) || len > RA_PICTURE_FILE_BYTES_MAX || ra_picture_starts_with_empty_data(data, len) ||
		!stbi_info_from_memory(data, (int)len, &w, &h, &channels) || w <= 0 || h <= 0 ||
		w > RA_PICTURE_SIDE_MAX || h > RA_PICTURE_SIDE_MAX) {
		return NULL;
	}
	uint8_t *pixels = stbi_load_from_memory(data, (int)len, &w, &h, &channels, 4);
	if (!pixels) {
		return NULL;
	}
	*width = (uint32_t)w;
	*height = (uint32_t)h;
	return pixels;
}

static void ra_bitmap_load(ra_object_t *o, const char *path) {
	FILE *f = dos_fopen(path, "rb");
	if (!f) {
		return;
	}
	uint8_t *data = (uint8_t *)malloc(RA_PICTURE_FILE_BYTES_MAX);
	size_t len = data ? fread(data, 1, RA_PICTURE_FILE_BYTES_MAX, f) : 0;
	// A file longer than the buffer still has a byte to give here and is refused; one that fills
	// it exactly reaches its end and passes.
	int whole = data && !ferror(f) && fgetc(f) == EOF;
	fclose(f);
	if (whole) {
		o->pixels = ra_picture_decode(data, len, &o->width, &o->height);
	}
	free(data);
}

ra_object_t *ra_bitmap_new(const char *path, ra_screen_t *screen) {
	(void)screen; // every screen here takes RGBA pictures
	ra_object_t *o = ra_new(RA_BITMAP);
	if (o) {
		ra_copy(o->text, path);
		ra_bitmap_load(o, path);
	}
	return o;
}

void ra_dispose(ra_object_t *o) {
	if (!o || !o->used) {
		return;
	}
	if (o->cls == RA_WINDOW) {
		if (o->view) {
			// Must come before the tree is freed: closing the view walks it from the root to
			// delete the textures.
			ra_view_close(o);
		}
		// The signal bit was allocated by the owner, so a different task leaves it and the pump
		// alone.
		if (o->owner == exec_find_task()) {
			exec_set_pump(NULL);
			exec_free_signal(o->signal_bit);
		}
		ra_dispose(o->root);
	}
	for (uint32_t i = 0; i < o->child_count; i++) {
		ra_dispose(o->children[i]);
		ra_dispose(o->labels[i]);
	}
	if (o->pixels) {
		free(o->pixels);
	}
	memset(o, 0, sizeof(*o));
}

void ra_get_box(const ra_object_t *o, int32_t *left, int32_t *top, int32_t *width, int32_t *height) {
	*left = o->box[0];
	*top = o->box[1];
	*width = o->box[2];
	*height = o->box[3];
}

ra_class_t ra_get_class(const ra_object_t *o) {
	return o->cls;
}

uint16_t ra_get_id(const ra_object_t *o) {
	return o->id;
}

void ra_set_text(ra_object_t *o, const char *text) {
	ra_copy(o->text, text);
}

const char *ra_get_text(const ra_object_t *o) {
	return o->text;
}

void ra_set_disabled(ra_object_t *o, int disabled) {
	o->disabled = disabled != 0;
}

int ra_get_disabled(const ra_object_t *o) {
	return o->disabled;
}

uint16_t ra_get_selected(const ra_object_t *o) {
	return o->selected;
}

int ra_get_checked(const ra_object_t *o) {
	return o->checked;
}

const char *ra_get_help(const ra_object_t *o) {
	return o->help;
}

uint16_t ra_get_choice_count(const ra_object_t *o) {
	return o->choice_count;
}

const char *ra_get_choice(const ra_object_t *o, uint16_t index) {
	return index < o->choice_count ? o->choices[index] : "";
}

void ra_get_picture_size(const ra_object_t *o, uint32_t *width, uint32_t *height) {
	*width = o->pixels ? o->width : 0;
	*height = o->pixels ? o->height : 0;
}

// Searches depth first through children but not labels, and the first match wins when an id occurs
// twice. An id of 0 finds nothing.
static ra_object_t *ra_find_in(ra_object_t *o, uint16_t id) {
	if (!o) {
		return NULL;
	}
	if (o->cls != RA_LAYOUT && o->cls != RA_WINDOW && o->id == id && id != 0) {
		return o;
	}
	if (o->cls == RA_WINDOW) {
		return ra_find_in(o->root, id);
	}
	for (uint32_t i = 0; i < o->child_count; i++) {
		ra_object_t *found = ra_find_in(o->children[i], id);
		if (found) {
			return found;
		}
	}
	return NULL;
}

ra_object_t *ra_window_find(ra_object_t *window, uint16_t id) {
	return ra_find_in(window, id);
}

// Also brings back an iconified window, whose view still exists and is restored instead of built
// again.
int ra_window_open(ra_object_t *w) {
	if (w->open) {
		return 1;
	}
	if (!ra_view_open(w)) {
		return 0;
	}
	w->open = 1;
	w->iconified = 0;
	exec_set_pump(ra_view_pump);
	return 1;
}

int ra_window_is_open(const ra_object_t *w) {
	return w->open;
}

void ra_window_iconify(ra_object_t *w) {
	if (w->open) {
		w->open = 0;
		w->iconified = 1;
	}
}

int ra_window_is_iconified(const ra_object_t *w) {
	return w->iconified;
}

uint32_t ra_window_signal_mask(const ra_object_t *w) {
	uint32_t mask = w->signal_bit >= 0 ? 1u << w->signal_bit : 0;
	if (w->app_port) {
		mask |= exec_port_signal_mask(w->app_port);
	}
	return mask;
}

// The events form a ring: with the head at 2 and 3 waiting, the next goes to slot 5, wrapped at
// RA_EVENTS_MAX. When the ring is full the new event is dropped and the older ones stay, but the
// owner is signalled all the same.
static void ra_post(ra_object_t *w, uint32_t result, uint16_t code) {
	if (w->event_count < RA_EVENTS_MAX) {
		uint32_t at = (w->event_head + w->event_count) % RA_EVENTS_MAX;
		w->events[at][0] = result;
		w->events[at][1] = code;
		w->event_count++;
	}
	if (w->owner && w->signal_bit >= 0) {
		exec_signal(w->owner, 1u << w->signal_bit);
	}
}

// Gives one event per call, so the owner repeats it until RA_WMHI_LASTMSG: one signal may stand
// for several events.
uint32_t ra_window_handle_input(ra_object_t *w, uint16_t *code) {
	*code = 0;
	if (w->app_port) {
		exec_message_t *msg = exec_get_msg(w->app_port);
		if (msg) {
			// Read before the message is freed; a message too short to carry a class counts as 0.
			uint32_t cls = msg->length >= sizeof(ra_app_msg_t) ? ((ra_app_msg_t *)msg)->cls : 0;
			exec_free_message(msg);
			if (cls == RA_WMHI_UNICONIFY) {
				return RA_WMHI_UNICONIFY;
			}
		}
	}
	if (w->event_count == 0) {
		return RA_WMHI_LASTMSG;
	}
	uint32_t result = w->events[w->event_head][0];
	*code = (uint16_t)w->events[w->event_head][1];
	w->event_head = (w->event_head + 1) % RA_EVENTS_MAX;
	w->event_count--;
	return result;
}

// Updates the gadget before queuing the event, so an owner that reads the event finds the new
// state. Returns 0, with nothing queued, for a gadget that cannot be worked or a choice out of
// range.
int ra_window_gadget_up(ra_object_t *w, ra_object_t *g, uint16_t code) {
	if (!g || g->disabled || g->read_only || g->cls == RA_LAYOUT || g->cls == RA_LABEL || g->cls == RA_BITMAP) {
		return 0;
	}
	if (g->cls == RA_CHOOSER) {
		if (code >= g->choice_count) {
			return 0;
		}
		g->selected = code;
	} else if (g->cls == RA_CHECKBOX) {
		g->checked = code != 0;
		code = (uint16_t)g->checked;
	} else {
		code = 0;
	}
	ra_post(w, RA_WMHI_GADGETUP | g->id, code);
	return 1;
}

// The gadget of the class whose own text, or whose label, marks the letter.
static ra_object_t *ra_find_shortcut(ra_object_t *o, char letter, ra_class_t cls) {
	if (!o || o->cls != RA_LAYOUT) {
		return NULL;
	}
	for (uint32_t i = 0; i < o->child_count; i++) {
		ra_object_t *c = o->children[i];
		ra_object_t *l = o->labels[i];
		if (c->cls == cls && (ra_text_shortcut(c->text) == letter || (l && ra_text_shortcut(l->text) == letter))) {
			return c;
		}
		ra_object_t *found = ra_find_shortcut(c, letter, cls);
		if (found) {
			return found;
		}
	}
	return NULL;
}

// When several gadgets mark one letter, a button wins over a check box and a check box over a
// chooser. The search ignores the disabled state, so a disabled winner makes the press count for
// nothing.
int ra_window_shortcut(ra_object_t *w, char letter, int shift) {
	static const ra_class_t order[3] = {RA_BUTTON, RA_CHECKBOX, RA_CHOOSER};
	letter = (char)tolower((unsigned char)letter);
	ra_object_t *g = NULL;
	for (int k = 0; k < 3 && !g; k++) {
		g = ra_find_shortcut(w->root, letter, order[k]);
	}
	// Text without a mark yields 0 from ra_text_shortcut, so a letter of 0 would match gadgets
	// that have no shortcut.
	if (!g || !letter) {
		return 0;
	}
	uint16_t code = 0;
	if (g->cls == RA_CHOOSER && g->choice_count > 0) {
		// Wraps both ways: with 3 choices and 0 selected, a plain press gives (0 + 1) % 3 = 1 and
		// a shifted one (0 + 2) % 3 = 2.
		code = (uint16_t)((g->selected + (shift ? g->choice_count - 1 : 1)) % g->choice_count);
	} else if (g->cls == RA_CHECKBOX) {
		code = (uint16_t)!g->checked;
	}
	return ra_window_gadget_up(w, g, code);
}

void ra_window_close_request(ra_object_t *w) {
	ra_post(w, RA_WMHI_CLOSEWINDOW, 0);
}

void ra_window_iconify_request(ra_object_t *w) {
	ra_post(w, RA_WMHI_ICONIFY, 0);
}

// The message belongs to the port once put there, and ra_window_handle_input frees it. Without a
// port or a message the event queue carries the same result code.
void ra_window_uniconify_request(ra_object_t *w) {
	ra_app_msg_t *msg = w->app_port ? (ra_app_msg_t *)exec_alloc_message(sizeof(ra_app_msg_t)) : NULL;
	if (!msg) {
		ra_post(w, RA_WMHI_UNICONIFY, 0);
		return;
	}
	msg->cls = RA_WMHI_UNICONIFY;
	exec_put_msg(w->app_port, &msg->head);
}

char ra_text_shortcut(const char *text) {
	const char *u = strchr(text, '_');
	return u && u[1] ? (char)tolower((unsigned char)u[1]) : 0;
}

// Drops the first underscore, the one ra_text_shortcut looks at, and keeps later ones: "_Save_as"
// becomes "Save_as". Output that does not fit is cut, with room kept for the terminator.
void ra_text_plain(const char *text, char *out, size_t out_size) {
	size_t n = 0;
	int marked = 0;
	for (const char *c = text; *c && n + 1 < out_size; c++) {
		if (*c == '_' && !marked) {
			marked = 1;
			continue;
		}
		out[n++] = *c;
	}
	if (out_size > 0) {
		out[n] = '\0';
	}
}
