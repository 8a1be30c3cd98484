// The brute-force space: items in insertion order, selected by a plain linear scan.
// It deletes its items on destruction only when `ownsItems` is set.
#pragma once

#include <cstdint>
#include <vector>

#include "physics/space.h"

namespace physkit::physics {

class BasicSpace : public Space {
 public:
  bool ownsItems = false;
  std::vector<Spatial*> items;

  ~BasicSpace() override;
  void reserve(std::uint32_t count) override;
  // Forgets the items without deleting them.
  void clear() override;
  // Appends with no duplicate check.
  void insert(Spatial* item) override;
  void select(const BoundingVolume& volume, std::vector<Spatial*>& out) override;
};

}  // namespace physkit::physics
