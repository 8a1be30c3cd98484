// fxSplotches: the zoom's levels, slots, fades, texture choice and crowding over the scene's
// progress, rendered frames of the effect with scripts and parameters of the tests' own, and the
// shipped zoom after fxRoom1 leaving the post chain's depth of field alone. Relies on a scratch
// asset folder in front of the repository's assets (images, shaders, fxRoom1 and the post chain).
#include "scenes/fx_splotches.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include "kit/asset_folders.h"
#include "kit/console.h"
#include "kit/gl.h"
#include "post/post_process.h"
#include "post/post_setters.h"
#include "resources/cube_map.h"
#include "scenes/effect_protocol.h"
#include "scenes/fx_room1.h"
#include "scenes/splotch_zoom.h"
#include "tests/support/gl_context.h"
#include "tests/support/temp_dir.h"

namespace {

SplotchLook look(int count, float scatter = 2.0f, float variance = 0.0f) {
  SplotchLook l;
  l.count = count;
  l.scatter = scatter;
  l.size = 1.0f;
  l.variance = variance;
  return l;
}

TEST(SplotchZoomTest, LevelsFollowTheProgress) {
  struct Case {
    float b;
    int levels, level;
    int slot;
    float fade, alpha;
  };
  const Case cases[] = {
      {0.0f, 5, 0, 3, 0.0f, 0.0f},   // the start: nothing shows yet
      {0.5f, 3, 0, 15, 0.0f, 1.0f},  // halfway, on a whole p: the largest level is still faded out
      {0.5f, 3, 1, 14, 1.0f, 1.0f},
      {0.5f, 3, 2, 13, 1.0f, 1.0f},   // ...and the smallest fully in
      {0.025f, 4, 0, 3, 0.6f, 0.5f},  // p = 0.6 while the scene fades in
      {0.025f, 4, 3, 0, 0.4f, 0.5f},
      {0.025f, 1, 0, 3, 0.6f, 0.5f},  // a single level fades in and never out
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "b " << c.b << " level " << c.level);
    const SplotchFrame frame = splotchFrame(c.b);
    const SplotchLevel level = splotchLevel(frame, c.level, c.levels, look(10), 5);
    EXPECT_EQ(level.slot, c.slot);
    EXPECT_EQ(level.seed, std::uint32_t(c.slot * 31 + 5));
    EXPECT_NEAR(level.fade, c.fade, 1e-5f);
    EXPECT_NEAR(frame.alpha, c.alpha, 1e-5f);
    EXPECT_NEAR(level.bias, std::fabs(float(c.slot) - (frame.p + 1.0f)) * 1.25f, 1e-5f);
  }
}

TEST(SplotchZoomTest, TextureFollowsTheSlotAndStopsAtTheLast) {
  EXPECT_EQ(splotchTextureName(0), "splotch01_roots.jpg");
  EXPECT_EQ(splotchTextureName(7), "splotch04_fish.jpg");
  EXPECT_EQ(splotchTextureName(23), "splotch04_galaxy.jpg");
  struct Case {
    float b;
    float base;
    int texture;
  };
  // Slot 3 at the start; slot 27 at the end, past the last image.
  for (const Case& c : {Case{0.0f, 3.1304348f, 3}, Case{1.0f, 28.173913f, 23}}) {
    const SplotchFrame frame = splotchFrame(c.b);
    const SplotchLevel level = splotchLevel(frame, 0, 3, look(4), 0);
    EXPECT_NEAR(level.base, c.base, 1e-4f);
    kit::Rand rng(level.seed);
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(nextSplotchSprite(rng, frame, level, look(4)).texture, c.texture);
  }
  // With variance the index spreads around the base but stays within the 24 images.
  const SplotchFrame frame = splotchFrame(0.0f);
  const SplotchLevel level = splotchLevel(frame, 2, 3, look(200, 2.0f, 6.0f), 0);
  kit::Rand rng(level.seed);
  int lowest = 99, highest = -1;
  for (int k = 0; k < 200; ++k) {
    const int t = nextSplotchSprite(rng, frame, level, look(200, 2.0f, 6.0f)).texture;
    lowest = std::min(lowest, t), highest = std::max(highest, t);
  }
  EXPECT_EQ(lowest, 0);
  EXPECT_GT(highest, 3);
  EXPECT_LT(highest, 8);
}

TEST(SplotchZoomTest, TheLastTenthCrowdsTheLevels) {
  struct Case {
    float b;
    int sprites;
    float spread;
  };
  for (const Case& c : {Case{0.85f, 10, 2.0f}, Case{0.95f, 15, 1.5f}, Case{1.0f, 20, 1.0f}}) {
    SCOPED_TRACE(c.b);
    const SplotchLevel level = splotchLevel(splotchFrame(c.b), 1, 3, look(10), 0);
    EXPECT_EQ(level.sprites, c.sprites);
    EXPECT_NEAR(level.spread, c.spread, 1e-5f);
  }
  EXPECT_EQ(splotchLevel(splotchFrame(1.0f), 1, 3, look(0), 0).sprites, 0);
}

TEST(SplotchZoomTest, NumbersBeyondTheirRangeStayDefinedAndCountsBounded) {
  const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
  struct LevelsCase {
    float levels;
    int count;
  };
  for (const LevelsCase& c : {LevelsCase{4.9f, 4}, LevelsCase{-3.0f, 0}, LevelsCase{nan, 0},
                              LevelsCase{1e10f, kMaxSplotchLevels}, LevelsCase{inf, 16}})
    EXPECT_EQ(splotchLevelCount(c.levels), c.count) << c.levels;

  struct SpritesCase {
    float b;
    int count, sprites;
  };
  for (const SpritesCase& c : {SpritesCase{0.5f, INT_MAX, 40}, SpritesCase{1.0f, INT_MAX, 80},
                               SpritesCase{1e10f, 1 << 30, 80}, SpritesCase{1.0f, INT_MIN, 0}}) {
    const SplotchFrame frame = splotchFrame(c.b);
    const SplotchLevel level = splotchLevel(frame, 1, 3, look(c.count), INT_MAX);
    EXPECT_EQ(level.sprites, c.sprites) << c.b << " " << c.count;
    EXPECT_EQ(level.seed, std::uint32_t(level.slot) * 31u + std::uint32_t(INT_MAX));
  }
  // Sprites are blended, so their size is work too: a huge one is taken at the largest size.
  for (float size : {1e30f, -1e30f, inf}) {
    SplotchLook huge = look(8);
    huge.size = size;
    kit::Rand rng(1);
    EXPECT_LE(std::fabs(nextSplotchSprite(rng, splotchFrame(0.5f),
                                          splotchLevel(splotchFrame(0.5f), 0, 3, huge, 0), huge)
                            .size),
              kMaxSplotchSize)
        << size;
  }
  EXPECT_EQ(splotchFrame(1e10f).whole, INT_MAX);
  EXPECT_EQ(splotchFrame(nan).whole, 0);

  // A variance far beyond the images still picks the first or the last, by the draw's sign.
  const SplotchFrame frame = splotchFrame(0.5f);
  const SplotchLevel level = splotchLevel(frame, 0, 3, look(40, 2.0f, 1e30f), 0);
  kit::Rand rng(level.seed);
  int first = 0, last = 0;
  for (int k = 0; k < 40; ++k) {
    const int t = nextSplotchSprite(rng, frame, level, look(40, 2.0f, 1e30f)).texture;
    first += t == 0, last += t == 23;
  }
  EXPECT_EQ(first + last, 40);
  EXPECT_GT(first, 0);
  EXPECT_GT(last, 0);
}

TEST(SplotchZoomTest, ALevelBecomesTheNextWithoutAJumpWhenPPassesAWhole) {
  const float before = std::nextafter(0.5f, 0.0f), after = 0.5f;
  const SplotchFrame a = splotchFrame(before), b = splotchFrame(after);
  ASSERT_EQ(a.whole + 1, b.whole);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const SplotchLevel la = splotchLevel(a, i, 5, look(6), 9);
    const SplotchLevel lb = splotchLevel(b, i + 1, 5, look(6), 9);
    ASSERT_EQ(la.slot, lb.slot);
    EXPECT_NEAR(la.bias, lb.bias, 1e-3f);
    kit::Rand ra(la.seed), rb(lb.seed);
    for (int k = 0; k < 6; ++k) {
      const SplotchSprite sa = nextSplotchSprite(ra, a, la, look(6));
      const SplotchSprite sb = nextSplotchSprite(rb, b, lb, look(6));
      EXPECT_EQ(sa.x, sb.x);
      EXPECT_EQ(sa.angle, sb.angle);
      EXPECT_EQ(sa.texture, sb.texture);
      EXPECT_NEAR(sa.levelScale / sb.levelScale, 1.0f, 1e-4f);
      EXPECT_NEAR(sa.spin, sb.spin, 1e-3f);
    }
  }
}

// A camera straight at the plane, a seed, and parameters of the test's own in front of the
// repository's assets.
constexpr const char* kScript = R"(
far, near, fov = 100, 0.1, 60
up, at, eye = float3(0, 1, 0), float3(1, 1, 0), float3(1, 1, 12)
seed = 3
pfAlpha = 0
function update(a, b, c, d) bgColor = float3(grey, grey, grey) end
)";

constexpr const char* kParams = R"({
  "levels": {"value": 4}, "count": {"value": 8}, "scatter": {"value": 1.4},
  "size": {"value": 1.1}, "variance": {"value": 1.5}
})";

constexpr int kWidth = 192, kHeight = 108;

class SplotchSceneTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::makeGlContext(kWidth, kHeight));
    kit::setConsoleStream(&log);
    kit::resetAssetDirectories();
    kit::addAssetDirectory(folder.path());
    kit::addAssetDirectory(QUON_SOURCE_DIR "/assets");
    std::ifstream common(QUON_SOURCE_DIR "/assets/fxCommon.s");
    std::stringstream text;
    text << common.rdbuf();
    testsupport::writeFile(folder / "fxCommon.s", text.str());
    testsupport::writeFile(folder / "fxSplotches.s", std::string("grey = 0.1\n") + kScript);
    testsupport::writeFile(folder / "fxSplotches.params", kParams);
    setupSplotches();
    glViewport(0, 0, kWidth, kHeight);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  void TearDown() override {
    shutdownSplotches();
    shutdownRoom1();
    delete postProcess;
    postProcess = nullptr;
    releaseCubeMaps();
    kit::resetAssetDirectories();
    kit::setConsoleStream(nullptr);
  }

  std::vector<std::uint8_t> frame() {
    std::vector<std::uint8_t> rgba(kWidth * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
  }

  std::ostringstream log;
  testsupport::TempDir folder{"splotches"};
};

TEST_F(SplotchSceneTest, SpritesCoverThePlaneAndIntroTurnsThemGrey) {
  struct Case {
    int code;
    GLint blendDestination;
    bool grey;
  };
  for (const Case& c : {Case{kSceneIntr, GL_ONE_MINUS_SRC_ALPHA, true}, Case{0, GL_ONE, false},
                        Case{kSceneBars, GL_ONE, false}}) {
    SCOPED_TRACE(c.code);
    glClearDepth(0.25);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);  // what a clear of the depth buffer would now leave
    drawSplotches(3.0f, 0.5f, 0, c.code);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const std::vector<std::uint8_t> rgba = frame();
    int covered = 0, coloured = 0, background = 0;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
      const int r = rgba[i], g = rgba[i + 1], b = rgba[i + 2];
      if (std::abs(r - 26) <= 1 && std::abs(g - 26) <= 1 && std::abs(b - 26) <= 1) ++background;
      if (std::max({r, g, b}) > 60) ++covered;
      if (std::max({r, g, b}) - std::min({r, g, b}) > 24) ++coloured;
    }
    const int pixels = kWidth * kHeight;
    EXPECT_GT(covered, pixels / 50);     // sprites show...
    EXPECT_GT(background, pixels / 20);  // ...over the clear colour, which still shows between them
    if (c.grey)
      EXPECT_EQ(coloured, 0);
    else
      EXPECT_GT(coloured, pixels / 100);

    // The clear repainted the colour only; the state is back as the frame found it.
    float depth = 0.0f;
    glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_NEAR(depth, 0.25f, 1e-3f);
    GLint destination = 0;
    glGetIntegerv(GL_BLEND_DST, &destination);
    EXPECT_EQ(destination, c.blendDestination);
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_TRUE(depthWrites);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
  }
}

TEST_F(SplotchSceneTest, HugeParametersAndANaNSeedDrawABoundedFrame) {
  shutdownSplotches();
  std::string source = std::string("grey = 0.1\n") + kScript;
  source.replace(source.find("seed = 3"), 8, "seed = 0/0");
  testsupport::writeFile(folder / "fxSplotches.s", source);
  testsupport::writeFile(folder / "fxSplotches.params", R"({
    "levels": {"value": 1e9}, "count": {"value": 1e9}, "scatter": {"value": 1.4},
    "size": {"value": 1.1}, "variance": {"value": 1e30}
  })");
  setupSplotches();
  drawSplotches(3.0f, 0.3f, 0, 0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  const std::vector<std::uint8_t> rgba = frame();
  int covered = 0;
  for (std::size_t i = 0; i < rgba.size(); i += 4) covered += rgba[i + 1] > 60;
  EXPECT_GT(covered, kWidth * kHeight / 2);
}

TEST_F(SplotchSceneTest, TheStartAndNoLevelsShowOnlyTheClearColour) {
  shutdownSplotches();
  testsupport::writeFile(folder / "fxSplotches.s", std::string("grey = 0.5\n") + kScript);
  setupSplotches();
  drawSplotches(0.0f, 0.0f, 0, 0);  // b = 0: every sprite fully transparent
  std::vector<std::uint8_t> rgba = frame();
  int off = 0;
  for (std::size_t i = 0; i < rgba.size(); i += 4)
    if (std::abs(rgba[i] - 128) > 1 || std::abs(rgba[i + 2] - 128) > 1) ++off;
  EXPECT_EQ(off, 0);

  shutdownSplotches();
  testsupport::writeFile(folder / "fxSplotches.params", R"({"count": {"value": 8}})");
  setupSplotches();
  drawSplotches(3.0f, 0.5f, 0, 0);
  rgba = frame();
  off = 0;
  for (std::size_t i = 0; i < rgba.size(); i += 4)
    if (std::abs(rgba[i] - 128) > 1) ++off;
  EXPECT_EQ(off, 0);
}

// The zoom takes its camera but no depth of field: the show's zoom that follows a room scene in
// the same frame leaves the chain's focus, focal range, planes and switch as the room set them.
TEST_F(SplotchSceneTest, AfterRoom1TheChainKeepsRoom1sDepthOfField) {
  createPostProcess(kWidth, kHeight);
  ASSERT_NE(postProcess, nullptr);
  // The shipped zoom and room, scripts and parameters alike.
  shutdownSplotches();
  std::filesystem::remove(folder / "fxSplotches.s");
  std::filesystem::remove(folder / "fxSplotches.params");
  setupSplotches();
  setupRoom1();
  ASSERT_NE(room1, nullptr);

  postDOF(1);
  drawRoom1(4.0f, 0.5f, 1, kSceneZbll);
  const float focalDepth = postProcess->focalDepth, focalRange = postProcess->focalRange;
  const glm::vec2 planes = postProcess->zRange;
  // What the room left: its own camera's planes.
  ASSERT_EQ(planes, glm::vec2(room1->sceneCamera.getNearClip(), room1->sceneCamera.getFarClip()));

  drawSplotches(3.0f, 0.5f, 1, 0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  EXPECT_TRUE(postProcess->dofEnabled);
  EXPECT_EQ(postProcess->focalDepth, focalDepth);
  EXPECT_EQ(postProcess->focalRange, focalRange);
  EXPECT_EQ(postProcess->zRange, planes);
}

}  // namespace
