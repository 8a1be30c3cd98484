// fxRoom2's bars per frame: the music's 1024-point spectrum as the sound layer computes it, beside
// a bare kissfft transform of the same size as its floor, and the bars' update from fxRoom2's own
// script. Relies on the sound layer's spectrum, kissfft and the waveform with its script globals.
#include "scenes/waveform.h"

#include <benchmark/benchmark.h>
#include <kiss_fftr.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <streambuf>

#include "kit/asset_folders.h"
#include "kit/console.h"
#include "kit/sound_pcm.h"
#include "resources/music.h"
#include "scenes/fx_room2.h"
#include "script/script.h"

namespace {

constexpr int kRate = 44100;
constexpr int kFramesPerShowFrame = kRate / 60;
constexpr int kPoints = 1024;

// Ten seconds of a stereo chord with a beat on it: enough spectrum for every bar to move.
kit::sound::detail::Pcm makeChord() {
  kit::sound::detail::Pcm pcm;
  pcm.channels = 2;
  pcm.rate = kRate;
  pcm.samples.resize(std::size_t(10 * kRate) * 2);
  for (std::size_t i = 0; i < pcm.samples.size() / 2; ++i) {
    const double t = double(i) / kRate;
    const double beat = std::exp(-8.0 * std::fmod(t, 0.5));
    const double v = 0.3 * std::sin(2 * M_PI * 110 * t) * beat +
                     0.2 * std::sin(2 * M_PI * 440 * t) + 0.1 * std::sin(2 * M_PI * 3520 * t);
    pcm.samples[2 * i] = pcm.samples[2 * i + 1] = std::int16_t(v * 32767.0);
  }
  return pcm;
}

std::int64_t nextFrame(std::int64_t frame, const kit::sound::detail::Pcm& pcm) {
  frame += kFramesPerShowFrame;
  return frame + kPoints < pcm.frames() ? frame : 0;
}

void BM_SpectrumOfAFrame(benchmark::State& state) {
  const kit::sound::detail::Pcm pcm = makeChord();
  float bins[kFftBinCount];
  std::int64_t frame = 0;
  for (auto _ : state) {
    kit::sound::detail::spectrum1024(pcm, frame, bins);
    benchmark::DoNotOptimize(bins);
    frame = nextFrame(frame, pcm);
  }
}
BENCHMARK(BM_SpectrumOfAFrame)->Unit(benchmark::kMicrosecond);

// The floor: the real transform alone, on input already windowed and mixed.
void BM_PlainKissFftr1024(benchmark::State& state) {
  kiss_fftr_cfg cfg = kiss_fftr_alloc(kPoints, 0, nullptr, nullptr);
  kiss_fft_scalar in[kPoints];
  kiss_fft_cpx out[kPoints / 2 + 1];
  for (int i = 0; i < kPoints; ++i) in[i] = float(std::sin(0.37 * i) * 0.5);
  for (auto _ : state) {
    kiss_fftr(cfg, in, out);
    benchmark::DoNotOptimize(out);
  }
  kiss_fftr_free(cfg);
}
BENCHMARK(BM_PlainKissFftr1024)->Unit(benchmark::kMicrosecond);

struct NullBuffer : std::streambuf {
  int overflow(int c) override { return c; }
};

// The bars' update of one frame: the script's ten tuning globals, the 256 targets from this
// frame's waveform and spectrum, and the heights eased towards them.
void BM_BarsUpdateOfAFrame(benchmark::State& state) {
  NullBuffer discard;
  std::ostream quiet(&discard);
  kit::setConsoleStream(&quiet);
  kit::addAssetDirectory(QUON_SOURCE_DIR "/assets");
  room2Script = new Script("fxRoom2.s", nullptr);
  // Sixteen frames of analyses made beforehand; each iteration copies one in, as the music layer
  // fills its arrays once per frame (the copy of 4 KB is part of the time).
  const kit::sound::detail::Pcm pcm = makeChord();
  constexpr int kFrames = 16;
  static float bins[kFrames][kFftBinCount], samples[kFrames][kWaveformSampleCount];
  std::int64_t frame = 0;
  for (int k = 0; k < kFrames; ++k, frame = nextFrame(frame, pcm)) {
    kit::sound::detail::spectrum1024(pcm, frame, bins[k]);
    for (int i = 0; i < kWaveformSampleCount; ++i)
      samples[k][i] = float(pcm.samples[std::size_t(2 * (frame + i))]) / 32768.0f;
  }
  Waveform bars;
  int k = 0;
  for (auto _ : state) {
    std::memcpy(fftBins, bins[k], sizeof fftBins);
    std::memcpy(waveformSamples, samples[k], sizeof waveformSamples);
    fftValid = waveformValid = true;
    k = (k + 1) % kFrames;
    bars.updateWaveform(1.0f, 5.0f);
    benchmark::DoNotOptimize(bars.waveBars.get());
  }
  delete room2Script;
  room2Script = nullptr;
  kit::setConsoleStream(nullptr);
}
BENCHMARK(BM_BarsUpdateOfAFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
