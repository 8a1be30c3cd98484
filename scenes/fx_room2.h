// fxRoom2: the second room with its spectrum bars and snake.
// The application's setup and shutdown call these; the timeline script draws it by callback.
#pragma once

void setupRoom2();
void shutdownRoom2();
// The timeline's Lua global "drawRoom2": two numbers and two integers, d the scene code.
void drawRoom2(float a, float b, int c, int d);
