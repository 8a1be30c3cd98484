// The mix's room and echo: a Schroeder-Moorer reverb (parallel damped combs, series all-passes)
// and a tempo-synced ping-pong delay. Both read a mono send and add their stereo return to a bus.
#pragma once

#include <vector>

#include "tools/make-soundtrack/bus.h"

namespace soundtrack {

struct ReverbSettings {
  double roomSize = 0.86;  // comb feedback
  double damping = 0.35;   // high-frequency loss per comb pass
  double preDelaySeconds = 0.02;
  double lowCutHz = 220.0;  // keeps the bass out of the tail
  float wet = 1.0f;
};

void addReverb(const std::vector<float>& send, Bus& out, const ReverbSettings& settings);

// Echoes alternate left and right every `delayBeats`, each `feedback` quieter and darker.
void addPingPong(const std::vector<float>& send, Bus& out, double delayBeats, float feedback,
                 float wet);

}  // namespace soundtrack
