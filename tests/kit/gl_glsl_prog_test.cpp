// GLSL programs on the headless context: failure texts, link failures, shared ownership and the
// uniform setters. Relies on kit/gl_glsl_prog and tests/support/gl_context.
#include "kit/gl_glsl_prog.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/gl_context.h"

namespace {

const char* const kVertex =
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }";
const char* const kFragment = "void main() { gl_FragColor = vec4(1.0); }";
const char* const kBroken = "void main() { this is not glsl; }";

std::string thrownText(const std::string& vertex, const std::string& fragment) {
  try {
    kit::gl::GlslProg prog(vertex, fragment);
  } catch (const kit::gl::GlslProgCompileExc& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(GlslProgTest, FailuresNameTheStageThenTheLog) {
  ASSERT_TRUE(testsupport::makeGlContext());
  struct Case {
    const char* vertex;
    const char* fragment;
    const char* prefix;
  };
  const Case cases[] = {
      {kBroken, kFragment, "VERTEX: "},
      {kVertex, kBroken, "FRAGMENT: "},
      {kBroken, kBroken, "VERTEX: "},  // the vertex stage is compiled first
      {kVertex, "void notMain() { gl_FragColor = vec4(1.0); }", "LINK: "},
  };
  for (const Case& c : cases) {
    std::string text = thrownText(c.vertex, c.fragment);
    EXPECT_EQ(text.rfind(c.prefix, 0), 0u) << text;
    EXPECT_GT(text.size(), std::string(c.prefix).size()) << "no log after " << c.prefix;
  }
  EXPECT_EQ(thrownText(kVertex, kFragment), "");
}

// The driver's shader cache may know a text that compiled and linked before without regard to
// its stage: given to the other stage (a fragment file copied over a vertex file), that stage must
// still fail its own compile with the compiler's error, every time, and never reach the linker.
TEST(GlslProgTest, TextOfTheOtherStageFailsThatStagesCompileEveryTime) {
  ASSERT_TRUE(testsupport::makeGlContext());
  const std::string vertex =
      "varying vec3 place;\n"
      "void main() { place = gl_Vertex.xyz; gl_Position = gl_Vertex; }\n";
  const std::string fragment =
      "varying vec3 place;\n"
      "void main() { gl_FragColor = vec4(place, 1.0); }\n";
  { kit::gl::GlslProg prog(vertex, fragment); }
  for (int run = 0; run < 10; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const std::string asVertex = thrownText(fragment, fragment);
    EXPECT_EQ(asVertex.rfind("VERTEX: ", 0), 0u) << asVertex;
    EXPECT_NE(asVertex.find("gl_FragColor"), std::string::npos) << asVertex;
    const std::string asFragment = thrownText(vertex, vertex);
    EXPECT_EQ(asFragment.rfind("FRAGMENT: ", 0), 0u) << asFragment;
    EXPECT_NE(asFragment.find("gl_Vertex"), std::string::npos) << asFragment;
  }
  const std::string lineTwo = thrownText(vertex, "void main() {\n  not glsl;\n}\n");
  EXPECT_EQ(lineTwo.rfind("FRAGMENT: 0:2(", 0), 0u) << "the log's line numbers moved: " << lineTwo;
}

TEST(GlslProgTest, CopiesShareOneProgramThatTheLastDeletes) {
  ASSERT_TRUE(testsupport::makeGlContext());
  GLuint name = 0;
  {
    kit::gl::GlslProg copy;
    {
      kit::gl::GlslProg prog(kVertex, kFragment);
      name = prog.getHandle();
      copy = prog;
      EXPECT_EQ(copy.getHandle(), name);
    }
    EXPECT_TRUE(glIsProgram(name));
  }
  EXPECT_FALSE(glIsProgram(name));
}

TEST(GlslProgTest, UniformSettersReachTheProgram) {
  ASSERT_TRUE(testsupport::makeGlContext());
  kit::gl::GlslProg prog(
      "attribute vec3 position;\n"
      "uniform mat4 World;\n"
      "void main() { gl_Position = World * vec4(position, 1.0); }",
      "uniform int Mode; uniform float Scale; uniform vec2 Size; uniform vec3 Tint;\n"
      "uniform vec4 Color;\n"
      "void main() { gl_FragColor = Color * Scale + vec4(Tint, Size.x + Size.y) * float(Mode); }");
  prog.bind();
  prog.uniform("Mode", 3);
  prog.uniform("Scale", 0.5f);
  prog.uniform("Size", glm::vec2(1, 2));
  prog.uniform("Tint", glm::vec3(3, 4, 5));
  prog.uniform("Color", glm::vec4(6, 7, 8, 9));
  glm::mat4 world(1.0f);
  world[3] = glm::vec4(10, 11, 12, 1);  // a translation, stored by columns
  prog.uniform("World", world);
  prog.uniform("NotInTheProgram", 1.0f);  // ignored
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  const GLuint h = prog.getHandle();
  GLint mode = 0;
  glGetUniformiv(h, prog.getUniformLocation("Mode"), &mode);
  EXPECT_EQ(mode, 3);
  float v[16];
  glGetUniformfv(h, prog.getUniformLocation("Scale"), v);
  EXPECT_EQ(v[0], 0.5f);
  glGetUniformfv(h, prog.getUniformLocation("Size"), v);
  EXPECT_EQ(v[1], 2.0f);
  glGetUniformfv(h, prog.getUniformLocation("Tint"), v);
  EXPECT_EQ(v[2], 5.0f);
  glGetUniformfv(h, prog.getUniformLocation("Color"), v);
  EXPECT_EQ(v[3], 9.0f);
  glGetUniformfv(h, prog.getUniformLocation("World"), v);
  EXPECT_EQ(v[12], 10.0f);
  EXPECT_EQ(v[14], 12.0f);
  EXPECT_GE(prog.getAttribLocation("position"), 0);
  EXPECT_EQ(prog.getAttribLocation("missing"), -1);
  kit::gl::GlslProg::unbind();
}

// Kernel offsets and weights go up as whole arrays; every element must arrive in its own slot.
TEST(GlslProgTest, ArraySettersFillEveryElement) {
  ASSERT_TRUE(testsupport::makeGlContext());
  kit::gl::GlslProg prog(kVertex,
                         "uniform vec2 Offsets[3]; uniform vec4 Weights[2];\n"
                         "void main() {\n"
                         "  vec2 o = Offsets[0] + Offsets[1] + Offsets[2];\n"
                         "  gl_FragColor = Weights[0] + Weights[1] + vec4(o, 0.0, 0.0);\n"
                         "}");
  prog.bind();
  const glm::vec2 offsets[3] = {{1, 2}, {3, 4}, {5, 6}};
  const glm::vec4 weights[2] = {{7, 8, 9, 10}, {11, 12, 13, 14}};
  prog.uniform("Offsets", offsets, 3);
  prog.uniform("Weights", weights, 2);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  const GLuint h = prog.getHandle();
  float v[4] = {};
  for (int i = 0; i < 3; ++i) {
    glGetUniformfv(h, prog.getUniformLocation("Offsets[" + std::to_string(i) + "]"), v);
    EXPECT_EQ(glm::vec2(v[0], v[1]), offsets[i]) << i;
  }
  glGetUniformfv(h, prog.getUniformLocation("Weights[1]"), v);
  EXPECT_EQ(glm::vec4(v[0], v[1], v[2], v[3]), weights[1]);
  kit::gl::GlslProg::unbind();
}
