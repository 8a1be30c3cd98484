// Galaxies and nebulae: spiral arms of star dots around a glowing core, a barred spiral seen at a
// slant, a drifting nebula and a ring nebula, each with a scatter of field stars. Relies on
// canvas.h.
#include <cmath>

#include "themes.h"

namespace splotch {

namespace {

void fieldStars(Canvas& canvas, Rng& rng, int count) {
  for (int k = 0; k < count; ++k) {
    const vec2 p = fromAngle(rng.u() * 2.0f * kPi) * (0.85f * std::sqrt(rng.u()));
    const float bright = std::pow(rng.u(), 3.0f);
    const vec3 tint = glm::mix(vec3(0.7f, 0.8f, 1.0f), vec3(1.0f, 0.85f, 0.7f), rng.u());
    canvas.glow(p, 0.0035f + 0.004f * bright, tint * (0.35f + 0.9f * bright));
  }
}

struct Spiral {
  float arms;
  float winding;  // how far an arm wraps, radians
  float radius;
  float tilt;   // squash of the disc seen at a slant (1 = face on)
  float angle;  // rotation of the whole galaxy
  float bar;    // half length of a central bar, 0 for none
  vec3 armColour, knotColour, coreColour;
};

void drawSpiral(Canvas& canvas, Rng& rng, const Spiral& s) {
  auto place = [&](vec2 disc) { return rotate(vec2(disc.x, disc.y * s.tilt), s.angle); };
  for (int k = 0; k < 9000; ++k) {
    const int arm = int(rng.u() * s.arms);
    const float t = std::pow(rng.u(), 0.8f);
    const float r = s.bar + (s.radius - s.bar) * t;
    const float a = float(arm) * 2.0f * kPi / s.arms + s.winding * t;
    const float spread = 0.025f + 0.09f * t;
    const vec2 disc = fromAngle(a) * r + vec2(rng.gauss(), rng.gauss()) * spread;
    const float fade = 1.0f - t * 0.6f;
    const bool knot = rng.u() < 0.02f;
    if (knot)
      canvas.glow(place(disc), rng.range(0.008f, 0.016f), s.knotColour * 0.5f * fade);
    else
      canvas.glow(place(disc), rng.range(0.003f, 0.007f),
                  s.armColour * (0.12f + 0.12f * rng.u()) * fade);
  }
  // A haze of unresolved stars between the arms.
  for (int k = 0; k < 1500; ++k) {
    const float r = s.radius * std::sqrt(rng.u()) * 0.9f;
    const vec2 disc = fromAngle(rng.u() * 2.0f * kPi) * r;
    canvas.glow(place(disc), 0.02f, s.armColour * 0.012f * (1.0f - r / s.radius));
  }
  if (s.bar > 0.0f)
    for (int k = 0; k < 1200; ++k) {
      const vec2 disc(rng.sym() * s.bar, rng.gauss() * 0.025f);
      canvas.glow(place(disc), rng.range(0.004f, 0.009f), s.coreColour * 0.12f);
    }
  canvas.glow(place(vec2(0.0f)), 0.05f, s.coreColour * 1.1f);
  canvas.glow(place(vec2(0.0f)), 0.14f, s.coreColour * 0.35f);
}

vec3 palette(float t, vec3 a, vec3 b, vec3 c) {
  return t < 0.5f ? glm::mix(a, b, t * 2.0f) : glm::mix(b, c, t * 2.0f - 1.0f);
}

}  // namespace

void drawGalaxy(Canvas& canvas, int variant) {
  Rng rng(6000u + std::uint32_t(variant));
  switch (variant) {
    case 1:  // a grand two-armed spiral, face on
      drawSpiral(canvas, rng,
                 Spiral{2.0f,
                        3.6f * kPi / 2.0f,
                        0.78f,
                        1.0f,
                        0.3f,
                        0.0f,
                        {0.55f, 0.75f, 1.0f},
                        {1.0f, 0.45f, 0.75f},
                        {1.0f, 0.85f, 0.55f}});
      fieldStars(canvas, rng, 120);
      break;
    case 2:  // a nebula: drifting clouds of glowing gas
      canvas.addField([](vec2 p) {
        const vec2 warp(fbm(p * 1.7f + vec2(1.3f, 7.1f), 4), fbm(p * 1.7f + vec2(9.2f, 2.4f), 4));
        const float gas = std::max(0.0f, fbm(p * 2.1f + warp * 1.4f, 5) + 0.15f);
        const float hue = 0.5f + 0.5f * fbm(p * 1.2f + vec2(4.0f, 4.0f), 3);
        const float fall = 1.0f - glm::smoothstep(0.3f, 0.85f, glm::length(p));
        return palette(hue, {0.2f, 0.5f, 1.0f}, {0.9f, 0.25f, 0.8f}, {1.0f, 0.55f, 0.25f}) *
               (gas * gas * 3.2f * fall);
      });
      fieldStars(canvas, rng, 260);
      break;
    case 3:  // a barred spiral seen at a slant
      drawSpiral(canvas, rng,
                 Spiral{2.0f,
                        2.8f,
                        0.8f,
                        0.55f,
                        -0.5f,
                        0.2f,
                        {1.0f, 0.8f, 0.55f},
                        {0.6f, 0.8f, 1.0f},
                        {1.0f, 0.9f, 0.7f}});
      fieldStars(canvas, rng, 140);
      break;
    default:  // a ring nebula around its dying star
      canvas.addField([](vec2 p) {
        const float r = glm::length(p * vec2(1.0f, 1.15f));
        const float wisps = 0.6f + 0.5f * fbm(p * 4.0f, 4);
        const float ring = std::exp(-std::pow((r - 0.45f) / 0.11f, 2.0f)) * wisps;
        const float inner =
            std::exp(-std::pow(r / 0.38f, 2.0f)) * 0.35f * (0.7f + 0.3f * fbm(p * 6.0f, 3));
        const vec3 colour = palette(glm::clamp(r / 0.6f, 0.0f, 1.0f), {0.3f, 0.9f, 1.0f},
                                    {0.3f, 0.6f, 1.0f}, {1.0f, 0.3f, 0.35f});
        return colour * (ring * 0.95f + inner * 0.8f);
      });
      canvas.glow({0.0f, 0.0f}, 0.012f, vec3(1.0f));
      canvas.glow({0.0f, 0.0f}, 0.04f, vec3(0.5f, 0.7f, 1.0f) * 0.4f);
      fieldStars(canvas, rng, 200);
      break;
  }
}

}  // namespace splotch
