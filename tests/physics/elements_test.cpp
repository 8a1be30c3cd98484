// Particles, springs, gravity and the wall: lifetime, locking, the wall's push-back and the
// spring corrections.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "physics/gravity.h"
#include "physics/particle.h"
#include "physics/spring.h"
#include "physics/wall_constraint.h"

namespace pp = physkit::physics;

TEST(ParticleTest, DefaultsAndInit) {
  pp::Particle p;
  EXPECT_FALSE(p.alive);
  EXPECT_EQ(p.lifetime, 1000.0f);
  EXPECT_EQ(p.drag, 0.03f);
  EXPECT_EQ(p.size, 1.0f);
  EXPECT_EQ(p.invWeight, 1.0f);
  EXPECT_EQ(p.getSpatialType(), 1);

  p.age = 5;
  p.lifetime = -1;
  p.locked = true;
  p.size = 3;
  p.invWeight = 0.5f;
  p.drag = 0.5f;
  p.force = glm::vec3(1);
  p.init(glm::vec3(1, 2, 3));
  EXPECT_TRUE(p.alive);
  EXPECT_FALSE(p.locked);
  EXPECT_EQ(p.position, glm::vec3(1, 2, 3));
  EXPECT_EQ(p.prev, glm::vec3(1, 2, 3));
  EXPECT_EQ(p.force, glm::vec3(0));
  EXPECT_EQ(p.age, 0.0f);
  EXPECT_EQ(p.lifetime, 1000.0f);
  EXPECT_EQ(p.size, 1.0f);
  EXPECT_EQ(p.invWeight, 1.0f);
  EXPECT_EQ(p.drag, 0.03f);
}

// Each case traces age against lifetime. With dt 250, four steps reach age 1000, which is not past
// 1000, so the particle stays alive; a fifth step reaches 1250 and it dies. A negative lifetime
// never ends, even at age 1e7. A zero lifetime with dt 0 keeps age at 0, which is not past it,
// while any positive dt past a zero lifetime ends it after one step.
TEST(ParticleTest, LifetimeEndsOnceAgeExceedsItAndTheLastStepStillMoves) {
  struct Case {
    float lifetime;
    float dt;
    int steps;
    bool aliveAfter;
  };
  const Case cases[] = {
      {1000, 250, 4, true},  // age exactly 1000 is not past it
      {1000, 250, 5, false}, {-1, 1e6f, 10, true}, {0, 0, 3, true}, {0, 1e-6f, 1, false},
  };
  for (const Case& c : cases) {
    pp::Particle p;
    p.init(glm::vec3(0));
    p.lifetime = c.lifetime;
    for (int i = 0; i < c.steps; ++i) {
      p.force = glm::vec3(1, 0, 0);
      p.update(c.dt);
    }
    EXPECT_EQ(p.alive, c.aliveAfter) << c.lifetime << " " << c.dt << " " << c.steps;
    // Position x grows even in the cases where the particle dies, so the step that ends the
    // lifetime still integrates the force.
    EXPECT_GT(p.position.x, 0.0f);
  }
}

// A locked particle still adds dt to its age and checks its lifetime: age 2 is past 1.5, so it
// dies. Its position and prev stay put, and its force is not cleared, so the two +y pushes add up
// to (0, 2, 0). init then clears both the lock and the force.
TEST(ParticleTest, LockedParticleAgesButNeitherMovesNorDropsItsForce) {
  pp::Particle p;
  p.init(glm::vec3(0));
  p.prev = glm::vec3(-1, 0, 0);  // moving at +1 along x
  p.lifetime = 1.5f;
  p.locked = true;
  for (int i = 0; i < 2; ++i) {
    p.force += glm::vec3(0, 1, 0);
    p.update(1.0f);
  }
  EXPECT_EQ(p.position, glm::vec3(0));
  EXPECT_EQ(p.prev, glm::vec3(-1, 0, 0));
  EXPECT_EQ(p.force, glm::vec3(0, 2, 0));
  EXPECT_EQ(p.age, 2.0f);
  EXPECT_FALSE(p.alive);
  p.init(glm::vec3(4));
  EXPECT_FALSE(p.locked);
  EXPECT_EQ(p.force, glm::vec3(0));
}

// Worked step with position x 10, prev x 9 and force y 0.5. The new position is position +
// (position - prev) + force = (11, 0.5, 0); with dt 0 the force still lands in full. prev becomes
// the new position minus 0.97 of the displacement (drag 0.03): x 11 - 0.97 = 10.03 and y 0.5 -
// 0.485 = 0.015.
TEST(ParticleTest, VerletStepKeepsAllButTheDragOfTheDisplacement) {
  pp::Particle p;
  p.init(glm::vec3(10, 0, 0));
  p.prev = glm::vec3(9, 0, 0);
  p.force = glm::vec3(0, 0.5f, 0);
  p.update(0.0f);
  EXPECT_EQ(p.position, glm::vec3(11, 0.5f, 0));
  EXPECT_FLOAT_EQ(p.prev.x, 10.03f);
  EXPECT_FLOAT_EQ(p.prev.y, 0.015f);
  EXPECT_EQ(p.force, glm::vec3(0));
}

// prepare caches direction times weight, and apply adds the cached force. The sum is -0.01, then
// -0.01 again because weight 2 is not picked up until the next prepare, then -2, giving -2.02 on
// y.
TEST(GravityTest, PrepareTakesTheCurrentWeight) {
  pp::Gravity g(glm::vec3(0, -1, 0), 0.01f);
  EXPECT_EQ(g.force, glm::vec3(0));
  pp::Particle p;
  g.prepare(1);
  g.apply(&p);
  g.weight = 2;
  g.apply(&p);  // not prepared yet: the old force
  g.prepare(1);
  g.apply(&p);
  EXPECT_FLOAT_EQ(p.force.y, -2.02f);
  EXPECT_EQ(p.force.x, 0.0f);
}

// The floor of the soft body: level -165 keeps centres of size-1 particles at or above -164.
TEST(WallConstraintTest, FloorPutsAFallingParticleBackWithItsSpeed) {
  pp::WallConstraint wall(1, false, 1, -165.0f, 1.0f);
  pp::Particle p;
  p.init(glm::vec3(3, -170, 7));
  p.prev = glm::vec3(2, -168, 7);
  // y -170 is 6 below the wall at -164, so position moves up to -164 and prev moves by the same 6,
  // from -168 to -162. With factor 1 the step of -2 per update is kept, and x and z are untouched.
  wall.apply(&p);
  EXPECT_EQ(p.position, glm::vec3(3, -164, 7));
  EXPECT_EQ(p.prev, glm::vec3(2, -162, 7));
  // The particle keeps its step of (+1, -2), and drag only changes prev. An update with no force
  // therefore carries it to x 4 and y -166, under the wall again, and the next apply lifts it
  // back.
  p.update(0.0f);
  EXPECT_FLOAT_EQ(p.position.y, -166.0f);
  EXPECT_FLOAT_EQ(p.position.x, 4.0f);
  wall.apply(&p);
  EXPECT_EQ(p.position.y, -164.0f);
}

TEST(WallConstraintTest, OnlyStrictViolationsMoveTheParticle) {
  struct Case {
    int axis;
    bool upper;
    int sign;
    float size;
    float level;
    float factor;
    float c;         // coordinate along the axis, moving by -2 per step
    float position;  // expected afterwards
    float prev;      // expected afterwards
  };
  const Case cases[] = {
      {1, false, 1, 1, -165, 1, -164, -164, -162},  // exactly on the wall: untouched
      {0, true, 1, 2, 10, 0.5f, 12, 12, 14},        // upper wall at 12, exactly on it
      {0, true, 1, 2, 10, 0.5f, 13, 12, 13},        // above an upper wall: kept half the speed
      {2, false, -1, 2, 10, 0, 5, 8, 8},            // sign -1 puts the wall below the level
      {2, true, -1, 2, 10, 1, 5, 5, 7},
  };
  for (const Case& c : cases) {
    pp::WallConstraint wall(c.axis, c.upper, c.sign, c.level, c.factor);
    pp::Particle p;
    p.init(glm::vec3(1, 2, 3));
    p.size = c.size;
    p.position[c.axis] = c.c;
    p.prev[c.axis] = c.c + 2;
    glm::vec3 before = p.position;
    wall.apply(&p);
    EXPECT_EQ(p.position[c.axis], c.position) << "axis " << c.axis << " at " << c.c;
    EXPECT_EQ(p.prev[c.axis], c.prev) << "axis " << c.axis << " at " << c.c;
    for (int other = 0; other < 3; ++other) {
      if (other != c.axis) {
        EXPECT_EQ(p.position[other], before[other]);
      }
    }
  }
}

// Stretched case: distance 6 minus rest length 2 is an error of 4, and strength 0.5 makes it 2,
// shared by the equal ends, so each moves 1 inward. Compressed case: distance 1 gives an error of
// -1 at strength 1, and each end moves 0.5 outward. A locked particle or spring lock keeps that
// end still. prev is never changed, so the corrected distance shows up as velocity in the next
// update. Coincident ends have no direction and stay put.
TEST(SpringTest, CorrectionsAndLocks) {
  struct Case {
    const char* name;
    glm::vec3 a, b;
    bool lockedA, lockedB, lockA, lockB;
    float strength;
    glm::vec3 expectedA, expectedB;
  };
  // Rest length 2 throughout; the free pair at distance 6 moves each end a quarter of the error,
  // and a spring lock leaves the other end's correction unchanged.
  const Case cases[] = {
      {"stretched", {0, 0, 0}, {6, 0, 0}, false, false, false, false, 0.5f, {1, 0, 0}, {5, 0, 0}},
      {"compressed",
       {0, 0, 0},
       {0, 1, 0},
       false,
       false,
       false,
       false,
       1,
       {0, -0.5f, 0},
       {0, 1.5f, 0}},
      {"lockA", {0, 0, 0}, {6, 0, 0}, false, false, true, false, 0.5f, {0, 0, 0}, {5, 0, 0}},
      {"lockB", {0, 0, 0}, {6, 0, 0}, false, false, false, true, 0.5f, {1, 0, 0}, {6, 0, 0}},
      {"locked a", {0, 0, 0}, {6, 0, 0}, true, false, false, false, 0.5f, {0, 0, 0}, {5, 0, 0}},
      {"both locked", {0, 0, 0}, {6, 0, 0}, true, true, false, false, 0.5f, {0, 0, 0}, {6, 0, 0}},
      {"coincident", {3, 3, 3}, {3, 3, 3}, false, false, false, false, 0.5f, {3, 3, 3}, {3, 3, 3}},
  };
  for (const Case& c : cases) {
    pp::Particle a, b;
    a.init(c.a);
    b.init(c.b);
    a.locked = c.lockedA;
    b.locked = c.lockedB;
    pp::Spring spring(&a, &b, 2.0f, c.strength);
    spring.lockA = c.lockA;
    spring.lockB = c.lockB;
    spring.update();
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(a.position[axis], c.expectedA[axis], 1e-4f) << c.name;
      EXPECT_NEAR(b.position[axis], c.expectedB[axis], 1e-4f) << c.name;
    }
    EXPECT_EQ(a.prev, c.a) << c.name;
    EXPECT_EQ(b.prev, c.b) << c.name;
  }
}

// Inverse weights 3 and 1 split the correction 3:1. Distance 4 against rest length 2 at strength 1
// is an error of 2, so a moves 2 * 3/4 = 1.5 and b moves 2 * 1/4 = 0.5 toward each other.
TEST(SpringTest, InverseWeightsShareTheCorrection) {
  pp::Particle a, b;
  a.init(glm::vec3(0));
  b.init(glm::vec3(0, 0, 4));
  a.invWeight = 3;
  b.invWeight = 1;
  pp::Spring(&a, &b, 2.0f, 1.0f).update();
  EXPECT_NEAR(a.position.z, 1.5f, 1e-4f);
  EXPECT_NEAR(b.position.z, 3.5f, 1e-4f);

  // Two ends of infinite mass stay where they are instead of turning into NaN.
  a.invWeight = b.invWeight = 0;
  // Rest length 1 against the current distance 2 would otherwise ask for a correction.
  pp::Spring(&a, &b, 1.0f, 1.0f).update();
  EXPECT_NEAR(a.position.z, 1.5f, 1e-4f);
  EXPECT_NEAR(b.position.z, 3.5f, 1e-4f);
}
