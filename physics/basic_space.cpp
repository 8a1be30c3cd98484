// The brute-force space: storage, ownership and the linear-scan selection.
// Items are deleted through Spatial's virtual destructor.
#include "physics/basic_space.h"

namespace physkit::physics {

BasicSpace::~BasicSpace() {
  if (ownsItems) {
    for (Spatial* item : items) delete item;
  }
  items.clear();
}

void BasicSpace::reserve(std::uint32_t count) {
  items.reserve(count);
}

void BasicSpace::clear() {
  items.clear();
}

void BasicSpace::insert(Spatial* item) {
  items.push_back(item);
}

void BasicSpace::select(const BoundingVolume& volume, std::vector<Spatial*>& out) {
  out.clear();
  for (Spatial* item : items) {
    if (volume.contains(item->getPosition())) out.push_back(item);
  }
}

}  // namespace physkit::physics
