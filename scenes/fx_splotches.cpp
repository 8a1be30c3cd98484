// fxSplotches: the endless zoom through layers of splotch sprites.
// Not drawn yet: set-up, release and callback hold their places in the show; relies on nothing.
#include "scenes/fx_splotches.h"

void setupSplotches() {}

void shutdownSplotches() {}

void drawSplotches(float, float, int, int) {}
