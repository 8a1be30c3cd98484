// Triangulation of a glyph's face: outer loops with the holes inside them, cut into triangles by
// ear clipping after each hole is bridged into its outer loop. Relies on outline.h for loops.
#pragma once

#include <array>
#include <vector>

#include "outline.h"

struct FaceTriangulation {
  std::vector<Point2> points;                 // every loop's points, loop after loop
  std::vector<std::array<int, 3>> triangles;  // counter-clockwise, into `points`
};

// Triangulates the region inside the counter-clockwise loops and outside the clockwise ones.
FaceTriangulation triangulateFace(const std::vector<Loop>& loops);
