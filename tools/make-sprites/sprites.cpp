// The flare and blot shapes: sums of Gaussians and smooth windows, so every edge is soft and the
// sprites fade out completely before the quad's border. Relies on glm; pure functions of position.
#include "sprites.h"

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>

namespace {

// 1 at the centre falling smoothly to 0 at distance `edge` and beyond.
float window(float r, float edge) {
  const float t = glm::clamp(1.0f - r / edge, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

float gauss(float r, float width) {
  return std::exp(-(r * r) / (width * width));
}

}  // namespace

glm::vec3 flareRadiance(float x, float y) {
  const float r = std::sqrt(x * x + y * y);
  const float a = std::atan2(y, x);
  const float core = 1.6f * gauss(r, 0.055f);
  const float halo = 0.6f * gauss(r, 0.22f) + 0.2f * gauss(r, 0.5f);
  // Four long rays and four shorter ones between them, thin enough to read as a lens's streaks.
  const float longRays = std::pow(std::fabs(std::cos(2.0f * a)), 90.0f) * gauss(r, 0.62f);
  const float shortRays = std::pow(std::fabs(std::sin(2.0f * a)), 160.0f) * gauss(r, 0.32f) * 0.6f;
  const float rays = 0.32f * (longRays + shortRays) * (1.0f - gauss(r, 0.05f));
  const float fade = window(r, 0.98f);
  const glm::vec3 white(1.0f), warm(1.0f, 0.74f, 0.46f), pale(1.0f, 0.9f, 0.76f);
  return (core * white + halo * warm + rays * pale) * fade;
}

glm::vec3 blotTransmission(float x, float y) {
  const float r = std::sqrt(x * x + y * y);
  const float a = std::atan2(y, x);
  // A few low harmonics of the angle make the outline irregular, as a drop of ink spreads.
  const float reach = 0.66f + 0.03f * std::sin(2.0f * a + 0.4f) +
                      0.035f * std::sin(5.0f * a + 1.9f) + 0.02f * std::sin(9.0f * a + 0.7f);
  const float d = r / reach;
  // A dense middle with a wide soft shoulder, and a slightly darker ring where the ink gathers.
  const float body = window(std::max(d - 0.25f, 0.0f), 0.75f);
  const float rim = 0.12f * gauss(d - 0.7f, 0.12f) * window(d, 1.0f);
  const float density = glm::clamp(0.8f * body + rim, 0.0f, 0.9f) * window(r, 0.98f);
  const glm::vec3 absorb(0.8f, 0.76f, 0.68f);  // leaves a dark blue-grey at full density
  return glm::vec3(1.0f) - density * absorb;
}
