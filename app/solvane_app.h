// The demo's application: brings the show up in order, drives each frame through the timeline
// script against the music clock, answers the keys and tears everything down in order.
// Relies on the kit's application shell (kit/app), the script host and the music clock.
#pragma once

#include <memory>

#include "kit/app/app.h"

class Script;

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
