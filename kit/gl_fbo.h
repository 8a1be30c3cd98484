// Framebuffer objects as shared handles: one colour texture and an optional depth attachment.
// Relies on kit/gl.h and kit/gl_texture.h.
//
// The Format picks the colour internal format (GL_RGBA8, GL_RGBA16F, ... or no colour buffer),
// the depth buffer (none, a renderbuffer, or a texture that shaders can sample), mipmapping and
// the filters and wrap modes of the colour texture (linear, clamp-to-edge by default). With
// mipmapping on, the colour texture regenerates its mipmaps the first time it is fetched through
// getTexture() or bindTexture() after the framebuffer was bound for drawing. An incomplete
// framebuffer throws FboExc. Multisampling is not offered.
//
//   kit::gl::Fbo::Format format;
//   format.colorInternalFormat = GL_RGBA16F;
//   format.depthTexture = true;
//   kit::gl::Fbo scene(1280, 720, format);
//   scene.bindFramebuffer();  ... draw ...  kit::gl::Fbo::unbindFramebuffer();
//   scene.bindTexture(0);
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "kit/gl.h"
#include "kit/gl_texture.h"

namespace kit::gl {

struct FboExc : std::runtime_error {
  explicit FboExc(const std::string& what) : std::runtime_error(what) {}
};

struct FboFormat {
  bool colorBuffer = true;
  GLint colorInternalFormat = GL_RGBA8;
  bool depthBuffer = true;
  bool depthTexture = false;  // true: the depth buffer is a texture (getDepthTexture())
  GLint depthInternalFormat = GL_DEPTH_COMPONENT24;
  bool mipmapping = false;
  GLenum minFilter = GL_LINEAR;  // with mipmapping, a mipmap filter such as GL_LINEAR_MIPMAP_LINEAR
  GLenum magFilter = GL_LINEAR;
  GLenum wrapS = GL_CLAMP_TO_EDGE;
  GLenum wrapT = GL_CLAMP_TO_EDGE;
};

class Fbo {
 public:
  using Format = FboFormat;

  Fbo() = default;  // empty: no framebuffer
  Fbo(int width, int height, const Format& format = Format());

  explicit operator bool() const { return static_cast<bool>(fbo_); }
  GLuint getId() const;
  int getWidth() const;
  int getHeight() const;
  float getAspectRatio() const;
  const Format& getFormat() const;

  // Binds the framebuffer for drawing and reading and marks the mipmaps stale.
  void bindFramebuffer() const;
  // Binds the window's framebuffer (0).
  static void unbindFramebuffer();

  // The colour texture (empty without a colour buffer), mipmaps brought up to date.
  const Texture& getTexture() const;
  // The depth texture (empty unless the format asks for one).
  const Texture& getDepthTexture() const;
  void bindTexture(int unit = 0) const;
  void bindDepthTexture(int unit = 0) const;

 private:
  struct Object;
  std::shared_ptr<Object> fbo_;
};

}  // namespace kit::gl
