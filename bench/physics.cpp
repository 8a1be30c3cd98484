// One step of a soft body the size of the inflating cushion: 1538 particles on the surface of a
// subdivided box, 3072 edge springs, one gravity and one floor. Relies on the physics kit alone.
#include "physics/physics.h"

#include <benchmark/benchmark.h>

#include <glm/geometric.hpp>
#include <map>
#include <tuple>

#include "physics/basic_space.h"
#include "physics/gravity.h"
#include "physics/wall_constraint.h"

namespace pp = physkit::physics;

namespace {

// Of the (n + 1)^3 = 4913 lattice points, the (n - 1)^3 = 3375 inner ones are skipped, leaving
// 1538.
constexpr int kQuadsPerSide = 16;  // 6 n^2 + 2 = 1538 vertices, 12 n^2 = 3072 edges
constexpr float kStepSeconds = 0.042841967f;

pp::Physics* buildSoftBody() {
  auto* space = new pp::BasicSpace();
  // Both are 500, so the space spans 0 to 1000 on each axis.
  space->center = space->extent = glm::vec3(500);
  space->min = space->center - space->extent;
  space->max = space->center + space->extent;
  auto* world = new pp::Physics(space);
  world->behaviours.push_back(new pp::Gravity(glm::vec3(0, -1, 0), 0.01f));
  world->constraints.push_back(new pp::WallConstraint(1, false, 1, -165.0f, 1.0f));

  const int n = kQuadsPerSide;
  // A point is kept only when some coordinate sits at 0 or n.
  auto onSurface = [n](int x, int y, int z) {
    return x == 0 || y == 0 || z == 0 || x == n || y == n || z == n;
  };
  std::map<std::tuple<int, int, int>, pp::Particle*> grid;
  for (int z = 0; z <= n; ++z)
    for (int y = 0; y <= n; ++y)
      for (int x = 0; x <= n; ++x) {
        if (!onSurface(x, y, z)) continue;
        pp::Particle* p = world->allocParticle();
        // Integer n / 2 is 8, so indices 0 to 16 map to -160 to 160, 20 units apart.
        p->init(glm::vec3(x - n / 2, y - n / 2, z - n / 2) * 20.0f);
        p->lifetime = -1;
        grid[{x, y, z}] = p;
      }
  // Only the +x, +y and +z neighbours are linked, so each edge is added once; inner neighbours are
  // absent from the map.
  for (const auto& [key, a] : grid) {
    auto [x, y, z] = key;
    const std::tuple<int, int, int> next[] = {{x + 1, y, z}, {x, y + 1, z}, {x, y, z + 1}};
    for (const auto& k : next) {
      auto it = grid.find(k);
      if (it == grid.end()) continue;
      pp::Particle* b = it->second;
      // The rest length is the build-time distance, 20, so the body starts unstretched.
      world->addSpring(new pp::Spring(a, b, glm::distance(a->position, b->position), 0.5f));
    }
  }
  return world;
}

// Built once outside the timed loop, so each iteration steps the body from where the previous one
// left it.
void BM_SoftBodyStep(benchmark::State& state) {
  pp::Physics* world = buildSoftBody();
  for (auto _ : state) {
    world->update(kStepSeconds);
    benchmark::DoNotOptimize(world->particles[0]->position);
  }
  state.counters["particles"] = double(world->particles.size());
  state.counters["springs"] = double(world->springs.size());
  delete world;
}
BENCHMARK(BM_SoftBodyStep)->Unit(benchmark::kMicrosecond);

}  // namespace
