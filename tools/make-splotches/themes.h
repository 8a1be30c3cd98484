// The six themes of the splotch sprites, each drawing variant 1 to 4 of its theme onto a canvas.
// Relies on canvas.h for shapes, layers and inks.
#pragma once

#include "canvas.h"

namespace splotch {

void drawRoots(Canvas& canvas, int variant);
void drawFish(Canvas& canvas, int variant);
void drawLeaves(Canvas& canvas, int variant);
void drawBirds(Canvas& canvas, int variant);
void drawHuman(Canvas& canvas, int variant);
void drawGalaxy(Canvas& canvas, int variant);

// A leaf of the leaves theme: widest before its middle along a midrib that turns by `bend`
// from the stalk to the tip, where the blade narrows to a point.
struct LeafShape {
  vec2 base;
  float angle;  // direction from the stalk to the tip
  float length;
  float width = 0.32f;  // half width relative to the length
  float bend = 0.2f;    // turn of the midrib from base to tip
  float teeth = 0.0f;   // serration depth
  float stalk = 0.15f;  // stalk length relative to the length
};

// The blade's outline, without the stalk: along one side from the base to the tip and back.
Polygon leafBlade(const LeafShape& leaf);

}  // namespace splotch
