// The application base class: its timer and the window operations it forwards.
// Relies on kit/app/window for the window itself.
#include "kit/app/app.h"

#include "kit/app/window.h"

namespace kit::app {

App::App() : start_(std::chrono::steady_clock::now()) {}

double App::getElapsedSeconds() const {
  if (timerSource_) return timerSource_();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

int App::getWindowWidth() const {
  return window::width();
}

int App::getWindowHeight() const {
  return window::height();
}

void App::setWindowTitle(const std::string& title) {
  window::setTitle(title);
}

void App::setFullScreen(bool fullScreen) {
  window::setFullScreen(fullScreen);
}

bool App::isFullScreen() const {
  return window::isFullScreen();
}

void App::hideCursor() {
  window::setCursorVisible(false);
}

void App::showCursor() {
  window::setCursorVisible(true);
}

}  // namespace kit::app
