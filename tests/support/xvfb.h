// A virtual X server for tests that need a real display: started on a free display number on
// first use, stopped by its pid when the test process exits. Relies on Xvfb and xdotool.
#pragma once

#include <string>

namespace testsupport {

// Starts the server once per process and points DISPLAY at it; false when Xvfb cannot start.
// Also unsets SDL_VIDEODRIVER, so that SDL and GTK both open real windows on it.
bool useVirtualDisplay();

// Runs `keys` (xdotool key names, space-separated) in the background once a visible window
// named `title` exists, with the pointer over it so that it has the keyboard.
void typeIntoWindowWhenShown(const std::string& title, const std::string& keys);

// As typeIntoWindowWhenShown, writing `line` and a line end to standard error first, once the
// window shows: a death test's captured output then tells whether the window was shown.
void typeIntoWindowWhenShownSaying(const std::string& title, const std::string& line,
                                   const std::string& keys);

// As typeIntoWindowWhenShownSaying, with the pointer moved off the window instead of over it,
// and the window not given the keyboard: the keys reach it only if it took the focus itself.
void pressUnfocusedWhenShownSaying(const std::string& title, const std::string& line,
                                   const std::string& keys);

// Once a visible window named `title` exists, writes `line` to standard error as above and sends
// `signal` to the calling process half a second later.
void signalWhenWindowShownSaying(const std::string& title, const std::string& line, int signal);

// Presses `key` in the background, the same way, every half second until that window has gone:
// for a window whose program may not be looking at its keys yet when the first press arrives.
void pressUntilWindowCloses(const std::string& title, const std::string& key);

}  // namespace testsupport
