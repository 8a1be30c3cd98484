// The first room's shapes: boxes, bevelled slabs and prisms placed by fixed rules, so that the
// same source always gives the same room. Relies on chart.h.
#include "room1_model.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kHalfX = 1800.0f;  // the hall's x extent
constexpr float kHalfZ = 2200.0f;  // its z extent
constexpr float kHeight = 1100.0f;
constexpr float kBaySpacing = 440.0f;  // pilasters and ceiling beams

// Texels per unit before packing scales them: the occlusion of walls changes slowly, that of the
// benches quickly. The floor, the stage and the fittings are drawn by shaders that never sample
// the image, so they take just enough room for their coordinates to be valid.
constexpr float kWallDensity = 1.0f;
constexpr float kDetailDensity = 1.6f;
constexpr float kBenchDensity = 3.0f;
constexpr float kSpotDensity = 2.0f;
constexpr float kUnsampledDensity = 0.05f;

void append(ChartMesh& into, ChartMesh&& part) {
  for (Chart& chart : part.charts) into.charts.push_back(std::move(chart));
}

void appendTransformed(ChartMesh& into, ChartMesh part, const glm::mat4& matrix) {
  transformCharts(part, matrix);
  append(into, std::move(part));
}

// A quad or triangle turned so that its front faces `outward`.
void addFacingQuad(ChartMesh& mesh, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
                   const glm::vec3& d, const glm::vec3& outward, float density) {
  if (glm::dot(glm::cross(b - a, d - a), outward) >= 0.0f) {
    addQuad(mesh, a, b, c, d, density);
  } else {
    addQuad(mesh, a, d, c, b, density);
  }
}

void addFacingTriangle(ChartMesh& mesh, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
                       const glm::vec3& outward, float density) {
  if (glm::dot(glm::cross(b - a, c - a), outward) >= 0.0f) {
    addTriangle(mesh, a, b, c, density);
  } else {
    addTriangle(mesh, a, c, b, density);
  }
}

// A box from lo to hi with every edge cut by a 45 degree bevel of width `bevel`: six faces,
// twelve bevel strips and eight corner triangles, which catch the environment's highlights.
void addBevelBox(ChartMesh& mesh, const glm::vec3& lo, const glm::vec3& hi, float bevel,
                 float density) {
  const glm::vec3 c = (lo + hi) * 0.5f, h = (hi - lo) * 0.5f;
  // The point of corner s that lies on the face across `axis`.
  const auto point = [&](const glm::vec3& s, int axis) {
    glm::vec3 p = c + s * (h - bevel);
    p[axis] = c[axis] + s[axis] * h[axis];
    return p;
  };
  for (int axis = 0; axis < 3; ++axis) {
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    for (float side : {-1.0f, 1.0f}) {
      glm::vec3 s[4];
      const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
      for (int k = 0; k < 4; ++k) {
        s[k][axis] = side;
        s[k][u] = su[k];
        s[k][v] = sv[k];
      }
      glm::vec3 n(0.0f);
      n[axis] = side;
      addFacingQuad(mesh, point(s[0], axis), point(s[1], axis), point(s[2], axis),
                    point(s[3], axis), n, density);
    }
  }
  // Edge strips: the edge along `axis` between the faces across the two other axes.
  for (int axis = 0; axis < 3; ++axis) {
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    for (float su : {-1.0f, 1.0f}) {
      for (float sv : {-1.0f, 1.0f}) {
        glm::vec3 s0(0.0f), s1(0.0f), n(0.0f);
        s0[axis] = -1.0f;
        s1[axis] = 1.0f;
        s0[u] = s1[u] = n[u] = su;
        s0[v] = s1[v] = n[v] = sv;
        addFacingQuad(mesh, point(s0, u), point(s1, u), point(s1, v), point(s0, v), n, density);
      }
    }
  }
  for (float sx : {-1.0f, 1.0f}) {
    for (float sy : {-1.0f, 1.0f}) {
      for (float sz : {-1.0f, 1.0f}) {
        const glm::vec3 s(sx, sy, sz);
        addFacingTriangle(mesh, point(s, 0), point(s, 1), point(s, 2), s, density);
      }
    }
  }
}

// A cap of an n-sided prism as one chart, a fan around its centre.
void addPolygonCap(ChartMesh& mesh, int sides, float radius, float y, float facing, float density) {
  Chart chart;
  chart.density = density;
  chart.positions.push_back(glm::vec3(0.0f, y, 0.0f));
  chart.flat.push_back(glm::vec2(0.0f));
  for (int i = 0; i < sides; ++i) {
    const float a = 2.0f * kPi * i / sides;
    const glm::vec2 p(radius * std::cos(a), radius * std::sin(a));
    chart.positions.push_back(glm::vec3(p.x, y, p.y));
    chart.flat.push_back(p);
  }
  chart.normals.assign(chart.positions.size(), glm::vec3(0.0f, facing, 0.0f));
  for (int i = 0; i < sides; ++i) {
    const std::uint32_t a = 1 + i, b = 1 + (i + 1) % sides;
    // Seen from +y the ring runs clockwise, so the up-facing cap takes (0, b, a).
    if (facing > 0.0f) {
      chart.indices.insert(chart.indices.end(), {0, b, a});
    } else {
      chart.indices.insert(chart.indices.end(), {0, a, b});
    }
  }
  mesh.charts.push_back(std::move(chart));
}

// An upright n-sided prism about the y axis from y0 to y1, with both caps.
ChartMesh prism(int sides, float radius, float y0, float y1, float density) {
  ChartMesh mesh;
  for (int i = 0; i < sides; ++i) {
    const float a0 = 2.0f * kPi * i / sides, a1 = 2.0f * kPi * (i + 1) / sides;
    const glm::vec3 p0(radius * std::cos(a0), 0.0f, radius * std::sin(a0));
    const glm::vec3 p1(radius * std::cos(a1), 0.0f, radius * std::sin(a1));
    const glm::vec3 out = glm::normalize(p0 + p1);
    addFacingQuad(mesh, p0 + glm::vec3(0, y0, 0), p1 + glm::vec3(0, y0, 0),
                  p1 + glm::vec3(0, y1, 0), p0 + glm::vec3(0, y1, 0), out, density);
  }
  addPolygonCap(mesh, sides, radius, y1, 1.0f, density);
  addPolygonCap(mesh, sides, radius, y0, -1.0f, density);
  return mesh;
}

// Bench rows stand on both sides of the stage in z, three benches to a row, facing the stage.
constexpr int kRows = 9;
constexpr float kFirstRow = 1050.0f;
constexpr float kRowSpacing = 110.0f;
constexpr float kBenchLength = 800.0f;
constexpr float kBenchCentres[3] = {-950.0f, 0.0f, 950.0f};
constexpr float kSeatTop = 45.0f;
constexpr float kSeatDepth = 42.0f;

// The bench whose seat centre lies at (x, z), its back towards +z before `facing` mirrors it.
template <typename Fn>
void forEachBench(Fn&& fn) {
  for (float facing : {1.0f, -1.0f}) {
    for (int row = 0; row < kRows; ++row) {
      for (float x : kBenchCentres) fn(x, facing * (kFirstRow + row * kRowSpacing), facing);
    }
  }
}

glm::mat4 benchFrame(float x, float z, float facing) {
  return glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(x, 0.0f, z)),
                    glm::vec3(1.0f, 1.0f, facing));
}

}  // namespace

ChartMesh buildRoomBenchLegs() {
  ChartMesh legs;
  forEachBench([&](float x, float z, float facing) {
    ChartMesh bench;
    for (float dx : {-0.46f * kBenchLength, 0.0f, 0.46f * kBenchLength}) {
      // A side plate under the seat and a post that carries the backrest.
      addBox(bench, glm::vec3(dx - 3.0f, 0.0f, -17.0f),
             glm::vec3(dx + 3.0f, kSeatTop - 7.0f, 17.0f), kBoxAll & ~kBoxBottom & ~kBoxTop,
             kBenchDensity);
      addBox(bench, glm::vec3(dx - 3.0f, 0.0f, 17.0f), glm::vec3(dx + 3.0f, 84.0f, 23.0f),
             kBoxAll & ~kBoxBottom, kBenchDensity);
    }
    // A foot rail along the bench.
    addBox(bench, glm::vec3(-0.46f * kBenchLength, 8.0f, -2.0f),
           glm::vec3(0.46f * kBenchLength, 14.0f, 2.0f), kBoxAll & ~kBoxLeft & ~kBoxRight,
           kBenchDensity);
    appendTransformed(legs, std::move(bench), benchFrame(x, z, facing));
  });
  return legs;
}

ChartMesh buildRoomBenchSeating() {
  ChartMesh seating;
  forEachBench([&](float x, float z, float facing) {
    ChartMesh bench;
    const float half = 0.5f * kBenchLength;
    addBevelBox(bench, glm::vec3(-half, kSeatTop - 7.0f, -0.5f * kSeatDepth),
                glm::vec3(half, kSeatTop, 0.5f * kSeatDepth), 2.0f, kBenchDensity);
    // The backrest leans back a little, hung on the posts.
    ChartMesh back;
    addBevelBox(back, glm::vec3(-half, 0.0f, -2.5f), glm::vec3(half, 34.0f, 2.5f), 1.5f,
                kBenchDensity);
    glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, kSeatTop + 8.0f, 14.0f));
    m = glm::rotate(m, 0.2f, glm::vec3(-1.0f, 0.0f, 0.0f));
    appendTransformed(bench, std::move(back), m);
    appendTransformed(seating, std::move(bench), benchFrame(x, z, facing));
  });
  return seating;
}

ChartMesh buildRoomFloors() {
  ChartMesh floor;
  addQuad(floor, glm::vec3(-kHalfX, 0.0f, kHalfZ), glm::vec3(kHalfX, 0.0f, kHalfZ),
          glm::vec3(kHalfX, 0.0f, -kHalfZ), glm::vec3(-kHalfX, 0.0f, -kHalfZ), kUnsampledDensity);
  return floor;
}

ChartMesh buildRoomLights() {
  ChartMesh lights;
  constexpr float kDrop = 950.0f;  // underside of the fittings
  for (float x : {-1200.0f, 0.0f, 1200.0f}) {
    for (float z : {-1600.0f, -800.0f, 0.0f, 800.0f, 1600.0f}) {
      if (x == 0.0f && std::fabs(z) < kStageHalf + 1.0f) continue;  // the spots light the stage
      ChartMesh fitting;
      addBevelBox(fitting, glm::vec3(-110.0f, kDrop, -110.0f),
                  glm::vec3(110.0f, kDrop + 24.0f, 110.0f), 4.0f, kUnsampledDensity);
      addBox(fitting, glm::vec3(-3.0f, kDrop + 24.0f, -3.0f), glm::vec3(3.0f, kHeight, 3.0f),
             kBoxLeft | kBoxRight | kBoxFront | kBoxBack, kUnsampledDensity);
      appendTransformed(lights, std::move(fitting),
                        glm::translate(glm::mat4(1.0f), glm::vec3(x, 0.0f, z)));
    }
  }
  return lights;
}

ChartMesh buildRoom1Lights() {
  ChartMesh spots;
  constexpr int kSpots = 12;
  constexpr float kRing = 900.0f;
  constexpr float kHang = 820.0f;  // centre of a can
  for (int i = 0; i < kSpots; ++i) {
    const float a = 2.0f * kPi * (i + 0.5f) / kSpots;
    const glm::vec3 at(kRing * std::cos(a), kHang, kRing * std::sin(a));
    // The can hangs lens down, tilted a quarter turn's share towards the stage's middle.
    ChartMesh can = prism(10, 24.0f, -32.0f, 32.0f, kSpotDensity);
    append(can, prism(10, 27.0f, -36.0f, -30.0f, kSpotDensity));  // the lens ring
    const glm::vec3 tangent(-std::sin(a), 0.0f, std::cos(a));
    glm::mat4 m = glm::translate(glm::mat4(1.0f), at);
    m = glm::rotate(m, -0.45f, tangent);
    appendTransformed(spots, std::move(can), m);
    ChartMesh rod;
    addBox(rod, glm::vec3(-3.0f, 0.0f, -3.0f), glm::vec3(3.0f, kHeight - kHang, 3.0f),
           kBoxLeft | kBoxRight | kBoxFront | kBoxBack, kSpotDensity);
    appendTransformed(spots, std::move(rod), glm::translate(glm::mat4(1.0f), at));
  }
  return spots;
}

ChartMesh buildRoomStageTop() {
  ChartMesh stage;
  addBevelBox(stage, glm::vec3(-kStageHalf, -10.0f, -kStageHalf),
              glm::vec3(kStageHalf, kStageHeight, kStageHalf), 14.0f, kUnsampledDensity);
  return stage;
}

ChartMesh buildRoomWalls() {
  ChartMesh walls;
  addBox(walls, glm::vec3(-kHalfX, 0.0f, -kHalfZ), glm::vec3(kHalfX, kHeight, kHalfZ),
         kBoxAll & ~kBoxBottom, kWallDensity, true);

  // Pilasters, raised panels between them, a skirting and a cornice along every wall. Each wall
  // is modelled as the one at z = -kHalfZ (or x = -kHalfX) and turned into place.
  struct Wall {
    float half;   // half its length
    float depth;  // distance from the centre
    float angle;  // turn about y that carries the -z wall there
  };
  const Wall sides[4] = {{kHalfX, kHalfZ, 0.0f},
                         {kHalfX, kHalfZ, kPi},
                         {kHalfZ, kHalfX, 0.5f * kPi},
                         {kHalfZ, kHalfX, -0.5f * kPi}};
  for (const Wall& wall : sides) {
    ChartMesh w;
    const float face = -wall.depth;
    const int bays = int(std::round(2.0f * wall.half / kBaySpacing));
    const float bay = 2.0f * wall.half / bays;
    for (int i = 0; i <= bays; ++i) {
      const float x = -wall.half + i * bay;
      addBox(w, glm::vec3(x - 35.0f, 0.0f, face), glm::vec3(x + 35.0f, kHeight, face + 40.0f),
             kBoxFront | kBoxLeft | kBoxRight, kDetailDensity);
    }
    for (int i = 0; i < bays; ++i) {
      const float x0 = -wall.half + i * bay + 75.0f, x1 = -wall.half + (i + 1) * bay - 75.0f;
      addBox(w, glm::vec3(x0, 160.0f, face), glm::vec3(x1, 820.0f, face + 6.0f),
             kBoxAll & ~kBoxBack, kDetailDensity);
    }
    addBox(w, glm::vec3(-wall.half, 0.0f, face), glm::vec3(wall.half, 30.0f, face + 48.0f),
           kBoxFront | kBoxTop, kDetailDensity);
    addBox(w, glm::vec3(-wall.half, kHeight - 60.0f, face),
           glm::vec3(wall.half, kHeight, face + 55.0f), kBoxFront | kBoxBottom, kDetailDensity);
    appendTransformed(walls, std::move(w),
                      glm::rotate(glm::mat4(1.0f), wall.angle, glm::vec3(0.0f, 1.0f, 0.0f)));
  }

  // Ceiling beams across the hall in both directions make coffers.
  constexpr float kBeamDepth = 70.0f;
  const unsigned beamFaces = kBoxBottom | kBoxLeft | kBoxRight | kBoxFront | kBoxBack;
  for (float z = -kHalfZ + kBaySpacing; z < kHalfZ - 1.0f; z += kBaySpacing) {
    addBox(walls, glm::vec3(-kHalfX, kHeight - kBeamDepth, z - 25.0f),
           glm::vec3(kHalfX, kHeight, z + 25.0f), beamFaces, kDetailDensity);
  }
  for (float x = -kHalfX + 450.0f; x < kHalfX - 1.0f; x += 450.0f) {
    addBox(walls, glm::vec3(x - 25.0f, kHeight - kBeamDepth + 10.0f, -kHalfZ),
           glm::vec3(x + 25.0f, kHeight, kHalfZ), beamFaces, kDetailDensity);
  }
  return walls;
}
