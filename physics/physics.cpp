// The world's construction, step, particle allocation and ordered destruction.
// The base class deletes the behaviours and constraints after everything released here.
#include "physics/physics.h"

namespace physkit::physics {

Physics::Physics(Space* space) : space(space) {
  allocator = new ParticleAllocator();
  particleUpdate = new ParticleUpdate();
  springUpdate = new SpringUpdate();
}

// Strategies go first, then springs before the particles their ends point at, then the space if
// owned; deleting a null neighbour update does nothing.
Physics::~Physics() {
  delete allocator;
  delete particleUpdate;
  delete springUpdate;
  delete neighbourUpdate;
  for (Spring* spring : springs) delete spring;
  springs.clear();
  for (Particle* particle : particles) delete particle;
  particles.clear();
  if (ownsSpace) delete space;
  springs.shrink_to_fit();
  particles.shrink_to_fit();
}

void Physics::update(float dt) {
  // Each step is skipped while its strategy pointer is null, so a world can run with any of them
  // removed.
  if (particleUpdate) particleUpdate->apply(*this, dt);
  if (springUpdate) springUpdate->apply(*this);
  if (neighbourUpdate) neighbourUpdate->apply(*this);
}

// A reused particle is counted in aliveCount before anyone inits it; the next integration recounts
// from the alive flags.
Particle* Physics::allocParticle() {
  for (Particle* particle : particles) {
    if (!particle->alive) {
      ++aliveCount;
      return particle;
    }
  }
  // The constructor always creates an allocator, so this null only appears if a caller removes it.
  if (!allocator) return nullptr;
  ++aliveCount;
  Particle* particle = new Particle();
  particles.push_back(particle);
  return particle;
}

void Physics::addSpring(Spring* spring) {
  springs.push_back(spring);
}

}  // namespace physkit::physics
