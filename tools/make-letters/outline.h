// A glyph's outline: the strokes widened by the round pen, traced as closed loops. Relies on
// glyph_strokes.h for the skeleton.
#pragma once

#include <vector>

#include "glyph_strokes.h"

// A closed loop without its first point repeated. Outer loops run counter-clockwise, holes
// clockwise, so the letter's inside always lies to the left.
using Loop = std::vector<Point2>;

// The outline of the pen of radius `pen` drawn along `strokes`, traced on a grid of spacing
// `cell` and simplified to within `tolerance`.
std::vector<Loop> strokeOutline(const std::vector<Stroke>& strokes, double pen, double cell,
                                double tolerance);

// Signed area: positive for a counter-clockwise loop.
double signedArea(const Loop& loop);
