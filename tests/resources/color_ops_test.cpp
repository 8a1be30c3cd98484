// The full-window colour operations on a real frame: what they do to the pixels everywhere in the
// window and the GL state they leave. Relies on the headless test context.
#include "resources/color_ops.h"

#include <gtest/gtest.h>

#include <functional>
#include <lua.hpp>
#include <string>

#include "kit/gl.h"
#include "script/trampolines.h"
#include "tests/support/gl_context.h"

namespace {

constexpr int kSize = 64;

struct Case {
  const char* what;
  std::function<void()> op;
  int rgb[3];  // expected from a picture cleared to (128, 64, 191)
};

// State a scene could have left behind; every operation must draw correctly despite it and
// restore what the frame expects.
void messUpState() {
  glEnable(GL_BLEND);
  glBlendFunc(GL_ZERO, GL_ONE);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  static GLuint junk = 0;
  if (!junk) {
    const GLfloat garbage[64] = {-5, -5, -5, -5};
    glGenBuffers(1, &junk);
    glBindBuffer(GL_ARRAY_BUFFER, junk);
    glBufferData(GL_ARRAY_BUFFER, sizeof garbage, garbage, GL_STATIC_DRAW);
  }
  glBindBuffer(GL_ARRAY_BUFFER, junk);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(100, 0, 0);
  glMatrixMode(GL_TEXTURE);
}

}  // namespace

TEST(ColorOpsTest, OperationsChangeEveryPixelAndRestoreFrameState) {
  ASSERT_TRUE(testsupport::makeGlContext(kSize, kSize));
  const Case cases[] = {
      {"addColor(0, 0, 0)", [] { addColor(0, 0, 0); }, {128, 64, 191}},
      {"multColor(1, 1, 1)", [] { multColor(1, 1, 1); }, {128, 64, 191}},
      {"fadeBlack(1)", [] { fadeBlack(1); }, {0, 0, 0}},
      {"fadeWhite(0)", [] { fadeWhite(0); }, {128, 64, 191}},
      {"addColor(0.25, 0, 0)", [] { addColor(0.25f, 0, 0); }, {192, 64, 191}},
      {"multColor(0.5, 1, 0)", [] { multColor(0.5f, 1, 0); }, {64, 64, 0}},
      {"fadeWhite(1)", [] { fadeWhite(1); }, {255, 255, 255}},
  };
  const int points[][2] = {
      {0, 0}, {kSize - 1, 0}, {0, kSize - 1}, {kSize - 1, kSize - 1}, {31, 17}};

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    glClearColor(128 / 255.0f, 64 / 255.0f, 191 / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    messUpState();
    GLfloat modelviewBefore[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelviewBefore);

    c.op();

    for (const auto& p : points) {
      unsigned char rgba[4];
      testsupport::readPixel(p[0], p[1], rgba);
      for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(rgba[i], c.rgb[i], 1) << "channel " << i << " at " << p[0] << "," << p[1];
    }
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(depthWrites);

    // The operation's own matrices, binding and viewport do not outlive it.
    GLint matrixMode = 0, projectionDepth = 0, modelviewDepth = 0, arrayBuffer = 0, viewport[4];
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projectionDepth);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelviewDepth);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(matrixMode, GL_TEXTURE);
    EXPECT_EQ(projectionDepth, 1);
    EXPECT_EQ(modelviewDepth, 1);
    EXPECT_NE(arrayBuffer, 0);
    EXPECT_EQ(viewport[2], kSize);
    GLfloat modelviewAfter[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelviewAfter);
    EXPECT_EQ(modelviewAfter[12], modelviewBefore[12]);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

// The timeline reaches the operations as Lua globals; a missing number is the library's argument
// error, naming the missing argument, and nothing is drawn.
TEST(ColorOpsTest, MissingArgumentIsALuaArgumentError) {
  ASSERT_TRUE(testsupport::makeGlContext());
  const struct {
    const char* call;
    const char* error;
  } cases[] = {
      {"addColor(0.1, 0.2)", "bad argument #3 to 'addColor'"},
      {"multColor()", "bad argument #3 to 'multColor'"},
      {"fadeBlack()", "bad argument #1 to 'fadeBlack'"},
      {"fadeWhite('x')", "bad argument #1 to 'fadeWhite'"},
  };
  lua_State* state = luaL_newstate();
  setHostFunction(state, "addColor", addColor);
  setHostFunction(state, "multColor", multColor);
  setHostFunction(state, "fadeBlack", fadeBlack);
  setHostFunction(state, "fadeWhite", fadeWhite);
  for (const auto& c : cases) {
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_NE(luaL_dostring(state, c.call), 0) << c.call;
    std::string message = lua_tostring(state, -1);
    lua_pop(state, 1);
    EXPECT_NE(message.find(c.error), std::string::npos) << message;
    unsigned char rgba[4];
    testsupport::readPixel(8, 8, rgba);
    EXPECT_NEAR(rgba[0], 128, 1) << c.call;
  }
  lua_close(state);
}
