// Decoding the show's music (assets/ashwren06.mp3, made by its generator) from memory into 16-bit
// PCM, as the start-up does once. Relies on the kit's MP3 decoder alone.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "kit/sound_pcm.h"

namespace {

void BM_DecodeTheMusic(benchmark::State& state) {
  std::ifstream in(QUON_SOURCE_DIR "/assets/ashwren06.mp3", std::ios::binary);
  const std::vector<std::uint8_t> mp3((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
  if (mp3.empty()) {
    state.SkipWithError("assets/ashwren06.mp3 is missing; build the assets first");
    return;
  }
  for (auto _ : state) {
    kit::sound::detail::Pcm pcm;
    kit::sound::detail::decodeMp3(mp3.data(), mp3.size(), pcm);
    benchmark::DoNotOptimize(pcm.samples.data());
  }
}
BENCHMARK(BM_DecodeTheMusic)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
