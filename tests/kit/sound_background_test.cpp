// Streams decoded in the background: silent at their set position until the decode is done, then
// the same stream as one decoded at once; refused bytes, and streams freed while they decode.
// Relies on SDL's dummy driver, sox and lame for the tone, and one-processor affinity to hold the
// decode after its first block.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

#include "kit/sound.h"
#include "tests/support/tone_mp3.h"

namespace sound = kit::sound;

namespace {

// Runs the test on one processor, where background decodes hold after their first block.
class SoundBackgroundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    dir_ = testsupport::audioScratchDir();
    ASSERT_TRUE(testsupport::makeToneMp3(dir_ / "tone.mp3", {440.0, 660.0, 0.6, 3.0}));
    bytes_ = testsupport::readFileBytes(dir_ / "tone.mp3");
    ASSERT_TRUE(sound::init(sound::kDefaultDevice, 44100)) << sound::errorCode();
    ASSERT_TRUE(sound::pause());
    ASSERT_EQ(sched_getaffinity(0, sizeof all_, &all_), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &all_)) {
        CPU_SET(cpu, &one);
        break;
      }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  }
  void TearDown() override {
    sched_setaffinity(0, sizeof all_, &all_);
    sound::free();
    std::filesystem::remove_all(dir_);
  }

  sound::Stream create(std::uint32_t flags) {
    return sound::createStream(bytes_.data(), 0, bytes_.size(), sound::kStreamPrescan | flags);
  }

  static std::vector<float> samples(sound::Stream stream, int count, int* bytes) {
    std::vector<float> out(count, 1.0f);
    *bytes = sound::getData(stream, out.data(), sound::kDataFloat | std::uint32_t(count * 4));
    return out;
  }

  std::filesystem::path dir_;
  kit::Buffer bytes_;
  cpu_set_t all_;
};

}  // namespace

TEST_F(SoundBackgroundTest, SilentAtItsPositionUntilDecodedThenTheSameAsDecodedAtOnce) {
  const sound::Stream atOnce = create(0);
  const sound::Stream later = create(sound::kStreamBackground);
  ASSERT_NE(atOnce, 0u);
  ASSERT_NE(later, 0u) << sound::errorCode();
  ASSERT_EQ(sound::streamStatus(later), sound::kErrorBusy);
  const std::int64_t length = sound::getLength(atOnce);

  // Held: the rate is known, the end is not, and what is heard is silence.
  EXPECT_EQ(sound::secondsToBytes(later, 1.0), 44100 * 4);
  ASSERT_TRUE(sound::play(later, false));
  ASSERT_TRUE(sound::setPosition(later, length + 4000));
  EXPECT_EQ(sound::getPosition(later), length + 4000);
  EXPECT_FALSE(sound::reachedEnd(later));
  float bins[512];
  std::fill(std::begin(bins), std::end(bins), 1.0f);
  EXPECT_EQ(sound::getData(later, bins, sound::kDataFft1024), 2048);
  EXPECT_TRUE(std::all_of(std::begin(bins), std::end(bins), [](float v) { return v == 0.0f; }));
  int got = -1;
  std::vector<float> silent = samples(later, 64, &got);
  EXPECT_EQ(got, 0);
  EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](float v) { return v == 0.0f; }));
  EXPECT_EQ(sound::streamStatus(later), sound::kErrorBusy);

  // Done: the seek made meanwhile lands at the end, and the stream is the one decoded at once.
  sound::releaseBackgroundDecodes();
  ASSERT_TRUE(sound::waitDecoded(later));
  EXPECT_EQ(sound::streamStatus(later), sound::kOk);
  EXPECT_EQ(sound::getPosition(later), length);
  EXPECT_TRUE(sound::reachedEnd(later));
  EXPECT_EQ(sound::getLength(later), length);
  for (std::int64_t at : {std::int64_t{0}, length / 3}) {
    ASSERT_TRUE(sound::setPosition(atOnce, at));
    ASSERT_TRUE(sound::setPosition(later, at));
    int gotOnce = 0, gotLater = 0;
    EXPECT_EQ(samples(later, 4096, &gotLater), samples(atOnce, 4096, &gotOnce)) << at;
    EXPECT_EQ(gotLater, gotOnce);
  }
}

// A seek far past any end while the end is unknown (what a time too far to convert becomes)
// keeps a position that converts to a sane time, and lands at the end once decoded.
TEST_F(SoundBackgroundTest, FarSeeksDuringTheDecodeStayInRangeAndLandAtTheEnd) {
  const std::int64_t length = sound::getLength(create(0));
  const sound::Stream later = create(sound::kStreamBackground);
  ASSERT_NE(later, 0u) << sound::errorCode();
  ASSERT_TRUE(sound::play(later, false));
  const std::int64_t far = std::numeric_limits<std::int64_t>::max();
  for (std::int64_t to : {far, far - 3, far / 4, std::int64_t(1) << 40}) {
    ASSERT_TRUE(sound::setPosition(later, to)) << to;
    const std::int64_t at = sound::getPosition(later);
    EXPECT_GT(at, length) << to;
    const double seconds = sound::bytesToSeconds(later, at);
    // No more than an MPEG frame of sound for every four bytes of the file.
    EXPECT_LE(seconds, (double(bytes_.size()) / 4 + 1) * 1152 / 44100) << to;
  }
  sound::releaseBackgroundDecodes();
  ASSERT_TRUE(sound::waitDecoded(later));
  EXPECT_EQ(sound::getPosition(later), length);
  EXPECT_TRUE(sound::reachedEnd(later));
}

TEST_F(SoundBackgroundTest, BytesThatAreNoMp3AreRefusedAtCreation) {
  const std::string words = "not music at all, just some words in a file\n";
  EXPECT_EQ(sound::createStream(words.data(), 0, words.size(), sound::kStreamBackground), 0u);
  EXPECT_EQ(sound::errorCode(), sound::kErrorFormat);
}

TEST_F(SoundBackgroundTest, StreamsHeldMidDecodeAreFreedAndJoined) {
  const sound::Stream first = create(sound::kStreamBackground);
  const sound::Stream second = create(sound::kStreamBackground);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  // Neither was released: freeing one stops its decode, closing the device stops the other.
  EXPECT_TRUE(sound::freeStream(first));
  EXPECT_EQ(sound::streamStatus(first), sound::kErrorHandle);
  EXPECT_TRUE(sound::free());
  EXPECT_EQ(sound::streamStatus(second), sound::kErrorInit);
}
