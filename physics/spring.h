// A distance constraint between two particles that the world owns; the spring owns neither.
// Corrections move positions only, so they turn into velocity at the next Verlet step.
#pragma once

#include "physics/particle.h"

namespace physkit::physics {

class Spring {
 public:
  Particle* a;
  Particle* b;
  float restLength;
  float strength;  // share of the length error corrected per update
  bool lockA = false;
  bool lockB = false;

  Spring(Particle* a, Particle* b, float restLength, float strength)
      : a(a), b(b), restLength(restLength), strength(strength) {}
  virtual ~Spring() = default;
  virtual void update();
};

}  // namespace physkit::physics
