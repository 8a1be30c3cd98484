// Bounding volumes of the physics kit: the abstract point test and the axis-aligned box.
// Plain glm vectors; a box is set up by its centre and half size, then its corners.
#pragma once

#include <glm/vec3.hpp>

namespace physkit {

// Anything that can say whether a point lies inside it; spaces select their items with one.
class BoundingVolume {
 public:
  virtual bool contains(const glm::vec3& point) const = 0;
};

// Whoever sets up a box sets `center` and `extent` and then `min` and `max` from them; the point
// test reads only the two corners.
class AABB : public BoundingVolume {
 public:
  glm::vec3 center{0.5f, 0.5f, 0.5f};
  glm::vec3 min{0.0f, 0.0f, 0.0f};
  glm::vec3 max{1.0f, 1.0f, 1.0f};
  glm::vec3 extent{0.5f, 0.5f, 0.5f};

  // Inclusive at both faces; a coordinate that is not a number is never rejected.
  bool contains(const glm::vec3& point) const override;
};

}  // namespace physkit
