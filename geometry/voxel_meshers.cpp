// The voxel grid's two meshers, both at density level 128: marching cubes with shared edge
// vertices and gradient normals, and unit boxes coloured by noise. Rely on the triangle table.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "geometry/kept_buffer.h"
#include "geometry/marching_cubes_table.h"
#include "geometry/voxel_grid.h"
#include "kit/perlin.h"

namespace {

// The crossed-edge mask of each cube index: bit e when edge e's corners differ.
struct EdgeMasks {
  std::uint32_t mask[256];
  EdgeMasks() {
    for (int cube = 0; cube < 256; ++cube) {
      mask[cube] = 0;
      for (int e = 0; e < 12; ++e) {
        if (((cube >> (e % 8)) ^ (cube >> kCubeEdgeEnd[e])) & 1) mask[cube] |= 1u << e;
      }
    }
  }
};
const EdgeMasks kEdgeMasks;

// Each corner's face bit (bit 0: y0 z0, 1: y1 z0, 2: y0 z1, 3: y1 z1) on the cube's low-x and
// high-x faces: the cube index from the inside bits of two columns of four cells.
struct FaceBits {
  std::uint8_t low[16], high[16];
  FaceBits() {
    // Corners 0, 3, 4, 7 lie on the low face, 1, 2, 5, 6 on the high one, in face-bit order.
    const int lowCorner[4] = {0, 3, 4, 7}, highCorner[4] = {1, 2, 5, 6};
    for (int s = 0; s < 16; ++s) {
      low[s] = high[s] = 0;
      for (int k = 0; k < 4; ++k) {
        if (s & (1 << k)) {
          low[s] |= std::uint8_t(1u << lowCorner[k]);
          high[s] |= std::uint8_t(1u << highCorner[k]);
        }
      }
    }
  }
};
const FaceBits kFaceBits;

// Vertex index of each edge of the two planes of corners the current layer of cubes spans, -1
// for none yet: three edges (+x, +y, +z) per corner, 24 bytes per column of the grid. Kept
// between calls so that a frame's mesh allocates nothing once the grid's size has been seen.
thread_local std::vector<std::int32_t> edgeCache;

}  // namespace

void VoxelGrid::buildSmoothMesh(kit::TriMesh& mesh) const {
  mesh.clear();
  if (nx < 4 || ny < 4 || nz < 4) return;
  const std::int64_t sx = 1, sy = nx, sz = std::int64_t(nx) * ny;
  const std::int64_t cornerStep[8] = {0, sx, sx + sy, sy, sz, sx + sz, sx + sy + sz, sy + sz};
  const std::size_t plane = std::size_t(nx) * std::size_t(ny) * 3;
  // A flat grid needs more for its planes of edges than for its cells: past the bound it fails
  // as a grid too large to allocate does, rather than take gigabytes.
  if (2 * plane * sizeof(std::int32_t) > kMaxMesherWorkspaceBytes) throw std::bad_alloc();
  fitKeptBuffer(edgeCache, 2 * plane);
  std::fill(edgeCache.begin(), edgeCache.begin() + std::ptrdiff_t(2 * plane), -1);
  const std::uint8_t* v = cells.data();

  for (std::int32_t z = 1; z <= nz - 3; ++z) {
    // The plane z + 1 reuses the slots of plane z - 1, whose edges no later cube touches.
    std::int32_t* const lowerPlane = edgeCache.data() + std::size_t(z & 1) * plane;
    std::int32_t* const upperPlane = edgeCache.data() + std::size_t((z + 1) & 1) * plane;
    std::fill(upperPlane, upperPlane + plane, -1);
    for (std::int32_t y = 1; y <= ny - 3; ++y) {
      const std::uint8_t* const row = v + (std::int64_t(z) * ny + y) * nx;
      // Inside bits of the four cells of column x, in face-bit order.
      auto column = [row, sy, sz](std::int32_t x) {
        return std::uint32_t(row[x] < 128) | std::uint32_t(row[x + sy] < 128) << 1 |
               std::uint32_t(row[x + sz] < 128) << 2 | std::uint32_t(row[x + sy + sz] < 128) << 3;
      };
      std::uint32_t left = column(1);
      for (std::int32_t x = 1; x <= nx - 3; ++x) {
        const std::uint32_t right = column(x + 1);
        // Bit i when corner i is outside; all-in and all-out cubes make nothing.
        const std::uint32_t cube = std::uint32_t(kFaceBits.low[left] | kFaceBits.high[right]);
        left = right;
        if (cube == 0 || cube == 255) continue;
        const std::int64_t base = (std::int64_t(z) * ny + y) * nx + x;

        float value[8];
        glm::vec3 gradient[8];
        for (int c = 0; c < 8; ++c) {
          const std::int64_t i = base + cornerStep[c];
          value[c] = float(v[i]);
          gradient[c] =
              glm::vec3(std::int16_t(v[i + sx] - v[i - sx]), std::int16_t(v[i + sy] - v[i - sy]),
                        std::int16_t(v[i + sz] - v[i - sz]));
        }

        std::int32_t edgeVertex[12];
        const std::uint32_t crossed = kEdgeMasks.mask[cube];
        for (int e = 0; e < 12; ++e) {
          if (!(crossed & (1u << e))) continue;
          const int* lower = kCubeCorner[kCubeEdgeLower[e]];
          std::int32_t* const slots = lower[2] ? upperPlane : lowerPlane;
          std::int32_t& slot =
              slots[(std::size_t(y + lower[1]) * std::size_t(nx) + std::size_t(x + lower[0])) * 3 +
                    std::size_t(kCubeEdgeAxis[e])];
          if (slot >= 0) {
            edgeVertex[e] = slot;
            continue;
          }
          const std::int32_t next = std::int32_t(mesh.positions.size());
          const int a = e % 8, b = kCubeEdgeEnd[e];
          const float t = (128.0f - value[a]) / (value[b] - value[a]);
          const glm::vec3 pa(kCubeCorner[a][0], kCubeCorner[a][1], kCubeCorner[a][2]);
          const glm::vec3 pb(kCubeCorner[b][0], kCubeCorner[b][1], kCubeCorner[b][2]);
          mesh.positions.push_back(glm::vec3(x, y, z) + pa + t * (pb - pa));
          // Thin lies down the gradient, so its negation points out of the body. A flat spot has
          // no direction; it gets a zero normal rather than a NaN one.
          const glm::vec3 g = -(gradient[a] + t * (gradient[b] - gradient[a]));
          const float length = std::sqrt(g.x * g.x + g.y * g.y + g.z * g.z);
          mesh.normals.push_back(length > 0.0f ? g / length : glm::vec3(0.0f));
          edgeVertex[e] = slot = next;
        }

        const std::int8_t* tri = marchingCubesTriangles(int(cube));
        for (int i = 0; tri[i] != -1; i += 3) {
          mesh.indices.push_back(std::uint32_t(edgeVertex[tri[i]]));
          mesh.indices.push_back(std::uint32_t(edgeVertex[tri[i + 1]]));
          mesh.indices.push_back(std::uint32_t(edgeVertex[tri[i + 2]]));
        }
      }
    }
  }
}

namespace {

// Box faces as corners in vertex order, each with its outward normal; seen from outside every
// triangle runs clockwise.
const int kFaceCorners[6][4] = {{0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3},
                                {3, 7, 4, 0}, {4, 7, 6, 5}, {3, 0, 1, 2}};
const float kFaceNormal[6][3] = {{0, -1, 0}, {1, 0, 0}, {0, 1, 0},
                                 {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};

}  // namespace

void VoxelGrid::buildBoxesMesh(kit::TriMesh& mesh) const {
  mesh.clear();
  if (nx < 4 || ny < 4 || nz < 4) return;
  const kit::Perlin perlin(4, kit::Perlin::kDefaultSeed);
  const std::int64_t sx = 1, sy = nx, sz = std::int64_t(nx) * ny;
  const std::int64_t cornerStep[8] = {0, sx, sx + sy, sy, sz, sx + sz, sx + sy + sz, sy + sz};
  const std::uint8_t* v = cells.data();

  for (std::int32_t z = 1; z <= nz - 3; ++z) {
    for (std::int32_t y = 1; y <= ny - 3; ++y) {
      for (std::int32_t x = 1; x <= nx - 3; ++x) {
        const std::int64_t base = (std::int64_t(z) * ny + y) * nx + x;
        std::uint32_t inside = 0;
        for (int c = 0; c < 8; ++c) inside += v[base + cornerStep[c]] >> 7;
        if (inside == 0 || inside == 8) continue;

        const float alpha = perlin.noise(13.13f * float(x), 17.17f * float(y), 7.7f * float(z));
        const glm::vec4 color((float(x) + 0.5f) / 256.0f, (float(y) + 0.5f) / 256.0f,
                              (float(z) + 0.5f) / 256.0f, alpha);
        const glm::vec3 origin(x, y, z);
        for (int f = 0; f < 6; ++f) {
          const std::uint32_t b = std::uint32_t(mesh.positions.size());
          for (int k = 0; k < 4; ++k) {
            const int* c = kCubeCorner[kFaceCorners[f][k]];
            mesh.positions.push_back(origin + glm::vec3(c[0], c[1], c[2]));
            mesh.colorsRGBA.push_back(color);
          }
          const glm::vec3 normal(kFaceNormal[f][0], kFaceNormal[f][1], kFaceNormal[f][2]);
          for (int k = 0; k < 4; ++k) mesh.normals.push_back(normal);
          for (std::uint32_t i : {b, b + 1, b + 2, b + 2, b + 3, b}) mesh.indices.push_back(i);
        }
      }
    }
  }
}
