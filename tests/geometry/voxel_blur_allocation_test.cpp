// A blur allocates only for a grid larger than any blurred before, whatever the radius: the
// binary's operator new counts the allocations made while a test asks it to. Relies on replacing
// the global operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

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

int allocationsOfBlur(Grid& g, std::uint32_t r) {
  allocations = 0;
  counting = true;
  g->blur(r);
  counting = false;
  return allocations;
}

TEST(VoxelBlurAllocationTest, OnlyALargerGridThanBeforeAllocates) {
  // On a thread of its own, whose blur buffer starts empty whatever other tests have blurred.
  std::thread([] {
    Grid first = makeGrid(17, 9, 12);
    EXPECT_EQ(allocationsOfBlur(first, 1), 1);
    // The same grid every frame, at any radius, and any grid no larger: nothing.
    for (std::uint32_t r : {0u, 1u, 5u, 40u}) EXPECT_EQ(allocationsOfBlur(first, r), 0) << r;
    Grid smaller = makeGrid(5, 30, 4);
    EXPECT_EQ(allocationsOfBlur(smaller, 2), 0);
    Grid larger = makeGrid(40, 9, 12);
    EXPECT_EQ(allocationsOfBlur(larger, 2), 1);
    EXPECT_EQ(allocationsOfBlur(larger, 2), 0);
  }).join();
}
