// The whole show through the frame runner, one frame a second at 640x360: it runs clean, nothing
// is black outside the fades at its two ends, and the last frame before the end is drawn.
// Relies on build/quon-frames, the repository's assets and stb_image to decode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "tests/support/frame_image.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr double kBar = 4 * 0.6854714468393809;
constexpr double kLastFrame = 258.55;

std::string frameName(double t) {
  char name[64];
  std::snprintf(name, sizeof name, "frame-%.2f.png", t);
  return name;
}

TEST(ShowRunTest, WholeShowRunsCleanWithoutUnintendedBlackFrames) {
  std::string pattern = (fs::temp_directory_path() / "quon-show-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path out = pattern;
  std::ostringstream times;
  for (int t = 0; t < 259; ++t) times << t << ",";
  times << kLastFrame;

  // Run from a folder of its own, whose empty assets/ comes before the repository's: the package
  // is made there, and no other run's package is shared (nor held by it meanwhile).
  fs::create_directories(out / "assets");
  const fs::path log = out / "log.txt";
  const std::string command =
      "cd " + testsupport::shellQuoted(out.string()) + " && SDL_AUDIODRIVER=dummy " +
      testsupport::shellQuoted(QUON_BINARY_DIR "/quon-frames") + " --size 640x360 --times " +
      times.str() + " --out . 2>" + testsupport::shellQuoted(log.string());
  const int status = std::system(command.c_str());
  std::ifstream logFile(log);
  const std::string logText((std::istreambuf_iterator<char>(logFile)), {});
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << logText;
  // Nothing but the package filling itself and the cushion's normal line: no failed call, no
  // script that failed to compile, load or first run, no package, loading or sound error.
  const std::regex normal(
      "Compiled: [^ ]+ [0-9]+ to [0-9]+ bytes|Compressed: [^ ]+ [0-9]+ to [0-9]+ bytes|"
      "Couldn't catch inflate up after 4 iterations!!!|");
  std::istringstream lines(logText);
  for (std::string line; std::getline(lines, line);)
    EXPECT_TRUE(std::regex_match(line, normal)) << line;

  // The show opens from black and fades to black over its last two bars.
  for (int t = 0; t < 259; ++t) {
    const double brightness = testsupport::meanBrightness(out / frameName(t));
    ASSERT_GE(brightness, 0) << "no frame at " << t;
    if (t < 2 * kBar || t > kLastFrame - 2 * kBar) continue;
    EXPECT_GT(brightness, 6.0) << "a black frame at " << t << " s";
  }
  EXPECT_TRUE(fs::exists(out / frameName(kLastFrame)));
  fs::remove_all(out);
}

}  // namespace
