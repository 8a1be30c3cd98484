// The output letterbox of the post chain.
// Relies on glm for the result type only.
#include "post/letterbox.h"

glm::ivec4 letterboxViewport(int windowWidth, int windowHeight) {
  const float pictureHeight = static_cast<float>(windowWidth) * 0.0625f * 9.0f;
  const float margin = (static_cast<float>(windowHeight) - pictureHeight) * 0.5f;
  const int y0 = static_cast<int>(margin);
  const int y1 = static_cast<int>(margin + pictureHeight);
  return glm::ivec4(0, y0, windowWidth, y1 - y0);
}
