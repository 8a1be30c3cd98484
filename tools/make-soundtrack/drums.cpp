// Drum synthesis: pitched sines with pitch envelopes for kick and snare bodies, filtered noise
// and detuned square banks for the metal. Relies on the oscillators and filters of dsp.h.
#include "tools/make-soundtrack/drums.h"

#include <cmath>

namespace soundtrack {

namespace {

// Fades the last few milliseconds so a one-shot never ends on a step.
void fadeTail(Sample& s, double seconds) {
  // Clamping n to the length means a fade longer than the one-shot fades all of it. The gain ramps
  // linearly toward the end: for n = 4 the last four samples are scaled by 3/4, 2/4, 1/4 and 0.
  const std::int64_t n = std::min<std::int64_t>(s.size(), secondsToSamples(seconds));
  for (std::int64_t i = 0; i < n; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / n;
}

// Six detuned squares in the classic ratio of analogue cymbals: a dense inharmonic metal tone.
float metal(Osc* oscs) {
  // Dividing the sum of six ±1 squares by six keeps the tone near the range of a single
  // oscillator.
  float v = 0;
  for (int i = 0; i < 6; ++i) v += oscs[i].square();
  return v / 6.0f;
}

// Each Osc starts with inc 0, so this must run before metal; the lowest partial sits at base.
void tuneMetal(Osc* oscs, double base) {
  static const double kRatios[6] = {1.0, 1.4836, 1.8012, 2.5468, 2.6340, 3.8989};
  for (int i = 0; i < 6; ++i) oscs[i].setHz(base * kRatios[i]);
}

}  // namespace

Sample makeKick() {
  Sample s(secondsToSamples(0.62));
  Osc body;
  Noise noise(7);
  Svf clickFilter;
  clickFilter.set(3500.0, 0.8);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    // The pitch starts at 43 + 140 + 260 = 443 Hz and falls toward 43 Hz along two exponentials of
    // 28 ms and 3.5 ms.
    body.setHz(43.0 + 140.0 * std::exp(-t / 0.028) + 260.0 * std::exp(-t / 0.0035));
    // A 0.6 ms linear attack avoids a step at the first sample, then a 300 ms decay follows.
    const double amp = std::exp(-t / 0.30) * std::min(1.0, t / 0.0006);
    // Dividing by tanh(1.8) lets a saturated full-amplitude sine still peak at 1.
    const double v = std::tanh(1.8 * body.sine() * amp) / std::tanh(1.8);
    clickFilter.tick(noise.next());
    // The click is band-passed noise around 3.5 kHz that dies away with a 2.5 ms time constant.
    const double click = clickFilter.band * std::exp(-t / 0.0025) * 0.35;
    s[i] = static_cast<float>(v + click);
  }
  fadeTail(s, 0.03);
  return s;
}

Sample makeSnare(std::uint32_t seed) {
  Sample s(secondsToSamples(0.42));
  Osc tone1, tone2;
  Noise noise(seed);
  Svf hp, lp;
  hp.set(1400.0, 0.7);
  lp.set(9000.0, 0.7);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    // The tones begin 35% sharp and settle within tens of milliseconds; for example, 182 Hz starts
    // near 246 Hz.
    const double drop = 1.0 + 0.35 * std::exp(-t / 0.012);
    tone1.setHz(182.0 * drop);
    tone2.setHz(331.0 * drop);
    const double tone =
        0.55 * tone1.sine() * std::exp(-t / 0.055) + 0.3 * tone2.sine() * std::exp(-t / 0.035);
    hp.tick(noise.next());
    // The hiss is high-passed at 1.4 kHz and then low-passed at 9 kHz, so hp must tick before lp
    // reads hp.high.
    lp.tick(hp.high);
    const double rattle = lp.low * (0.9 * std::exp(-t / 0.13) + 0.5 * std::exp(-t / 0.018));
    s[i] = static_cast<float>((tone + rattle) * std::min(1.0, t / 0.0005));
  }
  fadeTail(s, 0.03);
  return s;
}

Sample makeClap(std::uint32_t seed) {
  Sample s(secondsToSamples(0.5));
  Noise noise(seed);
  Svf bp;
  bp.set(1250.0, 1.3);
  static const double kBursts[4] = {0.0, 0.0095, 0.0185, 0.029};
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    double env = 0;
    // Bursts start at 0, 9.5, 18.5 and 29 ms and each decays in 4.5 ms. Taking the maximum rather
    // than the sum keeps overlapping bursts at or below 1.
    for (double b : kBursts)
      if (t >= b) env = std::max(env, std::exp(-(t - b) / 0.0045));
    // After the last burst, a 130 ms tail at 0.55 gives the clap its room.
    if (t >= kBursts[3]) env = std::max(env, 0.55 * std::exp(-(t - kBursts[3]) / 0.13));
    bp.tick(noise.next());
    s[i] = static_cast<float>(bp.band * env * 2.2);
  }
  fadeTail(s, 0.03);
  return s;
}

Sample makeHat(std::uint32_t seed, double decaySeconds) {
  // The length is seven decay constants plus 10 ms, capped at 1.2 s; a decay of 0.05 s gives 0.36
  // s.
  Sample s(secondsToSamples(std::min(1.2, decaySeconds * 7.0 + 0.01)));
  Noise noise(seed);
  Osc oscs[6];
  // seed % 7 moves the base from 410 to 428 Hz, so each variant differs in pitch as well as noise.
  tuneMetal(oscs, 410.0 + (seed % 7) * 3.0);
  Svf hp1, hp2, bp;
  hp1.set(7200.0, 0.7);
  hp2.set(7200.0, 0.7);
  bp.set(11000.0, 0.9);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    bp.tick(metal(oscs));
    hp1.tick(0.55f * noise.next() + 0.9f * bp.band);
    // Two 7.2 kHz high-passes in series give a steeper cut than one.
    hp2.tick(hp1.high);
    const double env = std::exp(-t / decaySeconds) * std::min(1.0, t / 0.0004);
    s[i] = static_cast<float>(hp2.high * env);
  }
  fadeTail(s, 0.005);
  return s;
}

Sample makeCrash(std::uint32_t seed) {
  Sample s(secondsToSamples(3.0));
  Noise noise(seed);
  Osc oscs[6];
  // seed % 5 moves the base from 530 to 574 Hz.
  tuneMetal(oscs, 530.0 + (seed % 5) * 11.0);
  Svf hp, lp;
  hp.set(3800.0, 0.6);
  lp.set(15000.0, 0.6);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    hp.tick(0.8f * noise.next() + 0.5f * metal(oscs));
    lp.tick(hp.high);
    const double env =
        (0.7 * std::exp(-t / 0.9) + 0.3 * std::exp(-t / 0.08)) * std::min(1.0, t / 0.0008);
    s[i] = static_cast<float>(lp.low * env);
  }
  fadeTail(s, 0.2);
  return s;
}

Sample makeImpact(std::uint32_t seed) {
  Sample s(secondsToSamples(3.2));
  Osc boom;
  Noise noise(seed);
  Svf wash;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    boom.setHz(30.0 + 55.0 * std::exp(-t / 0.09));
    const double low = std::tanh(1.5 * boom.sine()) * std::exp(-t / 0.9);
    // i = 0 sets the filter before its first tick. The cutoff is updated every 32 samples, so the
    // sweep from 7180 Hz toward 180 Hz moves in small steps.
    if (i % 32 == 0) wash.set(180.0 + 7000.0 * std::exp(-t / 0.35), 0.8);
    wash.tick(noise.next());
    const double noiseEnv = std::exp(-t / 0.7) * std::min(1.0, t / 0.001);
    s[i] = static_cast<float>((0.8 * low + 0.6 * wash.low * noiseEnv) * std::min(1.0, t / 0.0008));
  }
  fadeTail(s, 0.4);
  return s;
}

}  // namespace soundtrack
