// Reads the framebuffer back to find what was drawn, and projects world points through a camera.
// Relies on libepoxy for glReadPixels and glm for the camera's matrices.
#include "tests/support/screen_ink.h"

#include <epoxy/gl.h>

#include <cstdlib>
#include <vector>

namespace testsupport {

Ink inkAgainst(int width, int height, const glm::ivec3& background, int tolerance) {
  std::vector<unsigned char> rgba(std::size_t(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  Ink ink;
  ink.low = glm::ivec2(width, height);
  glm::dvec2 sum(0.0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = &rgba[(std::size_t(y) * width + x) * 4];
      bool differs = false;
      for (int c = 0; c < 3; ++c) differs |= std::abs(int(p[c]) - background[c]) > tolerance;
      if (!differs) continue;
      ++ink.count;
      sum += glm::dvec2(x + 0.5, y + 0.5);
      ink.low = glm::min(ink.low, glm::ivec2(x, y));
      ink.high = glm::max(ink.high, glm::ivec2(x, y));
    }
  }
  if (ink.count > 0) ink.centre = glm::vec2(sum / double(ink.count));
  return ink;
}

glm::vec2 screenPoint(const kit::Camera& camera, const glm::vec3& world, int width, int height) {
  const glm::vec4 clip =
      camera.getProjectionMatrix() * camera.getModelViewMatrix() * glm::vec4(world, 1.0f);
  const glm::vec2 ndc = glm::vec2(clip) / clip.w;
  return (ndc * 0.5f + 0.5f) * glm::vec2(width, height);
}

}  // namespace testsupport
