// One frame of fxCredits' tentacles: all 27 tubes (nine letters, three each) of eight control
// points swept at 48 samples with the 16-point profile, meshed and given normals, as each frame
// rebuilds them. Relies on the spline tube and the mesh normals alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "geometry/spline_tube.h"
#include "kit/tri_mesh.h"

namespace {

constexpr int kTubes = 27, kControls = 8, kSamples = 48;

void BM_CreditsTubesOfAFrame(benchmark::State& state) {
  std::vector<SplineTube> tubes(kTubes);
  std::vector<kit::TriMesh> meshes(kTubes);
  std::vector<glm::vec3> profile, controls(kControls);
  buildCircleProfile(profile, 0.045f);
  float time = 0.0f;
  for (auto _ : state) {
    time += 1.0f / 30.0f;
    for (int t = 0; t < kTubes; ++t) {
      for (int i = 0; i < kControls; ++i) {
        const float s = float(i) / float(kControls - 1);
        controls[i] = glm::vec3(0.3f * float(t - 13) * (1 - s) + 0.1f * std::sin(time + float(i)),
                                4.0f * s, 0.2f * std::cos(time * 0.7f + float(t + i)));
      }
      SplineTube& tube = tubes[t];
      tube.profile = profile;
      tube.spline = kit::BSpline3f(controls, 3, false, true);
      tube.segments = kSamples;
      tube.sampleSpline();
      tube.buildFrames();
      tube.buildMesh(meshes[t]);
      kit::recalculateNormals(meshes[t]);
    }
    benchmark::DoNotOptimize(meshes[0].positions.data());
  }
  state.counters["vertices"] = double(meshes[0].positions.size() * kTubes);
}
BENCHMARK(BM_CreditsTubesOfAFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
