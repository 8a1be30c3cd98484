// The post chain's small per-frame tables: the 13-tap blur kernel and the taps of the streak
// passes. Pure arithmetic on glm vectors, rebuilt on every call into the caller's arrays.
#pragma once

#include <glm/glm.hpp>

constexpr int kBlurKernelSize = 16;  // entries uploaded; the first 13 are used
constexpr int kStreakTaps = 8;
constexpr int kStreakPasses = 3;
constexpr int kStreakLines = 2;

// Zeroes both arrays and fills the first 13 entries: the taps (x, y) with |x| + |y| <= 2 in texels
// of a width x height image, x the outer loop, with Gaussian weights normalised to sum 1.
void buildBlurKernel(unsigned width, unsigned height, glm::vec2 offsets[kBlurKernelSize],
                     glm::vec4 weights[kBlurKernelSize]);

// Three rows of eight colours from the streak palette: row 2 is white, rows 1 and 0 fade the
// palette in by a sixth and a third.
void buildStreakColorRows(glm::vec3 rows[kStreakPasses][kStreakTaps]);

// One streak pass: its taps and its output scale, with the step and length it was built from.
struct StreakPass {
  glm::vec2 step;   // texture-space distance between neighbouring taps
  float scale = 0;  // the length factor s of 0.9 ^ (s x k)
  glm::vec2 offsets[kStreakTaps];
  glm::vec4 weights[kStreakTaps];
  float outputScale = 1;
};

// The three passes of streak line `line` (0 samples to the right, 1 to the left) over a glow
// image of glowWidth x glowHeight texels; each pass reaches eight times as far as the previous.
void buildStreakLine(int line, int glowWidth, int glowHeight, StreakPass passes[kStreakPasses]);
