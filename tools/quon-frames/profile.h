// quon-frames' profile: plays the show at a fixed rate of show time and prints, per scene and
// overall, host time per frame, heap allocations per frame and the time to the first frame.
// Relies on SolvaneApp (wrapped, not changed) and the counting operator new of quon-frames.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "app/solvane_app.h"

// The show quits once its clock passes this time; a frame after it is never drawn.
constexpr double kShowEndSeconds = 258.55955;

// The show's times at `framesPerSecond` from 0 to its end.
std::vector<double> profileTimes(double framesPerSecond);

// The application with each frame's update and draw timed and the timeline's draw callbacks
// (its "draw..." globals) wrapped so that a frame knows which scene it drew.
std::unique_ptr<SolvaneApp> makeProfiledApp(std::size_t frames);

// Prints the table of the frames the profiled application ran.
void printProfile(double framesPerSecond);
