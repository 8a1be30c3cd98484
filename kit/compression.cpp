// zlib compression and inflation of whole buffers for the package streams.
// Relies on zlib's compress2 and inflate with zlib framing (gzip framing off).
#include "kit/compression.h"

#include <zlib.h>

#include <algorithm>

namespace kit {

namespace {

// The input is handed to zlib in one piece (up to its 32-bit counts).
constexpr std::size_t kInflateInputStep = std::size_t(1) << 30;
// Streams from this size on inflate into their own result.
constexpr std::size_t kDirectInflateBytes = 256 * 1024;

std::string zlibMessage(const z_stream& z, int code) {
  if (z.msg) return z.msg;
  return "zlib error " + std::to_string(code);
}

}  // namespace

Buffer compressBuffer(const Buffer& bytes, int level) {
  // The package's streams are sized for truncate(n * 1.001 + 12) in single precision. zlib's own
  // bound is a little larger for tiny inputs, so a buffer that proves too small is retried at that
  // bound: deflate's output does not depend on the room it is given, only its success does.
  uLongf capacity = static_cast<uLongf>(static_cast<float>(bytes.size()) * 1.001f + 12.0f);
  Buffer packed(capacity);
  int code = compress2(packed.data(), &capacity, bytes.data(), bytes.size(), level);
  if (code == Z_BUF_ERROR) {
    capacity = compressBound(bytes.size());
    packed.resize(capacity);
    code = compress2(packed.data(), &capacity, bytes.data(), bytes.size(), level);
  }
  if (code != Z_OK)
    throw CompressionError("Compression failed: zlib error " + std::to_string(code));
  packed.resize(capacity);
  packed.shrink_to_fit();
  return packed;
}

namespace {

// Inflates the whole of `stream` into `out` from its start, doubling `out` whenever it fills;
// gives the inflated length. `out` must not be empty.
std::size_t inflateInto(const Buffer& stream, Buffer& out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw CompressionError("Inflate failed: cannot start zlib");
  std::size_t fed = 0;
  int code = Z_OK;
  while (code != Z_STREAM_END) {
    if (z.avail_in == 0 && fed < stream.size()) {
      std::size_t step = std::min<std::size_t>(kInflateInputStep, stream.size() - fed);
      z.next_in = const_cast<Bytef*>(stream.data() + fed);
      z.avail_in = static_cast<uInt>(step);
      fed += step;
    }
    if (z.total_out == out.size()) out.resize(out.size() * 2);
    z.next_out = out.data() + z.total_out;
    z.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - z.total_out, 1u << 30));
    code = inflate(&z, Z_NO_FLUSH);
    if (code == Z_BUF_ERROR && z.avail_in == 0 && fed == stream.size()) {
      inflateEnd(&z);
      throw CompressionError("Inflate failed: the zlib stream ends early");
    }
    if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR) {
      std::string message = zlibMessage(z, code);
      inflateEnd(&z);
      throw CompressionError("Inflate failed: " + message);
    }
  }
  // Bytes after the end of the zlib stream mean the stream is not what was stored.
  bool trailing = z.avail_in != 0 || fed != stream.size();
  std::size_t length = z.total_out;
  inflateEnd(&z);
  if (trailing) throw CompressionError("Inflate failed: stray bytes after the zlib stream");
  return length;
}

}  // namespace

Buffer decompressBuffer(const Buffer& stream) {
  // A big stream (the music, which hardly packs) inflates straight into its result, sized once
  // from the stream: no scratch to grow and no copy of megabytes.
  if (stream.size() >= kDirectInflateBytes) {
    Buffer out(stream.size() + stream.size() / 8 + 65536);
    out.resize(inflateInto(stream, out));
    return out;
  }
  // Small streams run in a scratch buffer kept between calls, so the result is allocated once at
  // its exact length instead of being zero-filled, grown and shrunk for every asset.
  thread_local Buffer scratch;
  const std::size_t guess = std::max<std::size_t>(16384, 4 * stream.size());
  if (scratch.size() < guess) scratch.resize(guess);
  const std::size_t length = inflateInto(stream, scratch);
  return Buffer(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(length));
}

}  // namespace kit
