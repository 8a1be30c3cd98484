// fxRoom1: a hall whose floor mirrors it, with its lights, a logo, the metaballs, fxInflate's
// soft body, the zipper ball and a particle field. The application's setup and shutdown call
// setupRoom1 and shutdownRoom1; the timeline script draws it through the global "drawRoom1".
//
// The metaballs (scenes/baller.h) and fxInflate read their globals from room1Script, and the
// metaballs their parameters from room1Params, so both pointers are set before room1 is built.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "kit/camera.h"
#include "kit/gl_glsl_prog.h"
#include "kit/gl_texture.h"
#include "kit/gl_vbo_mesh.h"
#include "kit/rand.h"
#include "kit/tri_mesh.h"
#include "scenes/baller.h"

class CubeMap;
class ParamSet;
class ParticleField;
class Script;

void setupRoom1();
void shutdownRoom1();
// The timeline's Lua global "drawRoom1": two numbers and two integers, d the scene code.
void drawRoom1(float a, float b, int c, int d);

// The script's update, then the camera and the depth of field from its globals.
void updateRoom1(float a, float b, int c, int d);
// The frame: mirrored room, floor, room, lights, then what the script's flags ask for.
void renderRoom1(float time, float param, int sceneCode);

// Mesh slots; the logo is built by buildLogoMesh, the others are loaded.
constexpr int kRoom1MeshCount = 8;
constexpr int kRoom1LogoSlot = 7;
extern const char* const room1MeshNames[kRoom1MeshCount];

struct FxRoom1 {
  FxRoom1();
  ~FxRoom1();
  FxRoom1(const FxRoom1&) = delete;
  FxRoom1& operator=(const FxRoom1&) = delete;
  void buildLogoMesh();

  Baller baller;
  kit::CameraPersp sceneCamera;
  std::unique_ptr<ParticleField> particleField;
  glm::vec3 roomOffset{0.0f, -510.0f, 0.0f};
  CubeMap* envMap = nullptr;
  kit::gl::VboMesh meshes[kRoom1MeshCount];
  kit::gl::GlslProg floorShader;
  kit::gl::GlslProg lightsShader;
  kit::gl::GlslProg roomShader;
  kit::gl::Texture aoTexture;
  kit::gl::GlslProg logoShader;
};

extern ParamSet* room1Params;
extern Script* room1Script;
extern FxRoom1* room1;

// The logo unrolled into a triangle soup: corner k holds the position and normal of the vertex
// that index k names, and its triangle's centroid, unit face normal and random pair. Two draws
// of `rand` per triangle, in triangle order, the first becoming the pair's second component.
// Trailing corners that make no whole triangle are dropped.
struct LogoCorners {
  std::vector<glm::vec3> positions, normals, centroids, faceNormals;
  std::vector<glm::vec2> pairs;
  std::vector<std::uint32_t> indices;
};
LogoCorners unrollLogoMesh(const kit::TriMesh& mesh, kit::Rand& rand);

// The room's matrix, or with `mirrored` its reflection in the plane y = offset.y / 2: half size,
// moved by the offset (its y negated for the mirror), turned half a turn about y.
glm::mat4 room1Matrix(const glm::vec3& offset, bool mirrored);

// Called before every mesh draw of renderRoom1 with its slot (null: nobody watches). Tests use
// it to see which meshes each step draws, and with which program and uniforms.
extern void (*room1DrawObserver)(int slot);
