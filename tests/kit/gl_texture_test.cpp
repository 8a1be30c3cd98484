// 2D textures on the headless context: surface uploads of any row width, formats and mipmaps.
// Relies on kit/gl_texture and tests/support/gl_context.
#include "kit/gl_texture.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/gl_context.h"

namespace {

GLint param(GLenum name) {
  GLint value = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
  return value;
}

}  // namespace

TEST(TextureTest, SurfaceTexelsArriveUnshifted) {
  ASSERT_TRUE(testsupport::makeGlContext());
  // Rows of 5 RGB texels are 15 bytes: with GL's default 4-byte alignment they would shear.
  for (bool alpha : {false, true}) {
    kit::Surface8u surface(5, 3, alpha);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) {
        std::uint8_t* p = surface.pixel(x, y);
        p[0] = std::uint8_t(x * 40);
        p[1] = std::uint8_t(y * 100);
        p[2] = 7;
        if (alpha) p[3] = 200;
      }
    kit::gl::Texture texture(surface);
    EXPECT_EQ(texture.getInternalFormat(), alpha ? GL_RGBA8 : GL_RGB8);
    texture.bind(0);
    std::vector<std::uint8_t> back(5 * 3 * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) {
        const std::uint8_t* p = &back[(y * 5 + x) * 4];
        EXPECT_EQ(p[0], x * 40) << x << "," << y;
        EXPECT_EQ(p[1], y * 100) << x << "," << y;
        EXPECT_EQ(p[3], alpha ? 200 : 255);
      }
    texture.unbind(0);
  }
}

TEST(TextureTest, FormatSetsFiltersWrapAndMipmaps) {
  ASSERT_TRUE(testsupport::makeGlContext());
  kit::gl::Texture plain(kit::Surface8u(8, 4, false));
  plain.bind();
  EXPECT_EQ(param(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
  EXPECT_EQ(param(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
  GLint levelWidth = -1;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &levelWidth);
  EXPECT_EQ(levelWidth, 0);  // no mipmaps

  kit::gl::Texture::Format format;
  format.mipmapping = true;
  format.minFilter = GL_LINEAR_MIPMAP_LINEAR;
  format.wrapS = format.wrapT = GL_CLAMP;
  kit::gl::Texture mipmapped(kit::Surface8u(8, 4, true), format);
  mipmapped.bind();
  EXPECT_EQ(param(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
  EXPECT_EQ(param(GL_TEXTURE_WRAP_T), GL_CLAMP);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 3, GL_TEXTURE_WIDTH, &levelWidth);
  EXPECT_EQ(levelWidth, 1);

  // Float data keeps its precision; an empty texture has the asked size.
  const float rgb[3] = {0.25f, -1.5f, 3.0f};
  kit::gl::Texture floats(1, 1, GL_RGB, GL_FLOAT, rgb);
  EXPECT_EQ(floats.getInternalFormat(), GL_RGB32F);
  floats.bind();
  float back[3] = {};
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_FLOAT, back);
  EXPECT_EQ(back[1], -1.5f);
  kit::gl::Texture empty(64, 32);
  EXPECT_EQ(empty.getWidth(), 64);
  EXPECT_EQ(empty.getInternalFormat(), GL_RGBA8);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Binding on another unit hands unit 0 back as the active unit, with the texture staying put on
// its own unit: a raw bind that follows (a cube map) must land on unit 0, not on unit 1.
TEST(TextureTest, BindAndUnbindOnAUnitLeaveUnitZeroActive) {
  ASSERT_TRUE(testsupport::makeGlContext());
  kit::gl::Texture texture(kit::Surface8u(4, 4, false));
  auto boundOn = [](int unit) {
    GLint active = 0, bound = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glActiveTexture(static_cast<GLenum>(active));
    return static_cast<GLuint>(bound);
  };
  auto activeUnit = [] {
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    return static_cast<int>(active - GL_TEXTURE0);
  };

  texture.bind(1);
  EXPECT_EQ(activeUnit(), 0);
  EXPECT_EQ(boundOn(1), texture.getId());
  EXPECT_EQ(boundOn(0), 0u);

  texture.bind(0);
  texture.unbind(1);
  EXPECT_EQ(activeUnit(), 0);
  EXPECT_EQ(boundOn(1), 0u);
  EXPECT_EQ(boundOn(0), texture.getId());  // unit 0 keeps its own binding
  texture.unbind(0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
