// The metaball field of fxRoom1: each frame a voxel grid from one of its two scripts, or its own
// grid of orbiting balls, meshed and drawn smooth ("inflateMesh") or as boxes ("boxels").
// Relies on fxRoom1's script and parameters for its globals; constructed inside fxRoom1's object.
//
//   Baller baller;                            // after room1Params and room1Script exist
//   baller.updateBaller(time, param, code);   // 'bars', 'zbll', 'bspl', 'bswr'; others keep
//   baller.renderBaller(camera);              // the last mesh
#pragma once

#include <glm/vec3.hpp>

#include "kit/camera.h"
#include "kit/gl_glsl_prog.h"
#include "kit/rand.h"
#include "kit/tri_mesh.h"

class CubeMap;
class Script;
struct VoxelGrid;

class Baller {
 public:
  Baller();
  ~Baller();
  Baller(const Baller&) = delete;
  Baller& operator=(const Baller&) = delete;

  // Rebuilds the mesh for the scene code; the step handed to the scripts is four times the frame
  // interval, at most 1/30 s and never negative.
  void updateBaller(float time, float param, int sceneCode);
  // A point within the unit ball on ball i's own orbit at time t.
  glm::vec3 ballOrbitPosition(int i, float t);
  // The eight orbiting balls at time t and the flat puddle under them, added to the grid.
  void addSwarm(VoxelGrid& grid, float time);
  void renderBaller(const kit::Camera& camera);

  CubeMap* envMap = nullptr;
  float lastTime = 0.0f;
  kit::Rand orbitRandom;
  kit::gl::GlslProg inflateShader;
  kit::gl::GlslProg boxelsShader;
  bool smoothMode = true;
  kit::TriMesh ballMesh;
  VoxelGrid* ownGrid = nullptr;
  glm::vec3 gridDims{0.0f};
  Script* ariseScript = nullptr;
  Script* splashScript = nullptr;
};
