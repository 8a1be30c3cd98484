// fxDestructo: the chick that breaks apart, with the urn and the gradient background.
// Not drawn yet: set-up, release and callback hold their places in the show; relies on nothing.
#include "scenes/fx_destructo.h"

void setupDestructo() {}

void shutdownDestructo() {}

void drawChick(float, float, int, int) {}
