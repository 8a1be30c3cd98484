// The message box without a display: the text reaches the console and nothing blocks or fails.
// Relies on kit/message_box and kit/console.
#include "kit/message_box.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "kit/console.h"

TEST(MessageBoxTest, WithoutDisplayTheTextGoesToTheConsole) {
  // No display and no headless SDL driver named: GTK itself must find there is nothing to open.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  std::ostringstream log;
  kit::setConsoleStream(&log);
  kit::showMessageBox("Sorry, there was some problem loading the demo.  :/", "Error");
  kit::setConsoleStream(nullptr);
  EXPECT_EQ(log.str(), "Error: Sorry, there was some problem loading the demo.  :/\n");
}
