#ifndef GEN_CANVAS_H
#define GEN_CANVAS_H

// The generator's small anti-aliased canvas and its letters, drawn from a
// free font through FreeType (defined in menus.cpp), shared by the areas
// that paint pictures.

#include <string>
#include <vector>

#include "writers/writers.h"

typedef struct {
	float r, g, b;
} menus_rgb_t;

typedef struct {
	int w, h;
	std::vector<float> px;  // r, g, b, a per pixel, 0..1
} menus_canvas_t;

menus_canvas_t canvas_new(int w, int h);
menus_rgb_t rgb(int r, int g, int b);
menus_rgb_t rgb_mix(menus_rgb_t a, menus_rgb_t b, float t);
menus_rgb_t rgb_scale(menus_rgb_t a, float f);
void canvas_blend(menus_canvas_t &c, int x, int y, menus_rgb_t col, float alpha);
// Even-odd fill of a polygon given as x, y pairs.
void canvas_poly(menus_canvas_t &c, const std::vector<float> &xy, menus_rgb_t col, float alpha);
void canvas_ellipse(menus_canvas_t &c, float cx, float cy, float rx, float ry, menus_rgb_t col, float alpha);
void canvas_rect(menus_canvas_t &c, float x, float y, float w, float h, menus_rgb_t col, float alpha);
void canvas_line(menus_canvas_t &c, float x0, float y0, float x1, float y1, float width, menus_rgb_t col, float alpha);
// A TIM picture of the canvas: pixels under half cover are transparent.
bytes_t canvas_tim(const menus_canvas_t &c);
// Text with its capitals height pixels high, left edge at x and capitals'
// top at y; returns the x after the last letter.
float canvas_text(menus_canvas_t &c, const std::string &text, float x, float y, float height, menus_rgb_t col);
float text_width(const std::string &text, float height);

#endif
