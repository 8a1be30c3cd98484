// Work buffers that the voxel code keeps between calls, so that a frame which meshes or blurs
// the same grid again allocates nothing. Relies on std::vector only.
#pragma once

#include <cstddef>
#include <vector>

// A kept buffer far larger than the work at hand is made anew at its size rather than kept:
// one huge grid must not hold its memory for the rest of the run.
constexpr std::size_t kKeptBufferFloorBytes = std::size_t(4) << 20;
constexpr std::size_t kKeptBufferSlack = 8;

// Makes `kept` hold at least `count` elements (their values unspecified): it grows when too
// small, and shrinks to `count` when it holds more than kKeptBufferSlack times that and more than
// kKeptBufferFloorBytes.
template <typename T>
void fitKeptBuffer(std::vector<T>& kept, std::size_t count) {
  if (kept.size() < count) {
    kept.resize(count);
  } else if (kept.size() / kKeptBufferSlack > count &&
             kept.size() * sizeof(T) > kKeptBufferFloorBytes) {
    std::vector<T>(count).swap(kept);
  }
}
