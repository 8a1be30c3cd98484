// The frame runner's PNG writers: every queued frame reaches its own file whichever encoder takes
// it, and a frame that cannot be written makes finish() fail without losing the others.
// Relies on tools/quon-frames/frame_writer.cpp and stb_image to decode.
#include "tools/quon-frames/frame_writer.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// A small frame whose every byte tells which frame it is.
kit::Buffer framePixels(int frame, int width, int height) {
  kit::Buffer pixels(std::size_t(width) * std::size_t(height) * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = std::uint8_t(i % 4 == 3 ? 255 : frame * 17 + int(i % 7));
  return pixels;
}

// Whether the PNG at `path` holds exactly `expected`.
bool holds(const fs::path& path, const kit::Buffer& expected, int width, int height) {
  int w = 0, h = 0, channels = 0;
  unsigned char* pixels = stbi_load(path.string().c_str(), &w, &h, &channels, 4);
  if (!pixels) return false;
  const bool same =
      w == width && h == height && std::equal(expected.begin(), expected.end(), pixels);
  stbi_image_free(pixels);
  return same;
}

}  // namespace

TEST(FrameWriterTest, EveryFrameReachesItsFileAndAFailureIsReported) {
  std::string pattern = (fs::temp_directory_path() / "quon-writer-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path out = pattern;
  constexpr int kWidth = 33, kHeight = 7, kFrames = 12, kUnwritable = 5;
  for (int encoders : {1, 3}) {
    FrameWriter writer(encoders);
    for (int f = 0; f < kFrames; ++f) {
      const fs::path path = f == kUnwritable ? out / "missing" / "frame.png"
                                             : out / ("frame-" + std::to_string(f) + ".png");
      writer.write(path, kWidth, kHeight, framePixels(f, kWidth, kHeight));
    }
    EXPECT_FALSE(writer.finish()) << encoders;
    for (int f = 0; f < kFrames; ++f) {
      if (f == kUnwritable) continue;
      const fs::path path = out / ("frame-" + std::to_string(f) + ".png");
      EXPECT_TRUE(holds(path, framePixels(f, kWidth, kHeight), kWidth, kHeight))
          << encoders << " encoders, frame " << f;
      fs::remove(path);
    }
  }
  fs::remove_all(out);
}
