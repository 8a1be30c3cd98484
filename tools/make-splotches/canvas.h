// Vector drawing for the splotch sprites: distance-field shapes gathered in layers and inked onto
// a square RGB canvas with soft, slightly wobbling edges. Relies on glm only.
//
// Coordinates run from -1 to 1 across the canvas, y up. A layer keeps the signed distance to the
// union of its shapes (negative inside); painting it lays one ink over what is already there.
#pragma once

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <random>
#include <vector>

namespace splotch {

using glm::vec2;
using glm::vec3;

constexpr float kPi = 3.14159265358979f;

// The generator's own random numbers: MT19937 outputs scaled to [0, 1), the same on every run.
struct Rng {
  explicit Rng(std::uint32_t seed) : engine(seed) {}
  float u() { return float(double(engine()) / 4294967296.0); }
  float range(float lo, float hi) { return lo + (hi - lo) * u(); }
  float sym() { return u() * 2.0f - 1.0f; }
  // Roughly normal: the sum of three uniforms, unit spread.
  float gauss() { return (u() + u() + u() - 1.5f) * 2.0f; }
  std::mt19937 engine;
};

// Smooth value noise in [-1, 1] and its fractal sum.
float noise(vec2 p);
float fbm(vec2 p, int octaves);

vec2 rotate(vec2 v, float angle);
vec2 fromAngle(float angle);

struct Box {
  vec2 lo, hi;
};

struct Circle {
  vec2 c;
  float r;
  float dist(vec2 p) const { return glm::length(p - c) - r; }
  Box bounds() const { return {c - r, c + r}; }
};

struct Ellipse {
  vec2 c, radii;
  float angle;
  float dist(vec2 p) const;
  Box bounds() const;
};

// A segment whose radius runs from ra at a to rb at b.
struct Taper {
  vec2 a, b;
  float ra, rb;
  float dist(vec2 p) const;
  Box bounds() const;
};

struct Polygon {
  std::vector<vec2> points;
  float dist(vec2 p) const;
  Box bounds() const;
};

// A Catmull-Rom curve through the points, `steps` samples per span, ends included.
std::vector<vec2> smoothCurve(const std::vector<vec2>& points, int steps);
// The outline of a band around a centre line whose half width at parameter t in [0, 1] is
// halfWidth(t): one side forwards, the other back.
Polygon ribbon(const std::vector<vec2>& spine, const std::function<float(float)>& halfWidth);

class Layer {
 public:
  explicit Layer(int size);
  template <class Shape>
  void add(const Shape& shape) {
    visit(shape.bounds(), [&](vec2 p, float& d) { d = std::min(d, shape.dist(p)); });
  }
  template <class Shape>
  void cut(const Shape& shape) {
    visit(shape.bounds(), [&](vec2 p, float& d) { d = std::max(d, -shape.dist(p)); });
  }
  // A stroke along the points whose radius at parameter t in [0, 1] is radius(t).
  void stroke(const std::vector<vec2>& points, const std::function<float(float)>& radius,
              bool cutting = false);
  int size() const { return size_; }
  float at(int i) const { return dist_[i]; }

 private:
  void visit(Box box, const std::function<void(vec2, float&)>& fn);
  int size_;
  std::vector<float> dist_;
};

struct Ink {
  vec3 colour{1.0f};
  std::function<vec3(vec2)> shade;  // colour by position, when set
  float opacity = 1.0f;
  float soft = 1.6f;         // edge blur in pixels
  float wobble = 0.004f;     // how far the edge wanders
  float wobbleFreq = 11.0f;  // how quickly it wanders
  float pool = 0.35f;        // extra brightness where pigment pools along the edge
  float poolWidth = 0.012f;
  float grain = 0.12f;  // mottling inside
};

// Shades from `low` to `high` along `axis`: the colour at p mixes by 0.5 + p . axis, clamped.
Ink gradientInk(vec3 low, vec3 high, vec2 axis);

class Canvas {
 public:
  explicit Canvas(int size);
  void paint(const Layer& layer, const Ink& ink);
  // Adds light: colour x exp(-(d / r)^2) around c.
  void glow(vec2 c, float r, vec3 colour);
  // Adds field(p) at every pixel.
  void addField(const std::function<vec3(vec2)>& field);
  // Soft bleed of the ink into the black, a round fade to black at the rim, 8-bit with dither.
  std::vector<std::uint8_t> finish(std::uint32_t seed) const;
  int size() const { return size_; }
  vec2 point(int x, int y) const;

 private:
  int size_;
  std::vector<vec3> px_;
};

}  // namespace splotch
