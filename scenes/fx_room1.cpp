// fxRoom1: the hall drawn mirrored below its floor, the floor blended over it, the hall and its
// lights, then the effects its script switches on. Relies on the loaders, the effect protocol,
// the metaballs, fxInflate, the zipper ball and the particle field.
#include "scenes/fx_room1.h"

#include <glm/gtc/matrix_transform.hpp>

#include "geometry/mesh_primitives.h"
#include "resources/cube_map.h"
#include "resources/mesh_loader.h"
#include "resources/package.h"
#include "resources/params.h"
#include "scenes/effect_protocol.h"
#include "scenes/fx_inflate.h"
#include "scenes/fx_zipper_ball.h"
#include "scenes/particle_field.h"
#include "script/script.h"

// Created by setupRoom1 before room1 is built; bindRoomShader reads its "occlusion" each time the
// room program is bound, so a change to the parameter shows in the next frame.
ParamSet* room1Params = nullptr;
Script* room1Script = nullptr;
FxRoom1* room1 = nullptr;
void (*room1DrawObserver)(int slot) = nullptr;

// Indexed by slot. Slot 7 (kRoom1LogoSlot) is not loaded by the constructor's loop: buildLogoMesh
// loads it, unrolls it and fills that slot.
const char* const room1MeshNames[kRoom1MeshCount] = {
    "RoomBenchLegs", "RoomBenchSeating", "RoomFloors", "RoomLights",
    "Room1Lights",   "RoomStageTop",     "RoomWalls",  "quonGreebleHi"};

namespace {

constexpr float kPi = 3.1415927f;

// The observer runs before the draw call, so it sees the program and uniforms that are bound for
// this very mesh.
void drawSlot(FxRoom1& fx, int slot) {
  if (room1DrawObserver) room1DrawObserver(slot);
  kit::gl::draw(fx.meshes[slot]);
}

// Steps 1 and 3 share the room program's uniforms; only the world matrix differs.
void bindRoomShader(FxRoom1& fx, const glm::mat4& viewProjection, const glm::mat4& world,
                    const glm::vec3& eye) {
  // The program's samplers are fixed to units 0 ("CubeMap") and 1 ("Texture"), and aoTexture is
  // bound to unit 1 to match.
  fx.envMap->bind();
  fx.aoTexture.bind(1);
  fx.roomShader.bind();
  fx.roomShader.uniform("Texture", 1);
  fx.roomShader.uniform("CubeMap", 0);
  fx.roomShader.uniform("Occlusion", room1Params->get("occlusion"));
  fx.roomShader.uniform("WorldViewProjection", viewProjection);
  fx.roomShader.uniform("World", world);
  fx.roomShader.uniform("CameraPosition", eye);
}

}  // namespace

// Worked example with offset.y = -510: a local point at height h lands at 0.5h - 255 unmirrored
// and at -0.5h - 255 mirrored. The two are symmetric about y = -255, and local height 0 maps to
// -255 in both.
glm::mat4 room1Matrix(const glm::vec3& offset, bool mirrored) {
  const glm::vec3 move = mirrored ? glm::vec3(offset.x, -offset.y, offset.z) : offset;
  glm::mat4 m = glm::scale(glm::mat4(1.0f), glm::vec3(0.5f, mirrored ? -0.5f : 0.5f, 0.5f));
  m = glm::translate(m, move);
  return glm::rotate(m, kPi, glm::vec3(0.0f, 1.0f, 0.0f));
}

LogoCorners unrollLogoMesh(const kit::TriMesh& mesh, kit::Rand& rand) {
  LogoCorners out;
  std::vector<glm::vec3> centroids, faceNormals;
  computeFaceCentroids(mesh, centroids, faceNormals);
  // Example: 10 indices give n = 9, so the tenth corner is dropped. Because n is a multiple of 3,
  // the writes to k + 1 and k + 2 below always stay under n.
  const std::size_t n = mesh.indices.size() / 3 * 3;
  out.positions.resize(n);
  out.normals.resize(n);
  out.pairs.resize(n);
  out.indices.resize(n);
  out.centroids.assign(centroids.begin(), centroids.begin() + std::ptrdiff_t(n));
  out.faceNormals.assign(faceNormals.begin(), faceNormals.begin() + std::ptrdiff_t(n));
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint32_t v = mesh.indices[k];
    out.positions[k] = mesh.positions[v];
    out.normals[k] = mesh.normals[v];
    out.indices[k] = std::uint32_t(k);
    // The pair is drawn once per triangle, at its first corner, so all three corners carry the
    // same pair.
    if (k % 3 == 0) {
      const float r1 = rand.nextFloat();
      const float r2 = rand.nextFloat();
      out.pairs[k] = out.pairs[k + 1] = out.pairs[k + 2] = glm::vec2(r2, r1);
    }
  }
  return out;
}

// Every slot except the logo slot is loaded here, and buildLogoMesh fills the logo slot last,
// after the shaders, maps and particle field exist.
FxRoom1::FxRoom1() {
  roomOffset = glm::vec3(0.0f, -510.0f, 0.0f);
  for (int slot = 0; slot < kRoom1MeshCount; ++slot) {
    if (slot == kRoom1LogoSlot) continue;
    kit::TriMesh mesh;
    loadMesh(room1MeshNames[slot], mesh);
    meshes[slot] = kit::gl::VboMesh(mesh);
  }
  roomShader = loadShader("room1.vert", "room1.frag", "");
  floorShader = loadShader("room1Floor.vert", "room1Floor.frag", "");
  lightsShader = loadShader("roomLights.vert", "roomLights.frag", "");
  logoShader = loadShader("quon.vert", "quon.frag", "");
  envMap = getHdrCubeMap();
  aoTexture = kit::gl::loadTexture(loadFromPackage("roomAo.png"), kit::gl::Texture::Format());
  kit::gl::Texture::Format flareFormat;
  flareFormat.mipmapping = true;
  flareFormat.minFilter = GL_LINEAR_MIPMAP_LINEAR;
  flareFormat.magFilter = GL_LINEAR;
  flareFormat.wrapS = flareFormat.wrapT = GL_CLAMP;
  particleField = std::make_unique<ParticleField>(
      0, kit::gl::loadTexture(loadFromPackage("tex_flare.jpg"), flareFormat),
      "#define MODE_GLOW\n");
  buildLogoMesh();
}

// The particle field goes first; the other members follow in reverse order, the baller last.
FxRoom1::~FxRoom1() {
  particleField.reset();
}

void FxRoom1::buildLogoMesh() {
  kit::TriMesh logo;
  loadMesh(room1MeshNames[kRoom1LogoSlot], logo);
  kit::recalculateNormals(logo);
  // Moving the bounding box's centre to the origin makes step 8's logoPos, scale and rotations act
  // about the logo's middle.
  const glm::vec3 centre = kit::calcBoundingBox(logo).center();
  transformTriangleMesh(logo, glm::translate(glm::mat4(1.0f), -centre));
  const LogoCorners corners = unrollLogoMesh(logo, kit::sharedRand());

  // Texture coordinate sets 0, 1 and 2 carry the centroid, face normal and pair. Their dimensions
  // (3, 3, 2) must match the buffers filled below.
  kit::gl::VboMesh::Layout layout;
  layout.staticIndices = layout.staticPositions = layout.staticNormals = true;
  layout.texCoordDims[0] = 3;
  layout.texCoordDims[1] = 3;
  layout.texCoordDims[2] = 2;
  // In a triangle soup every corner is its own vertex, so the vertex count and index count are
  // both n.
  const std::size_t n = corners.indices.size();
  kit::gl::VboMesh mesh(n, n, layout, GL_TRIANGLES);
  mesh.bufferPositions(corners.positions);
  mesh.bufferNormals(corners.normals);
  mesh.bufferIndices(corners.indices);
  mesh.bufferTexCoords3d(0, corners.centroids);
  mesh.bufferTexCoords3d(1, corners.faceNormals);
  mesh.bufferTexCoords2d(2, corners.pairs);
  meshes[kRoom1LogoSlot] = mesh;
}

// The order matters: the script and parameters exist before FxRoom1's constructor runs.
void setupRoom1() {
  room1Params = new ParamSet("fxRoom1.params");
  room1Script = new Script("fxRoom1.s", room1Params);
  room1 = new FxRoom1;
}

// Deletion runs in the reverse of setup's order, so room1 is destroyed while the script and
// parameters still exist.
void shutdownRoom1() {
  delete room1;
  room1 = nullptr;
  delete room1Script;
  room1Script = nullptr;
  delete room1Params;
  room1Params = nullptr;
}

// c reaches only the script update. d becomes renderRoom1's sceneCode, which is forwarded to the
// metaballs.
void drawRoom1(float a, float b, int c, int d) {
  updateRoom1(a, b, c, d);
  renderRoom1(a, b, d);
}

void updateRoom1(float a, float b, int c, int d) {
  // The script is updated first, so the camera and depth of field below read this frame's globals.
  updateEffectScript(*room1Script, a, b, c, d);
  setEffectCamera(*room1Script, room1->sceneCamera);
  setEffectDepthOfField(*room1Script, room1->sceneCamera);
}

// Dereferences room1 and room1Script without checks, so setupRoom1 must have run.
void renderRoom1(float time, float param, int sceneCode) {
  FxRoom1& fx = *room1;
  Script& script = *room1Script;
  const glm::mat4 world = room1Matrix(fx.roomOffset, false);
  const glm::mat4 mirror = room1Matrix(fx.roomOffset, true);
  const kit::CameraPersp& camera = fx.sceneCamera;
  const glm::mat4 viewProjection = camera.getProjectionMatrix() * camera.getModelViewMatrix();
  const glm::vec3 eye = camera.getEyePoint();

  // 1. The room reflected below the floor; the floor drawn next covers it.
  bindRoomShader(fx, viewProjection, mirror, eye);
  // Slot 7 is the logo mesh, so the room program draws it here, and step 8 draws it again with the
  // logo program. Slot 4 is drawn here and again by the lights program in step 4.
  for (int slot : {0, 4, 6, 7}) drawSlot(fx, slot);
  kit::gl::GlslProg::unbind();

  // 2. The floor, blended over its reflection by its Fresnel term.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  fx.floorShader.bind();
  // Unlike the room program, which gets the bare view-projection under this name, the floor
  // receives it already multiplied by the world matrix.
  fx.floorShader.uniform("WorldViewProjection", viewProjection * world);
  fx.floorShader.uniform("World", world);
  fx.floorShader.uniform("CameraPosition", eye);
  fx.floorShader.uniform("FresnelPower", scriptNumber(script, "floorFresnelPower"));
  drawSlot(fx, 2);
  kit::gl::GlslProg::unbind();
  glDisable(GL_BLEND);

  // 3. The room; the seating takes a stronger occlusion of its own.
  bindRoomShader(fx, viewProjection, world, eye);
  for (int slot : {0, 4, 6, 7}) drawSlot(fx, slot);
  // Slot 1 is drawn after the others so only it gets 2.0. Next frame, step 1's bindRoomShader sets
  // the parameter's value again.
  fx.roomShader.uniform("Occlusion", 2.0f);
  drawSlot(fx, 1);
  kit::gl::GlslProg::unbind();

  // 4. The fittings, the stage top and the spots glow by their intensities.
  fx.lightsShader.bind();
  fx.lightsShader.uniform("mvpMatrix", viewProjection);
  fx.lightsShader.uniform("mMatrix", world);
  fx.lightsShader.uniform("eyePos", eye);
  fx.lightsShader.uniform("Intensity", scriptNumber(script, "lightIntens"));
  drawSlot(fx, 3);
  drawSlot(fx, 5);
  fx.lightsShader.uniform("Intensity", scriptNumber(script, "spotLightIntens"));
  drawSlot(fx, 4);
  kit::gl::GlslProg::unbind();
  fx.aoTexture.unbind(0);
  CubeMap::unbind();

  // 5 to 7. The soft body, the metaballs and the zipper ball.
  if (scriptFlag(script, "drawInflateMesh")) renderInflate(camera);
  if (scriptFlag(script, "drawBaller")) {
    // The metaballs are only updated on frames when they are drawn.
    fx.baller.updateBaller(time, param, sceneCode);
    fx.baller.renderBaller(camera);
  }
  if (scriptFlag(script, "drawZipperBall")) {
    const glm::vec3 position = scriptFloat3(script, "zipperBallPos");
    const float radius = scriptNumber(script, "zipperBallRadius");
    const float open = scriptNumber(script, "zipperBallNt");
    renderZipperBall(position, camera, radius, time, open);
  }

  // 8. The logo, its triangles flying apart as the script's logoDestruct grows.
  if (scriptFlag(script, "drawLogo")) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const float scale = scriptNumber(script, "logoScale");
    const glm::vec3 position = scriptFloat3(script, "logoPos");
    const glm::vec3 angles = scriptFloat3(script, "logoAngles");
    // Points are turned about x, then y, then z, then scaled, then moved to logoPos. The angles go
    // straight to glm::rotate as radians.
    glm::mat4 logo = glm::translate(glm::mat4(1.0f), position);
    logo = glm::scale(logo, glm::vec3(scale));
    logo = glm::rotate(logo, angles.z, glm::vec3(0.0f, 0.0f, 1.0f));
    logo = glm::rotate(logo, angles.y, glm::vec3(0.0f, 1.0f, 0.0f));
    logo = glm::rotate(logo, angles.x, glm::vec3(1.0f, 0.0f, 0.0f));
    fx.envMap->bind();
    fx.aoTexture.bind(1);
    fx.logoShader.bind();
    fx.logoShader.uniform("ViewProjection", viewProjection);
    fx.logoShader.uniform("World", logo);
    fx.logoShader.uniform("CameraPosition", eye);
    fx.logoShader.uniform("Reflectance", scriptNumber(script, "logoReflectance"));
    fx.logoShader.uniform("Destruct", scriptNumber(script, "logoDestruct"));
    fx.logoShader.uniform("Texture", 1);
    fx.logoShader.uniform("CubeMap", 0);
    drawSlot(fx, kRoom1LogoSlot);
    // Leaves texture unit 0 active for the particle field drawn next.
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    kit::gl::GlslProg::unbind();
    CubeMap::unbind();
    glDisable(GL_BLEND);
  }

  // 9. The particle field, last.
  drawEffectParticleField(script, *fx.particleField, camera);
}
