// The voxel grid's blur and both meshers on a metaball frame of 64 x 48 x 64 cells (eight
// orbiting balls and a puddle) and of 256^3, in milliseconds per call, each beside its peer on
// the same cells run once through Debian's python3: scikit-image's marching cubes for the smooth
// mesher, scipy.ndimage.uniform_filter (mode wrap, size 2r + 1) for the blur.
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

// One frame's grid, before its blur; the baller's own size unless told otherwise.
VoxelGrid* ballerGrid(float t, int sizeX = 64, int sizeY = 48, int sizeZ = 64) {
  VoxelGrid* g = createVoxelGrid(sizeX, sizeY, sizeZ);
  const int nx = g->nx, ny = g->ny, nz = g->nz;
  const float r = 0.1f * float(nx), k = float(nx / 2) - r;
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 p = orbit(i, t);
    g->addBall(glm::vec3(p.x * k + nx / 2, (p.y * k + ny / 2) * 0.5f, p.z * k + nz / 2),
               glm::vec3(r));
  }
  g->addBall(glm::vec3(nx / 2, 0, nz / 2), glm::vec3(nx / 2, float(ny) * 5 / 48, nz / 2));
  return g;
}

VoxelGrid* blurredBallerGrid(int n) {
  VoxelGrid* g = n == 0 ? ballerGrid(7.5f) : ballerGrid(7.5f, n, n, n);
  g->blur(n == 0 ? 5 : 5 * n / 64);
  return g;
}

// The reference of each kernel, in Python: `v` holds the cells as numpy's uint8 [z][y][x], and
// the snippet `run` is what one call does.
const char* const kMarchingCubes = R"(
from skimage import measure
v = np.ascontiguousarray(v[1:nz - 1, 1:ny - 1, 1:nx - 1].astype(np.float32))
def run(): measure.marching_cubes(v, level=128.0)
)";
const char* const kUniformFilter = R"(
from scipy import ndimage
def run(): ndimage.uniform_filter(v, size=2 * 5 + 1, mode="wrap")
)";

// Milliseconds per call of the Python snippet on the same cells, or -1 without its modules.
double referenceMilliseconds(const VoxelGrid& g, const char* snippet) {
  char dirTemplate[] = "/tmp/quon-voxel-bench-XXXXXX";
  if (!mkdtemp(dirTemplate)) return -1;
  const std::string dir = dirTemplate, grid = dir + "/grid.raw", script = dir + "/time.py";
  std::ofstream(grid, std::ios::binary)
      .write(reinterpret_cast<const char*>(g.cells.data()), std::streamsize(g.cells.size()));
  std::ofstream(script) << R"(
import sys, time
import numpy as np
path, nx, ny, nz = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
v = np.fromfile(path, dtype=np.uint8).reshape(nz, ny, nx)
)" << snippet << R"(
run()
runs = 20 if nx * ny * nz < 1000000 else 3
best = None
for _ in range(3):
    start = time.perf_counter()
    for _ in range(runs):
        run()
    ms = (time.perf_counter() - start) * 1000.0 / runs
    best = ms if best is None else min(best, ms)
print(best)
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

// Our milliseconds per call since `start`, and the ratio to the peer's as a counter.
void reportRatio(benchmark::State& state, std::chrono::steady_clock::time_point start,
                 double reference, const char* peer) {
  const double ours =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
      double(state.iterations());
  state.counters[std::string(peer) + "_ms"] = reference;
  state.counters["ours_over_" + std::string(peer)] = reference > 0 ? ours / reference : -1;
}

// The benchmark runs each function more than once; the interpreter is started only the first time
// for each size.
double peerMilliseconds(const VoxelGrid& g, const char* snippet, int key) {
  static double cache[2][2] = {{0, 0}, {0, 0}};
  double& slot = cache[snippet == kUniformFilter][key != 0];
  if (slot == 0) slot = referenceMilliseconds(g, snippet);
  return slot;
}

// Argument 0: the baller's 64 x 48 x 64; anything else n: n^3 with the balls scaled alike.
void BM_Blur5(benchmark::State& state) {
  const int n = int(state.range(0));
  VoxelGrid* g = n == 0 ? ballerGrid(7.5f) : ballerGrid(7.5f, n, n, n);
  const std::uint32_t r = 5;
  const double reference = peerMilliseconds(*g, kUniformFilter, n);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    g->blur(r);
    benchmark::DoNotOptimize(g->cells.data());
  }
  reportRatio(state, start, reference, "scipy");
  destroyVoxelGrid(g);
}
BENCHMARK(BM_Blur5)->Arg(0)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_SmoothMesh(benchmark::State& state) {
  const int n = int(state.range(0));
  VoxelGrid* g = blurredBallerGrid(n);
  const double reference = peerMilliseconds(*g, kMarchingCubes, n);
  kit::TriMesh mesh;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    g->buildSmoothMesh(mesh);
    benchmark::DoNotOptimize(mesh.indices.data());
  }
  reportRatio(state, start, reference, "skimage");
  state.counters["triangles"] = double(mesh.numTriangles());
  destroyVoxelGrid(g);
}
BENCHMARK(BM_SmoothMesh)->Arg(0)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_BoxesMesh(benchmark::State& state) {
  const int n = int(state.range(0));
  VoxelGrid* g = blurredBallerGrid(n);
  kit::TriMesh mesh;
  for (auto _ : state) {
    g->buildBoxesMesh(mesh);
    benchmark::DoNotOptimize(mesh.indices.data());
  }
  state.counters["triangles"] = double(mesh.numTriangles());
  destroyVoxelGrid(g);
}
BENCHMARK(BM_BoxesMesh)->Arg(0)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace
