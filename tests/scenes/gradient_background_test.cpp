// The gradient background: at most one shader and sphere alive, safe releases, and a draw that
// fills the view with its two colours. Relies on the shipped shaders and a headless GL context.
#include "scenes/gradient_background.h"

#include <gtest/gtest.h>

#include "kit/asset_folders.h"
#include "kit/gl.h"
#include "kit/gl_glsl_prog.h"
#include "kit/gl_vbo_mesh.h"
#include "scenes/destructo_state.h"
#include "tests/support/gl_context.h"

namespace {

class GradientBackgroundTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::makeGlContext(320, 180));
    kit::resetAssetDirectories();
    kit::addAssetDirectory(QUON_SOURCE_DIR "/assets");
  }
  void TearDown() override {
    releaseGradientBackground();
    kit::resetAssetDirectories();
  }
};

TEST_F(GradientBackgroundTest, TwoSetUpsKeepOnePairAndTwoReleasesLeaveNone) {
  releaseGradientBackground();  // before any set-up: nothing to do
  EXPECT_EQ(gradientShader, nullptr);
  EXPECT_EQ(gradientSphere, nullptr);

  setupGradientBackground();
  ASSERT_NE(gradientShader, nullptr);
  const GLuint first = gradientShader->getHandle();
  setupGradientBackground();
  ASSERT_NE(gradientShader, nullptr);
  ASSERT_NE(gradientSphere, nullptr);
  const GLuint second = gradientShader->getHandle();
  // The first program is gone (GL may hand its name to the second).
  if (first != second) {
    EXPECT_FALSE(glIsProgram(first));
  }
  EXPECT_TRUE(glIsProgram(second));
  EXPECT_EQ(gradientSphere->getNumVertices(), 544u);
  EXPECT_EQ(gradientSphere->getNumIndices(), 3168u);

  releaseGradientBackground();
  EXPECT_FALSE(glIsProgram(second));
  releaseGradientBackground();
  EXPECT_EQ(gradientShader, nullptr);
  EXPECT_EQ(gradientSphere, nullptr);
}

TEST_F(GradientBackgroundTest, SphereAroundTheEyeShadesTheViewFromColor0ToColor1) {
  setupGradientBackground();
  // The sphere must follow the viewer: an eye far beyond its radius from the origin, looking away
  // from it, still sees the backdrop all round.
  const struct {
    const char* name;
    glm::vec3 eye, target;
  } views[] = {
      {"eye near the origin", glm::vec3(10.0f, 5.0f, 20.0f), glm::vec3(10.0f, 5.0f, 0.0f)},
      {"eye far from the origin", glm::vec3(1500.0f, 60.0f, -1100.0f),
       glm::vec3(1600.0f, 60.0f, -1070.0f)},
  };
  for (const auto& v : views) {
    SCOPED_TRACE(v.name);
    destructoCamera.setPerspective(60.0f, 16.0f / 9.0f, 1.0f, 1000.0f);
    destructoCamera.lookAt(v.eye, v.target, glm::vec3(0.0f, 1.0f, 0.0f));
    glViewport(0, 0, 320, 180);
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    renderGradientBackground(glm::vec4(1.0f, 0.0f, 0.0f, 1.0f), glm::vec4(0.0f, 0.0f, 1.0f, 1.0f),
                             500.0f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);

    unsigned char bottom[4], top[4];
    testsupport::readPixel(160, 2, bottom);
    testsupport::readPixel(160, 177, top);
    // Every pixel is the sphere's: no magenta clear colour left, redder below than above.
    for (int x = 0; x < 320; x += 40) {
      for (int y = 0; y < 180; y += 30) {
        unsigned char rgba[4];
        testsupport::readPixel(x, y, rgba);
        EXPECT_FALSE(rgba[0] > 250 && rgba[2] > 250 && rgba[1] < 5) << x << "," << y;
      }
    }
    EXPECT_GT(int(bottom[0]) - int(bottom[2]), int(top[0]) - int(top[2]));
    // Looking level, the bottom edge looks 30 degrees down and sees Color0, the top edge 30
    // degrees up and sees mostly Color1.
    EXPECT_GT(int(bottom[0]), 200);
    EXPECT_LT(int(bottom[2]), 40);
    EXPECT_GT(int(top[2]), 200);
    EXPECT_LT(int(top[0]), 40);
  }
}

}  // namespace
