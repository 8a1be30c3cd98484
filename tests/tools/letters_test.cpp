// The generated letter meshes as the credits draw them: closed, outward-facing solids with a flat
// front toward +y, top toward -z, counters left open, and about one unit tall.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "kit/data_source.h"
#include "kit/obj_loader.h"
#include "kit/tri_mesh.h"

namespace {

using Key = std::tuple<long, long, long>;

Key key(const glm::vec3& p) {
  return {std::lround(p.x * 1e5), std::lround(p.y * 1e5), std::lround(p.z * 1e5)};
}

kit::TriMesh loadLetter(char c) {
  const std::string path = std::string(QUON_SOURCE_DIR) + "/assets/f_" + c + ".obj";
  kit::TriMesh mesh;
  kit::ObjOptions options;
  options.includeTexCoords = false;
  kit::loadObj(kit::DataSource::fromPath(path)->buffer(), mesh, options);
  return mesh;
}

// Whether the point (x, z) lies on a triangle of the face at height y.
bool faceCovers(const kit::TriMesh& m, float y, float x, float z) {
  for (std::size_t t = 0; t < m.numTriangles(); ++t) {
    glm::vec3 p[3];
    for (int k = 0; k < 3; ++k) p[k] = m.positions[m.indices[3 * t + k]];
    if (std::fabs(p[0].y - y) > 1e-5f || std::fabs(p[1].y - y) > 1e-5f ||
        std::fabs(p[2].y - y) > 1e-5f)
      continue;
    float s[3];
    for (int k = 0; k < 3; ++k) {
      const glm::vec3 &a = p[k], &b = p[(k + 1) % 3];
      s[k] = (b.x - a.x) * (z - a.z) - (b.z - a.z) * (x - a.x);
    }
    if ((s[0] >= 0 && s[1] >= 0 && s[2] >= 0) || (s[0] <= 0 && s[1] <= 0 && s[2] <= 0)) return true;
  }
  return false;
}

class LetterMeshTest : public ::testing::TestWithParam<char> {};

TEST_P(LetterMeshTest, IsAClosedOutwardSolidWithAFlatFront) {
  const kit::TriMesh m = loadLetter(GetParam());
  ASSERT_GT(m.numTriangles(), 20u);
  ASSERT_EQ(m.normals.size(), m.positions.size());

  // Closed and consistently wound: each edge is walked once each way.
  std::map<std::pair<Key, Key>, int> edges;
  double volume = 0.0, frontArea = 0.0, backArea = 0.0;
  const kit::AxisAlignedBox box = kit::calcBoundingBox(m);
  for (std::size_t t = 0; t < m.numTriangles(); ++t) {
    const glm::vec3 a = m.positions[m.indices[3 * t]], b = m.positions[m.indices[3 * t + 1]],
                    c = m.positions[m.indices[3 * t + 2]];
    const glm::vec3 pts[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) ++edges[{key(pts[k]), key(pts[(k + 1) % 3])}];
    volume += glm::dot(a, glm::cross(b, c)) / 6.0;
    const glm::vec3 n = glm::cross(b - a, c - a);
    // Each corner's normal agrees with the way its triangle faces.
    for (int k = 0; k < 3; ++k)
      EXPECT_GT(glm::dot(n, m.normals[m.indices[3 * t + k]]), 0.0f) << "triangle " << t;
    if (a.y == box.max.y && b.y == box.max.y && c.y == box.max.y) frontArea += 0.5 * n.y;
    if (a.y == box.min.y && b.y == box.min.y && c.y == box.min.y) backArea -= 0.5 * n.y;
  }
  for (const auto& [edge, count] : edges) {
    ASSERT_EQ(count, 1) << "an edge walked twice the same way";
    const auto reverse = edges.find({edge.second, edge.first});
    ASSERT_TRUE(reverse != edges.end()) << "an open edge";
  }
  EXPECT_GT(volume, 0.0);
  EXPECT_GT(frontArea, 0.05);
  EXPECT_NEAR(frontArea, backArea, 1e-6);
  // The bevels make the slab a little fuller than its flat front times its thickness.
  const double slab = frontArea * (box.max.y - box.min.y);
  EXPECT_GT(volume, slab);
  EXPECT_LT(volume, slab * 1.5);
  // About a unit tall in z, the height's extent, and a slab much thinner than that.
  EXPECT_GT(box.size().z, 0.6f);
  EXPECT_LT(box.size().z, 1.35f);
  EXPECT_LT(box.size().y, 0.3f);
}

INSTANTIATE_TEST_SUITE_P(AllLetters, LetterMeshTest,
                         ::testing::Values('a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k',
                                           'l', 'm', 'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v',
                                           'w', 'x', 'y', 'z'),
                         [](const auto& info) { return std::string(1, info.param); });

TEST(LetterShapeTest, CountersStayOpenAndAscendersRiseTowardMinusZ) {
  // The middle of an 'o' is its counter: the front face has a hole there, but covers the ring.
  const kit::TriMesh o = loadLetter('o');
  const kit::AxisAlignedBox ob = kit::calcBoundingBox(o);
  const glm::vec3 c = ob.center();
  EXPECT_FALSE(faceCovers(o, ob.max.y, c.x, c.z));
  EXPECT_TRUE(faceCovers(o, ob.max.y, ob.min.x + 0.03f, c.z));

  // A 'b' rises from the baseline to its ascender toward -z; its bowl's counter is open too.
  const kit::TriMesh b = loadLetter('b');
  const kit::AxisAlignedBox bb = kit::calcBoundingBox(b);
  EXPECT_LT(bb.min.z, -0.9f);
  EXPECT_GT(bb.max.z, 0.0f);
  EXPECT_LT(bb.max.z, 0.12f);
  EXPECT_FALSE(faceCovers(b, bb.max.y, 0.26f, -0.28f));

  // A 'p' descends below the baseline, toward +z.
  EXPECT_GT(kit::calcBoundingBox(loadLetter('p')).max.z, 0.3f);
}

}  // namespace
