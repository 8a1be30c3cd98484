// The physics world: the order of one step, who gets which pass, particle allocation, ownership
// and destruction order. Relies on recording subclasses of the kit's virtual classes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "physics/basic_space.h"
#include "physics/gravity.h"
#include "physics/physics.h"

namespace pp = physkit::physics;

namespace {

using Log = std::vector<std::string>;

// Logs its update and destruction by name, then runs the real Particle::update so ages and
// lifetimes behave as usual.
struct LoggedParticle : pp::Particle {
  LoggedParticle(Log* log, std::string name) : log(log), name(std::move(name)) {}
  ~LoggedParticle() override { log->push_back("~" + name); }
  void update(float dt) override {
    log->push_back("update " + name);
    pp::Particle::update(dt);
  }
  Log* log;
  std::string name;
};

// Valid only for particles built as LoggedParticle, which every particle in LoggedWorld is.
std::string nameOf(pp::Particle* p) {
  return static_cast<LoggedParticle*>(p)->name;
}

struct LoggedBehaviour : pp::Behaviour {
  explicit LoggedBehaviour(Log* log) : log(log) {}
  ~LoggedBehaviour() override { log->push_back("~force"); }
  void prepare(float) override { log->push_back("force prepare"); }
  void apply(pp::Particle* p) override { log->push_back("force " + nameOf(p)); }
  Log* log;
};

struct LoggedConstraint : pp::Constraint {
  explicit LoggedConstraint(Log* log) : log(log) {}
  ~LoggedConstraint() override { log->push_back("~wall"); }
  void prepare(float) override { log->push_back("wall prepare"); }
  void apply(pp::Particle* p) override { log->push_back("wall " + nameOf(p)); }
  Log* log;
};

struct LoggedSpring : pp::Spring {
  LoggedSpring(Log* log, pp::Particle* a, pp::Particle* b) : pp::Spring(a, b, 1, 0.5f), log(log) {}
  ~LoggedSpring() override { log->push_back("~spring"); }
  // Logs instead of correcting, so the constraint calls that follow it in the log come from the
  // world's spring pass.
  void update() override { log->push_back("spring " + nameOf(a) + nameOf(b)); }
  Log* log;
};

struct LoggedSpace : pp::BasicSpace {
  explicit LoggedSpace(Log* log) : log(log) {}
  ~LoggedSpace() override { log->push_back("~space"); }
  Log* log;
};

// Two alive particles a and c around a dead one b, one force, one constraint, one spring b-c.
struct LoggedWorld {
  Log log;
  // log is declared first, so it already exists when this initializer passes its address to the
  // space. With ownsSpace set by default, the world deletes the space, which logs "~space".
  pp::Physics* world = new pp::Physics(new LoggedSpace(&log));
  LoggedWorld() {
    for (const char* name : {"a", "b", "c"}) {
      auto* p = new LoggedParticle(&log, name);
      p->init(glm::vec3(0.0f));
      world->particles.push_back(p);
    }
    // b is marked dead after init, so the force, update and constraint passes skip it while the
    // spring still reaches it.
    world->particles[1]->alive = false;
    world->behaviours.push_back(new LoggedBehaviour(&log));
    world->constraints.push_back(new LoggedConstraint(&log));
    world->addSpring(new LoggedSpring(&log, world->particles[1], world->particles[2]));
  }
  // Tests that delete the world themselves set it to null, and deleting null does nothing.
  ~LoggedWorld() { delete world; }
};

}  // namespace

// A new world comes with an allocator, a particle update with one constraint iteration, a spring
// update and no neighbour update, and it owns its space, behaviours and constraints. Updating with
// no particles just sets aliveCount to 0.
TEST(PhysicsWorldTest, EmptyWorldUpdateOnlyResetsAliveCount) {
  pp::Physics world(new pp::BasicSpace());
  world.aliveCount = 7;
  world.update(0.1f);
  EXPECT_EQ(world.aliveCount, 0);
  EXPECT_TRUE(world.particles.empty());
  EXPECT_TRUE(world.springs.empty());
  ASSERT_NE(world.allocator, nullptr);
  ASSERT_NE(world.particleUpdate, nullptr);
  EXPECT_EQ(world.particleUpdate->constraintIterations, 1);
  EXPECT_NE(world.springUpdate, nullptr);
  EXPECT_EQ(world.neighbourUpdate, nullptr);
  EXPECT_TRUE(world.ownsSpace && world.ownsBehaviours && world.ownsConstraints);
}

// Forces, integration, constraint passes (prepare only in the first), then each spring followed
// by the constraints on its ends; the dead particle b only appears in the spring pass.
TEST(PhysicsWorldTest, StepRunsPassesInOrderAndSkipsDeadParticles) {
  LoggedWorld w;
  // Two iterations run the constraints over a and c twice, but prepare runs only before the first.
  w.world->particleUpdate->constraintIterations = 2;
  w.world->update(0.5f);
  Log expected = {"force prepare", "force a", "force c", "update a", "update c",
                  "wall prepare",  "wall a",  "wall c",  "wall a",   "wall c",
                  "spring bc",     "wall b",  "wall c"};
  EXPECT_EQ(w.log, expected);
  // aliveCount counts a and c only. b stays at age 0 because dead particles are not updated, while
  // a ages by dt 0.5.
  EXPECT_EQ(w.world->aliveCount, 2);
  EXPECT_EQ(w.world->particles[1]->age, 0.0f);
  EXPECT_EQ(w.world->particles[0]->age, 0.5f);
}

TEST(PhysicsWorldTest, DestructionReleasesInOrder) {
  LoggedWorld w;
  w.log.clear();
  // Release order: springs, then particles in vector order, then the space, the behaviours and the
  // constraints.
  delete w.world;
  w.world = nullptr;
  Log expected = {"~spring", "~a", "~b", "~c", "~space", "~force", "~wall"};
  EXPECT_EQ(w.log, expected);
}

// With the three flags cleared the world still deletes springs and particles, but the space,
// behaviour and constraint are left to the caller, which deletes them afterwards.
TEST(PhysicsWorldTest, OwnsFlagsKeepSpaceBehavioursAndConstraintsAlive) {
  LoggedWorld w;
  w.world->ownsSpace = false;
  w.world->ownsBehaviours = false;
  w.world->ownsConstraints = false;
  pp::Space* space = w.world->space;
  pp::Behaviour* force = w.world->behaviours[0];
  pp::Constraint* wall = w.world->constraints[0];
  w.log.clear();
  delete w.world;
  w.world = nullptr;
  EXPECT_EQ(w.log, (Log{"~spring", "~a", "~b", "~c"}));
  delete space;
  delete force;
  delete wall;
}

// Particle 0 dies inside the first update (age 1 is past 0.5) yet still counts in that step's 3;
// it drops out only in the next step, giving 2.
TEST(PhysicsWorldTest, ParticleDyingInItsUpdateIsStillCounted) {
  pp::Physics world(new pp::BasicSpace());
  for (int i = 0; i < 3; ++i) {
    world.particles.push_back(new pp::Particle());
    world.particles.back()->init(glm::vec3(0.0f));
  }
  world.particles[0]->lifetime = 0.5f;
  world.update(1.0f);
  EXPECT_EQ(world.aliveCount, 3);
  EXPECT_FALSE(world.particles[0]->alive);
  world.update(1.0f);
  EXPECT_EQ(world.aliveCount, 2);
}

// allocParticle returns the first particle whose alive flag is false, or else appends a new
// default one. Either way aliveCount goes from 4 to 5, and the particle comes back not alive for
// the caller to init. Cases: the first dead particle is at index 2; a sole dead one is at 0; with
// none dead it appends at 2; an empty list appends at 0.
TEST(PhysicsWorldTest, AllocParticleReusesFirstDeadOrAppendsDefault) {
  struct Case {
    std::vector<bool> alive;
    size_t expectedIndex;
  };
  const Case cases[] = {{{true, true, false, false}, 2}, {{false}, 0}, {{true, true}, 2}, {{}, 0}};
  for (const Case& c : cases) {
    pp::Physics world(new pp::BasicSpace());
    for (bool alive : c.alive) {
      world.particles.push_back(new pp::Particle());
      world.particles.back()->alive = alive;
      world.particles.back()->position = glm::vec3(5.0f);
    }
    world.aliveCount = 4;
    pp::Particle* p = world.allocParticle();
    ASSERT_LT(c.expectedIndex, world.particles.size());
    EXPECT_EQ(p, world.particles[c.expectedIndex]);
    EXPECT_EQ(world.particles.size(), std::max(c.alive.size(), c.expectedIndex + 1));
    EXPECT_EQ(world.aliveCount, 5);
    EXPECT_FALSE(p->alive);
    // A reused particle comes back untouched; a new one has the defaults.
    bool reused = c.expectedIndex < c.alive.size();
    EXPECT_EQ(p->position, glm::vec3(reused ? 5.0f : 0.0f));
    // Lifetime is 1000 even when a particle is reused, because every pushed particle here was
    // default-constructed.
    EXPECT_EQ(p->lifetime, 1000.0f);
  }
}

// Without an allocator, allocParticle returns null, appends nothing and leaves aliveCount at 0.
TEST(PhysicsWorldTest, AllocParticleWithoutAllocatorGivesNullAndCountsNothing) {
  pp::Physics world(new pp::BasicSpace());
  delete world.allocator;
  world.allocator = nullptr;
  EXPECT_EQ(world.allocParticle(), nullptr);
  EXPECT_EQ(world.aliveCount, 0);
  EXPECT_TRUE(world.particles.empty());
}

// Verlet with drag d and a constant displacement g per step: the per-step displacement is
// g + v*(1 - r^k) with r = 1 - d and v* = r g / d, so after N steps the particle has fallen
// N g + v* (N - (1 - r^N) / d). Float rounding of the positions grows with N^2.
TEST(PhysicsWorldTest, FreeParticleUnderGravityFollowsClosedForm) {
  const float weights[] = {0.01f, 0.5f, 3.0f};
  for (float g : weights) {
    pp::Physics world(new pp::BasicSpace());
    world.behaviours.push_back(new pp::Gravity(glm::vec3(0, -1, 0), g));
    pp::Particle* p = world.allocParticle();
    p->init(glm::vec3(1.0f, 100.0f, -2.0f));
    p->lifetime = -1;
    // d is the particle's default drag. Gravity adds g to the displacement each step in full,
    // since dt 1/60 does not scale the force.
    const double d = 0.03, r = 1.0 - d, terminal = r * g / d;
    for (int n = 1; n <= 100; ++n) {
      world.update(1.0f / 60.0f);
      double fallen = n * double(g) + terminal * (n - (1.0 - std::pow(r, n)) / d);
      // The tolerance grows with n squared times the distance, following the rounding note above.
      double tolerance = 6e-8 * n * n * (100.0 + fallen);
      ASSERT_NEAR(100.0 - p->position.y, fallen, tolerance) << "g " << g << " n " << n;
      // x and z never change, because gravity acts only along y and the particle starts with no
      // displacement.
      ASSERT_EQ(p->position.x, 1.0f);
      ASSERT_EQ(p->position.z, -2.0f);
    }
    // prev minus position is the drag-kept step carried into the next update, approaching r g / d
    // as r^n shrinks.
    double velocity = terminal * (1.0 - std::pow(r, 100));
    EXPECT_NEAR(p->prev.y - p->position.y, velocity, 1e-4 * (1.0 + velocity));
  }
}
