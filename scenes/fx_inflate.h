// fxInflate: a soft cushion of quads whose vertices are particles joined by edge springs,
// inflated and stirred by noise in fixed steps that follow the music, drawn as flat chrome tiles
// inside fxRoom1. The application's setup and shutdown call setupInflate and shutdownInflate;
// fxRoom1 calls renderInflate while its script's "drawInflateMesh" is above 0, and every tuning
// value comes from fxRoom1's script ("inflateGravity", "inflateInflate", ...).
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/quad_mesh.h"
#include "kit/camera.h"
#include "kit/tri_mesh.h"

namespace kit {
class Perlin;
}
class ParamSet;
class Script;
namespace physkit::physics {
class Physics;
class Gravity;
}  // namespace physkit::physics

// The simulation's fixed step, and the most steps one frame makes up for.
constexpr float kInflateStepSeconds = 0.042841967f;
constexpr int kInflateMaxStepsPerFrame = 4;

extern ParamSet* inflateParams;
extern Script* inflateScript;
extern QuadMesh softBody;  // particle i belongs to vertex i
extern physkit::physics::Physics* softBodyPhysics;
extern physkit::physics::Gravity* softBodyGravity;  // owned by the world
extern std::vector<glm::vec3> restPositions;        // the free vertices' rest positions,
extern std::vector<float> restWeights;              // their blend weights
extern std::vector<std::int32_t> restIndices;       // and vertex indices, in vertex order
extern kit::TriMesh inflateRenderMesh;              // empty until the first step
extern std::int32_t stepsDone;                      // never reset: it follows seeks both ways
extern float inflateAmount, noiseAmount, meshReflectance;
extern kit::Perlin* inflatePerlin;  // 4 octaves, seed 532: the steps' and the tiles' noise

// Loads the parameter set and script (never read), builds the soft body, loads the
// "inflateMesh" shaders and the environment map. Failures reach the application's setup.
void setupInflate();
void shutdownInflate();
// Runs the steps due by the music time (at most four), then draws the tiles with `camera`.
void renderInflate(const kit::CameraPersp& camera);

// The cushion (1538 vertices, 1536 quads, 3072 edges), its particles, springs, gravity and
// floor, with the vertices facing down near the axis pinned.
void buildInflatePhysics();
// One fixed step at `time`: push along the normals and by noise, simulate, blend, rebuild tiles.
void stepInflate(float time, float preAmp, float postAmp, float noiseAmp, float noiseFreq);
// Pulls each free vertex of the drawn shape towards its rest position by its weight.
void blendToRest();
// Every quad as a tile of its own: corners offset by noise and along the vertex normals, the
// tile pushed out along its face normal.
void buildInflateMesh(float preAmp, float postAmp, float noiseAmp, float noiseFreq);
