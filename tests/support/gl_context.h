// A GL context for rendering tests: a hidden SDL window with a compatibility-profile context,
// headless on SDL's offscreen driver. Each test gets a context of its own at the size it asks.
#pragma once

namespace testsupport {

// Makes current a width x height context, fresh for each test (as if every test ran in a
// process of its own), so no size or GL state carries from one test into the next. A second
// call in the same test keeps that test's context and gives its window the asked size. False
// with a log line on failure.
bool makeGlContext(int width = 256, int height = 256);

// Reads the RGBA8 pixel at (x, y) of the current framebuffer, origin at the bottom left.
void readPixel(int x, int y, unsigned char rgba[4]);

}  // namespace testsupport
