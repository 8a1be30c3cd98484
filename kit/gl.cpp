// Extension queries on the current GL context.
// Relies on libepoxy.
#include "kit/gl.h"

namespace kit::gl {

bool isExtensionAvailable(const char* name) {
  return epoxy_has_gl_extension(name);
}

}  // namespace kit::gl
