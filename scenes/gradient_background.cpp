// The gradient background drawn behind fxDestructo.
// Not drawn yet: set-up and release hold their places in the show; relies on nothing.
#include "scenes/gradient_background.h"

void setupGradientBackground() {}

void releaseGradientBackground() {}
