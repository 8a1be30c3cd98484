// fxInflate: the soft body's build from a smoothed quad box, its fixed steps in step with the
// music and its tiled render mesh. Relies on geometry/quad_mesh, the physics kit, kit::Perlin,
// the music clock, the shader loader, the environment map and fxRoom1's script for its globals.
#include "scenes/fx_inflate.h"

#include <cmath>
#include <memory>

#include "kit/console.h"
#include "kit/gl_glsl_prog.h"
#include "kit/perlin.h"
#include "kit/rand.h"
#include "physics/basic_space.h"
#include "physics/gravity.h"
#include "physics/particle.h"
#include "physics/physics.h"
#include "physics/spring.h"
#include "physics/wall_constraint.h"
#include "resources/cube_map.h"
#include "resources/mesh_loader.h"
#include "resources/music.h"
#include "resources/params.h"
#include "scenes/effect_protocol.h"
#include "scenes/fx_room1.h"
#include "script/script.h"

using physkit::physics::BasicSpace;
using physkit::physics::Gravity;
using physkit::physics::Particle;
using physkit::physics::Physics;
using physkit::physics::Spring;
using physkit::physics::WallConstraint;

ParamSet* inflateParams = nullptr;
Script* inflateScript = nullptr;
QuadMesh softBody;
Physics* softBodyPhysics = nullptr;
Gravity* softBodyGravity = nullptr;
std::vector<glm::vec3> restPositions;
std::vector<float> restWeights;
std::vector<std::int32_t> restIndices;
kit::TriMesh inflateRenderMesh;
std::int32_t stepsDone = 0;
float inflateAmount = 0.0f, noiseAmount = 0.0f, meshReflectance = 0.0f;
kit::Perlin* inflatePerlin = nullptr;

namespace {

constexpr float kStepsPerSecond = 23.341599f;  // 1 / kInflateStepSeconds
constexpr std::uint32_t kJitterSeed = 78578u;

kit::gl::GlslProg inflateShader;
CubeMap* inflateCubeMap = nullptr;
// The per-vertex noise offsets of buildInflateMesh, kept so a step allocates nothing.
std::vector<glm::vec3> cornerNoise;

// Stretches or shrinks the edge to (0.5 + 1.5u) of its length, both ends moving alike, so the
// cushion's quads come out irregular.
void jitterEdge(kit::Rand& generator, std::uint32_t a, std::uint32_t b) {
  glm::vec3& pa = softBody.positions[a];
  glm::vec3& pb = softBody.positions[b];
  const float l = glm::length(pa - pb);
  const float u = generator.nextFloat();
  const float m = ((u * 1.5f + 0.5f) * l - l) * 0.5f;
  const glm::vec3 d = (pa - pb) / l;
  pa += d * m;
  pb -= d * m;
}

void jitterEdges() {
  kit::Rand generator(kJitterSeed);
  softBody.forEachEdge([&](std::uint32_t a, std::uint32_t b) { jitterEdge(generator, a, b); });
}

void addEdgeSpring(std::uint32_t a, std::uint32_t b) {
  Particle* pa = softBodyPhysics->particles[a];
  Particle* pb = softBodyPhysics->particles[b];
  if (pa->locked && pb->locked) return;
  softBodyPhysics->addSpring(new Spring(pa, pb, glm::length(pa->position - pb->position), 0.5f));
}

void copyParticlesToMesh() {
  for (std::size_t i = 0; i < softBody.positions.size(); ++i)
    softBody.positions[i] = softBodyPhysics->particles[i]->position;
}

}  // namespace

void setupInflate() {
  inflateParams = new ParamSet("fxInflate.params");
  inflateScript = new Script("fxInflate.s", inflateParams);
  inflatePerlin = new kit::Perlin(4, kit::Perlin::kDefaultSeed);
  buildInflatePhysics();
  inflateShader = loadShader("inflateMesh.vert", "inflateMesh.frag", "");
  inflateCubeMap = getHdrCubeMap();
}

void buildInflatePhysics() {
  delete softBodyPhysics;
  auto* space = new BasicSpace();
  space->center = glm::vec3(500.0f);
  space->extent = glm::vec3(500.0f);
  space->min = space->center - space->extent;
  space->max = space->center + space->extent;
  space->ownsItems = false;
  softBodyPhysics = new Physics(space);
  softBodyGravity = new Gravity(glm::vec3(0.0f, -1.0f, 0.0f), 0.01f);
  softBodyPhysics->behaviours.push_back(softBodyGravity);
  // The floor keeps particle centres at or above -165 plus their size.
  softBodyPhysics->constraints.push_back(new WallConstraint(1, false, 1, -165.0f, 1.0f));

  softBody.edges.clear();
  softBody.edgeRefs.clear();
  softBody.normals.clear();
  softBody.positions.clear();
  softBody.quads.clear();
  softBody.addBox(glm::vec3(0.0f), glm::vec3(1200.0f, 600.0f, 1200.0f));
  softBody.subdivide();
  softBody.smooth();
  softBody.subdivide();
  softBody.smooth();
  softBody.subdivide();
  softBody.smooth();
  softBody.subdivide();
  softBody.computeNormals();
  jitterEdges();

  restPositions.clear();
  restWeights.clear();
  restIndices.clear();
  softBodyPhysics->particles.reserve(softBody.positions.size());
  for (std::size_t i = 0; i < softBody.positions.size(); ++i) {
    const glm::vec3 p = softBody.positions[i];
    auto* particle = new Particle();
    particle->init(p);
    particle->lifetime = -1.0f;
    particle->size = 1.0f;
    float w = 0.25f;
    bool pinned = false;
    // Down-facing vertices are pinned within 360 units of the axis and let go by a smoothstep
    // out to 720, so the cushion sits on its base while its rim and top move freely.
    if (softBody.normals[i].y < 0.0f) {
      const float r = std::sqrt(p.x * p.x + p.z * p.z);
      float t = (r - 360.0f) * 0.0027777778f;
      t = t < 1.0f ? t : 1.0f;
      t = t > 0.0f ? t : 0.0f;
      w = 1.0f - (3.0f - 2.0f * t) * t * t;
      pinned = w >= 1.0f;
      particle->locked = pinned;
    }
    if (!pinned) {
      restPositions.push_back(p);
      restWeights.push_back(w);
      restIndices.push_back(std::int32_t(i));
    }
    softBodyPhysics->particles.push_back(particle);
  }
  softBody.forEachEdge(addEdgeSpring);
}

void renderInflate(const kit::CameraPersp& camera) {
  if (!room1Script || !softBodyPhysics) return;
  const Script& script = *room1Script;
  const float gravity = scriptNumber(script, "inflateGravity");
  const float inflate = scriptNumber(script, "inflateInflate");
  const float noise = scriptNumber(script, "inflateNoise");
  meshReflectance = scriptNumber(script, "inflateReflectance");
  const float preAmp = scriptNumber(script, "inflatePreAmp");
  const float postAmp = scriptNumber(script, "inflatePostAmp");
  const float noiseAmp = scriptNumber(script, "inflateNoiseAmp");
  const float noiseFreq = scriptNumber(script, "inflateNoiseFreq");
  if (softBodyGravity) softBodyGravity->weight = gravity;

  const std::int32_t target = std::int32_t(float(getMusicTime()) * kStepsPerSecond);
  if (target > stepsDone) {
    int steps = 0;
    for (std::int32_t s = stepsDone; s < target; ++s) {
      if (steps == kInflateMaxStepsPerFrame) {
        kit::console() << "Couldn't catch inflate up after 4 iterations!!!" << std::endl;
        break;
      }
      // The FFT globals drive the first four steps and the third quarter of every 32.
      inflateAmount = s % 32 < 4 ? scriptNumber(script, "inflateInflateFFT") : inflate;
      noiseAmount = s % 32 >= 16 && s % 32 < 24 ? scriptNumber(script, "inflateNoiseFFT") : noise;
      stepInflate(float(s) * kInflateStepSeconds, preAmp, postAmp, noiseAmp, noiseFreq);
      ++steps;
    }
  }
  // Also after a seek backwards or steps skipped: stepping follows the music, never makes up.
  stepsDone = target;

  if (inflateRenderMesh.indices.empty() || !inflateShader || !inflateCubeMap) return;
  inflateCubeMap->bind();
  inflateShader.bind();
  inflateShader.uniform("ViewProjection",
                        camera.getProjectionMatrix() * camera.getModelViewMatrix());
  inflateShader.uniform("World", glm::mat4(1.0f));
  inflateShader.uniform("CameraPosition", camera.getEyePoint());
  inflateShader.uniform("Reflectance", meshReflectance);
  kit::gl::draw(inflateRenderMesh);
  kit::gl::GlslProg::unbind();
  CubeMap::unbind();
}

void stepInflate(float time, float preAmp, float postAmp, float noiseAmp, float noiseFreq) {
  const float dt = kInflateStepSeconds;
  copyParticlesToMesh();
  softBody.computeNormals();
  for (std::size_t i = 0; i < softBody.positions.size(); ++i) {
    Particle* particle = softBodyPhysics->particles[i];
    if (particle->locked) continue;
    glm::vec3& p = particle->position;
    const glm::vec3& n = softBody.normals[i];
    const glm::vec3 g =
        inflatePerlin->dnoise(p.x * 0.005f, p.y * 0.005f + time * 0.5f, p.z * 0.005f);
    const float k = inflateAmount - noiseAmount * 0.5f;
    // Only the position moves, not prev, so the push becomes velocity; noise moves vertically.
    p.x += n.x * k * dt;
    p.y += n.y * k * dt + g.y * noiseAmount * dt;
    p.z += n.z * k * dt;
  }
  softBodyPhysics->update(dt);
  copyParticlesToMesh();
  blendToRest();
  buildInflateMesh(preAmp, postAmp, noiseAmp, noiseFreq);
}

void blendToRest() {
  for (std::size_t k = 0; k < restIndices.size(); ++k) {
    glm::vec3& p = softBody.positions[std::size_t(restIndices[k])];
    p = (restPositions[k] - p) * restWeights[k] + p;
  }
}

void buildInflateMesh(float preAmp, float postAmp, float noiseAmp, float noiseFreq) {
  inflateRenderMesh.clear();
  const std::vector<glm::vec3>& positions = softBody.positions;
  const std::vector<glm::vec3>& normals = softBody.normals;
  cornerNoise.resize(positions.size());
  for (std::size_t i = 0; i < positions.size(); ++i)
    cornerNoise[i] = inflatePerlin->dnoise(positions[i] * noiseFreq) * noiseAmp;
  inflateRenderMesh.positions.reserve(softBody.quads.size() * 4);
  inflateRenderMesh.normals.reserve(softBody.quads.size() * 4);
  inflateRenderMesh.indices.reserve(softBody.quads.size() * 6);
  for (std::size_t q = 0; q < softBody.quads.size(); ++q) {
    const QuadMesh::Quad& quad = softBody.quads[q];
    glm::vec3 c[4];
    for (int k = 0; k < 4; ++k)
      c[k] = positions[quad[k]] + cornerNoise[quad[k]] + normals[quad[k]] * preAmp;
    glm::vec3 f = glm::cross(c[2] - c[0], c[1] - c[0]) + glm::cross(c[3] - c[0], c[2] - c[0]);
    const float lengthSquared = glm::dot(f, f);
    f = lengthSquared > 0.0f ? f / std::sqrt(lengthSquared) : glm::vec3(0.0f);
    for (int k = 0; k < 4; ++k) {
      inflateRenderMesh.positions.push_back(c[k] + f * postAmp);
      inflateRenderMesh.normals.push_back(f);
    }
    const std::uint32_t b = std::uint32_t(q * 4);
    for (std::uint32_t i : {b, b + 2, b + 1, b, b + 3, b + 2})
      inflateRenderMesh.indices.push_back(i);
  }
}

void shutdownInflate() {
  delete inflatePerlin;
  inflatePerlin = nullptr;
  delete softBodyPhysics;
  softBodyPhysics = nullptr;
  softBodyGravity = nullptr;
  delete inflateScript;
  inflateScript = nullptr;
  delete inflateParams;
  inflateParams = nullptr;
  // The program goes with the context it was made in: kept past it, its deletion would later
  // take away whatever program had reused its name.
  inflateShader = kit::gl::GlslProg();
  inflateCubeMap = nullptr;
}
