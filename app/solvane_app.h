// The demo's application: brings the show up in order, drives each frame through the timeline
// script against the music clock, answers the keys and tears everything down in order.
// Relies on the kit's application shell (kit/app), the script host and the music clock.
#pragma once

#include <exception>
#include <memory>

#include "kit/app/app.h"

class Script;

// Shows the message box and writes the log line for a failure caught in setup's loading steps:
// the shaders' message and the compiler's text for a shader that does not compile, the loading
// message and "Loading error: " with the failure's text for anything else, a null `failure`
// (a Lua error without a C++ exception) included.
void reportSetupFailure(std::exception_ptr failure);

class SolvaneApp : public kit::app::App {
 public:
  SolvaneApp();
  ~SolvaneApp() override;

  void prepareSettings(kit::app::Settings* settings) override;
  void setup() override;
  void shutdown() override;
  void update() override;
  void draw() override;
  void keyDown(kit::app::KeyEvent event) override;
  void resize() override;

  // Set at the end of setup, also after a failure; draw does nothing before.
  bool ready = false;
  // The timeline script "demo.s", from setup to shutdown.
  std::unique_ptr<Script> mainScript;
};
