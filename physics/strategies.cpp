// The integration and spring steps of a world update.
// Per-particle passes test `alive` afresh; the spring pass does not test it at all.
#include "physics/strategies.h"

#include "physics/physics.h"

namespace physkit::physics {

void ParticleUpdate::apply(Physics& world, float dt) {
  for (Behaviour* behaviour : world.behaviours) {
    behaviour->prepare(dt);
    for (Particle* p : world.particles) {
      if (p->alive) behaviour->apply(p);
    }
  }

  // A particle that dies inside its own update still counts for this step.
  std::int32_t alive = 0;
  for (Particle* p : world.particles) {
    if (!p->alive) continue;
    p->update(dt);
    ++alive;
  }
  world.aliveCount = alive;

  for (std::int32_t pass = 0; pass < constraintIterations; ++pass) {
    for (Constraint* constraint : world.constraints) {
      if (pass == 0) constraint->prepare(dt);
      for (Particle* p : world.particles) {
        if (p->alive) constraint->apply(p);
      }
    }
  }
}

void SpringUpdate::apply(Physics& world) {
  for (Spring* spring : world.springs) {
    spring->update();
    for (Constraint* constraint : world.constraints) {
      constraint->apply(spring->a);
      constraint->apply(spring->b);
    }
  }
}

}  // namespace physkit::physics
