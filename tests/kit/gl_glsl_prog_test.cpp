// GLSL programs on the headless context: failure texts, link failures, shared ownership and the
// uniform setters. Relies on kit/gl_glsl_prog and tests/support/gl_context.
#include "kit/gl_glsl_prog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/gl_context.h"

namespace {

using namespace std::string_literals;

const char* const kVertex =
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }";
const char* const kFragment = "void main() { gl_FragColor = vec4(1.0); }";
const char* const kBroken = "void main() { this is not glsl; }";

std::string thrownText(const kit::gl::StageSource& vertex, const kit::gl::StageSource& fragment) {
  try {
    kit::gl::GlslProg prog(vertex, fragment);
  } catch (const kit::gl::GlslProgCompileExc& e) {
    return e.what();
  }
  return "";
}

std::string thrownText(const std::string& vertex, const std::string& fragment) {
  return thrownText(kit::gl::StageSource{vertex, "", ""}, kit::gl::StageSource{fragment, "", ""});
}

// `text` as an editor saves it in UTF-16, little-endian, without a byte order mark.
std::string utf16(const std::string& text) {
  std::string bytes;
  for (char c : text) bytes += {c, '\0'};
  return bytes;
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

// An error planted on a known line of a file is reported on that line under the file's name,
// whatever stands before the code: the stage's defines, a "#version" line of either numbering
// of "#line" (the line after "#line N" is N + 1 before GLSL 3.30, N from it on), comments ahead
// of that line. A byte that is not ASCII is named on its own line, not where the driver stops.
TEST(GlslProgTest, CompilerMessagesNameTheFileAndTheLineInIt) {
  ASSERT_TRUE(testsupport::makeGlContext());
  struct Case {
    const char* what;
    std::string code;
    std::string first;  // what the message's first line starts with, after "FRAGMENT: "
  };
  const Case cases[] = {
      {"no version, first line", "not glsl;\nvoid main() {}\n", "planted.frag:1("},
      {"no version", "void main() {\n  gl_FragColor = vec4(1.0);\n  not glsl;\n}\n",
       "planted.frag:3("},
      {"#version 120", "#version 120\nvoid main() {\n  not glsl;\n}\n", "planted.frag:3("},
      {"#version 150 compatibility", "#version 150 compatibility\nvoid main() {\n  not glsl;\n}\n",
       "planted.frag:3("},
      {"#version 330 core",
       "#version 330 core\nout vec4 colour;\nvoid main() {\n  colour = vec4(1.0);\n  not "
       "glsl;\n}\n",
       "planted.frag:5("},
      {"#version 450", "#version 450\nvoid main() {\n  not glsl;\n}\n", "planted.frag:3("},
      {"#version after comments",
       "// A header.\n/* Two more\n   lines. */ \n  #  version 120\nvoid main() {\n  not "
       "glsl;\n}\n",
       "planted.frag:6("},
      {"byte that is not ASCII",
       "// Comments may say \xc3\xa9t\xc3\xa9.\nvoid main() {\n  gl_FragColor = "
       "vec4(1.0);\xc3\xa9\n}\n",
       "planted.frag:3(28): error: byte 0xC3 is not ASCII"},
      // GL would read the text only up to a NUL: what follows would be dropped unseen.
      {"NUL after the code", "void main() {\n  gl_FragColor = vec4(1.0);\n}\0 junk\n"s,
       "planted.frag:3(2): error: byte 0x00 is a control character, which GLSL code must not hold"},
      {"NUL in a comment", "// A \0 here.\nvoid main() { gl_FragColor = vec4(1.0); }\n"s,
       "planted.frag:1(6): error: byte 0x00 is a control character"},
      {"control character in the code", "void main() {\n  gl_FragColor = \x1b vec4(1.0);\n}\n",
       "planted.frag:2(18): error: byte 0x1B is a control character"},
      {"DEL in the code", "void main() {\n  gl_FragColor = vec4(1.0);\x7f\n}\n",
       "planted.frag:2(28): error: byte 0x7F is a control character"},
      {"UTF-16 without a byte order mark", utf16("void main() {}\n"),
       "planted.frag:1(2): error: byte 0x00 is a control character"},
      {"UTF-16 with a byte order mark", "\xff\xfe" + utf16("void main() {}\n"),
       "planted.frag:1(1): error: byte 0xFF is not ASCII"},
      // Not the place of the "#line" put before the code, which the file does not have.
      {"empty file", "", "planted.frag: error: the file is empty"},
  };
  const std::string defines = "#define A 1\n#define B 2\n#define C 3\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text =
        thrownText({kVertex, defines, "plain.vert"}, {c.code, defines, "planted.frag"});
    EXPECT_EQ(text.rfind("FRAGMENT: " + c.first, 0), 0u) << text;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
      EXPECT_EQ(text.compare(at + 1, 10, "FRAGMENT: "), 0)
          << "a log line without its stage: " << text;
  }
}

// A file's own "#version" line stays first, so a stage written for GLSL 1.20 or 3.30 compiles
// with the defines in force after it; comments may say anything.
TEST(GlslProgTest, CodeWithItsOwnVersionLineCompilesWithTheDefines) {
  ASSERT_TRUE(testsupport::makeGlContext());
  const std::string check = "#ifndef SHADOW_PASS\n#error no defines\n#endif\n";
  struct Pair {
    const char* what;
    std::string vertex, fragment;
  };
  const Pair pairs[] = {
      {"#version 120", "#version 120\n" + check + "void main() { gl_Position = gl_Vertex; }\n",
       "#version 120\n" + check + "void main() { gl_FragColor = vec4(1.0); }\n"},
      {"#version 330 core",
       "#version 330 core\n" + check + "in vec3 p;\nvoid main() { gl_Position = vec4(p, 1.0); }\n",
       "  #version 330 core\r\n" + check +
           "out vec4 colour;\nvoid main() { colour = vec4(1.0); }\n"},
      {"comments before the version and beyond ASCII",
       "/* caf\xc3\xa9 */\n#version 120\n// \xe2\x80\x94\n" + check +
           "void main() { gl_Position = gl_Vertex; }",
       "// na\xc3\xafve\n" + check + "void main() { gl_FragColor = vec4(1.0); } // \xc3\xa9"},
      {"white space of every kind, control characters in comments",
       "// \x01\x1b\x7f\n" + check + "void\tmain()\v{\fgl_Position = gl_Vertex;\r\n}\n",
       "/* \x02\x7f */\n" + check + "void main() { gl_FragColor = vec4(1.0); }\n"},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.what);
    EXPECT_EQ(thrownText({p.vertex, "#define SHADOW_PASS\n", "v"},
                         {p.fragment, "#define SHADOW_PASS", "f"}),
              "");
  }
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

// A link failure names both files and gives each line of the linker's log once: Mesa repeats
// some messages and ends them with a full stop on a line of its own.
TEST(GlslProgTest, LinkFailuresNameBothFilesAndGiveEachLineOnce) {
  ASSERT_TRUE(testsupport::makeGlContext());
  const std::string vertex =
      "attribute vec2 position;\n"
      "varying vec2 uv;\n"
      "void main() { uv = position; gl_Position = vec4(position, 0.0, 1.0); }\n";
  struct Case {
    const char* what;
    std::string fragment;
    const char* word;  // what the message must name
  };
  const Case cases[] = {
      {"a varying that the vertex stage does not write",
       "varying vec2 uv;\nvarying vec2 uv2;\nvoid main() { gl_FragColor = vec4(uv, uv2); }\n",
       "uv2"},
      {"a varying of another type",
       "varying vec3 uv;\nvoid main() { gl_FragColor = vec4(uv, 1.0); }\n", "vec3"},
      {"no main", "void notMain() { gl_FragColor = vec4(1.0); }\n", "main"},
  };
  const std::string label = "LINK: copy.vert + copy.frag: ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = thrownText({vertex, "", "copy.vert"}, {c.fragment, "", "copy.frag"});
    EXPECT_NE(text.find(c.word), std::string::npos) << text;
    std::vector<std::string> lines;
    for (std::size_t start = 0; start <= text.size();) {
      const std::size_t end = std::min(text.find('\n', start), text.size());
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].rfind(label + "error: ", 0), 0u) << text;
      for (std::size_t j = 0; j < i; ++j) EXPECT_NE(lines[i], lines[j]) << "repeated: " << text;
    }
  }
}
