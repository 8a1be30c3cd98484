// The demo's entry point: runs the application through the kit's launcher.
// Relies on kit/app for the shell.
#include <memory>

#include "kit/app/launcher.h"
#include "app/solvane_app.h"

int main() {
  return kit::app::launch(std::make_unique<SolvaneApp>());
}
