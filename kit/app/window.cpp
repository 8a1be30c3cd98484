// The SDL window and compatibility GL context, with the multisample fallback and readback.
// Relies on SDL2 (video subsystem, GL attributes) and libepoxy for glReadPixels.
#include "kit/app/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>

#include "kit/console.h"

namespace kit::app::window {

namespace {

SDL_Window* sdlWindow = nullptr;
SDL_GLContext context = nullptr;
std::string title;
bool cursorVisible = true;

void applyCursor() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(cursorVisible ? SDL_ENABLE : SDL_DISABLE);
}

// One attempt at a window whose pixel format has `samplesPerPixel` samples; on X11 the format
// is chosen when the window is made, on EGL when the context is, so both must succeed.
bool tryOpen(const Settings& settings, int samplesPerPixel) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samplesPerPixel > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samplesPerPixel);
  Uint32 flags = SDL_WINDOW_OPENGL;
  if (settings.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
  sdlWindow = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               settings.windowWidth, settings.windowHeight, flags);
  if (!sdlWindow) return false;
  context = SDL_GL_CreateContext(sdlWindow);
  if (context) return true;
  SDL_DestroyWindow(sdlWindow);
  sdlWindow = nullptr;
  return false;
}

// Shaders need OpenGL 2.0 and the render targets framebuffer objects; a context without them
// would fail at the first such call, so it is refused here with the driver's own description.
bool contextIsUsable() {
  const int version = epoxy_gl_version();
  const bool framebuffers = version >= 30 || epoxy_has_gl_extension("GL_ARB_framebuffer_object") ||
                            epoxy_has_gl_extension("GL_EXT_framebuffer_object");
  if (version >= 20 && framebuffers) return true;
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  console() << "Window error: OpenGL 2.0 with framebuffer objects is needed; the driver offers "
            << version / 10 << "." << version % 10 << " (" << (renderer ? renderer : "unknown")
            << ")" << std::endl;
  return false;
}

}  // namespace

bool open(const Settings& settings, bool multisampled) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    console() << "Window error: no video device (" << SDL_GetError() << ")" << std::endl;
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  bool headless =
      driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  if (headless && !std::getenv("SDL_VIDEODRIVER")) {
    console() << "Window error: no display to open a window on" << std::endl;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  for (int samplesPerPixel : {16, 8, 6, 4, 2, 0}) {
    if (!multisampled && samplesPerPixel > 0) continue;
    if (tryOpen(settings, samplesPerPixel)) break;
  }
  if (!context) {
    console() << "Window error: no OpenGL window could be created (" << SDL_GetError() << ")"
              << std::endl;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_GL_MakeCurrent(sdlWindow, context);
  if (!contextIsUsable()) {
    close();
    return false;
  }
  // The loop paces itself; the swap waiting for the display's refresh only keeps it tear-free.
  SDL_GL_SetSwapInterval(1);
  applyCursor();
  return true;
}

void close() {
  if (context) SDL_GL_DeleteContext(context);
  if (sdlWindow) SDL_DestroyWindow(sdlWindow);
  if (context || sdlWindow) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  context = nullptr;
  sdlWindow = nullptr;
}

bool isOpen() {
  return context != nullptr;
}

void swapBuffers() {
  if (sdlWindow) SDL_GL_SwapWindow(sdlWindow);
}

int width() {
  int w = 0, h = 0;
  if (sdlWindow) SDL_GL_GetDrawableSize(sdlWindow, &w, &h);
  return w;
}

int height() {
  int w = 0, h = 0;
  if (sdlWindow) SDL_GL_GetDrawableSize(sdlWindow, &w, &h);
  return h;
}

int samples() {
  int buffers = 0, count = 0;
  if (!context) return 0;
  SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &buffers);
  SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &count);
  return buffers > 0 ? count : 0;
}

void setTitle(const std::string& newTitle) {
  title = newTitle;
  if (sdlWindow) SDL_SetWindowTitle(sdlWindow, title.c_str());
}

void setFullScreen(bool fullScreen) {
  if (sdlWindow) SDL_SetWindowFullscreen(sdlWindow, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool isFullScreen() {
  return sdlWindow && (SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void setCursorVisible(bool visible) {
  cursorVisible = visible;
  applyCursor();
}

Buffer readPixels() {
  int w = width(), h = height();
  Buffer pixels(static_cast<size_t>(w) * h * 4);
  if (pixels.empty()) return pixels;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL's rows start at the bottom; images start at the top.
  size_t stride = static_cast<size_t>(w) * 4;
  Buffer row(stride);
  for (int y = 0; y < h / 2; ++y) {
    std::uint8_t* top = pixels.data() + y * stride;
    std::uint8_t* bottom = pixels.data() + (h - 1 - y) * stride;
    std::memcpy(row.data(), top, stride);
    std::memcpy(top, bottom, stride);
    std::memcpy(bottom, row.data(), stride);
  }
  return pixels;
}

}  // namespace kit::app::window
