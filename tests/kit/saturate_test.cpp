// The integer conversion for script and parameter numbers: truncation toward zero inside the
// 32-bit range, the range's ends beyond it and 0 for NaN.
#include "kit/saturate.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(SaturateTest, TruncatesInsideTheRangeAndSaturatesBeyondIt) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    std::int32_t expected;
  };
  const Case cases[] = {
      {1.9, 1},
      {-1.9, -1},
      {-0.5, 0},
      {2147483647.0, kMax},
      {2147483646.5, 2147483646},
      {double(2147483648.0f), kMax},  // the float a script's 2^31 reads as
      {1e20, kMax},
      {inf, kMax},
      {-2147483648.0, kMin},
      {-2147483648.9, kMin},
      {-1e20, kMin},
      {-inf, kMin},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(kit::saturatingInt(c.value), c.expected) << c.value;
}

}  // namespace
