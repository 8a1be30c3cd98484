// The timeline's full-window colour operations: add, multiply and fade the picture drawn so far.
// Each draws one blended quad over the bound framebuffer with fixed-function GL.
#pragma once

// Adds (r, g, b) to every pixel.
void addColor(float r, float g, float b);
// Multiplies every pixel by (r, g, b).
void multColor(float r, float g, float b);
// Blends the picture towards black by `a` (1 gives black).
void fadeBlack(float a);
// Blends the picture towards white by `a` (1 gives white).
void fadeWhite(float a);
