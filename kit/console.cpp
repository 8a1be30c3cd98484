// The console stream, standard error unless a test has redirected it.
// Relies on nothing but the standard library.
#include "kit/console.h"

#include <iostream>

namespace kit {

namespace {
std::ostream* redirected = nullptr;
}

std::ostream& console() {
  return redirected ? *redirected : std::cerr;
}

void setConsoleStream(std::ostream* stream) {
  redirected = stream;
}

}  // namespace kit
