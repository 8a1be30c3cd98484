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

// Run in one process (the binary on its own), the second test still gets its own size and none
// of the first one's state.
TEST(GlContextTest, FirstTestLeavesStateBehind) {
  ASSERT_TRUE(testsupport::makeGlContext(64, 64));
  glEnable(GL_BLEND);
  glColorMask(GL_FALSE, GL_TRUE, GL_TRUE, GL_TRUE);
}

TEST(GlContextTest, EachTestGetsItsOwnSizeAndFreshState) {
  ASSERT_TRUE(testsupport::makeGlContext(40, 24));
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 40);
  EXPECT_EQ(viewport[3], 24);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  unsigned char rgba[4];
  testsupport::readPixel(39, 23, rgba);
  EXPECT_EQ(rgba[0], 255);

  // A second size within one test keeps the context and moves to a window of that size.
  ASSERT_TRUE(testsupport::makeGlContext(20, 90));
  glClear(GL_COLOR_BUFFER_BIT);
  testsupport::readPixel(19, 89, rgba);
  EXPECT_EQ(rgba[0], 255);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
