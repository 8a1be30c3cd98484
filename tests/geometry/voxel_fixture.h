// Grids for the voxel tests: owned by a unique_ptr that destroys them, and their cells by index.
// Relies on createVoxelGrid and destroyVoxelGrid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "geometry/voxel_grid.h"

struct GridDeleter {
  void operator()(VoxelGrid* g) const { destroyVoxelGrid(g); }
};
using Grid = std::unique_ptr<VoxelGrid, GridDeleter>;

inline Grid makeGrid(int nx, int ny, int nz) {
  return Grid(createVoxelGrid(nx, ny, nz));
}

inline std::uint8_t& cell(VoxelGrid& g, int x, int y, int z) {
  return g.cells[(std::size_t(z) * g.ny + y) * g.nx + x];
}
