// The spectrum of what is playing: a Hann-windowed 1024-point real FFT of the mixed channels.
// Relies on kissfft; magnitudes are scaled so that a full-scale sine on a bin reads 1.0.
#include <kiss_fftr.h>

#include <cmath>

#include "kit/sound_pcm.h"

namespace kit::sound::detail {

namespace {

constexpr int kPoints = 1024;
constexpr int kBins = kPoints / 2;

struct Transform {
  kiss_fftr_cfg cfg = kiss_fftr_alloc(kPoints, 0, nullptr, nullptr);
  float window[kPoints];
  float windowSum = 0.0f;
  Transform() {
    for (int i = 0; i < kPoints; ++i) {
      window[i] = 0.5f - 0.5f * std::cos(2.0f * static_cast<float>(M_PI) * i / kPoints);
      windowSum += window[i];
    }
  }
  ~Transform() { kiss_fftr_free(cfg); }
};

float mixedSample(const Pcm& pcm, std::int64_t frame) {
  if (frame < 0 || frame >= pcm.frames()) return 0.0f;
  const std::int16_t* s = &pcm.samples[static_cast<std::size_t>(frame * pcm.channels)];
  float sum = 0.0f;
  for (int c = 0; c < pcm.channels; ++c) sum += s[c];
  return sum / (32768.0f * pcm.channels);
}

}  // namespace

void spectrum1024(const Pcm& pcm, std::int64_t frame, float* magnitudes) {
  static Transform transform;
  kiss_fft_scalar in[kPoints];
  kiss_fft_cpx out[kBins + 1];
  for (int i = 0; i < kPoints; ++i) in[i] = mixedSample(pcm, frame + i) * transform.window[i];
  kiss_fftr(transform.cfg, in, out);
  // A sine of amplitude A splits into two conjugate bins of A/2 each, hence the factor 2 for
  // every bin but the constant one.
  for (int k = 0; k < kBins; ++k) {
    float scale = (k == 0 ? 1.0f : 2.0f) / transform.windowSum;
    magnitudes[k] = std::hypot(out[k].r, out[k].i) * scale;
  }
}

}  // namespace kit::sound::detail
