// Releasing the world's forces and constraints, each through its virtual destructor.
// Runs after the world's own destructor, so particles and springs are gone by then.
#include "physics/behavioural.h"

namespace physkit::physics {

Behavioural::~Behavioural() {
  if (ownsBehaviours) {
    for (Behaviour* behaviour : behaviours) delete behaviour;
  }
  if (ownsConstraints) {
    for (Constraint* constraint : constraints) delete constraint;
  }
  behaviours.clear();
  constraints.clear();
}

}  // namespace physkit::physics
