// Frame pacing: the next frame time, its skip over long stalls and the wait before it.
// Relies on nothing but arithmetic, so it is tested on made-up clock readings.
#include "kit/app/frame_pacing.h"

#include <cmath>

namespace kit::app {

namespace {
constexpr double kMaxLagSeconds = 1.0;
}

double advanceFrameTime(double* nextFrameTime, double now, double framePeriod) {
  double lag = now - *nextFrameTime;
  if (lag > kMaxLagSeconds) *nextFrameTime += std::floor(lag / framePeriod) * framePeriod;
  *nextFrameTime += framePeriod;
  return *nextFrameTime > now ? *nextFrameTime - now : 0.0;
}

}  // namespace kit::app
