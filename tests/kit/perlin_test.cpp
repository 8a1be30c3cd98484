// Perlin noise: fixed values for a seed, the lattice zeros and range, the analytic gradient
// against finite differences, and how fractal noise sums its octaves.
#include "kit/perlin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(PerlinTest, SeedFixesTheValues) {
  const kit::Perlin a(4), b(4, 532), other(4, 3037956523u);
  EXPECT_EQ(a.getSeed(), 532u);
  EXPECT_EQ(a.getOctaves(), 4);
  int differing = 0;
  for (int i = 0; i < 200; ++i) {
    const glm::vec3 p(i * 0.37f - 20.0f, i * 0.11f + 3.3f, -i * 0.23f);
    ASSERT_EQ(a.noise(p), b.noise(p));
    ASSERT_EQ(a.dnoise(p), b.dnoise(p));
    differing += a.noise(p) != other.noise(p);
  }
  EXPECT_GT(differing, 150);

  // Reseeding gives the other generator's values.
  kit::Perlin c(4, 1);
  c.setSeed(3037956523u);
  EXPECT_EQ(c.noise(1.5f, 2.25f, -7.125f), other.noise(1.5f, 2.25f, -7.125f));
}

// These values are what every run on every machine must see for the default seed: the show's
// boxes and tentacles look the same everywhere.
TEST(PerlinTest, DefaultSeedGivesTheRecordedValues) {
  const kit::Perlin perlin;
  struct Case {
    glm::vec3 p;
    float expected;
  };
  const Case cases[] = {
      {{0.3f, 0.6f, 0.9f}, -0.114160076f},
      {{13.13f, 17.17f, 7.7f}, 0.0388923399f},
      {{-3.7f, 100.25f, 0.01f}, -0.181539938f},
      {{255.9f, -0.3f, 42.42f}, 0.0669338405f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(perlin.noise(c.p), c.expected) << c.p.x;
}

TEST(PerlinTest, ZeroOnTheLatticeAndBoundedBetween) {
  const kit::Perlin perlin;
  float lo = 0, hi = 0;
  for (int i = 0; i < 20000; ++i) {
    const glm::vec3 lattice(i % 37 - 18, i % 23, -(i % 11));
    ASSERT_EQ(perlin.noise(lattice), 0.0f);
    const glm::vec3 p = lattice * 0.731f + glm::vec3(0.1f * (i % 7), 0.37f, 0.05f * (i % 13));
    lo = std::min(lo, perlin.noise(p));
    hi = std::max(hi, perlin.noise(p));
  }
  EXPECT_GE(lo, -1.01f);
  EXPECT_LE(hi, 1.01f);
  EXPECT_LT(lo, -0.4f);
  EXPECT_GT(hi, 0.4f);
  // The lattice repeats every 256 units.
  EXPECT_NEAR(perlin.noise(3.3f, 4.4f, 5.5f), perlin.noise(3.3f + 256, 4.4f - 256, 5.5f), 1e-5f);
}

TEST(PerlinTest, DnoiseIsTheGradientOfNoise) {
  const kit::Perlin perlin(8, 322376503u);
  const float h = 1e-3f;
  for (int i = 0; i < 300; ++i) {
    const glm::vec3 p(i * 0.173f - 9.0f, std::sin(float(i)) * 20.0f, i * 0.051f + 0.5f);
    const glm::vec3 g = perlin.dnoise(p);
    for (int axis = 0; axis < 3; ++axis) {
      glm::vec3 step(0.0f);
      step[axis] = h;
      const float slope = (perlin.noise(p + step) - perlin.noise(p - step)) / (2.0f * h);
      ASSERT_NEAR(g[axis], slope, 2e-3f) << "point " << i << " axis " << axis;
    }
  }
}

TEST(PerlinTest, FbmSumsOctavesAtDoublingFrequency) {
  kit::Perlin perlin(1);
  const glm::vec3 p(1.3f, -2.7f, 4.1f);
  EXPECT_EQ(perlin.fBm(p), perlin.noise(p));
  perlin.setOctaves(3);
  EXPECT_FLOAT_EQ(perlin.fBm(p),
                  perlin.noise(p) + 0.5f * perlin.noise(2.0f * p) + 0.25f * perlin.noise(4.0f * p));
  perlin.setOctaves(0);
  EXPECT_EQ(perlin.fBm(p), 0.0f);
  // The octave count belongs to fBm alone.
  kit::Perlin eight(8);
  EXPECT_EQ(eight.noise(p), perlin.noise(p));
  EXPECT_EQ(eight.dnoise(p), perlin.dnoise(p));
}

TEST(PerlinTest, NonFiniteInputGivesNoCrash) {
  const kit::Perlin perlin;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  perlin.noise(inf, -inf, nan);
  perlin.dnoise(1e30f, -1e30f, nan);
  perlin.fBm(nan, nan, nan);
  SUCCEED();
}
