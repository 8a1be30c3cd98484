// A studio sky: cool gradient, bright horizon band, dark warm floor and soft-edged light panels.
// Relies on glm only; every value is a pure function of direction, so the output is deterministic.
#include "environment.h"

#include <cmath>

namespace {

struct Panel {
  float azimuthDeg;    // around +Y, 0 at the front (-Z), positive towards +X
  float elevationDeg;  // above the horizon
  float rollDeg;       // turn of the rectangle about its own centre direction
  float halfWidth;     // half sizes on the tangent plane (tan of the half angle)
  float halfHeight;
  glm::vec3 color;  // radiance inside the panel
};

// A large overhead softbox, two tall strips at the sides, a wide cool rim panel behind and a
// small warm key light front right: enough shapes to read as a lit studio in any reflection.
const Panel kPanels[] = {
    {-25.0f, 72.0f, 10.0f, 0.42f, 0.20f, {2.6f, 2.5f, 2.35f}},
    {-72.0f, 14.0f, 0.0f, 0.055f, 0.42f, {3.2f, 3.2f, 3.2f}},
    {68.0f, 16.0f, 0.0f, 0.055f, 0.42f, {3.2f, 3.2f, 3.2f}},
    {180.0f, 28.0f, 0.0f, 0.55f, 0.10f, {1.5f, 1.75f, 2.1f}},
    {38.0f, 34.0f, -15.0f, 0.14f, 0.14f, {2.8f, 2.45f, 2.0f}},
};

glm::vec3 directionOf(float azimuthDeg, float elevationDeg) {
  const float a = glm::radians(azimuthDeg), e = glm::radians(elevationDeg);
  return {std::sin(a) * std::cos(e), std::sin(e), -std::cos(a) * std::cos(e)};
}

// 1 inside [-half, half], falling smoothly to 0 over `soft` beyond the edge.
float softBox(float v, float half, float soft) {
  float outside = std::fabs(v) - half;
  float t = glm::clamp(1.0f - outside / soft, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

float panelMask(const Panel& panel, const glm::vec3& d) {
  const glm::vec3 c = directionOf(panel.azimuthDeg, panel.elevationDeg);
  const float facing = glm::dot(d, c);
  if (facing <= 0.2f) return 0.0f;
  glm::vec3 right = glm::normalize(glm::cross(c, glm::vec3(0.0f, 1.0f, 0.0f)));
  glm::vec3 up = glm::cross(right, c);
  const float roll = glm::radians(panel.rollDeg);
  glm::vec3 r = right * std::cos(roll) + up * std::sin(roll);
  glm::vec3 u = up * std::cos(roll) - right * std::sin(roll);
  const glm::vec3 p = d / facing;  // onto the panel's tangent plane
  const float soft = 0.02f + 0.04f * std::min(panel.halfWidth, panel.halfHeight);
  return softBox(glm::dot(p, r), panel.halfWidth, soft) *
         softBox(glm::dot(p, u), panel.halfHeight, soft);
}

}  // namespace

glm::vec3 studioRadiance(const glm::vec3& d) {
  const float y = glm::clamp(d.y, -1.0f, 1.0f);
  glm::vec3 color;
  if (y >= 0.0f) {
    const glm::vec3 zenith(0.20f, 0.24f, 0.30f), horizon(0.62f, 0.66f, 0.72f);
    color = glm::mix(zenith, horizon, std::pow(1.0f - y, 3.0f));
  } else {
    const glm::vec3 nadir(0.035f, 0.032f, 0.030f), floorEdge(0.24f, 0.22f, 0.20f);
    color = glm::mix(nadir, floorEdge, std::pow(1.0f + y, 6.0f));
  }
  // The horizon: a thin bright line inside a wider glow, a little warmer below than above.
  color += glm::vec3(1.5f, 1.45f, 1.4f) * std::exp(-(y / 0.03f) * (y / 0.03f));
  color += glm::vec3(0.30f, 0.31f, 0.33f) * std::exp(-(y / 0.16f) * (y / 0.16f));
  for (const Panel& panel : kPanels) {
    const float mask = panelMask(panel, d);
    if (mask > 0.0f) color = glm::mix(color, panel.color, mask);
  }
  return color;
}

glm::vec3 faceDirection(int face, int x, int y, int size) {
  const float sc = 2.0f * (float(x) + 0.5f) / float(size) - 1.0f;
  const float tc = 2.0f * (float(y) + 0.5f) / float(size) - 1.0f;
  glm::vec3 d;
  switch (face) {
    case 0:
      d = {1.0f, -tc, -sc};
      break;
    case 1:
      d = {-1.0f, -tc, sc};
      break;
    case 2:
      d = {sc, 1.0f, tc};
      break;
    case 3:
      d = {sc, -1.0f, -tc};
      break;
    case 4:
      d = {sc, -tc, 1.0f};
      break;
    default:
      d = {-sc, -tc, -1.0f};
      break;
  }
  return glm::normalize(d);
}
