// fxRoom1: the first room with its metaballs, inflated mesh and zipper ball.
// Not drawn yet: set-up, release and callback hold their places in the show; relies on nothing.
#include "scenes/fx_room1.h"

Script* room1Script = nullptr;

void setupRoom1() {}

void shutdownRoom1() {}

void drawRoom1(float, float, int, int) {}
