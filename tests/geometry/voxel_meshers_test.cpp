// The voxel meshers: empty and single-cell grids, the border cubes, shared vertices, box colours
// and winding, and a closed ball's smooth mesh (watertight, outward normals, its volume).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "geometry/voxel_grid.h"
#include "kit/perlin.h"
#include "tests/geometry/voxel_fixture.h"

namespace {

// A mesh left over from an earlier use, so that the meshers must clear every array.
kit::TriMesh usedMesh() {
  kit::TriMesh m;
  m.positions.resize(3);
  m.normals.resize(3);
  m.colorsRGB.resize(3);
  m.colorsRGBA.resize(3);
  m.texCoords.resize(3);
  m.indices = {0, 1, 2};
  return m;
}

glm::vec3 corner(const kit::TriMesh& m, std::size_t t, int k) {
  return m.positions[m.indices[3 * t + k]];
}

}  // namespace

TEST(VoxelMeshersTest, UniformGridsGiveEmptyMeshes) {
  for (int value : {0, 127, 128, 255}) {
    Grid g = makeGrid(6, 7, 8);
    std::fill(g->cells.begin(), g->cells.end(), std::uint8_t(value));
    kit::TriMesh smooth = usedMesh(), boxes = usedMesh();
    g->buildSmoothMesh(smooth);
    g->buildBoxesMesh(boxes);
    for (const kit::TriMesh* m : {&smooth, &boxes}) {
      EXPECT_TRUE(m->positions.empty() && m->normals.empty() && m->colorsRGB.empty() &&
                  m->colorsRGBA.empty() && m->texCoords.empty() && m->indices.empty())
          << "value " << value;
    }
  }
}

// One 255 cell among zeros: each of the eight cubes around it cuts off one corner.
TEST(VoxelMeshersTest, SingleCellGivesAnOctahedronAndEightBoxes) {
  const int cells[][3] = {{2, 2, 2}, {5, 5, 5}, {3, 4, 2}, {2, 5, 4}};
  for (const auto& c : cells) {
    Grid g = makeGrid(8, 8, 8);
    cell(*g, c[0], c[1], c[2]) = 255;
    const glm::vec3 at(c[0], c[1], c[2]);
    kit::TriMesh smooth = usedMesh();
    g->buildSmoothMesh(smooth);
    ASSERT_EQ(smooth.numVertices(), 6u);
    ASSERT_EQ(smooth.numTriangles(), 8u);
    EXPECT_EQ(smooth.normals.size(), 6u);
    EXPECT_TRUE(smooth.colorsRGBA.empty() && smooth.colorsRGB.empty() && smooth.texCoords.empty());
    std::set<std::pair<int, int>> directions;
    for (std::size_t i = 0; i < 6; ++i) {
      const glm::vec3 d = smooth.positions[i] - at;
      int axis = 0;
      for (int a = 1; a < 3; ++a) {
        if (std::fabs(d[a]) > std::fabs(d[axis])) axis = a;
      }
      EXPECT_NEAR(std::fabs(d[axis]), 127.0f / 255.0f, 1e-6f);
      EXPECT_NEAR(glm::length(d), 127.0f / 255.0f, 1e-6f);
      directions.insert({axis, d[axis] > 0 ? 1 : -1});
      // Outward: from the dense cell towards its thin neighbour.
      EXPECT_NEAR(glm::dot(smooth.normals[i], glm::normalize(d)), 1.0f, 1e-5f);
    }
    EXPECT_EQ(directions.size(), 6u);
    // Every vertex is shared by the four triangles around it.
    std::map<std::uint32_t, int> uses;
    for (std::uint32_t i : smooth.indices) ++uses[i];
    for (const auto& [vertex, count] : uses) EXPECT_EQ(count, 4) << vertex;

    kit::TriMesh boxes = usedMesh();
    g->buildBoxesMesh(boxes);
    EXPECT_EQ(boxes.numVertices(), 192u);
    EXPECT_EQ(boxes.numTriangles(), 96u);
    EXPECT_EQ(boxes.normals.size(), 192u);
    EXPECT_EQ(boxes.colorsRGBA.size(), 192u);
    EXPECT_TRUE(boxes.colorsRGB.empty() && boxes.texCoords.empty());
    std::set<std::tuple<float, float, float>> origins;
    for (std::size_t b = 0; b < 8; ++b) {
      glm::vec3 lo(1e9f);
      for (std::size_t v = 24 * b; v < 24 * b + 24; ++v) lo = glm::min(lo, boxes.positions[v]);
      origins.insert({lo.x - at.x, lo.y - at.y, lo.z - at.z});
    }
    EXPECT_EQ(origins.size(), 8u);
    for (const auto& [x, y, z] : origins) {
      EXPECT_TRUE((x == 0 || x == -1) && (y == 0 || y == -1) && (z == 0 || z == -1));
    }
  }
}

// Cubes with index 0 or n - 2 and beyond on an axis are never meshed.
TEST(VoxelMeshersTest, BorderCubesProduceNothing) {
  struct Case {
    int x, y, z;
    std::size_t cubes;
  };
  const Case cases[] = {
      {1, 4, 4, 4}, {6, 4, 4, 4}, {1, 1, 4, 2}, {1, 1, 1, 1}, {6, 6, 6, 1},
      {0, 4, 4, 0}, {7, 4, 4, 0}, {4, 0, 4, 0}, {4, 4, 7, 0},
  };
  for (const Case& c : cases) {
    Grid g = makeGrid(8, 8, 8);
    cell(*g, c.x, c.y, c.z) = 255;
    kit::TriMesh smooth, boxes;
    g->buildSmoothMesh(smooth);
    g->buildBoxesMesh(boxes);
    EXPECT_EQ(smooth.numTriangles(), c.cubes) << c.x << " " << c.y << " " << c.z;
    EXPECT_EQ(boxes.numTriangles(), 12 * c.cubes) << c.x << " " << c.y << " " << c.z;
  }
}

TEST(VoxelMeshersTest, BoxesCarryTheirCubeAsColourNoiseAsAlphaAndWindClockwise) {
  Grid g = makeGrid(20, 16, 12);
  g->addBall(glm::vec3(9, 7.5f, 6), glm::vec3(5, 4, 3));
  kit::TriMesh boxes;
  g->buildBoxesMesh(boxes);
  ASSERT_GT(boxes.numVertices(), 0u);
  ASSERT_EQ(boxes.numVertices() % 24, 0u);
  const kit::Perlin perlin(4, 532);
  for (std::size_t b = 0; b < boxes.numVertices() / 24; ++b) {
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (std::size_t v = 24 * b; v < 24 * b + 24; ++v) {
      lo = glm::min(lo, boxes.positions[v]);
      hi = glm::max(hi, boxes.positions[v]);
    }
    ASSERT_EQ(hi - lo, glm::vec3(1));
    const float alpha = perlin.noise(13.13f * lo.x, 17.17f * lo.y, 7.7f * lo.z);
    for (std::size_t v = 24 * b; v < 24 * b + 24; ++v) {
      ASSERT_EQ(boxes.colorsRGBA[v], glm::vec4((lo + 0.5f) / 256.0f, alpha)) << "box " << b;
    }
  }
  for (std::size_t t = 0; t < boxes.numTriangles(); ++t) {
    const glm::vec3 n = glm::cross(corner(boxes, t, 1) - corner(boxes, t, 0),
                                   corner(boxes, t, 2) - corner(boxes, t, 0));
    const glm::vec3 faceNormal = boxes.normals[boxes.indices[3 * t]];
    ASSERT_LT(glm::dot(n, faceNormal), 0.0f) << "triangle " << t;  // clockwise from outside
    ASSERT_EQ(glm::length(faceNormal), 1.0f);
  }
}

// A blurred ball meshed smooth is closed: every edge joins exactly two triangles that run it in
// opposite directions, its normals point away from the centre, and it encloses the ball.
TEST(VoxelMeshersTest, BallSmoothMeshIsClosedOutwardAndHoldsItsVolume) {
  Grid g = makeGrid(40, 36, 44);
  const glm::vec3 centre(19.3f, 17.8f, 21.6f);
  const float radius = 11.0f;
  g->addBall(centre, glm::vec3(radius));
  kit::TriMesh mesh;
  g->buildSmoothMesh(mesh);
  ASSERT_GT(mesh.numTriangles(), 1000u);

  std::map<std::pair<std::uint32_t, std::uint32_t>, int> directed;
  for (std::size_t t = 0; t < mesh.numTriangles(); ++t) {
    for (int k = 0; k < 3; ++k) {
      ++directed[{mesh.indices[3 * t + k], mesh.indices[3 * t + (k + 1) % 3]}];
    }
  }
  for (const auto& [edge, count] : directed) {
    ASSERT_EQ(count, 1) << edge.first << "-" << edge.second;
    ASSERT_EQ(directed.count({edge.second, edge.first}), 1u) << edge.first << "-" << edge.second;
  }

  for (std::size_t i = 0; i < mesh.numVertices(); ++i) {
    ASSERT_GT(glm::dot(mesh.normals[i], glm::normalize(mesh.positions[i] - centre)), 0.9f) << i;
  }

  double volume = 0;
  for (std::size_t t = 0; t < mesh.numTriangles(); ++t) {
    const glm::dvec3 a(corner(mesh, t, 0) - centre), b(corner(mesh, t, 1) - centre),
        c(corner(mesh, t, 2) - centre);
    volume += glm::dot(a, glm::cross(b, c)) / 6.0;
  }
  // Level 128 lies where the shell's smoothstep has fallen to 128/255: t = 0.4987, a little
  // below the middle of the shell between 0.9 and 1 radius.
  const double surfaceRadius = radius * (0.9 + 0.1 * 0.4987);
  const double expected = 4.0 / 3.0 * M_PI * std::pow(surfaceRadius, 3);
  EXPECT_NEAR(volume / expected, 1.0, 0.03);
}

// A flat grid within the cell cap whose smooth-mesh workspace would pass its bound (24 bytes per
// column: 264 MiB here, for 44 MiB of cells) is refused as an allocation, leaving the mesh empty.
TEST(VoxelMeshersTest, SmoothMeshOfAGridPastTheWorkspaceBoundIsRefused) {
  Grid flat = makeGrid(3400, 3400, 4);
  ASSERT_GT(std::size_t(flat->nx) * flat->ny * 24, kMaxMesherWorkspaceBytes);
  kit::TriMesh mesh;
  mesh.positions.resize(3);
  EXPECT_THROW(flat->buildSmoothMesh(mesh), std::bad_alloc);
  EXPECT_TRUE(mesh.positions.empty());
}
