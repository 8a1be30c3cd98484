// The demo's full-screen window on a virtual X display, ended by its keys while the timeline
// script loops for ever in its top level. Relies on Xvfb and xdotool, started and stopped by the
// tests, and on the repository's assets for the shared script.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "app/solvane_app.h"
#include "app/startup_choices.h"
#include "kit/app/launcher.h"
#include "kit/asset_folders.h"
#include "kit/console.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb.h"

namespace {

TEST(StopWindowTest, EscapeAndQEndTheWindowOfALoopingScript) {
  ASSERT_TRUE(testsupport::useVirtualDisplay());
  testsupport::TempDir folder("stop-window");
  testsupport::writeFile(folder / "demo.s", "while true do end\n");
  for (const char* key : {"Escape", "q"}) {
    std::ostringstream log;
    kit::setConsoleStream(&log);
    kit::resetAssetDirectories();
    kit::addAssetDirectory(folder.path());
    kit::addAssetDirectory(QUON_SOURCE_DIR "/assets");
    startupResolution = {960, 540};
    startupFullScreen = true;
    startupAntialias = false;
    startupChoicesMade = true;
    testsupport::pressUntilWindowCloses("quon", key);
    const int status = kit::app::launch(std::make_unique<SolvaneApp>());
    kit::setConsoleStream(nullptr);
    EXPECT_EQ(status, 1) << key << ": " << log.str();
    EXPECT_NE(log.str().find("Script demo.s interrupted\n"), std::string::npos) << log.str();
  }
}

}  // namespace
