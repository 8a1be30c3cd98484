// The splotch generator's shapes: each is inked whole, soft edge included, so a box twice as large
// around it changes no pixel; and a leaf narrows to a point at its tip.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "tools/make-splotches/themes.h"

namespace {

using namespace splotch;

// A shape whose box is twice as large about the same centre.
template <class Shape>
struct DoubledBox {
  Shape shape;
  float dist(vec2 p) const { return shape.dist(p); }
  Box bounds() const {
    const Box b = shape.bounds();
    const vec2 centre = (b.lo + b.hi) * 0.5f, half = b.hi - centre;
    return {centre - half * 2.0f, centre + half * 2.0f};
  }
};

// The opening's large leaf.
const LeafShape kLargeLeaf{{-0.5f, -0.52f}, 0.8f, 1.4f, 0.3f, 0.3f, 0.02f, 0.12f};

template <class Shape>
std::function<void(Layer&, bool)> adding(const Shape& shape) {
  return [shape](Layer& layer, bool doubled) {
    if (doubled)
      layer.add(DoubledBox<Shape>{shape});
    else
      layer.add(shape);
  };
}

TEST(SplotchShapesTest, EveryShapeIsInkedWholeSoftEdgeIncluded) {
  Ink wobbly;  // the widest edge that any theme's ink gives
  wobbly.wobble = 0.004f;
  wobbly.soft = 1.6f;
  const Taper cutter{{0.05f, 0.0f}, {0.3f, 0.1f}, 0.06f, 0.02f};
  struct Case {
    const char* what;
    std::function<void(Layer&, bool)> draw;
  };
  const Case cases[] = {
      {"circle", adding(Circle{{0.1f, -0.2f}, 0.3f})},
      {"ellipse", adding(Ellipse{{-0.2f, 0.1f}, {0.45f, 0.12f}, 0.7f})},
      {"taper", adding(Taper{{-0.5f, -0.4f}, {0.4f, 0.3f}, 0.08f, 0.01f})},
      {"leaf", adding(leafBlade(kLargeLeaf))},
      {"cut",
       [&](Layer& layer, bool doubled) {
         layer.add(Circle{{0.1f, 0.0f}, 0.35f});
         if (doubled)
           layer.cut(DoubledBox<Taper>{cutter});
         else
           layer.cut(cutter);
       }},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> images[2];
    for (int doubled = 0; doubled < 2; ++doubled) {
      Canvas canvas(256);
      Layer layer(256);
      c.draw(layer, doubled == 1);
      canvas.paint(layer, wobbly);
      images[doubled] = canvas.finish(1u);
    }
    int inked = 0;
    for (std::uint8_t v : images[0]) inked += v > 128;
    EXPECT_GT(inked, 500) << c.what;
    EXPECT_TRUE(images[0] == images[1]) << c.what;
  }
}

TEST(SplotchShapesTest, ALeafNarrowsToAPointAtItsTip) {
  const LeafShape leaves[] = {
      kLargeLeaf,
      {{0.0f, 0.0f}, 1.2f, 0.38f, 0.28f, -0.4f, 0.0f, 0.12f},   // a leaf of the twig
      {{0.0f, -0.15f}, 0.72f, 0.7f, 0.34f, 0.0f, 0.12f, 0.0f},  // a lobe of the maple leaf
  };
  for (const LeafShape& leaf : leaves) {
    SCOPED_TRACE(leaf.length);
    const std::vector<vec2>& outline = leafBlade(leaf).points;
    // The tip is the outline's point farthest from the base; the midrib ends there heading
    // along the angle plus half the bend.
    vec2 tip = leaf.base;
    for (vec2 p : outline)
      if (glm::length(p - leaf.base) > glm::length(tip - leaf.base)) tip = p;
    const vec2 along = fromAngle(leaf.angle + 0.5f * leaf.bend);
    // Over the last tenth of the leaf the outline stays within 30 degrees of the midrib's end,
    // where a blunt tip turns sideways at once.
    for (vec2 p : outline) {
      const vec2 back = tip - p;
      const float behind = glm::dot(back, along);
      if (behind <= 0.0f || behind > 0.1f * leaf.length) continue;
      const float aside = std::fabs(back.x * along.y - back.y * along.x);
      EXPECT_LE(aside, std::tan(30.0f * kPi / 180.0f) * behind) << p.x << ", " << p.y;
    }
  }
}

}  // namespace
