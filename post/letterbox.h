// The 16:9 letterbox that the post chain's picture fills in a window of any shape.
// Pure integer/float arithmetic; the chain sets it as the viewport of its output pass.
#pragma once

#include <glm/glm.hpp>

// (x, y, width, height) for a window of the given pixel size: the full window width and a
// 16:9 height centred vertically. A window wider than 16:9 gets a viewport taller than itself,
// cropping the picture equally at top and bottom instead of showing side bars.
glm::ivec4 letterboxViewport(int windowWidth, int windowHeight);
