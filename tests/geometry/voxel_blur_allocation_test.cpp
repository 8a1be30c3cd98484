// A blur costs one allocation whatever the grid and radius: the binary's operator new counts
// the allocations made while a test asks it to. Relies on replacing the global operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/geometry/voxel_fixture.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<int> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

TEST(VoxelBlurAllocationTest, BlurAllocatesOneTemporaryBuffer) {
  for (std::uint32_t r : {0u, 1u, 5u, 40u}) {
    Grid g = makeGrid(17, 9, 12);
    allocations = 0;
    counting = true;
    g->blur(r);
    counting = false;
    EXPECT_EQ(allocations, 1) << "radius " << r;
  }
}
