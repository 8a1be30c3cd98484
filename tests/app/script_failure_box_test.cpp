// A script call that fails during the show, in the demo's window on a virtual X display: the
// window program shows the failure's lines in a message box before it ends with status 1.
// Relies on Xvfb and xdotool, started and stopped by the tests, and on the repository's assets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "app/solvane_app.h"
#include "app/startup_choices.h"
#include "kit/app/launcher.h"
#include "kit/asset_folders.h"
#include "kit/process_end.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb.h"

namespace {

// Plays the show in `folder`'s assets over the repository's, in a window (or full screen) of
// 320x180, with `watchTheBox` arranging what meets the box.
void playUntilTheScriptFails(const testsupport::TempDir& folder, bool fullScreen,
                             void (*watchTheBox)()) {
  // A box that nothing closes must not keep the test waiting.
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::seconds(60));
    std::cerr << "the box was not closed" << std::endl;
    _exit(3);
  }).detach();
  kit::resetAssetDirectories();
  kit::addAssetDirectory(folder.path());
  kit::addAssetDirectory(QUON_SOURCE_DIR "/assets");
  startupResolution = {320, 180};
  startupFullScreen = fullScreen;
  startupAntialias = false;
  startupChoicesMade = true;
  // The failed call ends the process once the box is closed, this copy's folder gone first.
  kit::setProcessEndHook([&folder] {
    std::error_code ec;
    std::filesystem::remove_all(folder.path(), ec);
  });
  watchTheBox();
  kit::app::launch(std::make_unique<SolvaneApp>());
}

const char* const kLateFailure =
    "function draw(t)\n  frames = (frames or 0) + 1\n"
    "  if frames == 3 then error('late failure') end\nend\n";
const char* const kFailureLines =
    "\nScript error: demo\\.s:3: late failure\n\\[C\\]\\(-1\\): error\n"
    "demo\\.s\\(3\\): \\?\nthe box is shown\n";

// A Lua error and a host function's failure (a mesh that does not exist) alike.
TEST(ScriptFailureBoxTest, AFailedCallDuringTheShowIsShownInABoxAndEndsWithStatusOne) {
  // GTK and the window open in a freshly started copy of the binary, on a display of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(testsupport::useVirtualDisplay());
  const std::pair<const char*, const char*> cases[] = {
      {kLateFailure, kFailureLines},
      {"function draw(t)\n  frames = (frames or 0) + 1\n"
       "  if frames == 3 then m = mesh:new('noSuchMesh') end\nend\n",
       "\nScript error: demo\\.s:3: Asset not found: noSuchMesh\\.obj \\(in script demo\\.s's "
       "call draw\\)\n\\[C\\]\\(-1\\): new\ndemo\\.s\\(3\\): \\?\nthe box is shown\n"},
  };
  for (const auto& [script, lines] : cases) {
    testsupport::TempDir folder("failure-box");
    testsupport::writeFile(folder / "demo.s", script);
    EXPECT_EXIT(playUntilTheScriptFails(folder, false,
                                        [] {
                                          testsupport::typeIntoWindowWhenShownSaying(
                                              "Error", "the box is shown", "Return");
                                        }),
                ::testing::ExitedWithCode(1), lines);
  }
}

// Over a full-screen show on a bare X server (no window manager gives anything the focus), the
// box takes the keyboard itself: Return closes it with the pointer elsewhere.
TEST(ScriptFailureBoxTest, TheBoxOverAFullScreenShowTakesTheKeyboard) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(testsupport::useVirtualDisplay());
  testsupport::TempDir folder("failure-box-full-screen");
  testsupport::writeFile(folder / "demo.s", kLateFailure);
  EXPECT_EXIT(playUntilTheScriptFails(folder, true,
                                      [] {
                                        testsupport::pressUnfocusedWhenShownSaying(
                                            "Error", "the box is shown", "Return");
                                      }),
              ::testing::ExitedWithCode(1), kFailureLines);
}

int boxSignal = 0;

// The script has failed already: a stop signal while its box is up closes the box and ends the
// run with status 1, not as a script that did not stop.
TEST(ScriptFailureBoxTest, AStopSignalWhileTheBoxIsUpClosesItWithStatusOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(testsupport::useVirtualDisplay());
  for (const int signal : {SIGTERM, SIGINT}) {
    testsupport::TempDir folder("failure-box-signal");
    testsupport::writeFile(folder / "demo.s", kLateFailure);
    boxSignal = signal;
    EXPECT_EXIT(playUntilTheScriptFails(folder, false,
                                        [] {
                                          testsupport::signalWhenWindowShownSaying(
                                              "Error", "the box is shown", boxSignal);
                                        }),
                ::testing::ExitedWithCode(1), std::string(kFailureLines) + "$")
        << signal;
  }
}

}  // namespace
