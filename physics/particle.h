// A Verlet particle: position and previous position, drag, age and lifetime, a lock, a radius.
// A force is a displacement added once per step; dt only ages the particle.
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>

#include "physics/spatial.h"

namespace physkit::physics {

class Particle : public Spatial {
 public:
  float age = 0.0f;
  float lifetime = 1000.0f;  // -1: never dies
  bool alive = false;
  float invWeight = 1.0f;
  bool locked = false;  // neither `update` nor springs move it; a wall still can
  glm::vec3 position{0.0f};
  glm::vec3 prev{0.0f};
  float drag = 0.03f;  // share of each step's displacement taken out of the velocity
  glm::vec3 force{0.0f};
  float size = 1.0f;

  ~Particle() override = default;
  std::int32_t getSpatialType() const override { return 1; }
  glm::vec3& getPosition() override { return position; }
  void setPosition(const glm::vec3& p) override { position = p; }
  // Resets every field to a fresh, alive, unlocked particle resting at p.
  virtual void init(const glm::vec3& p);
  // Ages, then (unless locked) integrates the accumulated force and clears it.
  virtual void update(float dt);
  virtual void setSize(float s) { size = s; }
};

}  // namespace physkit::physics
