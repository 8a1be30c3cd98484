// fxCredits over the shipped assets: the name and seed an index picks, the round letters'
// offset, the letters' placement and axes, characters without a letter, and a rendered frame in
// which the name covers the middle of the screen. Relies on headless GL and the asset folder.
#include "scenes/fx_credits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

#include "kit/asset_folders.h"
#include "kit/console.h"
#include "resources/cube_map.h"
#include "resources/mesh_loader.h"
#include "tests/support/gl_context.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kWidth = 320, kHeight = 180;

class CreditsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    kit::setConsoleStream(&log());
    ASSERT_TRUE(testsupport::makeGlContext(kWidth, kHeight));
    kit::resetAssetDirectories();
    // Converted meshes go to a scratch folder, so the test leaves the asset folder as it was.
    kit::addAssetDirectory(scratch().path());
    kit::addAssetDirectory(QUON_SOURCE_DIR "/assets");
    setupCredits();
  }
  static void TearDownTestSuite() {
    shutdownCredits();
    releaseCubeMaps();
    kit::resetAssetDirectories();
    kit::setConsoleStream(nullptr);
  }
  static std::ostringstream& log() {
    static std::ostringstream stream;
    return stream;
  }
  static testsupport::TempDir& scratch() {
    static testsupport::TempDir dir("fx-credits");
    return dir;
  }

  // A settled pose: no noise, no twist offset, letters at the tentacles' ends.
  static CreditsPose calmPose() {
    CreditsPose pose;
    pose.creditIndex = 1.0f;
    pose.creditScale = 1.5f;
    pose.creditSpacing = 0.2f;
    pose.tentacleOrigin = glm::vec3(0.0f, 8.0f, -14.0f);
    pose.loftRadius = 0.05f;
    pose.scale = 2.0f;
    pose.loftCtrl = 8;
    pose.loftSubd = 16;
    return pose;
  }

  static kit::AxisAlignedBox bounds(char ch) {
    kit::TriMesh mesh;
    loadMesh(std::string("f_") + ch, mesh);
    return kit::calcBoundingBox(mesh);
  }

  std::vector<CreditsLetter> letters;
};

void expectNear(const glm::vec3& a, const glm::vec3& b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// The points the frame's spline of `tube` was made through, the letter end first.
const std::vector<glm::vec3>& controlPoints(int tube) {
  return tentacleTube(tube).spline.getControlPoints();
}

constexpr float kPi = 3.1415927f;

TEST_F(CreditsTest, IndexPicksTheNameAndTheSeedOfItsTwist) {
  EXPECT_STREQ(creditName(0.0f), "ashwren");
  EXPECT_STREQ(creditName(1.9f), "fennet");
  EXPECT_STREQ(creditName(2.0f), "odran");
  EXPECT_EQ(creditSeed(1.9f), 1u * 13u + 2346234u);

  // The index's fraction changes nothing; another index twists the tentacles its own way.
  CreditsPose pose = calmPose();
  pose.creditIndex = 1.9f;
  poseCredits("fennet", pose, letters);
  const std::vector<glm::vec3> points = tentacleTube(7).points;
  pose.creditIndex = 1.0f;
  poseCredits("fennet", pose, letters);
  EXPECT_EQ(tentacleTube(7).points, points);
  pose.creditIndex = 2.0f;
  poseCredits("fennet", pose, letters);
  EXPECT_GT(glm::length(tentacleTube(7).points[8] - points[8]), 1e-3f);
}

TEST_F(CreditsTest, NumbersBeyondTheirRangeStayDefinedAndCountsBounded) {
  const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
  struct Case {
    float index;
    const char* name;
    std::uint32_t seed;
  };
  const Case cases[] = {
      {nan, "ashwren", 2346234u},
      {-1.0f, "ashwren", 2346221u},  // -1 x 13 + 2346234
      {-inf, "ashwren", 0x80000000u * 13u + 2346234u},
      {1e10f, "odran", 0x7fffffffu * 13u + 2346234u},
      {inf, "odran", 0x7fffffffu * 13u + 2346234u},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(creditName(c.index), c.name) << c.index;
    EXPECT_EQ(creditSeed(c.index), c.seed) << c.index;
  }

  // A tube count that would take gigabytes is held to what a frame can rebuild.
  CreditsPose pose = calmPose();
  pose.loftSubd = 100000000;
  pose.loftCtrl = 1 << 30;
  poseCredits("odran", pose, letters);
  EXPECT_EQ(letters.size(), 5u);
  EXPECT_EQ(tentacleTube(0).points.size(), 512u);
  EXPECT_EQ(tentacleMesh(0).numVertices(), 4u * 16u * 511u);

  // So is a tube's width, which fills the screen with its sides: at most 1 around its points.
  for (float radius : {1e30f, -1e30f}) {
    pose.loftRadius = radius;
    poseCredits("odran", pose, letters);
    const std::vector<glm::vec3>& points = tentacleTube(0).points;
    for (const glm::vec3& p : tentacleMesh(0).positions) {
      float nearest = 1e30f;
      for (const glm::vec3& q : points) nearest = std::min(nearest, glm::length(p - q));
      ASSERT_LE(nearest, 1.0f + 1e-3f) << radius;
    }
  }
}

TEST_F(CreditsTest, RoundLettersHangAQuarterOfTheirWidthAside) {
  const kit::AxisAlignedBox o = bounds('o');
  expectNear(roundLetterOffset('o'), glm::vec3(-(o.max.x - o.min.x) / 4.0f, 0.0f, 0.0f));
  EXPECT_LT(roundLetterOffset('c').x, 0.0f);
  EXPECT_LT(roundLetterOffset('g').x, 0.0f);
  for (char ch : {'a', 'e', 'z', '-', 'O'}) EXPECT_EQ(roundLetterOffset(ch), glm::vec3(0.0f)) << ch;

  // The tentacles hold the 'o' a quarter width left of its slot; the letter sits that far right
  // of their end.
  const CreditsPose pose = calmPose();
  poseCredits("oz", pose, letters);
  ASSERT_EQ(letters.size(), 2u);
  const glm::vec3 end = tentacleTube(0).points[0];
  const glm::vec3 centre = glm::vec3(letters[0].world * glm::vec4(o.center(), 1.0f));
  expectNear(centre, end - roundLetterOffset('o') * pose.scale);
}

TEST_F(CreditsTest, WithoutTwistOffsetLettersKeepTheWorldAxes) {
  CreditsPose pose = calmPose();
  pose.slimeNoiseAmp = 0.5f;
  pose.noiseTime = 3.0f;
  pose.slimeNoiseFreq = 0.4f;
  poseCredits("fennet", pose, letters);
  ASSERT_EQ(letters.size(), 6u);
  // Scaled by creditScale x scale and stood upright (+90 degrees about x), nothing more.
  const glm::mat4 upright = glm::rotate(glm::scale(glm::mat4(1.0f), glm::vec3(3.0f)), 1.5707964f,
                                        glm::vec3(1.0f, 0.0f, 0.0f));
  for (std::size_t k = 0; k < letters.size(); ++k) {
    for (int c = 0; c < 3; ++c) expectNear(glm::vec3(letters[k].world[c]), glm::vec3(upright[c]));
    // Each letter is centred on its first tentacle's first sample.
    const glm::vec3 centre = bounds(letters[k].glyph + 'a').center();
    expectNear(glm::vec3(letters[k].world * glm::vec4(centre, 1.0f)),
               tentacleTube(3 * int(k)).points[0]);
  }
  // A glyph's top (-z in its own space) ends up on top.
  EXPECT_GT((letters[0].world * glm::vec4(0, 0, -1, 0)).y, 0.0f);

  // With a twist offset the letters turn toward their tentacles.
  pose.creditNt = 1.0f;
  poseCredits("fennet", pose, letters);
  EXPECT_GT(glm::length(glm::vec3(letters[0].world[0]) - glm::vec3(upright[0])), 0.1f);
}

TEST_F(CreditsTest, RippleSwellsAsSineSquaredTowardTheTentaclesMiddle) {
  // With no length every straight tentacle lies on its root, so a point's distance from the root
  // is its ripple alone: the twist only turns it about the root. Point i draws the same noise
  // whatever the number of points, so its distance over the weight it gets among m points,
  // sin^2(pi (i + 1) / (m + 1)), must come out the same for every m.
  CreditsPose pose = calmPose();
  pose.tentacleLength = 0.0f;
  pose.slimeNoiseAmp = 0.8f;
  pose.slimeNoiseFreq = 0.37f;
  pose.noiseTime = 5.0f;
  pose.creditNt = 0.4f;
  std::vector<float> unweighted;
  for (int m : {9, 4, 6}) {
    SCOPED_TRACE(testing::Message() << m << " control points");
    pose.loftCtrl = m;
    poseCredits("fennet", pose, letters);
    const std::vector<glm::vec3>& points = controlPoints(4);
    ASSERT_EQ(points.size(), std::size_t(m));
    EXPECT_EQ(points.back(), pose.tentacleOrigin) << "the root never ripples";
    for (int i = 0; i < m - 1; ++i) {
      const float wave = std::sin(kPi * float(i + 1) / float(m + 1));
      const float length = glm::distance(points[i], pose.tentacleOrigin) / (wave * wave);
      if (m == 9) {
        ASSERT_GT(length, 0.01f) << "the fixture's noise must move point " << i;
        unweighted.push_back(length);
      } else {
        EXPECT_NEAR(length, unweighted[i], unweighted[i] * 1e-3f) << "point " << i;
      }
    }
  }
}

TEST_F(CreditsTest, TwistTurnsAboutZByTheSecondAngleThenAboutYByTheFirst) {
  // The character's two angles are its first two draws from the name's seed.
  std::mt19937 engine(creditSeed(1.0f));
  const float draw1 = float(double(engine()) / 4294967296.0);
  const float draw2 = float(double(engine()) / 4294967296.0);
  const float angle1 = draw1 * 2.0f * kPi - kPi, angle2 = draw2 * 4.0f * kPi - 2.0f * kPi;

  // A lone character without a glyph and no spacing sits at the world origin, so its calm
  // tentacles run straight from there to the root. The letter end turns by creditNt times each
  // angle: picking creditNt so that one of its turns is a quarter turn makes the end plain.
  struct Case {
    const char* what;
    glm::vec3 origin;
    float creditNt;
    glm::vec3 end;
  } const cases[] = {
      // Along z from the root, which the z turn leaves alone; a quarter turn about y takes +z to
      // +x.
      {"quarter turn about y", {0, 0, -4}, kPi / 2.0f / angle1, {4, 0, -4}},
      // Along x from the root: a quarter turn about z takes +x to +y, which the y turn leaves.
      {"quarter turn about z", {-4, 0, 0}, kPi / 2.0f / angle2, {-4, 4, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CreditsPose pose = calmPose();
    pose.creditSpacing = 0.0f;
    pose.tentacleOrigin = c.origin;
    pose.creditNt = c.creditNt;
    const int m = pose.loftCtrl;
    poseCredits("-", pose, letters);
    const std::vector<glm::vec3>& points = controlPoints(0);
    ASSERT_EQ(points.size(), std::size_t(m));
    expectNear(points[0], c.end);
    // The points between turn about the root by their own share, i / m + creditNt, of both.
    for (int i = 1; i < m - 1; ++i) {
      SCOPED_TRACE(testing::Message() << "point " << i);
      const float s = float(i) / float(m) + c.creditNt;
      const glm::mat3 turn =
          glm::mat3(glm::rotate(glm::mat4(1.0f), s * angle1, glm::vec3(0, 1, 0))) *
          glm::mat3(glm::rotate(glm::mat4(1.0f), s * angle2, glm::vec3(0, 0, 1)));
      const glm::vec3 straight = -c.origin * (1.0f - float(i) / float(m - 1));
      expectNear(points[i], c.origin + turn * straight, 1e-3f);
    }
  }
}

TEST_F(CreditsTest, CharactersOutsideTheAlphabetKeepTheirSlotAndTentacles) {
  const CreditsPose pose = calmPose();
  poseCredits("fe", pose, letters);
  ASSERT_EQ(letters.size(), 2u);
  const float together = letters[1].world[3].x - letters[0].world[3].x;

  poseCredits("f-e", pose, letters);
  ASSERT_EQ(letters.size(), 2u);
  EXPECT_EQ(letters[0].glyph, 'f' - 'a');
  EXPECT_EQ(letters[1].glyph, 'e' - 'a');
  // The gap is one more spacing wide, in world units.
  EXPECT_NEAR(letters[1].world[3].x - letters[0].world[3].x - together,
              pose.creditSpacing * pose.scale, 1e-4f);
  for (int t = 3; t < 6; ++t) {
    EXPECT_EQ(tentacleMesh(t).numVertices(), 960u) << t;
    EXPECT_EQ(tentacleMesh(t).normals.size(), 960u) << t;
  }
}

TEST_F(CreditsTest, TooFewSamplesShapeNothing) {
  CreditsPose pose = calmPose();
  pose.loftSubd = 2;
  poseCredits("odran", pose, letters);
  EXPECT_TRUE(letters.empty());
  pose = calmPose();
  pose.loftCtrl = 0;
  poseCredits("odran", pose, letters);
  EXPECT_TRUE(letters.empty());
}

TEST_F(CreditsTest, RenderedNameSpansTheMiddleOfTheScreen) {
  glViewport(0, 0, kWidth, kHeight);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Six seconds into the second name, long after its letters have settled.
  drawCredits(6.0f, 244.0f, 1, 0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));

  // Gold letter pixels in the band across the middle, dark tentacle pixels above it.
  int goldColumns = 0, firstGold = kWidth, lastGold = -1, dark = 0;
  for (int x = 0; x < kWidth; ++x) {
    bool gold = false;
    for (int y = 0; y < kHeight; ++y) {
      unsigned char p[4];
      testsupport::readPixel(x, y, p);
      const bool isGold = p[0] > 110 && p[0] > p[2] + 35;
      if (isGold && y > kHeight * 0.3 && y < kHeight * 0.7) gold = true;
      if (p[0] < 90 && p[1] < 90 && p[2] < 110 && y > kHeight / 2) ++dark;
    }
    if (gold) {
      ++goldColumns;
      firstGold = std::min(firstGold, x);
      lastGold = std::max(lastGold, x);
    }
  }
  EXPECT_LT(firstGold, kWidth * 0.35);
  EXPECT_GT(lastGold, kWidth * 0.65);
  EXPECT_GT(goldColumns, kWidth * 0.35);
  EXPECT_GT(dark, 50);
}

}  // namespace
