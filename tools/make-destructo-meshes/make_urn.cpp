// make-urn OUTPUT_FOLDER: writes urn.obj, a surface of revolution with foot, belly, neck and a
// rolled lip, one unit tall. Relies on obj_write; the scene rescales it to the chick's size.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <vector>

#include "derived_assets.h"
#include "obj_write.h"

namespace {

constexpr int kSegments = 96;  // around the axis
constexpr int kSamplesPerSpan = 6;
constexpr float kPi = 3.14159265f;

// (radius, height) from the outer foot edge, up the outside, over the lip and down the inside of
// the neck to the edge of the inner floor. The height runs from 0 to 1 exactly, so that the
// scene's scale brings the urn's height to the chick's radius.
const glm::vec2 kProfile[] = {
    {0.200f, 0.000f}, {0.212f, 0.018f}, {0.205f, 0.045f}, {0.150f, 0.075f}, {0.118f, 0.110f},
    {0.150f, 0.170f}, {0.260f, 0.280f}, {0.330f, 0.400f}, {0.335f, 0.480f}, {0.300f, 0.600f},
    {0.220f, 0.700f}, {0.140f, 0.780f}, {0.118f, 0.850f}, {0.135f, 0.920f}, {0.175f, 0.965f},
    {0.200f, 0.985f}, {0.196f, 1.000f}, {0.175f, 0.998f}, {0.150f, 0.975f}, {0.118f, 0.930f},
    {0.100f, 0.860f}, {0.110f, 0.780f}, {0.080f, 0.730f}};
constexpr int kProfileCount = int(sizeof kProfile / sizeof kProfile[0]);

// Centripetal Catmull-Rom would be smoother on uneven spans; the control points are even enough
// for the uniform form.
glm::vec2 catmullRom(const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& p2,
                     const glm::vec2& p3, float t) {
  const float t2 = t * t, t3 = t2 * t;
  return 0.5f * ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                 (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

std::vector<glm::vec2> smoothProfile() {
  std::vector<glm::vec2> out;
  for (int i = 0; i + 1 < kProfileCount; ++i) {
    const glm::vec2& p0 = kProfile[i > 0 ? i - 1 : 0];
    const glm::vec2& p3 = kProfile[i + 2 < kProfileCount ? i + 2 : kProfileCount - 1];
    for (int s = 0; s < kSamplesPerSpan; ++s) {
      out.push_back(catmullRom(p0, kProfile[i], kProfile[i + 1], p3, float(s) / kSamplesPerSpan));
    }
  }
  out.push_back(kProfile[kProfileCount - 1]);
  // The lip's top must stay the highest point, whatever the spline overshoots.
  for (glm::vec2& p : out) p.y = std::fmin(std::fmax(p.y, 0.0f), 1.0f);
  return out;
}

// Revolves one open polyline of (radius, height) into `mesh`. Points on the axis become one
// shared pole vertex. Triangles face outwards when the polyline climbs the outside.
void revolve(const std::vector<glm::vec2>& line, kit::TriMesh& mesh) {
  std::vector<std::vector<std::uint32_t>> rings;
  for (const glm::vec2& p : line) {
    std::vector<std::uint32_t> ring;
    const int count = p.x == 0.0f ? 1 : kSegments;
    for (int j = 0; j < count; ++j) {
      const float a = 2.0f * kPi * float(j) / kSegments;
      ring.push_back(std::uint32_t(mesh.positions.size()));
      mesh.positions.push_back(glm::vec3(p.x * std::cos(a), p.y, p.x * std::sin(a)));
    }
    rings.push_back(ring);
  }
  for (std::size_t i = 0; i + 1 < rings.size(); ++i) {
    const auto& lo = rings[i];
    const auto& hi = rings[i + 1];
    for (int j = 0; j < kSegments; ++j) {
      const int jn = (j + 1) % kSegments;
      const std::uint32_t a = lo[j % lo.size()], b = lo[jn % lo.size()];
      const std::uint32_t c = hi[j % hi.size()], d = hi[jn % hi.size()];
      if (lo.size() > 1) mesh.indices.insert(mesh.indices.end(), {a, c, b});
      if (hi.size() > 1) mesh.indices.insert(mesh.indices.end(), {b, c, d});
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-urn OUTPUT_FOLDER\n");
    return 2;
  }
  if (!dropDerivedAssets(argv[1], {"urn.mesh"}, "make-urn")) return 1;
  kit::TriMesh mesh;
  // Three pieces with their own vertices, so that the foot's base and the inner floor keep
  // their edges when the scene recalculates the normals.
  revolve({{0.0f, 0.0f}, {0.1f, 0.0f}, {kProfile[0].x, 0.0f}}, mesh);
  revolve(smoothProfile(), mesh);
  const glm::vec2 floorEdge = kProfile[kProfileCount - 1];
  revolve({floorEdge, {floorEdge.x * 0.5f, floorEdge.y}, {0.0f, floorEdge.y}}, mesh);
  mesh.normals.clear();
  const std::filesystem::path path = std::filesystem::path(argv[1]) / "urn.obj";
  if (!writeObj(path, mesh)) {
    std::fprintf(stderr, "make-urn: could not write %s\n", path.c_str());
    return 1;
  }
  std::printf("urn.obj: %zu vertices, %zu triangles\n", mesh.positions.size(),
              mesh.indices.size() / 3);
  return 0;
}
