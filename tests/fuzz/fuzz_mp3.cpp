// Fuzz target for the sound layer's MP3 path: any bytes decode or are refused with an error code,
// and the spectrum reads anywhere around a decoded stream.
#include "kit/sound.h"
#include "kit/sound_pcm.h"
#include "tests/fuzz/fuzz_harnesses.h"

int fuzz::mp3(const std::uint8_t* data, std::size_t size) {
  kit::sound::detail::Pcm pcm;
  int code = kit::sound::detail::decodeMp3(data, size, pcm);
  if (code != kit::sound::kOk) return 0;
  if (pcm.channels <= 0 || pcm.rate <= 0) fail("a decoded stream without channels or rate");
  float magnitudes[512];
  const std::int64_t frames = pcm.frames();
  for (std::int64_t frame :
       {std::int64_t{-2000}, std::int64_t{0}, frames / 2, frames - 1, frames + 7})
    kit::sound::detail::spectrum1024(pcm, frame, magnitudes);
  return 0;
}
