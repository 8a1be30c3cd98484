// The second room's shapes: boxes for walls, pilasters, beams and cabinets, holed baffles and
// revolved drivers for the speakers, an exploded icosphere of slabs for the sculpture.
// Relies on chart.h; every random choice comes from a fixed seed.
#include "room2_model.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <random>

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kHalfLength = 900.0f;  // the room's x extent
constexpr float kHalfWidth = 250.0f;   // its z extent
constexpr float kHeight = 400.0f;      // ceiling
constexpr float kTroughHalfLength = 840.0f;
constexpr float kTroughHalfWidth = 90.0f;
constexpr float kTroughDepth = 40.0f;
constexpr float kBaySpacing = 180.0f;  // pilasters and beams

constexpr float kRoomDensity = 1.0f;
constexpr float kDetailDensity = 1.2f;
constexpr float kSpeakerDensity = 3.0f;
constexpr float kDriverDensity = 4.0f;
constexpr float kSculptureDensity = 3.0f;

// A flat plate in the plane z = face with a round hole: rings between the circle and the
// rectangle's border, each side of the rectangle split evenly so that its corners are vertices.
void addHoledPlate(ChartMesh& mesh, glm::vec2 centre, glm::vec2 half, float radius, float face,
                   int perSide, float density) {
  std::vector<glm::vec2> border;
  const glm::vec2 corners[4] = {
      {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}, {-half.x, -half.y}};
  for (int side = 0; side < 4; ++side) {
    const glm::vec2 a = corners[side], b = corners[(side + 1) % 4];
    for (int i = 0; i < perSide; ++i) border.push_back(a + (b - a) * (float(i) / perSide));
  }
  Chart chart;
  chart.density = density;
  const int n = int(border.size());
  for (int i = 0; i < n; ++i) {
    const glm::vec2 outer = border[i];
    const glm::vec2 inner = glm::normalize(outer) * radius;
    for (const glm::vec2& p : {inner, outer}) {
      chart.positions.push_back(glm::vec3(centre + p, face));
      chart.normals.push_back(glm::vec3(0, 0, 1));
      chart.flat.push_back(centre + p);
    }
  }
  for (int i = 0; i < n; ++i) {
    const std::uint32_t a = 2 * i, b = 2 * ((i + 1) % n);
    chart.indices.insert(chart.indices.end(), {a, a + 1, b + 1, a, b + 1, b});
  }
  mesh.charts.push_back(std::move(chart));
}

// A loudspeaker driver closing a hole of radius `hole` in the baffle at z = face: flange, roll,
// cone and dust cap revolved about the axis through centre along z.
void addDriver(ChartMesh& mesh, glm::vec2 centre, float hole, float face) {
  std::vector<glm::vec2> profile;  // (radius, depth in front of the baffle)
  const float h = hole;
  for (const glm::vec2& p : {glm::vec2(h, 0), glm::vec2(h, 1.6f), glm::vec2(0.97f * h, 2.2f),
                             glm::vec2(0.93f * h, 1.6f), glm::vec2(0.92f * h, 0)}) {
    profile.push_back(p);
  }
  for (int i = 1; i <= 8; ++i) {  // the roll, bulging forward
    const float a = kPi * i / 8;
    profile.push_back(glm::vec2(0.85f * h + 0.07f * h * std::cos(a), 0.07f * h * std::sin(a)));
  }
  for (int i = 1; i <= 8; ++i) {  // the cone, curving in like a horn
    const float s = float(i) / 8;
    profile.push_back(
        glm::vec2(0.78f * h + (0.3f - 0.78f) * h * s, -0.32f * h * std::pow(s, 0.8f)));
  }
  for (int i = 1; i <= 6; ++i) {  // the dust cap
    const float a = 0.5f * kPi * i / 6;
    profile.push_back(glm::vec2(0.3f * h * std::cos(a), -0.32f * h + 0.14f * h * std::sin(a)));
  }
  std::vector<float> along(profile.size(), 0.0f);
  for (std::size_t i = 1; i < profile.size(); ++i) {
    along[i] = along[i - 1] + glm::length(profile[i] - profile[i - 1]);
  }
  const float total = along.back();
  const auto surface = [&](float u, float v) {
    const float d = v * total;
    std::size_t i = 1;
    while (i + 1 < profile.size() && along[i] < d) ++i;
    const float f = (d - along[i - 1]) / std::max(along[i] - along[i - 1], 1e-6f);
    const glm::vec2 p = glm::mix(profile[i - 1], profile[i], glm::clamp(f, 0.0f, 1.0f));
    const float a = 2.0f * kPi * u;
    return glm::vec3(centre.x + p.x * std::cos(a), centre.y + p.x * std::sin(a), face + p.y);
  };
  addPatch(mesh, 48, int(profile.size()) - 1, surface, 2.0f * kPi * 0.6f * h, total,
           kDriverDensity);
}

}  // namespace

ChartMesh buildRoom2Walls() {
  ChartMesh mesh;
  const glm::vec3 lo(-kHalfLength, 0.0f, -kHalfWidth), hi(kHalfLength, kHeight, kHalfWidth);
  // The shell seen from inside: floor and four walls (the ceiling is its own mesh).
  addBox(mesh, lo, hi, kBoxAll & ~kBoxTop, kRoomDensity, true);
  for (int k = 0; k < 10; ++k) {
    const float x = -810.0f + kBaySpacing * k;
    addBox(mesh, {x - 14, 0, -kHalfWidth}, {x + 14, kHeight, -kHalfWidth + 12},
           kBoxFront | kBoxLeft | kBoxRight, kDetailDensity);
    addBox(mesh, {x - 14, 0, kHalfWidth - 12}, {x + 14, kHeight, kHalfWidth},
           kBoxBack | kBoxLeft | kBoxRight, kDetailDensity);
  }
  // Cornices under the ceiling and skirtings on the floor along the long walls.
  for (float z : {-kHalfWidth, kHalfWidth - 6}) {
    const unsigned face = z < 0 ? kBoxFront : kBoxBack;
    addBox(mesh, {-kHalfLength, kHeight - 14, z}, {kHalfLength, kHeight, z + 6}, face | kBoxBottom,
           kDetailDensity);
    addBox(mesh, {-kHalfLength, 0, z}, {kHalfLength, 10, z + 6}, face | kBoxTop, kDetailDensity);
  }
  // The low plinth the bars stand on, along the middle of the floor.
  addBox(mesh, {-860, 0, -36}, {860, 8, 36}, kBoxAll & ~kBoxBottom, kDetailDensity);
  return mesh;
}

ChartMesh buildRoom2Ceiling() {
  ChartMesh mesh;
  const float y = kHeight, tx = kTroughHalfLength, tz = kTroughHalfWidth;
  const float x = kHalfLength, z = kHalfWidth;
  // The ceiling around the light trough, facing down.
  const auto down = [&](float x0, float z0, float x1, float z1) {
    addQuad(mesh, {x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}, kRoomDensity);
  };
  down(-x, tz, x, z);
  down(-x, -z, x, -tz);
  down(-x, -tz, -tx, tz);
  down(tx, -tz, x, tz);
  // The trough's sides, and the light panel at its top seen from below (tagged as the emitter).
  addBox(mesh, {-tx, y, -tz}, {tx, y + kTroughDepth, tz}, kBoxAll & ~kBoxBottom & ~kBoxTop,
         kRoomDensity, true);
  const std::size_t panel = mesh.charts.size();
  addBox(mesh, {-tx, y, -tz}, {tx, y + kTroughDepth, tz}, kBoxTop, kRoomDensity, true);
  tagCharts(mesh, panel, 1.0f);
  // Beams across the room, under the ceiling and the trough.
  for (int k = 0; k < 9; ++k) {
    const float bx = -720.0f + kBaySpacing * k;
    addBox(mesh, {bx - 8, y - 28, -z}, {bx + 8, y + kTroughDepth, z},
           kBoxBottom | kBoxLeft | kBoxRight, kDetailDensity);
  }
  return mesh;
}

ChartMesh buildRoom2Speaker(int side) {
  ChartMesh mesh;
  constexpr float kWidth = 64, kHeightCab = 180, kDepth = 60;
  const float face = kDepth / 2;
  addBox(mesh, {-kWidth / 2, 0, -face}, {kWidth / 2, kHeightCab, face},
         kBoxAll & ~kBoxBottom & ~kBoxFront, kSpeakerDensity);
  const float hw = kWidth / 2;
  // The baffle from the floor up: a strip, woofer, mid, tweeter, a strip.
  addQuad(mesh, {-hw, 0, face}, {hw, 0, face}, {hw, 12, face}, {-hw, 12, face}, kSpeakerDensity);
  struct Tile {
    float y0, y1, hole;
  };
  for (const Tile& t : {Tile{12, 76, 27}, Tile{76, 124, 17}, Tile{124, 160, 10}}) {
    const glm::vec2 centre(0.0f, 0.5f * (t.y0 + t.y1));
    addHoledPlate(mesh, centre, glm::vec2(hw, 0.5f * (t.y1 - t.y0)), t.hole, face, 12,
                  kSpeakerDensity);
    const std::size_t driver = mesh.charts.size();
    addDriver(mesh, centre, t.hole, face);
    tagCharts(mesh, driver, 0.5f);
  }
  addQuad(mesh, {-hw, 160, face}, {hw, 160, face}, {hw, kHeightCab, face}, {-hw, kHeightCab, face},
          kSpeakerDensity);
  // Stand it in the room, its face turned 14 degrees towards the middle.
  glm::mat4 place = glm::translate(glm::mat4(1.0f), glm::vec3(side * 330.0f, 0.0f, -175.0f));
  place = glm::rotate(place, glm::radians(-14.0f * side), glm::vec3(0, 1, 0));
  transformCharts(mesh, place);
  return mesh;
}

ChartMesh buildRoom2Triangles() {
  // An icosahedron split once: 80 faces, each a slab of its own pulled out from the centre.
  const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
  std::vector<glm::vec3> v = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0},
                              {0, -1, t}, {0, 1, t}, {0, -1, -t}, {0, 1, -t},
                              {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
  for (glm::vec3& p : v) p = glm::normalize(p);
  const int faces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                            {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                            {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                            {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  std::mt19937 random(2207u);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  ChartMesh mesh;
  const glm::vec3 centre(0.0f, 235.0f, -185.0f);
  constexpr float kRadius = 78.0f, kThickness = 3.0f;
  for (const auto& f : faces) {
    const glm::vec3 a = v[f[0]], b = v[f[1]], c = v[f[2]];
    const glm::vec3 ab = glm::normalize(a + b), bc = glm::normalize(b + c),
                    ca = glm::normalize(c + a);
    const glm::vec3 small[4][3] = {{a, ab, ca}, {ab, b, bc}, {ca, bc, c}, {ab, bc, ca}};
    for (const auto& s : small) {
      const glm::vec3 mid = (s[0] + s[1] + s[2]) / 3.0f;
      const glm::vec3 n = glm::normalize(mid);
      const float shrink = 0.72f + 0.12f * unit(random);
      const float lift = kRadius * (1.0f + 0.16f * unit(random));
      glm::vec3 outer[3], inner[3];
      for (int k = 0; k < 3; ++k) {
        const glm::vec3 p = (mid + (s[k] - mid) * shrink) * lift;
        outer[k] = centre + p;
        inner[k] = centre + p - n * kThickness;
      }
      addTriangle(mesh, outer[0], outer[1], outer[2], kSculptureDensity);
      addTriangle(mesh, inner[0], inner[2], inner[1], kSculptureDensity);
      for (int k = 0; k < 3; ++k) {
        const int j = (k + 1) % 3;
        addQuad(mesh, inner[k], inner[j], outer[j], outer[k], kSculptureDensity);
      }
    }
  }
  tagCharts(mesh, 0, 1.0f);
  return mesh;
}
