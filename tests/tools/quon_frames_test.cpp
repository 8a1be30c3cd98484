// One run of the headless frame runner: its PNG files exist, have the asked size and hold the
// application's clear colour. Relies on build/quon-frames and stb_image to decode.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

int runFrames(const std::string& arguments) {
  std::string command =
      "cd '" QUON_SOURCE_DIR "' && '" QUON_BINARY_DIR "/quon-frames' " + arguments + " 2>/dev/null";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

fs::path makeTempDir() {
  std::string pattern = (fs::temp_directory_path() / "quon-frames-XXXXXX").string();
  return mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
}

}  // namespace

TEST(QuonFramesTest, WritesOneFramePerTimeInTheClearColour) {
  fs::path out = makeTempDir();
  ASSERT_FALSE(out.empty());
  ASSERT_EQ(runFrames("--size 96x54 --no-aa --times 0,12.5 --out '" + out.string() + "'"), 0);
  for (const char* name : {"frame-0.00.png", "frame-12.50.png"}) {
    SCOPED_TRACE(name);
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load((out / name).string().c_str(), &width, &height, &channels, 4);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, 96);
    EXPECT_EQ(height, 54);
    int notBlack = 0;
    for (int i = 0; i < width * height; ++i) {
      const unsigned char* p = pixels + 4 * i;
      if (p[0] != 0 || p[1] != 0 || p[2] != 0 || p[3] != 255) ++notBlack;
    }
    EXPECT_EQ(notBlack, 0);
    stbi_image_free(pixels);
  }
  fs::remove_all(out);
}

TEST(QuonFramesTest, BadArgumentsGiveUsageStatus) {
  EXPECT_EQ(runFrames("--size 96by54"), 2);
  EXPECT_EQ(runFrames("--times 1,x"), 2);
}
