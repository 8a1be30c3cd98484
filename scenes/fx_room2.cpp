// fxRoom2: the second room with its spectrum bars and snake.
// Not drawn yet: set-up, release and callback hold their places in the show; relies on nothing.
#include "scenes/fx_room2.h"

void setupRoom2() {}

void shutdownRoom2() {}

void drawRoom2(float, float, int, int) {}
