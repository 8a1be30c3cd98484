// The objects fxDestructo's set-up makes and its frame draws with, shared by the effect's files:
// the script, the chick's meshes and programs, the shadow map, the urn and the flare field.
#pragma once

#include "kit/camera.h"
#include "kit/gl_fbo.h"
#include "kit/gl_glsl_prog.h"
#include "kit/gl_vbo_mesh.h"
#include "kit/perlin.h"
#include "kit/tri_mesh.h"

class CubeMap;
class ParamSet;
class ParticleField;
class Script;

// Chick modes, indices into the program arrays; each selects its define in destructoChick.*.
enum ChickMode { kModeFadeIn = 0, kModeCluster = 1, kModeTriangles = 2 };
// Indices into chickMeshes.
enum ChickMesh { kClusterMesh = 0, kTriangleMesh = 1 };

constexpr int kShadowMapSize = 1024;

extern ParamSet* destructoParams;
extern Script* destructoScript;
extern kit::Perlin* destructoPerlin;
extern ParticleField* flareField;
extern kit::AxisAlignedBox chickBounds;
extern kit::Sphere chickSphere;
extern kit::gl::VboMesh chickMeshes[2];
extern kit::gl::GlslProg chickShaders[3];
extern kit::gl::GlslProg chickShadowShaders[3];
extern kit::gl::Fbo* shadowMap;

extern kit::CameraPersp destructoCamera;
extern kit::CameraOrtho lightCamera;
extern kit::gl::VboMesh urnMesh;
extern kit::gl::GlslProg urnShader;
extern kit::gl::GlslProg urnShadowShader;
extern CubeMap* envCubeMap;
// The mode and mesh of the current frame, chosen from the script's mode flags.
extern int chickMode;
extern int chickMeshIndex;

// The urn, scaled and centred to the chick's radius, and its two programs (the frame's file).
void initUrn();
