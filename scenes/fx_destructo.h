// fxDestructo: the chick that breaks apart, with the urn and the gradient background.
// The application's setup and shutdown call these; the timeline script draws it by callback.
#pragma once

void setupDestructo();
void shutdownDestructo();
// The timeline's Lua global "drawChick": two numbers and two integers, d the scene code.
void drawChick(float a, float b, int c, int d);
