// fxRoom2: the second room with its spectrum bars and snake, lit from above through a light image
// that the bars and the snake darken. The application's setup and shutdown call these; the
// timeline script draws it by callback.
#pragma once

#include "kit/camera.h"
#include "kit/gl_fbo.h"
#include "kit/gl_glsl_prog.h"
#include "kit/gl_texture.h"
#include "kit/gl_vbo_mesh.h"
#include "scenes/waveform.h"

class CubeMap;
class ParamSet;
class Script;

constexpr int kRoom2MeshCount = 5;
constexpr int kRoom2ShadowSize = 1024;
// Mesh slots: ceiling, left speaker, right speaker, the triangle sculpture, walls.
extern const char* const room2MeshNames[kRoom2MeshCount];

struct FxRoom2 {
  kit::CameraPersp sceneCamera;
  bool showSnake = false;
  bool showWaveform = false;
  kit::CameraOrtho lightCamera;
  Waveform waveform;
  float brightness = 1.0f;
  float contrast = 1.0f;
  float saturation = 1.0f;
  float occlusion = 0.0f;
  CubeMap* envMap = nullptr;
  kit::gl::VboMesh meshes[kRoom2MeshCount];
  kit::gl::GlslProg speakerShader;
  kit::gl::GlslProg roomShader;
  kit::gl::Fbo shadowTarget;
  kit::gl::VboMesh snakeMesh;
  kit::gl::GlslProg snakeShader;
  kit::gl::GlslProg snakeShadowShader;
  kit::gl::Texture aoTexture;

  // The snake with the colour program, or dark into the light image with its shadow variant.
  void renderSnake(const kit::Camera& camera, bool shadowPass);
};

// The snake's wave vectors for a seed: a fresh generator seeded with the seed truncated to an
// integer gives twelve draws, four per vector, the first of each going to w.
struct SnakeWaves {
  glm::vec4 amp, freq, phase;
};
SnakeWaves snakeWaves(float seed, float amp, float freq);

// Null before set-up and after release.
extern ParamSet* room2Params;
extern Script* room2Script;
extern FxRoom2* room2;

void setupRoom2();
// Everything the scene object draws with, into room2; called by setupRoom2.
void loadRoom2();
void shutdownRoom2();
// The timeline's Lua global "drawRoom2": all four go to the script's update.
void drawRoom2(float a, float b, int c, int d);
// One frame: script, camera, bars, light pass, room, snake, bars.
void renderRoom2(float a, float b, int c, int d);
