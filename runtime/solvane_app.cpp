// The application's operations: the window as chosen at start-up, the title, a black frame and
// the quit and full-screen keys. Relies on kit/app and runtime/startup_choices.
#include "runtime/solvane_app.h"

#include "kit/gl.h"
#include "runtime/startup_choices.h"

void SolvaneApp::prepareSettings(kit::app::Settings* settings) {
  if (!startupChoicesMade) {
    // What the start-up dialog gives when Enter is pressed at once.
    startupResolution = {1920, 1080};
    startupFullScreen = true;
    startupAntialias = true;
    startupChoicesMade = true;
  }
  settings->windowWidth = startupResolution.width;
  settings->windowHeight = startupResolution.height;
  settings->frameRate = 60.0f;
  settings->fullScreen = startupFullScreen;
  settings->resizable = false;
  if (startupFullScreen) hideCursor();
}

void SolvaneApp::setup() {
  setWindowTitle("quon");
}

void SolvaneApp::draw() {
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void SolvaneApp::keyDown(kit::app::KeyEvent event) {
  if (event.code == kit::app::KeyEvent::kKeyEscape) quit();
  if (event.character == 'f')
    setFullScreen(!isFullScreen());
  else if (event.character == 'q')
    quit();
}
