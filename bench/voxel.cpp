// The voxel grid's blur and both meshers on a metaball frame of 64 x 48 x 64 cells (eight
// orbiting balls and a puddle), in milliseconds per call; the smooth mesher also beside
// scikit-image's marching cubes on the same cubes, run once through Debian's python3.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "geometry/voxel_grid.h"
#include "kit/rand.h"

namespace {

// A ball's place on its orbit at time t, as the metaball scene moves it.
glm::vec3 orbit(int i, float t) {
  kit::Rand rand(std::uint32_t(i * 7 + 4919));
  float u[6];
  for (float& v : u) v = rand.nextFloat();
  const float twoPi = 6.2831855f, pi = 3.1415927f;
  const float a = (twoPi * u[1] - pi) + 1.5f * t * (0.9f * u[0] + 0.1f);
  const float b = (twoPi * u[3] - pi) + 1.5f * t * (0.9f * u[2] + 0.1f);
  const float c = (twoPi * u[5] - pi) + t * (0.9f * u[4] + 0.1f);
  return std::sin(c) * glm::vec3(std::cos(a) * std::sin(b), std::cos(b), std::sin(a) * std::sin(b));
}

// One frame's grid, before its blur.
VoxelGrid* ballerGrid(float t) {
  VoxelGrid* g = createVoxelGrid(64, 48, 64);
  const int nx = g->nx, ny = g->ny, nz = g->nz;
  const float r = 0.1f * float(nx), k = float(nx / 2) - r;
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 p = orbit(i, t);
    g->addBall(glm::vec3(p.x * k + nx / 2, (p.y * k + ny / 2) * 0.5f, p.z * k + nz / 2),
               glm::vec3(r));
  }
  g->addBall(glm::vec3(nx / 2, 0, nz / 2), glm::vec3(32, 5, 32));
  return g;
}

VoxelGrid* blurredBallerGrid() {
  VoxelGrid* g = ballerGrid(7.5f);
  g->blur(5);
  return g;
}

// Milliseconds per call of scikit-image's marching cubes on the same cubes, or -1 without it.
double referenceMilliseconds(const VoxelGrid& g) {
  char dirTemplate[] = "/tmp/quon-voxel-bench-XXXXXX";
  if (!mkdtemp(dirTemplate)) return -1;
  const std::string dir = dirTemplate, grid = dir + "/grid.raw", script = dir + "/time.py";
  std::ofstream(grid, std::ios::binary)
      .write(reinterpret_cast<const char*>(g.cells.data()), std::streamsize(g.cells.size()));
  std::ofstream(script) << R"(
import sys, time
import numpy as np
from skimage import measure
path, nx, ny, nz = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
v = np.fromfile(path, dtype=np.uint8).reshape(nz, ny, nx).astype(np.float32)
v = np.ascontiguousarray(v[1:nz - 1, 1:ny - 1, 1:nx - 1])
measure.marching_cubes(v, level=128.0)
runs = 20
start = time.perf_counter()
for _ in range(runs):
    measure.marching_cubes(v, level=128.0)
print((time.perf_counter() - start) * 1000.0 / runs)
)";
  const std::string command = "/usr/bin/python3 " + script + " " + grid + " " +
                              std::to_string(g.nx) + " " + std::to_string(g.ny) + " " +
                              std::to_string(g.nz);
  double ms = -1;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char line[128] = {0};
    if (std::fgets(line, sizeof line, pipe)) ms = std::atof(line);
    if (pclose(pipe) != 0) ms = -1;
  }
  std::remove(grid.c_str());
  std::remove(script.c_str());
  std::remove(dir.c_str());
  return ms;
}

void BM_Blur5(benchmark::State& state) {
  VoxelGrid* g = ballerGrid(7.5f);
  for (auto _ : state) {
    g->blur(5);
    benchmark::DoNotOptimize(g->cells.data());
  }
  destroyVoxelGrid(g);
}
BENCHMARK(BM_Blur5)->Unit(benchmark::kMillisecond);

void BM_SmoothMesh(benchmark::State& state) {
  VoxelGrid* g = blurredBallerGrid();
  kit::TriMesh mesh;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    g->buildSmoothMesh(mesh);
    benchmark::DoNotOptimize(mesh.indices.data());
  }
  const double ours =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
      double(state.iterations());
  // The benchmark runs this function more than once; the interpreter is started only the first
  // time.
  static const double reference = referenceMilliseconds(*g);
  state.counters["triangles"] = double(mesh.numTriangles());
  state.counters["skimage_ms"] = reference;
  state.counters["ours_over_skimage"] = reference > 0 ? ours / reference : -1;
  destroyVoxelGrid(g);
}
BENCHMARK(BM_SmoothMesh)->Unit(benchmark::kMillisecond);

void BM_BoxesMesh(benchmark::State& state) {
  VoxelGrid* g = blurredBallerGrid();
  kit::TriMesh mesh;
  for (auto _ : state) {
    g->buildBoxesMesh(mesh);
    benchmark::DoNotOptimize(mesh.indices.data());
  }
  state.counters["triangles"] = double(mesh.numTriangles());
  destroyVoxelGrid(g);
}
BENCHMARK(BM_BoxesMesh)->Unit(benchmark::kMillisecond);

}  // namespace
