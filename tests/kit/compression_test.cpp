// zlib buffer compression: round trips (whole or read in pieces) across sizes and shapes that make
// inflation grow its output, the zlib framing, and clean errors for streams that do not inflate.
// Relies on the test support's repeatable data.
#include "kit/compression.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>

#include "tests/support/temp_dir.h"

using kit::Buffer;

TEST(CompressionTest, RoundTripsKeepZlibFraming) {
  const Buffer cases[] = {
      {},
      {42},
      testsupport::randomBytes(100000, 1),
      testsupport::textBytes(3 * 1024 * 1024, 2),  // inflates 100x: many growths
      testsupport::textBytes(20000, 3)};
  for (const Buffer& original : cases) {
    Buffer packed = kit::compressBuffer(original);
    ASSERT_GE(packed.size(), 8u);
    EXPECT_EQ(packed[0], 0x78);
    EXPECT_EQ(packed[1], 0x9C);
    EXPECT_EQ(kit::decompressBuffer(packed), original) << original.size() << " bytes";
    // The very bytes of zlib's one-call compression at level 6.
    uLongf length = compressBound(original.size());
    Buffer peer(length);
    ASSERT_EQ(compress2(peer.data(), &length, original.data(), original.size(), 6), Z_OK);
    peer.resize(length);
    EXPECT_EQ(packed, peer) << original.size() << " bytes";
  }
}

namespace {

// Compresses `input` with the address space held to `room` bytes beyond what is mapped already;
// exits 0 when that succeeds, 1 when memory runs out.
[[noreturn]] void compressWithin(const Buffer& input, std::size_t room) {
  std::size_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  struct rlimit limit {};
  limit.rlim_cur = limit.rlim_max = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + room;
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
  try {
    std::_Exit(kit::compressBuffer(input).size() < 1024 * 1024 ? 0 : 2);
  } catch (...) {
    std::_Exit(1);
  }
}

}  // namespace

// Compressing holds the input and what it packs to, never a second buffer of the input's size:
// 64 MiB compress with half that much room to spare.
TEST(CompressionTest, CompressingTakesNoBufferOfTheInputsSize) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer maps its own shadow of every allocation";
#endif
  const Buffer input(64 * 1024 * 1024, 'q');
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(compressWithin(input, input.size() / 2), ::testing::ExitedWithCode(0), "");
}

TEST(CompressionTest, StreamsThatDoNotInflateAreErrors) {
  Buffer good = kit::compressBuffer(testsupport::textBytes(50000, 4));
  Buffer flipped = good;
  flipped[good.size() / 2] ^= 0x5A;
  Buffer trailing = good;
  trailing.push_back(0);
  const std::pair<const char*, Buffer> cases[] = {
      {"empty", {}},
      {"not zlib", testsupport::textBytes(100, 5)},
      {"truncated", Buffer(good.begin(), good.begin() + good.size() / 2)},
      {"missing checksum", Buffer(good.begin(), good.end() - 4)},
      {"flipped byte", flipped},
      {"stray bytes after the end", trailing}};
  for (const auto& [what, stream] : cases)
    EXPECT_THROW(kit::decompressBuffer(stream), kit::CompressionError) << what;
}

namespace {

Buffer joined(const Buffer& a, const Buffer& b) {
  Buffer out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

// Inflates `stored` bytes as a file reader hands them over: in pieces from a position, up to
// the end of `data`.
Buffer inflateInPieces(const Buffer& data, std::size_t stored,
                       std::size_t limit = kit::kMaxInflatedBytes) {
  std::size_t at = 0;
  return kit::decompressPieces(
      stored,
      [&](std::uint8_t* out, std::size_t room) {
        std::size_t n = std::min(room, data.size() - at);
        std::copy_n(data.begin() + std::ptrdiff_t(at), n, out);
        at += n;
        return n;
      },
      limit);
}

}  // namespace

TEST(CompressionTest, StreamsReadInPiecesInflateWhateverTheirShape) {
  // Big streams are sized from how their first part packs: these start unlike they go on.
  const Buffer cases[] = {
      {},
      testsupport::textBytes(5000, 6),
      testsupport::randomBytes(5 * 1024 * 1024, 7),
      joined(testsupport::randomBytes(400000, 8), testsupport::textBytes(8 * 1024 * 1024, 9)),
      joined(testsupport::textBytes(2 * 1024 * 1024, 10), testsupport::randomBytes(600000, 11))};
  for (const Buffer& original : cases) {
    Buffer packed = kit::compressBuffer(original);
    EXPECT_EQ(inflateInPieces(packed, packed.size()), original) << original.size() << " bytes";
    EXPECT_EQ(kit::decompressBuffer(packed), original) << original.size() << " bytes";
  }
  Buffer packed = kit::compressBuffer(cases[3]);
  Buffer shortened(packed.begin(), packed.end() - 100);
  EXPECT_THROW(inflateInPieces(shortened, packed.size()), kit::CompressionError)
      << "a reader that runs dry early";
  Buffer trailing = joined(packed, Buffer{0});
  EXPECT_THROW(inflateInPieces(trailing, trailing.size()), kit::CompressionError)
      << "stray bytes after the end";
}

// A stream that inflates past the limit is an error however it inflates (in the scratch buffer
// or straight into its result), and one that reaches the limit exactly is not.
TEST(CompressionTest, StreamsPastTheInflateLimitAreErrors) {
  const Buffer zeros(1024 * 1024, 0), noise = testsupport::randomBytes(300000, 12),
                                      text = testsupport::textBytes(3 * 1024 * 1024, 13);
  struct Case {
    const Buffer* original;
    std::size_t limit;
    bool inflates;
  };
  const Case cases[] = {
      {&zeros, zeros.size(), true}, {&zeros, zeros.size() - 1, false}, {&zeros, 4096, false},
      {&noise, noise.size(), true}, {&noise, noise.size() - 1, false}, {&noise, 100000, false},
      {&text, text.size(), true},   {&text, text.size() - 1, false},   {&zeros, 0, false}};
  for (const Case& c : cases) {
    const Buffer packed = kit::compressBuffer(*c.original);
    auto pieces = [&] { return inflateInPieces(packed, packed.size(), c.limit); };
    const std::string what = std::to_string(c.original->size()) + " bytes, limit " +
                             std::to_string(c.limit) + " (" + std::to_string(packed.size()) +
                             " stored)";
    if (c.inflates) {
      EXPECT_EQ(kit::decompressBuffer(packed, c.limit), *c.original) << what;
      EXPECT_EQ(pieces(), *c.original) << what;
    } else {
      EXPECT_THROW(kit::decompressBuffer(packed, c.limit), kit::CompressionError) << what;
      EXPECT_THROW(pieces(), kit::CompressionError) << what;
    }
  }
}
