// zlib buffer compression for the package streams: compress2 into a shrunk buffer, and inflation
// of a whole zlib stream (RFC 1950 framing) into a shrunk buffer.
//
// compressBuffer(bytes) gives the zlib stream of `bytes` at level 6 (header 0x78 0x9C; an empty
// input gives the 8-byte stream of no data). decompressBuffer(stream) gives the inflated bytes and
// throws CompressionError when the stream is damaged, truncated or followed by stray bytes, so a
// bad stream is never mistaken for a short asset. Inflation works in a per-thread scratch buffer
// that keeps the size of the largest result so far, and returns a copy of exactly that length.
#pragma once

#include <stdexcept>
#include <string>

#include "kit/buffer.h"

namespace kit {

struct CompressionError : std::runtime_error {
  explicit CompressionError(const std::string& what) : std::runtime_error(what) {}
};

Buffer compressBuffer(const Buffer& bytes, int level = 6);
Buffer decompressBuffer(const Buffer& stream);

}  // namespace kit
