// Gravity's per-step force and its application.
// Relies on the particle clearing its force after each unlocked update.
#include "physics/gravity.h"

namespace physkit::physics {

void Gravity::prepare(float dt) {
  (void)dt;
  force = direction * weight;
}

void Gravity::apply(Particle* p) {
  p->force += force;
}

}  // namespace physkit::physics
