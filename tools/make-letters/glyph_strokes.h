// The letter font's skeleton: each lower-case glyph as pen strokes (centre lines) of one round
// pen, in glyph units with the baseline at v = 0, the x-height at 0.56 and ascenders at 0.93.
// Relies on nothing; outline.cpp turns the strokes into the letter's outline.
#pragma once

#include <vector>

struct Point2 {
  double u = 0.0, v = 0.0;
};

// One stroke is an open polyline; a single point is a dot.
using Stroke = std::vector<Point2>;

constexpr double kPenRadius = 0.078;  // half the stroke width

// The strokes of `letter`, 'a' to 'z'; empty for anything else.
std::vector<Stroke> glyphStrokes(char letter);
