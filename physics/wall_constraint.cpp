// The wall's push-back: the particle goes onto the wall and its previous position is rewritten
// so that the Verlet step keeps `factor` of the velocity along the axis.
#include "physics/wall_constraint.h"

namespace physkit::physics {

void WallConstraint::apply(Particle* p) {
  float w = static_cast<float>(sign) * p->size + level;
  float c = p->position[axis];
  bool violates = upper ? c > w : c < w;
  if (!violates) return;
  float v = p->position[axis] - p->prev[axis];
  p->position[axis] = w;
  p->prev[axis] = w - factor * v;
}

}  // namespace physkit::physics
