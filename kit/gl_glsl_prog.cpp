// Compiling and linking GLSL programs, and uniform upload by name with cached locations.
// Relies on kit/gl.h and kit/gl_object for safe deletion at exit.
#include "kit/gl_glsl_prog.h"

#include <algorithm>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <vector>

#include "kit/gl_object.h"
#include "kit/glsl_source.h"

namespace kit::gl {

struct GlslProg::Program {
  GLuint handle = 0;
  // Keyed for lookups by string view: the per-frame uniform calls allocate nothing.
  mutable std::map<std::string, GLint, std::less<>> uniforms;

  ~Program() {
    if (handle && isContextCurrent()) glDeleteProgram(handle);
  }
};

namespace {

std::string shaderLog(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
  glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
  return log.data();
}

std::string programLog(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
  glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
  return log.data();
}

// Compiles one stage and attaches it; on failure throws with the stage's label and the log.
// Mesa's shader cache knows a source by its text alone: a text that once compiled for one stage
// would pass as compiled for the other (a fragment file copied over a vertex file) and fail only
// in the linker, misreported or crashing it. A line naming the stage makes the two texts differ.
void attachStage(GLuint program, GLenum type, const StageSource& source, const char* label) {
  // GL takes the text up to its first NUL: the code after one would go unread, unreported.
  if (source.code.find('\0') != std::string::npos)
    throw GlslProgCompileExc(label + unreadableByte(source.name, source.code));
  GLuint shader = glCreateShader(type);
  const char* stage =
      type == GL_VERTEX_SHADER ? "#define QUON_VERTEX_SHADER\n" : "#define QUON_FRAGMENT_SHADER\n";
  const std::string text = stageText(source.code, stage + source.defines);
  const char* texts[] = {text.c_str()};
  glShaderSource(shader, 1, texts, nullptr);
  glCompileShader(shader);
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (!compiled) {
    const std::string log = shaderLog(shader);
    glDeleteShader(shader);
    // Mesa reads such a byte as the end of the text or a bad token and says only that; an empty
    // file it reports at the end of the lines put before the code, which the file does not have.
    const std::string byte = unreadableByte(source.name, source.code);
    if (!byte.empty()) throw GlslProgCompileExc(label + byte);
    if (source.code.empty())
      throw GlslProgCompileExc(label + (source.name.empty()
                                            ? "error: the code is empty"
                                            : source.name + ": error: the file is empty"));
    throw GlslProgCompileExc(namedLog(label, source.name, log));
  }
  glAttachShader(program, shader);
  glDeleteShader(shader);  // Stays alive while attached; goes with the program.
}

// The locations of every active uniform, taken once after linking so that a draw's first use
// of a name (a scene's mode switching mid-show, say) neither allocates nor asks GL. An array
// is listed as "Name[0]"; it is also found by its plain name, as glGetUniformLocation allows.
void noteActiveUniforms(GLuint program, std::map<std::string, GLint, std::less<>>& uniforms) {
  GLint count = 0, longest = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
  std::string name(std::size_t(std::max(longest, 1)), '\0');
  for (GLint i = 0; i < count; ++i) {
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(program, GLuint(i), GLsizei(name.size()), &length, &size, &type, &name[0]);
    const std::string active(name.data(), std::size_t(length));
    const GLint location = glGetUniformLocation(program, active.c_str());
    uniforms.emplace(active, location);
    const std::size_t bracket = active.size() > 3 ? active.size() - 3 : std::string::npos;
    if (bracket != std::string::npos && active.compare(bracket, 3, "[0]") == 0)
      uniforms.emplace(active.substr(0, bracket), location);
  }
}

}  // namespace

GlslProg::GlslProg(const std::string& vertexSource, const std::string& fragmentSource)
    : GlslProg(StageSource{vertexSource, "", ""}, StageSource{fragmentSource, "", ""}) {}

GlslProg::GlslProg(const StageSource& vertex, const StageSource& fragment)
    : program_(std::make_shared<Program>()) {
  program_->handle = glCreateProgram();
  attachStage(program_->handle, GL_VERTEX_SHADER, vertex, "VERTEX: ");
  attachStage(program_->handle, GL_FRAGMENT_SHADER, fragment, "FRAGMENT: ");
  glLinkProgram(program_->handle);
  GLint linked = GL_FALSE;
  glGetProgramiv(program_->handle, GL_LINK_STATUS, &linked);
  if (!linked) {
    const std::string files = vertex.name.empty() || fragment.name.empty()
                                  ? ""
                                  : vertex.name + " + " + fragment.name + ": ";
    throw GlslProgLinkExc(namedLog("LINK: " + files, "", programLog(program_->handle)));
  }
  noteActiveUniforms(program_->handle, program_->uniforms);
}

GLuint GlslProg::getHandle() const {
  return program_ ? program_->handle : 0;
}

void GlslProg::bind() const {
  glUseProgram(getHandle());
}

void GlslProg::unbind() {
  glUseProgram(0);
}

GLint GlslProg::getUniformLocation(std::string_view name) const {
  if (!program_) return -1;
  auto found = program_->uniforms.find(name);
  if (found != program_->uniforms.end()) return found->second;
  // Every active uniform was noted at link time, so a plain name missing here is one the program
  // does not use. Array elements and struct members are looked up and kept on first use.
  if (name.find_first_of("[.") == std::string_view::npos) return -1;
  std::string key(name);
  GLint location = glGetUniformLocation(program_->handle, key.c_str());
  program_->uniforms.emplace(std::move(key), location);
  return location;
}

GLint GlslProg::getAttribLocation(const std::string& name) const {
  return program_ ? glGetAttribLocation(program_->handle, name.c_str()) : -1;
}

void GlslProg::uniform(std::string_view name, int value) const {
  glUniform1i(getUniformLocation(name), value);
}

void GlslProg::uniform(std::string_view name, float value) const {
  glUniform1f(getUniformLocation(name), value);
}

void GlslProg::uniform(std::string_view name, const glm::vec2& value) const {
  glUniform2fv(getUniformLocation(name), 1, glm::value_ptr(value));
}

void GlslProg::uniform(std::string_view name, const glm::vec3& value) const {
  glUniform3fv(getUniformLocation(name), 1, glm::value_ptr(value));
}

void GlslProg::uniform(std::string_view name, const glm::vec4& value) const {
  glUniform4fv(getUniformLocation(name), 1, glm::value_ptr(value));
}

void GlslProg::uniform(std::string_view name, const glm::mat3& value, bool transpose) const {
  glUniformMatrix3fv(getUniformLocation(name), 1, transpose ? GL_TRUE : GL_FALSE,
                     glm::value_ptr(value));
}

void GlslProg::uniform(std::string_view name, const glm::mat4& value, bool transpose) const {
  glUniformMatrix4fv(getUniformLocation(name), 1, transpose ? GL_TRUE : GL_FALSE,
                     glm::value_ptr(value));
}

void GlslProg::uniform(std::string_view name, const glm::vec2* values, int count) const {
  if (count <= 0) return;
  glUniform2fv(getUniformLocation(name), count, glm::value_ptr(values[0]));
}

void GlslProg::uniform(std::string_view name, const glm::vec4* values, int count) const {
  if (count <= 0) return;
  glUniform4fv(getUniformLocation(name), count, glm::value_ptr(values[0]));
}

}  // namespace kit::gl
