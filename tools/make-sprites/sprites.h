// The two particle sprites as functions of the position on the sprite, (0, 0) at its centre and
// distance 1 at the middle of its edges. Relies on glm only.
#pragma once

#include <glm/vec3.hpp>

// Linear light added onto the frame: a hot core, a warm halo and faint rays, zero from distance 1.
glm::vec3 flareRadiance(float x, float y);
// The factor the frame is multiplied by: white (no change) outside, a soft cool-dark blot inside.
glm::vec3 blotTransmission(float x, float y);
