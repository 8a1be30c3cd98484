// The spline tube: samples of a B-spline, frames carried along them by parallel transport, and
// the swept mesh. Relies on kit::BSpline3f for the curve and glm for the frame algebra.
#include "geometry/spline_tube.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace {

constexpr int kCircleProfilePoints = 16;
constexpr float kCircleStep = 0.3926991f;  // 2 pi / 16
constexpr float kRingPi = 3.141592f;       // the ring scale's half sine uses this value

// A unit vector across `t`: taken against the world axis least aligned with it, so that it is
// well defined whichever way `t` points.
glm::vec3 anyPerpendicular(const glm::vec3& t) {
  const glm::vec3 a = glm::abs(t);
  glm::vec3 axis(1.0f, 0.0f, 0.0f);
  if (a.y <= a.x && a.y <= a.z)
    axis = glm::vec3(0.0f, 1.0f, 0.0f);
  else if (a.z <= a.x && a.z <= a.y)
    axis = glm::vec3(0.0f, 0.0f, 1.0f);
  return glm::normalize(glm::cross(t, axis));
}

glm::vec3 transformPoint(const glm::mat4& m, const glm::vec3& p) {
  const glm::vec4 q = m * glm::vec4(p, 1.0f);
  return glm::vec3(q) / q.w;
}

}  // namespace

void buildCircleProfile(std::vector<glm::vec3>& profile, float radius) {
  profile.clear();
  for (int i = 0; i < kCircleProfilePoints; ++i) {
    const float a = float(i) * kCircleStep;
    profile.emplace_back(radius * std::cos(a), radius * std::sin(a), 0.0f);
  }
}

SplineTube::SplineTube() {
  buildCircleProfile(profile, 0.25f);
}

void SplineTube::sampleSpline() {
  points.clear();
  tangents.clear();
  const float dt = 1.0f / float(segments);
  // Where the curve stands still its derivative has no direction: such a sample keeps the
  // tangent before it, and leading ones take the first tangent that has a direction.
  std::size_t leadingStill = 0;
  for (int i = 0; i < segments; ++i) {
    const float t = dt * float(i);
    points.push_back(spline.getPosition(t));
    const glm::vec3 d = spline.getDerivative(t);
    const float length = glm::length(d);
    if (length > 0.0f) {
      tangents.push_back(d / length);
    } else if (!tangents.empty() && leadingStill < tangents.size()) {
      tangents.push_back(tangents.back());
    } else {
      tangents.push_back(glm::vec3(0.0f, 0.0f, 1.0f));
      ++leadingStill;
    }
  }
  if (leadingStill < tangents.size())
    std::fill(tangents.begin(), tangents.begin() + leadingStill, tangents[leadingStill]);
}

void SplineTube::buildFrames() {
  frames.clear();
  const std::size_t n = points.size();
  // The transport reads a tangent at every point but the last.
  if (n < 3 || tangents.size() != n) return;
  frames.resize(n);

  const glm::vec3& p0 = points[0];
  glm::vec3 t = points[1] - p0;
  t = glm::length(t) > 0.0f ? glm::normalize(t) : tangents[0];
  const glm::vec3 across = glm::cross(t, points[2] - p0);
  // Three points on one line span no plane: any direction across the tangent will do.
  const glm::vec3 y = glm::length(across) > 0.0f ? glm::normalize(across) : anyPerpendicular(t);
  const glm::vec3 x = glm::cross(t, y);
  frames[0] =
      glm::mat4(glm::vec4(x, 0.0f), glm::vec4(y, 0.0f), glm::vec4(t, 0.0f), glm::vec4(p0, 1.0f));

  for (std::size_t k = 1; k + 1 < n; ++k) {
    glm::vec3 a = tangents[k - 1], b = tangents[k];
    glm::vec3 axis(0.0f);
    float theta = 0.0f;
    if (glm::length(a) > 0.0f && glm::length(b) > 0.0f) {
      a = glm::normalize(a);
      b = glm::normalize(b);
      theta = std::acos(std::clamp(glm::dot(a, b), -1.0f, 1.0f));
      axis = glm::cross(a, b);
    }
    if (glm::length(axis) > 0.0f && theta != 0.0f) {
      frames[k] = glm::translate(glm::mat4(1.0f), points[k]) *
                  glm::rotate(glm::mat4(1.0f), theta, glm::normalize(axis)) *
                  glm::translate(glm::mat4(1.0f), -points[k - 1]) * frames[k - 1];
    } else {
      frames[k] = glm::translate(glm::mat4(1.0f), points[k] - points[k - 1]) * frames[k - 1];
    }
  }
  frames[n - 1] = glm::translate(glm::mat4(1.0f), points[n - 1] - points[n - 2]) * frames[n - 2];
}

void SplineTube::buildMesh(kit::TriMesh& mesh) const {
  const std::size_t n = frames.size();
  if (points.size() != n || n < 3 || profile.empty()) return;
  mesh.clear();

  const std::size_t m = profile.size();
  const float ringStep = 1.0f / float(n - 1);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const float rs0 = endScale + (middleScale - endScale) * std::sin(float(i) * ringStep * kRingPi);
    const float rs1 =
        endScale + (middleScale - endScale) * std::sin(float(i + 1) * ringStep * kRingPi);
    for (std::size_t r = 0; r < m; ++r) {
      const std::size_t next = r + 1 < m ? r + 1 : 0;
      const glm::vec3 q0 = transformPoint(frames[i], profile[r] * rs0);
      const glm::vec3 q1 = transformPoint(frames[i], profile[next] * rs0);
      const glm::vec3 q2 = transformPoint(frames[i + 1], profile[next] * rs1);
      const glm::vec3 q3 = transformPoint(frames[i + 1], profile[r] * rs1);
      const auto v = std::uint32_t(mesh.positions.size());
      mesh.positions.insert(mesh.positions.end(), {q0, q3, q2, q1});
      mesh.indices.insert(mesh.indices.end(), {v, v + 3, v + 1, v + 1, v + 3, v + 2});
    }
  }
}
