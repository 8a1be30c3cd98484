// The physics world's spatial container: a box that can also store and query positioned objects.
// Relies on the box of aabb.h and the positioned-object base of spatial.h.
#pragma once

#include <cstdint>
#include <vector>

#include "physics/aabb.h"
#include "physics/spatial.h"

namespace physkit::physics {

class Space : public AABB {
 public:
  virtual ~Space() = default;
  virtual void reserve(std::uint32_t count) = 0;
  virtual void clear() = 0;
  virtual void insert(Spatial* item) = 0;
  // Empties `out`, then appends every stored item whose position `volume` contains.
  virtual void select(const BoundingVolume& volume, std::vector<Spatial*>& out) = 0;
};

}  // namespace physkit::physics
