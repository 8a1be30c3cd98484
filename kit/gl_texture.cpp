// Creating 2D textures from surfaces or raw data with a format; binding them to units.
// Relies on kit/gl.h and kit/gl_object for safe deletion at exit.
#include "kit/gl_texture.h"

#include "kit/gl_object.h"

namespace kit::gl {

struct Texture::Object {
  GLuint id = 0;
  int width = 0;
  int height = 0;
  GLint internalFormat = 0;

  ~Object() {
    if (id && isContextCurrent()) glDeleteTextures(1, &id);
  }
};

namespace {

GLint defaultInternalFormat(GLenum dataFormat, GLenum dataType) {
  const bool floats = dataType == GL_FLOAT || dataType == GL_HALF_FLOAT;
  switch (dataFormat) {
    case GL_RGB:
      return floats ? GL_RGB32F : GL_RGB8;
    case GL_DEPTH_COMPONENT:
      return GL_DEPTH_COMPONENT24;
    case GL_RED:
    case GL_LUMINANCE:
      return floats ? GL_R32F : GL_R8;
    default:
      return floats ? GL_RGBA32F : GL_RGBA8;
  }
}

}  // namespace

Texture::Texture(int width, int height, GLenum dataFormat, GLenum dataType, const void* data,
                 const Format& format)
    : texture_(std::make_shared<Object>()) {
  texture_->width = width;
  texture_->height = height;
  texture_->internalFormat =
      format.internalFormat ? format.internalFormat : defaultInternalFormat(dataFormat, dataType);
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glGenTextures(1, &texture_->id);
  glBindTexture(GL_TEXTURE_2D, texture_->id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(format.minFilter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(format.magFilter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(format.wrapS));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(format.wrapT));
  // Rows are tightly packed: an RGB row of odd width is not a multiple of GL's default 4 bytes.
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, texture_->internalFormat, width, height, 0, dataFormat, dataType,
               data);
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  if (format.mipmapping) glGenerateMipmap(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

Texture::Texture(const Surface8u& surface, const Format& format)
    : Texture(surface.width, surface.height, surface.hasAlpha ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE,
              surface.pixels.empty() ? nullptr : surface.pixels.data(), format) {}

Texture::Texture(int width, int height, const Format& format)
    : Texture(width, height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, format) {}

GLuint Texture::getId() const {
  return texture_ ? texture_->id : 0;
}

int Texture::getWidth() const {
  return texture_ ? texture_->width : 0;
}

int Texture::getHeight() const {
  return texture_ ? texture_->height : 0;
}

GLint Texture::getInternalFormat() const {
  return texture_ ? texture_->internalFormat : 0;
}

// Scenes bind their cube map with a raw bind on the active unit right after binding a texture on
// unit 1; leaving unit 1 active would put the cube map on the wrong unit.
void Texture::bind(int unit) const {
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  glBindTexture(GL_TEXTURE_2D, getId());
  glActiveTexture(GL_TEXTURE0);
}

void Texture::unbind(int unit) const {
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
}

void checkTextureSize(const std::string& name, int width, int height, GLenum limit) {
  GLint largest = 0;
  glGetIntegerv(limit, &largest);
  if (largest > 0 && (width > largest || height > largest)) {
    const std::string most = std::to_string(largest);
    throw AssetLoadExc(name + " is " + std::to_string(width) + "x" + std::to_string(height) +
                       " pixels, more than the largest texture of " + most + "x" + most);
  }
}

Texture loadTexture(const DataSourceRef& source, const TextureFormat& format) {
  Surface8u image = loadImage(source);
  checkTextureSize(source->filePathHint(), image.width, image.height);
  return Texture(image, format);
}

}  // namespace kit::gl
