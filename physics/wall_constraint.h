// An axis-aligned wall: keeps particle centres on one side of `level`, `size` away from it.
// After a hit the particle keeps `factor` of its velocity along the axis, in the same direction.
#pragma once

#include <cstdint>

#include "physics/behaviour.h"

namespace physkit::physics {

class WallConstraint : public Constraint {
 public:
  std::int32_t axis;  // 0 = x, 1 = y, 2 = z
  bool upper;         // true: stay at or below the wall; false: at or above it
  std::int32_t sign;  // multiplies the particle's size in the wall coordinate
  float level;
  float factor;

  WallConstraint(std::int32_t axis, bool upper, std::int32_t sign, float level, float factor)
      : axis(axis), upper(upper), sign(sign), level(level), factor(factor) {}
  ~WallConstraint() override = default;
  void prepare(float dt) override { (void)dt; }
  void apply(Particle* p) override;
};

}  // namespace physkit::physics
