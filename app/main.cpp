// The demo's entry point: answers --help, refuses any other argument, then runs the application
// through the kit's launcher. Relies on kit/app for the shell.
#include <cstring>
#include <iostream>
#include <memory>

#include "app/solvane_app.h"
#include "kit/app/launcher.h"

namespace {

// Printed before anything needs a display, so that it reads the same on a terminal without one.
const char* const kUsage =
    "usage: quon\n"
    "Plays the quon demo: a dialog picks the resolution, Full screen and Antialias, then Demo\n"
    "starts the show (Die leaves). It takes no arguments.\n"
    "Keys: Esc or q quit, f toggles full screen, Left and Right seek 1 s (Shift: 0.1 s,\n"
    "Ctrl: 10 s, Shift and Ctrl: 1 s).\n"
    "More in " QUON_README ".\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::cout << kUsage;
    return 0;
  }
  if (argc > 1) {
    const char* extra = std::strcmp(argv[1], "--help") == 0 ? argv[2] : argv[1];
    std::cerr << "quon: unknown argument \"" << extra << "\" (want none, or --help alone)\n"
              << kUsage;
    return 2;
  }
  return kit::app::launch(std::make_unique<SolvaneApp>());
}
