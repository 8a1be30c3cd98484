// The numbers of fxSplotches' zoom for one frame: which seed slot each level shows, how it fades
// and blurs, how many sprites it scatters and where each lands. Relies on kit::Rand only, so
// tests can follow the zoom without GL.
//
//   const SplotchFrame frame = splotchFrame(b);
//   for (int i = 0; i < levels; ++i) {
//     const SplotchLevel level = splotchLevel(frame, i, levels, look, seed);
//     rng.seed(level.seed);
//     for (int k = 0; k < level.sprites; ++k) draw(nextSplotchSprite(rng, frame, level, look));
//   }
#pragma once

#include <cstdint>
#include <string>

#include "kit/rand.h"

constexpr int kSplotchTextureCount = 24;
// What a frame can draw: below the 16th level a sprite is far smaller than a pixel. The sprites
// are blended, so every one of them costs its whole area, which grows with the square of its
// size: 16 levels of 40 (twice that at the end) at size 2 take llvmpipe about half a second at
// 960x540 as the colour zoom ends; at size 4 they took a second, and larger ones take seconds.
constexpr int kMaxSplotchLevels = 16;
constexpr int kMaxSplotchSprites = 40;
constexpr float kMaxSplotchSize = 2.0f;

// The sprite image of a texture index: four per theme, themes in the order of the zoom.
std::string splotchTextureName(int index);

// The effect's parameter set, as read each frame.
struct SplotchLook {
  int count = 0;         // sprites per level, truncated
  float scatter = 0.0f;  // spread of the positions
  float size = 0.0f;     // sprite size before the per-sprite factor, taken within +-kMaxSplotchSize
  float variance = 0.0f;  // spread of the texture index around the level's base
};

struct SplotchFrame {
  float b;      // progress over the scene, 0 to 1
  float p;      // b x 24: a new level every 1/24
  int whole;    // p truncated
  float f;      // fraction of p: how far every level has shrunk towards the next
  float alpha;  // fade-in over the first 5 % of the scene
};

struct SplotchLevel {
  int index;  // 0 is the largest level
  int slot;   // the level's place in the endless zoom; its sprites follow the slot
  std::uint32_t seed;
  int sprites;
  float spread;
  float fade;
  float base;  // texture index the level centres on
  float bias;  // mip bias: the level nearest the focus is the sharpest
};

struct SplotchSprite {
  float x, y;  // offset before the level's scale
  float size;
  float angle;       // degrees
  float levelScale;  // 4 to the power of the level's distance from the smallest
  int texture;
  float spin;  // degrees about the view axis, growing with b
};

SplotchFrame splotchFrame(float b);
// The "levels" parameter truncated, within 0 to kMaxSplotchLevels.
int splotchLevelCount(float levels);
// The level's sprite count comes from look.count, taken within 0 to kMaxSplotchSprites.
SplotchLevel splotchLevel(const SplotchFrame& frame, int i, int levels, const SplotchLook& look,
                          int seed);
// Seven draws of the generator, in order.
SplotchSprite nextSplotchSprite(kit::Rand& rng, const SplotchFrame& frame,
                                const SplotchLevel& level, const SplotchLook& look);
