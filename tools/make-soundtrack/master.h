// Mastering of the final mix: rumble filter, the closing fade, loudness normalisation and a
// look-ahead true-peak limiter, iterated until the loudness sits on its target.
#pragma once

#include <cstdint>

#include "tools/make-soundtrack/bus.h"

namespace soundtrack {

struct MasterSettings {
  double targetLufs = -14.0;
  double ceilingDbtp = -1.8;                // leaves room for the overshoot that MP3 coding adds
  std::int64_t fadeStart = 0, fadeEnd = 0;  // frames; silence after fadeEnd
};

struct MasterReport {
  double lufs, truePeakDbtp, gainDb, maxReductionDb;
};

MasterReport masterMix(Bus& audio, const MasterSettings& settings);

}  // namespace soundtrack
