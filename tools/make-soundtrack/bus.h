// Audio buffers of the mix: a mono one-shot sample and a stereo bus the length of the song.
// Voices render into Sample and are dropped onto buses at grid positions by addSample.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/make-soundtrack/dsp.h"

namespace soundtrack {

using Sample = std::vector<float>;

struct Bus {
  std::vector<float> left, right;
  explicit Bus(std::int64_t frames = 0) : left(frames, 0.0f), right(frames, 0.0f) {}
  std::int64_t frames() const { return static_cast<std::int64_t>(left.size()); }
};

// Adds `sample` × gain at frame `at`, panned; what falls outside the bus is dropped.
inline void addSample(Bus& bus, std::int64_t at, const Sample& sample, float gain, float pan = 0) {
  float gl, gr;
  panGains(pan, gl, gr);
  const std::int64_t n = static_cast<std::int64_t>(sample.size());
  const std::int64_t begin = std::max<std::int64_t>(0, -at);
  const std::int64_t end = std::min(n, bus.frames() - at);
  for (std::int64_t i = begin; i < end; ++i) {
    bus.left[at + i] += sample[i] * gain * gl;
    bus.right[at + i] += sample[i] * gain * gr;
  }
}

// Adds a stereo pair of one-shots (left, right) × gain at frame `at`.
inline void addStereo(Bus& bus, std::int64_t at, const Sample& l, const Sample& r, float gain) {
  const std::int64_t n = static_cast<std::int64_t>(std::min(l.size(), r.size()));
  const std::int64_t begin = std::max<std::int64_t>(0, -at);
  const std::int64_t end = std::min(n, bus.frames() - at);
  for (std::int64_t i = begin; i < end; ++i) {
    bus.left[at + i] += l[i] * gain;
    bus.right[at + i] += r[i] * gain;
  }
}

// Adds a mono one-shot into a mono send buffer.
inline void addMono(std::vector<float>& send, std::int64_t at, const Sample& sample, float gain) {
  const std::int64_t n = static_cast<std::int64_t>(sample.size());
  const std::int64_t frames = static_cast<std::int64_t>(send.size());
  const std::int64_t begin = std::max<std::int64_t>(0, -at);
  const std::int64_t end = std::min(n, frames - at);
  for (std::int64_t i = begin; i < end; ++i) send[at + i] += sample[i] * gain;
}

}  // namespace soundtrack
