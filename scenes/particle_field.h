// The billboard particle field: a fixed cloud of camera-facing sprites in the unit cube, drawn
// additively (flares) or multiplicatively (dark blots). Relies on the kit's GL handles and
// loadShader.
//
//   ParticleField* field = new ParticleField(0, flareTexture, "#define MODE_GLOW\n");
//   field->alpha = 0.8f;
//   field->radius = glm::vec2(25.0f, 50.0f);
//   field->draw(camera, world);   // world maps the unit cube into the scene
//   delete field;
//
// The cloud is the same on every build of the same count: its generator has a fixed seed of its
// own. draw() turns depth writes off while it draws and leaves depth writes on, blending off with
// (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), no program and no texture bound, and unit 0 active.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "kit/camera.h"
#include "kit/gl_glsl_prog.h"
#include "kit/gl_texture.h"
#include "kit/gl_vbo_mesh.h"

// The field's vertex data: four vertices per particle at its position, corner coordinates and P
// on unit 0, (Q, R) on unit 1, six indices per particle.
struct ParticleFieldVertices {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> texCoords0;
  std::vector<glm::vec2> texCoords1;
  std::vector<std::uint32_t> indices;
};
ParticleFieldVertices makeParticleFieldVertices(int count);

class ParticleField {
 public:
  // blendMode 0: additive, 1: multiplicative, others: blending on with the current function.
  // Throws what loadShader throws for missing or broken shader assets.
  ParticleField(int blendMode, kit::gl::Texture texture, const std::string& prefix);
  ~ParticleField();
  ParticleField(const ParticleField&) = delete;
  ParticleField& operator=(const ParticleField&) = delete;

  void build(int count);
  void draw(const kit::Camera& camera, const glm::mat4& world);

  float alpha = 1.0f;
  int blendMode;
  int particleCount = 2048;
  glm::vec2 radius{25.0f, 50.0f};  // (min, max), world units once the world matrix is applied
  kit::gl::GlslProg spriteShader;
  glm::vec3 shift{0.0f};  // drifts the cloud; positions wrap within the unit cube
  kit::gl::Texture spriteTexture;
  kit::gl::VboMesh quads;
};
