// 2D textures as shared handles, made from an 8-bit surface, from raw pixel data or empty.
// Relies on kit/gl.h and kit/image.h.
//
// The Format picks mipmapping, the filters, the wrap modes and the internal format; the default
// is linear filtering, clamp-to-edge, no mipmaps and an internal format that follows the data
// (GL_RGB8/GL_RGBA8 for bytes, GL_RGB32F/GL_RGBA32F for floats). A surface's top row lands at
// t = 0. bind()/unbind() work on a texture unit and then make unit 0 the active unit again, so
// that raw binds which follow (the cube map on "the active unit") still land on unit 0.
//
//   kit::gl::Texture::Format format;
//   format.mipmapping = true;
//   format.minFilter = GL_LINEAR_MIPMAP_LINEAR;
//   kit::gl::Texture flare = kit::gl::loadTexture(loadFromPackage("tex_flare.jpg"), format);
//   flare.bind(0);
#pragma once

#include <memory>
#include <string>

#include "kit/gl.h"
#include "kit/image.h"

namespace kit::gl {

struct TextureFormat {
  bool mipmapping = false;
  GLenum minFilter = GL_LINEAR;
  GLenum magFilter = GL_LINEAR;
  GLenum wrapS = GL_CLAMP_TO_EDGE;
  GLenum wrapT = GL_CLAMP_TO_EDGE;
  GLint internalFormat = 0;  // 0: follow the data
};

class Texture {
 public:
  using Format = TextureFormat;

  Texture() = default;  // empty: no texture
  Texture(const Surface8u& surface, const Format& format = Format());
  // Pixel data of `dataFormat` (GL_RGB, GL_RGBA, ...) and `dataType` (GL_UNSIGNED_BYTE,
  // GL_FLOAT), rows tightly packed; null data leaves the texels undefined.
  Texture(int width, int height, GLenum dataFormat, GLenum dataType, const void* data,
          const Format& format = Format());
  // Uninitialised texels; the internal format defaults to GL_RGBA8.
  Texture(int width, int height, const Format& format = Format());

  explicit operator bool() const { return static_cast<bool>(texture_); }
  GLuint getId() const;
  GLenum getTarget() const { return GL_TEXTURE_2D; }
  int getWidth() const;
  int getHeight() const;
  GLint getInternalFormat() const;

  void bind(int unit = 0) const;
  void unbind(int unit = 0) const;

 private:
  struct Object;
  std::shared_ptr<Object> texture_;
};

// GL leaves a texture larger than the driver's largest (GL_MAX_TEXTURE_SIZE, or `limit`, say
// GL_MAX_CUBE_MAP_TEXTURE_SIZE) without texels and draws it black, so such an image is refused
// here with an AssetLoadExc that names `name`, its size and the limit.
void checkTextureSize(const std::string& name, int width, int height,
                      GLenum limit = GL_MAX_TEXTURE_SIZE);
// Decodes an image asset into a texture: ImageIoExc for bytes that do not decode, AssetLoadExc
// for an image larger than the driver's largest texture.
Texture loadTexture(const DataSourceRef& source, const TextureFormat& format = TextureFormat());

}  // namespace kit::gl
