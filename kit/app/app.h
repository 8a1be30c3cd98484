// The application base class: derive from kit::app::App, override its operations and hand an
// instance to kit::app::launch() (kit/app/launcher.h), which drives the whole life of it.
//
// Order of calls: prepareSettings (no window yet; setting `quit` ends the program there), then
// with the window and its GL context current: setup once, resize once, then per frame update,
// draw and the buffer swap until quit() was called (the frame whose update asked is still
// drawn), resize again whenever the window's size changes, keyDown for every key press between
// frames; shutdown after the last frame, then the object is deleted.
// getElapsedSeconds() is the application timer: seconds on a steady clock since construction.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "kit/app/key_event.h"

namespace kit::app {

struct Settings {
  int windowWidth = 640;
  int windowHeight = 480;
  float frameRate = 60.0f;
  bool fullScreen = false;
  bool resizable = true;
  // Set in prepareSettings to end the program before any window exists (exit status 0).
  bool quit = false;
};

class App {
 public:
  App();
  virtual ~App() = default;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  virtual void prepareSettings(Settings* /*settings*/) {}
  virtual void setup() {}
  virtual void shutdown() {}
  virtual void update() {}
  virtual void draw() {}
  virtual void keyDown(KeyEvent /*event*/) {}
  virtual void resize() {}

  // Ends the main loop after the current frame.
  void quit() { quitRequested_ = true; }
  bool isQuitRequested() const { return quitRequested_; }
  // What launch() returns; 0 unless the application says otherwise.
  void setExitStatus(int status) { exitStatus_ = status; }
  int exitStatus() const { return exitStatus_; }

  double getElapsedSeconds() const;
  // Replaces the application timer's steady clock (the frame runner freezes it). For the launcher.
  void setTimerSource(std::function<double()> source) { timerSource_ = std::move(source); }

  // The window's size in pixels (0 before the window exists).
  int getWindowWidth() const;
  int getWindowHeight() const;
  void setWindowTitle(const std::string& title);
  // Full screen is the desktop's full screen at the display's own resolution.
  void setFullScreen(bool fullScreen);
  bool isFullScreen() const;
  void hideCursor();
  void showCursor();

 private:
  std::chrono::steady_clock::time_point start_;
  std::function<double()> timerSource_;
  bool quitRequested_ = false;
  int exitStatus_ = 0;
};

}  // namespace kit::app
