// The application's lifecycle: the seek and quit keys, a setup without its timeline, and the
// last frame of the show. Relies on the kit's launcher on SDL's offscreen driver and on fixture
// assets in a temporary folder (an undecodable music file keeps the show on its fallback clock).
#include "app/solvane_app.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <lua.hpp>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/startup_choices.h"
#include "kit/app/launcher.h"
#include "kit/asset_folders.h"
#include "kit/console.h"
#include "kit/data_source.h"
#include "resources/music.h"
#include "scenes/fx_zipper_ball.h"
#include "script/script.h"
#include "tests/support/log_lines.h"

namespace fs = std::filesystem;
using kit::app::KeyEvent;

namespace {

TEST(SolvaneAppTest, KeysSeekByTheirStepsAndQuit) {
  struct Case {
    int code;
    char character;
    unsigned modifiers;
    float seconds;  // the clock after the key, from 20
    bool quits;
  };
  const unsigned shift = KeyEvent::kShiftDown, ctrl = KeyEvent::kCtrlDown;
  const Case cases[] = {
      {KeyEvent::kKeyRight, 0, 0, 21.0f, false},
      {KeyEvent::kKeyRight, 0, shift, 20.1f, false},
      {KeyEvent::kKeyRight, 0, ctrl, 30.0f, false},
      {KeyEvent::kKeyRight, 0, shift | ctrl, 21.0f, false},
      {KeyEvent::kKeyLeft, 0, 0, 19.0f, false},
      {KeyEvent::kKeyLeft, 0, ctrl, 10.0f, false},
      {KeyEvent::kKeyLeft, 0, shift, 19.9f, false},
      {KeyEvent::kKeyEscape, 27, 0, 20.0f, true},
      {'q', 'q', 0, 20.0f, true},
      {'q', 'Q', shift, 20.0f, false},
      {'q', 'q', ctrl, 20.0f, true},
  };
  for (const Case& c : cases) {
    SolvaneApp app;
    setMusicTime(20.0f);
    app.keyDown(KeyEvent{c.code, c.character, c.modifiers});
    EXPECT_NEAR(getMusicTime(), c.seconds, 1e-5) << c.code << " " << c.modifiers;
    EXPECT_EQ(app.isQuitRequested(), c.quits) << c.code << " " << c.character;
  }
  setMusicTime(0.5f);
  SolvaneApp app;
  app.keyDown(KeyEvent{KeyEvent::kKeyLeft, 0, 0});
  EXPECT_EQ(getMusicTime(), 0.0) << "the clock stops at 0";
}

// Runs the real application headless on fixture assets and records what it did.
class SolvaneAppRunTest : public ::testing::Test {
 protected:
  // Notes in the fixture whether the timeline still existed when shutdown began (the object
  // itself is deleted before launch returns), and when SDL's event queue may take events from
  // another thread: from setup, once the window is open, until shutdown, before it closes.
  struct RecordingApp : SolvaneApp {
    explicit RecordingApp(SolvaneAppRunTest* test) : test(test) {}
    void setup() override {
      test->setWindowOpen(true);
      SolvaneApp::setup();
    }
    void shutdown() override {
      test->setWindowOpen(false);
      test->shutdownRan = true;
      test->shutdownSawScript = mainScript != nullptr;
      test->zipperBallSetUp = zipperScript && zipperShader && bladeMesh;
      SolvaneApp::shutdown();
      test->zipperBallReleased = !zipperScript && !zipperParams && !zipperShader && !bladeMesh;
    }
    SolvaneAppRunTest* test;
  };

  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("quon_app_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    write("fxCommon.s", "function float3(x, y, z) return {x = x, y = y, z = z} end\n");
    write("ashwren06.mp3", "not an mp3");
    kit::resetAssetDirectories();
    kit::addAssetDirectory(dir);
    // The application also takes the "assets" folder beside the current one, and the package
    // there: run from the fixture, the test sees only its own assets wherever it was started.
    startedIn = fs::current_path();
    fs::current_path(dir);
    kit::setConsoleStream(&log);
    startupResolution = {320, 180};
    startupFullScreen = false;
    startupAntialias = false;
    startupChoicesMade = true;
  }
  void TearDown() override {
    kit::setConsoleStream(nullptr);
    fs::current_path(startedIn);
    fs::remove_all(dir);
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }

  // Launches with a timer that advances `stepSeconds` per frame from a clock set to `start`.
  int run(float start, double stepSeconds, int maxFrames) {
    auto owned = std::make_unique<RecordingApp>(this);
    app = owned.get();
    kit::app::LaunchOptions options;
    options.offscreen = true;
    options.paced = false;
    options.timer = [this] { return now; };
    options.beforeFrame = [this, start, stepSeconds, maxFrames](int frame) {
      if (frame == 0) setMusicTime(start);
      now = frame * stepSeconds;
      return frame < maxFrames;
    };
    options.afterDraw = [this](int) {
      ++framesRun;
      if (!app->mainScript) return;
      lua_State* state = app->mainScript->state;
      lua_getglobal(state, "lastT");
      drawnTimes.push_back(lua_isnumber(state, -1) ? lua_tonumber(state, -1) : -1.0);
      lua_pop(state, 1);
      for (const char* name : {"drawRoom1", "drawRoom2", "drawSplotches", "drawChick",
                               "drawCredits", "addColor", "multColor", "fadeBlack", "fadeWhite"}) {
        lua_getglobal(state, name);
        if (!lua_isfunction(state, -1)) missingGlobals.push_back(name);
        lua_pop(state, 1);
      }
    };
    return kit::app::launch(std::move(owned), options);
  }

  void setWindowOpen(bool open) {
    std::lock_guard<std::mutex> lock(windowMutex);
    windowOpen = open;
  }
  // Does what `stop` does while the window is open: SDL's queue cannot take an event from
  // another thread while it is being made or torn down.
  void whileWindowOpen(void (*stop)()) {
    std::lock_guard<std::mutex> lock(windowMutex);
    if (windowOpen) stop();
  }

  fs::path dir, startedIn;
  std::mutex windowMutex;
  bool windowOpen = false;
  std::ostringstream log;
  RecordingApp* app = nullptr;
  bool shutdownRan = false;
  bool shutdownSawScript = false;
  // The application's shutdown lets go of fxZipperBall's objects.
  bool zipperBallSetUp = false, zipperBallReleased = false;
  double now = 0;
  int framesRun = 0;
  std::vector<double> drawnTimes;
  std::vector<std::string> missingGlobals;
};

TEST_F(SolvaneAppRunTest, MissingTimelineShowsTheLoadingMessageAndDrawsNoFrame) {
  int status = run(0.0f, 1.0 / 60, 3);
  EXPECT_NE(status, 0);
  EXPECT_EQ(framesRun, 0);
  EXPECT_TRUE(shutdownRan);
  EXPECT_FALSE(shutdownSawScript);
  EXPECT_NE(log.str().find("Sorry, there was some problem loading the demo.  :/"),
            std::string::npos)
      << log.str();
}

// Every kind of setup failure shows its message and logs its text, plain-text throws and no
// exception at all included.
TEST(SolvaneAppSetupFailureTest, EveryFailureIsShownAndLoggedWithItsText) {
  const std::pair<std::exception_ptr, const char*> cases[] = {
      {std::make_exception_ptr("Duplicate parameter"), "Loading error: Duplicate parameter\n"},
      {std::make_exception_ptr(kit::AssetLoadExc("Asset not found: fxRoom1.params")),
       "Loading error: Asset not found: fxRoom1.params\n"},
      {std::make_exception_ptr(42), "Loading error: unknown failure\n"},
      // A Lua error that escaped every call reaches setup's catch-all with no exception.
      {std::exception_ptr(), "Loading error: a script failed outside any call\n"},
  };
  for (const auto& [failure, line] : cases) {
    std::ostringstream log;
    kit::setConsoleStream(&log);
    reportSetupFailure(failure);
    kit::setConsoleStream(nullptr);
    EXPECT_NE(log.str().find("Sorry, there was some problem loading the demo.  :/"),
              std::string::npos)
        << log.str();
    EXPECT_NE(log.str().find(line), std::string::npos) << log.str();
  }
}

TEST_F(SolvaneAppRunTest, FramePassingTheEndIsDrawnAndIsTheLast) {
  write("demo.s", "function draw(t) lastT = t end\n");
  // The fixtures come first; the shaders and the rest come from the repository's folder.
  kit::addAssetDirectory(QUON_SOURCE_DIR "/assets");
  int status = run(258.5f, 0.02, 100);
  EXPECT_EQ(status, 0) << log.str();
  ASSERT_EQ(drawnTimes.size(), 4u) << log.str();
  EXPECT_NEAR(drawnTimes[0], 258.5, 1e-4);
  EXPECT_LE(drawnTimes[2], 258.55955);
  EXPECT_GT(drawnTimes[3], 258.55955);
  EXPECT_TRUE(missingGlobals.empty());
  EXPECT_TRUE(shutdownSawScript);
  // Its GL objects go with the window's context, before a later launch can reuse their names.
  EXPECT_TRUE(zipperBallSetUp);
  EXPECT_TRUE(zipperBallReleased);
  // The music could not be decoded: the show ran on its fallback clock.
  EXPECT_NE(log.str().find("BASS error "), std::string::npos) << log.str();
}

// What the user does to end the show while a script loops: the window's close box (its quit
// event), the q key, SIGTERM. Each is done again and again from another thread until the run
// ends; the signal only once, and only once the launcher catches it.
void closeTheWindow() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
}
void pressQ() {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = SDLK_q;
  SDL_PushEvent(&event);
}
void sendSigterm() {
  static bool sent = false;
  struct sigaction current {};
  sigaction(SIGTERM, nullptr, &current);
  if (!sent && current.sa_handler != SIG_DFL) sent = kill(getpid(), SIGTERM) == 0;
}

// A script that never returns is stopped however the user asks: the run names it, fails, and
// still shuts down in order.
TEST_F(SolvaneAppRunTest, LoopingScriptIsInterruptedByTheCloseBoxTheKeysAndSignals) {
  kit::addAssetDirectory(QUON_SOURCE_DIR "/assets");
  struct Case {
    const char* demo;
    void (*stop)();
  };
  const Case cases[] = {
      {"while true do end\n", closeTheWindow},
      {"while true do pcall(function() while true do end end) end\n", pressQ},
      {"function draw(t)\n"
       "  coroutine.wrap(function() while true do pcall(app.fcc, 'bars') end end)()\nend\n",
       sendSigterm},
  };
  // The package is filled first: a stop that comes during the set-up's refresh ends that by
  // itself, and these stops are to come while the scripts loop.
  write("demo.s", "function draw(t) end\n");
  ASSERT_EQ(run(0.0f, 1.0 / 60, 1), 0) << log.str();
  int ahead = 0;
  for (const Case& c : cases) {
    // Each script is an edit that the package takes, however soon after the last run it comes.
    write("demo.s", c.demo);
    fs::last_write_time(dir / "demo.s",
                        fs::file_time_type::clock::now() + std::chrono::seconds(ahead += 10));
    log.str("");
    shutdownRan = false;
    framesRun = 0;
    std::atomic<bool> ended{false};
    std::thread user([&] {
      while (!ended) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        whileWindowOpen(c.stop);
      }
    });
    const int status = run(0.0f, 1.0 / 60, 3);
    ended = true;
    user.join();
    EXPECT_EQ(status, 1) << c.demo;
    EXPECT_NE(log.str().find("Script demo.s interrupted\n"), std::string::npos) << log.str();
    EXPECT_FALSE(testsupport::hasLineStarting(log.str(), "Error: Sorry")) << log.str();
    EXPECT_EQ(framesRun, 0);
    EXPECT_TRUE(shutdownRan);
  }
}

}  // namespace
