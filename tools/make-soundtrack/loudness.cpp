// The meters of mastering. The K-weighting filter pair is derived for the sample rate from its
// analogue prototype (shelf at 1682 Hz, +4 dB; high-pass at 38 Hz); sums run in double.
#include "tools/make-soundtrack/loudness.h"

#include <array>
#include <cmath>

namespace soundtrack {

namespace {

// Transposed direct form II with a1 and a2 already divided by a0. The state carries across ticks,
// so each channel needs fresh instances.
struct Biquad {
  double b0, b1, b2, a1, a2;
  double z1 = 0, z2 = 0;
  double tick(double x) {
    const double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
};

// Bilinear transform with tan prewarping. Working through the coefficients gives a gain of exactly
// 1 at DC and vh at Nyquist.
Biquad shelf() {
  const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
  const double k = std::tan(kPi * f0 / kSampleRate);
  const double vh = std::pow(10.0, gainDb / 20.0);
  const double vb = std::pow(vh, 0.4996667741545416);
  const double a0 = 1.0 + k / q + k * k;
  return Biquad{(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0,
                (vh - vb * k / q + k * k) / a0, 2.0 * (k * k - 1.0) / a0,
                (1.0 - k / q + k * k) / a0};
}

Biquad highPass() {
  const double f0 = 38.13547087602444, q = 0.5003270373238773;
  const double k = std::tan(kPi * f0 / kSampleRate);
  const double a0 = 1.0 + k / q + k * k;
  // The numerator 1, -2, 1 places a double zero at DC, so a constant input decays to nothing.
  return Biquad{1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

// Running sums of the K-weighted squares, so any block's mean square is one subtraction.
std::vector<double> weightedEnergy(const std::vector<float>& x) {
  Biquad s = shelf(), h = highPass();
  // The extra leading zero makes sums[b] - sums[a] the energy of frames [a, b).
  std::vector<double> sums(x.size() + 1, 0.0);
  for (std::size_t i = 0; i < x.size(); ++i) {
    // The shelf comes first and the high-pass second, matching the K-weighting order.
    const double y = h.tick(s.tick(x[i]));
    sums[i + 1] = sums[i] + y * y;
  }
  return sums;
}

double toLufs(double meanSquare) {
  // The 1e-30 floor keeps log10 finite, so silence measures -300.691.
  return -0.691 + 10.0 * std::log10(std::max(meanSquare, 1e-30));
}

}  // namespace

double integratedLoudness(const Bus& audio) {
  const std::vector<double> l = weightedEnergy(audio.left), r = weightedEnergy(audio.right);
  // Blocks of 400 ms stepping by 100 ms overlap by 75%. A trailing partial block is dropped, so
  // audio shorter than 0.4 s returns -200.
  const std::int64_t block = secondsToSamples(0.4), hop = secondsToSamples(0.1);
  std::vector<double> blocks;
  for (std::int64_t at = 0; at + block <= audio.frames(); at += hop) {
    // Channel mean squares are added, not averaged.
    const double z = (l[at + block] - l[at] + r[at + block] - r[at]) / block;
    if (toLufs(z) > -70.0) blocks.push_back(z);
  }
  if (blocks.empty()) return -200.0;
  double mean = 0;
  for (double z : blocks) mean += z;
  // The relative gate sits 10 LU below the loudness of the blocks that passed the absolute gate.
  const double relativeGate = toLufs(mean / blocks.size()) - 10.0;
  double sum = 0;
  std::size_t count = 0;
  for (double z : blocks)
    if (toLufs(z) > relativeGate) sum += z, ++count;
  return count ? toLufs(sum / count) : -200.0;
}

std::vector<float> truePeakEnvelope(const Bus& audio) {
  constexpr int kHalf = 8;  // taps each side of the interpolated point
  std::array<std::array<float, 2 * kHalf>, 3> taps;
  for (int p = 0; p < 3; ++p) {
    // The three fractional positions are 0.25, 0.5 and 0.75 of the way to the next sample.
    const double mu = (p + 1) / 4.0;
    for (int j = 0; j < 2 * kHalf; ++j) {
      // Since mu is fractional, t is never an integer, so the sinc never divides zero by zero.
      const double t = (j - kHalf + 1) - mu;  // distance from the point to x[n + j - kHalf + 1]
      const double sinc = std::sin(kPi * t) / (kPi * t);
      const double window = 0.5 * (1.0 + std::cos(kPi * t / (kHalf + 0.5)));
      taps[p][j] = static_cast<float>(sinc * window);
    }
  }
  const std::int64_t n = audio.frames();
  std::vector<float> env(n, 0.0f);
  for (const std::vector<float>* ch : {&audio.left, &audio.right}) {
    const std::vector<float>& x = *ch;
    for (std::int64_t i = 0; i < n; ++i) {
      float peak = std::fabs(x[i]);
      // Interpolation runs only where all 16 taps fit, from i = 7 to n - 9; at the edges only the
      // sample itself counts.
      if (i >= kHalf - 1 && i + kHalf < n) {
        // w[0] is x[i - 7] and w[15] is x[i + 8]; the interpolated point lies between w[7] = x[i]
        // and w[8] = x[i + 1].
        const float* w = &x[i - kHalf + 1];
        for (int p = 0; p < 3; ++p) {
          float y = 0;
          for (int j = 0; j < 2 * kHalf; ++j) y += taps[p][j] * w[j];
          peak = std::max(peak, std::fabs(y));
        }
      }
      // env persists across both channel passes, so it ends up holding the larger of the two.
      env[i] = std::max(env[i], peak);
    }
  }
  return env;
}

}  // namespace soundtrack
