// The zipper ball's per-frame loop on the host: the layout of its shells and blades with the
// uniform values of every blade, as fxRoom1 and fxDestructo draw it (28 blades, 3 shells), each
// draw's work standing in as a sum. Relies on forEachZipperBlade alone.
#include <benchmark/benchmark.h>

#include "scenes/fx_zipper_ball.h"

namespace {

void BM_ZipperBallLayout(benchmark::State& state) {
  float sum = 0.0f;
  for (auto _ : state) {
    forEachZipperBlade(
        120.0f, 7.0f, 28, 3, [&sum](const glm::vec2& radius) { sum += radius.x; },
        [&sum](const ZipperBlade& b) { sum += b.blade.x + b.shell.y + b.tops.z; });
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ZipperBallLayout)->Unit(benchmark::kMicrosecond);

}  // namespace
