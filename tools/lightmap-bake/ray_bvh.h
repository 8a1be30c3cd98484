// A bounding-volume hierarchy over static triangles for the bakers' rays: occlusion queries.
// Relies on glm only; built once, then read by many threads at a time.
#pragma once

#include <glm/glm.hpp>
#include <vector>

struct BvhTriangle {
  glm::vec3 a, b, c;
};

struct Bvh {
  struct Node {
    glm::vec3 lo, hi;
    int first;  // leaf: its first triangle; inner node: its left child
    int count;  // leaf: its triangles (> 0); inner node: minus its right child
  };
  std::vector<Node> nodes;
  std::vector<BvhTriangle> triangles;
};

Bvh buildBvh(std::vector<BvhTriangle> triangles);

// Whether a triangle (either side) lies along the unit direction closer than maxDistance.
bool occluded(const Bvh& bvh, const glm::vec3& origin, const glm::vec3& direction,
              float maxDistance);
