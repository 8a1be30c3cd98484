// The axis-aligned box's point test.
// Written as two rejections per axis so that a NaN coordinate passes, as the box's users expect.
#include "physics/aabb.h"

namespace physkit {

bool AABB::contains(const glm::vec3& point) const {
  for (int axis = 0; axis < 3; ++axis) {
    if (min[axis] > point[axis] || point[axis] > max[axis]) return false;
  }
  return true;
}

}  // namespace physkit
