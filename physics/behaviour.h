// The behaviour family that the world applies to particles: forces and constraints.
// `prepare` runs once per step before a behaviour is applied to the particles.
#pragma once

#include "physics/particle.h"

namespace physkit::physics {

class Behaviour {
 public:
  virtual ~Behaviour() = default;
  virtual void prepare(float dt) { (void)dt; }
  virtual void apply(Particle* p) = 0;
};

class WeightedBehaviour : public Behaviour {
 public:
  float weight;

  explicit WeightedBehaviour(float weight) : weight(weight) {}
};

class Force : public WeightedBehaviour {
 public:
  using WeightedBehaviour::WeightedBehaviour;
};

class Constraint : public Behaviour {};

}  // namespace physkit::physics
