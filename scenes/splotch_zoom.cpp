// The zoom arithmetic of fxSplotches, in the float and integer widths the effect draws with.
// Relies on kit::Rand for the per-level sprite draws.
#include "scenes/splotch_zoom.h"

#include <algorithm>
#include <cmath>

#include "kit/saturate.h"

namespace {

const char* const kThemes[6] = {"roots", "fish", "leaves", "birds", "human", "galaxy"};

}  // namespace

std::string splotchTextureName(int index) {
  index = std::clamp(index, 0, kSplotchTextureCount - 1);
  return "splotch0" + std::to_string(index % 4 + 1) + "_" + kThemes[index / 4] + ".jpg";
}

SplotchFrame splotchFrame(float b) {
  SplotchFrame frame;
  frame.b = b;
  frame.p = b * 24.0f;
  frame.whole = kit::saturatingInt(frame.p);
  frame.f = std::fmod(frame.p, 1.0f);
  frame.alpha = b < 0.05f ? b * 20.0f : 1.0f;
  return frame;
}

int splotchLevelCount(float levels) {
  return std::clamp(kit::saturatingInt(levels), 0, kMaxSplotchLevels);
}

SplotchLevel splotchLevel(const SplotchFrame& frame, int i, int levels, const SplotchLook& look,
                          int seed) {
  SplotchLevel level;
  level.index = i;
  // 32-bit arithmetic that wraps, so that a progress far beyond the scene's cannot overflow.
  level.slot = int(std::uint32_t(frame.whole) - std::uint32_t(i) + 3u);
  // Unsigned arithmetic wraps like the 32-bit integers the seeds were made with.
  level.seed = std::uint32_t(level.slot) * 31u + std::uint32_t(seed);
  const int n = std::clamp(look.count, 0, kMaxSplotchSprites);
  level.spread = look.scatter;
  int sprites = n;
  // Towards the end the levels crowd in: up to twice the sprites, half the spread.
  if (frame.b > 0.9f) {
    const float t = (frame.b - 0.9f) * 10.0f;
    level.spread = level.spread + (level.spread * 0.5f - level.spread) * t;
    sprites = kit::saturatingInt(float(n) + float(2 * n - n) * t);
  }
  level.sprites = std::max(0, std::min(sprites, 2 * n));
  level.fade = 1.0f;
  if (i == 0)
    level.fade = frame.f;
  else if (i == levels - 1)
    level.fade = 1.0f - frame.f;
  level.base = float(level.slot) * (1.0f / 23.0f) * 24.0f;
  level.bias = std::fabs(float(level.slot) - (frame.p + 1.0f)) * 1.25f;
  return level;
}

SplotchSprite nextSplotchSprite(kit::Rand& rng, const SplotchFrame& frame,
                                const SplotchLevel& level, const SplotchLook& look) {
  SplotchSprite s;
  const float u1 = rng.nextFloat(), u2 = rng.nextFloat(), u3 = rng.nextFloat();
  const float u4 = rng.nextFloat(), u5 = rng.nextFloat(), u6 = rng.nextFloat();
  s.x = (u1 * 0.7f * 2.0f + 0.6f - 1.0f) * level.spread;
  s.y = (u2 * 0.7f * 2.0f + 0.6f - 1.0f) * level.spread;
  s.size = std::clamp(look.size, -kMaxSplotchSize, kMaxSplotchSize) * (u3 * 0.25f + 0.75f);
  s.angle = u4 * 360.0f - 180.0f;
  s.levelScale = static_cast<float>(
      std::pow(4.0, 3.0 - (double(u5 - 0.5f) + double(level.index)) - double(frame.f)));
  const float v = u6 * 2.0f - 1.0f;
  s.texture = std::clamp(kit::saturatingInt(v * look.variance + level.base), 0, 23);
  const float u7 = rng.nextFloat();
  s.spin = (u7 * 6.0f - 3.0f) * frame.b * 50.0f;
  return s;
}
