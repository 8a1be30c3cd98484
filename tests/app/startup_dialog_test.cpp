// The start-up dialog on a virtual X display, driven by keys as a viewer would: Enter, Escape,
// a changed resolution and boxes, its screenshot, and the demo's window from "Demo" in a window.
// Relies on Xvfb, xdotool and ImageMagick's import, all started and stopped by the tests.
#include "app/startup_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <lua.hpp>
#include <sstream>

#include "app/solvane_app.h"
#include "app/startup_choices.h"
#include "kit/app/launcher.h"
#include "kit/asset_folders.h"
#include "kit/console.h"
#include "kit/data_source.h"
#include "kit/image.h"
#include "post/post_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb.h"

namespace {

// Program-start values, so that a dialog that stores nothing leaves them visible.
void resetChoices() {
  startupResolution = {};
  startupFullScreen = false;
  startupAntialias = false;
  startupChoicesMade = false;
}

TEST(StartupDialogTest, KeysChooseOrLeave) {
  ASSERT_TRUE(testsupport::useVirtualDisplay());
  struct Case {
    const char* keys;
    int result;
    StartupResolution resolution;
    bool fullScreen, antialias;
  } cases[] = {
      // Enter at once presses the focused default button.
      {"Return", 1, {1920, 1080}, true, true},
      // Escape leaves like "Die" and stores nothing.
      {"Escape", 2, {0, 0}, false, false},
      // Tab order: Demo, Die, the list, Full screen, Antialias; Enter on a box presses "Demo".
      {"Tab Tab Up Up Up Tab space Tab space Return", 1, {960, 540}, false, false},
      {"Tab Tab Up Tab Tab space Return", 1, {1280, 720}, true, false},
      // Enter on a focused "Die" presses "Die".
      {"Tab Return", 2, {0, 0}, false, false},
  };
  for (const Case& c : cases) {
    resetChoices();
    testsupport::typeIntoWindowWhenShown("quon", c.keys);
    EXPECT_EQ(runStartupDialog(), c.result) << c.keys;
    EXPECT_EQ(startupResolution.width, c.resolution.width) << c.keys;
    EXPECT_EQ(startupResolution.height, c.resolution.height) << c.keys;
    EXPECT_EQ(startupFullScreen, c.fullScreen) << c.keys;
    EXPECT_EQ(startupAntialias, c.antialias) << c.keys;
  }
}

TEST(StartupDialogTest, ScreenshotShowsItsControls) {
  ASSERT_TRUE(testsupport::useVirtualDisplay());
  resetChoices();
  const std::string shot = QUON_BINARY_DIR "/startup-dialog.png";
  std::filesystem::remove(shot);
  // The dialog appears centred on the 1920 x 1200 screen; grab the screen, then leave.
  std::system(("(timeout 30 xdotool search --sync --onlyvisible --name '^quon$' && sleep 0.7 && "
               "import -window root " +
               testsupport::shellQuoted(shot) +
               "; xdotool search --onlyvisible --name '^quon$' mousemove --window %1 20 5 "
               "key Escape) >/dev/null 2>&1 &")
                  .c_str());
  EXPECT_EQ(runStartupDialog(), 2);
  const kit::Surface8u image = kit::loadImage(kit::DataSource::fromPath(shot));
  ASSERT_EQ(image.width, 1920);
  // Inside the centred dialog: a light ground with dark text and the ticked boxes' colour.
  int light = 0, dark = 0, coloured = 0;
  for (int y = 1200 / 2 - 70; y < 1200 / 2 + 70; ++y) {
    for (int x = 1920 / 2 - 150; x < 1920 / 2 + 150; ++x) {
      const std::uint8_t* p = image.pixel(x, y);
      const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
      light += lo > 200;
      dark += hi < 90;
      coloured += hi - lo > 80;
    }
  }
  EXPECT_GT(light, 20000) << "the dialog's ground";
  EXPECT_GT(dark, 300) << "the texts of the list, the boxes and the buttons";
  EXPECT_GT(coloured, 50) << "two ticked boxes";
}

// "Demo" with 1280x720 and no full screen: the real application's window and post chain.
TEST(StartupDialogTest, DemoInAWindowOpensItAtTheChosenSizeWithoutASizingBorder) {
  ASSERT_TRUE(testsupport::useVirtualDisplay());
  resetChoices();
  testsupport::TempDir folder("startup-demo");
  testsupport::writeFile(folder / "demo.s", "function draw(t) end\n");
  std::ostringstream log;
  kit::setConsoleStream(&log);
  kit::resetAssetDirectories();
  kit::addAssetDirectory(folder.path());
  kit::addAssetDirectory(QUON_SOURCE_DIR "/assets");

  int width = 0, height = 0;
  float chainWidth = 0, chainHeight = 0;
  std::string hints;
  SolvaneApp* app = nullptr;
  auto owned = std::make_unique<SolvaneApp>();
  app = owned.get();
  kit::app::LaunchOptions options;
  options.paced = false;
  options.beforeFrame = [](int frame) { return frame < 1; };
  options.afterDraw = [&](int) {
    width = app->getWindowWidth();
    height = app->getWindowHeight();
    if (postProcess) {
      chainWidth = postProcess->targetWidth;
      chainHeight = postProcess->targetHeight;
    }
    hints = testsupport::runCommand(
        "xprop -id $(xwininfo -root -tree | awk '/\"quon\".*1280x720/ {print $1; exit}') "
        "WM_NORMAL_HINTS");
  };
  testsupport::typeIntoWindowWhenShown("quon", "Tab Tab Up Tab space Return");
  const int status = kit::app::launch(std::move(owned), options);
  kit::setConsoleStream(nullptr);
  EXPECT_EQ(status, 0) << log.str();
  EXPECT_FALSE(startupFullScreen);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 720);
  EXPECT_EQ(chainWidth, 1280.0f);
  EXPECT_EQ(chainHeight, 720.0f);
  // A window the user cannot size has its smallest and largest sizes equal to its size.
  EXPECT_NE(hints.find("minimum size: 1280 by 720"), std::string::npos) << hints;
  EXPECT_NE(hints.find("maximum size: 1280 by 720"), std::string::npos) << hints;
}

}  // namespace

namespace {

// Escape (like Die) is the viewer's choice to leave: status 0. Without any display the dialog
// cannot be made: the program says so and leaves before a window with status 1, a failure.
TEST(StartupDialogTest, LeavingAtTheDialogIsZeroAndNoDisplayIsAFailure) {
  ASSERT_TRUE(testsupport::useVirtualDisplay());
  testsupport::TempDir folder("startup-leave");
  const std::string quon = testsupport::shellQuoted(QUON_BINARY_DIR "/quon");
  const std::string here = "cd " + testsupport::shellQuoted(folder.path().string()) + " && ";
  testsupport::pressUntilWindowCloses("quon", "Escape");
  int status = -1;
  std::string output = testsupport::runCommand(here + "timeout 60 " + quon + " 2>&1", &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output, "");

  output = testsupport::runCommand(
      here + "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + quon + " 2>&1", &status);
  EXPECT_EQ(status, 1) << output;
  EXPECT_EQ(output, "Start-up dialog error: no display to show it on; quitting\n");
  EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "a package made without a window";
}

// quon takes no arguments: --help answers without a display, anything else is refused.
TEST(StartupDialogTest, HelpPrintsTheUsageAndOtherArgumentsAreRefused) {
  struct Case {
    const char* arguments;
    int status;
    const char* line;  // the first line printed
  };
  const Case cases[] = {
      {"--help", 0, "usage: quon"},
      {"--frobnicate", 2, "quon: unknown argument \"--frobnicate\" (want none, or --help alone)"},
      {"--help extra", 2, "quon: unknown argument \"extra\" (want none, or --help alone)"},
  };
  for (const Case& c : cases) {
    int status = -1;
    const std::string output = testsupport::runCommand(
        "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
            testsupport::shellQuoted(QUON_BINARY_DIR "/quon") + " " + c.arguments + " 2>&1",
        &status);
    EXPECT_EQ(status, c.status) << c.arguments << ": " << output;
    EXPECT_EQ(output.rfind(std::string(c.line) + "\n", 0), 0u) << c.arguments << ": " << output;
    EXPECT_NE(output.find("Keys: Esc or q quit"), std::string::npos) << output;
    EXPECT_NE(output.find("README.md"), std::string::npos) << output;
  }
}

}  // namespace
