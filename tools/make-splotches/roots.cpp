// Roots: branching root systems grown as wandering, tapering strokes that split as they go.
// Relies on canvas.h.
#include <cmath>

#include "themes.h"

namespace splotch {

namespace {

struct Growth {
  float wander;     // how much a root turns at each step
  float gravity;    // pull of the heading towards straight down
  float branching;  // chance of a side root at each step
  float taper;      // radius kept at each step
  float step;       // step length relative to the radius
  int maxDepth;
};

float angleTowards(float from, float to) {
  return std::remainder(to - from, 2.0f * kPi);
}

void grow(Layer& layer, Rng& rng, const Growth& g, vec2 p, float heading, float radius, int depth,
          int& budget) {
  while (radius > 0.0022f && budget-- > 0) {
    heading += rng.sym() * g.wander;
    heading += g.gravity * angleTowards(heading, -0.5f * kPi);
    const float next = radius * g.taper;
    const vec2 q = p + fromAngle(heading) * std::max(radius * g.step, 0.008f);
    layer.add(Taper{p, q, radius, next});
    if (depth < g.maxDepth && rng.u() < g.branching) {
      const float side = rng.u() < 0.5f ? -1.0f : 1.0f;
      grow(layer, rng, g, p, heading + side * rng.range(0.45f, 1.1f), next * rng.range(0.5f, 0.75f),
           depth + 1, budget);
    }
    p = q;
    radius = next;
    if (glm::length(p) > 0.84f) break;
  }
}

Ink rootInk(vec3 top, vec3 bottom) {
  Ink ink = gradientInk(bottom, top, {0.0f, 0.6f});
  ink.pool = 0.45f;
  ink.poolWidth = 0.008f;
  ink.wobble = 0.002f;
  ink.wobbleFreq = 24.0f;
  return ink;
}

}  // namespace

void drawRoots(Canvas& canvas, int variant) {
  Rng rng(1000u + std::uint32_t(variant));
  Layer layer(canvas.size());
  int budget = 5000;
  switch (variant) {
    case 1: {  // a taproot with its side roots
      const Growth g{0.22f, 0.06f, 0.16f, 0.972f, 1.1f, 5};
      layer.add(Taper{{0.0f, 0.8f}, {0.0f, 0.62f}, 0.05f, 0.048f});
      grow(layer, rng, g, {0.0f, 0.62f}, -0.5f * kPi, 0.048f, 0, budget);
      for (float side : {-1.0f, 1.0f})
        grow(layer, rng, g, {0.0f, 0.66f}, -0.5f * kPi + side * 1.0f, 0.026f, 1, budget);
      canvas.paint(layer, rootInk({1.0f, 0.78f, 0.45f}, {0.85f, 0.42f, 0.16f}));
      break;
    }
    case 2: {  // a knot with roots spreading every way
      const Growth g{0.26f, 0.0f, 0.13f, 0.968f, 1.2f, 4};
      layer.add(Circle{{0.0f, 0.0f}, 0.07f});
      for (int k = 0; k < 7; ++k) {
        const float a = float(k) / 7.0f * 2.0f * kPi + rng.sym() * 0.25f;
        grow(layer, rng, g, fromAngle(a) * 0.05f, a, rng.range(0.026f, 0.036f), 0, budget);
      }
      layer.cut(Circle{{0.0f, 0.0f}, 0.022f});
      Ink ink = rootInk({1.0f, 0.5f, 0.28f}, {0.75f, 0.22f, 0.12f});
      canvas.paint(layer, ink);
      break;
    }
    case 3: {  // a bulb trailing a beard of fine roots
      Layer bulb(canvas.size());
      bulb.add(Ellipse{{0.0f, 0.42f}, {0.24f, 0.2f}, 0.0f});
      bulb.add(Taper{{0.0f, 0.55f}, {0.02f, 0.84f}, 0.07f, 0.012f});
      for (int k = 0; k < 5; ++k) {
        const float x = -0.16f + 0.08f * float(k);
        std::vector<vec2> line =
            smoothCurve({{x * 0.6f, 0.64f}, {x * 1.2f, 0.44f}, {x * 0.9f, 0.24f}}, 8);
        bulb.stroke(
            line, [](float) { return 0.0035f; }, true);
      }
      Ink bulbInk;
      bulbInk.shade = [](vec2 p) {
        return glm::mix(vec3(0.95f, 0.62f, 0.3f), vec3(1.0f, 0.9f, 0.62f),
                        0.5f + 1.8f * (p.y - 0.42f));
      };
      const Growth g{0.2f, 0.05f, 0.07f, 0.982f, 2.0f, 2};
      for (int k = 0; k < 22; ++k) {
        const float x = -0.17f + 0.34f * (float(k) + 0.5f) / 22.0f;
        const float a = -0.5f * kPi + x * 3.2f + rng.sym() * 0.2f;
        grow(layer, rng, g, {x, 0.27f}, a, rng.range(0.008f, 0.013f), 0, budget);
      }
      canvas.paint(layer, rootInk({1.0f, 0.86f, 0.5f}, {0.8f, 0.55f, 0.25f}));
      canvas.paint(bulb, bulbInk);
      break;
    }
    default: {  // the buttress roots at a trunk's foot
      const Growth g{0.18f, 0.035f, 0.12f, 0.975f, 1.0f, 4};
      std::vector<vec2> trunk = {{0.0f, 0.72f}, {0.0f, 0.42f}};
      layer.add(Taper{trunk[0], trunk[1], 0.09f, 0.11f});
      for (int k = 0; k < 6; ++k) {
        const float a = -0.5f * kPi + (float(k) - 2.5f) * 0.42f + rng.sym() * 0.1f;
        const vec2 start = trunk[1] + vec2((float(k) - 2.5f) * 0.035f, 0.0f);
        grow(layer, rng, g, start, a, 0.045f - 0.006f * std::abs(float(k) - 2.5f), 0, budget);
      }
      canvas.paint(layer, rootInk({1.0f, 0.95f, 0.78f}, {0.88f, 0.68f, 0.36f}));
      break;
    }
  }
}

}  // namespace splotch
