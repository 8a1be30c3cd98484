// fxZipperBall: a ball of thin environment-mapped blades in concentric shells, opening like a
// zipper, drawn by fxRoom1 and fxDestructo. Both draw it, so neither releases it: the
// application's shutdown calls releaseZipperBall last of all.
#pragma once

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>

#include "kit/camera.h"
#include "kit/gl_glsl_prog.h"
#include "kit/gl_vbo_mesh.h"

class ParamSet;
class Script;

extern ParamSet* zipperParams;
extern Script* zipperScript;
// The one blade that every draw of the ball repeats; the vertex shader places and bends it.
extern kit::gl::VboMesh bladeMesh;
// "zipperBall.vert" and "zipperBall.frag", loaded by the set-up.
extern kit::gl::GlslProg zipperShader;

// Loads "fxZipperBall.params", "fxZipperBall.s", the "zipperBall" shaders and the environment map,
// then builds the blade. Failures reach the application's setup.
void setupZipperBall();
void buildZipperBallMesh();
// Deletes the script and parameter set and lets go of the program and the blade; harmless when
// the ball was never set up.
void releaseZipperBall();

// Draws the ball centred at `position` with the caller's blending, depth and culling state.
// `open` runs from 0 (a closed shell) to 1 (every blade peeled back).
void renderZipperBall(const glm::vec3& position, const kit::Camera& camera, float radius,
                      float time, float open);

// The uniforms of one blade draw.
struct ZipperBlade {
  glm::vec4 blade;  // i, B, i / B, 1 / B
  glm::vec3 shell;  // s, S, s / S
  glm::vec3 tops;   // the random values of blades i - 1, i and i + 1 of the shell, wrapping
};

// The ball's layout: for each of `shells` shells, onShell with its "Radius" (radius shrinking by
// `thickness` per shell, thickness), then onBlade for each of its `blades` blades. The random
// tops repeat on every call, so the shadow and main passes of a frame agree. Counts beyond what
// a frame can draw (64 blades, 8 shells) are taken at that bound; negative ones draw nothing.
// The thickness is taken within 0 and radius / shells, so the shells stay inside the ball.
void forEachZipperBlade(float radius, float thickness, int blades, int shells,
                        const std::function<void(const glm::vec2& radius)>& onShell,
                        const std::function<void(const ZipperBlade& blade)>& onBlade);
