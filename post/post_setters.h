// The post chain's Lua-facing setters, registered as globals of every script's state. Each does
// nothing while there is no chain (postProcess is null).
#pragma once

void postBegin();
void postEnd();
void postDOF(int enabled);
void postVignette(float vignette);
void postColor(float r, float g, float b);
void postFlares(float offset, float threshold, float scale);
