// fxCredits: the credited names in letter meshes hanging from tentacles.
// The application's setup and shutdown call these; the timeline script draws it by callback.
#pragma once

void setupCredits();
void shutdownCredits();
// The timeline's Lua global "drawCredits": two numbers and two integers, d the scene code.
void drawCredits(float a, float b, int c, int d);
