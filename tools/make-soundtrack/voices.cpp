// Pitched voices of the soundtrack: subtractive synthesis from polyBLEP oscillators and
// state-variable filters (dsp.h); filter coefficients are refreshed every kControlFrames.
#include "tools/make-soundtrack/voices.h"

#include <cmath>

namespace soundtrack {

namespace {

// Filter settings are recomputed once every 32 frames, which is about 0.73 ms at 44.1 kHz, instead
// of on every sample.
constexpr int kControlFrames = 32;

// Attack-decay-sustain-release level at t seconds into a note held for `held` seconds.
double adsr(double t, double held, double a, double d, double s, double r) {
  // Attack ramps linearly from 0 to 1 over `a` seconds. Decay then falls exponentially towards `s`
  // with time constant `d`. For example, with s 0.8 and d 0.8, the level one second after the
  // attack ends is 0.8 + 0.2·e^-1.25 ≈ 0.857.
  double level;
  if (t < a)
    level = t / a;
  else
    level = s + (1.0 - s) * std::exp(-(t - a) / d);
  if (t > held) {
    // Release starts from the level the note actually had at `held`, even when it was cut off
    // during the attack (held / a), and then decays exponentially with time constant `r`. It never
    // reaches zero by itself.
    const double atRelease = held < a ? held / a : s + (1.0 - s) * std::exp(-(held - a) / d);
    level = atRelease * std::exp(-(t - held) / r);
  }
  return level;
}

// Renders five release time constants past the note end, where exp(-5) ≈ 0.0067 of the
// release-start level remains. For example, 0.45 s gives 2.25 s, which is 99225 frames.
std::int64_t releaseFrames(double seconds) {
  return secondsToSamples(seconds * 5.0);
}

}  // namespace

void renderPadChord(const Target& out, std::int64_t start, std::int64_t length,
                    const std::vector<int>& notes, float gain, const Curve& cutoffHz,
                    std::uint32_t seed) {
  static const double kDetune[7] = {-0.30, -0.19, -0.09, 0.0, 0.085, 0.2, 0.31};
  constexpr double kRelease = 0.45;
  // Voice v plays chord note v / 7 with detune kDetune[v % 7], in semitones between -0.30 and
  // +0.31.
  const int voices = static_cast<int>(notes.size()) * 7;
  std::vector<Osc> oscs(voices);
  std::vector<float> panL(voices), panR(voices);
  Noise phases(seed);
  for (int v = 0; v < voices; ++v) {
    const int note = v / 7, j = v % 7;
    oscs[v].setHz(midiToHz(notes[note] + kDetune[j]));
    // Maps a value in [-1, 1] to a start phase in [0, 1]. The phases come from `seed`, so the same
    // seed always gives the same chord.
    oscs[v].phase = 0.5 * (phases.next() + 1.0);
    // The pan sign alternates with the detune index and flips on odd chord notes, and the
    // magnitude grows from 0.25 to 0.85. For example, note 0 with j = 3 gives +1 · 0.55 · -1 =
    // -0.55.
    const float spread = ((j % 2) ? 1.0f : -1.0f) * (0.25f + 0.1f * j) * ((note % 2) ? 1 : -1);
    panGains(std::max(-0.95f, std::min(0.95f, spread)), panL[v], panR[v]);
  }
  // Divides by the square root of the voice count. For example, a three-note chord has 21 saws and
  // gets gain / 4.58.
  const float voiceGain = gain / std::sqrt(static_cast<float>(voices));
  Svf l1, l2, r1, r2;
  // Output runs past start + length by the release tail, so the Target receives frames beyond the
  // held length.
  const std::int64_t total = length + releaseFrames(kRelease);
  const double held = static_cast<double>(length) / kSampleRate;
  for (std::int64_t i = 0; i < total; ++i) {
    if (i % kControlFrames == 0) {
      // The cutoff curve is read at absolute song frames, so a chord follows the same sweep
      // wherever it starts.
      const double hz = cutoffHz(start + i);
      l1.set(hz, 0.8);
      l2.set(hz, 0.6);
      r1.set(hz, 0.8);
      r2.set(hz, 0.6);
    }
    float l = 0, r = 0;
    for (int v = 0; v < voices; ++v) {
      const float s = oscs[v].saw();
      l += s * panL[v];
      r += s * panR[v];
    }
    const double t = static_cast<double>(i) / kSampleRate;
    const float env = static_cast<float>(adsr(t, held, 0.25, 0.8, 0.8, kRelease)) * voiceGain;
    // Each side uses two filters in cascade, with the second fed by the first one's low output.
    l1.tick(l);
    l2.tick(l1.low);
    r1.tick(r);
    r2.tick(r1.low);
    out.add(start + i, l2.low * env, r2.low * env);
  }
}

void renderBass(const Target& out, const Note& note, double cutoffHz, double envelopeHz) {
  constexpr double kRelease = 0.025;
  const double hz = midiToHz(note.pitch);
  Osc a, b, sub;
  a.setHz(hz);
  // The second saw runs at a ratio of 1.0045, about 7.8 cents sharp, with an offset phase, so the
  // pair beats slowly.
  b.setHz(hz * 1.0045);
  b.phase = 0.37;
  sub.setHz(hz);
  Svf f1, f2;
  const std::int64_t total = note.length + releaseFrames(kRelease);
  const double held = static_cast<double>(note.length) / kSampleRate;
  for (std::int64_t i = 0; i < total; ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    if (i % kControlFrames == 0) {
      // The cutoff starts at cutoffHz + envelopeHz and falls back to cutoffHz with a 0.11 s time
      // constant.
      const double c = cutoffHz + envelopeHz * std::exp(-t / 0.11);
      f1.set(c, 0.9);
      f2.set(c, 0.75);
    }
    f1.tick(0.5f * (a.saw() + b.saw()));
    f2.tick(f1.low);
    const double env = adsr(t, held, 0.003, 0.3, 0.85, kRelease);
    // The unfiltered sine sub is mixed in before the tanh drive, so loud notes saturate softly
    // rather than clip.
    const double v = std::tanh(1.4 * (0.7 * f2.low + 0.8 * sub.sine())) * env * note.gain;
    out.add(note.start + i, static_cast<float>(v), static_cast<float>(v));
  }
}

void renderLead(const Target& out, const Note& note, double brightness) {
  constexpr double kRelease = 0.16;
  const double hz = midiToHz(note.pitch);
  Osc s1, s2, s3, sq, vib;
  s2.phase = 0.31;
  s3.phase = 0.67;
  vib.setHz(5.4);
  Svf f1, f2;
  const std::int64_t total = note.length + releaseFrames(kRelease);
  const double held = static_cast<double>(note.length) / kSampleRate;
  for (std::int64_t i = 0; i < total; ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    // Vibrato depth is 0.16 semitones scaled by a smoothstep that starts at 0.22 s. At full depth
    // the bend factor peaks at 2^(0.16/12) ≈ 1.0093.
    const double depth = 0.16 * smoothstep((t - 0.22) / 0.35);
    const double bend = std::pow(2.0, depth * vib.sine() / 12.0);
    // Oscillator pitches are only updated at control frames, so the vibrato changes in steps of 32
    // frames.
    if (i % kControlFrames == 0) {
      s1.setHz(hz * bend);
      s2.setHz(hz * bend * 1.0058);
      s3.setHz(hz * bend * 0.9945);
      sq.setHz(hz * bend * 0.5);
      // The cutoff falls from 3500 × brightness at the onset towards 900 × brightness with a 0.3 s
      // time constant.
      const double c = (900.0 + 2600.0 * std::exp(-t / 0.3)) * brightness;
      f1.set(c, 1.1);
      f2.set(c, 0.7);
    }
    const float mix = 0.34f * (s1.saw() + s2.saw() + s3.saw()) + 0.3f * sq.square();
    f1.tick(mix);
    f2.tick(f1.low);
    const float v =
        f2.low * static_cast<float>(adsr(t, held, 0.006, 0.25, 0.7, kRelease)) * note.gain;
    out.add(note.start + i, v, v);
  }
}

void renderPluck(const Target& out, const Note& note, double brightness, float pan) {
  constexpr double kDecay = 0.22;
  const double hz = midiToHz(note.pitch);
  Osc saw, sq;
  saw.setHz(hz);
  sq.setHz(hz * 1.003);
  Svf f;
  float gl, gr;
  panGains(pan, gl, gr);
  // The pluck has no held stage. Its envelope decays from the onset no matter how long the note
  // is, with a 2 ms linear fade-in, and the render stops four decay constants (0.88 s) after the
  // note length.
  const std::int64_t total = note.length + secondsToSamples(kDecay * 4.0);
  for (std::int64_t i = 0; i < total; ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    // The cutoff drops from 4550 × brightness towards 350 × brightness with a 60 ms time constant.
    if (i % kControlFrames == 0) f.set((350.0 + 4200.0 * std::exp(-t / 0.06)) * brightness, 1.3);
    f.tick(0.6f * saw.saw() + 0.4f * sq.square());
    const double env = std::exp(-t / kDecay) * std::min(1.0, t / 0.002);
    const float v = f.low * static_cast<float>(env) * note.gain;
    out.add(note.start + i, v * gl, v * gr);
  }
}

void renderSweep(const Target& out, std::int64_t start, std::int64_t length, bool up, float gain,
                 std::uint32_t seed) {
  Noise nl(seed), nr(seed + 1);
  Svf fl, fr;
  for (std::int64_t i = 0; i < length; ++i) {
    const double x = static_cast<double>(i) / length;
    const double p = up ? x : 1.0 - x;
    if (i % kControlFrames == 0) {
      // The centre frequency moves between 250 Hz (p = 0) and 250 × 40 = 10 kHz (p = 1). The right
      // channel sits 7% higher than the left, and its noise uses a different seed.
      const double hz = 250.0 * std::pow(40.0, p);
      fl.set(hz, 2.2);
      fr.set(hz * 1.07, 2.2);
    }
    fl.tick(nl.next());
    fr.tick(nr.next());
    // The riser swells as x², and the downlifter fades as (1 - x)^1.6. Both get a fade-in over the
    // first 1/200 of the length and a fade-out over the last 1/60. For example, over 44100 frames
    // these are 220 and 735 frames.
    const double env = (up ? x * x : std::pow(1.0 - x, 1.6)) * std::min(1.0, (1.0 - x) * 60.0) *
                       std::min(1.0, x * 200.0);
    const float g = static_cast<float>(env) * gain;
    out.add(start + i, fl.band * g, fr.band * g);
  }
}

}  // namespace soundtrack
