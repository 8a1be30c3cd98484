// The steps that make up one world update: integration with constraints, springs, and an
// optional neighbour pass. Each is called only by Physics::update.
#pragma once

#include <cstdint>

namespace physkit::physics {

class Physics;

class PhysicsStrategy {};

// The optional last step of an update; nothing in this program installs one.
class NeighbourUpdate : public PhysicsStrategy {
 public:
  virtual void apply(Physics& world) = 0;
  // The world deletes an installed neighbour update through this pointer type.
  virtual ~NeighbourUpdate() = default;
};

// Its presence lets allocParticle grow the pool.
class ParticleAllocator : public PhysicsStrategy {};

// Forces, then Verlet integration, then the constraint passes.
class ParticleUpdate : public PhysicsStrategy {
 public:
  std::int32_t constraintIterations = 1;

  void apply(Physics& world, float dt);
};

// Every spring in order, each followed by the constraints on its two ends.
class SpringUpdate : public PhysicsStrategy {
 public:
  void apply(Physics& world);
};

}  // namespace physkit::physics
