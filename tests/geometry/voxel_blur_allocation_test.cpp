// A blur or a smooth mesh allocates only for a grid larger than any before, whatever the radius,
// or to give back a big buffer once a far smaller grid comes: the binary's operator new counts
// the allocations made while a test asks it to. Relies on replacing the global operator new.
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

template <typename Work>
int allocationsOf(Work work) {
  allocations = 0;
  counting = true;
  work();
  counting = false;
  return allocations;
}

int allocationsOfBlur(Grid& g, std::uint32_t r) {
  return allocationsOf([&] { g->blur(r); });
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

// One big grid does not keep its buffers for the rest of the run: a far smaller grid after it
// makes them anew at its own size (the grids are empty, so the meshes themselves need nothing).
TEST(VoxelBlurAllocationTest, AFarSmallerGridGivesBackTheBuffersOfABigOne) {
  std::thread([] {
    Grid big = makeGrid(512, 512, 20);  // 5 MiB of cells, 6 MiB of edges for the smooth mesher
    Grid small = makeGrid(16, 16, 16);
    kit::TriMesh mesh;
    auto smoothMesh = [&](Grid& g) { return allocationsOf([&] { g->buildSmoothMesh(mesh); }); };
    EXPECT_EQ(allocationsOfBlur(big, 1), 1);
    EXPECT_EQ(smoothMesh(big), 1);
    EXPECT_EQ(allocationsOfBlur(small, 1), 1);
    EXPECT_EQ(smoothMesh(small), 1);
    EXPECT_EQ(allocationsOfBlur(small, 1), 0);
    EXPECT_EQ(smoothMesh(small), 0);
  }).join();
}
