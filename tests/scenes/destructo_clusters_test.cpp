// The chick's clusters and corner tags on small meshes with known answers (shared cells, ties,
// border cells, cancelling normals, hashed signs). Relies on chickSphere and destructoPerlin.
#include "scenes/destructo_clusters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "geometry/mesh_primitives.h"
#include "scenes/destructo_state.h"

namespace {

class ChickClusterTest : public testing::Test {
 protected:
  void SetUp() override {
    perlin = std::make_unique<kit::Perlin>(4, 322376503u);
    destructoPerlin = perlin.get();
    chickSphere.center = glm::vec3(0.0f);
    chickSphere.radius = 16.0f;  // cells of 1 unit from -16 to 16
  }
  void TearDown() override { destructoPerlin = nullptr; }

  // Adds a small triangle whose centroid is `centre`, facing +z (or -z when `flipped`).
  void addTriangle(const glm::vec3& centre, bool flipped = false) {
    const std::uint32_t base = std::uint32_t(mesh.positions.size());
    const float s = 0.01f;
    mesh.positions.push_back(centre + glm::vec3(-s, -s, 0.0f));
    mesh.positions.push_back(centre + glm::vec3(flipped ? -s : 2 * s, flipped ? 2 * s : -s, 0.0f));
    mesh.positions.push_back(centre + glm::vec3(flipped ? 2 * s : -s, flipped ? -s : 2 * s, 0.0f));
    mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2});
  }
  void build() {
    computeFaceCentroids(mesh, centroids, faceNormals);
    buildChickClusters(mesh, centroids, faceNormals, points, normals);
  }
  // The jittered point of grid cell (x, y, z), as the build makes it.
  glm::vec3 cellPoint(int x, int y, int z) const {
    const float c = (chickSphere.radius * 2.0f) * 0.03125f;
    const glm::vec3 o = chickSphere.center - glm::vec3(chickSphere.radius);
    const glm::vec3 m(float(x) * c + o.x + c * 0.5f, float(y) * c + o.y + c * 0.5f,
                      float(z) * c + o.z + c * 0.5f);
    const glm::vec3 j = perlin->dnoise(m.x, m.y, m.z);
    return glm::vec3(m.x + j.x * c * 0.5f, m.y + j.y * c * 0.5f, m.z + j.z * c * 0.5f);
  }

  std::unique_ptr<kit::Perlin> perlin;
  kit::TriMesh mesh;
  std::vector<glm::vec3> centroids, faceNormals, points, normals;
};

bool bitIdentical(const glm::vec3& a, const glm::vec3& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(ChickClusterTest, TrianglesOfOneCellShareItsPointAndSummedNormal) {
  // Both centroids lie next to the jittered point of cell (20, 20, 20); the lone third triangle
  // far away keeps its own cell and its own face normal.
  const glm::vec3 p = cellPoint(20, 20, 20);
  addTriangle(p + glm::vec3(0.01f, 0.0f, 0.0f));
  addTriangle(p + glm::vec3(0.0f, 0.02f, 0.0f));
  mesh.positions[4].z += 0.005f;  // tilts the second triangle a little
  addTriangle(cellPoint(5, 6, 7));
  build();

  ASSERT_EQ(points.size(), 9u);
  ASSERT_EQ(normals.size(), 9u);
  for (int corner = 0; corner < 6; ++corner) {
    EXPECT_TRUE(bitIdentical(points[corner], p)) << corner;
    EXPECT_TRUE(bitIdentical(normals[corner], normals[0])) << corner;
  }
  const glm::vec3 sum = faceNormals[0] + faceNormals[3];
  EXPECT_NEAR(glm::length(normals[0] - sum / glm::length(sum)), 0.0f, 1e-6f);
  EXPECT_GT(glm::length(faceNormals[0] - faceNormals[3]), 1e-3f);

  EXPECT_TRUE(bitIdentical(points[6], cellPoint(5, 6, 7)));
  for (int corner = 6; corner < 9; ++corner) {
    EXPECT_NEAR(glm::length(normals[corner] - faceNormals[6]), 0.0f, 1e-6f);
  }
}

TEST_F(ChickClusterTest, EqualDistancesGoToTheFirstCandidate) {
  // Cells whose centres sit on multiples of the noise lattice's period all get the same jitter,
  // so the midpoint between two neighbours along x is exactly as far from each.
  chickSphere.center = glm::vec3(3968.0f);
  chickSphere.radius = 4096.0f;  // cell size 256, cell centres at 256 x (x, y, z)
  const glm::vec3 lower = cellPoint(3, 4, 5), upper = cellPoint(4, 4, 5);
  ASSERT_EQ(upper.y, lower.y);
  ASSERT_EQ(upper.z, lower.z);
  const glm::vec3 q((lower.x + upper.x) * 0.5f, lower.y, lower.z);
  ASSERT_EQ(q.x - lower.x, upper.x - q.x) << "the fixture's tie is not exact";

  mesh.positions = {q, q, q};  // a collapsed triangle: its centroid is q
  mesh.indices = {0, 1, 2};
  computeFaceCentroids(mesh, centroids, faceNormals);
  centroids.assign(3, q);
  buildChickClusters(mesh, centroids, faceNormals, points, normals);
  EXPECT_TRUE(bitIdentical(points[0], lower));
}

TEST_F(ChickClusterTest, CentroidsBeyondTheCubeSnapFromTheBorderCells) {
  struct Case {
    glm::vec3 centroid;
    glm::ivec3 lo, hi;  // the candidates around the clamped base cell
  };
  const Case cases[] = {
      // Far past +x the base cell is 31, and cell 32 beyond the border is a candidate too.
      {glm::vec3(500.0f, 0.5f, 0.5f), glm::ivec3(30, 15, 15), glm::ivec3(32, 17, 17)},
      // Far below every axis the base is cell 0 and the lower neighbours fold onto it.
      {glm::vec3(-500.0f, -500.0f, -500.0f), glm::ivec3(0), glm::ivec3(1)},
  };
  for (const Case& c : cases) {
    mesh.clear();
    addTriangle(c.centroid);
    build();
    glm::vec3 nearest(0.0f);
    float best = 1e30f;
    for (int z = c.lo.z; z <= c.hi.z; ++z) {
      for (int y = c.lo.y; y <= c.hi.y; ++y) {
        for (int x = c.lo.x; x <= c.hi.x; ++x) {
          const glm::vec3 p = cellPoint(x, y, z);
          const float d = glm::dot(p - centroids[0], p - centroids[0]);
          if (d < best) best = d, nearest = p;
        }
      }
    }
    EXPECT_TRUE(bitIdentical(points[0], nearest)) << c.centroid.x;
  }
}

TEST_F(ChickClusterTest, OpposedNormalsOfOneCellCancelToZero) {
  const glm::vec3 p = cellPoint(10, 11, 12);
  addTriangle(p);
  addTriangle(p, true);
  build();
  for (int corner = 0; corner < 6; ++corner) {
    EXPECT_EQ(normals[corner], glm::vec3(0.0f)) << corner;
  }
}

TEST(ChickCornerTagTest, CornersRunRoundTheTriangleAndShareTheirNoise) {
  const std::vector<glm::vec3> tags = makeCornerTags(6);
  const glm::vec3 expected[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(tags[i], expected[i % 3]) << i;

  // Sources as the set-up hands them: one point per triangle, repeated on its three corners.
  // The sign comes from bit 3 of trunc(z 398467) ^ trunc(y 2346) ^ trunc(x 1337).
  struct Case {
    glm::vec3 point;
    float sign;
  };
  const Case cases[] = {{{0.5f, 0.25f, 0.125f}, 1.0f},   // 49808 ^ 586 ^ 668 = 49734
                        {{2.5f, 0.0f, 0.0f}, -1.0f},     // 3342
                        {{0.75f, 0.5f, 0.25f}, -1.0f}};  // 99616 ^ 1173 ^ 1002 = 98911
  const kit::Perlin perlin(4, 322376503u);
  std::vector<glm::vec3> source, noisy = makeCornerTags(9);
  for (const Case& c : cases) source.insert(source.end(), 3, c.point);
  setCornerTagNoise(noisy, source, perlin);
  for (int t = 0; t < 3; ++t) {
    const float noise = perlin.noise(cases[t].point);
    ASSERT_NE(noise, 0.0f);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(noisy[3 * t + k].z, cases[t].sign * noise) << t << " " << k;
      EXPECT_EQ(glm::vec2(noisy[3 * t + k]), glm::vec2(expected[k]));
    }
  }
}

}  // namespace
