// The metaball field: scene codes to grids, grids to meshes, meshes drawn with the environment
// map. Relies on the voxel grid and meshers, fxRoom1's script and parameters, and the music clock.
#include "scenes/baller.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "geometry/voxel_grid.h"
#include "resources/cube_map.h"
#include "resources/mesh_loader.h"
#include "resources/music.h"
#include "resources/params.h"
#include "scenes/effect_protocol.h"
#include "scenes/fx_room1.h"
#include "script/script.h"

namespace {

constexpr float kMaxFrameSeconds = 0.033333335f;
constexpr std::size_t kReservedBoxFaces = 80000;

glm::vec3 dimsOf(const VoxelGrid& grid) {
  return glm::vec3(float(grid.nx), float(grid.ny), float(grid.nz));
}

}  // namespace

Baller::Baller() : orbitRandom(214) {
  envMap = getHdrCubeMap();
  lastTime = 0.0f;
  inflateShader = loadShader("inflateMesh.vert", "inflateMesh.frag", "");
  boxelsShader = loadShader("boxels.vert", "boxels.frag", "");
  smoothMode = true;
  ownGrid = createVoxelGrid(64, 48, 64);
  // Every frame remeshes into this one mesh. Sized once for the largest the show makes (the
  // swarm's boxes peak near 72,000 faces), no frame has to grow it.
  ballMesh.positions.reserve(4 * kReservedBoxFaces);
  ballMesh.normals.reserve(4 * kReservedBoxFaces);
  ballMesh.colorsRGBA.reserve(4 * kReservedBoxFaces);
  ballMesh.indices.reserve(6 * kReservedBoxFaces);
  // The grid must not outlive a failed construction: a missing script leaves through here.
  try {
    ariseScript = new Script("fxBallerArise.s", room1Params);
    splashScript = new Script("fxBallerSplash.s", room1Params);
  } catch (...) {
    delete ariseScript;
    destroyVoxelGrid(ownGrid);
    throw;
  }
}

Baller::~Baller() {
  delete ariseScript;
  delete splashScript;
  destroyVoxelGrid(ownGrid);
}

glm::vec3 Baller::ballOrbitPosition(int i, float t) {
  constexpr float kTwoPi = 6.2831855f, kPi = 3.1415927f;
  orbitRandom.seed(std::uint32_t(i * 7 + 4919));
  float u[6];
  for (float& value : u) value = orbitRandom.nextFloat();
  const float alpha = (kTwoPi * u[1] - kPi) + 1.5f * t * (0.9f * u[0] + 0.1f);
  const float beta = (kTwoPi * u[3] - kPi) + 1.5f * t * (0.9f * u[2] + 0.1f);
  const float gamma = (kTwoPi * u[5] - kPi) + t * (0.9f * u[4] + 0.1f);
  return std::sin(gamma) * glm::vec3(std::cos(alpha) * std::sin(beta), std::cos(beta),
                                     std::sin(alpha) * std::sin(beta));
}

void Baller::updateBaller(float time, float param, int sceneCode) {
  const float step = 4.0f * std::min(std::max(time - lastTime, 0.0f), kMaxFrameSeconds);
  lastTime = time;
  gridDims = dimsOf(*ownGrid);

  Script* script = nullptr;
  float scriptParam = param;
  if (sceneCode == kSceneBars) {
    script = ariseScript;
  } else if (sceneCode == kSceneZbll) {
    script = ariseScript;
    scriptParam = param + 1.0f;
  } else if (sceneCode == kSceneBspl) {
    script = splashScript;
  }
  if (script) {
    VoxelGrid* grid =
        script->callVoxelGrid("update", "fff", double(time), double(scriptParam), double(step));
    // A script that returns no grid (a mesh object is not one) keeps the last mesh, as an
    // unknown code does.
    if (!grid) return;
    if (grid->meshMode == 1) {
      grid->buildSmoothMesh(ballMesh);
    } else {
      grid->buildBoxesMesh(ballMesh);
    }
    gridDims = dimsOf(*grid);
    smoothMode = true;
    return;
  }
  if (sceneCode != kSceneBswr) return;

  // The orbiting balls are added to what earlier frames left: the grid is never cleared, and
  // the blur spreads the sum into a slowly thickening swarm over a flat puddle.
  addSwarm(*ownGrid, time);
  ownGrid->blur(5);
  ownGrid->buildBoxesMesh(ballMesh);
  smoothMode = false;
}

void Baller::addSwarm(VoxelGrid& grid, float time) {
  const int nx = grid.nx, ny = grid.ny, nz = grid.nz;
  const float r = 0.1f * float(nx);
  const float k = float(nx / 2) - r;
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 p = ballOrbitPosition(i, time);
    grid.addBall(glm::vec3(p.x * k + float(nx / 2), (p.y * k + float(ny / 2)) * 0.5f,
                           p.z * k + float(nz / 2)),
                 glm::vec3(r));
  }
  grid.addBall(glm::vec3(float(nx / 2), 0.0f, float(nz / 2)), glm::vec3(32.0f, 5.0f, 32.0f));
}

void Baller::renderBaller(const kit::Camera& camera) {
  if (ballMesh.positions.empty()) return;
  const glm::vec3 ballPos = scriptFloat3(*room1Script, "ballPos");
  const glm::vec3 mbPos(room1Params->get("mbPosX"), room1Params->get("mbPosY"),
                        room1Params->get("mbPosZ"));
  const float s = 1000.0f / gridDims.x;
  const glm::ivec3 half = glm::ivec3(gridDims) / 2;
  glm::mat4 world = glm::translate(glm::mat4(1.0f), ballPos);
  world = glm::translate(world, mbPos);
  world = glm::scale(world, glm::vec3(s));
  world = glm::translate(world, -glm::vec3(half));
  const glm::mat4 viewProjection = camera.getProjectionMatrix() * camera.getModelViewMatrix();

  const kit::gl::GlslProg& shader = smoothMode ? inflateShader : boxelsShader;
  if (!smoothMode) {
    // The box mesher winds its faces clockwise seen from outside.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
  }
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  envMap->bind();
  shader.bind();
  shader.uniform("ViewProjection", viewProjection);
  shader.uniform("World", world);
  shader.uniform("CameraPosition", camera.getEyePoint());
  shader.uniform("Reflectance", scriptNumber(*room1Script, "ballReflectance"));
  if (!smoothMode) {
    shader.uniform("Explode", scriptNumber(*room1Script, "ballExplode"));
    shader.uniform("Time", float(getMusicTime()));
    shader.uniform("FadeOut", scriptNumber(*room1Script, "ballFadeOut"));
  }
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadMatrixf(glm::value_ptr(camera.getProjectionMatrix()));
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadMatrixf(glm::value_ptr(camera.getModelViewMatrix()));
  kit::gl::draw(ballMesh);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();

  kit::gl::GlslProg::unbind();
  CubeMap::unbind();
  glDisable(GL_BLEND);
  if (!smoothMode) {
    glFrontFace(GL_CCW);
    glDisable(GL_CULL_FACE);
  }
}
