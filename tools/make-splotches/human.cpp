// Human figures: a ring of dancers, a leaping dancer, people walking and a swinging pair, built
// from tapering limbs on a posed skeleton. Relies on canvas.h.
#include <cmath>

#include "themes.h"

namespace splotch {

namespace {

// Directions of the body's parts in degrees within the figure's frame, 0 pointing down and
// positive turning counter-clockwise (towards the figure's left on the page).
struct Pose {
  float torso = 180.0f;  // hips to neck
  float head = 180.0f;
  float armL[2] = {20.0f, 10.0f}, armR[2] = {-20.0f, -10.0f};  // upper, lower
  float legL[2] = {8.0f, 0.0f}, legR[2] = {-8.0f, 0.0f};       // thigh, shin
};

vec2 down(float degrees, float rotation) {
  return rotate(vec2(0.0f, -1.0f), degrees * kPi / 180.0f + rotation);
}

// height: from the soles to the crown when standing; rotation turns the whole figure.
void addFigure(Layer& layer, vec2 hips, float height, float rotation, const Pose& pose) {
  const float h = height;
  const vec2 neck = hips + down(pose.torso, rotation) * (0.3f * h);
  layer.add(Taper{hips, neck, 0.062f * h, 0.078f * h});
  layer.add(Taper{hips, hips + down(pose.torso, rotation) * 0.06f * h, 0.075f * h, 0.07f * h});
  const vec2 headAt = neck + down(pose.head, rotation) * (0.1f * h);
  layer.add(Taper{neck, headAt, 0.03f * h, 0.03f * h});
  layer.add(Ellipse{headAt + down(pose.head, rotation) * 0.02f * h, vec2(0.058f, 0.068f) * h,
                    rotation + pose.head * kPi / 180.0f});
  const vec2 across = rotate(down(pose.torso, rotation), 0.5f * kPi);
  auto limb = [&](vec2 root, const float* angles, float l0, float l1, float r0, float r1, float r2,
                  float endR) {
    const vec2 joint = root + down(angles[0], rotation) * l0;
    const vec2 end = joint + down(angles[1], rotation) * l1;
    layer.add(Taper{root, joint, r0, r1});
    layer.add(Taper{joint, end, r1, r2});
    layer.add(Circle{end, endR});
  };
  const vec2 shoulderL = neck + across * 0.075f * h - down(pose.torso, rotation) * 0.025f * h;
  const vec2 shoulderR = neck - across * 0.075f * h - down(pose.torso, rotation) * 0.025f * h;
  limb(shoulderL, pose.armL, 0.16f * h, 0.15f * h, 0.03f * h, 0.022f * h, 0.016f * h, 0.022f * h);
  limb(shoulderR, pose.armR, 0.16f * h, 0.15f * h, 0.03f * h, 0.022f * h, 0.016f * h, 0.022f * h);
  const vec2 hipL = hips + across * 0.04f * h, hipR = hips - across * 0.04f * h;
  limb(hipL, pose.legL, 0.25f * h, 0.24f * h, 0.048f * h, 0.03f * h, 0.02f * h, 0.022f * h);
  limb(hipR, pose.legR, 0.25f * h, 0.24f * h, 0.048f * h, 0.03f * h, 0.02f * h, 0.022f * h);
}

Ink bodyInk(vec3 a, vec3 b, vec2 axis) {
  Ink ink = gradientInk(b, a, axis);
  ink.pool = 0.4f;
  ink.wobble = 0.003f;
  ink.wobbleFreq = 12.0f;
  return ink;
}

}  // namespace

void drawHuman(Canvas& canvas, int variant) {
  Rng rng(5000u + std::uint32_t(variant));
  Layer layer(canvas.size());
  switch (variant) {
    case 1: {  // dancers in a ring, heads in, holding hands
      const int count = 6;
      for (int k = 0; k < count; ++k) {
        const float a = float(k) / float(count) * 2.0f * kPi;
        const float rotation = a - 0.5f * kPi;  // heads outwards, feet meeting in the middle
        const vec2 hips = fromAngle(a) * 0.28f;
        Pose pose;
        pose.torso = 180.0f + rng.sym() * 12.0f;
        pose.armL[0] = 86.0f, pose.armL[1] = 96.0f;
        pose.armR[0] = -86.0f, pose.armR[1] = -96.0f;
        pose.legL[0] = 25.0f + rng.sym() * 15.0f, pose.legL[1] = 5.0f;
        pose.legR[0] = -30.0f + rng.sym() * 15.0f, pose.legR[1] = -45.0f;
        addFigure(layer, hips, 0.6f, rotation, pose);
      }
      canvas.paint(layer, bodyInk({1.0f, 0.55f, 0.35f}, {0.85f, 0.25f, 0.15f}, {0.0f, 0.5f}));
      break;
    }
    case 2: {  // a leap with the legs split and the arms flung up
      Pose pose;
      pose.torso = 195.0f, pose.head = 200.0f;
      pose.armL[0] = 145.0f, pose.armL[1] = 165.0f;
      pose.armR[0] = -120.0f, pose.armR[1] = -100.0f;
      pose.legL[0] = 85.0f, pose.legL[1] = 95.0f;
      pose.legR[0] = -80.0f, pose.legR[1] = -60.0f;
      addFigure(layer, {0.0f, -0.08f}, 1.1f, 0.0f, pose);
      canvas.paint(layer, bodyInk({1.0f, 0.9f, 0.55f}, {1.0f, 0.6f, 0.25f}, {0.0f, 0.6f}));
      break;
    }
    case 3: {  // people walking in a row
      for (int k = 0; k < 7; ++k) {
        const float x = -0.66f + 0.22f * float(k) + rng.sym() * 0.03f;
        const float h = rng.range(0.48f, 0.62f);
        const float phase = rng.u() * 2.0f * kPi;
        Pose pose;
        pose.torso = 185.0f;
        pose.legL[0] = 28.0f * std::sin(phase), pose.legL[1] = pose.legL[0] - 20.0f;
        pose.legR[0] = -28.0f * std::sin(phase), pose.legR[1] = pose.legR[0] - 20.0f;
        pose.armL[0] = -25.0f * std::sin(phase), pose.armL[1] = pose.armL[0] + 25.0f;
        pose.armR[0] = 25.0f * std::sin(phase), pose.armR[1] = pose.armR[0] + 25.0f;
        addFigure(layer, {x, -0.45f + 0.49f * h}, h, 0.0f, pose);
      }
      canvas.paint(layer, bodyInk({1.0f, 0.85f, 0.7f}, {0.9f, 0.5f, 0.35f}, {0.6f, 0.2f}));
      break;
    }
    default: {  // two figures swinging each other round by the hands
      Layer other(canvas.size());
      Pose left;
      left.torso = 160.0f, left.head = 150.0f;
      left.armL[0] = 120.0f, left.armL[1] = 115.0f;
      left.armR[0] = 60.0f, left.armR[1] = 75.0f;
      left.legL[0] = -10.0f, left.legL[1] = -25.0f;
      left.legR[0] = -45.0f, left.legR[1] = -5.0f;
      addFigure(layer, {-0.32f, -0.2f}, 0.85f, 0.0f, left);
      Pose right;
      right.torso = 200.0f, right.head = 210.0f;
      right.armL[0] = -60.0f, right.armL[1] = -75.0f;
      right.armR[0] = -120.0f, right.armR[1] = -115.0f;
      right.legL[0] = 45.0f, right.legL[1] = 5.0f;
      right.legR[0] = 10.0f, right.legR[1] = 25.0f;
      addFigure(other, {0.32f, -0.2f}, 0.85f, 0.0f, right);
      canvas.paint(layer, bodyInk({1.0f, 0.6f, 0.6f}, {0.85f, 0.3f, 0.4f}, {0.0f, 0.5f}));
      canvas.paint(other, bodyInk({1.0f, 0.8f, 0.45f}, {0.95f, 0.5f, 0.2f}, {0.0f, 0.5f}));
      break;
    }
  }
}

}  // namespace splotch
