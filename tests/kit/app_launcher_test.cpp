// The launcher's order of calls, told by an application that records each one, and the window's
// multisample fallback. Relies on kit/app on SDL's offscreen driver (llvmpipe).
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/app/launcher.h"
#include "kit/app/window.h"
#include "kit/gl.h"

namespace {

using Log = std::vector<std::string>;

// Records each lifecycle call into a shared `Log`, and its optional hooks let a test quit, set a
// status or throw at a chosen step. The log must outlive the app, because the destructor writes to
// it too.
struct RecorderApp : kit::app::App {
  Log* log;
  std::function<void(RecorderApp&, kit::app::Settings*)> onPrepare;
  std::function<void(RecorderApp&)> onSetup;
  std::function<void(RecorderApp&, int frame)> onUpdate;
  // Only `draw` advances this, so `update` logs the number of the frame it is about to draw.
  int frame = 0;

  explicit RecorderApp(Log* calls) : log(calls) {}
  ~RecorderApp() override { log->push_back("~App"); }

  void prepareSettings(kit::app::Settings* settings) override {
    // Shows whether a window is already open when the settings are asked for.
    log->push_back(kit::app::window::isOpen() ? "prepareSettings with window" : "prepareSettings");
    // A small, fixed-size window makes the first resize read 64x48.
    settings->windowWidth = 64;
    settings->windowHeight = 48;
    settings->resizable = false;
    // The hook runs after the defaults are set, so it can override them or set `quit`.
    if (onPrepare) onPrepare(*this, settings);
  }
  void setup() override {
    log->push_back(SDL_GL_GetCurrentContext() ? "setup with context" : "setup without context");
    if (onSetup) onSetup(*this);
  }
  void shutdown() override { log->push_back("shutdown"); }
  void update() override {
    log->push_back("update " + std::to_string(frame));
    if (onUpdate) onUpdate(*this, frame);
  }
  void draw() override { log->push_back("draw " + std::to_string(frame++)); }
  void resize() override {
    log->push_back("resize " + std::to_string(getWindowWidth()) + "x" +
                   std::to_string(getWindowHeight()));
  }
};

// Runs `app` unpaced, logging each buffer swap.
int launchRecorded(std::unique_ptr<RecorderApp> app, Log* log, bool multisampled = true) {
  // Unpaced, frames follow each other without waiting. The swap callback marks where each frame
  // ends in the log.
  kit::app::LaunchOptions options;
  options.paced = false;
  options.multisampled = multisampled;
  options.afterSwap = [log](int frame) { log->push_back("swap " + std::to_string(frame)); };
  // `launch` takes ownership of the app and returns the exit status.
  return kit::app::launch(std::move(app), options);
}

}  // namespace

TEST(AppLauncherTest, QuitInPrepareSettingsOpensNothingAndExitsWithZero) {
  Log log;
  auto app = std::make_unique<RecorderApp>(&log);
  app->onPrepare = [](RecorderApp&, kit::app::Settings* settings) { settings->quit = true; };
  EXPECT_EQ(launchRecorded(std::move(app), &log), 0);
  // Quitting here skips the window, setup, frames and shutdown; only the destructor follows.
  EXPECT_EQ(log, (Log{"prepareSettings", "~App"}));
}

TEST(AppLauncherTest, LifeRunsInOrderAndTheFrameThatAsksToQuitIsStillDrawn) {
  Log log;
  auto app = std::make_unique<RecorderApp>(&log);
  app->onUpdate = [](RecorderApp& self, int frame) {
    if (frame == 2) self.quit();
  };
  EXPECT_EQ(launchRecorded(std::move(app), &log), 0);
  // The quit asked for in update 2 still lets frame 2 draw and swap before shutdown.
  EXPECT_EQ(log, (Log{"prepareSettings", "setup with context", "resize 64x48", "update 0", "draw 0",
                      "swap 0", "update 1", "draw 1", "swap 1", "update 2", "draw 2", "swap 2",
                      "shutdown", "~App"}));
}

TEST(AppLauncherTest, QuitInSetupStillSendsTheResizeButDrawsNoFrame) {
  Log log;
  auto app = std::make_unique<RecorderApp>(&log);
  app->onSetup = [](RecorderApp& self) {
    // The status set before quitting becomes `launch`'s return value.
    self.setExitStatus(3);
    self.quit();
  };
  EXPECT_EQ(launchRecorded(std::move(app), &log), 3);
  EXPECT_EQ(log,
            (Log{"prepareSettings", "setup with context", "resize 64x48", "shutdown", "~App"}));
}

TEST(AppLauncherTest, SizeChangeAfterSetupGivesOneMoreResize) {
  Log log;
  auto app = std::make_unique<RecorderApp>(&log);
  app->onUpdate = [](RecorderApp& self, int frame) {
    // Going full screen changes the window size, so a second resize with a different size is
    // expected.
    if (frame == 0) self.setFullScreen(true);
    if (frame == 3) self.quit();
  };
  launchRecorded(std::move(app), &log);
  std::vector<size_t> resizes;
  for (size_t i = 0; i < log.size(); ++i)
    if (log[i].rfind("resize ", 0) == 0) resizes.push_back(i);
  ASSERT_EQ(resizes.size(), 2u);
  EXPECT_EQ(log[resizes[0]], "resize 64x48");
  // The first resize arrives right after setup, before any frame.
  EXPECT_EQ(log[resizes[0] - 1], "setup with context");
  EXPECT_NE(log[resizes[1]], "resize 64x48");
  // The second resize is not adjacent to the first, so it came during the frame loop.
  EXPECT_GT(resizes[1], resizes[0] + 1);
}

TEST(AppLauncherTest, ThrowingOperationEndsTheLifeWithStatusOne) {
  Log log;
  auto app = std::make_unique<RecorderApp>(&log);
  // An exception thrown from `update` ends the run with status 1, and the app is still destroyed.
  app->onUpdate = [](RecorderApp&, int) { throw std::runtime_error("boom"); };
  EXPECT_EQ(launchRecorded(std::move(app), &log), 1);
  EXPECT_EQ(log.back(), "~App");
}

// llvmpipe offers no 16-sample format, so the window comes from a later step of the fallback;
// the frame runner asks for no multisampling and gets none.
TEST(AppWindowTest, MultisampleFallbackStillOpensTheWindow) {
  // The window must open both when multisampling is asked for and when it is not.
  for (bool multisampled : {true, false}) {
    Log log;
    int samples = -1;
    GLint glSamples = -1;
    auto app = std::make_unique<RecorderApp>(&log);
    app->onSetup = [&](RecorderApp& self) {
      samples = kit::app::window::samples();
      // Compares the window's reported sample count with `GL_SAMPLES` of the context that is
      // current during setup.
      glGetIntegerv(GL_SAMPLES, &glSamples);
      self.quit();
    };
    EXPECT_EQ(launchRecorded(std::move(app), &log, multisampled), 0);
    // Setup having run with a context shows the window opened.
    ASSERT_EQ(log.at(1), "setup with context");
    EXPECT_EQ(samples, glSamples) << multisampled;
    if (multisampled) {
      // llvmpipe's largest multisample format has 4 samples; none would be a fallback too far.
      EXPECT_GT(samples, 0);
      EXPECT_LT(samples, 16);
    } else {
      EXPECT_EQ(samples, 0);
    }
  }
}
