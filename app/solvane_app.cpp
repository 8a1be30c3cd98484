// The application's operations in the show's order: settings, setup with its failure handling,
// the per-frame clock and timeline call, the keys and the shutdown. Relies on kit/app, the
// script host, the music clock, the package and the effects' set-ups and releases.
#include "app/solvane_app.h"

#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/startup_choices.h"
#include "app/startup_dialog.h"
#include "kit/app/launcher.h"
#include "kit/asset_folders.h"
#include "kit/console.h"
#include "kit/gl.h"
#include "kit/gl_glsl_prog.h"
#include "kit/message_box.h"
#include "post/post_process.h"
#include "resources/color_ops.h"
#include "resources/cube_map.h"
#include "resources/music.h"
#include "resources/package.h"
#include "resources/params.h"
#include "scenes/fx_credits.h"
#include "scenes/fx_destructo.h"
#include "scenes/fx_inflate.h"
#include "scenes/fx_room1.h"
#include "scenes/fx_room2.h"
#include "scenes/fx_splotches.h"
#include "scenes/fx_zipper_ball.h"
#include "scenes/gradient_background.h"
#include "script/script.h"
#include "script/trampolines.h"

using kit::app::KeyEvent;

namespace {

// The music time after which the show is over.
constexpr double kShowEndSeconds = 258.55955;
constexpr float kSeekSeconds = 1.0f;
constexpr float kFineSeekSeconds = 0.1f;
constexpr float kCoarseSeekFactor = 10.0f;

// "assets" under the current folder, else the one two levels up (a build folder's view).
std::filesystem::path chooseAssetFolder() {
  std::error_code ec;
  std::filesystem::path current = std::filesystem::current_path(ec);
  std::filesystem::path assets = current / "assets";
  if (std::filesystem::exists(assets, ec)) return assets;
  return current / "../../assets";
}

// The timeline's own globals: the effects' draw callbacks and the full-window colour operations.
void registerTimelineGlobals(lua_State* state) {
  setHostFunction(state, "drawRoom1", drawRoom1);
  setHostFunction(state, "drawRoom2", drawRoom2);
  setHostFunction(state, "drawSplotches", drawSplotches);
  setHostFunction(state, "drawChick", drawChick);
  setHostFunction(state, "drawCredits", drawCredits);
  setHostFunction(state, "addColor", addColor);
  setHostFunction(state, "multColor", multColor);
  setHostFunction(state, "fadeBlack", fadeBlack);
  setHostFunction(state, "fadeWhite", fadeWhite);
}

// A failed script call ends the process wherever it happens: the window shows its lines, which
// are logged already, in the box of set-up failures before it goes. A stop signal closes it.
void showScriptFailure(const std::string& report) {
  kit::showMessageDialog(report, "Error", [] { return kit::app::stopSignal() != 0; });
}

}  // namespace

void reportSetupFailure(std::exception_ptr failure) {
  // A Lua error that escaped every script call reaches setup's catch-all without a C++
  // exception, and there is nothing to rethrow.
  if (!failure) {
    kit::showMessageBox("Sorry, there was some problem loading the demo.  :/", "Error");
    kit::console() << "Loading error: a script failed outside any call" << std::endl;
    return;
  }
  try {
    std::rethrow_exception(failure);
  } catch (const kit::gl::GlslProgCompileExc& e) {
    kit::showMessageBox("Sorry, there was some problem creating shaders.  :/", "Error");
    kit::console() << e.what() << std::endl;
  } catch (const std::exception& e) {
    kit::showMessageBox("Sorry, there was some problem loading the demo.  :/", "Error");
    kit::console() << "Loading error: " << e.what() << std::endl;
  } catch (const char* text) {
    // Plain-text failures ("Duplicate parameter", "Invalid format specified").
    kit::showMessageBox("Sorry, there was some problem loading the demo.  :/", "Error");
    kit::console() << "Loading error: " << text << std::endl;
  } catch (...) {
    kit::showMessageBox("Sorry, there was some problem loading the demo.  :/", "Error");
    kit::console() << "Loading error: unknown failure" << std::endl;
  }
}

SolvaneApp::SolvaneApp() = default;
SolvaneApp::~SolvaneApp() = default;

void SolvaneApp::prepareSettings(kit::app::Settings* settings) {
  if (!startupChoicesMade) {
    const int choice = runStartupDialog();
    // Without a display nobody chose to leave: that is a failure, unlike Die or Escape.
    if (choice < 0) {
      kit::console() << "Start-up dialog error: no display to show it on; quitting" << std::endl;
      setExitStatus(1);
    }
    // Anything but "Demo" leaves before a window exists.
    if (choice != 1) {
      settings->quit = true;
      return;
    }
    startupChoicesMade = true;
  }
  settings->windowWidth = startupResolution.width;
  settings->windowHeight = startupResolution.height;
  settings->frameRate = 60.0f;
  settings->fullScreen = startupFullScreen;
  settings->resizable = false;
  // Hidden for the whole run, also after f has switched to a window.
  if (startupFullScreen) hideCursor();
}

void SolvaneApp::setup() {
  setWindowTitle("quon");
  setScriptFailureShown(showScriptFailure);
  kit::addAssetDirectory(chooseAssetFolder());
  // Without a package every asset still comes from its loose file.
  openPackage("tidal-embers.quon");

  try {
    mainScript = std::make_unique<Script>("demo.s", nullptr);
    registerTimelineGlobals(mainScript->state);
    loadMusic("ashwren06.mp3");
    createPostProcess(getWindowWidth(), getWindowHeight());
    if (postProcess) postProcess->fxaaEnabled = startupAntialias;
    setupDestructo();
    setupCredits();
    setupRoom1();
    setupRoom2();
    setupSplotches();
    setupGradientBackground();
    setupInflate();
    setupZipperBall();
    // What the loading stored is in the package file before the show begins.
    commitPackage();
  } catch (const kit::app::Interrupted&) {
    // A script that would not return was stopped: no loading failure to show, the kit shuts
    // down.
    throw;
  } catch (...) {
    reportSetupFailure(std::current_exception());
    setExitStatus(1);
    quit();
  }

  startMusic();
  ready = true;
}

void SolvaneApp::update() {
  advanceFallbackClock(getElapsedSeconds());
  invalidateMusicFrame();
  if (getMusicTime() > kShowEndSeconds) quit();
}

void SolvaneApp::draw() {
  // A failed setup leaves no timeline; the kit ends the loop before a frame, this is a guard.
  if (!ready || !mainScript) return;
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  double t = getMusicTime();
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (postProcess)
    glViewport(0, 0, postProcess->sceneTarget.getWidth(), postProcess->sceneTarget.getHeight());
  else
    glViewport(0, 0, getWindowWidth(), getWindowHeight());
  mainScript->callNumber("draw", "f", t);
  glViewport(0, 0, getWindowWidth(), getWindowHeight());
}

void SolvaneApp::keyDown(KeyEvent event) {
  if (event.code == KeyEvent::kKeyEscape) quit();
  // Exact characters: Shift+F and Shift+Q do nothing.
  if (event.character == 'f')
    setFullScreen(!isFullScreen());
  else if (event.character == 'q')
    quit();

  float step = kSeekSeconds;
  if (event.isShiftDown()) step = kFineSeekSeconds;
  if (event.isCtrlDown()) step *= kCoarseSeekFactor;
  if (event.code == KeyEvent::kKeyRight)
    setMusicTime(static_cast<float>(getMusicTime() + step));
  else if (event.code == KeyEvent::kKeyLeft)
    setMusicTime(static_cast<float>(getMusicTime() - step));
}

void SolvaneApp::resize() {
  // With full screen chosen at start-up the picture keeps the chosen resolution, whatever the
  // window's state.
  int width = startupFullScreen ? startupResolution.width : getWindowWidth();
  int height = startupFullScreen ? startupResolution.height : getWindowHeight();
  if (postProcess) postProcess->resize(static_cast<float>(width), static_cast<float>(height));
}

void SolvaneApp::shutdown() {
  mainScript.reset();
  shutdownCredits();
  shutdownSplotches();
  shutdownRoom2();
  shutdownRoom1();
  shutdownDestructo();
  releaseGradientBackground();
  shutdownInflate();
  delete postProcess;
  postProcess = nullptr;
  releaseCubeMaps();
  releasePackage();
  releaseMusic();
  // fxRoom1 and fxDestructo both draw the zipper ball, so it goes after them, while the window's
  // context is still current.
  releaseZipperBall();
  setScriptFailureShown(nullptr);
}
