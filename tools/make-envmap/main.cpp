// Writes the environment's six cube-map faces as 512 x 512 PNGs into the folder given as argument.
// Relies on environment.cpp for the radiance and on kit/image for PNG writing.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "environment.h"
#include "kit/image.h"

namespace {

constexpr int kFaceSize = 512;

// File names in GL face order: +X, -X, +Y, -Y, +Z, -Z.
const char* const kFaceFiles[6] = {"HDRCubeRight.png",  "HDRCubeLeft.png", "HDRCubeTop.png",
                                   "HDRCubeBottom.png", "HDRCubeBack.png", "HDRCubeFront.png"};

// Tone curve with a soft shoulder so that the panels stay white and the gradient keeps detail,
// then the display's gamma.
float encode(float linear) {
  const float toned = 1.0f - std::exp(-1.6f * std::max(linear, 0.0f));
  return std::pow(toned, 1.0f / 2.2f);
}

// A fixed hash per texel: half a level of dither that hides banding in the soft gradients and is
// the same on every run.
float dither(int face, int x, int y) {
  std::uint32_t h =
      std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u ^ std::uint32_t(face) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return float(h & 0xffffu) / 65535.0f - 0.5f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-envmap OUTPUT_FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  try {
    for (int face = 0; face < 6; ++face) {
      kit::Surface8u surface(kFaceSize, kFaceSize, false);
      for (int y = 0; y < kFaceSize; ++y) {
        for (int x = 0; x < kFaceSize; ++x) {
          const glm::vec3 c = studioRadiance(faceDirection(face, x, y, kFaceSize));
          std::uint8_t* out = surface.pixel(x, y);
          for (int k = 0; k < 3; ++k) {
            float v = encode(c[k]) * 255.0f + dither(face, x, y);
            out[k] = std::uint8_t(std::lround(std::fmin(std::fmax(v, 0.0f), 255.0f)));
          }
        }
      }
      kit::writePng(folder / kFaceFiles[face], surface);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-envmap: %s\n", e.what());
    return 1;
  }
  return 0;
}
