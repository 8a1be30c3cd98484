// The physics world: a pool of particles, an array of springs, forces and constraints, stepped by
// `update` through its strategy objects. Everything it holds is fed in by a builder beforehand.
//
// Build: `new Physics(space)`, append behaviours, constraints and initialised particles to the
// public lists, add springs with `addSpring`; then call `update(dt)` once per step. The world owns
// its particles, springs and strategies, its space while `ownsSpace` is set and its behaviours and
// constraints while their owns flags are set; plain pointers kept by a builder die with it.
#pragma once

#include <cstdint>
#include <vector>

#include "physics/behavioural.h"
#include "physics/particle.h"
#include "physics/space.h"
#include "physics/spring.h"
#include "physics/strategies.h"

namespace physkit::physics {

class Physics : public Behavioural {
 public:
  Space* space;
  std::int32_t aliveCount = 0;  // alive at the last integration, plus one per allocParticle since
  std::vector<Particle*> particles;
  std::vector<Spring*> springs;
  bool ownsSpace = true;
  ParticleAllocator* allocator = nullptr;
  ParticleUpdate* particleUpdate = nullptr;
  SpringUpdate* springUpdate = nullptr;
  NeighbourUpdate* neighbourUpdate = nullptr;

  explicit Physics(Space* space);
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;
  ~Physics() override;
  // One step: integration with constraints, then springs, then the neighbour pass if any.
  virtual void update(float dt);

  // The first dead particle in pool order, unchanged, or a new default one appended to the pool
  // (not alive: the caller inits it). Null when neither exists, which needs a world without an
  // allocator.
  Particle* allocParticle();
  // Takes ownership; no check for duplicates or locked ends.
  void addSpring(Spring* spring);
};

}  // namespace physkit::physics
