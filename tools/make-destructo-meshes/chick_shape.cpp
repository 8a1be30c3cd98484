// The chick's signed distance function, built from ellipsoids and capsules joined by a smooth
// minimum so that the surface has no creases. Relies on glm only.
#include "chick_shape.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace {

// Polynomial smooth minimum: blends over a band of width k.
float smin(float a, float b, float k) {
  const float h = std::clamp(0.5f + 0.5f * (b - a) / k, 0.0f, 1.0f);
  return b + (a - b) * h - k * h * (1.0f - h);
}

// A close bound of the distance to an ellipsoid, exact on its surface's normal direction.
float ellipsoid(const glm::vec3& p, const glm::vec3& r) {
  const float k0 = glm::length(p / r);
  const float k1 = glm::length(p / (r * r));
  return k1 > 0.0f ? k0 * (k0 - 1.0f) / k1 : -std::min(r.x, std::min(r.y, r.z));
}

float capsule(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b, float r) {
  const glm::vec3 pa = p - a, ba = b - a;
  const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
  return glm::length(pa - ba * h) - r;
}

// A capsule whose radius runs from ra at a to rb at b: close enough to a distance for tapers.
float taper(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b, float ra, float rb) {
  const glm::vec3 pa = p - a, ba = b - a;
  const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
  return glm::length(pa - ba * h) - (ra + (rb - ra) * h);
}

glm::vec3 rotateX(const glm::vec3& p, float a) {
  const float c = std::cos(a), s = std::sin(a);
  return glm::vec3(p.x, c * p.y - s * p.z, s * p.y + c * p.z);
}

glm::vec3 rotateZ(const glm::vec3& p, float a) {
  const float c = std::cos(a), s = std::sin(a);
  return glm::vec3(c * p.x - s * p.y, s * p.x + c * p.y, p.z);
}

float body(const glm::vec3& p) {
  // Fuller below the middle, like a sitting chick.
  glm::vec3 q = p - glm::vec3(0.0f, 0.0f, -0.05f);
  const float r = q.y < 0.0f ? 0.86f : 0.8f;
  return ellipsoid(q, glm::vec3(0.93f, r, 0.98f));
}

float head(const glm::vec3& p) {
  return glm::length(p - glm::vec3(0.0f, 1.02f, 0.16f)) - 0.68f;
}

float tuft(const glm::vec3& p) {
  const glm::vec3 root(0.0f, 1.6f, 0.12f);
  float d = capsule(p, root, glm::vec3(0.0f, 1.98f, 0.02f), 0.065f);
  d = std::min(d, capsule(p, root, glm::vec3(-0.16f, 1.88f, 0.14f), 0.05f));
  d = std::min(d, capsule(p, root, glm::vec3(0.15f, 1.86f, -0.04f), 0.05f));
  return d;
}

float beak(const glm::vec3& p) {
  // A little flatter than round, so that it reads as a beak from the side and from the front.
  const glm::vec3 q = (p - glm::vec3(0.0f, 0.95f, 0.0f)) * glm::vec3(1.0f, 1.25f, 1.0f) +
                      glm::vec3(0.0f, 0.95f, 0.0f);
  const float upper =
      taper(q, glm::vec3(0.0f, 0.99f, 0.74f), glm::vec3(0.0f, 0.93f, 1.05f), 0.15f, 0.03f);
  const float lower =
      taper(q, glm::vec3(0.0f, 0.9f, 0.74f), glm::vec3(0.0f, 0.88f, 0.94f), 0.1f, 0.025f);
  return smin(upper, lower, 0.03f);
}

float eyes(const glm::vec3& p) {
  const glm::vec3 q(std::fabs(p.x), p.y, p.z);
  return glm::length(q - glm::vec3(0.28f, 1.17f, 0.73f)) - 0.11f;
}

float wings(const glm::vec3& p) {
  // Mirrored: one wing on +x, a flat oval along the body, its tip down and back, its lower edge
  // standing out a little.
  glm::vec3 q(std::fabs(p.x), p.y, p.z);
  q -= glm::vec3(0.84f, 0.02f, -0.12f);
  q = rotateZ(q, 0.3f);
  q = rotateX(q, 0.55f);
  return ellipsoid(q, glm::vec3(0.13f, 0.3f, 0.56f));
}

float tail(const glm::vec3& p) {
  const glm::vec3 q(std::fabs(p.x), p.y, p.z);
  float d = taper(q, glm::vec3(0.0f, 0.1f, -0.72f), glm::vec3(0.0f, 0.58f, -1.2f), 0.25f, 0.06f);
  d = smin(d,
           taper(q, glm::vec3(0.05f, 0.1f, -0.72f), glm::vec3(0.24f, 0.45f, -1.12f), 0.2f, 0.05f),
           0.06f);
  return d;
}

float feet(const glm::vec3& p) {
  const glm::vec3 q(std::fabs(p.x), p.y, p.z);
  const glm::vec3 ankle(0.32f, -1.02f, 0.22f);
  float d = capsule(q, glm::vec3(0.3f, -0.7f, 0.12f), ankle, 0.07f);
  const float toe = 0.058f;
  d = smin(d, capsule(q, ankle, ankle + glm::vec3(0.0f, -0.03f, 0.33f), toe), 0.04f);
  d = smin(d, capsule(q, ankle, ankle + glm::vec3(0.2f, -0.03f, 0.26f), toe), 0.04f);
  d = smin(d, capsule(q, ankle, ankle + glm::vec3(-0.19f, -0.03f, 0.26f), toe), 0.04f);
  return d;
}

}  // namespace

float chickDistance(const glm::vec3& p) {
  float d = smin(body(p), head(p), 0.32f);
  d = smin(d, wings(p), 0.12f);
  d = smin(d, tail(p), 0.16f);
  d = smin(d, tuft(p), 0.08f);
  d = smin(d, beak(p), 0.05f);
  d = smin(d, eyes(p), 0.025f);
  d = smin(d, feet(p), 0.1f);
  return d;
}
