// Building blocks of the soundtrack's synthesis: band-limited oscillators, filters, noise, panning.
// Small value types that run one sample at a time at kSampleRate; nothing here allocates.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "kit/rand.h"
#include "tools/make-soundtrack/tempo.h"

namespace soundtrack {

constexpr double kPi = 3.14159265358979323846;

inline double midiToHz(double note) {
  return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}
inline float dbToGain(double db) {
  return static_cast<float>(std::pow(10.0, db / 20.0));
}
inline double gainToDb(double g) {
  return 20.0 * std::log10(std::max(g, 1e-12));
}
inline float clamp01(double x) {
  return static_cast<float>(std::min(1.0, std::max(0.0, x)));
}
inline float smoothstep(double x) {
  const float t = clamp01(x);
  return t * t * (3.0f - 2.0f * t);
}

// Equal-power pan gains for pan in [-1, 1].
inline void panGains(float pan, float& left, float& right) {
  const double a = (pan + 1.0) * 0.25 * kPi;
  left = static_cast<float>(std::cos(a) * std::sqrt(2.0));
  right = static_cast<float>(std::sin(a) * std::sqrt(2.0));
}

// Saw, square and sine from one phase in [0, 1); polyBLEP keeps the edges below Nyquist.
struct Osc {
  double phase = 0.0;
  double inc = 0.0;

  void setHz(double hz) { inc = hz / kSampleRate; }
  static double blep(double t, double dt) {
    if (t < dt) {
      t /= dt;
      return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
      t = (t - 1.0) / dt;
      return t * t + t + t + 1.0;
    }
    return 0.0;
  }
  void advance() {
    phase += inc;
    if (phase >= 1.0) phase -= 1.0;
  }
  float saw() {
    const double v = 2.0 * phase - 1.0 - blep(phase, inc);
    advance();
    return static_cast<float>(v);
  }
  float square() {
    double v = phase < 0.5 ? 1.0 : -1.0;
    v += blep(phase, inc);
    double half = phase + 0.5;
    if (half >= 1.0) half -= 1.0;
    v -= blep(half, inc);
    advance();
    return static_cast<float>(v);
  }
  float sine() {
    const double v = std::sin(2.0 * kPi * phase);
    advance();
    return static_cast<float>(v);
  }
};

// Topology-preserving state-variable filter: low, band and high outputs from one update.
struct Svf {
  float a1 = 0, a2 = 0, a3 = 0, k = 1;
  float ic1 = 0, ic2 = 0;
  float low = 0, band = 0, high = 0;

  void set(double hz, double q) {
    hz = std::min(std::max(hz, 10.0), kSampleRate * 0.45);
    const double g = std::tan(kPi * hz / kSampleRate);
    k = static_cast<float>(1.0 / q);
    a1 = static_cast<float>(1.0 / (1.0 + g * (g + k)));
    a2 = static_cast<float>(g) * a1;
    a3 = static_cast<float>(g) * a2;
  }
  void tick(float v0) {
    const float v3 = v0 - ic2;
    const float v1 = a1 * ic1 + a2 * v3;
    const float v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2.0f * v1 - ic1;
    ic2 = 2.0f * v2 - ic2;
    low = v2;
    band = v1;
    high = v0 - k * v1 - v2;
  }
};

// One-pole low-pass; high() gives the complementary high-pass of the same input.
struct OnePole {
  float a = 0, z = 0;
  void set(double hz) { a = static_cast<float>(1.0 - std::exp(-2.0 * kPi * hz / kSampleRate)); }
  float low(float x) { return z += a * (x - z); }
  float high(float x) { return x - low(x); }
};

// White noise in [-1, 1) from the kit's Mersenne twister, so every seed gives the same hiss.
struct Noise {
  kit::Rand rand;
  explicit Noise(std::uint32_t seed) : rand(seed) {}
  float next() { return 2.0f * rand.nextFloat() - 1.0f; }
};

}  // namespace soundtrack
