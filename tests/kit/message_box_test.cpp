// The message box without a display: the text reaches the console and nothing blocks or fails.
// Relies on kit/message_box and kit/console.
#include "kit/message_box.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "kit/console.h"

TEST(MessageBoxTest, WithoutDisplayTheTextGoesToTheConsole) {
  // GTK is initialised once per process, and the dialog tests of this binary may already have
  // opened it on a server; the check runs in a freshly started copy of the binary instead.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // No display and no headless SDL driver named: GTK itself must find there is nothing to
        // open.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        std::ostringstream log;
        kit::setConsoleStream(&log);
        kit::showMessageBox("Sorry, there was some problem loading the demo.  :/", "Error");
        kit::setConsoleStream(nullptr);
        std::exit(log.str() == "Error: Sorry, there was some problem loading the demo.  :/\n" ? 0
                                                                                              : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
