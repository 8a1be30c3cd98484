// Whether GTK can show windows as the environment changes within one process: headless drivers
// and a missing display say no without fixing the answer, a display found later says yes.
// Relies on kit/gtk_display and Xvfb.
#include "kit/gtk_display.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/xvfb.h"

namespace {

// Walks the steps in order; exits 0 when every answer was as expected, else 1 naming the steps.
[[noreturn]] void askAsTheEnvironmentChanges() {
  struct Step {
    const char* driver;  // SDL_VIDEODRIVER, or null for unset
    bool virtualDisplay;
    bool available;
  } steps[] = {
      {"offscreen", false, false}, {nullptr, false, false},  // GTK itself finds nothing to open
      {nullptr, true, true},   // a display that came later is still found
      {"dummy", true, false},  // a headless run never gets a modal window
      {nullptr, true, true},
  };
  std::string failures;
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  for (const Step& step : steps) {
    if (step.virtualDisplay && !testsupport::useVirtualDisplay()) std::exit(2);
    if (step.driver)
      setenv("SDL_VIDEODRIVER", step.driver, 1);
    else
      unsetenv("SDL_VIDEODRIVER");
    if (kit::gtkDisplayAvailable() != step.available)
      failures += std::string(step.driver ? step.driver : "no driver") +
                  (step.virtualDisplay ? " with a display; " : " without a display; ");
  }
  std::fputs(failures.c_str(), stderr);
  std::exit(failures.empty() ? 0 : 1);
}

}  // namespace

TEST(GtkDisplayTest, AnswerFollowsTheDisplayAndTheDriver) {
  // GTK opens its display once per process, and the dialog tests of this binary may already have
  // done so: the steps run in a freshly started copy of the binary.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(askAsTheEnvironmentChanges(), ::testing::ExitedWithCode(0), "");
}
