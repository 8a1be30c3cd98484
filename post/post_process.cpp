// The post chain object: construction of its programs and random-direction texture, its
// render targets and their rebuilding on resize. Relies on loadShader and the kit's GL handles.
#include "post/post_process.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "kit/rand.h"
#include "resources/mesh_loader.h"

PostProcess* postProcess = nullptr;

namespace {

constexpr int kRandDirSize = 512;
constexpr std::uint32_t kRandDirSeed = 9582709;

// The composite's disc sizes, largest first: a GPU that cannot compile one gets the next.
const char* const kCompositeDefines[] = {"#define USE_32\n", "#define USE_25\n", "#define USE_8\n"};

void buildCompositePair(PostProcess& chain) {
  const int count = static_cast<int>(std::size(kCompositeDefines));
  for (int i = 0; i < count; ++i) {
    const std::string define = kCompositeDefines[i];
    try {
      chain.compositeDofShader =
          loadShader("postDOF.vert", "postDOF2.frag", define + "\n#define ENABLE_DOF\n");
      chain.compositeShader = loadShader("postDOF.vert", "postDOF2.frag", define);
      return;
    } catch (const kit::gl::GlslProgCompileExc&) {
      if (i == count - 1) throw;
    }
  }
}

// Per texel (cos a, sin a, u) for a random angle a and a random u, from a fixed seed so that
// the depth-of-field noise is the same on every run.
kit::gl::Texture makeRandDirTexture() {
  kit::Rand rand(kRandDirSeed);
  std::vector<float> texels(kRandDirSize * kRandDirSize * 3);
  for (std::size_t i = 0; i < texels.size(); i += 3) {
    const float u1 = rand.nextFloat();
    const float angle = static_cast<float>(static_cast<double>(u1) * 3.14159265358979323846 * 2.0);
    texels[i] = std::cos(angle);
    texels[i + 1] = std::sin(angle);
    texels[i + 2] = rand.nextFloat();
  }
  kit::gl::Texture::Format format;
  format.minFilter = GL_NEAREST;
  format.magFilter = GL_NEAREST;
  format.wrapS = GL_REPEAT;
  format.wrapT = GL_REPEAT;
  return kit::gl::Texture(kRandDirSize, kRandDirSize, GL_RGB, GL_FLOAT, texels.data(), format);
}

kit::gl::Fbo::Format hdrFormat() {
  kit::gl::Fbo::Format format;
  format.colorInternalFormat = GL_RGBA16F;
  format.depthBuffer = true;
  format.depthTexture = true;
  format.depthInternalFormat = GL_DEPTH_COMPONENT24;
  return format;
}

}  // namespace

PostProcess::PostProcess() {
  blurShader = loadShader("postBlur21.vert", "postBlur21.frag");
  copyShader = loadShader("postCopy.vert", "postCopy.frag");
  downsampleShader = loadShader("postDownsample.vert", "postDownsample.frag");
  starShader = loadShader("postStar.vert", "postStar.frag");
  buildCompositePair(*this);
  if (kit::gl::isExtensionAvailable("GL_EXT_gpu_shader4"))
    fxaaShader = loadShader("fxaa.vert", "fxaa.frag");
  randDirTexture = makeRandDirTexture();
}

// Every program, texture and target is a handle that lets go of its GL object here.
PostProcess::~PostProcess() = default;

void PostProcess::resize(float width, float /*height*/) {
  const float height = width * 0.0625f * 9.0f;
  if (sceneTarget && width == targetWidth && height == targetHeight) return;
  targetWidth = width;
  targetHeight = height;
  // A framebuffer needs at least one pixel: a window narrower than four pixels (minimised, say)
  // gets one-pixel quarter targets instead of failing.
  const int w = std::max(1, static_cast<int>(width));
  const int h = std::max(1, static_cast<int>(height));
  const int quarterW = std::max(1, w / 4);
  const int quarterH = std::max(1, h / 4);

  // Old targets go first, so that two sets never hold video memory at once.
  sceneTarget = kit::gl::Fbo();
  sceneTarget = kit::gl::Fbo(w, h, hdrFormat());

  kit::gl::Fbo::Format rgba8;
  rgba8.colorInternalFormat = GL_RGBA8;
  rgba8.depthBuffer = false;
  compositeTarget = kit::gl::Fbo();
  compositeTarget = kit::gl::Fbo(w, h, rgba8);

  glowTarget = blurTarget = streakTargets[0] = streakTargets[1] = kit::gl::Fbo();
  const kit::gl::Fbo::Format quarter = hdrFormat();
  glowTarget = kit::gl::Fbo(quarterW, quarterH, quarter);
  blurTarget = kit::gl::Fbo(quarterW, quarterH, quarter);
  streakTargets[0] = kit::gl::Fbo(quarterW, quarterH, quarter);
  streakTargets[1] = kit::gl::Fbo(quarterW, quarterH, quarter);
}

const kit::gl::GlslProg& PostProcess::outputShader() const {
  return fxaaEnabled && fxaaShader ? fxaaShader : copyShader;
}

void createPostProcess(int width, int height) {
  postProcess = new PostProcess();
  postProcess->resize(static_cast<float>(width), static_cast<float>(height));
}
