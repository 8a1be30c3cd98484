// Leaves: single leaves with their veins, a twig of them, a lobed maple leaf and falling leaves.
// Relies on canvas.h.
#include <cmath>

#include "themes.h"

namespace splotch {

namespace {

// Builds 41 points from the base, each step length/40 long, with the heading turning evenly
// through the bend so the first step points at angle − bend/2 and the rib bends by about the full
// bend from base to tip.
std::vector<vec2> midribOf(const LeafShape& l) {
  std::vector<vec2> rib;
  vec2 p = l.base;
  for (int i = 0; i <= 40; ++i) {
    rib.push_back(p);
    p += fromAngle(l.angle + l.bend * (float(i) / 40.0f - 0.5f)) * (l.length / 40.0f);
  }
  return rib;
}

// The half width grows as length × width, so width is a share of the length. The body peaks where
// t^0.75 = 0.5, about 40 % along. The max with zero keeps pow away from a negative sine.
float leafHalfWidth(const LeafShape& l, float t) {
  const float body = std::pow(std::max(std::sin(kPi * std::pow(t, 0.75f)), 0.0f), 0.9f);
  // The body alone still stands wide just short of the tip and closes within the last sample, a
  // blunt corner that reads as a tip cut off; the last 30 % draws it out into a point instead.
  const float tip = 1.0f - glm::smoothstep(0.7f, 1.0f, t);
  // Fourteen teeth: inside each fourteenth of t the width ramps from (1 − teeth/2) to (1 +
  // teeth/2) times its smooth value, so teeth 0.12 gives ±6 %.
  const float saw = l.teeth * (std::fmod(t * 14.0f, 1.0f) - 0.5f);
  return l.length * l.width * body * tip * (1.0f + saw);
}

}  // namespace

Polygon leafBlade(const LeafShape& l) {
  return ribbon(midribOf(l), [&](float t) { return leafHalfWidth(l, t); });
}

namespace {

// The blade and its stalk into `blade`, the midrib and side veins into `veins`.
void addLeaf(Layer& blade, Layer* veins, const LeafShape& l) {
  // The stalk is drawn backwards along dir0, the same heading as the rib's first step, so it
  // continues the midrib smoothly through the base.
  const std::vector<vec2> rib = midribOf(l);
  blade.add(leafBlade(l));
  const vec2 dir0 = fromAngle(l.angle - 0.5f * l.bend);
  blade.add(
      Taper{l.base, l.base - dir0 * (l.stalk * l.length), l.length * 0.018f, l.length * 0.012f});
  // With a null veins layer only the blade and stalk are drawn.
  if (!veins) return;
  // The midrib skips its first point and last three, so it starts just inside the base and stops
  // short of the tip.
  veins->stroke(std::vector<vec2>(rib.begin() + 1, rib.end() - 3),
                [&](float t) { return l.length * (0.011f - 0.008f * t); });
  for (int k = 1; k <= 7; ++k) {
    // Side veins start at t = k/8.5, from about 0.12 to 0.82. For k = 7, i = int(32.9) = 32, so
    // rib[i + 1] stays inside the 41 points.
    const float t = float(k) / 8.5f;
    const int i = int(t * 40.0f);
    const vec2 dir = glm::normalize(rib[i + 1] - rib[i]);
    const vec2 normal(-dir.y, dir.x);
    const float w = leafHalfWidth(l, t) * 0.8f;
    for (float side : {-1.0f, 1.0f}) {
      // Each vein reaches 80 % of the local half width sideways and leans 0.7 of that towards the
      // tip.
      const vec2 end = rib[i] + normal * side * w + dir * w * 0.7f;
      const vec2 mid = rib[i] + normal * side * w * 0.45f + dir * w * 0.15f;
      veins->stroke(smoothCurve({rib[i], mid, end}, 5),
                    [&](float s) { return l.length * (0.006f - 0.004f * s); });
    }
  }
}

Ink leafInk(vec3 light, vec3 dark, vec2 axis) {
  Ink ink = gradientInk(dark, light, axis);
  ink.pool = 0.4f;
  ink.wobble = 0.003f;
  ink.wobbleFreq = 13.0f;
  ink.grain = 0.18f;
  return ink;
}

Ink veinInk(vec3 colour) {
  Ink ink;
  ink.colour = colour;
  ink.opacity = 0.85f;
  ink.pool = 0.0f;
  ink.wobble = 0.0015f;
  ink.wobbleFreq = 30.0f;
  ink.soft = 1.2f;
  return ink;
}

void paintLeaf(Canvas& canvas, const LeafShape& l, vec3 light, vec3 dark, vec3 vein) {
  // Each leaf gets its own pair of layers and is painted onto the canvas at once, so later calls
  // paint over earlier ones.
  Layer blade(canvas.size()), veins(canvas.size());
  addLeaf(blade, &veins, l);
  canvas.paint(blade, leafInk(light, dark, fromAngle(l.angle) * 0.8f));
  canvas.paint(veins, veinInk(vein));
}

}  // namespace

void drawLeaves(Canvas& canvas, int variant) {
  // The seed depends only on the variant, so each variant draws the same image every run.
  Rng rng(3000u + std::uint32_t(variant));
  switch (variant) {
    case 1:  // one large leaf
      paintLeaf(canvas, LeafShape{{-0.5f, -0.52f}, 0.8f, 1.4f, 0.3f, 0.3f, 0.02f, 0.12f},
                {0.65f, 1.0f, 0.35f}, {0.15f, 0.6f, 0.25f}, {0.05f, 0.22f, 0.08f});
      break;
    case 2: {  // a twig with alternate leaves
      Layer blades(canvas.size()), veins(canvas.size());
      const std::vector<vec2> twig =
          smoothCurve({{-0.6f, -0.5f}, {-0.22f, -0.14f}, {0.12f, 0.16f}, {0.48f, 0.38f}}, 10);
      blades.stroke(twig, [](float t) { return 0.016f - 0.01f * t; });
      for (int k = 0; k < 7; ++k) {
        // The leaves sit at every fourth twig point, starting at 3, and alternate sides. Each
        // turns 0.7 to 1.0 rad away from the twig and bends 0.4 towards that same side. Lengths
        // shrink from 0.38 to 0.20.
        const int i = 3 + k * 4;
        const vec2 dir = glm::normalize(twig[i + 1] - twig[i]);
        const float side = k % 2 ? 1.0f : -1.0f;
        const float a = std::atan2(dir.y, dir.x) + side * rng.range(0.7f, 1.0f);
        const float len = 0.38f - 0.03f * float(k);
        addLeaf(blades, &veins, LeafShape{twig[i], a, len, 0.28f, side * 0.4f, 0.0f, 0.12f});
      }
      addLeaf(blades, &veins, LeafShape{twig.back(), 0.6f, 0.24f, 0.26f, 0.2f, 0.0f, 0.0f});
      canvas.paint(blades, leafInk({0.85f, 1.0f, 0.4f}, {0.3f, 0.75f, 0.2f}, {0.5f, 0.5f}));
      canvas.paint(veins, veinInk({0.12f, 0.35f, 0.08f}));
      break;
    }
    case 3: {  // a maple leaf: five serrated lobes from one point
      Layer blade(canvas.size()), veins(canvas.size());
      const vec2 centre(0.0f, -0.15f);
      // Each lobe is an angle and a length, mirrored about 1.5708 (straight up). The circle fills
      // the centre where all five bases meet.
      const float lobes[5][2] = {
          {-0.25f, 0.5f}, {0.72f, 0.7f}, {1.5708f, 0.85f}, {2.42f, 0.7f}, {3.39f, 0.5f}};
      for (const auto& lobe : lobes)
        addLeaf(blade, &veins, LeafShape{centre, lobe[0], lobe[1], 0.34f, 0.0f, 0.12f, 0.0f});
      blade.add(Circle{centre + vec2(0.0f, 0.08f), 0.2f});
      blade.add(Taper{centre, centre + vec2(0.04f, -0.55f), 0.02f, 0.012f});
      canvas.paint(blade, leafInk({1.0f, 0.7f, 0.2f}, {0.95f, 0.2f, 0.1f}, {0.0f, 0.7f}));
      canvas.paint(veins, veinInk({0.45f, 0.06f, 0.03f}));
      break;
    }
    default: {  // leaves falling through the air, back to front
      const vec3 colours[4][2] = {{{1.0f, 0.8f, 0.25f}, {0.9f, 0.45f, 0.1f}},
                                  {{1.0f, 0.45f, 0.25f}, {0.75f, 0.12f, 0.08f}},
                                  {{0.8f, 0.9f, 0.35f}, {0.45f, 0.6f, 0.15f}},
                                  {{0.95f, 0.65f, 0.4f}, {0.6f, 0.3f, 0.15f}}};
      for (int k = 0; k < 13; ++k) {
        // The square root spreads the centres evenly over a disc of radius 0.7. Shifting the base
        // back by half the length centres each leaf on its point.
        const float r = 0.7f * std::sqrt(rng.u());
        const vec2 at = fromAngle(rng.u() * 2.0f * kPi) * r;
        const float len = rng.range(0.2f, 0.38f);
        const float a = rng.u() * 2.0f * kPi;
        const vec2 base = at - fromAngle(a) * (0.5f * len);
        // The % 4 keeps the index in 0..3 even if u returns exactly 1.
        const int c = int(rng.u() * 4.0f) % 4;
        paintLeaf(canvas,
                  LeafShape{base, a, len, rng.range(0.25f, 0.38f), rng.sym() * 0.6f,
                            rng.u() < 0.4f ? 0.1f : 0.0f, 0.12f},
                  colours[c][0], colours[c][1], colours[c][1] * 0.4f);
      }
      break;
    }
  }
}

}  // namespace splotch
