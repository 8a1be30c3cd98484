// A script call that fails during the show, in the demo's window on a virtual X display: the
// window program shows the failure's lines in a message box before it ends with status 1.
// Relies on Xvfb and xdotool, started and stopped by the tests, and on the repository's assets.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <system_error>

#include "app/solvane_app.h"
#include "app/startup_choices.h"
#include "kit/app/launcher.h"
#include "kit/asset_folders.h"
#include "kit/process_end.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb.h"

namespace {

void playUntilTheScriptFails(const testsupport::TempDir& folder) {
  kit::resetAssetDirectories();
  kit::addAssetDirectory(folder.path());
  kit::addAssetDirectory(QUON_SOURCE_DIR "/assets");
  startupResolution = {320, 180};
  startupFullScreen = false;
  startupAntialias = false;
  startupChoicesMade = true;
  // The failed call ends the process once the box is closed, this copy's folder gone first.
  kit::setProcessEndHook([&folder] {
    std::error_code ec;
    std::filesystem::remove_all(folder.path(), ec);
  });
  testsupport::typeIntoWindowWhenShownSaying("Error", "the box is shown", "Return");
  kit::app::launch(std::make_unique<SolvaneApp>());
}

TEST(ScriptFailureBoxTest, AFailedCallDuringTheShowIsShownInABoxAndEndsWithStatusOne) {
  // GTK and the window open in a freshly started copy of the binary, on a display of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(testsupport::useVirtualDisplay());
  testsupport::TempDir folder("failure-box");
  testsupport::writeFile(folder / "demo.s",
                         "function draw(t)\n  frames = (frames or 0) + 1\n"
                         "  if frames == 3 then error('late failure') end\nend\n");
  EXPECT_EXIT(playUntilTheScriptFails(folder), ::testing::ExitedWithCode(1),
              "\nScript error: demo\\.s:3: late failure\n\\[C\\]\\(-1\\): error\n"
              "demo\\.s\\(3\\): \\?\nthe box is shown\n");
}

}  // namespace
