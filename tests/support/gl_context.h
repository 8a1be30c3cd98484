// A GL context for rendering tests: a hidden SDL window with a compatibility-profile context,
// headless on SDL's offscreen driver. One per test process; it stays current until exit.
#pragma once

namespace testsupport {

// Creates (once) and makes current a width x height context; false with a log line on failure.
bool makeGlContext(int width = 256, int height = 256);

// Reads the RGBA8 pixel at (x, y) of the current framebuffer, origin at the bottom left.
void readPixel(int x, int y, unsigned char rgba[4]);

}  // namespace testsupport
