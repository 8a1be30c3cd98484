// fxZipperBall: the ball of blades drawn inside fxRoom1 and fxDestructo.
// Not drawn yet: set-up and objects hold their places in the show; relies on nothing.
#include "scenes/fx_zipper_ball.h"

ParamSet* zipperParams = nullptr;
Script* zipperScript = nullptr;

void setupZipperBall() {}
