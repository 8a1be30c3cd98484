// Decoded sound inside the sound layer: the 16-bit PCM of a stream, its decoder and its spectrum.
// Private to kit/sound_*.cpp; the rest of the program uses kit/sound.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace kit::sound::detail {

struct Pcm {
  std::vector<std::int16_t> samples;  // interleaved by channel
  int channels = 0;
  int rate = 0;
  std::int64_t frames() const {
    return channels ? static_cast<std::int64_t>(samples.size()) / channels : 0;
  }
};

// Decodes a whole MPEG audio stream into `pcm`; an error code of kit/sound.h (kOk on success).
// `progress`, when given, runs after each decoded block (the format is known from the first on);
// returning false stops the decode with kErrorBusy and an empty `pcm`.
int decodeMp3(const std::uint8_t* data, std::size_t size, Pcm& pcm,
              const std::function<bool(const Pcm&)>& progress = {});

// 512 magnitudes of the Hann-windowed spectrum of the 1024 frames from `frame` on, channels
// mixed, frames outside the stream read as silence.
void spectrum1024(const Pcm& pcm, std::int64_t frame, float* magnitudes);

}  // namespace kit::sound::detail
