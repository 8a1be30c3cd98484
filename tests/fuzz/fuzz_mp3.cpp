// Fuzz target for the sound layer's MP3 path as the program drives it: streams decoded in place or
// on their own thread, their length, seeks and reads. Relies on kit/sound.h, SDL's dummy driver.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "kit/sound.h"
#include "tests/fuzz/fuzz_harnesses.h"

namespace {

namespace sound = kit::sound;

// One output for every input (opening a device per input costs more than most decodes), paused so
// that positions stay where they are set. Inputs never reach a real sound card.
bool openOutput() {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  return sound::init(sound::kDefaultDevice, 44100) && sound::pause();
}

// Whatever the position, the spectrum is finite and the samples are the stream's own from there
// on (16-bit, so within [-1, 1]) followed by zeros.
void readAt(sound::Stream stream, std::int64_t position, std::int64_t length) {
  float magnitudes[512];
  if (sound::getData(stream, magnitudes, sound::kDataFft1024) != 2048)
    fuzz::fail("the spectrum was not 512 magnitudes");
  for (float m : magnitudes)
    if (!(m >= 0.0f && m < 1e6f)) fuzz::fail("a spectrum magnitude out of range");
  constexpr std::int64_t kFloats = 1000;
  float samples[kFloats];
  const int got = sound::getData(stream, samples, sound::kDataFloat | (kFloats * 4));
  // Each 16-bit sample left in the stream reads as one float.
  const std::int64_t expected = std::min(kFloats, (length - position) / 2) * 4;
  if (got != expected) fuzz::fail("a sample read returned the wrong count");
  for (int i = 0; i < kFloats; ++i) {
    if (i * 4 >= got ? samples[i] != 0.0f : !(std::fabs(samples[i]) <= 1.0f))
      fuzz::fail("a sample read outside the stream or past its end");
  }
}

}  // namespace

int fuzz::mp3(const std::uint8_t* data, std::size_t size) {
  static const bool ready = openOutput();
  if (!ready) fail("the dummy audio output would not open");
  if (size == 0) return 0;
  // Even-sized inputs decode as the show's music does, on a thread of their own with a seek and a
  // read made while it runs; odd-sized ones decode whole inside createStream().
  const bool background = size % 2 == 0;
  const std::uint32_t flags =
      sound::kStreamPrescan | (background ? sound::kStreamBackground : std::uint32_t{0});
  sound::Stream stream = sound::createStream(data, 0, size, flags);
  if (!stream) {
    // Inputs of a few kilobytes decode to a few megabytes at most, so running out of memory
    // means the decoder believed a header over the bytes it has.
    if (sound::errorCode() != sound::kErrorFormat) fail("refused bytes without a format error");
    return 0;
  }
  // A seek while the stream decodes, before its end is known: inside most streams when the last
  // byte is even, past the end of any stream from a few kilobytes when it is odd. Both are whole
  // frames of mono and of stereo.
  const std::int64_t earlySeek = data[size - 1] % 2 ? std::int64_t{1} << 30 : 4000;
  if (background) {
    if (!sound::setPosition(stream, earlySeek)) fail("a seek during the decode was refused");
    float magnitudes[512];
    if (sound::getData(stream, magnitudes, sound::kDataFft1024) != 2048)
      fail("the spectrum during the decode was not 512 magnitudes");
    // Only memory can fail a decode whose first block is out, and these inputs are small.
    if (!sound::waitDecoded(stream)) fail("a background decode failed after its first block");
  }
  const std::int64_t length = sound::getLength(stream);
  if (length <= 0 || length % 2) fail("a decoded stream without whole 16-bit samples");
  if (!(sound::bytesToSeconds(stream, length) > 0.0)) fail("a decoded stream without a rate");
  if (background && sound::getPosition(stream) != std::min(earlySeek, length))
    fail("a seek made during the decode did not land inside the decoded stream");
  for (std::int64_t target : {std::int64_t{-5000}, std::int64_t{0}, std::int64_t{3}, length / 2 + 1,
                              length - 1, length, length + 999}) {
    if (!sound::setPosition(stream, target)) fail("a seek was refused");
    const std::int64_t position = sound::getPosition(stream);
    // Seeks round down to a whole frame of at most two 16-bit channels, within the stream.
    const std::int64_t wanted = std::clamp<std::int64_t>(target, 0, length);
    if (position > wanted || position <= wanted - 4 || position % 2)
      fail("a seek landed off its frame");
    if (sound::secondsToBytes(stream, sound::bytesToSeconds(stream, position)) != position)
      fail("a position did not survive the round trip through seconds");
    readAt(stream, position, length);
  }
  if (!sound::freeStream(stream)) fail("a stream would not close");
  return 0;
}
