// The sound layer on SDL's dummy driver: decoding against ffmpeg, the spectrum of a sine, exact
// position conversions, the heard position through pause and seek, and refused calls.
// Relies on sox, lame and ffmpeg on the PATH for the test material and the peer decoder.
#include "kit/sound.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "tests/support/tone_mp3.h"

namespace sound = kit::sound;
using testsupport::Tone;

namespace {

constexpr int kRate = 44100;
constexpr int kFrameBytes = 4;

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    dir_ = testsupport::audioScratchDir();
  }
  void TearDown() override {
    sound::free();
    std::filesystem::remove_all(dir_);
  }

  // Opens the device and a stream of `tone`; the stream is not playing.
  sound::Stream openTone(const Tone& tone, std::filesystem::path* mp3 = nullptr) {
    std::filesystem::path path = dir_ / "tone.mp3";
    if (!testsupport::makeToneMp3(path, tone)) return 0;
    if (mp3) *mp3 = path;
    EXPECT_TRUE(sound::init(sound::kDefaultDevice, kRate)) << sound::errorCode();
    kit::Buffer bytes = testsupport::readFileBytes(path);
    sound::Stream stream =
        sound::createStream(bytes.data(), 0, bytes.size(), sound::kStreamPrescan);
    EXPECT_NE(stream, 0u) << sound::errorCode();
    return stream;
  }

  // Every float sample from the position on, as 16-bit steps.
  static std::vector<int> samplesFromPosition(sound::Stream stream, std::size_t maxSamples) {
    std::vector<float> data(maxSamples);
    int bytes = sound::getData(stream, data.data(),
                               sound::kDataFloat | static_cast<std::uint32_t>(maxSamples * 4));
    std::vector<int> steps;
    for (int i = 0; i < bytes / 4; ++i)
      steps.push_back(static_cast<int>(std::lround(data[i] * 32768.0f)));
    return steps;
  }

  std::filesystem::path dir_;
};

TEST_F(SoundTest, DecodedSamplesAgreeWithFfmpegWithinOneStep) {
  std::filesystem::path mp3;
  sound::Stream stream = openTone({440.0, 660.0, 0.6, 2.0}, &mp3);
  ASSERT_NE(stream, 0u);

  std::filesystem::path raw = dir_ / "peer.raw";
  std::string command = "ffmpeg -v error -y -i '" + mp3.string() +
                        "' -f s16le -acodec pcm_s16le '" + raw.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  kit::Buffer peerBytes = testsupport::readFileBytes(raw);
  std::vector<std::int16_t> peer(peerBytes.size() / 2);
  std::copy_n(peerBytes.data(), peer.size() * 2, reinterpret_cast<std::uint8_t*>(peer.data()));

  // Twice the expected length: the count that comes back is the stream's exact length.
  std::vector<int> ours = samplesFromPosition(stream, 4 * kRate * 2);
  ASSERT_EQ(ours.size(), peer.size());
  int worst = 0;
  for (std::size_t i = 0; i < ours.size(); ++i)
    worst = std::max(worst, std::abs(ours[i] - peer[i]));
  EXPECT_LE(worst, 1);
  EXPECT_GT(*std::max_element(ours.begin(), ours.end()), 15000);
}

TEST_F(SoundTest, SineOf1kHzPeaksInItsBin) {
  const float amplitude = 0.9f;
  sound::Stream stream = openTone({1000.0, 1000.0, amplitude, 1.0});
  ASSERT_NE(stream, 0u);
  ASSERT_TRUE(sound::setPosition(stream, sound::secondsToBytes(stream, 0.5)));

  float bins[512];
  ASSERT_EQ(sound::getData(stream, bins, sound::kDataFft1024), 2048);
  int peak = static_cast<int>(std::max_element(bins, bins + 512) - bins);
  EXPECT_EQ(peak, static_cast<int>(std::lround(1000.0 * 1024 / kRate)));  // bin 23
  // 1 kHz lies 0.22 of a bin off centre, where the window loses about 3%.
  EXPECT_GT(bins[peak], 0.9f * amplitude);
  EXPECT_LT(bins[peak], 1.02f * amplitude);
  for (int k = 40; k < 512; ++k) ASSERT_LT(bins[k], 0.01f) << "bin " << k;
}

TEST_F(SoundTest, BytesAndSecondsConvertExactlyAt44100) {
  sound::Stream stream = openTone({});
  ASSERT_NE(stream, 0u);
  struct Case {
    double seconds;
    std::int64_t bytes;
  };
  const Case cases[] = {{0.0, 0},        {1.0, 176400},    {0.5, 88200},     {1.5, 264600},
                        {-1.0, -176400}, {1.0 / kRate, 4}, {1.5 / kRate, 4}, {258.56, 45609984}};
  for (const Case& c : cases) {
    EXPECT_EQ(sound::secondsToBytes(stream, c.seconds), c.bytes) << c.seconds;
  }
  for (std::int64_t frames : {0LL, 1LL, 3LL, 44099LL, 44100LL, 66150LL, 11402495LL, 11402496LL}) {
    double seconds = sound::bytesToSeconds(stream, frames * kFrameBytes);
    EXPECT_EQ(seconds, static_cast<double>(frames) / kRate);
    EXPECT_EQ(sound::secondsToBytes(stream, seconds), frames * kFrameBytes) << frames;
  }
}

TEST_F(SoundTest, PositionHoldsWhilePausedAndAdvancesWhilePlaying) {
  // At 48 kHz the device, opened at 44.1 kHz, resamples; positions stay in the stream's frames.
  for (int rate : {kRate, 48000}) {
    SCOPED_TRACE(rate);
    sound::Stream stream = openTone({500.0, 500.0, 0.5, 3.0, rate});
    ASSERT_NE(stream, 0u);
    const std::int64_t oneSecond = sound::secondsToBytes(stream, 1.0);
    ASSERT_EQ(oneSecond, rate * kFrameBytes);
    ASSERT_TRUE(sound::play(stream, false));
    ASSERT_TRUE(sound::pause());
    ASSERT_TRUE(sound::setPosition(stream, oneSecond));
    EXPECT_EQ(sound::getPosition(stream), oneSecond);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(sound::getPosition(stream), oneSecond);

    auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(sound::start());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    double heard = sound::bytesToSeconds(stream, sound::getPosition(stream)) - 1.0;
    double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_GT(heard, 0.0);
    // Never ahead of the wall clock: what the device still holds is not yet heard.
    EXPECT_LE(heard, elapsed + 0.001);

    // Seeks out of range land on the ends.
    ASSERT_TRUE(sound::pause());
    ASSERT_TRUE(sound::setPosition(stream, -4000));
    EXPECT_EQ(sound::getPosition(stream), 0);
    ASSERT_TRUE(sound::setPosition(stream, 60 * oneSecond));
    EXPECT_EQ(sound::getPosition(stream), 3 * oneSecond);
    ASSERT_TRUE(sound::free());
  }
}

TEST_F(SoundTest, FloatDataIsZeroPastTheEnd) {
  sound::Stream stream = openTone({500.0, 700.0, 0.5, 1.0});
  ASSERT_NE(stream, 0u);
  std::int64_t end = sound::secondsToBytes(stream, 1.0);
  ASSERT_TRUE(sound::setPosition(stream, end - 100 * kFrameBytes));

  float data[1024];
  std::fill(std::begin(data), std::end(data), 7.0f);
  EXPECT_EQ(sound::getData(stream, data, sound::kDataFloat | 4096), 200 * 4);
  EXPECT_TRUE(std::all_of(data + 200, data + 1024, [](float v) { return v == 0.0f; }));
  EXPECT_TRUE(std::all_of(data, data + 200, [](float v) { return std::fabs(v) <= 1.0f; }));

  ASSERT_TRUE(sound::setPosition(stream, end));
  EXPECT_EQ(sound::getData(stream, data, sound::kDataFloat | 4096), 0);
  EXPECT_TRUE(std::all_of(data, data + 1024, [](float v) { return v == 0.0f; }));
}

TEST_F(SoundTest, RefusesWhatItCannotServe) {
  const char text[] = "This is a text file, not an MPEG audio stream.\n";
  EXPECT_EQ(sound::createStream(text, 0, sizeof text, 0), 0u);
  EXPECT_EQ(sound::errorCode(), sound::kErrorInit);

  setenv("SDL_AUDIODRIVER", "quon-no-such-driver", 1);
  EXPECT_FALSE(sound::init(sound::kDefaultDevice, kRate));
  EXPECT_EQ(sound::errorCode(), sound::kErrorDriver);
  EXPECT_FALSE(sound::init(1, kRate));
  setenv("SDL_AUDIODRIVER", "dummy", 1);

  ASSERT_TRUE(sound::init(sound::kDefaultDevice, kRate));
  EXPECT_FALSE(sound::init(sound::kDefaultDevice, kRate));
  EXPECT_EQ(sound::errorCode(), sound::kErrorAlready);

  // Bytes that are no MP3: text, noise and a WAV file.
  std::vector<std::uint8_t> noise(65536);
  std::uint32_t state = 12345;
  for (auto& b : noise)
    b = static_cast<std::uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
  std::filesystem::path wav = dir_ / "tone.wav";
  std::string command = "sox -n -r 44100 -c 2 -b 16 '" + wav.string() + "' synth 0.5 sine 440";
  ASSERT_EQ(std::system(command.c_str()), 0);
  kit::Buffer wavBytes = testsupport::readFileBytes(wav);
  struct Input {
    const char* name;
    const void* data;
    std::size_t size;
  };
  for (const Input& in :
       {Input{"text", text, sizeof text}, Input{"noise", noise.data(), noise.size()},
        Input{"wav", wavBytes.data(), wavBytes.size()}}) {
    EXPECT_EQ(sound::createStream(in.data, 0, in.size, sound::kStreamPrescan), 0u) << in.name;
    EXPECT_EQ(sound::errorCode(), sound::kErrorFormat) << in.name;
  }
  EXPECT_EQ(sound::createStream(text, 0, 0, 0), 0u);
  EXPECT_EQ(sound::errorCode(), sound::kErrorArgument);

  float bins[512];
  EXPECT_EQ(sound::getData(42, bins, sound::kDataFft1024), -1);
  EXPECT_EQ(sound::errorCode(), sound::kErrorHandle);
  EXPECT_FALSE(sound::setPosition(0, 0));
  EXPECT_EQ(sound::errorCode(), sound::kErrorHandle);
}

// Started by a user without a home folder (nobody, when the tests run as root), PulseAudio's
// client library complains about its configuration folder; nothing of that reaches standard
// error (the sound layer's error code tells that no output opened).
TEST(SoundQuietTest, AStartWithoutAHomeFolderWritesNothingToStandardError) {
  void* pulse = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!pulse) GTEST_SKIP() << "PulseAudio's client library is not installed";
  dlclose(pulse);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(out[1], STDERR_FILENO);
    close(out[0]);
    setenv("HOME", "/nonexistent", 1);
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("XDG_CONFIG_HOME");
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    constexpr uid_t kNobody = 65534;
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(2);
    if (sound::init(sound::kDefaultDevice, kRate)) sound::free();
    _exit(0);
  }
  close(out[1]);
  std::string said;
  char chunk[256];
  for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;) said.append(chunk, std::size_t(n));
  close(out[0]);
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(said, "");
}

}  // namespace
