// The chick's clusters and corner tags, built once at set-up (the clusters only without a cache).
// Relies on chickSphere and destructoPerlin from fxDestructo's state.
#include "scenes/destructo_clusters.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>

#include "scenes/destructo_state.h"

namespace {

constexpr int kGridCells = 32;

// Truncation toward zero to a signed 32-bit integer. Values that do not fit (and NaN) give the
// integer indefinite value 0x80000000, as the processor's own conversion does, instead of the
// undefined behaviour of a plain cast.
std::int32_t truncToInt32(float value) {
  if (!(std::fabs(value) < 2147483648.0f)) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

int baseCell(float q, float origin, float inverseCell) {
  const std::int32_t cell = truncToInt32((q - origin) * inverseCell);
  return cell < 0 ? 0 : (cell > kGridCells - 1 ? kGridCells - 1 : cell);
}

}  // namespace

void buildChickClusters(const kit::TriMesh& mesh, const std::vector<glm::vec3>& faceCentroids,
                        const std::vector<glm::vec3>& faceNormals,
                        std::vector<glm::vec3>& clusterPositions,
                        std::vector<glm::vec3>& clusterNormals) {
  const std::size_t cornerCount = mesh.indices.size();
  const std::size_t triangleCount = cornerCount / 3;
  clusterPositions.resize(cornerCount);
  clusterNormals.resize(cornerCount);

  const float radius = chickSphere.radius;
  const float c = (radius * 2.0f) * 0.03125f;
  const glm::vec3 origin = chickSphere.center - glm::vec3(radius);
  const float ic = 1.0f / c;

  // Ordered maps keep the build the same on every run; a cell's point is made once, so every
  // triangle that picks the cell shares it bit for bit.
  std::map<std::uint32_t, glm::vec3> points;
  std::map<std::uint32_t, glm::vec3> normalSums;
  std::vector<std::uint32_t> keys(triangleCount);

  for (std::size_t t = 0; t < triangleCount; ++t) {
    const glm::vec3& q = faceCentroids[3 * t];
    const glm::vec3& n = faceNormals[3 * t];
    const int bx = baseCell(q.x, origin.x, ic);
    const int by = baseCell(q.y, origin.y, ic);
    const int bz = baseCell(q.z, origin.z, ic);

    float best = std::numeric_limits<float>::infinity();
    std::uint32_t bestKey = 0;
    glm::vec3 bestPoint(0.0f);
    for (int dz = -1; dz <= 1; ++dz) {
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          // Only the lower side is clamped: cell 32 beyond the far border is a candidate too.
          const int z = bz + dz < 0 ? 0 : bz + dz;
          const int y = by + dy < 0 ? 0 : by + dy;
          const int x = bx + dx < 0 ? 0 : bx + dx;
          const std::uint32_t key = std::uint32_t((z * kGridCells + y) * kGridCells + x);
          auto found = points.find(key);
          if (found == points.end()) {
            const glm::vec3 m(float(x) * c + origin.x + c * 0.5f,
                              float(y) * c + origin.y + c * 0.5f,
                              float(z) * c + origin.z + c * 0.5f);
            const glm::vec3 jitter = destructoPerlin->dnoise(m.x, m.y, m.z);
            const glm::vec3 point(m.x + jitter.x * c * 0.5f, m.y + jitter.y * c * 0.5f,
                                  m.z + jitter.z * c * 0.5f);
            found = points.emplace(key, point).first;
          }
          const glm::vec3& p = found->second;
          const float d =
              (q.y - p.y) * (q.y - p.y) + (q.x - p.x) * (q.x - p.x) + (q.z - p.z) * (q.z - p.z);
          if (d < best) {
            best = d;
            bestKey = key;
            bestPoint = p;
          }
        }
      }
    }

    auto sum = normalSums.find(bestKey);
    if (sum == normalSums.end()) {
      normalSums.emplace(bestKey, n);
    } else {
      sum->second += n;
    }
    keys[t] = bestKey;
    for (std::size_t k = 0; k < 3; ++k) clusterPositions[3 * t + k] = bestPoint;
  }

  // Opposed faces can cancel out; such a cell keeps the zero normal rather than a NaN one.
  for (auto& entry : normalSums) {
    glm::vec3& s = entry.second;
    const float squared = s.x * s.x + s.y * s.y + s.z * s.z;
    if (squared > 0.0f) s *= 1.0f / std::sqrt(squared);
  }
  for (std::size_t t = 0; t < triangleCount; ++t) {
    const glm::vec3& normal = normalSums[keys[t]];
    for (std::size_t k = 0; k < 3; ++k) clusterNormals[3 * t + k] = normal;
  }
}

std::vector<glm::vec3> makeCornerTags(std::size_t cornerCount) {
  std::vector<glm::vec3> tags(cornerCount);
  for (std::size_t i = 0; i < cornerCount; ++i) {
    const std::size_t corner = i % 3;
    tags[i] = glm::vec3(corner == 1 ? 1.0f : 0.0f, corner == 2 ? 1.0f : 0.0f, 0.0f);
  }
  return tags;
}

void setCornerTagNoise(std::vector<glm::vec3>& tags, const std::vector<glm::vec3>& source,
                       const kit::Perlin& perlin) {
  for (std::size_t i = 0; i < tags.size() && i < source.size(); ++i) {
    const glm::vec3& p = source[i];
    const std::int32_t h =
        (truncToInt32(p.z * 398467.0f) ^ truncToInt32(p.y * 2346.0f)) ^ truncToInt32(p.x * 1337.0f);
    const float sign = (h & 8) ? -1.0f : 1.0f;
    tags[i].z = perlin.noise(p.x, p.y, p.z) * sign;
  }
}
