// The post chain: the settings, render targets and programs that turn each frame's scene image
// into the window's picture. Relies on the kit's GL handles and on loadShader for its programs.
#pragma once

#include <glm/glm.hpp>

#include "kit/gl.h"
#include "kit/gl_fbo.h"
#include "kit/gl_glsl_prog.h"
#include "kit/gl_texture.h"

// One chain exists from the application's setup to its shutdown, reached through postProcess
// (null before and after, so every user tests it first). Scenes write zRange, focalDepth and
// focalRange each frame and read targetWidth / targetHeight for their camera aspect; the
// application reads sceneTarget's size for its viewport. The Lua setters change the rest.
//
//   createPostProcess(1280, 720);        // window size; the height follows the width (16:9)
//   postProcess->fxaaEnabled = antialias;
//   postProcess->begin(); ...draw the scene... postProcess->end();
//   postProcess->resize(newWidth, newHeight);
//   delete postProcess; postProcess = nullptr;
class PostProcess {
 public:
  // Compiles the programs and builds the random-direction texture; no render targets until the
  // first resize. kit::gl::GlslProgCompileExc or kit::AssetLoadExc when a program fails.
  PostProcess();
  ~PostProcess();
  PostProcess(const PostProcess&) = delete;
  PostProcess& operator=(const PostProcess&) = delete;

  // Rebuilds every target for this width; the height is always width x 9/16, so `height` is
  // not used. The same width again changes nothing.
  void resize(float width, float height);
  // Redirects drawing into sceneTarget, cleared to white.
  void begin();
  // Runs every pass and draws the picture into the framebuffer that begin() found bound.
  void end();
  // The output pass's program: FXAA when it is switched on and exists, else the plain copy.
  const kit::gl::GlslProg& outputShader() const;

  bool fxaaEnabled = true;
  float brightOffset = 150.0f;
  float brightThreshold = 0.95f;
  bool dofEnabled = false;
  float glowScale = 0.85f;
  float vignette = 1.0f;
  glm::vec3 colorOverlay{130.0f / 255.0f, 138.0f / 255.0f, 148.0f / 255.0f};
  float focalDepth = 65.0f;
  float focalRange = 20.0f;
  glm::vec2 zRange{1.0f, 5000.0f};  // the scene camera's near and far planes
  GLint savedFramebuffer = 0;
  float targetWidth = 0.0f;
  float targetHeight = 0.0f;

  kit::gl::Fbo sceneTarget;      // full size, RGBA16F with a sampled depth texture
  kit::gl::Fbo glowTarget;       // quarter size: bright pass, then the streaks added on
  kit::gl::Fbo blurTarget;       // quarter size: the blurred glow
  kit::gl::Fbo compositeTarget;  // full size, RGBA8: the picture before the output pass
  kit::gl::Fbo streakTargets[2];

  kit::gl::GlslProg blurShader;
  kit::gl::GlslProg compositeShader;
  kit::gl::GlslProg copyShader;
  kit::gl::GlslProg compositeDofShader;
  kit::gl::GlslProg downsampleShader;
  kit::gl::GlslProg starShader;
  kit::gl::Texture randDirTexture;
  kit::gl::GlslProg fxaaShader;  // empty without GL_EXT_gpu_shader4
};

extern PostProcess* postProcess;

// Makes the chain, stores it in postProcess and sizes it for the window.
void createPostProcess(int width, int height);
