// Reverb and echo processing over whole send buffers; the comb and all-pass lengths are the
// usual mutually prime tunings at 44.1 kHz, offset for the right channel to decorrelate it.
#include "tools/make-soundtrack/space.h"

#include <array>

namespace soundtrack {

namespace {

struct Comb {
  std::vector<float> line;
  std::size_t pos = 0;
  float store = 0;
  float feedback = 0, damp = 0;
  float tick(float in) {
    const float out = line[pos];
    store = out * (1.0f - damp) + store * damp;
    line[pos] = in + store * feedback;
    if (++pos == line.size()) pos = 0;
    return out;
  }
};

// All-pass stage with a fixed feedback of 0.5: the line stores the input plus half of what it
// held, and the output is the held value minus the input.
struct AllPass {
  std::vector<float> line;
  std::size_t pos = 0;
  float tick(float in) {
    const float buffered = line[pos];
    line[pos] = in + buffered * 0.5f;
    if (++pos == line.size()) pos = 0;
    return buffered - in;
  }
};

struct Channel {
  std::array<Comb, 8> combs;
  std::array<AllPass, 4> allPasses;
  // `spread` lengthens every comb and all-pass line by the same number of samples, so two channels
  // built with different spreads ring at slightly different delays.
  Channel(int spread, const ReverbSettings& s) {
    static const int kCombs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static const int kAllPasses[4] = {556, 441, 341, 225};
    for (int i = 0; i < 8; ++i) {
      combs[i].line.assign(kCombs[i] + spread, 0.0f);
      combs[i].feedback = static_cast<float>(s.roomSize);
      combs[i].damp = static_cast<float>(s.damping);
    }
    for (int i = 0; i < 4; ++i) allPasses[i].line.assign(kAllPasses[i] + spread, 0.0f);
  }
  float tick(float in) {
    float sum = 0;
    // The combs run in parallel on the same input and are summed; that sum then passes through the
    // all-passes in series.
    for (Comb& c : combs) sum += c.tick(in);
    for (AllPass& a : allPasses) sum = a.tick(sum);
    return sum;
  }
};

}  // namespace

void addReverb(const std::vector<float>& send, Bus& out, const ReverbSettings& settings) {
  Channel left(0, settings), right(23, settings);
  OnePole lowCut;
  lowCut.set(settings.lowCutHz);
  // The pre-delay leaves the first `pre` output frames untouched by the reverb. After that, frame
  // i reads send[i - pre], so `send` must hold at least out.frames() - pre samples.
  const std::int64_t pre = secondsToSamples(settings.preDelaySeconds);
  const float inputGain = 0.015f;
  const std::int64_t n = out.frames();
  for (std::int64_t i = 0; i < n; ++i) {
    const float dry = i >= pre ? send[i - pre] : 0.0f;
    const float in = lowCut.high(dry) * inputGain;
    out.left[i] += left.tick(in) * settings.wet;
    out.right[i] += right.tick(in) * settings.wet;
  }
}

void addPingPong(const std::vector<float>& send, Bus& out, double delayBeats, float feedback,
                 float wet) {
  // The two lines are d samples long, and `pos` wraps at d, so the delay must come to at least one
  // sample.
  const std::int64_t d = beatSample(delayBeats);
  std::vector<float> lineL(d, 0.0f), lineR(d, 0.0f);
  OnePole darkL, darkR, thinL, thinR;
  darkL.set(4500.0);
  darkR.set(4500.0);
  thinL.set(300.0);
  thinR.set(300.0);
  std::int64_t pos = 0;
  const std::int64_t n = out.frames();
  for (std::int64_t i = 0; i < n; ++i) {
    // Each slot is read before it is overwritten, so whatever is written at `pos` comes out d
    // frames later. A send hit appears on the left after d frames, then on the right after 2d
    // scaled by feedback, then on the left after 3d scaled by feedback squared. With feedback 0.5
    // that gives 1, 0.5, 0.25, and each pass is also low-passed at 4500 Hz and high-passed at 300
    // Hz.
    const float l = lineL[pos], r = lineR[pos];
    // The send enters on the left only; its echo crosses to the right and back.
    lineL[pos] = thinL.high(darkL.low(send[i] + r * feedback));
    lineR[pos] = thinR.high(darkR.low(l * feedback));
    out.left[i] += l * wet;
    out.right[i] += r * wet;
    if (++pos == d) pos = 0;
  }
}

}  // namespace soundtrack
