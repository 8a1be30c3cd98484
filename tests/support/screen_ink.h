// Where a drawing lands on screen: the pixels of the current framebuffer that differ from the
// clear colour, and where a world point should land through a camera, for placement tests.
#pragma once

#include <glm/glm.hpp>

#include "kit/camera.h"

namespace testsupport {

// The pixels of the current framebuffer's (0, 0, width, height) whose RGB differs from
// `background` (0 to 255) by more than `tolerance` in some channel: how many, their mean
// position in pixels (origin at the bottom left, pixel centres at +0.5) and their bounding box.
struct Ink {
  int count = 0;
  glm::vec2 centre{0.0f};
  glm::ivec2 low{0}, high{-1};
};
Ink inkAgainst(int width, int height, const glm::ivec3& background, int tolerance = 8);

// The window position, in pixels from the bottom left, where `world` lands through `camera` in a
// width x height viewport; the point must lie in front of the camera.
glm::vec2 screenPoint(const kit::Camera& camera, const glm::vec3& world, int width, int height);

}  // namespace testsupport
