// Fuzz target for the voxel grid as a script drives it: sizes, balls with any float (infinite and
// NaN included), fall-offs, blur radii of any length, clears and both meshers, read from the input.
#include <cstring>
#include <new>

#include "geometry/voxel_grid.h"
#include "tests/fuzz/fuzz_harnesses.h"

namespace {

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::uint8_t byte() {
    if (!size) return 0;
    --size;
    return *data++;
  }
  float number() {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(byte()) << (8 * i);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
};

}  // namespace

int fuzz::voxelGrid(const std::uint8_t* data, std::size_t size) {
  Reader in{data, size};
  // Sizes from -4 to 19 on each axis keep one run fast while reaching the empty and one-cell grids.
  auto dimension = [&] { return static_cast<std::int32_t>(in.byte() % 24) - 4; };
  std::int32_t nx = dimension(), ny = dimension(), nz = dimension();
  VoxelGrid* grid = createVoxelGrid(nx, ny, nz);
  kit::TriMesh mesh;
  for (int step = 0; step < 12 && in.size; ++step) {
    switch (in.byte() % 6) {
      case 0: {
        float x = in.number(), y = in.number(), z = in.number();
        float rx = in.number(), ry = in.number(), rz = in.number();
        grid->addBall(glm::vec3(x, y, z), glm::vec3(rx, ry, rz));
        break;
      }
      case 1: {
        // Small radii mostly, the whole uint32 range now and then.
        std::uint32_t r = in.byte();
        if (r >= 250) {
          r = 0;
          for (int i = 0; i < 4; ++i) r |= static_cast<std::uint32_t>(in.byte()) << (8 * i);
        }
        grid->blur(r);
        break;
      }
      case 2:
        grid->setFallOff(in.number());
        break;
      case 3:
        grid->clear();
        break;
      case 4:
        grid->buildSmoothMesh(mesh);
        break;
      case 5:
        grid->buildBoxesMesh(mesh);
        break;
    }
    for (std::uint32_t index : mesh.indices)
      if (index >= mesh.numVertices()) fail("a voxel mesh index names no vertex");
  }
  destroyVoxelGrid(grid);
  return 0;
}
