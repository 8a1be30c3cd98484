// Birds in flight: a soaring bird with fingered wing tips, geese in a V, a murmuration of
// starlings and gliding swallows. Relies on canvas.h.
#include <cmath>

#include "themes.h"

namespace splotch {

namespace {

// Turns a point of the bird's own frame (x along the right wing, y towards the head) into the
// canvas.
struct Frame {
  vec2 centre;
  float heading;  // direction of flight
  float span;
  vec2 operator()(vec2 local) const { return centre + rotate(local * span, heading - 0.5f * kPi); }
};

std::vector<vec2> mirrored(const Frame& f, const std::vector<vec2>& local, bool left) {
  std::vector<vec2> out;
  for (vec2 p : local) out.push_back(f(left ? vec2(-p.x, p.y) : p));
  return out;
}

// A soaring bird seen from below: broad wings ending in spread primaries, a fanned tail.
void addSoarer(Layer& layer, const Frame& f, int fingers, float lift) {
  layer.add(Polygon{{f({0.0f, 0.2f}), f({0.045f, 0.12f}), f({0.05f, -0.05f}), f({0.0f, -0.12f}),
                     f({-0.05f, -0.05f}), f({-0.045f, 0.12f})}});
  layer.add(Ellipse{f({0.0f, 0.19f}), vec2(0.036f, 0.045f) * f.span, f.heading - 0.5f * kPi});
  layer.add(Polygon{{f({0.0f, 0.255f}), f({0.014f, 0.22f}), f({-0.014f, 0.22f})}});
  layer.add(Polygon{
      smoothCurve({f({0.03f, -0.08f}), f({0.08f, -0.2f}), f({0.1f, -0.27f}), f({0.0f, -0.3f}),
                   f({-0.1f, -0.27f}), f({-0.08f, -0.2f}), f({-0.03f, -0.08f})},
                  4)});
  for (bool left : {false, true}) {
    std::vector<vec2> edge = smoothCurve(
        {{0.03f, 0.1f}, {0.2f, 0.13f + lift}, {0.36f, 0.12f + lift}, {0.44f, 0.08f + lift}}, 8);
    std::vector<vec2> trailing = smoothCurve(
        {{0.4f, -0.02f + lift}, {0.25f, -0.04f + lift}, {0.12f, -0.06f}, {0.03f, -0.04f}}, 8);
    edge.insert(edge.end(), trailing.begin(), trailing.end());
    layer.add(Polygon{mirrored(f, edge, left)});
    for (int k = 0; k < fingers; ++k) {
      const float t = float(k) / float(fingers - 1);
      const vec2 root(0.42f - 0.03f * t, 0.07f - 0.09f * t + lift);
      const vec2 tip = root + fromAngle(0.35f - 0.55f * t) * (0.11f - 0.02f * std::abs(t - 0.4f));
      const std::vector<vec2> feather = mirrored(f, {root, tip}, left);
      layer.add(Taper{feather[0], feather[1], 0.014f * f.span, 0.004f * f.span});
    }
  }
}

// A bird far away: the two wings as one bent, tapering brush stroke.
void addFlyer(Layer& layer, const Frame& f, float flap) {
  for (bool left : {false, true}) {
    const std::vector<vec2> wing = mirrored(
        f,
        smoothCurve({{0.0f, 0.0f}, {0.22f, 0.1f + 0.15f * flap}, {0.5f, 0.05f + 0.25f * flap}}, 6),
        left);
    layer.stroke(wing, [&](float t) { return f.span * (0.05f - 0.043f * t); });
  }
  layer.add(Ellipse{f({0.0f, 0.0f}), vec2(0.05f, 0.12f) * f.span, f.heading - 0.5f * kPi});
}

// A swallow: sickle wings swept back and two long tail streamers.
void addSwallow(Layer& layer, const Frame& f, float sweep) {
  layer.add(Ellipse{f({0.0f, 0.0f}), vec2(0.065f, 0.22f) * f.span, f.heading - 0.5f * kPi});
  layer.add(Ellipse{f({0.0f, 0.17f}), vec2(0.05f, 0.07f) * f.span, f.heading - 0.5f * kPi});
  for (float side : {-1.0f, 1.0f}) {
    const std::vector<vec2> streamer = smoothCurve(
        {f({0.015f * side, -0.15f}), f({0.03f * side, -0.32f}), f({0.06f * side, -0.5f})}, 5);
    layer.stroke(streamer, [&](float t) { return f.span * (0.022f - 0.019f * t); });
  }
  for (bool left : {false, true}) {
    std::vector<vec2> edge = smoothCurve(
        {{0.04f, 0.08f}, {0.3f, 0.12f - sweep * 0.08f}, {0.6f, -0.16f - sweep * 0.22f}}, 10);
    std::vector<vec2> trailing = smoothCurve(
        {{0.56f, -0.17f - sweep * 0.22f}, {0.32f, -0.02f - sweep * 0.06f}, {0.05f, -0.07f}}, 10);
    edge.insert(edge.end(), trailing.begin(), trailing.end());
    layer.add(Polygon{mirrored(f, edge, left)});
  }
}

Ink skyInk(vec3 a, vec3 b, vec2 axis) {
  Ink ink = gradientInk(b, a, axis);
  ink.pool = 0.35f;
  ink.wobble = 0.002f;
  ink.wobbleFreq = 18.0f;
  return ink;
}

}  // namespace

void drawBirds(Canvas& canvas, int variant) {
  Rng rng(4000u + std::uint32_t(variant));
  Layer layer(canvas.size());
  switch (variant) {
    case 1:  // one soaring bird
      addSoarer(layer, Frame{{0.0f, 0.08f}, 0.5f * kPi + 0.25f, 1.85f}, 6, 0.04f);
      canvas.paint(layer, skyInk({1.0f, 0.95f, 0.8f}, {0.9f, 0.6f, 0.3f}, {0.0f, 0.6f}));
      break;
    case 2: {  // geese in a V, heading up and to the right
      const float heading = 0.95f;
      const vec2 lead(0.4f, 0.42f);
      const vec2 back = -fromAngle(heading);
      addFlyer(layer, Frame{lead, heading, 0.22f}, 0.3f);
      for (int k = 1; k <= 6; ++k)
        for (float side : {-1.0f, 1.0f}) {
          const vec2 arm = rotate(back, side * 0.45f);
          const vec2 at = lead + arm * (0.16f * float(k)) + vec2(rng.sym(), rng.sym()) * 0.015f;
          addFlyer(layer, Frame{at, heading + rng.sym() * 0.08f, 0.22f - 0.012f * float(k)},
                   rng.sym());
        }
      canvas.paint(layer, skyInk({0.9f, 0.97f, 1.0f}, {0.5f, 0.7f, 1.0f}, {0.4f, 0.4f}));
      break;
    }
    case 3: {  // a murmuration: a folding cloud of tiny starlings
      int placed = 0;
      for (int tries = 0; tries < 20000 && placed < 700; ++tries) {
        const vec2 p(rng.sym() * 0.85f, rng.sym() * 0.85f);
        const vec2 q = rotate(p, 0.6f * p.x);
        const float band = std::exp(-std::pow((q.y - 0.25f * std::sin(3.0f * q.x)) / 0.22f, 2.0f));
        const float density = band * (0.55f + 0.45f * fbm(p * 3.0f, 3)) *
                              (1.0f - glm::smoothstep(0.6f, 0.82f, glm::length(p)));
        if (rng.u() > density) continue;
        const float heading = 0.3f + 0.8f * q.x + rng.sym() * 0.3f;
        addFlyer(layer, Frame{p, heading, rng.range(0.035f, 0.055f)}, rng.sym());
        ++placed;
      }
      Ink ink = skyInk({0.85f, 0.9f, 1.0f}, {0.55f, 0.6f, 0.95f}, {0.3f, 0.6f});
      ink.wobble = 0.0f;
      ink.soft = 1.1f;
      canvas.paint(layer, ink);
      break;
    }
    default: {  // three swallows gliding
      addSwallow(layer, Frame{{-0.2f, 0.25f}, 0.5f * kPi + 0.6f, 0.95f}, 0.3f);
      addSwallow(layer, Frame{{0.42f, -0.05f}, 0.5f * kPi - 0.3f, 0.6f}, 0.8f);
      addSwallow(layer, Frame{{-0.15f, -0.45f}, 0.5f * kPi + 0.2f, 0.45f}, 0.5f);
      canvas.paint(layer, skyInk({0.7f, 1.0f, 1.0f}, {0.3f, 0.65f, 1.0f}, {0.0f, 0.5f}));
      break;
    }
  }
}

}  // namespace splotch
