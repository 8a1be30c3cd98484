// The main loop's frame pacing: when the next frame is due after the one just drawn.
// Relies on nothing; the launcher feeds it the steady clock, tests feed it their own readings.
//
// The next frame time advances by one frame period per frame. When the loop has fallen more
// than one second behind, it first jumps forward by whole frame periods, so that a stall is not
// caught up frame by frame. advanceFrameTime() gives the seconds to wait: while the next frame
// time lies ahead the loop sleeps and handles events as they arrive; at 0 it only handles the
// events already waiting.
#pragma once

namespace kit::app {

// Moves *nextFrameTime past the frame drawn at `now` (both in seconds on one clock) and returns
// how long to wait before the next frame (0 when it is already due).
double advanceFrameTime(double* nextFrameTime, double now, double framePeriod);

}  // namespace kit::app
