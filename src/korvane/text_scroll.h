#ifndef TEXT_SCROLL_H
#define TEXT_SCROLL_H

#include <stdint.h>

#include "korvane/race.h"

// The texts of the scrolling pages: the credits of the attract race and the
// four championship end texts. A line starting with '#' is a heading, an
// empty line a gap; only letters, digits and spaces are drawn.

#define TEXT_SCROLL_CREDITS_LINES 128
extern const char *const text_scroll_credits[TEXT_SCROLL_CREDITS_LINES];
// By race_end_text; each as long as race_end_text_lines says.
extern const char *const *const text_scroll_championship_end[RACE_END_TEXTS_MAX];

#endif
