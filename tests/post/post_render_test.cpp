// What the post chain draws, read back from the window: glow, streaks, depth of field, vignette,
// letterbox and FXAA. Relies on the chain fixture; scenes are painted with scissored clears.
#include <algorithm>
#include <vector>

#include "kit/gl.h"
#include "tests/post/post_chain_fixture.h"

namespace {

// Paints a rectangle of the bound framebuffer with a colour, or a depth when depth >= 0.
void paint(int x, int y, int width, int height, float grey, float depth = -1.0f) {
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, width, height);
  glClearColor(grey, grey, grey, 1.0f);
  GLbitfield mask = GL_COLOR_BUFFER_BIT;
  if (depth >= 0.0f) {
    glClearDepth(depth);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  glClear(mask);
  glClearDepth(1.0);
  glDisable(GL_SCISSOR_TEST);
}

// The window's red channel along row y.
std::vector<int> readRow(int y, int width) {
  std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, y, width, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  std::vector<int> red(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x) red[x] = rgba[x * 4];
  return red;
}

int red(int x, int y) {
  unsigned char rgba[4];
  testsupport::readPixel(x, y, rgba);
  return rgba[0];
}

int contrast(const std::vector<int>& row, int from, int to) {
  const auto [lo, hi] = std::minmax_element(row.begin() + from, row.begin() + to);
  return *hi - *lo;
}

// The window cleared black as the application does, then a chain frame over `paintScene`.
template <typename Paint>
void drawFrame(Paint paintScene) {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  postProcess->begin();
  paintScene();
  postProcess->end();
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Only the pass under test changes the picture: no grading, no vignette, plain copy out.
void neutralSettings(PostProcess& chain) {
  chain.colorOverlay = glm::vec3(0.5f);
  chain.vignette = 0.0f;
  chain.fxaaEnabled = false;
}

}  // namespace

TEST_F(PostChainTest, BrightSpotGlowsAndStreaksToBothSides) {
  makeChain(256, 144);
  neutralSettings(*postProcess);
  // An 8 x 8 white square in the middle of a black scene.
  drawFrame([] {
    paint(0, 0, 256, 144, 0.0f);
    paint(124, 68, 8, 8, 1.0f);
  });
  const std::vector<int> row = readRow(72, 256);
  EXPECT_EQ(row[128], 255);
  EXPECT_EQ(red(5, 5), 0);  // far from the spot and off its row
  // A faint halo just above and below the square.
  EXPECT_GT(red(128, 80), 0);
  EXPECT_GT(red(128, 63), 0);
  // Streaks along the row, fading with distance on either side, and reaching far wider than the
  // halo does vertically.
  for (int side : {-1, 1}) {
    SCOPED_TRACE(side);
    const int edge = side > 0 ? 131 : 124;
    const int near = row[edge + side * 8];
    const int middle = row[edge + side * 32];
    const int far = row[edge + side * 90];
    EXPECT_GT(near, middle);
    EXPECT_GT(middle, far);
    EXPECT_GT(far, 0);
    EXPECT_GT(middle, red(128, 76 + 32));
  }
}

TEST_F(PostChainTest, DepthOfFieldBlursOnlyWhatIsOutOfFocus) {
  makeChain(640, 360);
  PostProcess& chain = *postProcess;
  neutralSettings(chain);
  chain.zRange = glm::vec2(1.0f, 100.0f);
  chain.focalDepth = 10.0f;
  chain.focalRange = 5.0f;
  // Window depths of eye distances 10 (in focus) and 60 (far beyond the focal range).
  const auto depthOf = [](float z) {
    const float n = 1.0f, f = 100.0f;
    return ((f + n) / (f - n) - 2.0f * f * n / ((f - n) * z)) * 0.5f + 0.5f;
  };
  // Two-pixel stripes over both halves: the left half in focus, the right half far away.
  const auto scene = [&] {
    paint(0, 0, 320, 360, 0.0f, depthOf(10.0f));
    paint(320, 0, 320, 360, 0.0f, depthOf(60.0f));
    for (int x = 0; x < 640; x += 4) paint(x, 0, 2, 360, 0.8f);
  };
  struct Case {
    bool dof;
    bool farSharp;
  };
  for (const Case c : {Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(c.dof ? "depth of field on" : "depth of field off");
    chain.dofEnabled = c.dof;
    drawFrame(scene);
    const std::vector<int> row = readRow(180, 640);
    EXPECT_GT(contrast(row, 40, 280), 180);
    if (c.farSharp) {
      EXPECT_GT(contrast(row, 360, 600), 180);
    } else {
      EXPECT_LT(contrast(row, 360, 600), 60);
    }
  }
}

TEST_F(PostChainTest, VignetteDarkensTowardsTheCorners) {
  makeChain(256, 144);
  PostProcess& chain = *postProcess;
  neutralSettings(chain);
  chain.glowScale = 0.0f;
  for (const float vignette : {1.0f, 0.0f}) {
    SCOPED_TRACE(vignette);
    chain.vignette = vignette;
    drawFrame([] { paint(0, 0, 256, 144, 0.5f); });
    const int centre = red(128, 72);
    const int edge = red(0, 72);
    const int corner = red(0, 0);
    EXPECT_NEAR(centre, 128, 2);
    if (vignette > 0.0f) {
      EXPECT_LT(edge, centre - 20);
      EXPECT_LT(corner, edge - 10);
      EXPECT_EQ(red(255, 143), corner);
    } else {
      EXPECT_EQ(corner, centre);
      EXPECT_EQ(edge, centre);
    }
  }
}

TEST_F(PostChainTest, FourByThreeWindowShowsTheLetterboxBetweenBlackBars) {
  makeChain(320, 240);
  neutralSettings(*postProcess);
  EXPECT_EQ(postProcess->sceneTarget.getHeight(), 180);
  drawFrame([] { paint(0, 0, 320, 180, 0.5f); });
  // The 320 x 180 picture sits at rows 30 to 209 and spans the full width.
  struct Row {
    int y;
    bool picture;
  };
  for (const Row r : {Row{0, false}, Row{29, false}, Row{30, true}, Row{120, true}, Row{209, true},
                      Row{210, false}, Row{239, false}}) {
    SCOPED_TRACE(r.y);
    const std::vector<int> row = readRow(r.y, 320);
    for (int x : {0, 160, 319}) EXPECT_EQ(row[x] > 100, r.picture) << "x " << x;
  }
}

TEST_F(PostChainTest, FxaaSoftensAHardEdgeAndLeavesFlatAreasAlone) {
  makeChain(256, 144);
  PostProcess& chain = *postProcess;
  if (!chain.fxaaShader) GTEST_SKIP() << "no GL_EXT_gpu_shader4: the chain has no FXAA program";
  neutralSettings(chain);
  chain.glowScale = 0.0f;
  // A shallow staircase: grey right of a boundary that moves one pixel every four rows.
  const auto scene = [] {
    paint(0, 0, 256, 144, 0.0f);
    for (int y = 0; y < 144; ++y) paint(100 + y / 4, y, 256, 1, 0.8f);
  };
  const auto softPixels = [] {
    int soft = 0;
    for (int y = 20; y < 120; ++y) {
      const std::vector<int> row = readRow(y, 256);
      for (int x = 90; x < 150; ++x) soft += row[x] > 20 && row[x] < 184;
      EXPECT_EQ(row[40], 0);
      EXPECT_EQ(row[220], 204);
    }
    return soft;
  };
  chain.fxaaEnabled = false;
  drawFrame(scene);
  EXPECT_EQ(softPixels(), 0);
  chain.fxaaEnabled = true;
  drawFrame(scene);
  EXPECT_GT(softPixels(), 50);
}
