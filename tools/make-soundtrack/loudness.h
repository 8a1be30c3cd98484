// Loudness and peak measurement for mastering: integrated loudness after ITU BS.1770 (K-weighted,
// 400 ms blocks, absolute and relative gates) and a 4x-oversampled true-peak envelope.
#pragma once

#include <vector>

#include "tools/make-soundtrack/bus.h"

namespace soundtrack {

// Integrated loudness of a stereo signal in LUFS (-inf as -200 for silence).
double integratedLoudness(const Bus& audio);

// For each frame n the largest magnitude, over both channels, of sample n and of the three
// interpolated points between n and n + 1: what a 4x-oversampling peak meter sees.
std::vector<float> truePeakEnvelope(const Bus& audio);

}  // namespace soundtrack
