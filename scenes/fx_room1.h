// fxRoom1: the first room with its metaballs, inflated mesh and zipper ball.
// The application's setup and shutdown call these; the timeline script draws it by callback.
#pragma once

class Script;

void setupRoom1();
void shutdownRoom1();
// The timeline's Lua global "drawRoom1": two numbers and two integers, d the scene code.
void drawRoom1(float a, float b, int c, int d);

// fxRoom1's script; fxInflate reads its tuning globals from it as well.
extern Script* room1Script;
