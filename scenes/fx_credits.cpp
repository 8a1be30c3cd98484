// fxCredits: the credited names in letter meshes hanging from tentacles.
// Not drawn yet: set-up, release and callback hold their places in the show; relies on nothing.
#include "scenes/fx_credits.h"

void setupCredits() {}

void shutdownCredits() {}

void drawCredits(float, float, int, int) {}
