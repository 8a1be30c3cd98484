// Random numbers: one MT19937 engine per Rand object, and the program's shared generator.
//
// nextFloat() is the engine's next 32-bit output divided by 2^32 + 1 in extended precision,
// stored as a float, so it lies in [0, 1). The shared generator is seeded with 310; components
// that need repeatable patterns make Rand objects of their own with fixed seeds.
#pragma once

#include <cstdint>
#include <random>

namespace kit {

class Rand {
 public:
  explicit Rand(std::uint32_t seed = 5489u) : engine_(seed) {}
  void seed(std::uint32_t seed) { engine_.seed(seed); }
  std::uint32_t nextUint() { return static_cast<std::uint32_t>(engine_()); }
  float nextFloat() {
    return static_cast<float>(static_cast<long double>(nextUint()) / 4294967297.0L);
  }
  float nextFloat(float lo, float hi) { return lo + (hi - lo) * nextFloat(); }

 private:
  std::mt19937 engine_;
};

// The shared generator, seeded with 310 at program start.
Rand& sharedRand();

}  // namespace kit
