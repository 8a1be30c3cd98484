// The shared generator and Rand: the division by 2^32 + 1 and the fixed seed of 310.
// Relies on std::mt19937 as the reference engine.
#include "kit/rand.h"

#include <gtest/gtest.h>

TEST(RandTest, FloatIsOutputOverTwoToThe32PlusOne) {
  std::mt19937 reference(310);
  kit::Rand rand(310);
  for (int i = 0; i < 1000; ++i) {
    long double expected = static_cast<long double>(reference()) / 4294967297.0L;
    float value = rand.nextFloat();
    EXPECT_EQ(value, static_cast<float>(expected));
    EXPECT_GE(value, 0.0f);
    EXPECT_LT(value, 1.0f);
  }
}

TEST(RandTest, SharedGeneratorIsSeeded310) {
  std::mt19937 reference(310);
  EXPECT_EQ(kit::sharedRand().nextUint(), reference());
}
