// fxSplotches: the endless zoom through layers of splotch sprites, scattered per level from a
// seeded generator and scaled by powers of 4. Relies on the effect protocol, the zoom arithmetic
// of splotch_zoom.h and the kit's fixed-function matrices for the sprite transforms.
#include "scenes/fx_splotches.h"

#include <glm/gtc/type_ptr.hpp>

#include "geometry/mesh_primitives.h"
#include "kit/camera.h"
#include "kit/gl.h"
#include "kit/gl_glsl_prog.h"
#include "kit/gl_texture.h"
#include "kit/gl_vbo_mesh.h"
#include "kit/saturate.h"
#include "resources/mesh_loader.h"
#include "resources/package.h"
#include "resources/params.h"
#include "scenes/effect_protocol.h"
#include "scenes/particle_field.h"
#include "scenes/splotch_zoom.h"
#include "script/script.h"

namespace {

ParamSet* splotchParams = nullptr;
Script* splotchScript = nullptr;
ParticleField* splotchField = nullptr;
kit::gl::Texture splotchTextures[kSplotchTextureCount];
kit::gl::GlslProg splotchShader;
kit::gl::VboMesh splotchPlane;
kit::CameraPersp splotchCamera;

void pushMatrices() {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
}

void popMatrices() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

void drawSprite(const SplotchSprite& s, const SplotchLevel& level, const SplotchFrame& frame) {
  splotchTextures[s.texture].bind(0);
  glEnable(GL_TEXTURE_2D);
  splotchShader.uniform("Color", glm::vec4(0.0f, 0.0f, 0.0f, level.fade * frame.alpha));
  splotchShader.uniform("Bias", level.bias);
  pushMatrices();
  // Applied to the view in this order: the sprite's corners end up at
  // spin x levelScale x translate(x, y) x rotate(angle) x size x corner.
  glRotatef(s.spin, 0.0f, 0.0f, 1.0f);
  glScalef(s.levelScale, s.levelScale, s.levelScale);
  glTranslatef(s.x, s.y, 0.0f);
  glRotatef(s.angle, 0.0f, 0.0f, 1.0f);
  glScalef(s.size, s.size, s.size);
  splotchPlane.draw();
  popMatrices();
}

}  // namespace

void setupSplotches() {
  splotchParams = new ParamSet("fxSplotches.params");
  splotchScript = new Script("fxSplotches.s", splotchParams);
  // Dark blots multiplied over the zoom, like dust on the lens.
  splotchField =
      new ParticleField(1, kit::gl::loadTexture(loadFromPackage("tex_particle.jpg")), "");
  kit::gl::Texture::Format format;
  format.mipmapping = true;
  format.minFilter = GL_LINEAR_MIPMAP_LINEAR;
  format.magFilter = GL_LINEAR;
  format.wrapS = GL_CLAMP;
  format.wrapT = GL_CLAMP;
  for (int i = 0; i < kSplotchTextureCount; ++i)
    splotchTextures[i] = kit::gl::loadTexture(loadFromPackage(splotchTextureName(i)), format);
  splotchShader = loadShader("splotch.vert", "splotch.frag");
  splotchPlane = kit::gl::VboMesh(makePlaneGrid(glm::ivec2(1, 1)));
}

void shutdownSplotches() {
  delete splotchField;
  splotchField = nullptr;
  delete splotchParams;
  splotchParams = nullptr;
  delete splotchScript;
  splotchScript = nullptr;
  for (kit::gl::Texture& texture : splotchTextures) texture = kit::gl::Texture();
  splotchShader = kit::gl::GlslProg();
  splotchPlane = kit::gl::VboMesh();
}

void drawSplotches(float a, float b, int c, int d) {
  if (!splotchScript) return;
  updateEffectScript(*splotchScript, a, b, c, d);
  // The zoom keeps whatever depth of field the previous effect left in the post chain.
  setEffectCamera(*splotchScript, splotchCamera);
  const glm::vec3 background = scriptFloat3(*splotchScript, "bgColor");
  const int seed = kit::saturatingInt(scriptNumber(*splotchScript, "seed"));

  pushMatrices();
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(glm::value_ptr(splotchCamera.getProjectionMatrix()));
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(glm::value_ptr(splotchCamera.getModelViewMatrix()));

  kit::Rand rng;  // reseeded for every level, so its first seed never shows
  const SplotchFrame frame = splotchFrame(b);
  const int levels = splotchLevelCount(splotchParams->get("levels"));
  SplotchLook look;
  look.count = kit::saturatingInt(splotchParams->get("count"));
  look.scatter = splotchParams->get("scatter");
  look.size = splotchParams->get("size");
  look.variance = splotchParams->get("variance");

  // Depth writes go off first, so the clear below repaints the colour and keeps the depth.
  glDepthMask(GL_FALSE);
  glDisable(GL_DEPTH_TEST);
  glClearColor(background.x, background.y, background.z, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  const bool intro = d == kSceneIntr;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, intro ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE);
  splotchShader.bind();
  splotchShader.uniform("BlackWhite", intro ? 1.0f : 0.0f);
  for (int i = 0; i < levels; ++i) {
    const SplotchLevel level = splotchLevel(frame, i, levels, look, seed);
    rng.seed(level.seed);
    for (int k = 0; k < level.sprites; ++k)
      drawSprite(nextSplotchSprite(rng, frame, level, look), level, frame);
  }
  kit::gl::GlslProg::unbind();
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  popMatrices();

  drawEffectParticleField(*splotchScript, *splotchField, splotchCamera);
}
