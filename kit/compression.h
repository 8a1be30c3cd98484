// zlib buffer compression for the package streams: compress2 into a shrunk buffer, and inflation
// of a whole zlib stream (RFC 1950 framing) into a shrunk buffer.
//
// compressBuffer(bytes) gives the zlib stream of `bytes` at level 6 (header 0x78 0x9C; an empty
// input gives the 8-byte stream of no data). decompressBuffer(stream) gives the inflated bytes and
// throws CompressionError when the stream is damaged, truncated or followed by stray bytes, so a
// bad stream is never mistaken for a short asset. decompressPieces() does the same for a stream
// of `storedSize` bytes that a reader hands over piece by piece (a stream read from a file in
// cache-sized steps, so that it is never copied whole first). A stream that inflates to more
// than `limit` bytes is damaged too: a few kilobytes of zlib can ask for gigabytes, and no asset
// comes near kMaxInflatedBytes.
// Small results are inflated in a per-thread scratch buffer that keeps the size of the largest so
// far (up to 16 MiB) and come back as an exact copy; a big stream inflates straight into its
// result, sized once from the stored size and the ratio of its first part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "kit/buffer.h"

namespace kit {

struct CompressionError : std::runtime_error {
  explicit CompressionError(const std::string& what) : std::runtime_error(what) {}
};

// The most bytes a stream may inflate to unless the caller says otherwise.
constexpr std::size_t kMaxInflatedBytes = std::size_t(256) * 1024 * 1024;

Buffer compressBuffer(const Buffer& bytes, int level = 6);
Buffer decompressBuffer(const Buffer& stream, std::size_t limit = kMaxInflatedBytes);

// Fills `out` with up to `room` next bytes of the stream and gives how many; fewer than `room`
// only at its end.
using PieceReader = std::function<std::size_t(std::uint8_t* out, std::size_t room)>;
Buffer decompressPieces(std::size_t storedSize, const PieceReader& read,
                        std::size_t limit = kMaxInflatedBytes);

}  // namespace kit
