// Fish: single fish built around a bending spine, and shoals of small ones following a current.
// Relies on canvas.h.
#include <cmath>

#include "themes.h"

namespace splotch {

namespace {

struct FishShape {
  vec2 head;
  float heading;  // direction the fish swims in, radians
  float length;
  float bend;  // total turn of the spine from head to tail, radians
  float fat = 0.16f;
  bool detailed = false;
};

// The spine from the snout to the root of the tail.
std::vector<vec2> spineOf(const FishShape& f, int samples) {
  std::vector<vec2> spine;
  vec2 p = f.head;
  const float step = f.length * 0.82f / float(samples - 1);
  for (int i = 0; i < samples; ++i) {
    spine.push_back(p);
    const float a = f.heading + kPi + f.bend * float(i) / float(samples - 1);
    p += fromAngle(a) * step;
  }
  return spine;
}

void addFish(Layer& layer, const FishShape& f) {
  const int samples = f.detailed ? 40 : 12;
  const std::vector<vec2> spine = spineOf(f, samples);
  const float len = f.length;
  layer.add(ribbon(spine, [&](float t) {
    const float body = std::pow(std::sin(kPi * std::pow(std::min(t, 0.999f), 0.7f)), 0.85f);
    return len * (f.fat * body + 0.035f * t);
  }));
  // Forked tail beyond the end of the spine.
  const vec2 end = spine.back();
  const vec2 back = glm::normalize(end - spine[samples - 2]);
  const vec2 side(-back.y, back.x);
  layer.add(Polygon{{end + side * 0.03f * len, end + back * 0.24f * len + side * 0.17f * len,
                     end + back * 0.13f * len, end + back * 0.24f * len - side * 0.17f * len,
                     end - side * 0.03f * len, end - back * 0.03f * len}});
  if (!f.detailed) return;
  const vec2 fwd = -glm::normalize(spine[1] - spine[0]);
  const vec2 up(-fwd.y, fwd.x);
  // Dorsal and belly fins.
  const vec2 d0 = spine[samples * 3 / 10], d1 = spine[samples * 6 / 10];
  layer.add(Polygon{{d0 + up * 0.12f * len, d0 + up * 0.26f * len - fwd * 0.1f * len,
                     d1 + up * 0.13f * len - fwd * 0.05f * len, d1 + up * 0.07f * len}});
  const vec2 b0 = spine[samples * 5 / 10], b1 = spine[samples * 7 / 10];
  layer.add(Polygon{
      {b0 - up * 0.1f * len, b1 - up * 0.19f * len - fwd * 0.06f * len, b1 - up * 0.07f * len}});
  // Eye, gill line and a few stripes cut out of the body.
  const vec2 eye = spine[samples / 12] + up * 0.035f * len;
  layer.cut(Circle{eye, 0.032f * len});
  layer.add(Circle{eye, 0.016f * len});
  const vec2 g = spine[samples / 5];
  layer.stroke(
      smoothCurve(
          {g + up * 0.1f * len, g + up * 0.02f * len - fwd * 0.02f * len, g - up * 0.09f * len}, 6),
      [&](float t) { return len * (0.004f + 0.004f * std::sin(kPi * t)); }, true);
  // The pectoral fin sits on top again after the gill cut.
  const vec2 pf = spine[samples / 4] - up * 0.03f * len;
  layer.add(Polygon{
      {pf, pf - fwd * 0.16f * len - up * 0.07f * len, pf - fwd * 0.11f * len - up * 0.1f * len}});
  for (int k = 0; k < 3; ++k) {
    const vec2 s = spine[samples * (4 + k) / 10];
    layer.stroke(
        smoothCurve({s + up * 0.14f * len, s - fwd * 0.015f * len, s - up * 0.13f * len}, 6),
        [&](float t) { return len * (0.003f + 0.008f * std::sin(kPi * t)); }, true);
  }
}

Ink fishInk(vec3 a, vec3 b, vec2 axis) {
  Ink ink = gradientInk(a, b, axis);
  ink.pool = 0.4f;
  ink.wobble = 0.0025f;
  ink.wobbleFreq = 16.0f;
  return ink;
}

}  // namespace

void drawFish(Canvas& canvas, int variant) {
  Rng rng(2000u + std::uint32_t(variant));
  Layer layer(canvas.size());
  switch (variant) {
    case 1: {  // one large fish
      FishShape f{{0.62f, 0.1f}, 0.18f, 1.35f, -0.35f, 0.17f, true};
      addFish(layer, f);
      canvas.paint(layer, fishInk({0.25f, 0.95f, 0.9f}, {0.2f, 0.45f, 1.0f}, {-0.5f, 0.2f}));
      break;
    }
    case 2: {  // a shoal turning round in a vortex
      for (int k = 0; k < 110; ++k) {
        const float r = 0.12f + 0.68f * std::sqrt(rng.u());
        const float a = rng.u() * 2.0f * kPi;
        const vec2 p = fromAngle(a) * r;
        const float len = rng.range(0.07f, 0.11f) * (0.7f + 0.5f * r);
        addFish(layer, FishShape{p, a + 0.5f * kPi + 0.15f, len, -len / r * 0.9f, 0.15f, false});
      }
      canvas.paint(layer, fishInk({0.85f, 0.95f, 1.0f}, {0.35f, 0.6f, 0.95f}, {0.0f, 0.6f}));
      break;
    }
    case 3: {  // a stream of fish following a winding current, one big one among them
      for (int k = 0; k < 80; ++k) {
        const float x = rng.range(-0.85f, 0.85f);
        const float across = rng.gauss() * 0.12f;
        const float y = 0.35f * std::sin(2.2f * x) + across;
        const float slope = 0.35f * 2.2f * std::cos(2.2f * x);
        const float len = rng.range(0.06f, 0.1f);
        if (glm::length(vec2(x, y)) > 0.8f) continue;
        addFish(
            layer,
            FishShape{
                {x, y}, std::atan(slope) + rng.sym() * 0.15f, len, rng.sym() * 0.4f, 0.15f, false});
      }
      addFish(layer, FishShape{{0.3f, -0.35f}, 0.25f, 0.55f, 0.3f, 0.18f, true});
      canvas.paint(layer, fishInk({1.0f, 0.8f, 0.3f}, {1.0f, 0.45f, 0.15f}, {0.4f, 0.3f}));
      break;
    }
    default: {  // two koi chasing each other round
      Layer other(canvas.size());
      addFish(layer, FishShape{{0.42f, 0.08f}, 0.5f * kPi + 0.25f, 0.95f, -1.9f, 0.15f, true});
      addFish(other, FishShape{{-0.42f, -0.08f}, -0.5f * kPi + 0.25f, 0.95f, -1.9f, 0.15f, true});
      canvas.paint(layer, fishInk({1.0f, 0.55f, 0.2f}, {1.0f, 0.3f, 0.1f}, {0.6f, 0.0f}));
      canvas.paint(other, fishInk({1.0f, 0.97f, 0.9f}, {0.85f, 0.9f, 1.0f}, {0.6f, 0.0f}));
      break;
    }
  }
}

}  // namespace splotch
