// The demo's application: brings the show up, draws it frame by frame and tears it down.
// Relies on the kit's application shell (kit/app) and the start-up choices.
#pragma once

#include "kit/app/app.h"

class SolvaneApp : public kit::app::App {
 public:
  void prepareSettings(kit::app::Settings* settings) override;
  void setup() override;
  void draw() override;
  void keyDown(kit::app::KeyEvent event) override;
};
