// fxInflate: the inflating mesh drawn inside fxRoom1.
// Not drawn yet: set-up and release hold their places in the show; relies on nothing.
#include "scenes/fx_inflate.h"

void setupInflate() {}

void shutdownInflate() {}
