// Marching cubes over a sampled signed distance function, for the generators' smooth meshes.
// Relies on geometry's triangle table and its corner and edge numbering.
#include "polygonise.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/geometric.hpp>
#include <unordered_map>
#include <vector>

#include "geometry/marching_cubes_table.h"

namespace {

// Central differences with step h, left unscaled; the caller only uses the direction, since it
// normalises the result.
glm::vec3 gradient(const DistanceFunction& sdf, const glm::vec3& p, float h) {
  const glm::vec3 dx(h, 0, 0), dy(0, h, 0), dz(0, 0, h);
  return glm::vec3(sdf(p + dx) - sdf(p - dx), sdf(p + dy) - sdf(p - dy), sdf(p + dz) - sdf(p - dz));
}

}  // namespace

void polygonise(const DistanceFunction& sdf, const glm::vec3& lo, const glm::vec3& hi, float cell,
                kit::TriMesh& mesh) {
  mesh.clear();
  // Samples per axis: an extent of 2.9 with cell 0.031 gives ceil(93.55) + 1 = 95, so the last
  // sample lies at or beyond hi.
  const int nx = int(std::ceil((hi.x - lo.x) / cell)) + 1;
  const int ny = int(std::ceil((hi.y - lo.y) / cell)) + 1;
  const int nz = int(std::ceil((hi.z - lo.z) / cell)) + 1;
  auto at = [&](int x, int y, int z) { return lo + glm::vec3(x, y, z) * cell; };

  // Exact zeros would put vertices on grid points and collapse triangles; a nudge keeps every
  // sample on one side.
  std::vector<float> field(std::size_t(nx) * ny * nz);
  for (int z = 0; z < nz; ++z) {
    for (int y = 0; y < ny; ++y) {
      for (int x = 0; x < nx; ++x) {
        float d = sdf(at(x, y, z));
        if (d == 0.0f) d = 1e-6f;
        // x varies fastest in the field.
        field[(std::size_t(z) * ny + y) * nx + x] = d;
      }
    }
  }
  auto value = [&](int x, int y, int z) { return field[(std::size_t(z) * ny + y) * nx + x]; };

  // Maps each grid edge to its vertex, so the cubes around an edge share one vertex instead of
  // duplicating it.
  std::unordered_map<std::int64_t, std::uint32_t> edgeVertex;
  std::vector<std::uint32_t> triangles;
  for (int z = 0; z + 1 < nz; ++z) {
    for (int y = 0; y + 1 < ny; ++y) {
      for (int x = 0; x + 1 < nx; ++x) {
        float v[8];
        int cube = 0;
        for (int c = 0; c < 8; ++c) {
          v[c] = value(x + kCubeCorner[c][0], y + kCubeCorner[c][1], z + kCubeCorner[c][2]);
          // A corner's bit is set when it is outside; all-outside (255) and all-inside (0) cubes
          // hold no surface.
          if (v[c] > 0.0f) cube |= 1 << c;
        }
        if (cube == 0 || cube == 255) continue;
        std::uint32_t vertexOf[12];
        for (int e = 0; e < 12; ++e) {
          const int a = e % 8, b = kCubeEdgeEnd[e];
          // Only edges whose ends lie on opposite sides carry a vertex.
          if ((v[a] > 0.0f) == (v[b] > 0.0f)) continue;
          const int* lower = kCubeCorner[kCubeEdgeLower[e]];
          // The edge's lower grid corner and its axis give one key per grid edge, so every cube
          // touching the edge computes the same key.
          const std::int64_t key =
              ((std::int64_t(z + lower[2]) * ny + (y + lower[1])) * nx + (x + lower[0])) * 3 +
              kCubeEdgeAxis[e];
          auto found = edgeVertex.find(key);
          if (found != edgeVertex.end()) {
            vertexOf[e] = found->second;
            continue;
          }
          // Kept off the grid points so that neighbouring vertices never coincide.
          const float t = std::clamp(v[a] / (v[a] - v[b]), 0.02f, 0.98f);
          const glm::vec3 pa =
              at(x + kCubeCorner[a][0], y + kCubeCorner[a][1], z + kCubeCorner[a][2]);
          const glm::vec3 pb =
              at(x + kCubeCorner[b][0], y + kCubeCorner[b][1], z + kCubeCorner[b][2]);
          // With v[a] = -0.1 and v[b] = 0.3, t is 0.25, a quarter of the way from a to b.
          const glm::vec3 p = pa + t * (pb - pa);
          // The normal comes from the function's gradient at the vertex, sampled a quarter cell
          // away; a zero gradient gives a zero normal.
          const glm::vec3 g = gradient(sdf, p, cell * 0.25f);
          const float length = std::sqrt(g.x * g.x + g.y * g.y + g.z * g.z);
          const std::uint32_t index = std::uint32_t(mesh.positions.size());
          mesh.positions.push_back(p);
          mesh.normals.push_back(length > 0.0f ? g / length : glm::vec3(0.0f));
          edgeVertex.emplace(key, index);
          vertexOf[e] = index;
        }
        // The row lists edge numbers, three per triangle, ended by -1.
        const std::int8_t* row = marchingCubesTriangles(cube);
        for (int i = 0; row[i] != -1; i += 3) {
          for (int k = 0; k < 3; ++k) triangles.push_back(vertexOf[row[i + k]]);
        }
      }
    }
  }

  // The table winds its triangles counter-clockwise seen from the positive (outside) corners.
  const float minArea = cell * cell * 1e-4f;
  // Triangles with an area under cell² × 1e-4 are dropped; with cell 0.031 that is about 9.6e-8.
  // Their vertices stay in positions, unreferenced.
  for (std::size_t i = 0; i < triangles.size(); i += 3) {
    std::uint32_t a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
    const glm::vec3 n =
        glm::cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
    // Half the cross product's length is the triangle's area.
    if (glm::length(n) * 0.5f < minArea) continue;
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
  }
}
