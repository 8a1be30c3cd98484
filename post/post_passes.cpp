// The post chain's frame: begin() redirects the scene, end() runs bright pass, blur, streaks,
// composite and output. Relies on the chain's targets and programs, its kernels, sharedRand().
#include "kit/gl_drawable.h"
#include "kit/rand.h"
#include "post/full_screen_quad.h"
#include "post/letterbox.h"
#include "post/post_kernels.h"
#include "post/post_process.h"

namespace {

// The quad covers the viewport, so matching it to the target's size makes each pass fill the whole
// target.
void bindTarget(const kit::gl::Fbo& target) {
  target.bindFramebuffer();
  glViewport(0, 0, target.getWidth(), target.getHeight());
}

glm::vec2 texelSize(const kit::gl::Fbo& target) {
  return glm::vec2(1.0f / static_cast<float>(target.getWidth()),
                   1.0f / static_cast<float>(target.getHeight()));
}

// Scene colour to quarter size, keeping only what is brighter than the threshold.
void brightPass(const PostProcess& chain) {
  bindTarget(chain.glowTarget);
  chain.sceneTarget.bindTexture(0);
  const kit::gl::GlslProg& program = chain.downsampleShader;
  program.bind();
  program.uniform("BrightThreshold", chain.brightThreshold);
  program.uniform("BrightOffset", chain.brightOffset);
  // Texel size of the full-size source, not of the quarter-size destination.
  program.uniform("invDims", texelSize(chain.sceneTarget));
  drawFullScreenQuad(program);
  kit::gl::GlslProg::unbind();
  chain.sceneTarget.getTexture().unbind(0);
  kit::gl::Fbo::unbindFramebuffer();
}

// Blurs the bright image from the glow target into the blur target with a kernel rebuilt from the
// blur target's size each frame.
void blurPass(const PostProcess& chain) {
  const kit::gl::Fbo& target = chain.blurTarget;
  bindTarget(target);
  glm::vec2 offsets[kBlurKernelSize];
  glm::vec4 weights[kBlurKernelSize];
  buildBlurKernel(static_cast<unsigned>(target.getWidth()),
                  static_cast<unsigned>(target.getHeight()), offsets, weights);
  chain.glowTarget.bindTexture(0);
  const kit::gl::GlslProg& program = chain.blurShader;
  program.bind();
  program.uniform("Amplify", glm::vec4(1.0f));
  // One glow texel along x.
  program.uniform("sampleOffset",
                  glm::vec2(1.0f / static_cast<float>(chain.glowTarget.getWidth()), 0.0f));
  // All 16 entries go up, the three zeroed ones included.
  program.uniform("sampleOffsets", offsets, kBlurKernelSize);
  program.uniform("sampleWeights", weights, kBlurKernelSize);
  drawFullScreenQuad(program);
  kit::gl::GlslProg::unbind();
  chain.glowTarget.getTexture().unbind(0);
  kit::gl::Fbo::unbindFramebuffer();
}

// Two lines of three passes each, one reaching right and one left, ping-ponging through the
// streak targets; the last pass of each line is added onto the bright image.
void streakPasses(const PostProcess& chain) {
  const int glowWidth = chain.glowTarget.getWidth();
  const int glowHeight = chain.glowTarget.getHeight();
  const kit::gl::GlslProg& program = chain.starShader;
  for (int line = 0; line < kStreakLines; ++line) {
    StreakPass passes[kStreakPasses];
    buildStreakLine(line, glowWidth, glowHeight, passes);
    // Both lines start from the unchanged blurred image: pass 0 writes streakTargets[0], pass 1
    // streakTargets[1], pass 2 the glow target.
    const kit::gl::Fbo* source = &chain.blurTarget;
    for (int p = 0; p < kStreakPasses; ++p) {
      const bool last = p == kStreakPasses - 1;
      const kit::gl::Fbo* destination = last ? &chain.glowTarget : &chain.streakTargets[p];
      if (last) {
        // Only the last pass blends, adding source-alpha-weighted colour onto the bright image
        // already in the glow target.
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      } else {
        // The intermediate passes overwrite their targets.
        glDisable(GL_BLEND);
      }
      bindTarget(*destination);
      source->bindTexture(0);
      program.bind();
      program.uniform("sampleOffsets", passes[p].offsets, kStreakTaps);
      program.uniform("sampleWeights", passes[p].weights, kStreakTaps);
      program.uniform("outputScale", passes[p].outputScale);
      drawFullScreenQuad(program);
      kit::gl::GlslProg::unbind();
      source->getTexture().unbind(0);
      kit::gl::Fbo::unbindFramebuffer();
      source = destination;
    }
    // Switched off so the next line's first two passes overwrite rather than blend.
    glDisable(GL_BLEND);
  }
}

// Combines scene colour, scene depth, the glow image and the random directions into the full-size
// composite target.
void compositePass(const PostProcess& chain) {
  bindTarget(chain.compositeTarget);
  chain.sceneTarget.bindTexture(0);
  chain.sceneTarget.bindDepthTexture(1);
  chain.glowTarget.bindTexture(2);
  chain.randDirTexture.bind(3);
  // dofEnabled picks between the pair built with and without the depth-of-field define.
  const kit::gl::GlslProg& program =
      chain.dofEnabled ? chain.compositeDofShader : chain.compositeShader;
  program.bind();
  // Two draws of the shared generator per frame shift the random directions around.
  const float u1 = kit::sharedRand().nextFloat();
  const float u2 = kit::sharedRand().nextFloat();
  const float randDirWidth = static_cast<float>(chain.randDirTexture.getWidth());
  const float randDirHeight = static_cast<float>(chain.randDirTexture.getHeight());
  program.uniform("FrameBuffer", 0);
  program.uniform("DepthBuffer", 1);
  program.uniform("GlowTexture", 2);
  program.uniform("RandDirTexture", 3);
  // The first two values are the target size in random-texture texels, e.g. 1280 x 720 over 512
  // gives 2.5 and 1.40625; the last two carry this frame's draws, u2 before u1.
  program.uniform("RandDirMad", glm::vec4(chain.targetWidth / randDirWidth,
                                          chain.targetHeight / randDirHeight, u2, u1));
  program.uniform("TexelSize", texelSize(chain.sceneTarget));
  program.uniform("ZRange", chain.zRange);
  program.uniform("focalDepth", chain.focalDepth);
  program.uniform("focalRange", chain.focalRange);
  program.uniform("GlowScale", chain.glowScale);
  program.uniform("ColorOverlay", chain.colorOverlay);
  program.uniform("Vignette", chain.vignette);
  drawFullScreenQuad(program);
  // Units are unbound in reverse order of binding.
  chain.randDirTexture.unbind(3);
  kit::gl::GlslProg::unbind();
  chain.glowTarget.getTexture().unbind(2);
  chain.sceneTarget.getDepthTexture().unbind(1);
  chain.sceneTarget.getTexture().unbind(0);
  kit::gl::Fbo::unbindFramebuffer();
}

// Into the window's 16:9 letterbox; outside it the window keeps what it held.
void outputPass(const PostProcess& chain, glm::ivec2 window) {
  // Restores whatever framebuffer was bound when begin() ran, which need not be the default one.
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(chain.savedFramebuffer));
  const glm::ivec4 viewport = letterboxViewport(window.x, window.y);
  glViewport(viewport.x, viewport.y, viewport.z, viewport.w);
  const kit::gl::GlslProg& program = chain.outputShader();
  program.bind();
  // outputShader returns a reference to a member, so comparing addresses tells whether the FXAA
  // program was chosen.
  if (&program == &chain.fxaaShader)
    program.uniform("TexelSize", texelSize(chain.sceneTarget));
  else
    program.uniform("Modulate", glm::vec4(1.0f));
  chain.compositeTarget.bindTexture(0);
  drawFullScreenQuad(program);
  chain.compositeTarget.getTexture().unbind(0);
  kit::gl::GlslProg::unbind();
}

}  // namespace

void PostProcess::begin() {
  // Remembered so that outputPass draws into the framebuffer the caller had bound.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &savedFramebuffer);
  bindTarget(sceneTarget);
  glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Depth testing, depth writes and blending are off for the full-screen passes; the passes run in
// this order because each reads what the previous wrote into the glow, blur and composite targets.
void PostProcess::end() {
  kit::gl::Fbo::unbindFramebuffer();
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);

  brightPass(*this);
  blurPass(*this);
  streakPasses(*this);
  compositePass(*this);
  const glm::ivec2 window = kit::gl::drawableSize();
  outputPass(*this, window);

  // Leaves the whole window as viewport with depth testing and writes back on; blending stays
  // disabled.
  glViewport(0, 0, window.x, window.y);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
}
