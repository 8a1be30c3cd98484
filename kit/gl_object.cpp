// The current-context check that every kit GL handle makes before deleting its object.
// Relies on SDL2's record of the calling thread's current context.
#include "kit/gl_object.h"

#include <SDL.h>

namespace kit::gl {

bool isContextCurrent() {
  return SDL_GL_GetCurrentContext() != nullptr;
}

}  // namespace kit::gl
