// Drawable size of the current GL context's window.
// Relies on SDL2's GL functions.
#include "kit/gl_drawable.h"

#include <SDL.h>

namespace kit::gl {

glm::ivec2 drawableSize() {
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  if (!window) return glm::ivec2(0);
  glm::ivec2 size(0);
  SDL_GL_GetDrawableSize(window, &size.x, &size.y);
  return size;
}

}  // namespace kit::gl
