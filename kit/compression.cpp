// zlib compression and inflation of whole buffers for the package streams.
// Relies on zlib's compress2 and inflate with zlib framing (gzip framing off).
#include "kit/compression.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>

namespace kit {

namespace {

// The input is handed to zlib in one piece (up to its 32-bit counts), for inflating and deflating.
constexpr std::size_t kInflateInputStep = std::size_t(1) << 30;
// Streams from this size on inflate into their own result, after a first part of this size.
constexpr std::size_t kDirectInflateBytes = 256 * 1024;
// A first megabyte tells the ratio of the whole far better than a first block: a file's head
// (tags, headers, silence) often packs unlike the rest.
constexpr std::size_t kProbeBytes = 1024 * 1024;
// Input read from a file, and deflated output, go in steps that stay in the processor's cache.
constexpr std::size_t kPieceBytes = 128 * 1024;
// A scratch buffer grown past this by one odd stream is given back rather than kept.
constexpr std::size_t kKeptScratchBytes = 16 * 1024 * 1024;

std::string zlibMessage(const z_stream& z, int code) {
  if (z.msg) return z.msg;
  return "zlib error " + std::to_string(code);
}

}  // namespace

Buffer compressBuffer(const Buffer& bytes, int level) {
  // The stream is what compress2 gives at this level (deflate's output does not depend on the
  // room it is given), but it is deflated into pieces that are appended to the result: an output
  // buffer of the input's size would be a second copy of the input, zero-filled, next to it.
  z_stream z{};
  if (deflateInit(&z, level) != Z_OK)
    throw CompressionError("Compression failed: cannot start zlib");
  thread_local Buffer piece(kPieceBytes);
  Buffer packed;
  std::size_t fed = 0;
  int code = Z_OK;
  while (code == Z_OK) {
    if (z.avail_in == 0 && fed < bytes.size()) {
      const std::size_t step = std::min(kInflateInputStep, bytes.size() - fed);
      z.next_in = const_cast<Bytef*>(bytes.data() + fed);
      z.avail_in = static_cast<uInt>(step);
      fed += step;
    }
    z.next_out = piece.data();
    z.avail_out = static_cast<uInt>(piece.size());
    code = deflate(&z, fed == bytes.size() ? Z_FINISH : Z_NO_FLUSH);
    packed.insert(packed.end(), piece.data(), z.next_out);
  }
  deflateEnd(&z);
  if (code != Z_STREAM_END)
    throw CompressionError("Compression failed: zlib error " + std::to_string(code));
  packed.shrink_to_fit();
  return packed;
}

namespace {

// One inflation from its start: input arrives from a piece reader (or one buffer), output goes
// into whatever buffer the caller hands over up to a limit.
class Inflation {
 public:
  Inflation(std::size_t storedSize, const std::uint8_t* whole, const PieceReader* read)
      : storedSize_(storedSize), whole_(whole), read_(read) {
    if (inflateInit(&z_) != Z_OK) throw CompressionError("Inflate failed: cannot start zlib");
  }
  ~Inflation() { inflateEnd(&z_); }
  Inflation(const Inflation&) = delete;
  Inflation& operator=(const Inflation&) = delete;

  std::size_t produced() const { return z_.total_out; }
  std::size_t consumed() const { return z_.total_in; }

  // Inflates into `out` from produced() up to `limit` bytes; true once the stream has ended.
  bool run(Buffer& out, std::size_t limit) {
    while (z_.total_out < limit) {
      if (z_.avail_in == 0 && fed_ < storedSize_) feed();
      z_.next_out = out.data() + z_.total_out;
      z_.avail_out = static_cast<uInt>(std::min<std::size_t>(limit - z_.total_out, 1u << 30));
      const int code = inflate(&z_, Z_NO_FLUSH);
      if (code == Z_STREAM_END) {
        // Bytes after the end of the zlib stream mean the stream is not what was stored.
        if (z_.avail_in != 0 || fed_ != storedSize_)
          throw CompressionError("Inflate failed: stray bytes after the zlib stream");
        return true;
      }
      if (code == Z_BUF_ERROR && z_.avail_in == 0 && fed_ == storedSize_)
        throw CompressionError("Inflate failed: the zlib stream ends early");
      if (code != Z_OK && code != Z_BUF_ERROR)
        throw CompressionError("Inflate failed: " + zlibMessage(z_, code));
    }
    return false;
  }

 private:
  void feed() {
    const std::size_t step = std::min(kInflateInputStep, storedSize_ - fed_);
    if (whole_) {
      z_.next_in = const_cast<Bytef*>(whole_ + fed_);
      z_.avail_in = static_cast<uInt>(step);
      fed_ += step;
      return;
    }
    thread_local Buffer piece(kPieceBytes);
    const std::size_t want = std::min(step, piece.size());
    const std::size_t got = (*read_)(piece.data(), want);
    // A reader that runs dry early leaves a stream that ends early.
    fed_ = got < want ? storedSize_ : fed_ + got;
    z_.next_in = piece.data();
    z_.avail_in = static_cast<uInt>(got);
  }

  z_stream z_{};
  std::size_t storedSize_;
  std::size_t fed_ = 0;
  const std::uint8_t* whole_;
  const PieceReader* read_;
};

// The whole result's length as the ratio of what has inflated so far predicts it, with a little
// room. A head that packs far better than the rest (text before pictures) would ask for far too
// much, so the rest counts for at most four times its stored size; a buffer that proves short
// grows by at least half.
std::size_t estimateLength(const Inflation& inflation, std::size_t storedSize,
                           std::size_t current) {
  const std::size_t produced = inflation.produced();
  const std::size_t remaining = storedSize - std::min(storedSize, inflation.consumed());
  const double ratio = double(produced) / double(std::max<std::size_t>(1, inflation.consumed()));
  const auto byRatio = produced + static_cast<std::size_t>(double(remaining) * ratio * 1.02);
  const std::size_t estimate = std::min(byRatio, produced + 4 * remaining) + 65536;
  return current == 0 ? estimate : std::max(estimate, current + current / 2);
}

[[noreturn]] void tooLarge(std::size_t limit) {
  throw CompressionError("Inflate failed: the stream inflates to more than " +
                         std::to_string(limit) + " bytes");
}

// Runs the inflation into `out` up to `room` bytes, where room is at most one past the limit: a
// stream that fills that last byte is past it.
bool inflateInto(Inflation& inflation, Buffer& out, std::size_t room, std::size_t limit) {
  const bool ended = inflation.run(out, room);
  if (inflation.produced() > limit) tooLarge(limit);
  return ended;
}

Buffer inflateAll(Inflation& inflation, std::size_t storedSize, std::size_t limit) {
  thread_local Buffer scratch;
  const std::size_t most = limit == SIZE_MAX ? limit : limit + 1;
  if (storedSize < kDirectInflateBytes) {
    // Small streams run in the scratch buffer kept between calls, so the result is allocated
    // once at its exact length instead of being zero-filled, grown and shrunk for every asset.
    const std::size_t guess = std::min(most, std::max<std::size_t>(16384, 4 * storedSize));
    if (scratch.size() < guess) scratch.resize(guess);
    std::size_t room = std::min(scratch.size(), most);
    while (!inflateInto(inflation, scratch, room, limit)) {
      room = std::min(most, std::max(room * 2, room + 1));
      if (scratch.size() < room) scratch.resize(room);
    }
    Buffer out(scratch.begin(), scratch.begin() + std::ptrdiff_t(inflation.produced()));
    // A small stream of a long run of one byte can inflate a thousandfold: such a scratch is not
    // kept for the rest of the run.
    if (scratch.size() > kKeptScratchBytes) Buffer().swap(scratch);
    return out;
  }
  // A big stream (the music, which hardly packs, or a mesh) inflates its first part in the
  // scratch; the rest goes straight into the result, sized from the ratio seen so far, so that
  // megabytes are neither grown nor copied again.
  if (scratch.size() < kProbeBytes) scratch.resize(kProbeBytes);
  if (inflateInto(inflation, scratch, std::min(kProbeBytes, most), limit))
    return Buffer(scratch.begin(), scratch.begin() + std::ptrdiff_t(inflation.produced()));
  Buffer out(std::min(most, estimateLength(inflation, storedSize, 0)));
  std::copy_n(scratch.begin(), inflation.produced(), out.begin());
  // An estimate that proves short grows by what the ratio so far says is still to come.
  while (!inflateInto(inflation, out, out.size(), limit))
    out.resize(std::min(most, estimateLength(inflation, storedSize, out.size())));
  out.resize(inflation.produced());
  return out;
}

}  // namespace

Buffer decompressBuffer(const Buffer& stream, std::size_t limit) {
  Inflation inflation(stream.size(), stream.data(), nullptr);
  return inflateAll(inflation, stream.size(), limit);
}

Buffer decompressPieces(std::size_t storedSize, const PieceReader& read, std::size_t limit) {
  Inflation inflation(storedSize, nullptr, &read);
  return inflateAll(inflation, storedSize, limit);
}

}  // namespace kit
