// zlib buffer compression: round trips across sizes that make inflation grow its output, the
// zlib framing of what is stored, and clean errors for streams that do not inflate.
// Relies on the test support's repeatable data.
#include "kit/compression.h"

#include <gtest/gtest.h>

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
  }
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
