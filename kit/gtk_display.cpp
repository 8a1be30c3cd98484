// GTK's one initialisation: gtk_init_check, so that a missing display is an answer rather than an
// abort, tried again until it succeeds. Relies on GTK 3 and the SDL_VIDEODRIVER variable.
#include "kit/gtk_display.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>

namespace kit {

namespace {

// A modal window on a headless run would block it forever, with nobody to answer.
bool runsHeadless() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

}  // namespace

bool gtkDisplayAvailable() {
  // Only an opened display is kept: a process that found none (or ran headless) may be given a
  // display later, and then asks GTK again.
  static bool opened = false;
  if (runsHeadless()) return false;
  if (!opened) opened = gtk_init_check(nullptr, nullptr);
  return opened;
}

}  // namespace kit
