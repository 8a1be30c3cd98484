// The logo's letters as boxes and ring sectors in glyph units (x-height 1), extruded, then
// greebled by rejection sampling from a fixed seed. Relies on glm and the kit's triangle mesh.
#include "logo_model.h"

#include <cmath>
#include <vector>

#include "kit/rand.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kScale = 21.0f;    // glyph units to model units
constexpr float kDepth = 0.34f;    // extrusion, glyph units
constexpr float kStroke = 0.24f;   // stroke width
constexpr float kAdvance = 1.22f;  // letter spacing
constexpr int kArcSegments = 40;   // per full turn

struct Stroke {
  bool arc;
  glm::vec2 lo, hi;    // box
  glm::vec2 centre;    // arc
  float inner, outer;  // arc radii
  float from, to;      // arc angles, radians
};

Stroke box(float x0, float y0, float x1, float y1) {
  return {false, {x0, y0}, {x1, y1}, {}, 0, 0, 0, 0};
}

Stroke ring(glm::vec2 c, float from, float to) {
  return {true, {}, {}, c, 0.5f - kStroke, 0.5f, from, to};
}

std::vector<Stroke> letters() {
  std::vector<Stroke> s;
  const float r = 1.0f - kStroke;
  float x = 0.0f;
  // q: a bowl and a descending stem on the right.
  s.push_back(ring({x + 0.5f, 0.5f}, 0.0f, 2.0f * kPi));
  s.push_back(box(x + r, -0.45f, x + 1.0f, 1.0f));
  x += kAdvance;
  // u: two stems joined by the lower half of a ring; the right one reaches the baseline.
  s.push_back(box(x, 0.5f, x + kStroke, 1.0f));
  s.push_back(box(x + r, 0.0f, x + 1.0f, 1.0f));
  s.push_back(ring({x + 0.5f, 0.5f}, kPi, 2.0f * kPi));
  x += kAdvance;
  // o
  s.push_back(ring({x + 0.5f, 0.5f}, 0.0f, 2.0f * kPi));
  x += kAdvance;
  // n: the u turned over; the left stem reaches the x-height.
  s.push_back(box(x, 0.0f, x + kStroke, 1.0f));
  s.push_back(box(x + r, 0.0f, x + 1.0f, 0.5f));
  s.push_back(ring({x + 0.5f, 0.5f}, 0.0f, kPi));
  return s;
}

bool inside(const Stroke& s, glm::vec2 p) {
  if (!s.arc) return p.x >= s.lo.x && p.x <= s.hi.x && p.y >= s.lo.y && p.y <= s.hi.y;
  const glm::vec2 d = p - s.centre;
  const float r = glm::length(d);
  if (r < s.inner || r > s.outer) return false;
  float a = std::atan2(d.y, d.x);
  if (a < 0.0f) a += 2.0f * kPi;
  return (a >= s.from && a <= s.to) || (s.to >= 2.0f * kPi - 1e-4f && a <= s.to - 2.0f * kPi);
}

bool insideWord(const std::vector<Stroke>& word, glm::vec2 p) {
  for (const Stroke& s : word) {
    if (inside(s, p)) return true;
  }
  return false;
}

class Builder {
 public:
  explicit Builder(kit::TriMesh& mesh) : mesh_(mesh) {}

  // A flat quad with vertices of its own, turned to face `outward`.
  void quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, const glm::vec3& outward) {
    glm::vec3 n = glm::cross(b - a, d - a);
    if (glm::dot(n, outward) < 0.0f) {
      std::swap(b, d);
      n = -n;
    }
    const float len = glm::length(n);
    if (len <= 0.0f) return;
    n /= len;
    const std::uint32_t base = std::uint32_t(mesh_.positions.size());
    for (const glm::vec3& p : {a, b, c, d}) {
      mesh_.positions.push_back(p * kScale);
      mesh_.normals.push_back(n);
    }
    mesh_.indices.insert(mesh_.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }

  // A box spanned by three perpendicular half axes about its centre; `skip` leaves out the face
  // whose outward direction is -axes[2] (where a greeble sits on its base).
  void orientedBox(const glm::vec3& c, const glm::vec3 axes[3], bool skipBase) {
    for (int k = 0; k < 3; ++k) {
      const glm::vec3 a = axes[k], u = axes[(k + 1) % 3], v = axes[(k + 2) % 3];
      for (float side : {-1.0f, 1.0f}) {
        if (skipBase && k == 2 && side < 0.0f) continue;
        const glm::vec3 f = c + side * a;
        quad(f - u - v, f + u - v, f + u + v, f - u + v, side * a);
      }
    }
  }

  void stroke(const Stroke& s) {
    const float z0 = -0.5f * kDepth, z1 = 0.5f * kDepth;
    if (!s.arc) {
      const glm::vec3 c(0.5f * (s.lo + s.hi), 0.0f);
      const glm::vec3 axes[3] = {{0.5f * (s.hi.x - s.lo.x), 0, 0},
                                 {0, 0.5f * (s.hi.y - s.lo.y), 0},
                                 {0, 0, 0.5f * kDepth}};
      orientedBox(c, axes, false);
      return;
    }
    const int n = std::max(2, int(std::ceil(kArcSegments * (s.to - s.from) / (2.0f * kPi))));
    const auto at = [&](float a, float r, float z) {
      return glm::vec3(s.centre + r * glm::vec2(std::cos(a), std::sin(a)), z);
    };
    for (int i = 0; i < n; ++i) {
      const float a0 = s.from + (s.to - s.from) * i / n,
                  a1 = s.from + (s.to - s.from) * (i + 1) / n;
      const glm::vec3 mid = at(0.5f * (a0 + a1), 1.0f, 0.0f) - glm::vec3(s.centre, 0.0f);
      quad(at(a0, s.inner, z1), at(a1, s.inner, z1), at(a1, s.outer, z1), at(a0, s.outer, z1),
           {0, 0, 1});
      quad(at(a0, s.inner, z0), at(a1, s.inner, z0), at(a1, s.outer, z0), at(a0, s.outer, z0),
           {0, 0, -1});
      quad(at(a0, s.outer, z0), at(a1, s.outer, z0), at(a1, s.outer, z1), at(a0, s.outer, z1), mid);
      quad(at(a0, s.inner, z0), at(a1, s.inner, z0), at(a1, s.inner, z1), at(a0, s.inner, z1),
           -mid);
    }
    if (s.to - s.from < 2.0f * kPi - 1e-4f) {
      for (float a : {s.from, s.to}) {
        const glm::vec3 out = a == s.from ? glm::vec3(std::sin(a), -std::cos(a), 0.0f)
                                          : glm::vec3(-std::sin(a), std::cos(a), 0.0f);
        quad(at(a, s.inner, z0), at(a, s.outer, z0), at(a, s.outer, z1), at(a, s.inner, z1), out);
      }
    }
  }

 private:
  kit::TriMesh& mesh_;
};

// Panels and studs on the front and back faces: rectangles that lie wholly on the letters,
// some with a smaller block stacked on top.
void greebleFaces(Builder& build, const std::vector<Stroke>& word, kit::Rand& rng) {
  const auto ux = [&] { return rng.nextFloat(-0.05f, 3 * kAdvance + 1.05f); };
  const auto uy = [&] { return rng.nextFloat(-0.5f, 1.05f); };
  const auto size = [&] { return rng.nextFloat(0.03f, 0.13f); };
  const auto height = [&] { return rng.nextFloat(0.012f, 0.05f); };
  for (float side : {1.0f, -1.0f}) {
    int placed = 0;
    for (int attempt = 0; attempt < 20000 && placed < 700; ++attempt) {
      // One draw per statement: the order of a call's arguments is not fixed.
      const float cx = ux();
      const float cy = uy();
      const float hx = size();
      const float hy = size() * 0.7f;
      const glm::vec2 c(cx, cy), h(hx, hy);
      const float lift = height();
      bool fits = true;
      for (glm::vec2 k : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1),
                          glm::vec2(0, 0)}) {
        fits = fits && insideWord(word, c + k * h);
      }
      if (!fits) continue;
      ++placed;
      const float base = side * 0.5f * kDepth;
      const glm::vec3 axes[3] = {{h.x, 0, 0}, {0, h.y, 0}, {0, 0, side * 0.5f * lift}};
      build.orientedBox(glm::vec3(c, base + side * 0.5f * lift), axes, true);
      if (rng.nextFloat() < 0.3f) {
        const float top = height() * 0.6f;
        const glm::vec3 small[3] = {
            {0.5f * h.x, 0, 0}, {0, 0.5f * h.y, 0}, {0, 0, side * 0.5f * top}};
        build.orientedBox(glm::vec3(c, base + side * (lift + 0.5f * top)), small, true);
      }
    }
  }
}

// Ribs and blocks on the outer walls of the rings, standing out radially.
void greebleRings(Builder& build, const std::vector<Stroke>& word, kit::Rand& rng) {
  const auto unit = [&] { return rng.nextFloat(); };
  for (const Stroke& s : word) {
    if (!s.arc) continue;
    const int count = int(60 * (s.to - s.from) / (2.0f * kPi));
    for (int i = 0; i < count; ++i) {
      const float a = s.from + (s.to - s.from) * unit();
      const glm::vec3 radial(std::cos(a), std::sin(a), 0.0f),
          tangent(-std::sin(a), std::cos(a), 0.0f);
      const float lift = 0.015f + 0.035f * unit();
      const float along = 0.02f + 0.05f * unit();
      const float across = (0.05f + 0.4f * unit()) * 0.5f * kDepth;
      const float z = (unit() - 0.5f) * (kDepth - 2.0f * across);
      // The stub sinks a little into the wall so that the curve leaves no gap under it.
      const glm::vec3 c = glm::vec3(s.centre, z) + radial * (s.outer + 0.5f * lift - 0.004f);
      const glm::vec3 axes[3] = {tangent * along, glm::vec3(0, 0, across), radial * (0.5f * lift)};
      if (insideWord(word, glm::vec2(c) + glm::vec2(radial) * (0.5f * lift + 0.02f))) continue;
      build.orientedBox(c, axes, true);
    }
  }
}

}  // namespace

kit::TriMesh buildLogo() {
  kit::TriMesh mesh;
  Builder build(mesh);
  const std::vector<Stroke> word = letters();
  for (const Stroke& s : word) build.stroke(s);
  kit::Rand rng(20061);
  greebleFaces(build, word, rng);
  greebleRings(build, word, rng);
  return mesh;
}
