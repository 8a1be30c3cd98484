// fxRoom2's frame: the draw flags, the light image, the GL state after the light pass, the
// speakers' shift and the snake's seeded waves. Relies on room2_fixture.h.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "kit/rand.h"
#include "tests/scenes/room2_fixture.h"

namespace {

// The texels of the light image, as bytes.
std::vector<unsigned char> lightImage() {
  std::vector<unsigned char> texels(kRoom2ShadowSize * kRoom2ShadowSize * 3);
  room2->shadowTarget.bindTexture(0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return texels;
}

int darkTexels(const std::vector<unsigned char>& texels) {
  int dark = 0;
  for (unsigned char t : texels) dark += t < 128;
  return dark;
}

glm::vec4 uniformVec4(const kit::gl::GlslProg& program, const char* name) {
  glm::vec4 value(-1.0f);
  glGetUniformfv(program.getHandle(), program.getUniformLocation(name), &value[0]);
  return value;
}

TEST_F(Room2Test, WithBothFlagsOffTheBarsRestTheLightImageIsWhiteAndTheRoomDraws) {
  setGlobal("drawSnake", 0);
  setGlobal("drawWaveform", 0);
  drawFrame();
  EXPECT_FALSE(room2->showSnake);
  EXPECT_FALSE(room2->showWaveform);
  EXPECT_EQ(room2->waveform.barCount, 0u);
  EXPECT_EQ(darkTexels(lightImage()), 0);
  EXPECT_GT(coverage(), 0.95);  // walls, ceiling, speakers and sculpture fill the view
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Room2Test, FlagsCountAnyNonZeroValueNaNIncluded) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double snake, waveform;
  } cases[] = {{nan, nan}, {-1, 0}, {0, 2}};
  for (const Case& c : cases) {
    setGlobal("drawSnake", c.snake);
    setGlobal("drawWaveform", c.waveform);
    drawFrame();
    EXPECT_EQ(room2->showSnake, c.snake != 0) << c.snake;
    EXPECT_EQ(room2->showWaveform, c.waveform != 0) << c.waveform;
  }
  EXPECT_EQ(room2->waveform.barCount, 256u);  // updated by the frames that showed the bars
}

TEST_F(Room2Test, BarsAndSnakeDarkenTheLightImage) {
  setGlobal("drawSnake", 1);
  setGlobal("drawWaveform", 0);
  drawFrame();
  const int snake = darkTexels(lightImage());
  EXPECT_GT(snake, 1000);
  setGlobal("drawSnake", 0);
  setGlobal("drawWaveform", 1);
  setGlobal("waveScale", 200);
  setGlobal("waveShape", 0);
  drawFrame();
  EXPECT_GT(darkTexels(lightImage()), 1000);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Room2Test, AfterTheLightPassDepthIsOnTheViewportIsTheSceneTargetsAndTheTargetIsBack) {
  setGlobal("drawSnake", 1);
  setGlobal("drawWaveform", 1);
  target.bindFramebuffer();
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glViewport(0, 0, 10, 10);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  drawRoom2(0.0f, 0.0f, 0, 0);
  GLboolean depthWrites = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(depthWrites);
  EXPECT_EQ(viewport[2], postProcess->sceneTarget.getWidth());
  EXPECT_EQ(viewport[3], postProcess->sceneTarget.getHeight());
  EXPECT_EQ(GLuint(bound), target.getId());
  EXPECT_GT(coverage(), 0.9);
}

TEST_F(Room2Test, SpeakerAnimMovesTheSpeakersApartAlongTheRoom) {
  setGlobal("drawSnake", 0);
  setGlobal("drawWaveform", 0);
  for (int slot : {0, 3, 4}) room2->meshes[slot] = kit::gl::VboMesh();
  // From far in front, the whole width of both speakers in view.
  ASSERT_EQ(
      luaL_dostring(room2Script->state, "eye, at, fov = float3(0, 90, 1500), float3(0, 90, 0), 35"),
      0);
  // The outermost covered columns of the picture.
  const auto span = [this](double shift) {
    setGlobal("speakerAnim", shift);
    drawFrame();
    std::vector<unsigned char> pixels(kWidth * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int left = kWidth, right = -1;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const unsigned char* p = &pixels[4 * (y * kWidth + x)];
        if (p[0] + p[1] + p[2] == 0) continue;
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
    return std::make_pair(left, right);
  };
  const auto still = span(0.0);
  const auto apart = span(200.0);
  ASSERT_LT(still.first, still.second);
  // 200 model units are 100 in the world: each speaker moves outwards by about 10 pixels here.
  EXPECT_LT(apart.first, still.first - 5);
  EXPECT_GT(apart.second, still.second + 5);
  const int middle = kWidth / 2;
  EXPECT_NEAR(middle - still.first, still.second - middle, 3);
}

TEST_F(Room2Test, TheSnakesWavesFollowItsSeedInBothPassesAndEveryFrame) {
  setGlobal("drawSnake", 1);
  setGlobal("drawWaveform", 0);
  drawFrame();
  const char* names[3] = {"Amp", "Freq", "Phase"};
  glm::vec4 first[3];
  for (int k = 0; k < 3; ++k) {
    first[k] = uniformVec4(room2->snakeShader, names[k]);
    EXPECT_EQ(first[k], uniformVec4(room2->snakeShadowShader, names[k])) << names[k];
  }
  drawFrame();
  for (int k = 0; k < 3; ++k) EXPECT_EQ(first[k], uniformVec4(room2->snakeShader, names[k]));

  // Truncation: 7.9 and 7.2 are both seed 7; another seed gives other waves.
  room2Params->set("snakeSeed", 7.9f);
  drawFrame();
  const glm::vec4 amp79 = uniformVec4(room2->snakeShader, "Amp");
  room2Params->set("snakeSeed", 7.2f);
  drawFrame();
  EXPECT_EQ(uniformVec4(room2->snakeShader, "Amp"), amp79);
  EXPECT_EQ(uniformVec4(room2->snakeShader, "Phase"), snakeWaves(7.0f, 1.0f, 1.0f).phase);
  EXPECT_NE(snakeWaves(8.0f, 1.0f, 1.0f).amp, snakeWaves(7.0f, 1.0f, 1.0f).amp);
}

TEST(SnakeWavesTest, AmplitudeAndFrequencyScaleTheDrawsAndPhasesStayWithinATurn) {
  const SnakeWaves unit = snakeWaves(3.0f, 1.0f, 1.0f);
  const SnakeWaves scaled = snakeWaves(3.0f, 40.0f, 0.5f);
  EXPECT_EQ(scaled.amp, 40.0f * unit.amp);
  EXPECT_EQ(scaled.freq, 0.5f * unit.freq);
  EXPECT_EQ(snakeWaves(3.0f, 0.0f, 1.0f).amp, glm::vec4(0.0f));
  // The first draw goes to w: a generator of the same seed confirms the order.
  kit::Rand random(3u);
  EXPECT_EQ(unit.amp.w, random.nextFloat());
  for (int k = 0; k < 4; ++k) {
    EXPECT_GE(unit.phase[k], 0.0f);
    EXPECT_LE(unit.phase[k], 6.2831855f);
  }
  // Seeds an integer cannot hold seed like 0 instead of being undefined.
  EXPECT_EQ(snakeWaves(std::nanf(""), 1.0f, 1.0f).amp, snakeWaves(0.0f, 1.0f, 1.0f).amp);
}

}  // namespace
