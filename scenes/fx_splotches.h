// fxSplotches: the endless zoom through layers of splotch sprites.
// The application's setup and shutdown call these; the timeline script draws it by callback.
#pragma once

void setupSplotches();
void shutdownSplotches();
// The timeline's Lua global "drawSplotches": two numbers and two integers, d the scene code.
void drawSplotches(float a, float b, int c, int d);
