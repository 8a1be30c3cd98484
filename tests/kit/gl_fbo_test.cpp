// Framebuffer objects on the headless context: a half-float target with a depth texture, read
// back only through a copy to the window, and mipmap regeneration after drawing.
#include "kit/gl_fbo.h"

#include <gtest/gtest.h>

#include "kit/gl_glsl_prog.h"
#include "tests/support/gl_context.h"

namespace {

// Draws one quad over all of clip space at depth z through immediate mode, so it needs the
// compatibility context that the tests open.
void fullScreenQuad(float z) {
  glBegin(GL_QUADS);
  glVertex3f(-1, -1, z);
  glVertex3f(1, -1, z);
  glVertex3f(1, 1, z);
  glVertex3f(-1, 1, z);
  glEnd();
}

}  // namespace

TEST(FboTest, HalfFloatColourAndDepthTextureRenderAndSample) {
  ASSERT_TRUE(testsupport::makeGlContext(64, 64));
  kit::gl::Fbo::Format format;
  format.colorInternalFormat = GL_RGBA16F;
  format.depthTexture = true;
  kit::gl::Fbo fbo(32, 16, format);
  EXPECT_EQ(fbo.getTexture().getInternalFormat(), GL_RGBA16F);
  EXPECT_EQ(fbo.getDepthTexture().getInternalFormat(), GL_DEPTH_COMPONENT24);
  EXPECT_EQ(fbo.getDepthTexture().getWidth(), 32);

  // Values above 1 survive in the float target: 4.0 scaled by 0.125 on the way out reads 0.5.
  fbo.bindFramebuffer();
  glViewport(0, 0, 32, 16);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  kit::gl::GlslProg fill("void main() { gl_Position = gl_Vertex; }",
                         "void main() { gl_FragColor = vec4(4.0, 2.0, 0.0, 1.0); }");
  fill.bind();
  fullScreenQuad(0.5f);  // window depth 0.75
  kit::gl::Fbo::unbindFramebuffer();
  glDisable(GL_DEPTH_TEST);

  // The window is 64 by 64, while the viewport was last set to the target's 32 by 16; without this
  // reset the copy would cover only a corner.
  glViewport(0, 0, 64, 64);
  kit::gl::GlslProg copy(
      "varying vec2 uv; void main() { uv = gl_Vertex.xy * 0.5 + 0.5; gl_Position = gl_Vertex; }",
      "uniform sampler2D Color; uniform sampler2D Depth; varying vec2 uv;\n"
      "void main() { gl_FragColor = vec4(texture2D(Color, uv).rg * 0.125,\n"
      "                                  texture2D(Depth, uv).r, 1.0); }");
  copy.bind();
  copy.uniform("Color", 0);
  copy.uniform("Depth", 1);
  fbo.bindTexture(0);
  fbo.bindDepthTexture(1);
  // Depth testing is off again, so this quad at z 0 is drawn whatever the depth in the window's
  // buffer.
  fullScreenQuad(0.0f);
  kit::gl::GlslProg::unbind();
  unsigned char rgba[4];
  testsupport::readPixel(20, 40, rgba);
  // Red is 4.0 × 0.125 = 0.5, which reads 128; green is 2.0 × 0.125 = 0.25, which reads 64; blue
  // is the sampled depth 0.75, which reads 191.
  EXPECT_NEAR(rgba[0], 128, 1);
  EXPECT_NEAR(rgba[1], 64, 1);
  EXPECT_NEAR(rgba[2], 191, 1);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(FboTest, MipmappedColourRegeneratesAfterDrawing) {
  ASSERT_TRUE(testsupport::makeGlContext(64, 64));
  kit::gl::Fbo::Format format;
  format.depthBuffer = false;
  format.mipmapping = true;
  format.minFilter = GL_LINEAR_MIPMAP_LINEAR;
  kit::gl::Fbo fbo(16, 16, format);
  // Level 4 of a 16 by 16 texture is 1 by 1 (16, 8, 4, 2, 1), so its single texel fits the 4-byte
  // buffer and stands for the whole image.
  auto smallestLevel = [&] {
    fbo.bindTexture(0);
    unsigned char texel[4];
    glGetTexImage(GL_TEXTURE_2D, 4, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    return texel[1];
  };
  // Green is drawn first, then black, so a level 4 left over from the first pass would still read
  // 255 on the second and fail the check.
  for (float green : {1.0f, 0.0f}) {
    fbo.bindFramebuffer();
    glViewport(0, 0, 16, 16);
    glClearColor(0, green, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    kit::gl::Fbo::unbindFramebuffer();
    EXPECT_EQ(smallestLevel(), green > 0 ? 255 : 0);
  }
}
