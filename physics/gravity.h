// A constant pull: `direction` times `weight`, added to every alive particle's force each step.
// The weight may change between steps; `prepare` picks it up.
#pragma once

#include <glm/vec3.hpp>

#include "physics/behaviour.h"

namespace physkit::physics {

class Gravity : public Force {
 public:
  glm::vec3 direction;
  glm::vec3 force{0.0f};  // recomputed by prepare

  Gravity(const glm::vec3& direction, float weight) : Force(weight), direction(direction) {}
  ~Gravity() override = default;
  void prepare(float dt) override;
  void apply(Particle* p) override;
};

}  // namespace physkit::physics
