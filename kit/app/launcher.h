// The launcher: runs an application's whole life (settings, window, setup, frames, shutdown).
// Relies on kit/app/app.h for the order of calls; the window is SDL2's, the context GL's.
//
// The demo's entry: `return kit::app::launch(std::make_unique<SolvaneApp>());`.
// The frame runner passes options: offscreen (SDL's offscreen driver, no display needed),
// unpaced frames, a frozen timer, and hooks around each frame to set the show's clock and read
// the picture back. launch() returns the application's exit status (also when prepareSettings
// asked to quit: 0 unless it set another), and 1 when no window could be made, an operation
// threw or was interrupted.
//
// From the window's opening to the end of shutdown, SIGINT and SIGTERM are a quit request (a
// second one of the same kind ends the process as it would without the launcher). Work that keeps
// the main thread from the loop for long (a script that does not return) calls
// quitRequestedWhileBusy() now and then, and when it says so gives up by throwing Interrupted.
// Work that cannot look (a script stuck in a C function) is ended by the stop deadline
// (kit/app/stop_deadline.h) a second after a signal, or after a quit request seen while busy.
// A fatal signal (a crash) prints a line naming what the program was doing (kit/fatal_signal.h).
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>

#include "kit/app/app.h"

namespace kit::app {

struct LaunchOptions {
  // Run on SDL's offscreen driver (also for anything else that asks whether a display exists).
  bool offscreen = false;
  // Ask the window for multisampling. The frame runner turns it off: the demo draws only
  // window-sized quads into the window, whose samples all agree, so they only cost time.
  bool multisampled = true;
  // Wait for each frame's time at the settings' frame rate; otherwise frames follow at once.
  bool paced = true;
  // Replaces the application timer's steady clock when set.
  std::function<double()> timer;
  // Before frame `frame` (0, 1, ...): false ends the loop there, as a quit request would.
  std::function<bool(int frame)> beforeFrame;
  // After the frame's draw, before the buffer swap: the back buffer holds the picture.
  std::function<void(int frame)> afterDraw;
  // After the frame's buffer swap.
  std::function<void(int frame)> afterSwap;
};

int launch(std::unique_ptr<App> app, const LaunchOptions& options = {});

// Thrown by work that a quit request cut short. launch() logs its message as a line, skips the
// rest of setup or of the frame, runs shutdown and returns 1.
struct Interrupted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Handles what arrived while the main thread was busy as the loop would: SIGINT and SIGTERM,
// the window's quit request (its close box) and key presses; other events wait for the loop.
// Tells whether the application has been asked to quit; false outside launch().
bool quitRequestedWhileBusy();

// The SIGINT or SIGTERM that asked the last launch() to quit, 0 when none did.
int stopSignal();

}  // namespace kit::app
