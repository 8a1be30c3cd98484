// Decodes a whole MP3 held in memory into 16-bit PCM with mpg123, fed in steps so that the
// decoder never copies the whole file. Relies on mpg123's gapless mode for the exact length.
#include <mpg123.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <new>

#include "kit/sound.h"
#include "kit/sound_pcm.h"

namespace kit::sound::detail {

namespace {

constexpr std::size_t kFeedBytes = 64 * 1024;
// A few dozen frames per read: small enough to stay out of the allocator's mapped blocks.
constexpr std::size_t kReadBytes = 32 * 1024;

using Decoder = std::unique_ptr<mpg123_handle, decltype(&mpg123_delete)>;

Decoder openDecoder() {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
  int err = MPG123_OK;
  Decoder decoder(mpg123_new(nullptr, &err), mpg123_delete);
  if (!decoder) return decoder;
  mpg123_handle* mh = decoder.get();
  // ID3v2 tags are skipped, not parsed: nothing reads their text, and parsing holds a whole tag
  // in memory, as large as a damaged size field claims (up to 256 MB for a few bytes of input).
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_SKIP_ID3V2, 0.0);
  // Only 16-bit output, at whatever rate and channel count the file has.
  mpg123_format_none(mh);
  const long* rates = nullptr;
  std::size_t count = 0;
  mpg123_rates(&rates, &count);
  for (std::size_t i = 0; i < count; ++i)
    mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg123_open_feed(mh) != MPG123_OK) decoder.reset();
  return decoder;
}

// At the standard bitrates a byte of MPEG audio holds at most 24 frames of sound (8 kbit/s at
// 24 kHz); a rarer free-format stream beyond that only grows its samples as it decodes.
constexpr off_t kMaxFramesPerByte = 24;

// Room for the whole stream once its format is known: mpg123's estimate of its length from the
// file size and the first frames, and a second more, so that the samples are not grown and
// copied again and again as they decode. The estimate trusts a Xing or LAME frame count, so a
// few damaged bytes could ask for gigabytes: it is bounded by what the bytes can hold.
void reserveForLength(mpg123_handle* mh, std::size_t size, Pcm& pcm) {
  const off_t length = mpg123_length(mh);
  if (length <= 0) return;
  const off_t frames = std::min(length + pcm.rate, off_t(size) * kMaxFramesPerByte);
  pcm.samples.reserve(std::size_t(frames) * std::size_t(pcm.channels));
}

}  // namespace

int decodeMp3(const std::uint8_t* data, std::size_t size, Pcm& pcm,
              const std::function<bool(const Pcm&)>& progress) {
  Decoder decoder = openDecoder();
  if (!decoder) return kErrorMemory;
  mpg123_handle* mh = decoder.get();
  mpg123_set_filesize(mh, static_cast<off_t>(size));
  pcm = Pcm{};
  try {
    // Left uninitialised: mpg123 writes each block before it is read.
    std::unique_ptr<unsigned char[]> chunk(new unsigned char[kReadBytes]);
    std::size_t fed = 0;
    for (;;) {
      std::size_t done = 0;
      int result = mpg123_read(mh, chunk.get(), kReadBytes, &done);
      if (done && pcm.channels) {
        const auto* first = reinterpret_cast<const std::int16_t*>(chunk.get());
        pcm.samples.insert(pcm.samples.end(), first, first + done / sizeof(std::int16_t));
        if (progress && !progress(pcm)) {
          pcm = Pcm{};
          return kErrorBusy;
        }
      }
      if (result == MPG123_NEW_FORMAT) {
        long rate = 0;
        int channels = 0, encoding = 0;
        mpg123_getformat(mh, &rate, &channels, &encoding);
        // A stream that changes its format midway ends where the change happens.
        if (pcm.channels && (rate != pcm.rate || channels != pcm.channels)) break;
        pcm.rate = static_cast<int>(rate);
        pcm.channels = channels;
        reserveForLength(mh, size, pcm);
      } else if (result == MPG123_NEED_MORE) {
        if (fed == size) break;
        std::size_t step = std::min(kFeedBytes, size - fed);
        if (mpg123_feed(mh, data + fed, step) != MPG123_OK) return kErrorMemory;
        fed += step;
      } else if (result != MPG123_OK) {
        // Damage after good frames keeps what decoded; damage before any is no MP3.
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    pcm = Pcm{};
    return kErrorMemory;
  }
  if (pcm.frames() == 0) {
    pcm = Pcm{};
    return kErrorFormat;
  }
  // Only a stream far shorter than its estimate gives back its room (a copy of every sample).
  if (pcm.samples.capacity() > pcm.samples.size() + pcm.samples.size() / 8)
    pcm.samples.shrink_to_fit();
  return kOk;
}

}  // namespace kit::sound::detail
