// The spline tube: sample and mesh counts, the guard that keeps an old mesh, frames along straight
// and bent curves, curves that stand still, and the circle profile.
#include "geometry/spline_tube.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>

namespace {

kit::BSpline3f openSpline(const std::vector<glm::vec3>& points) {
  return kit::BSpline3f(points, 3, false, true);
}

const std::vector<glm::vec3> kBent = {{0, 0, 0},     {1, 0.5f, 0},  {2, 0, 1},
                                      {2.5f, -1, 2}, {2, -2, 2.5f}, {1, -2.5f, 3}};

void expectOrthonormal(const glm::mat4& f) {
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(glm::length(glm::vec3(f[c])), 1.0f, 1e-4f) << "column " << c;
    for (int d = c + 1; d < 3; ++d)
      EXPECT_NEAR(glm::dot(glm::vec3(f[c]), glm::vec3(f[d])), 0.0f, 1e-4f) << c << "," << d;
  }
}

TEST(SplineTubeTest, SixteenSegmentsGiveFifteenRingPairs) {
  SplineTube tube;
  tube.spline = openSpline(kBent);
  tube.sampleSpline();
  tube.buildFrames();
  kit::TriMesh mesh;
  tube.buildMesh(mesh);

  ASSERT_EQ(tube.points.size(), 16u);
  EXPECT_EQ(tube.frames.size(), 16u);
  EXPECT_EQ(mesh.numVertices(), 960u);
  EXPECT_EQ(mesh.numTriangles(), 480u);
  EXPECT_TRUE(mesh.normals.empty());
  // The samples stop one segment short of the end: the last lies at t = 15/16.
  const glm::vec3 last = tube.spline.getPosition(15.0f / 16.0f);
  EXPECT_NEAR(glm::length(tube.points.back() - last), 0.0f, 1e-5f);

  // Every ring keeps the profile's radius around its own sample, and the first quad starts at
  // the first profile point in the first frame.
  for (std::size_t q = 0; q < mesh.numVertices(); q += 4) {
    const std::size_t ring = q / (4 * 16);
    EXPECT_NEAR(glm::length(mesh.positions[q] - tube.points[ring]), 0.25f, 1e-4f);
    EXPECT_NEAR(glm::length(mesh.positions[q + 1] - tube.points[ring + 1]), 0.25f, 1e-4f);
  }
  const glm::vec3 first = glm::vec3(tube.frames[0] * glm::vec4(tube.profile[0], 1.0f));
  EXPECT_NEAR(glm::length(mesh.positions[0] - first), 0.0f, 1e-6f);
  EXPECT_EQ(std::vector<std::uint32_t>(mesh.indices.begin(), mesh.indices.begin() + 6),
            (std::vector<std::uint32_t>{0, 3, 1, 1, 3, 2}));

  // Parallel transport keeps the frames orthonormal and the local z along the curve.
  for (std::size_t k = 0; k < tube.frames.size(); ++k) {
    expectOrthonormal(tube.frames[k]);
    if (k > 0) {
      EXPECT_GT(glm::dot(glm::vec3(tube.frames[k][2]), tube.tangents[k]), 0.95f) << k;
    }
  }
  // The first frame is left-handed: x cross y points against the tangent.
  const glm::mat4& f0 = tube.frames[0];
  EXPECT_LT(glm::dot(glm::cross(glm::vec3(f0[0]), glm::vec3(f0[1])), glm::vec3(f0[2])), 0.0f);
}

TEST(SplineTubeTest, TooFewSamplesLeaveTheMeshAsItWas) {
  SplineTube tube;
  tube.spline = openSpline(kBent);
  tube.segments = 2;
  tube.sampleSpline();
  tube.buildFrames();
  EXPECT_EQ(tube.points.size(), 2u);
  EXPECT_TRUE(tube.frames.empty());

  kit::TriMesh mesh;
  mesh.positions = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  mesh.indices = {0, 1, 2};
  tube.buildMesh(mesh);
  EXPECT_EQ(mesh.numVertices(), 3u);
  EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2}));

  tube.segments = 0;
  tube.sampleSpline();
  EXPECT_TRUE(tube.points.empty());
  EXPECT_TRUE(tube.tangents.empty());

  // Points set without sampling, with too few tangents: no frames, and the mesh stays.
  for (std::size_t tangents : {0u, 2u, 4u}) {
    tube.points = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 3, 0}, {4, 6, 0}};
    tube.tangents.assign(tangents, glm::vec3(1, 0, 0));
    tube.buildFrames();
    EXPECT_TRUE(tube.frames.empty()) << tangents << " tangents";
    tube.buildMesh(mesh);
    EXPECT_EQ(mesh.numVertices(), 3u) << tangents << " tangents";
  }
}

TEST(SplineTubeTest, StraightSplineGivesTranslatedFrames) {
  SplineTube tube;
  tube.spline = openSpline({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {4, 4, 0}});
  tube.sampleSpline();
  tube.buildFrames();
  ASSERT_EQ(tube.frames.size(), 16u);
  // The first three points lie on one line, yet the first frame is a proper basis.
  expectOrthonormal(tube.frames[0]);
  const glm::vec3 along = glm::normalize(glm::vec3(1, 1, 0));
  EXPECT_NEAR(glm::dot(glm::vec3(tube.frames[0][2]), along), 1.0f, 1e-5f);
  for (std::size_t k = 1; k < tube.frames.size(); ++k) {
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(glm::length(tube.frames[k][c] - tube.frames[0][c]), 0.0f, 1e-5f) << k;
    EXPECT_NEAR(glm::length(glm::vec3(tube.frames[k][3]) - tube.points[k]), 0.0f, 1e-5f) << k;
  }
}

TEST(SplineTubeTest, CurveThatStandsStillGivesFiniteFrames) {
  SplineTube tube;
  // All control points in one place: no sample has a derivative with a direction.
  tube.spline = openSpline(std::vector<glm::vec3>(5, glm::vec3(1, 2, 3)));
  tube.sampleSpline();
  tube.buildFrames();
  kit::TriMesh mesh;
  tube.buildMesh(mesh);
  ASSERT_EQ(tube.frames.size(), 16u);
  for (const glm::vec3& t : tube.tangents) EXPECT_NEAR(glm::length(t), 1.0f, 1e-6f);
  expectOrthonormal(tube.frames.back());
  for (const glm::vec3& p : mesh.positions)
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));

  // A curve that starts standing still takes its first moving tangent at the start.
  tube.spline = openSpline({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 2, 0}});
  tube.sampleSpline();
  EXPECT_NEAR(tube.tangents[0].y, 1.0f, 1e-5f);
}

TEST(SplineTubeTest, CircleProfileStartsOnXAndPassesYAtTheFifthPoint) {
  std::vector<glm::vec3> profile = {{9, 9, 9}};
  buildCircleProfile(profile, 0.25f);
  ASSERT_EQ(profile.size(), 16u);
  EXPECT_EQ(profile[0], glm::vec3(0.25f, 0.0f, 0.0f));
  EXPECT_NEAR(profile[4].x, 0.0f, 1e-6f);
  EXPECT_NEAR(profile[4].y, 0.25f, 1e-6f);
  EXPECT_EQ(profile[4].z, 0.0f);
}

}  // namespace
