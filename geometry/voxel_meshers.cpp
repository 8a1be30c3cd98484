// The voxel grid's two meshers, both at density level 128: marching cubes with shared edge
// vertices and gradient normals, and unit boxes coloured by noise. Rely on the triangle table.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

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

// Edge key -> vertex index, open addressing with linear probing. It starts with one slot per
// cell and doubles before it fills, so that no surface, however ragged, can exhaust it.
class EdgeVertexTable {
 public:
  explicit EdgeVertexTable(std::size_t slots)
      : keys_(std::max<std::size_t>(slots, 1), -1), vertices_(keys_.size(), -1) {}

  // The stored vertex of `key`, or -1 after storing `next` for it.
  std::int32_t findOrInsert(std::int64_t key, std::int32_t next) {
    std::size_t slot = std::size_t(key % std::int64_t(keys_.size()));
    while (keys_[slot] != -1) {
      if (keys_[slot] == key) return vertices_[slot];
      if (++slot == keys_.size()) slot = 0;
    }
    keys_[slot] = key;
    vertices_[slot] = next;
    if (++count_ * 4 > keys_.size() * 3) grow();
    return -1;
  }

 private:
  void grow() {
    std::vector<std::int64_t> keys(keys_.size() * 2, -1);
    std::vector<std::int32_t> vertices(keys.size(), -1);
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      if (keys_[i] == -1) continue;
      std::size_t slot = std::size_t(keys_[i] % std::int64_t(keys.size()));
      while (keys[slot] != -1) {
        if (++slot == keys.size()) slot = 0;
      }
      keys[slot] = keys_[i];
      vertices[slot] = vertices_[i];
    }
    keys_.swap(keys);
    vertices_.swap(vertices);
  }

  std::vector<std::int64_t> keys_;
  std::vector<std::int32_t> vertices_;
  std::size_t count_ = 0;
};

}  // namespace

void VoxelGrid::buildSmoothMesh(kit::TriMesh& mesh) const {
  mesh.clear();
  if (nx < 4 || ny < 4 || nz < 4) return;
  const std::int64_t sx = 1, sy = nx, sz = std::int64_t(nx) * ny;
  const std::int64_t cornerStep[8] = {0, sx, sx + sy, sy, sz, sx + sz, sx + sy + sz, sy + sz};
  EdgeVertexTable table(cells.size());
  const std::uint8_t* v = cells.data();

  for (std::int32_t z = 1; z <= nz - 3; ++z) {
    for (std::int32_t y = 1; y <= ny - 3; ++y) {
      for (std::int32_t x = 1; x <= nx - 3; ++x) {
        const std::int64_t base = (std::int64_t(z) * ny + y) * nx + x;
        // Bit i when corner i is outside; all-in and all-out cubes make nothing.
        std::uint32_t cube = 0;
        for (int c = 0; c < 8; ++c) cube |= std::uint32_t(v[base + cornerStep[c]] < 128) << c;
        if (cube == 0 || cube == 255) continue;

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
          const std::int64_t key = 3 * (base + cornerStep[kCubeEdgeLower[e]]) + kCubeEdgeAxis[e];
          const std::int32_t next = std::int32_t(mesh.positions.size());
          const std::int32_t found = table.findOrInsert(key, next);
          if (found >= 0) {
            edgeVertex[e] = found;
            continue;
          }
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
          edgeVertex[e] = next;
        }

        const std::int8_t* row = marchingCubesTriangles(int(cube));
        for (int i = 0; row[i] != -1; i += 3) {
          mesh.indices.push_back(std::uint32_t(edgeVertex[row[i]]));
          mesh.indices.push_back(std::uint32_t(edgeVertex[row[i + 1]]));
          mesh.indices.push_back(std::uint32_t(edgeVertex[row[i + 2]]));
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
