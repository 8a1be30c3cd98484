// The studio environment that the cube-map faces sample: one analytic function of direction, so
// that neighbouring faces agree along their shared edges.
#pragma once

#include <glm/glm.hpp>

// Linear RGB radiance seen along the unit direction `d` (+Y up, -Z front); may exceed 1.
glm::vec3 studioRadiance(const glm::vec3& d);

// The unit direction through texel (x, y) of a size x size face, y counted from the top row, with
// GL's cube-map face orientation. Faces: 0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z, 5 -Z.
glm::vec3 faceDirection(int face, int x, int y, int size);
