// Gradient noise on an integer lattice with a quintic fade, in the style of improved Perlin
// noise. Relies on kit::Rand for the seeded permutation.
#include "kit/perlin.h"

#include <cmath>

#include "kit/rand.h"

namespace kit {

namespace {

// Twelve cube-edge directions, four of them repeated, so that a 4-bit hash picks one evenly.
const float kGradients[16][3] = {
    {1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1},
    {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}, {1, 1, 0}, {-1, 1, 0}, {0, -1, 1}, {0, -1, -1},
};

float fade(float t) {
  return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}
float fadeSlope(float t) {
  return 30.0f * t * t * (t * (t - 2.0f) + 1.0f);
}

// The lattice cell of a floored coordinate, wrapped to 0..255; coordinates too large to convert
// (infinities, NaN) land in cell 0 instead of overflowing.
int latticeCell(float floored) {
  if (!(std::fabs(floored) < 9.0e18f)) return 0;
  return static_cast<int>(static_cast<long long>(floored) & 255);
}

}  // namespace

Perlin::Perlin(std::uint8_t octaves, std::uint32_t seed) : octaves_(octaves) {
  setSeed(seed);
}

void Perlin::setSeed(std::uint32_t seed) {
  seed_ = seed;
  for (int i = 0; i < 256; ++i) perm_[i] = static_cast<std::uint8_t>(i);
  // Our own shuffle rather than std::shuffle, whose draws differ between standard libraries.
  Rand rand(seed);
  for (int i = 255; i > 0; --i) {
    int j = static_cast<int>(rand.nextUint() % static_cast<std::uint32_t>(i + 1));
    std::uint8_t t = perm_[i];
    perm_[i] = perm_[j];
    perm_[j] = t;
  }
  for (int i = 0; i < 256; ++i) perm_[256 + i] = perm_[i];
}

float Perlin::sample(float x, float y, float z, glm::vec3* gradient) const {
  const float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
  const int ix = latticeCell(fx), iy = latticeCell(fy), iz = latticeCell(fz);
  const float dx = x - fx, dy = y - fy, dz = z - fz;

  // Each corner's value is its gradient dotted with the offset from the corner.
  float value[8];
  const float* grad[8];
  for (int c = 0; c < 8; ++c) {
    const int cx = c & 1, cy = (c >> 1) & 1, cz = (c >> 2) & 1;
    const int hash = perm_[perm_[perm_[ix + cx] + iy + cy] + iz + cz];
    grad[c] = kGradients[hash & 15];
    value[c] = grad[c][0] * (dx - cx) + grad[c][1] * (dy - cy) + grad[c][2] * (dz - cz);
  }

  // Trilinear blend by the faded offsets, written as a polynomial so that its slopes come cheap.
  const float u = fade(dx), v = fade(dy), w = fade(dz);
  const float k0 = value[0];
  const float k1 = value[1] - value[0];
  const float k2 = value[2] - value[0];
  const float k3 = value[4] - value[0];
  const float k4 = value[0] - value[1] - value[2] + value[3];
  const float k5 = value[0] - value[2] - value[4] + value[6];
  const float k6 = value[0] - value[1] - value[4] + value[5];
  const float k7 =
      -value[0] + value[1] + value[2] - value[3] + value[4] - value[5] - value[6] + value[7];
  const float n =
      k0 + k1 * u + k2 * v + k3 * w + k4 * u * v + k5 * v * w + k6 * w * u + k7 * u * v * w;
  if (!gradient) return n;

  // Slope of the blend through the fade curves, plus the blended corner gradients.
  const float du = fadeSlope(dx), dv = fadeSlope(dy), dw = fadeSlope(dz);
  glm::vec3 g;
  for (int axis = 0; axis < 3; ++axis) {
    float blended = 0.0f;
    for (int c = 0; c < 8; ++c) {
      const float bx = (c & 1) ? u : 1.0f - u;
      const float by = (c & 2) ? v : 1.0f - v;
      const float bz = (c & 4) ? w : 1.0f - w;
      blended += bx * by * bz * grad[c][axis];
    }
    g[axis] = blended;
  }
  g.x += du * (k1 + k4 * v + k6 * w + k7 * v * w);
  g.y += dv * (k2 + k4 * u + k5 * w + k7 * u * w);
  g.z += dw * (k3 + k5 * v + k6 * u + k7 * u * v);
  *gradient = g;
  return n;
}

float Perlin::noise(float x, float y, float z) const {
  return sample(x, y, z, nullptr);
}

float Perlin::fBm(float x, float y, float z) const {
  float sum = 0.0f, amplitude = 1.0f;
  glm::vec3 p(x, y, z);
  for (int i = 0; i < octaves_; ++i) {
    sum += sample(p.x, p.y, p.z, nullptr) * amplitude;
    p *= 2.0f;
    amplitude *= 0.5f;
  }
  return sum;
}

glm::vec3 Perlin::dnoise(float x, float y, float z) const {
  glm::vec3 g;
  sample(x, y, z, &g);
  return g;
}

}  // namespace kit
