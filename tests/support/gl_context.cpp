// Hidden SDL window and compatibility GL context for rendering tests, made anew for each test.
// Relies on SDL2 (offscreen driver when SDL_VIDEODRIVER=offscreen), libepoxy and GoogleTest.
#include "tests/support/gl_context.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdio>

namespace testsupport {

namespace {

SDL_Window* window = nullptr;
SDL_GLContext context = nullptr;
const testing::TestInfo* owner = nullptr;  // the test the context was made for
int windowWidth = 0, windowHeight = 0;

SDL_Window* createWindow(int width, int height) {
  SDL_Window* made =
      SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!made) std::fprintf(stderr, "SDL_CreateWindow failed: %s\n", SDL_GetError());
  return made;
}

}  // namespace

bool makeGlContext(int width, int height) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  if (context && !SDL_WasInit(SDL_INIT_VIDEO)) context = nullptr, window = nullptr;
  if (context && test == owner) {
    if (width != windowWidth || height != windowHeight) {
      // The offscreen driver's surface keeps its first size, so the same context moves to a
      // new window; the test's GL objects stay valid.
      SDL_Window* resized = createWindow(width, height);
      if (!resized) return false;
      if (SDL_GL_MakeCurrent(resized, context) != 0) {
        std::fprintf(stderr, "SDL_GL_MakeCurrent failed: %s\n", SDL_GetError());
        SDL_DestroyWindow(resized);
        return false;
      }
      SDL_DestroyWindow(window);
      window = resized;
      windowWidth = width;
      windowHeight = height;
      glViewport(0, 0, width, height);
      return true;
    }
    return SDL_GL_MakeCurrent(window, context) == 0;
  }
  // An earlier test's context goes with everything that test left bound or enabled. When the
  // video subsystem was shut down since (an application test's window), both are gone already.
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
  }
  context = nullptr;
  window = nullptr;
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
    return false;
  }
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  window = createWindow(width, height);
  if (!window) return false;
  context = SDL_GL_CreateContext(window);
  if (!context) {
    std::fprintf(stderr, "SDL_GL_CreateContext failed: %s\n", SDL_GetError());
    return false;
  }
  owner = test;
  windowWidth = width;
  windowHeight = height;
  glViewport(0, 0, width, height);
  return true;
}

void readPixel(int x, int y, unsigned char rgba[4]) {
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

}  // namespace testsupport
