// The one application window and its GL context, for the launcher and App's window operations.
// Relies on SDL2's video subsystem (any driver, the offscreen one included) and libepoxy.
//
// open() asks for a double-buffered compatibility context (no profile) with a 24-bit depth
// buffer and 16 samples, stepping down to 8, 6, 4, 2 and no multisampling until a pixel format
// exists; `multisampled` false asks for none at all. Title and cursor wishes made before the
// window exists are applied when it opens.
#pragma once

#include <string>

#include "kit/app/app.h"
#include "kit/buffer.h"

namespace kit::app::window {

// Creates the window and makes its context current; false with a log line when it cannot.
// SDL falls back to its offscreen driver when there is no display; that counts as a window only
// when SDL_VIDEODRIVER names a driver explicitly, as the frame runner and the tests do.
bool open(const Settings& settings, bool multisampled = true);
// Destroys the context and the window and leaves SDL's video subsystem.
void close();
bool isOpen();
void swapBuffers();

// Drawable size in pixels; 0 while closed.
int width();
int height();
// Samples per pixel of the context actually made (0 without multisampling).
int samples();

void setTitle(const std::string& title);
void setFullScreen(bool fullScreen);
bool isFullScreen();
void setCursorVisible(bool visible);

// The current framebuffer as RGBA8, width() x height(), top row first.
Buffer readPixels();

}  // namespace kit::app::window
