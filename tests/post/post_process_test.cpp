// The post chain object: targets and resizing, fallbacks, random directions, output program,
// generator draws, frame state and the Lua setters. Relies on the chain fixture's context.
#include <filesystem>
#include <fstream>
#include <vector>

#include "kit/gl.h"
#include "kit/rand.h"
#include "post/post_setters.h"
#include "tests/post/post_chain_fixture.h"

namespace {

// An ASSERT in a helper returns only from the helper, so the caller's remaining checks still run
// after a missing target.
void expectSize(const kit::gl::Fbo& target, int width, int height) {
  ASSERT_TRUE(target);
  EXPECT_EQ(target.getWidth(), width);
  EXPECT_EQ(target.getHeight(), height);
}

// The GL names of all six targets, in the same order as the held array in the resize test.
std::vector<GLuint> targetIds(const PostProcess& chain) {
  return {chain.sceneTarget.getId(),      chain.compositeTarget.getId(),
          chain.glowTarget.getId(),       chain.blurTarget.getId(),
          chain.streakTargets[0].getId(), chain.streakTargets[1].getId()};
}

}  // namespace

// Target sizes come from createPostProcess's arguments alone, not from the 64 x 64 context. Full
// targets are width by width * 9/16 and quarter targets are a quarter of each, so 640 x 100 still
// gets 360 rows; 1024 gives 576 rows and 256 x 144 quarter targets.
TEST_F(PostChainTest, TargetsFollowTheWidthAt16By9WhateverTheHeight) {
  openContext(64, 64);
  struct Case {
    int width, height;
    float targetHeight;
    int fullH, quarterW, quarterH;
  };
  const Case cases[] = {
      {1280, 720, 720.0f, 720, 320, 180},
      {1024, 768, 576.0f, 576, 256, 144},
      {640, 480, 360.0f, 360, 160, 90},
      {640, 100, 360.0f, 360, 160, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    createPostProcess(c.width, c.height);
    const PostProcess& chain = *postProcess;
    EXPECT_EQ(chain.targetWidth, static_cast<float>(c.width));
    EXPECT_EQ(chain.targetHeight, c.targetHeight);
    expectSize(chain.sceneTarget, c.width, c.fullH);
    expectSize(chain.compositeTarget, c.width, c.fullH);
    expectSize(chain.glowTarget, c.quarterW, c.quarterH);
    expectSize(chain.blurTarget, c.quarterW, c.quarterH);
    expectSize(chain.streakTargets[0], c.quarterW, c.quarterH);
    expectSize(chain.streakTargets[1], c.quarterW, c.quarterH);
    // The composite samples the scene's depth; the RGBA8 composite needs none.
    EXPECT_TRUE(chain.sceneTarget.getDepthTexture());
    EXPECT_FALSE(chain.compositeTarget.getDepthTexture());
    EXPECT_EQ(chain.sceneTarget.getTexture().getInternalFormat(), GL_RGBA16F);
    EXPECT_EQ(chain.compositeTarget.getTexture().getInternalFormat(), GL_RGBA8);
    // createPostProcess sets the global postProcess, so each case frees the chain before the next
    // one is made.
    delete postProcess;
    postProcess = nullptr;
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PostChainTest, SameWidthKeepsTargetsAndANewWidthReplacesThemAll) {
  makeChain(1280, 720);
  PostProcess& chain = *postProcess;
  // Holding the old handles keeps their GL names alive, so a rebuilt target cannot reuse one.
  const kit::gl::Fbo held[] = {chain.sceneTarget, chain.compositeTarget,  chain.glowTarget,
                               chain.blurTarget,  chain.streakTargets[0], chain.streakTargets[1]};
  const std::vector<GLuint> original = targetIds(chain);

  // A new height with the same width 1280 changes nothing: every target keeps its name and
  // targetHeight stays 720. Width 960 then rebuilds all six, at 960 x 540 and at a quarter, 240 x
  // 135.
  chain.resize(1280.0f, 1024.0f);
  EXPECT_EQ(targetIds(chain), original);
  EXPECT_EQ(chain.targetHeight, 720.0f);

  chain.resize(960.0f, 720.0f);
  const std::vector<GLuint> rebuilt = targetIds(chain);
  for (std::size_t i = 0; i < rebuilt.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(rebuilt[i], held[i].getId());
  }
  expectSize(chain.sceneTarget, 960, 540);
  expectSize(chain.streakTargets[1], 240, 135);
}

// A composite source that only the listed disc sizes fail to compile, looked up before the
// repository's own.
void writeCompositeFailingFor(const std::filesystem::path& folder, const std::string& condition) {
  std::filesystem::create_directories(folder);
  // Compiles to a constant white output unless the condition holds for the defines the program is
  // built with, in which case #error stops compilation.
  std::ofstream(folder / "postDOF2.frag") << "#if " << condition << "\n#error unsupported\n#endif\n"
                                          << "void main() { gl_FragColor = vec4(1.0); }\n";
}

TEST_F(PostChainTest, CompositeFallsBackToSmallerDiscsAndFailsWithTheLastError) {
  // Opens the context directly instead of through openContext, so the per-test folder can be
  // registered ahead of the repository assets.
  ASSERT_TRUE(testsupport::makeGlContext(64, 36));
  const std::filesystem::path folder =
      std::filesystem::path(QUON_BINARY_DIR) / "post_test_fallback" /
      testing::UnitTest::GetInstance()->current_test_info()->name();
  // Clears files left by an earlier run of the same test.
  std::filesystem::remove_all(folder);
  kit::addAssetDirectory(folder);
  kit::addAssetDirectory(QUON_SOURCE_DIR "/assets");

  // Failing only for USE_32 and USE_25 still yields both composite programs, so creation went on
  // to another define.
  writeCompositeFailingFor(folder, "defined(USE_32) || defined(USE_25)");
  createPostProcess(64, 36);
  EXPECT_TRUE(postProcess->compositeShader);
  EXPECT_TRUE(postProcess->compositeDofShader);
  delete postProcess;
  postProcess = nullptr;

  // A condition of 1 fails every variant: createPostProcess throws the compile error and leaves
  // postProcess null, so TearDown has nothing to delete.
  writeCompositeFailingFor(folder, "1");
  EXPECT_THROW(createPostProcess(64, 36), kit::gl::GlslProgCompileExc);
  EXPECT_EQ(postProcess, nullptr);
  std::filesystem::remove_all(folder);
}

TEST_F(PostChainTest, RandomDirectionsComeFromTheirOwnSeededGenerator) {
  makeChain(64, 36);
  const kit::gl::Texture& texture = postProcess->randDirTexture;
  ASSERT_EQ(texture.getWidth(), 512);
  ASSERT_EQ(texture.getHeight(), 512);
  std::vector<float> texels(512 * 512 * 3);
  texture.bind(0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_FLOAT, texels.data());
  GLint minFilter = 0, wrapT = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
  texture.unbind(0);
  EXPECT_EQ(minFilter, GL_NEAREST);
  EXPECT_EQ(wrapT, GL_REPEAT);

  // Texels row by row, an angle draw and then a value draw for each.
  kit::Rand rand(9582709);
  // The first texel, its neighbour, the last of row 0, the first of row 1 and the last texel.
  const std::size_t checked[] = {0, 1, 511, 512, 512 * 512 - 1};
  std::size_t next = 0;
  for (std::size_t texel = 0; texel <= checked[4]; ++texel) {
    const float u1 = rand.nextFloat();
    const float u2 = rand.nextFloat();
    if (texel != checked[next]) continue;
    ++next;
    SCOPED_TRACE(texel);
    const float angle = static_cast<float>(u1 * 3.14159265358979323846 * 2.0);
    EXPECT_NEAR(texels[texel * 3], std::cos(angle), 1e-6f);
    EXPECT_NEAR(texels[texel * 3 + 1], std::sin(angle), 1e-6f);
    EXPECT_NEAR(texels[texel * 3 + 2], u2, 1e-6f);
  }
}

// The FXAA program exists exactly when GL_EXT_gpu_shader4 is available. outputShader picks it only
// when fxaaEnabled is set and the program is non-empty; otherwise it picks the copy program.
TEST_F(PostChainTest, OutputUsesFxaaOnlyWhenSwitchedOnAndAvailable) {
  makeChain(64, 36);
  PostProcess& chain = *postProcess;
  EXPECT_EQ(static_cast<bool>(chain.fxaaShader),
            kit::gl::isExtensionAvailable("GL_EXT_gpu_shader4"));
  EXPECT_TRUE(chain.fxaaEnabled);
  if (chain.fxaaShader) {
    EXPECT_EQ(&chain.outputShader(), &chain.fxaaShader);
  }

  chain.fxaaEnabled = false;
  EXPECT_EQ(&chain.outputShader(), &chain.copyShader);

  // A GPU without the extension: the copy, whatever the switch says.
  chain.fxaaEnabled = true;
  // An empty GlslProg tests false, so the output falls back to the copy, and a whole frame through
  // it raises no GL error.
  chain.fxaaShader = kit::gl::GlslProg();
  EXPECT_EQ(&chain.outputShader(), &chain.copyShader);
  chain.begin();
  chain.end();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A copy of the shared generator is advanced two draws before the frame. Afterwards its next draw
// matches the real one, so begin and end together use exactly two draws per frame.
TEST_F(PostChainTest, EachEndDrawsTwiceFromTheSharedGenerator) {
  makeChain(64, 36);
  for (int frame = 0; frame < 3; ++frame) {
    kit::Rand expected = kit::sharedRand();
    expected.nextUint();
    expected.nextUint();
    postProcess->begin();
    postProcess->end();
    EXPECT_EQ(kit::sharedRand().nextUint(), expected.nextUint());
  }
}

// For a 128-wide window the letterbox height is 128 * 9/16 = 72. begin binds the scene target with
// that viewport and sets a clear colour whose components add up to 4.
TEST_F(PostChainTest, FrameLeavesTheStateTheApplicationExpects) {
  makeChain(128, 96);
  // Whatever framebuffer is bound at begin() receives the picture.
  kit::gl::Fbo::Format format;
  format.depthBuffer = false;
  // begin remembers whichever framebuffer is bound, here this FBO, and end draws the picture into
  // it.
  const kit::gl::Fbo window(128, 96, format);
  window.bindFramebuffer();
  glEnable(GL_DEPTH_TEST);

  postProcess->begin();
  GLint bound = 0, viewport[4] = {};
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(static_cast<GLuint>(bound), postProcess->sceneTarget.getId());
  EXPECT_EQ(viewport[2], 128);
  EXPECT_EQ(viewport[3], 72);
  GLfloat clear[4] = {};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_EQ(clear[0] + clear[1] + clear[2] + clear[3], 4.0f);

  // end turns off the blending enabled in between. It keeps the depth test enabled before begin
  // and leaves depth writes on, program 0 and the full 128 x 96 viewport of the bound FBO.
  glEnable(GL_BLEND);
  postProcess->end();
  GLint program = -1;
  GLboolean depthWrites = GL_FALSE;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
  EXPECT_EQ(static_cast<GLuint>(bound), window.getId());
  EXPECT_EQ(viewport[0], 0);
  EXPECT_EQ(viewport[1], 0);
  EXPECT_EQ(viewport[2], 128);
  EXPECT_EQ(viewport[3], 96);
  EXPECT_EQ(program, 0);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(depthWrites);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // Unbinding lets the next test start from the default framebuffer.
  kit::gl::Fbo::unbindFramebuffer();
}

// With the global postProcess null, each setter returns without creating a chain.
TEST(PostSettersTest, WithoutAChainEverySetterDoesNothing) {
  // No chain and not even a GL context: none of them may reach GL.
  ASSERT_EQ(postProcess, nullptr);
  postBegin();
  postEnd();
  postDOF(1);
  postVignette(0.5f);
  postColor(1.0f, 0.0f, 0.0f);
  postFlares(1.0f, 2.0f, 3.0f);
  EXPECT_EQ(postProcess, nullptr);
}

namespace {

// Every setting a setter may touch, to compare a whole chain's settings at once.
struct Settings {
  bool fxaaEnabled, dofEnabled;
  float brightOffset, brightThreshold, glowScale, vignette, focalDepth, focalRange;
  glm::vec3 colorOverlay;
  glm::vec2 zRange;
  // Floats are compared exactly, since a setter stores the value it is given.
  bool operator==(const Settings& o) const {
    return fxaaEnabled == o.fxaaEnabled && dofEnabled == o.dofEnabled &&
           brightOffset == o.brightOffset && brightThreshold == o.brightThreshold &&
           glowScale == o.glowScale && vignette == o.vignette && focalDepth == o.focalDepth &&
           focalRange == o.focalRange && colorOverlay == o.colorOverlay && zRange == o.zRange;
  }
};

Settings settingsOf(const PostProcess& c) {
  return {c.fxaaEnabled, c.dofEnabled, c.brightOffset, c.brightThreshold, c.glowScale,
          c.vignette,    c.focalDepth, c.focalRange,   c.colorOverlay,    c.zRange};
}

}  // namespace

// Each case copies the current settings, applies its expected change to the copy, calls the setter
// and compares the whole set, so any extra change fails. postDOF only switches dofEnabled, on for
// 2 and 256 and off for 0. postFlares sets brightOffset, brightThreshold and glowScale in argument
// order.
TEST_F(PostChainTest, EachSetterChangesExactlyItsOwnSettings) {
  makeChain(64, 36);
  struct Case {
    const char* call;
    void (*apply)();
    void (*expect)(Settings&);
  };
  const Case cases[] = {
      {"postDOF(2)", [] { postDOF(2); }, [](Settings& s) { s.dofEnabled = true; }},
      {"postDOF(0)", [] { postDOF(0); }, [](Settings& s) { s.dofEnabled = false; }},
      {"postDOF(256)", [] { postDOF(256); }, [](Settings& s) { s.dofEnabled = true; }},
      {"postVignette(0.25)", [] { postVignette(0.25f); }, [](Settings& s) { s.vignette = 0.25f; }},
      {"postColor(1, 0, 0)", [] { postColor(1, 0, 0); },
       [](Settings& s) { s.colorOverlay = glm::vec3(1, 0, 0); }},
      {"postFlares(10, 0.5, 2)", [] { postFlares(10.0f, 0.5f, 2.0f); },
       [](Settings& s) {
         s.brightOffset = 10.0f;
         s.brightThreshold = 0.5f;
         s.glowScale = 2.0f;
       }},
  };
  // In this order every case changes something from the defaults or the case before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    Settings expected = settingsOf(*postProcess);
    c.expect(expected);
    c.apply();
    EXPECT_TRUE(settingsOf(*postProcess) == expected);
  }
}
