// Writes "tex_flare.jpg" and "tex_particle.jpg", 256 x 256, into the folder given as argument.
// Relies on sprites.cpp for the shapes and on kit/image for JPEG writing.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <glm/glm.hpp>

#include "kit/image.h"
#include "sprites.h"

namespace {

constexpr int kSize = 256;
constexpr int kSubsamples = 4;  // per axis: the flare's thin rays stay smooth

using Shape = std::function<glm::vec3(float, float)>;

kit::Surface8u render(const Shape& shape, float exposure, bool toneMapped) {
  kit::Surface8u surface(kSize, kSize, false);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      glm::vec3 sum(0.0f);
      for (int sy = 0; sy < kSubsamples; ++sy)
        for (int sx = 0; sx < kSubsamples; ++sx) {
          const float px = (x + (sx + 0.5f) / kSubsamples) / kSize * 2.0f - 1.0f;
          const float py = (y + (sy + 0.5f) / kSubsamples) / kSize * 2.0f - 1.0f;
          sum += shape(px, py);
        }
      const glm::vec3 c = sum / float(kSubsamples * kSubsamples);
      std::uint8_t* out = surface.pixel(x, y);
      for (int k = 0; k < 3; ++k) {
        // The flare's core goes past 1: a soft shoulder keeps it white without a hard plateau.
        const float v = toneMapped ? 1.0f - std::exp(-exposure * c[k]) : c[k];
        out[k] = std::uint8_t(std::lround(glm::clamp(v, 0.0f, 1.0f) * 255.0f));
      }
    }
  return surface;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-sprites OUTPUT_FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  try {
    kit::writeJpg(folder / "tex_flare.jpg", render(flareRadiance, 1.8f, true), 95);
    kit::writeJpg(folder / "tex_particle.jpg", render(blotTransmission, 1.0f, false), 95);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-sprites: %s\n", e.what());
    return 1;
  }
  return 0;
}
