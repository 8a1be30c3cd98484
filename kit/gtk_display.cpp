// GTK's one initialisation, tried once: gtk_init_check, so that a missing display is an answer
// rather than an abort. Relies on GTK 3 and the SDL_VIDEODRIVER variable.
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
  static const bool available = !runsHeadless() && gtk_init_check(nullptr, nullptr);
  return available;
}

}  // namespace kit
