// The positioned-object base that spaces store and select by position.
// Particles are the only kind in this program; the kind code only has to stay distinct.
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>

namespace physkit::physics {

class Spatial {
 public:
  virtual ~Spatial() = default;
  // 2 for a plain positioned object; subclasses give their own code (a particle is 1).
  virtual std::int32_t getSpatialType() const { return 2; }
  virtual glm::vec3& getPosition() = 0;
  virtual void setPosition(const glm::vec3& position) = 0;
};

}  // namespace physkit::physics
