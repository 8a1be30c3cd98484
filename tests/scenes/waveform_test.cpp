// fxRoom2's spectrum bars: nothing before the first update, the first update's targets, the rise
// and fall rates, the mirrored bins, silent music, the row's span and bars that follow the real
// soundtrack. Relies on room2_fixture.h; the music's analyses are filled in by hand but for the
// soundtrack case.
#include <algorithm>
#include <cmath>

#include "resources/music.h"
#include "tests/scenes/room2_fixture.h"

namespace {

constexpr float kPi = 3.1415927f;

class WaveformTest : public Room2Test {
 protected:
  void SetUp() override {
    Room2Test::SetUp();
    const struct {
      const char* name;
      double value;
    } globals[] = {{"wavePosY", 8},        {"waveFFTMinSize", 0.1}, {"waveFFTMaxSize", 0.8},
                   {"waveFFTScale", 2},    {"waveFFTWeight", 0.5},  {"waveUpRate", 0.5},
                   {"waveDownRate", 0.25}, {"waveScale", 100},      {"waveShape", 0.5},
                   {"waveWeight", 0.25}};
    for (const auto& g : globals) setGlobal(g.name, g.value);
    setMusic(0.0f, 0.0f);
  }
  void TearDown() override {
    std::fill(std::begin(fftBins), std::end(fftBins), 0.0f);
    std::fill(std::begin(waveformSamples), std::end(waveformSamples), 0.0f);
    invalidateMusicFrame();
    Room2Test::TearDown();
  }
  // Every bin and every sample at one level, as this frame's analyses.
  void setMusic(float bin, float sample) {
    std::fill(std::begin(fftBins), std::end(fftBins), bin);
    std::fill(std::begin(waveformSamples), std::end(waveformSamples), sample);
    fftValid = waveformValid = true;
  }
  // The target of bar i for flat music, from the globals set above.
  static float barTarget(int i, float bin, float sample) {
    const float t = i / 255.0f;
    const float loud = std::sqrt(0.25f * 2.0f * sample * sample);
    const float f = std::max(std::min(bin * 2.0f, 0.8f), 0.1f);
    const float level =
        ((std::sin(kPi * t) - 1.0f) * 0.5f + 1.0f) * ((loud - 1.0f) * 0.25f + 1.0f) * 100.0f;
    return level + (level * f / 0.8f - level) * 0.5f;
  }
  Waveform& bars() { return room2->waveform; }
};

TEST_F(WaveformTest, NothingIsDrawnBeforeTheFirstUpdate) {
  EXPECT_EQ(bars().barCount, 0u);
  EXPECT_EQ(bars().waveBars, nullptr);
  target.bindFramebuffer();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  room2->sceneCamera.lookAt(glm::vec3(0, 100, 600), glm::vec3(0, 100, 0), glm::vec3(0, 1, 0));
  bars().renderWaveform(room2->sceneCamera, false);
  EXPECT_EQ(coverage(), 0.0);
  bars().updateWaveform(1.0f, 5.0f);
  bars().renderWaveform(room2->sceneCamera, false);
  EXPECT_GT(coverage(), 0.01);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(WaveformTest, TheFirstUpdatePlacesTheRowAndSetsEveryTarget) {
  setMusic(0.3f, 0.5f);
  bars().updateWaveform(0.75f, 4.0f);
  EXPECT_EQ(bars().fadeIn, glm::vec2(0.75f, 4.0f));
  ASSERT_EQ(bars().barCount, 256u);
  EXPECT_FLOAT_EQ(bars().waveBars[0].x, -830.0f);
  EXPECT_FLOAT_EQ(bars().waveBars[255].x, 830.0f);
  for (int i : {0, 64, 127, 128, 255}) {
    const WaveBar& bar = bars().waveBars[i];
    EXPECT_NEAR(bar.x, -830.0f + 1660.0f * i / 255.0f, 1e-3f) << i;
    EXPECT_EQ(bar.y, 8.0f);
    EXPECT_EQ(bar.z, 0.0f);
    EXPECT_NEAR(bar.height, barTarget(i, 0.3f, 0.5f), 1e-3f) << i;
  }
  // Later updates move heights only, wherever "wavePosY" goes.
  setGlobal("wavePosY", 300);
  bars().updateWaveform(1.0f, 4.0f);
  EXPECT_EQ(bars().waveBars[10].y, 8.0f);
  EXPECT_NEAR(bars().waveBars[10].x, -830.0f + 1660.0f * 10 / 255.0f, 1e-3f);
}

TEST_F(WaveformTest, HeightsRiseAndFallAtTheScriptsRates) {
  bars().updateWaveform(1.0f, 4.0f);
  const float quiet = bars().waveBars[100].height;
  EXPECT_NEAR(quiet, barTarget(100, 0.0f, 0.0f), 1e-3f);
  setMusic(0.4f, 0.8f);
  const float loud = barTarget(100, 0.4f, 0.8f);
  ASSERT_GT(loud, quiet);
  bars().updateWaveform(1.0f, 4.0f);
  EXPECT_NEAR(bars().waveBars[100].height, quiet + (loud - quiet) * 0.5f, 1e-3f);  // up rate
  const float risen = bars().waveBars[100].height;
  setMusic(0.0f, 0.0f);
  bars().updateWaveform(1.0f, 4.0f);
  EXPECT_NEAR(bars().waveBars[100].height, risen + (quiet - risen) * 0.25f, 1e-3f);  // down rate

  struct Case {
    double rate;
  } cases[] = {{1.0}, {0.0}};
  for (const Case& c : cases) {
    setGlobal("waveUpRate", c.rate);
    setGlobal("waveDownRate", c.rate);
    const float before = bars().waveBars[100].height;
    for (float level : {0.4f, 0.05f}) {
      setMusic(level, level);
      bars().updateWaveform(1.0f, 4.0f);
      const float expected = c.rate == 1.0 ? barTarget(100, level, level) : before;
      EXPECT_NEAR(bars().waveBars[100].height, expected, 1e-3f) << "rate " << c.rate;
    }
  }
}

TEST_F(WaveformTest, BarsMirrorTheSpectrumAroundTheMiddleOfTheRow) {
  const struct {
    int bar, bin;
  } cases[] = {{0, 511}, {1, 507}, {127, 3}, {128, 0}, {129, 4}, {255, 508}};
  for (const auto& c : cases) EXPECT_EQ(waveBarBin(c.bar), c.bin) << c.bar;
  // A spectrum with energy in one bin raises only the bar that reads it.
  setGlobal("waveUpRate", 1);
  bars().updateWaveform(1.0f, 4.0f);
  fftBins[507] = 0.4f;
  bars().updateWaveform(1.0f, 4.0f);
  for (int i = 0; i < 256; ++i) {
    const float expected = barTarget(i, i == 1 ? 0.4f : 0.0f, 0.0f);
    ASSERT_NEAR(bars().waveBars[i].height, expected, 1e-3f) << i;
  }
  EXPECT_GT(bars().waveBars[1].height, bars().waveBars[2].height);
}

TEST_F(WaveformTest, SilentMusicGivesTheShapedFloorOfTheRow) {
  bars().updateWaveform(1.0f, 4.0f);
  for (int i : {0, 60, 127, 200, 255}) {
    const float t = i / 255.0f;
    const float expected = ((std::sin(kPi * t) - 1.0f) * 0.5f + 1.0f) * (1.0f - 0.25f) * 100.0f *
                           (1.0f + (0.1f / 0.8f - 1.0f) * 0.5f);
    EXPECT_NEAR(bars().waveBars[i].height, expected, 1e-3f) << i;
  }
}

TEST_F(WaveformTest, BarsMoveWithTheSoundtrack) {
  loadMusic("ashwren06.mp3");
  // The bars read the spectrum at once, before a decode beside the set-up would be done.
  waitForMusic();
  if (musicStream == 0) GTEST_SKIP() << "no sound device";
  setGlobal("waveUpRate", 1);
  setGlobal("waveDownRate", 1);
  setGlobal("waveFFTScale", 30);
  std::vector<float> heights[2];
  const float times[2] = {95.0f, 110.3f};
  for (int k = 0; k < 2; ++k) {
    setMusicTime(times[k]);
    invalidateMusicFrame();
    bars().updateWaveform(1.0f, 4.0f);
    for (int i = 0; i < 256; ++i) heights[k].push_back(bars().waveBars[i].height);
  }
  releaseMusic();
  int changed = 0;
  for (int i = 0; i < 256; ++i) changed += std::fabs(heights[0][i] - heights[1][i]) > 0.5f;
  EXPECT_GT(changed, 64);
  // The music's low end, in the middle of the row, stands above its silent floor.
  EXPECT_GT(heights[0][129], barTarget(129, 0.0f, 0.0f) * 1.2f);
}

}  // namespace
