// A dense grid of 8-bit densities that takes soft balls and box blurs and turns into a mesh;
// density 128 and above is inside. Cell (x, y, z) is element (z*ny + y)*nx + x, standing at the
// point (x, y, z) in cell units.
//
//   VoxelGrid* grid = createVoxelGrid(64, 48, 64);
//   grid->addBall(glm::vec3(32, 24, 32), glm::vec3(8));
//   grid->blur(5);
//   grid->buildSmoothMesh(mesh);            // or buildBoxesMesh, as `meshMode` says
//   destroyVoxelGrid(grid);
//
// No operation checks its arguments beyond keeping memory safe: dimensions below zero make an
// empty grid, a blur radius longer than a line acts as the line's length, and a size whose cell
// count overflows fails like an allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "kit/tri_mesh.h"

struct VoxelGrid {
  std::vector<std::uint8_t> cells;  // nx*ny*nz densities, x fastest, then y, then z
  std::int32_t nx = 0, ny = 0, nz = 0;
  float falloff = 0.1f;       // width of a ball's soft shell, as a share of its radius
  std::int32_t meshMode = 1;  // 1: smooth mesher, 0: box mesher; read by whoever meshes

  // Adds a soft ellipsoid (centre and radii in cells); cells only ever gain density. Cells whose
  // index is n - 1 on any axis are never written.
  void addBall(const glm::vec3& center, const glm::vec3& radii);
  // One box-filter pass of radius r along an axis, with periodic ends, from `src` into `dst`
  // (distinct buffers of nx*ny*nz bytes): each output is the floor of its window's mean.
  void blurX(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t r) const;
  void blurY(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t r) const;
  void blurZ(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t r) const;
  // The three passes in turn, through a temporary buffer that the calling thread keeps: only a
  // grid larger than any it has blurred before allocates, or one far smaller than a big grid
  // blurred before, whose buffer is then given back.
  void blur(std::uint32_t r);
  void clear();
  void setFallOff(float f) { falloff = f; }
  void setMeshMode(std::int32_t mode) { meshMode = mode; }

  // Marching cubes at level 128: shared edge vertices, normals from the density gradient. Its
  // workspace is 24 bytes per (x, y) column; a grid whose workspace would pass
  // kMaxMesherWorkspaceBytes throws std::bad_alloc, leaving the mesh empty.
  void buildSmoothMesh(kit::TriMesh& mesh) const;
  // One unit box per cube the surface passes through, coloured by its position and by noise.
  void buildBoxesMesh(kit::TriMesh& mesh) const;
};

// The most cells a grid may have (1024^3, a gigabyte): far past any show's grid, well below
// what would exhaust a viewer's machine.
constexpr std::size_t kMaxVoxelCells = std::size_t(1) << 30;

// The most the smooth mesher's workspace may take (256 MiB: a plane of 3300 x 3300 cells).
constexpr std::size_t kMaxMesherWorkspaceBytes = std::size_t(256) << 20;

// The cells (and bytes) of a grid of these dimensions, a dimension below zero counting as zero;
// a count past kMaxVoxelCells, or one that would overflow, gives kMaxVoxelCells + 1.
std::size_t voxelGridCells(std::int32_t nx, std::int32_t ny, std::int32_t nz);

// All cells zero, falloff 0.1, smooth meshing. Throws std::bad_alloc when the cells do not fit
// or number more than kMaxVoxelCells, their count overflowing included.
VoxelGrid* createVoxelGrid(std::int32_t nx, std::int32_t ny, std::int32_t nz);
void destroyVoxelGrid(VoxelGrid* grid);
