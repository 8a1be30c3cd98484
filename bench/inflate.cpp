// One frame of fxInflate at its worst: four fixed steps of the 1538-particle soft body, each
// with the render-mesh rebuild of 6144 tile vertices. Relies on the scene's build and step alone.
#include <benchmark/benchmark.h>

#include "kit/perlin.h"
#include "scenes/fx_inflate.h"

namespace {

void BM_InflateFrameOfFourSteps(benchmark::State& state) {
  inflatePerlin = new kit::Perlin(4, kit::Perlin::kDefaultSeed);
  buildInflatePhysics();
  inflateAmount = 20.0f;
  noiseAmount = 10.0f;
  int step = 0;
  for (auto _ : state) {
    for (int i = 0; i < kInflateMaxStepsPerFrame; ++i, ++step)
      stepInflate(float(step) * kInflateStepSeconds, 0.0f, 4.0f, 10.0f, 0.004f);
    benchmark::DoNotOptimize(inflateRenderMesh.positions.data());
  }
  shutdownInflate();
}
BENCHMARK(BM_InflateFrameOfFourSteps)->Unit(benchmark::kMillisecond);

}  // namespace
