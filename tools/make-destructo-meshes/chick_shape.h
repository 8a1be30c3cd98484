// The chick as a signed distance function: round body, big head, beak, eyes, tuft, stubby wings,
// tail and feet, blended smoothly. In model units: about 3.3 tall, y up, the beak towards +z.
#pragma once

#include <glm/vec3.hpp>

// Negative inside the chick.
float chickDistance(const glm::vec3& p);

// A box that holds the whole chick with some room to spare.
constexpr float kChickBoxLo[3] = {-1.45f, -1.3f, -1.45f};
constexpr float kChickBoxHi[3] = {1.45f, 2.2f, 1.4f};
