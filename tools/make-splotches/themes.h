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

}  // namespace splotch
