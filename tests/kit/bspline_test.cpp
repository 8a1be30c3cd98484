// The kit's B-spline: clamped ends on the end points, derivatives against finite differences for
// every form, the closed curve's seam and the fallbacks for too few points.
#include "kit/bspline.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <vector>

namespace {

void expectNear(const glm::vec3& a, const glm::vec3& b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

const std::vector<glm::vec3> kSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
const std::vector<glm::vec3> kWiggle = {{0, 0, 0}, {2, 1, -1}, {3, 4, 0},
                                        {1, 5, 2}, {-2, 3, 1}, {-1, 0, 4}};

}  // namespace

TEST(BSplineTest, OpenEndsPassThroughTheEndPoints) {
  for (const auto* points : {&kSquare, &kWiggle}) {
    const kit::BSpline3f spline(*points, 3, false, true);
    expectNear(spline.getPosition(0.0f), points->front(), 1e-6f);
    expectNear(spline.getPosition(1.0f), points->back(), 1e-6f);
    // A clamped cubic leaves its ends along the first and last legs of the control polygon.
    const glm::vec3 start = glm::normalize(spline.getDerivative(0.0f));
    expectNear(start, glm::normalize((*points)[1] - (*points)[0]), 1e-5f);
  }
}

TEST(BSplineTest, DerivativeMatchesFiniteDifference) {
  struct Case {
    const char* name;
    const std::vector<glm::vec3>* points;
    bool loop, open;
  };
  const Case cases[] = {{"open", &kWiggle, false, true},
                        {"uniform", &kWiggle, false, false},
                        {"closed", &kWiggle, true, false},
                        {"closed square", &kSquare, true, true},
                        {"open square", &kSquare, false, true}};
  const float h = 1e-3f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const kit::BSpline3f spline(*c.points, 3, c.loop, c.open);
    for (float t : {0.05f, 0.21f, 0.5f, 0.77f, 0.95f}) {
      const glm::vec3 numeric = (spline.getPosition(t + h) - spline.getPosition(t - h)) / (2 * h);
      const glm::vec3 exact = spline.getDerivative(t);
      expectNear(exact, numeric, 2e-2f * (1.0f + glm::length(exact)));
    }
  }
}

TEST(BSplineTest, ClosedCurveMeetsItselfSmoothly) {
  const kit::BSpline3f ring(kWiggle, 3, true, false);
  expectNear(ring.getPosition(1.0f), ring.getPosition(0.0f), 1e-6f);
  expectNear(ring.getDerivative(1.0f), ring.getDerivative(0.0f), 1e-5f);
  // Approaching the seam from both sides gives the same point and tangent.
  expectNear(ring.getPosition(0.9999f), ring.getPosition(1e-4f), 1e-2f);
  expectNear(ring.getDerivative(0.9999f), ring.getDerivative(1e-4f), 5e-2f);
  // A uniform closed cubic starts beside its first point, pulled in by its neighbours.
  const kit::BSpline3f square(kSquare, 3, true, false);
  expectNear(square.getPosition(0.0f), {1.0f / 6.0f, 1.0f / 6.0f, 0.0f}, 1e-6f);
}

TEST(BSplineTest, TooFewPointsLowerTheDegree) {
  const kit::BSpline3f none({}, 3, false, true);
  expectNear(none.getPosition(0.5f), glm::vec3(0.0f), 0.0f);
  expectNear(none.getDerivative(0.5f), glm::vec3(0.0f), 0.0f);

  const kit::BSpline3f one({{1, 2, 3}}, 3, false, true);
  expectNear(one.getPosition(0.7f), {1, 2, 3}, 0.0f);
  expectNear(one.getDerivative(0.7f), glm::vec3(0.0f), 0.0f);

  const kit::BSpline3f line({{0, 0, 0}, {2, 4, 0}}, 3, false, true);
  EXPECT_EQ(line.getDegree(), 1);
  expectNear(line.getPosition(0.25f), {0.5f, 1.0f, 0.0f}, 1e-6f);
  expectNear(line.getDerivative(0.25f), {2.0f, 4.0f, 0.0f}, 1e-6f);
}
