// Gradient noise in three dimensions: single-octave noise, fractal (fBm) noise and the analytic
// gradient of the single-octave noise. Deterministic: a seed gives the same values everywhere.
//
//   kit::Perlin perlin(4);                  // 4 octaves, the default seed 532
//   float n = perlin.noise(x, y, z);        // one octave, about -1..1, 0 at integer points
//   float f = perlin.fBm(p);                // octaves at doubling frequency and halving amplitude
//   glm::vec3 g = perlin.dnoise(x, y, z);   // d noise / d(x, y, z) of the single octave
//
// The lattice repeats every 256 units on each axis. The octave count is read by fBm only; zero
// octaves give 0. The seed picks the lattice's permutation (MT19937 driving a Fisher-Yates
// shuffle), so equal seeds give equal noise on every run and machine.
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>

namespace kit {

class Perlin {
 public:
  static constexpr std::uint32_t kDefaultSeed = 532;

  explicit Perlin(std::uint8_t octaves = 4, std::uint32_t seed = kDefaultSeed);

  void setSeed(std::uint32_t seed);
  std::uint32_t getSeed() const { return seed_; }
  void setOctaves(std::uint8_t octaves) { octaves_ = octaves; }
  std::uint8_t getOctaves() const { return octaves_; }

  float noise(float x, float y, float z) const;
  float noise(const glm::vec3& p) const { return noise(p.x, p.y, p.z); }
  float fBm(float x, float y, float z) const;
  float fBm(const glm::vec3& p) const { return fBm(p.x, p.y, p.z); }
  glm::vec3 dnoise(float x, float y, float z) const;
  glm::vec3 dnoise(const glm::vec3& p) const { return dnoise(p.x, p.y, p.z); }

 private:
  // Noise value and, when `gradient` is given, its gradient.
  float sample(float x, float y, float z, glm::vec3* gradient) const;

  std::uint8_t octaves_;
  std::uint32_t seed_;
  std::uint8_t perm_[512];  // the shuffled 0..255 twice, so hashes need no wrap
};

}  // namespace kit
