// The particle's reset and its Verlet step with drag.
// A locked particle keeps its accumulated force until an unlocked update or init clears it.
#include "physics/particle.h"

namespace physkit::physics {

void Particle::init(const glm::vec3& p) {
  position = p;
  prev = p;
  force = glm::vec3(0.0f);
  age = 0.0f;
  lifetime = 1000.0f;
  alive = true;
  size = 1.0f;
  locked = false;
  invWeight = 1.0f;
  drag = 0.03f;
}

void Particle::update(float dt) {
  age += dt;
  // A particle whose life ends here still takes this step.
  if (lifetime != -1.0f && age > lifetime) alive = false;
  if (locked) return;
  for (int axis = 0; axis < 3; ++axis) {
    float o = position[axis];
    float n = (o - prev[axis]) + force[axis] + o;
    prev[axis] = o + (n - o) * drag;
    position[axis] = n;
  }
  force = glm::vec3(0.0f);
}

}  // namespace physkit::physics
