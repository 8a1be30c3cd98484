// The headless GL context that rendering tests use: it opens, is a compatibility context and
// reads back what was cleared.
// Relies on tests/support/gl_context.
#include "tests/support/gl_context.h"

#include <gtest/gtest.h>

#include "kit/gl.h"

TEST(GlContextTest, ClearColourReadsBack) {
  ASSERT_TRUE(testsupport::makeGlContext(64, 64));
  glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  unsigned char rgba[4];
  testsupport::readPixel(10, 10, rgba);
  EXPECT_EQ(rgba[0], 255);
  EXPECT_NEAR(rgba[1], 128, 1);
  EXPECT_EQ(rgba[2], 0);
  // Fixed-function state works: this must be a compatibility context.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
