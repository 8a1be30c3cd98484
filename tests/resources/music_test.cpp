// The music clock and its per-frame analyses: the paused start, seeks, one fetch per frame, the
// band sums, and the silent show on the fallback clock without a device or with a bad file.
// Relies on SDL's dummy audio driver and on MP3s made at test time with sox and lame.
#include "resources/music.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <thread>

#include "kit/asset_folders.h"
#include "kit/console.h"
#include "tests/support/tone_mp3.h"

namespace {

int fftFetches = 0;
int sampleFetches = 0;

// Stands in for the sound layer: bin i holds i, sample j holds j.
int countingFetch(kit::sound::Stream, void* out, std::uint32_t request) {
  auto* values = static_cast<float*>(out);
  if (request == kit::sound::kDataFft1024) {
    ++fftFetches;
    for (int i = 0; i < 512; ++i) values[i] = static_cast<float>(i + fftFetches * 1000);
    return 2048;
  }
  ++sampleFetches;
  for (int j = 0; j < 1024; ++j) values[j] = static_cast<float>(j + sampleFetches * 10000);
  return 4096;
}

class MusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    dir_ = testsupport::audioScratchDir();
    kit::resetAssetDirectories();
    kit::addAssetDirectory(dir_);
    kit::setConsoleStream(&log_);
  }
  void TearDown() override {
    releaseMusic();
    musicDataFetch = kit::sound::getData;
    musicData.reset();
    musicPaused = false;
    fallbackClock = 0.0f;
    std::fill(std::begin(fftBins), std::end(fftBins), 0.0f);
    std::fill(std::begin(waveformSamples), std::end(waveformSamples), 0.0f);
    invalidateMusicFrame();
    kit::setConsoleStream(nullptr);
    kit::resetAssetDirectories();
    std::filesystem::remove_all(dir_);
  }

  static void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

  std::filesystem::path dir_;
  std::ostringstream log_;
};

TEST_F(MusicTest, LoadsPausedAtZeroAndSeeksKeepItPaused) {
  ASSERT_TRUE(testsupport::makeToneMp3(dir_ / "ashwren06.mp3", {440.0, 440.0, 0.5, 3.0}));
  loadMusic("ashwren06.mp3");
  ASSERT_NE(musicStream, 0u) << log_.str();
  EXPECT_TRUE(musicPaused);
  EXPECT_EQ(log_.str(), "");
  EXPECT_LT(getMusicTime(), 0.01);

  setMusicTime(1.5f);
  EXPECT_EQ(getMusicTime(), 1.5);
  sleepMs(150);
  EXPECT_EQ(getMusicTime(), 1.5);

  startMusic();
  EXPECT_FALSE(musicPaused);
  sleepMs(300);
  EXPECT_GT(getMusicTime(), 1.5);
  EXPECT_LT(getMusicTime(), 2.5);

  // A seek before the start: the fallback clock stops at 0 and the music goes to its start.
  setMusicTime(-1.0f);
  EXPECT_EQ(fallbackClock, 0.0f);
  EXPECT_LT(getMusicTime(), 0.2);
}

// Seeks to times the stream cannot convert: past the end lands at the end, NaN at the start.
TEST_F(MusicTest, SeeksTooFarLandAtTheEndAndNaNAtTheStart) {
  ASSERT_TRUE(testsupport::makeToneMp3(dir_ / "ashwren06.mp3", {440.0, 440.0, 0.5, 2.0}));
  loadMusic("ashwren06.mp3");
  ASSERT_NE(musicStream, 0u) << log_.str();
  const std::int64_t end = kit::sound::getLength(musicStream);
  ASSERT_GT(end, 0);
  const float inf = std::numeric_limits<float>::infinity();
  for (float to : {inf, 1e30f, 3.0e9f, 5.0f}) {
    setMusicTime(1.0f);
    setMusicTime(to);
    EXPECT_EQ(kit::sound::getPosition(musicStream), end) << to;
    EXPECT_GE(getMusicTime(), 2.0) << to;
  }
  setMusicTime(1.0f);
  setMusicTime(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(kit::sound::getPosition(musicStream), 0);
  EXPECT_EQ(getMusicTime(), 0.0);
  setMusicTime(1.0f);
  setMusicTime(-inf);
  EXPECT_EQ(getMusicTime(), 0.0);
}

// A file shorter than the show: once it has played out, the fallback clock carries the time on
// from its end, and seeks past it and back work.
TEST_F(MusicTest, ClockGoesOnPastTheEndOfAShortStream) {
  ASSERT_TRUE(testsupport::makeToneMp3(dir_ / "ashwren06.mp3", {440.0, 440.0, 0.5, 0.3}));
  loadMusic("ashwren06.mp3");
  ASSERT_NE(musicStream, 0u) << log_.str();
  const double end = kit::sound::bytesToSeconds(musicStream, kit::sound::getLength(musicStream));
  advanceFallbackClock(10.0);
  startMusic();
  for (int wait = 0; wait < 40 && getMusicTime() < end; ++wait) sleepMs(50);
  ASSERT_EQ(getMusicTime(), end);
  advanceFallbackClock(11.0);
  EXPECT_NEAR(getMusicTime(), end, 1e-6);
  EXPECT_TRUE(std::regex_search(
      log_.str(), std::regex("(^|\n)Music ended early at [0-9.]+ s; the show goes on silent\n")))
      << log_.str();
  advanceFallbackClock(13.5);
  EXPECT_NEAR(getMusicTime(), end + 2.5, 1e-4);

  setMusicTime(100.0f);
  EXPECT_EQ(getMusicTime(), 100.0);
  advanceFallbackClock(14.5);
  EXPECT_NEAR(getMusicTime(), 101.0, 1e-4);

  // Back inside the stream, the stream is the clock again.
  setMusicTime(0.1f);
  EXPECT_NEAR(getMusicTime(), 0.1, 0.05);
  EXPECT_LT(getMusicTime(), end);
}

TEST_F(MusicTest, AnalysesAreFetchedOncePerFrame) {
  musicDataFetch = countingFetch;
  const float* first = getFFT();
  float bin7 = first[7];
  EXPECT_EQ(getFFT()[7], bin7);
  EXPECT_EQ(fftFetches, 1);
  getWaveform();
  EXPECT_EQ(getWaveform()[3], 10006.0f);  // sample 2k: the left channel
  EXPECT_EQ(sampleFetches, 1);

  invalidateMusicFrame();
  EXPECT_NE(getFFT()[7], bin7);
  EXPECT_EQ(getWaveform()[3], 20006.0f);
  EXPECT_EQ(fftFetches, 2);
  EXPECT_EQ(sampleFetches, 2);
}

TEST_F(MusicTest, BandSumsFollowTheirBins) {
  musicDataFetch = [](kit::sound::Stream, void* out, std::uint32_t) {
    for (int i = 0; i < 512; ++i) static_cast<float*>(out)[i] = static_cast<float>(i);
    return 2048;
  };
  getFFT();
  // Sums of bin indices: 0, 2-3, 8-11, 24-31, 64-79, 160-191, 384-447, 448-479, 480-511.
  const float expected[9] = {0, 5, 38, 220, 1144, 5616, 26592, 14832, 15856};
  for (int b = 0; b < 9; ++b) EXPECT_EQ(fftBands[b], expected[b]) << "band " << b;
}

TEST_F(MusicTest, WithoutDeviceShowRunsSilentOnFallbackClock) {
  setenv("SDL_AUDIODRIVER", "quon-no-such-driver", 1);
  loadMusic("ashwren06.mp3");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_EQ(log_.str(), "BASS error " + std::to_string(kit::sound::kErrorDriver) + "\n");
  EXPECT_EQ(musicStream, 0u);

  const float* bins = getFFT();
  const float* samples = getWaveform();
  EXPECT_TRUE(std::all_of(bins, bins + 512, [](float v) { return v == 0.0f; }));
  EXPECT_TRUE(std::all_of(samples, samples + 512, [](float v) { return v == 0.0f; }));

  // However long loading took, the clock starts at the first update.
  advanceFallbackClock(40.0);
  EXPECT_EQ(getMusicTime(), 0.0);
  advanceFallbackClock(40.25);
  EXPECT_EQ(getMusicTime(), 0.25);

  struct Seek {
    float to;
    double clock;
  };
  for (Seek s :
       {Seek{3.0f, 3.0}, Seek{-1.0f, 0.0}, Seek{std::numeric_limits<float>::quiet_NaN(), 0.0}}) {
    setMusicTime(s.to);
    EXPECT_EQ(getMusicTime(), s.clock) << s.to;
  }
}

TEST_F(MusicTest, FileThatIsNoMp3IsRefusedAndShowRunsSilent) {
  std::ofstream(dir_ / "ashwren06.mp3") << "not music at all, just some words in a file\n";
  loadMusic("ashwren06.mp3");
  EXPECT_EQ(log_.str(), "BASS error " + std::to_string(kit::sound::kErrorFormat) + "\n");
  EXPECT_EQ(musicStream, 0u);
  EXPECT_NE(musicData, nullptr);
  EXPECT_FALSE(musicPaused);

  advanceFallbackClock(1.0);
  advanceFallbackClock(1.5);
  EXPECT_EQ(getMusicTime(), 0.5);
  EXPECT_EQ(getFFT()[23], 0.0f);
}

TEST_F(MusicTest, MissingAssetThrows) {
  EXPECT_THROW(loadMusic("absent.mp3"), kit::AssetLoadExc);
}

}  // namespace
