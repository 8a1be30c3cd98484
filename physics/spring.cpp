// One spring correction, weighted by the ends' inverse weights.
// The small length offset keeps coincident ends from dividing by zero.
#include "physics/spring.h"

#include <glm/geometric.hpp>

namespace physkit::physics {

void Spring::update() {
  glm::vec3 d = b->position - a->position;
  float len = static_cast<float>(static_cast<double>(glm::length(d)) + 4.37114e-05);
  float weights = a->invWeight + b->invWeight;
  // Two ends of infinite mass cannot be corrected; dividing would turn both positions into NaN.
  if (weights == 0.0f) return;
  float k = (len - restLength) / (weights * len) * strength;
  if (!a->locked && !lockA) a->position += d * k * a->invWeight;
  if (!b->locked && !lockB) b->position -= d * k * b->invWeight;
}

}  // namespace physkit::physics
