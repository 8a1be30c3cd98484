// GLSL programs as shared handles: copies share one program, the last copy deletes it.
// Relies on kit/gl.h and kit/glsl_source; sources without a "#version" line are GLSL 1.10 with
// the compatibility built-ins.
//
// GlslProg(vertex, fragment) compiles the vertex stage, then the fragment stage, then links.
// Each stage's code is compiled after a line that defines QUON_VERTEX_SHADER or
// QUON_FRAGMENT_SHADER and the stage's own "#define" lines, all after the code's "#version"
// line when it has one, with the compiler's line numbers still those of the code.
// A stage that does not compile throws GlslProgCompileExc "VERTEX: " or "FRAGMENT: " followed by
// the compiler's log, the label before each of its lines and the stage's name in place of the
// driver's source number ("FRAGMENT: blur.frag:3(1): error: ..."); a byte that GLSL cannot read
// (past ASCII, or a control character) is named in place of the log, and so is an empty file. A
// NUL fails the stage before GL sees it, since GL would read the text only up to it. A failed
// link throws GlslProgLinkExc (a GlslProgCompileExc), each line of the linker's log once after
// "LINK: " and both stages' names ("LINK: copy.vert + copy.frag: error: ...").
// Uniform setters bind nothing themselves: bind() the program first. A name the program does not
// use (or the optimiser removed) is ignored, as GL ignores location -1. The locations of the
// active uniforms are taken when the program links, so setting one never allocates or asks GL;
// array elements ("Offsets[2]") and struct members are looked up once, on first use.
//
//   kit::gl::GlslProg prog(vertexText, fragmentText);
//   prog.bind();
//   prog.uniform("ViewProjection", camera.projection() * camera.modelView());
//   kit::gl::GlslProg::unbind();
#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "kit/gl.h"

namespace kit::gl {

struct GlslProgCompileExc : std::runtime_error {
  explicit GlslProgCompileExc(const std::string& what) : std::runtime_error(what) {}
};

// A program that does not link is a shader failure like a stage that does not compile: whoever
// catches compile failures (fallback variants, the set-up's report) catches this too.
struct GlslProgLinkExc : GlslProgCompileExc {
  explicit GlslProgLinkExc(const std::string& what) : GlslProgCompileExc(what) {}
};

// One stage: its code, "#define" lines to compile it with and the name its messages give it
// (a file name; empty keeps the driver's source number).
struct StageSource {
  std::string code;
  std::string defines;
  std::string name;
};

class GlslProg {
 public:
  GlslProg() = default;  // empty: no program
  GlslProg(const StageSource& vertex, const StageSource& fragment);
  GlslProg(const std::string& vertexSource, const std::string& fragmentSource);

  explicit operator bool() const { return static_cast<bool>(program_); }
  GLuint getHandle() const;

  void bind() const;
  static void unbind();

  GLint getUniformLocation(std::string_view name) const;
  GLint getAttribLocation(const std::string& name) const;

  void uniform(std::string_view name, int value) const;
  void uniform(std::string_view name, float value) const;
  void uniform(std::string_view name, const glm::vec2& value) const;
  void uniform(std::string_view name, const glm::vec3& value) const;
  void uniform(std::string_view name, const glm::vec4& value) const;
  void uniform(std::string_view name, const glm::mat3& value, bool transpose = false) const;
  void uniform(std::string_view name, const glm::mat4& value, bool transpose = false) const;
  // Arrays: `count` elements from `values` into the uniform array `name`, from its element 0.
  void uniform(std::string_view name, const glm::vec2* values, int count) const;
  void uniform(std::string_view name, const glm::vec4* values, int count) const;

 private:
  struct Program;
  std::shared_ptr<Program> program_;
};

}  // namespace kit::gl
