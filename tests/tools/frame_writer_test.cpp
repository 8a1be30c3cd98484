// The frame runner's PNG writers: every queued frame reaches its own file whichever encoder takes
// it, and a frame that cannot be written (no folder, no memory to encode it) is named with its
// reason and makes finish() fail without losing the others.
// Relies on tools/quon-frames/frame_writer.cpp and stb_image to decode.
#include "tools/quon-frames/frame_writer.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kit/console.h"
#include "tests/support/temp_dir.h"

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
  std::ostringstream log;
  kit::setConsoleStream(&log);
  for (int encoders : {1, 3}) {
    log.str("");
    FrameWriter writer(encoders);
    for (int f = 0; f < kFrames; ++f) {
      const fs::path path = f == kUnwritable ? out / "missing" / "frame.png"
                                             : out / ("frame-" + std::to_string(f) + ".png");
      writer.write(path, kWidth, kHeight, framePixels(f, kWidth, kHeight));
    }
    EXPECT_FALSE(writer.finish()) << encoders;
    // The failure is named with the system's reason.
    EXPECT_EQ(log.str(), "Frames error: cannot write " + (out / "missing" / "frame.png").string() +
                             ": No such file or directory\n");
    for (int f = 0; f < kFrames; ++f) {
      if (f == kUnwritable) continue;
      const fs::path path = out / ("frame-" + std::to_string(f) + ".png");
      EXPECT_TRUE(holds(path, framePixels(f, kWidth, kHeight), kWidth, kHeight))
          << encoders << " encoders, frame " << f;
      fs::remove(path);
    }
  }
  kit::setConsoleStream(nullptr);
  fs::remove_all(out);
}

// Encodes one big frame with the address space held to a little more than the process has, and
// exits 0 when the writer reported the write as failed. The encoder's buffers are larger than
// any block that glibc serves from memory the process already holds (32 MiB at most).
void writeWithoutMemory(const fs::path& path) {
  constexpr int kSide = 3072;
  FrameWriter writer(1);
  kit::Buffer pixels = framePixels(1, kSide, kSide);
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  struct rlimit limit {};
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(8) << 20);
  if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
  writer.write(path, kSide, kSide, std::move(pixels));
  _exit(writer.finish() ? 1 : 0);
}

// A frame whose encoding cannot have its memory is a write that failed, with the system's
// reason, and the process goes on; it is no uncaught exception on the writer's thread.
TEST(FrameWriterTest, FrameThatCannotHaveItsMemoryIsAFailedWrite) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer's allocator ends the process when memory runs out";
#endif
  testsupport::TempDir folder{"quon-writer"};
  const fs::path path = folder / "frame.png";
  EXPECT_EXIT(writeWithoutMemory(path), ::testing::ExitedWithCode(0),
              "^Frames error: cannot write " + path.string() + ": Cannot allocate memory\n$");
  EXPECT_FALSE(fs::exists(path));
}
