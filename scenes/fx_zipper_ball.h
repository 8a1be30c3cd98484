// fxZipperBall: the ball of blades drawn inside fxRoom1 and fxDestructo. It has no release: the
// application's shutdown deletes its script and parameter set itself, last of all.
#pragma once

class ParamSet;
class Script;

extern ParamSet* zipperParams;
extern Script* zipperScript;

void setupZipperBall();
