// The mix the song renders into: three stereo buses and two mono effect sends.
// `ducked` is pumped by the kick's sidechain; `drums` and `dry` are not.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/make-soundtrack/bus.h"

namespace soundtrack {

struct Mix {
  Bus drums, ducked, dry;
  std::vector<float> reverbSend, delaySend;
  explicit Mix(std::int64_t frames)
      : drums(frames), ducked(frames), dry(frames), reverbSend(frames), delaySend(frames) {}
  std::int64_t frames() const { return drums.frames(); }
};

// Where a voice goes: one bus plus how much of it feeds the reverb and the echo.
struct Target {
  Bus* bus;
  std::vector<float>* reverb;
  std::vector<float>* delay;
  float reverbAmount = 0;
  float delayAmount = 0;

  void add(std::int64_t frame, float l, float r) const {
    if (frame < 0 || frame >= bus->frames()) return;
    bus->left[frame] += l;
    bus->right[frame] += r;
    const float mono = 0.5f * (l + r);
    (*reverb)[frame] += mono * reverbAmount;
    (*delay)[frame] += mono * delayAmount;
  }
};

// A value that changes over the song (a cutoff in Hz, a level), asked for by frame.
using Curve = std::function<double(std::int64_t frame)>;

}  // namespace soundtrack
