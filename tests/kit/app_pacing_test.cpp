// The frame pacing rule on made-up clock readings: steady frames, lateness under and over one
// second, and frames drawn ahead of time. Relies on kit/app/frame_pacing only.
#include <gtest/gtest.h>

#include "kit/app/frame_pacing.h"

namespace {

struct PacingCase {
  const char* name;
  double nextFrameTime;
  double now;
  double expectedNext;
  double expectedWait;
};

// A quarter-second period keeps every sum exact.
constexpr double kPeriod = 0.25;

const PacingCase kCases[] = {
    {"steady: drawn at its time, waits one period", 1.0, 1.0, 1.25, 0.25},
    {"ahead: drawn early, waits the rest", 1.0, 0.9, 1.25, 0.35},
    {"late under a second: catches up frame by frame", 1.0, 1.6, 1.25, 0.0},
    {"exactly one second late: still no skip", 1.0, 2.0, 1.25, 0.0},
    {"more than a second late: skips whole periods", 1.0, 3.1, 3.25, 0.15},
};

}  // namespace

TEST(AppPacingTest, NextFrameTimeAndWaitFollowTheRule) {
  for (const PacingCase& c : kCases) {
    double next = c.nextFrameTime;
    double wait = kit::app::advanceFrameTime(&next, c.now, kPeriod);
    EXPECT_DOUBLE_EQ(next, c.expectedNext) << c.name;
    EXPECT_NEAR(wait, c.expectedWait, 1e-12) << c.name;
  }
}

TEST(AppPacingTest, SteadyClockGivesOneFramePerPeriod) {
  double next = 0.0;
  double now = 0.0;
  for (int frame = 1; frame <= 240; ++frame) {
    now += kit::app::advanceFrameTime(&next, now, 1.0 / 60.0);
  }
  EXPECT_NEAR(now, 4.0, 1e-9);
}
