// Framebuffer objects with texture attachments, completeness checking and mipmap upkeep.
// Relies on kit/gl_texture for the attachments and kit/gl_object for safe deletion at exit.
#include "kit/gl_fbo.h"

#include "kit/gl_object.h"

namespace kit::gl {

// Shared by every copy of an Fbo through fbo_, so copies draw into one framebuffer and its GL
// names are deleted once, when the last copy goes; the color and depth textures go with it.
struct Fbo::Object {
  GLuint id = 0;
  GLuint depthRenderbuffer = 0;
  int width = 0;
  int height = 0;
  Format format;
  Texture color;
  Texture depth;
  // Set by bindFramebuffer when the color texture has mipmaps, cleared by getTexture once it has
  // rebuilt them.
  bool mipmapsStale = false;

  ~Object() {
    // GL calls need a current context, so without one nothing is deleted here.
    if (!isContextCurrent()) return;
    if (depthRenderbuffer) glDeleteRenderbuffers(1, &depthRenderbuffer);
    if (id) glDeleteFramebuffers(1, &id);
  }
};

namespace {

std::string statusText(GLenum status) {
  switch (status) {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
      return "incomplete attachment";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
      return "no attachment";
    case GL_FRAMEBUFFER_UNSUPPORTED:
      return "format combination unsupported";
    default:
      return "status " + std::to_string(status);
  }
}

}  // namespace

Fbo::Fbo(int width, int height, const Format& format) : fbo_(std::make_shared<Object>()) {
  Object& o = *fbo_;
  o.width = width;
  o.height = height;
  o.format = format;

  // The caller's binding is put back before returning, so making an Fbo never changes which
  // framebuffer is drawn into.
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glGenFramebuffers(1, &o.id);
  glBindFramebuffer(GL_FRAMEBUFFER, o.id);

  if (format.colorBuffer) {
    Texture::Format colorFormat;
    colorFormat.internalFormat = format.colorInternalFormat;
    colorFormat.minFilter = format.minFilter;
    colorFormat.magFilter = format.magFilter;
    colorFormat.wrapS = format.wrapS;
    colorFormat.wrapT = format.wrapT;
    colorFormat.mipmapping = format.mipmapping;  // allocates the levels the filter samples
    // A null pointer allocates storage only; GL_RGBA and GL_FLOAT describe data that is not
    // passed.
    o.color = Texture(width, height, GL_RGBA, GL_FLOAT, nullptr, colorFormat);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, o.color.getId(), 0);
  } else {
    // With no color attachment nothing is drawn or read as color, and setting both to GL_NONE lets
    // a depth-only framebuffer count as complete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
  }

  if (format.depthBuffer && format.depthTexture) {
    Texture::Format depthFormat;
    depthFormat.internalFormat = format.depthInternalFormat;
    o.depth = Texture(width, height, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr, depthFormat);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, o.depth.getId(), 0);
  } else if (format.depthBuffer) {
    glGenRenderbuffers(1, &o.depthRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, o.depthRenderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, static_cast<GLenum>(format.depthInternalFormat), width,
                          height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                              o.depthRenderbuffer);
  }

  // Checked while this framebuffer is still bound, since the status is that of the bound one; on
  // the throw below, fbo_ is destroyed during unwinding and its names are freed.
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  if (status != GL_FRAMEBUFFER_COMPLETE)
    throw FboExc("Framebuffer " + std::to_string(width) + "x" + std::to_string(height) +
                 " is not complete: " + statusText(status));
}

GLuint Fbo::getId() const {
  return fbo_ ? fbo_->id : 0;
}

int Fbo::getWidth() const {
  return fbo_ ? fbo_->width : 0;
}

int Fbo::getHeight() const {
  return fbo_ ? fbo_->height : 0;
}

float Fbo::getAspectRatio() const {
  // A zero height gives 1 instead of a division by zero.
  return fbo_ && fbo_->height ? float(fbo_->width) / float(fbo_->height) : 1.0f;
}

const Fbo::Format& Fbo::getFormat() const {
  // An Fbo without an object answers with a default format, as the other getters answer 0.
  static const Format none;
  return fbo_ ? fbo_->format : none;
}

void Fbo::bindFramebuffer() const {
  if (!fbo_) return;
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_->id);
  // Binding for drawing marks the mipmaps out of date, so they are rebuilt once per bind, on the
  // next getTexture, and not after each draw.
  fbo_->mipmapsStale = fbo_->format.mipmapping && fbo_->format.colorBuffer;
}

void Fbo::unbindFramebuffer() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

const Texture& Fbo::getTexture() const {
  static const Texture none;
  if (!fbo_) return none;
  if (fbo_->mipmapsStale) {
    GLint previous = 0;
    // The active unit's 2D binding is saved and restored, so the rebuild leaves the caller's
    // texture bound.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, fbo_->color.getId());
    glGenerateMipmap(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    fbo_->mipmapsStale = false;
  }
  return fbo_->color;
}

const Texture& Fbo::getDepthTexture() const {
  static const Texture none;
  return fbo_ ? fbo_->depth : none;
}

void Fbo::bindTexture(int unit) const {
  // Goes through getTexture so stale mipmaps are rebuilt before the texture is sampled.
  getTexture().bind(unit);
}

void Fbo::bindDepthTexture(int unit) const {
  getDepthTexture().bind(unit);
}

}  // namespace kit::gl
