// The bakers' bounding-volume hierarchy: median splits along the widest axis of the centroids,
// slab tests and Moller-Trumbore triangles. Relies on glm only.
#include "ray_bvh.h"

#include <algorithm>
#include <cmath>

namespace {

// Ranges of at most this many triangles become leaves.
constexpr int kLeafSize = 4;

glm::vec3 centroid(const BvhTriangle& t) {
  return (t.a + t.b + t.c) / 3.0f;
}

// Builds the node for triangles [first, first + count) and returns its index. The slot is pushed
// before recursing, so the root is 0 and a parent precedes its children. Nodes are reached by
// index because the recursive push_backs may reallocate.
int build(Bvh& bvh, int first, int count) {
  const int index = int(bvh.nodes.size());
  bvh.nodes.push_back({});
  // Bounds of the triangles (lo, hi) for the slab test, and of their centroids (clo, chi) for
  // choosing the split axis.
  glm::vec3 lo(1e30f), hi(-1e30f), clo(1e30f), chi(-1e30f);
  for (int i = first; i < first + count; ++i) {
    const BvhTriangle& t = bvh.triangles[i];
    lo = glm::min(lo, glm::min(t.a, glm::min(t.b, t.c)));
    hi = glm::max(hi, glm::max(t.a, glm::max(t.b, t.c)));
    clo = glm::min(clo, centroid(t));
    chi = glm::max(chi, centroid(t));
  }
  bvh.nodes[index].lo = lo;
  bvh.nodes[index].hi = hi;
  if (count <= kLeafSize) {
    bvh.nodes[index].first = first;
    bvh.nodes[index].count = count;
    return index;
  }
  const glm::vec3 spread = chi - clo;
  // Widest axis of the centroid spread; ties fall to the later axis.
  const int axis =
      spread.x > spread.y ? (spread.x > spread.z ? 0 : 2) : (spread.y > spread.z ? 1 : 2);
  const int half = count / 2;
  auto begin = bvh.triangles.begin() + first;
  // Partial sort on that axis: the smaller centroids land in the first `half` slots, so each child
  // owns a contiguous range. For example, 10 triangles split into 5 and 5, and each 5 into leaves
  // of 2 and 3.
  std::nth_element(begin, begin + half, begin + count,
                   [axis](const BvhTriangle& p, const BvhTriangle& q) {
                     return centroid(p)[axis] < centroid(q)[axis];
                   });
  const int left = build(bvh, first, half);
  const int right = build(bvh, first + half, count - half);
  bvh.nodes[index].first = left;
  // A right child's index is always above 0, so its negation can never be mistaken for a leaf's
  // positive count.
  bvh.nodes[index].count = -right;  // negative: inner node, the right child's index
  return index;
}

// Per-axis entry and exit distances. The box is hit when the latest entry, clamped to the origin,
// is not past the earliest exit, clamped to tmax.
bool slab(const Bvh::Node& node, const glm::vec3& origin, const glm::vec3& inverse, float tmax,
          float& tnear) {
  const glm::vec3 t0 = (node.lo - origin) * inverse;
  const glm::vec3 t1 = (node.hi - origin) * inverse;
  const glm::vec3 a = glm::min(t0, t1), b = glm::max(t0, t1);
  tnear = std::max(std::max(a.x, a.y), std::max(a.z, 0.0f));
  const float tfar = std::min(std::min(b.x, b.y), std::min(b.z, tmax));
  return tnear <= tfar;
}

// Returns the distance along `direction`, or -1 on a miss. The absolute determinant accepts both
// faces, and a value near zero means the ray runs parallel to the plane.
float intersect(const BvhTriangle& t, const glm::vec3& origin, const glm::vec3& direction) {
  const glm::vec3 e1 = t.b - t.a, e2 = t.c - t.a;
  const glm::vec3 p = glm::cross(direction, e2);
  const float det = glm::dot(e1, p);
  if (std::fabs(det) < 1e-12f) return -1.0f;
  const float inv = 1.0f / det;
  const glm::vec3 s = origin - t.a;
  const float u = glm::dot(s, p) * inv;
  if (u < 0.0f || u > 1.0f) return -1.0f;
  const glm::vec3 q = glm::cross(s, e1);
  const float v = glm::dot(direction, q) * inv;
  if (v < 0.0f || u + v > 1.0f) return -1.0f;
  return glm::dot(e2, q) * inv;
}

}  // namespace

Bvh buildBvh(std::vector<BvhTriangle> triangles) {
  Bvh bvh;
  bvh.triangles = std::move(triangles);
  // An empty list leaves no nodes, which occluded reports as no hit.
  if (!bvh.triangles.empty()) build(bvh, 0, int(bvh.triangles.size()));
  return bvh;
}

bool occluded(const Bvh& bvh, const glm::vec3& origin, const glm::vec3& direction,
              float maxDistance) {
  if (bvh.nodes.empty()) return false;
  const glm::vec3 inverse(1.0f / direction.x, 1.0f / direction.y, 1.0f / direction.z);
  int stack[64];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const Bvh::Node& node = bvh.nodes[stack[--top]];
    float tnear;
    if (!slab(node, origin, inverse, maxDistance, tnear)) continue;
    if (node.count > 0) {
      for (int i = node.first; i < node.first + node.count; ++i) {
        const float t = intersect(bvh.triangles[i], origin, direction);
        // Any hit in range answers the query, so the search stops there without looking for the
        // nearest.
        if (t > 0.0f && t < maxDistance) return true;
      }
      continue;
    }
    // The left child is pushed last, so it is visited first.
    stack[top++] = -node.count;
    stack[top++] = node.first;
  }
  return false;
}
