// fxZipperBall: the blade mesh, the ball's layout of shells, blades and random tops, and a ball
// drawn through the shipped assets. Relies on the repository's loose assets and a GL context.
#include "scenes/fx_zipper_ball.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <vector>

#include "kit/asset_folders.h"
#include "kit/gl_fbo.h"
#include "resources/cube_map.h"
#include "resources/params.h"
#include "script/script.h"
#include "tests/support/gl_context.h"
#include "tests/support/screen_ink.h"

namespace {

struct Layout {
  std::vector<glm::vec2> radii;
  std::vector<ZipperBlade> blades;
};

Layout layoutOf(float radius, float thickness, int blades, int shells) {
  Layout out;
  forEachZipperBlade(
      radius, thickness, blades, shells, [&](const glm::vec2& r) { out.radii.push_back(r); },
      [&](const ZipperBlade& b) { out.blades.push_back(b); });
  return out;
}

}  // namespace

TEST(ZipperBallTest, BladeMeshIsTheExtrudedSubdividedColumn) {
  ASSERT_TRUE(testsupport::makeGlContext(64, 64));
  buildZipperBallMesh();
  ASSERT_TRUE(bladeMesh);
  EXPECT_EQ(bladeMesh.getNumVertices(), 1050u);
  EXPECT_EQ(bladeMesh.getNumIndices(), 2096u * 3);
  EXPECT_TRUE(bladeMesh.getLayout().staticColorsRGBA);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  releaseZipperBall();
}

TEST(ZipperBallTest, ShellsShrinkAndBladesCarryTheirNeighboursTops) {
  const Layout ball = layoutOf(100.0f, 7.0f, 4, 3);
  ASSERT_EQ(ball.radii.size(), 3u);
  EXPECT_EQ(ball.radii[0], glm::vec2(100, 7)) << "shell 0 has the full radius";
  EXPECT_EQ(ball.radii[1], glm::vec2(93, 7));
  EXPECT_EQ(ball.radii[2], glm::vec2(86, 7));
  ASSERT_EQ(ball.blades.size(), 12u);

  // The shells continue one sequence of the generator, output scaled by 2^-32.
  std::mt19937 reference(1266794353u);
  for (int s = 0; s < 3; ++s) {
    float tops[4];
    for (float& t : tops) t = float(double(reference()) / 4294967296.0);
    for (int i = 0; i < 4; ++i) {
      const ZipperBlade& b = ball.blades[std::size_t(s * 4 + i)];
      EXPECT_EQ(b.blade, glm::vec4(float(i), 4, float(i) * 0.25f, 0.25f));
      EXPECT_EQ(b.shell, glm::vec3(float(s), 3, float(s) / 3.0f));
      EXPECT_EQ(b.tops, glm::vec3(tops[(i + 3) % 4], tops[i], tops[(i + 1) % 4]))
          << "shell " << s << " blade " << i;
    }
  }

  // A second call, as the main pass after the shadow pass, repeats every value.
  const Layout again = layoutOf(100.0f, 7.0f, 4, 3);
  for (std::size_t k = 0; k < ball.blades.size(); ++k) {
    EXPECT_EQ(again.blades[k].tops, ball.blades[k].tops);
  }
}

TEST(ZipperBallTest, DegenerateCountsDrawLittleOrNothing) {
  struct Case {
    int blades, shells;
    std::size_t radii, draws;
  } cases[] = {{0, 2, 2, 0}, {5, 0, 0, 0}, {0, 0, 0, 0}, {-3, 2, 2, 0}, {1, 2, 2, 2}};
  for (const Case& c : cases) {
    const Layout ball = layoutOf(50.0f, 5.0f, c.blades, c.shells);
    EXPECT_EQ(ball.radii.size(), c.radii) << c.blades << " blades, " << c.shells << " shells";
    EXPECT_EQ(ball.blades.size(), c.draws) << c.blades << " blades, " << c.shells << " shells";
  }
  const Layout single = layoutOf(50.0f, 5.0f, 1, 1);
  ASSERT_EQ(single.blades.size(), 1u);
  const ZipperBlade& b = single.blades[0];
  EXPECT_EQ(b.blade, glm::vec4(0, 1, 0, 1));
  EXPECT_EQ(b.tops.x, b.tops.y);
  EXPECT_EQ(b.tops.z, b.tops.y);
}

TEST(ZipperBallTest, HugeCountsDrawWhatAFrameCanAndBladesStillWrapRoundTheirShell) {
  struct Case {
    int blades, shells;
    std::size_t radii, draws;
  } cases[] = {{(1 << 30) + 1, 1, 1, 64}, {2, 1 << 30, 8, 16}, {INT_MAX, INT_MAX, 8, 512}};
  for (const Case& c : cases) {
    const Layout ball = layoutOf(50.0f, 5.0f, c.blades, c.shells);
    EXPECT_EQ(ball.radii.size(), c.radii) << c.blades << " blades, " << c.shells << " shells";
    ASSERT_EQ(ball.blades.size(), c.draws) << c.blades << " blades, " << c.shells << " shells";
    const std::size_t perShell = c.draws / c.radii;
    const ZipperBlade& first = ball.blades.front();
    const ZipperBlade& last = ball.blades[perShell - 1];
    EXPECT_EQ(first.blade.y, float(perShell));
    EXPECT_EQ(first.tops.x, last.tops.y);
    EXPECT_EQ(last.tops.z, first.tops.y);
  }
}

// The spacing of the shells drives how far each blade's slab reaches: it stays within the ball,
// so a huge or meaningless thickness draws the ball as solid shells, never blades that swell
// over the screen.
TEST(ZipperBallTest, ThicknessKeepsTheShellsInsideTheBall) {
  struct Case {
    float thickness;
    int shells;
    float spacing;
  } cases[] = {{7.0f, 3, 7.0f},   {3e38f, 4, 25.0f}, {101.0f, 1, 100.0f},
               {-3e38f, 4, 0.0f}, {NAN, 4, 0.0f},    {INFINITY, 2, 50.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.thickness);
    const Layout ball = layoutOf(100.0f, c.thickness, 2, c.shells);
    ASSERT_EQ(ball.radii.size(), std::size_t(c.shells));
    for (int s = 0; s < c.shells; ++s)
      EXPECT_EQ(ball.radii[std::size_t(s)], glm::vec2(100.0f - float(s) * c.spacing, c.spacing));
  }
}

// A ball drawn through the shipped assets into a 128 x 128 target, cleared black with depth on.
class ZipperBallDrawTest : public testing::Test {
 protected:
  static constexpr int kSize = 128;

  void SetUp() override {
    ASSERT_TRUE(testsupport::makeGlContext(64, 64));
    target = kit::gl::Fbo(kSize, kSize);
    target.bindFramebuffer();
    kit::resetAssetDirectories();
    kit::addAssetDirectory(QUON_SOURCE_DIR "/assets");
    setupZipperBall();
    glViewport(0, 0, kSize, kSize);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
  }
  void TearDown() override {
    releaseZipperBall();
    kit::gl::Fbo::unbindFramebuffer();
    target = kit::gl::Fbo();
    releaseCubeMaps();
    kit::resetAssetDirectories();
  }
  static void clear() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  kit::gl::Fbo target;
};

// A ball at the origin seen from the front, closed and open: it covers the middle of the picture
// with reflections of the studio, leaves the corners clear and restores the GL bindings.
TEST_F(ZipperBallDrawTest, BallReflectsTheEnvironmentOverItsDisc) {
  kit::CameraPersp camera;
  camera.setPerspective(40.0f, 1.0f, 10.0f, 2000.0f);
  camera.lookAt(glm::vec3(0, 0, 400), glm::vec3(0), glm::vec3(0, 1, 0));
  // The ball's silhouette at this distance: radius 100 / (400 tan 20 degrees) of the half width.
  const float discRadius = 100.0f / (400.0f * std::tan(glm::radians(20.0f))) * kSize * 0.5f;

  for (float open : {0.0f, 1.0f}) {
    clear();
    renderZipperBall(glm::vec3(0), camera, 100.0f, 1.5f, open);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    int inside = 0, covered = 0, bright = 0, outsideCovered = 0, outside = 0;
    float minLuma = 1e9f, maxLuma = 0.0f;
    std::vector<unsigned char> pixels(kSize * kSize * 4);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const unsigned char* p = &pixels[std::size_t(y * kSize + x) * 4];
        const float luma = (p[0] + p[1] + p[2]) / 3.0f;
        const float d = std::hypot(x + 0.5f - kSize / 2, y + 0.5f - kSize / 2);
        const bool hit = p[0] + p[1] + p[2] > 0;
        if (d < discRadius * 0.6f) {
          ++inside;
          covered += hit;
          bright += luma > 100;
          minLuma = std::min(minLuma, luma);
          maxLuma = std::max(maxLuma, luma);
        } else if (d > discRadius * 1.6f) {
          ++outside;
          outsideCovered += hit;
        }
      }
    }
    if (open == 0.0f) {
      EXPECT_EQ(covered, inside) << "the closed ball has no holes in its middle";
      EXPECT_EQ(outsideCovered, 0) << "the closed ball stays inside its radius";
    } else {
      EXPECT_GT(outsideCovered, 0) << "open blades reach beyond the closed radius";
      EXPECT_GT(covered, 0) << "the inner shells stay partly closed";
    }
    EXPECT_GT(bright, 0) << "reflected light panels";
    EXPECT_GT(maxLuma - minLuma, 60.0f) << "a reflection, not a flat colour";
  }

  GLint program = -1, cube = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &cube);
  EXPECT_EQ(program, 0);
  EXPECT_EQ(cube, 0);
}

// The show hangs the ball high above the floor and films it with cameras that are neither level
// nor aimed at it: the closed ball must land where its centre projects, as a disc of its radius.
TEST_F(ZipperBallDrawTest, BallSitsWhereItsPositionProjectsThroughATurnedCamera) {
  kit::CameraPersp camera;
  camera.setPerspective(40.0f, 1.0f, 10.0f, 3000.0f);
  camera.lookAt(glm::vec3(520, 310, 460), glm::vec3(40, 60, 0), glm::vec3(0.35f, 1, 0));
  const glm::vec3 position(190, 150, -110);
  const float radius = 50.0f;
  const glm::vec2 expected = testsupport::screenPoint(camera, position, kSize, kSize);
  const glm::vec2 origin = testsupport::screenPoint(camera, glm::vec3(0), kSize, kSize);
  // Half the picture's height spans distance x tan 20 degrees at the ball.
  const float discRadius =
      radius / (glm::length(camera.getEyePoint() - position) * std::tan(glm::radians(20.0f))) *
      kSize * 0.5f;
  ASSERT_GT(glm::length(expected - origin), 3.0f * discRadius) << "the fixture tells them apart";

  clear();
  renderZipperBall(position, camera, radius, 1.5f, 0.0f);
  const testsupport::Ink ink = testsupport::inkAgainst(kSize, kSize, glm::ivec3(0), 0);
  ASSERT_GT(ink.count, 0);
  EXPECT_LT(glm::length(ink.centre - expected), 0.15f * discRadius)
      << "drawn about (" << ink.centre.x << ", " << ink.centre.y << "), expected (" << expected.x
      << ", " << expected.y << ")";
  // A disc of about the ball's radius (seen off the axis, a little wider): its area and its box.
  const float area = 3.14159265f * discRadius * discRadius;
  EXPECT_NEAR(float(ink.count), area, 0.3f * area);
  const glm::vec2 extent = glm::vec2(ink.high - ink.low + 1);
  EXPECT_NEAR(extent.x, 2.0f * discRadius, 0.5f * discRadius);
  EXPECT_NEAR(extent.y, 2.0f * discRadius, 0.5f * discRadius);
}
