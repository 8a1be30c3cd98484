// The pixel size of the window that the current GL context draws into.
// Relies on SDL2: works for any SDL window with a current context, the tests' hidden one too.
//
// Passes that draw straight into the window (the post chain's output) use it for their viewport:
//   glm::ivec2 size = kit::gl::drawableSize();
//   glViewport(0, 0, size.x, size.y);
#pragma once

#include <glm/glm.hpp>

namespace kit::gl {

// (0, 0) when no context is current.
glm::ivec2 drawableSize();

}  // namespace kit::gl
