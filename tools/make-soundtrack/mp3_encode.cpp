// Encodes with libmp3lame. No ID3 tag is written and the encoder records no time or host, so
// the same samples always give the same bytes; the tag frame written last makes playback gapless.
#include "tools/make-soundtrack/mp3_encode.h"

#include <lame/lame.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace soundtrack {

std::vector<unsigned char> encodeMp3(const Bus& audio, int kbps) {
  lame_global_flags* lame = lame_init();
  if (!lame) throw std::runtime_error("lame_init failed");
  lame_set_num_channels(lame, 2);
  lame_set_in_samplerate(lame, kSampleRate);
  lame_set_out_samplerate(lame, kSampleRate);
  lame_set_VBR(lame, vbr_off);
  lame_set_brate(lame, kbps);
  lame_set_mode(lame, JOINT_STEREO);
  lame_set_quality(lame, 2);
  lame_set_bWriteVbrTag(lame, 1);
  lame_set_write_id3tag_automatic(lame, 0);
  if (lame_init_params(lame) < 0) {
    lame_close(lame);
    throw std::runtime_error("lame refused its settings");
  }

  constexpr int kChunk = 8192;
  std::vector<float> interleaved(2 * kChunk);
  std::vector<unsigned char> chunk(kChunk * 5 / 4 + 7200);
  std::vector<unsigned char> file;
  for (std::int64_t at = 0; at < audio.frames(); at += kChunk) {
    const int n = static_cast<int>(std::min<std::int64_t>(kChunk, audio.frames() - at));
    for (int i = 0; i < n; ++i) {
      interleaved[2 * i] = audio.left[at + i];
      interleaved[2 * i + 1] = audio.right[at + i];
    }
    const int bytes = lame_encode_buffer_interleaved_ieee_float(
        lame, interleaved.data(), n, chunk.data(), static_cast<int>(chunk.size()));
    if (bytes < 0) {
      lame_close(lame);
      throw std::runtime_error("lame failed to encode");
    }
    file.insert(file.end(), chunk.begin(), chunk.begin() + bytes);
  }
  const int tail = lame_encode_flush(lame, chunk.data(), static_cast<int>(chunk.size()));
  if (tail > 0) file.insert(file.end(), chunk.begin(), chunk.begin() + tail);

  // The first frame was reserved for the tag; now that lengths are known, fill it in.
  unsigned char tag[4096];
  const std::size_t tagBytes = lame_get_lametag_frame(lame, tag, sizeof tag);
  lame_close(lame);
  if (tagBytes == 0 || tagBytes > file.size()) throw std::runtime_error("lame gave no tag frame");
  std::memcpy(file.data(), tag, tagBytes);
  return file;
}

}  // namespace soundtrack
