// The blur kernel and the streak taps of the post chain.
// Relies on glm only; float and double steps are kept as the chain's look was tuned with them.
#include "post/post_kernels.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr double kPi = 3.14159265358979323846;

const glm::vec3 kStreakColors[kStreakTaps] = {
    {0.5f, 0.5f, 0.5f}, {0.8f, 0.3f, 0.3f}, {1.0f, 0.2f, 0.2f}, {0.5f, 0.2f, 0.6f},
    {0.2f, 0.2f, 1.0f}, {0.2f, 0.3f, 0.7f}, {0.2f, 0.6f, 0.2f}, {0.3f, 0.5f, 0.3f},
};

}  // namespace

void buildBlurKernel(unsigned width, unsigned height, glm::vec2 offsets[kBlurKernelSize],
                     glm::vec4 weights[kBlurKernelSize]) {
  for (int i = 0; i < kBlurKernelSize; ++i) {
    offsets[i] = glm::vec2(0.0f);
    weights[i] = glm::vec4(0.0f);
  }
  const float du = 1.0f / static_cast<float>(width);
  const float dv = 1.0f / static_cast<float>(height);
  // Every weight shares this factor, so the final normalisation cancels it; only the ratios
  // between taps matter.
  const float norm = static_cast<float>(1.0 / std::sqrt(2.0 * kPi));
  float sum = 0.0f;
  int i = 0;
  for (int x = -2; x <= 2; ++x) {
    for (int y = -2; y <= 2; ++y) {
      // The diamond keeps 1 + 3 + 5 + 3 + 1 = 13 taps, and the three entries after them stay zero.
      if (std::abs(x) + std::abs(y) > 2) continue;
      offsets[i] = glm::vec2(static_cast<float>(x) * du, static_cast<float>(y) * dv);
      // Centre weight norm, the four nearest e^-0.5 norm, the four diagonals e^-1 norm, the four
      // two texels out e^-2 norm; their sum is about 5.44 norm, so the centre ends near 0.184.
      const float g = std::exp(-static_cast<float>(x * x + y * y) / 2.0f) * norm;
      weights[i] = glm::vec4(g);
      sum += g;
      ++i;
    }
  }
  for (int k = 0; k < i; ++k) weights[k] *= 1.0f / sum;
}

void buildStreakColorRows(glm::vec3 rows[kStreakPasses][kStreakTaps]) {
  for (int r = 0; r < kStreakPasses; ++r) {
    // t is 1/3, 2/3 and 1, and the expression equals 1 + (c - 1)(1 - t) / 2; for c = 0.2 row 0
    // gets about 0.733 and row 2 gets exactly 1.
    const float t = static_cast<float>(r + 1) * (1.0f / 3.0f);
    for (int q = 0; q < kStreakTaps; ++q) {
      const glm::vec3 c = kStreakColors[q];
      rows[r][q] = ((1.0f - c) * t + c - 1.0f) * 0.5f + 1.0f;
    }
  }
}

void buildStreakLine(int line, int glowWidth, int glowHeight, StreakPass passes[kStreakPasses]) {
  const float base = static_cast<float>(static_cast<float>(std::atan(0.39269909) + 0.1) * 280.0);
  float s = base / static_cast<float>(glowWidth + glowHeight) * 1.2f;
  const float angle = static_cast<float>(line) * static_cast<float>(kPi);
  glm::vec2 step(std::cos(angle) / static_cast<float>(glowWidth),
                 std::sin(angle) / static_cast<float>(glowHeight));
  glm::vec3 rows[kStreakPasses][kStreakTaps];
  buildStreakColorRows(rows);

  for (int p = 0; p < kStreakPasses; ++p) {
    StreakPass& pass = passes[p];
    pass.step = step;
    pass.scale = s;
    pass.outputScale = p == kStreakPasses - 1 ? 1.0f / 3.0f : 1.0f;
    for (int k = 0; k < kStreakTaps; ++k) {
      glm::vec2 offset = static_cast<float>(k) * step;
      const float lum = static_cast<float>(std::pow(0.9, static_cast<double>(s * k)));
      // Pass 0 takes the white row at half strength and pass 2 the most coloured row at one and a
      // half; alpha 1 drives the additive blend.
      glm::vec4 weight(rows[2 - p][k] * lum * static_cast<float>(p + 1) * 0.5f, 1.0f);
      // Taps that would reach across most of the image only smear the border in: drop them.
      if (std::fabs(offset.x) >= 0.9f || std::fabs(offset.y) >= 0.9f) {
        offset = glm::vec2(0.0f);
        weight = glm::vec4(0.0f);
      }
      pass.offsets[k] = offset;
      pass.weights[k] = weight;
    }
    // Both scale together, so later passes reach further while 0.9^(s k) falls off faster per tap.
    step *= 8.0f;
    s *= 8.0f;
  }
}
