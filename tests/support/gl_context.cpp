// Hidden SDL window and compatibility GL context for rendering tests.
// Relies on SDL2 (offscreen driver when SDL_VIDEODRIVER=offscreen) and libepoxy.
#include "tests/support/gl_context.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdio>

namespace testsupport {

bool makeGlContext(int width, int height) {
  static SDL_Window* window = nullptr;
  static SDL_GLContext context = nullptr;
  if (context) return SDL_GL_MakeCurrent(window, context) == 0;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  window = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window) {
    std::fprintf(stderr, "SDL_CreateWindow failed: %s\n", SDL_GetError());
    return false;
  }
  context = SDL_GL_CreateContext(window);
  if (!context) {
    std::fprintf(stderr, "SDL_GL_CreateContext failed: %s\n", SDL_GetError());
    return false;
  }
  glViewport(0, 0, width, height);
  return true;
}

void readPixel(int x, int y, unsigned char rgba[4]) {
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

}  // namespace testsupport
