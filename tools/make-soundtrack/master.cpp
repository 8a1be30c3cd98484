// The mastering chain. The limiter's gain curve is computed for the whole song at once: a
// minimum over a 10 ms look-ahead, an exponential release, then a 3 ms moving average whose
// window the look-ahead covers, so the smoothed gain never exceeds what any peak allows.
#include "tools/make-soundtrack/master.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "tools/make-soundtrack/loudness.h"

namespace soundtrack {

namespace {

void rumbleFilter(std::vector<float>& x) {
  Svf a, b;
  a.set(24.0, 0.7);
  b.set(24.0, 0.55);
  for (float& v : x) {
    a.tick(v);
    b.tick(a.high);
    v = b.high;
  }
}

void fadeOut(Bus& audio, std::int64_t start, std::int64_t end) {
  for (std::int64_t i = start; i < audio.frames(); ++i) {
    const double x = i >= end ? 1.0 : static_cast<double>(i - start) / (end - start);
    const float g = static_cast<float>(std::pow(std::cos(0.5 * kPi * x), 2.0));
    audio.left[i] *= g;
    audio.right[i] *= g;
  }
}

// Gain per frame that keeps `scale` × peak at or below `ceiling`.
void limiterGain(const std::vector<float>& peak, float scale, float ceiling,
                 std::vector<float>& gain) {
  const std::int64_t n = static_cast<std::int64_t>(peak.size());
  const std::int64_t hold = secondsToSamples(0.010), average = secondsToSamples(0.003);
  const double release = 1.0 - std::exp(-1.0 / (0.12 * kSampleRate));
  auto wanted = [&](std::int64_t i) {
    const float p = peak[i] * scale;
    return p > ceiling ? ceiling / p : 1.0f;
  };
  // Minimum of the wanted gain over [i, i + hold], with a monotonic queue of frame indices.
  std::deque<std::int64_t> q;
  std::vector<float> held(n);
  for (std::int64_t i = 0; i < n + hold; ++i) {
    if (i < n) {
      const float w = wanted(i);
      while (!q.empty() && wanted(q.back()) >= w) q.pop_back();
      q.push_back(i);
    }
    const std::int64_t out = i - hold;
    if (out < 0) continue;
    while (q.front() < out) q.pop_front();
    held[out] = wanted(q.front());
  }
  double g = 1.0;
  for (std::int64_t i = 0; i < n; ++i) {
    g = std::min<double>(held[i], g + (1.0 - g) * release);
    held[i] = static_cast<float>(g);
  }
  double sum = 0;
  for (std::int64_t i = 0; i < n; ++i) {
    sum += held[i];
    if (i >= average) sum -= held[i - average];
    const std::int64_t count = std::min<std::int64_t>(i + 1, average);
    // A small margin absorbs the rounding of the running sum.
    gain[i] = static_cast<float>(sum / count * 0.9995);
  }
}

void applyGain(const Bus& in, float scale, const std::vector<float>& gain, Bus& out) {
  for (std::int64_t i = 0; i < in.frames(); ++i) {
    out.left[i] = in.left[i] * scale * gain[i];
    out.right[i] = in.right[i] * scale * gain[i];
  }
}

float maxOf(const std::vector<float>& v) {
  float m = 0;
  for (float x : v) m = std::max(m, x);
  return m;
}

}  // namespace

MasterReport masterMix(Bus& audio, const MasterSettings& settings) {
  rumbleFilter(audio.left);
  rumbleFilter(audio.right);
  if (settings.fadeEnd > settings.fadeStart) fadeOut(audio, settings.fadeStart, settings.fadeEnd);

  const std::vector<float> peak = truePeakEnvelope(audio);
  const float ceiling = dbToGain(settings.ceilingDbtp);
  std::vector<float> gain(audio.frames());
  Bus out(audio.frames());
  double scaleDb = settings.targetLufs - integratedLoudness(audio);
  double lufs = 0;
  for (int pass = 0; pass < 6; ++pass) {
    limiterGain(peak, dbToGain(scaleDb), ceiling, gain);
    applyGain(audio, dbToGain(scaleDb), gain, out);
    lufs = integratedLoudness(out);
    if (std::fabs(lufs - settings.targetLufs) < 0.02) break;
    scaleDb += settings.targetLufs - lufs;
  }
  const float maxReduction = 1.0f / std::max(1e-6f, *std::min_element(gain.begin(), gain.end()));

  // Gain changes inside one interpolation window can still lift a point above the ceiling;
  // a second pass over the limited signal catches those few.
  std::vector<float> after = truePeakEnvelope(out);
  if (maxOf(after) > ceiling) {
    limiterGain(after, 1.0f, ceiling, gain);
    applyGain(out, 1.0f, gain, audio);
    after = truePeakEnvelope(audio);
    lufs = integratedLoudness(audio);
  } else {
    audio = std::move(out);
  }
  return MasterReport{lufs, gainToDb(maxOf(after)), scaleDb, gainToDb(maxReduction)};
}

}  // namespace soundtrack
