// The soundtrack's clock: sample rate, the beat the show is cut to, and the beat grid in samples.
// Every event of the song is placed through beatSample, so onsets land on exact grid samples.
#pragma once

#include <cmath>
#include <cstdint>

namespace soundtrack {

constexpr int kSampleRate = 44100;
constexpr double kBeatSeconds = 0.6854714468393809;  // 87.531 beats per minute
constexpr int kBeatsPerBar = 4;
constexpr int kStepsPerBeat = 4;  // sequencer steps are sixteenth notes
constexpr int kStepsPerBar = kBeatsPerBar * kStepsPerBeat;

// First sample of beat `beat` (fractions allowed), from time 0 in double precision.
inline std::int64_t beatSample(double beat) {
  return std::llround(beat * kBeatSeconds * kSampleRate);
}
inline std::int64_t barSample(double bar) {
  return beatSample(bar * kBeatsPerBar);
}
inline std::int64_t stepSample(int bar, double step) {
  return beatSample(bar * kBeatsPerBar + step / kStepsPerBeat);
}
inline std::int64_t secondsToSamples(double s) {
  return std::llround(s * kSampleRate);
}

}  // namespace soundtrack
