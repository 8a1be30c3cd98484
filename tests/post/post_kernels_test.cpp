// The post chain's tables: blur kernel, streak taps of a 1280 x 720 chain, output letterbox.
// Relies on post/post_kernels and post/letterbox only (no GL).
#include "post/post_kernels.h"

#include <gtest/gtest.h>

#include <cmath>

#include "post/letterbox.h"

// The arrays start filled with 7 so the test can see which entries buildBlurKernel writes: 13
// taps, then zeros in every slot up to kBlurKernelSize. Each offset is whole texels times one over
// the target size; (-2, 0) becomes -2/320 on x. Each tap carries one weight in all four channels,
// and the weights sum to 1.
TEST(BlurKernelTest, ThirteenDiamondTapsWithNormalisedGaussianWeights) {
  glm::vec2 offsets[kBlurKernelSize];
  glm::vec4 weights[kBlurKernelSize];
  for (int i = 0; i < kBlurKernelSize; ++i) {
    offsets[i] = glm::vec2(7.0f);
    weights[i] = glm::vec4(7.0f);
  }
  buildBlurKernel(320, 180, offsets, weights);

  struct Tap {
    int x, y;
    float weight;
  };
  const Tap taps[13] = {{-2, 0, 0.0248825f}, {-1, -1, 0.0676376f}, {-1, 0, 0.1115155f},
                        {-1, 1, 0.0676376f}, {0, -2, 0.0248825f},  {0, -1, 0.1115155f},
                        {0, 0, 0.183858f},   {0, 1, 0.1115155f},   {0, 2, 0.0248825f},
                        {1, -1, 0.0676376f}, {1, 0, 0.1115155f},   {1, 1, 0.0676376f},
                        {2, 0, 0.0248825f}};
  float sum = 0.0f;
  for (int i = 0; i < 13; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(offsets[i].x, taps[i].x * (1.0f / 320.0f));
    EXPECT_FLOAT_EQ(offsets[i].y, taps[i].y * (1.0f / 180.0f));
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(weights[i][c], taps[i].weight, 1e-6f);
    sum += weights[i].x;
  }
  EXPECT_NEAR(sum, 1.0f, 1e-6f);
  for (int i = 13; i < kBlurKernelSize; ++i) {
    EXPECT_EQ(offsets[i], glm::vec2(0.0f));
    EXPECT_EQ(weights[i], glm::vec4(0.0f));
  }
}

// A 1280 x 720 chain has a 320 x 180 glow target.
TEST(StreakTest, PassesOfA1280ChainLengthenEightfoldAndCutFarTaps) {
  StreakPass passes[kStreakPasses];
  buildStreakLine(0, 320, 180, passes);
  struct Expected {
    float s, stepX, outputScale;
    int keptTaps;
    glm::vec4 tap0;
  };
  const Expected expected[kStreakPasses] = {
      {0.31866f, 1.0f / 320, 1.0f, 8, glm::vec4(0.5f, 0.5f, 0.5f, 1.0f)},
      {2.54928f, 8.0f / 320, 1.0f, 8, glm::vec4(0.9166667f, 0.9166667f, 0.9166667f, 1.0f)},
      {20.39425f, 64.0f / 320, 1.0f / 3.0f, 5, glm::vec4(1.25f, 1.25f, 1.25f, 1.0f)},
  };
  for (int p = 0; p < kStreakPasses; ++p) {
    SCOPED_TRACE(p);
    const StreakPass& pass = passes[p];
    EXPECT_NEAR(pass.scale, expected[p].s, 1e-4f);
    EXPECT_FLOAT_EQ(pass.step.x, expected[p].stepX);
    EXPECT_FLOAT_EQ(pass.step.y, 0.0f);
    EXPECT_FLOAT_EQ(pass.outputScale, expected[p].outputScale);
    EXPECT_EQ(pass.offsets[0], glm::vec2(0.0f));
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(pass.weights[0][c], expected[p].tap0[c], 1e-6f);
    for (int k = 0; k < kStreakTaps; ++k) {
      SCOPED_TRACE(k);
      if (k < expected[p].keptTaps) {
        EXPECT_FLOAT_EQ(pass.offsets[k].x, k * expected[p].stepX);
        EXPECT_FLOAT_EQ(pass.weights[k].w, 1.0f);
      } else {
        EXPECT_EQ(pass.offsets[k], glm::vec2(0.0f));
        EXPECT_EQ(pass.weights[k], glm::vec4(0.0f));
      }
    }
  }
  // Tap 1 of pass 0: palette colour 1 (0.8, 0.3, 0.3) in the white row, faded by 0.9 ^ s.
  const float lum = static_cast<float>(std::pow(0.9, 0.31866));
  EXPECT_NEAR(passes[0].weights[1].x, lum * 0.5f, 1e-5f);
  // Pass 2 uses row 0: 1 + (c - 1) / 3 for palette colour 1's green, 0.3.
  EXPECT_NEAR(passes[2].weights[1].y, (1.0f - 0.7f / 3.0f) * std::pow(0.9, 20.39425) * 1.5f, 1e-5f);
}

TEST(StreakTest, SecondLineReachesLeft) {
  StreakPass passes[kStreakPasses];
  buildStreakLine(1, 320, 180, passes);
  EXPECT_FLOAT_EQ(passes[0].step.x, -1.0f / 320);
  EXPECT_NEAR(passes[0].step.y, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(passes[1].offsets[3].x, -24.0f / 320);
}

// The picture keeps the full width at a 16:9 height, centred vertically. 1024 x 768 gives a height
// of 1024 * 9/16 = 576 and a y offset of (768 - 576)/2 = 96. A window wider than 16:9 gets a
// taller picture and a negative offset: 2560 x 1080 gives 1440 rows at -180. For 1366, 1366 * 9/16
// = 768.375 becomes 768, so the offset is 0.
TEST(LetterboxTest, PictureSpansTheWidthAt16By9) {
  struct Case {
    int width, height;
    glm::ivec4 viewport;
  };
  const Case cases[] = {
      {1280, 720, {0, 0, 1280, 720}},      {1024, 768, {0, 96, 1024, 576}},
      {640, 480, {0, 60, 640, 360}},       {1920, 1200, {0, 60, 1920, 1080}},
      {2560, 1080, {0, -180, 2560, 1440}}, {1366, 768, {0, 0, 1366, 768}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    EXPECT_EQ(letterboxViewport(c.width, c.height), c.viewport);
  }
}
