// The mesh builders' counts, caps, windings and running sums, and the centroid and transform
// utilities, on small meshes whose values can be worked out by hand.
#include "geometry/mesh_primitives.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace {

glm::vec3 faceNormal(const kit::TriMesh& m, std::size_t t) {
  const glm::vec3& p0 = m.positions[m.indices[3 * t]];
  return glm::cross(m.positions[m.indices[3 * t + 1]] - p0, m.positions[m.indices[3 * t + 2]] - p0);
}

void expectSoup(const kit::TriMesh& m, std::size_t corners) {
  ASSERT_EQ(m.positions.size(), corners);
  EXPECT_EQ(m.normals.size(), corners);
  EXPECT_EQ(m.texCoords.size(), corners);
  EXPECT_TRUE(m.colorsRGB.empty() && m.colorsRGBA.empty());
  ASSERT_EQ(m.indices.size(), corners);
  for (std::size_t i = 0; i < corners; ++i) ASSERT_EQ(m.indices[i], i);
}

}  // namespace

TEST(MeshPrimitivesTest, CylinderIsASoupOfSixCornersPerSliceAndRing) {
  const struct {
    int slices, stacks;
    std::size_t corners;
  } cases[] = {{32, 3, 768}, {24, 1024, 147600}, {1, 1, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slices << " x " << c.stacks);
    expectSoup(makeCylinder(glm::ivec2(c.slices, c.stacks)), c.corners);
  }
}

TEST(MeshPrimitivesTest, CylinderCapsCarryInwardNormalsAndFixedCoordinates) {
  for (glm::ivec2 res : {glm::ivec2(32, 3), glm::ivec2(24, 1024)}) {
    const kit::TriMesh m = makeCylinder(res);
    const std::size_t cap = 3 * std::size_t(res.x), bottomStart = m.positions.size() - cap;
    for (std::size_t k = 0; k < cap; ++k) {
      EXPECT_EQ(m.normals[k], glm::vec3(0, -1, 0));
      EXPECT_EQ(m.texCoords[k], glm::vec2(0, 1));
      EXPECT_EQ(m.normals[bottomStart + k], glm::vec3(0, 1, 0));
      EXPECT_EQ(m.texCoords[bottomStart + k], glm::vec2(0, 0));
    }
    EXPECT_EQ(m.positions[0], glm::vec3(0, 0.5f, 0));
    EXPECT_EQ(m.positions[bottomStart], glm::vec3(0, -0.5f, 0));
    // The top ring's first vertex sits at angle 0 and is the third corner of the first cap
    // triangle.
    EXPECT_FLOAT_EQ(m.positions[2].x, 1.0f);
    EXPECT_FLOAT_EQ(m.positions[2].y, 0.5f);
  }
}

TEST(MeshPrimitivesTest, CylinderSidesFaceOutAndBothCapsFaceUp) {
  const kit::TriMesh m = makeCylinder(glm::ivec2(12, 4));
  const std::size_t capTriangles = 12, triangles = m.numTriangles();
  for (std::size_t t = 0; t < triangles; ++t) {
    SCOPED_TRACE(t);
    const glm::vec3 n = faceNormal(m, t);
    if (t < capTriangles || t >= triangles - capTriangles) {
      EXPECT_GT(n.y, 0.0f);
    } else {
      const glm::vec3 centre =
          (m.positions[3 * t] + m.positions[3 * t + 1] + m.positions[3 * t + 2]);
      EXPECT_GT(glm::dot(n, glm::vec3(centre.x, 0, centre.z)), 0.0f);
      // Side normals are unit and horizontal.
      EXPECT_NEAR(glm::length(m.normals[3 * t]), 1.0f, 1e-6f);
      EXPECT_EQ(m.normals[3 * t].y, 0.0f);
    }
  }
}

TEST(MeshPrimitivesTest, CylinderRingHeightsAreRunningSums) {
  // 1/24 added up 24 times overshoots 1 by one float step; the top ring keeps that.
  const int slices = 8, stacks = 24;
  const kit::TriMesh m = makeCylinder(glm::ivec2(slices, stacks));
  const std::size_t lastQuad = 3 * slices + 6 * std::size_t(slices) * (stacks - 1);
  // Corner 1 of a side quad is its upper-left vertex c, on the top ring for the last row.
  EXPECT_EQ(m.texCoords[lastQuad + 1].y, 1.0000001f);
  EXPECT_EQ(m.positions[lastQuad + 1].y, 0.5000001f);
  EXPECT_EQ(m.positions[1].y, 0.5000001f);  // the top cap reuses the ring's positions
  // Across the seam u falls from (slices - 1) / slices back to 0.
  const std::size_t seam = 3 * slices + 6 * std::size_t(slices - 1);
  EXPECT_FLOAT_EQ(m.texCoords[seam].x, 7.0f / 8.0f);
  EXPECT_EQ(m.texCoords[seam + 2].x, 0.0f);
}

TEST(MeshPrimitivesTest, SphereSharesVerticesAndClosesWithZeroAreaTriangles) {
  const kit::TriMesh m = makeSphere(glm::ivec2(32, 16));
  ASSERT_EQ(m.positions.size(), 544u);
  EXPECT_EQ(m.normals.size(), 544u);
  EXPECT_EQ(m.texCoords.size(), 544u);
  ASSERT_EQ(m.indices.size(), 3168u);
  for (std::uint32_t i : m.indices) ASSERT_LT(i, 544u);

  EXPECT_NEAR(m.positions[0].x, 0.0f, 1e-7f);
  EXPECT_NEAR(m.positions[0].y, 0.0f, 1e-7f);
  EXPECT_EQ(m.positions[0].z, -1.0f);
  EXPECT_EQ(m.texCoords[0], glm::vec2(0.5f, 0.5f));

  const std::size_t triangles = m.numTriangles();
  for (std::size_t t = 0; t < triangles; ++t) {
    const std::uint32_t* c = &m.indices[3 * t];
    if (t >= triangles - 32) {
      EXPECT_NE(c[0], c[1]);
      EXPECT_EQ(c[1], c[2]) << t;
      EXPECT_GE(c[0], 512u);
    } else {
      EXPECT_TRUE(c[0] != c[1] && c[1] != c[2] && c[0] != c[2]) << t;
    }
  }
  for (std::size_t i = 0; i < m.positions.size(); ++i) {
    EXPECT_NEAR(glm::length(m.positions[i]), 1.0f, 1e-6f);
    EXPECT_NEAR(m.positions[i].z, m.normals[i].z, 1e-6f);
  }
  // The last row lies at the +z pole within rounding.
  EXPECT_NEAR(m.positions[543].z, 1.0f, 1e-6f);
}

TEST(MeshPrimitivesTest, SphereTrianglesWindCounterClockwiseSeenFromInside) {
  // The background sphere is seen from its centre, so every triangle with an area turns its
  // right-handed normal toward the centre. The pole rows hold the zero-area ones, which have no
  // side to face.
  const kit::TriMesh m = makeSphere(glm::ivec2(32, 16));
  std::size_t faced = 0;
  for (std::size_t t = 0; t < m.numTriangles(); ++t) {
    const glm::vec3 n = faceNormal(m, t);
    if (glm::length(n) < 1e-6f) continue;
    const glm::vec3 centroid = m.positions[m.indices[3 * t]] + m.positions[m.indices[3 * t + 1]] +
                               m.positions[m.indices[3 * t + 2]];
    EXPECT_LT(glm::dot(n, centroid), 0.0f) << "triangle " << t;
    ++faced;
  }
  // Only the pole rows' zero-area triangles (one per column at each pole, plus the closing fan)
  // are skipped.
  EXPECT_EQ(faced, 32u * 16u * 2u - 32u * 2u);
}

TEST(MeshPrimitivesTest, PlaneGridOfOneCell) {
  const kit::TriMesh m = makePlaneGrid(glm::ivec2(1, 1));
  expectSoup(m, 6);
  const glm::vec3 positions[6] = {{-0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0},
                                  {0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}};
  const glm::vec2 uvs[6] = {{0, 1}, {1, 0}, {0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(m.positions[i], positions[i]) << i;
    EXPECT_EQ(m.texCoords[i], uvs[i]) << i;
    EXPECT_EQ(m.normals[i], glm::vec3(0, 0, 1)) << i;
  }
  // Seen from the side the normal faces, both triangles wind clockwise.
  EXPECT_LT(faceNormal(m, 0).z, 0.0f);
  EXPECT_LT(faceNormal(m, 1).z, 0.0f);
}

TEST(MeshPrimitivesTest, PlaneGridCellsTileTheSquare) {
  const kit::TriMesh m = makePlaneGrid(glm::ivec2(4, 3));
  expectSoup(m, 72);
  // Cells run along x first: cell 1 is the second column of the bottom row.
  EXPECT_EQ(m.texCoords[6 + 2], glm::vec2(0.25f, 0.0f));
  EXPECT_EQ(m.texCoords[71], glm::vec2(1.0f, 1.0f));
  EXPECT_EQ(m.positions[71], glm::vec3(0.5f, 0.5f, 0));
  for (const glm::ivec2 empty : {glm::ivec2(0, 0), glm::ivec2(3, 0), glm::ivec2(0, 2)}) {
    const kit::TriMesh e = makePlaneGrid(empty);
    EXPECT_TRUE(e.positions.empty() && e.normals.empty() && e.texCoords.empty() &&
                e.indices.empty());
  }
}

TEST(MeshPrimitivesTest, FaceCentroidsArePerCornerWithZeroNormalsForDegenerateTriangles) {
  kit::TriMesh m;
  m.positions = {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}, {1, 1, 1}};
  m.indices = {0, 1, 2, 3, 3, 1};
  std::vector<glm::vec3> centroids(10, glm::vec3(9)), normals;
  computeFaceCentroids(m, centroids, normals);
  ASSERT_EQ(centroids.size(), 6u);
  ASSERT_EQ(normals.size(), 6u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(glm::length(centroids[k] - glm::vec3(1, 1, 0)), 0.0f, 1e-6f);
    EXPECT_EQ(normals[k], glm::vec3(0, 0, 1));
    EXPECT_NEAR(glm::length(centroids[3 + k] - glm::vec3(5, 2, 2) / 3.0f), 0.0f, 1e-6f);
    EXPECT_EQ(normals[3 + k], glm::vec3(0));
  }
}

TEST(MeshPrimitivesTest, TransformMovesPositionsWithTheDivideAndScalesNormals) {
  kit::TriMesh m = makePlaneGrid(glm::ivec2(1, 1));
  transformTriangleMesh(m, glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)) *
                               glm::scale(glm::mat4(1.0f), glm::vec3(3.0f)));
  EXPECT_EQ(m.positions[0], glm::vec3(-0.5f, 3.5f, 3));
  for (const glm::vec3& n : m.normals) EXPECT_EQ(n, glm::vec3(0, 0, 3));

  glm::mat4 halve(1.0f);
  halve[3][3] = 2.0f;  // w = 2 for every point
  transformTriangleMesh(m, halve);
  EXPECT_EQ(m.positions[0], glm::vec3(-0.25f, 1.75f, 1.5f));
  EXPECT_EQ(m.normals[0], glm::vec3(0, 0, 3));

  kit::TriMesh bare;  // read from a file without normals
  bare.positions = {{1, 1, 1}};
  transformTriangleMesh(bare, glm::scale(glm::mat4(1.0f), glm::vec3(2.0f)));
  EXPECT_EQ(bare.positions[0], glm::vec3(2.0f));
  EXPECT_TRUE(bare.normals.empty());
}
