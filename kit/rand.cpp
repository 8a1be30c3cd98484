// The program's shared random generator.
// Relies on kit::Rand.
#include "kit/rand.h"

namespace kit {

Rand& sharedRand() {
  static Rand shared(310);
  return shared;
}

}  // namespace kit
