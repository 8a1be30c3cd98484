// The base of the physics world: its ordered lists of forces and constraints and who owns them.
// Behaviours and constraints are applied in list order; the owns flags decide their deletion.
#pragma once

#include <vector>

#include "physics/behaviour.h"

namespace physkit::physics {

class Behavioural {
 public:
  std::vector<Behaviour*> behaviours;
  std::vector<Constraint*> constraints;
  bool ownsBehaviours = true;
  bool ownsConstraints = true;

  // Deletes the behaviours and then the constraints it owns.
  virtual ~Behavioural();
};

}  // namespace physkit::physics
