// The zipper ball's release for tests that set it up: what the application's shutdown lets go of,
// since the effect has no release of its own.
#pragma once

#include "kit/gl_glsl_prog.h"
#include "kit/gl_vbo_mesh.h"
#include "resources/params.h"
#include "scenes/fx_zipper_ball.h"
#include "script/script.h"

inline void releaseZipperBall() {
  delete zipperScript;
  zipperScript = nullptr;
  delete zipperParams;
  zipperParams = nullptr;
  zipperShader = kit::gl::GlslProg();
  bladeMesh = kit::gl::VboMesh();
}
