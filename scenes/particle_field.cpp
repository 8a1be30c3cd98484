// The particle field's fixed cloud, its static VBO and its blended, depth-write-free draw.
// Relies on kit::Rand for the cloud, the kit's GL handles and loadShader for "particleField.*".
#include "scenes/particle_field.h"

#include <algorithm>

#include "kit/rand.h"
#include "resources/mesh_loader.h"

namespace {

constexpr int kDefaultParticles = 2048;

}  // namespace

ParticleFieldVertices makeParticleFieldVertices(int count) {
  // Its own generator with fixed seeds: every field of one count is the same cloud, whatever the
  // shared generator has given out before.
  kit::Rand rand(214);
  rand.seed(23095720);
  const std::size_t n = std::size_t(std::max(count, 0));
  ParticleFieldVertices v;
  v.positions.reserve(4 * n);
  v.texCoords0.reserve(4 * n);
  v.texCoords1.reserve(4 * n);
  v.indices.reserve(6 * n);
  const glm::vec2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (std::size_t i = 0; i < n; ++i) {
    const float z = rand.nextFloat(), y = rand.nextFloat(), x = rand.nextFloat();
    const float r = rand.nextFloat(), q = rand.nextFloat(), p = rand.nextFloat();
    for (const glm::vec2& c : corners) {
      v.positions.push_back(glm::vec3(x, y, z));
      v.texCoords0.push_back(glm::vec3(c, p));
      v.texCoords1.push_back(glm::vec2(q, r));
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t b = std::uint32_t(4 * i);
    for (std::uint32_t k : {b, b + 1, b + 2, b, b + 2, b + 3}) v.indices.push_back(k);
  }
  return v;
}

ParticleField::ParticleField(int blendMode, kit::gl::Texture texture, const std::string& prefix)
    : blendMode(blendMode), spriteTexture(std::move(texture)) {
  spriteShader = loadShader("particleField.vert", "particleField.frag", prefix);
  build(kDefaultParticles);
}

ParticleField::~ParticleField() {
  quads = kit::gl::VboMesh();
  spriteTexture = kit::gl::Texture();
  spriteShader = kit::gl::GlslProg();
}

void ParticleField::build(int count) {
  particleCount = count;
  const ParticleFieldVertices v = makeParticleFieldVertices(count);
  kit::gl::VboMesh::Layout layout;
  layout.staticIndices = layout.staticPositions = true;
  layout.texCoordDims[0] = 3;
  layout.texCoordDims[1] = 2;
  quads = kit::gl::VboMesh(v.positions.size(), v.indices.size(), layout, GL_TRIANGLES);
  quads.bufferPositions(v.positions);
  quads.bufferTexCoords3d(0, v.texCoords0);
  quads.bufferTexCoords2d(1, v.texCoords1);
  quads.bufferIndices(v.indices);
}

void ParticleField::draw(const kit::Camera& camera, const glm::mat4& world) {
  glEnable(GL_BLEND);
  if (blendMode == 0)
    glBlendFunc(GL_ONE, GL_ONE);
  else if (blendMode == 1)
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
  // The sprites overlap in no particular order: they test depth against the scene but must not
  // hide each other.
  glDepthMask(GL_FALSE);

  spriteTexture.bind(0);
  spriteShader.bind();
  const glm::mat4& view = camera.getModelViewMatrix();
  spriteShader.uniform("ViewProjection", camera.getProjectionMatrix() * view);
  spriteShader.uniform("World", world);
  spriteShader.uniform("CameraPosition", camera.getEyePoint());
  // The view matrix's first two rows: the camera's right and up axes in world space.
  spriteShader.uniform("Right", glm::vec3(view[0][0], view[1][0], view[2][0]));
  spriteShader.uniform("Up", glm::vec3(view[0][1], view[1][1], view[2][1]));
  spriteShader.uniform("Shift", shift);
  spriteShader.uniform("Radius", radius);
  spriteShader.uniform("Color", glm::vec4(1.0f, 1.0f, 1.0f, alpha));

  kit::gl::draw(quads);

  glActiveTexture(GL_TEXTURE0);
  glClientActiveTexture(GL_TEXTURE0);
  kit::gl::GlslProg::unbind();
  spriteTexture.unbind(0);
  glDepthMask(GL_TRUE);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_BLEND);
}
