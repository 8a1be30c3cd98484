// The headless frame runner driving the real show: one PNG per time at the asked size, the clock
// set for each, and a failed setup ending with its message and a failure status.
// Relies on build/quon-frames, the repository's assets and stb_image to decode.
#include <gtest/gtest.h>
#include <signal.h>
#include <stb/stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kit/buffer.h"
#include "tests/support/frames_exec.h"
#include "tests/support/log_lines.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A folder to run the program from with a package of its own: its empty assets/ comes before
// the repository's, and the package is made there.
void makeRunFolder(const fs::path& folder) {
  fs::create_directories(folder / "assets");
}

// Runs quon-frames in `folder` (by default a fresh run folder, so that no run shares a package
// with another, or waits on one that holds it); its log goes to `log` if given.
int runFrames(const std::string& arguments, const fs::path& folder = {},
              const fs::path& log = "/dev/null") {
  std::optional<testsupport::TempDir> own;
  if (folder.empty()) {
    own.emplace("quon-frames-run");
    makeRunFolder(own->path());
  }
  std::string command = "cd " + testsupport::shellQuoted((own ? own->path() : folder).string()) +
                        " && " + testsupport::shellQuoted(QUON_BINARY_DIR "/quon-frames") + " " +
                        arguments + " 2>" + testsupport::shellQuoted(log.string());
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

fs::path makeTempDir() {
  std::string pattern = (fs::temp_directory_path() / "quon-frames-XXXXXX").string();
  return mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
}

// How many pixels of the PNG are not opaque black; -1 when it cannot be read or has another size.
int nonBlackPixels(const fs::path& path, int width, int height) {
  int w = 0, h = 0, channels = 0;
  unsigned char* pixels = stbi_load(path.string().c_str(), &w, &h, &channels, 4);
  if (!pixels) return -1;
  int count = 0;
  for (int i = 0; i < w * h; ++i) {
    const unsigned char* p = pixels + 4 * i;
    if (p[0] != 0 || p[1] != 0 || p[2] != 0 || p[3] != 255) ++count;
  }
  stbi_image_free(pixels);
  return w == width && h == height ? count : -1;
}

// The picture's RGBA bytes; empty when it cannot be read.
kit::Buffer decodedPixels(const fs::path& path) {
  int w = 0, h = 0, channels = 0;
  unsigned char* pixels = stbi_load(path.string().c_str(), &w, &h, &channels, 4);
  if (!pixels) return {};
  kit::Buffer bytes(pixels, pixels + std::size_t(w) * h * 4);
  stbi_image_free(pixels);
  return bytes;
}

}  // namespace

// The timeline opens from black; a few seconds in, the post chain's picture shows, so the two
// frames also tell that each one ran at its own time.
TEST(QuonFramesTest, WritesOneFramePerTimeAtItsTime) {
  fs::path out = makeTempDir();
  ASSERT_FALSE(out.empty());
  ASSERT_EQ(runFrames("--size 96x54 --no-aa --times 0,12.5 --out '" + out.string() + "'"), 0);
  EXPECT_EQ(nonBlackPixels(out / "frame-0.00.png", 96, 54), 0);
  EXPECT_GT(nonBlackPixels(out / "frame-12.50.png", 96, 54), 0);
  fs::remove_all(out);
}

TEST(QuonFramesTest, FailedSetupShowsItsMessageAndFails) {
  // A shader that does not compile, found before the repository's own.
  fs::path folder = makeTempDir();
  ASSERT_FALSE(folder.empty());
  fs::create_directories(folder / "assets");
  std::ofstream(folder / "assets" / "postBlur21.frag") << "this is not GLSL\n";
  fs::path log = folder / "log.txt";
  EXPECT_NE(runFrames("--size 96x54 --out frames", folder, log), 0);
  std::stringstream text;
  text << std::ifstream(log).rdbuf();
  EXPECT_NE(text.str().find("Sorry, there was some problem creating shaders.  :/"),
            std::string::npos)
      << text.str();
  EXPECT_FALSE(fs::exists(folder / "frames" / "frame-0.00.png"));
  fs::remove_all(folder);
}

// A host failure inside the timeline's draw (here a mesh that does not exist) ends the run with
// a failure status and a message naming the asset, not a quiet early end of the frame.
TEST(QuonFramesTest, DrawLoadingAMissingMeshFailsWithItsName) {
  fs::path folder = makeTempDir();
  ASSERT_FALSE(folder.empty());
  fs::create_directories(folder / "assets");
  std::ofstream(folder / "assets" / "demo.s")
      << "function draw(t) m = mesh:new('noSuchMesh') end\n";
  fs::path log = folder / "log.txt";
  EXPECT_NE(runFrames("--size 96x54 --no-aa --out frames", folder, log), 0);
  std::stringstream text;
  text << std::ifstream(log).rdbuf();
  EXPECT_NE(text.str().find("noSuchMesh"), std::string::npos) << text.str();
  fs::remove_all(folder);
}

// A script error after some frames ends the run at once with status 1, and every frame drawn
// before it is in its file, whole: the writer's queue is not dropped by the failed call's exit.
TEST(QuonFramesTest, FramesDrawnBeforeAFailedCallAreWrittenWhole) {
  fs::path folder = makeTempDir();
  ASSERT_FALSE(folder.empty());
  fs::create_directories(folder / "assets");
  std::stringstream timeline;
  timeline << std::ifstream(QUON_SOURCE_DIR "/assets/demo.s").rdbuf();
  std::string demo = timeline.str();
  const std::string draw = "function draw(t)\n";
  const std::size_t at = demo.find(draw);
  ASSERT_NE(at, std::string::npos);
  demo.insert(at + draw.size(), "  if t > 200 then error(\"late failure\") end\n");
  std::ofstream(folder / "assets" / "demo.s") << demo;
  fs::path log = folder / "log.txt";
  // Big frames take long enough to encode that the last ones are still queued at the failure.
  EXPECT_EQ(runFrames("--size 960x540 --times 0,30,60,100,250 --out frames", folder, log), 1);
  std::stringstream text;
  text << std::ifstream(log).rdbuf();
  EXPECT_NE(text.str().find("late failure"), std::string::npos) << text.str();
  for (const char* name :
       {"frame-0.00.png", "frame-30.00.png", "frame-60.00.png", "frame-100.00.png"})
    EXPECT_GE(nonBlackPixels(folder / "frames" / name, 960, 540), 0) << name;
  EXPECT_FALSE(fs::exists(folder / "frames" / "frame-250.00.png"));
  fs::remove_all(folder);
}

// Whether `log` holds the whole report of a failed call whose stack was cut: the ten levels after
// the count of those left out.
bool reportEnded(const std::string& log) {
  const std::size_t cut = log.find(" stack levels left out)\n");
  if (cut == std::string::npos) return false;
  return std::count(log.begin() + std::ptrdiff_t(cut), log.end(), '\n') > 10;
}

// Starts quon-frames in `folder` with `arguments`, its standard error read through a pipe, and
// calls `atFailure` with its process id as soon as the report of a failed script call has ended.
// Gives the exit status (-1 for a signal, or when it had not ended 90 s later and was killed) and
// the whole log in `log`.
int runFramesUntilFailure(const fs::path& folder, const std::vector<std::string>& arguments,
                          const std::function<void(pid_t)>& atFailure, std::string* log) {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    dup2(ends[1], 2);
    close(ends[0]);
    close(ends[1]);
    if (chdir(folder.c_str()) != 0) _exit(126);
    testsupport::execQuonFrames(arguments);
  }
  close(ends[1]);
  // A run that never ends is killed; the pipe then ends too.
  std::atomic<bool> ended{false};
  std::thread guard([child, &ended] {
    for (int i = 0; i < 9000 && !ended; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!ended) kill(child, SIGKILL);
  });
  bool failed = false;
  char buffer[4096];
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) {
    log->append(buffer, std::size_t(n));
    if (!failed && reportEnded(*log)) {
      failed = true;
      atFailure(child);
    }
  }
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ended = true;
  guard.join();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// After a failed call every frame drawn before it is written, however long that takes: here the
// process is held stopped while it waits for the writer (its clocks going on) for longer than
// the bound that such a wait once had. A stop (SIGINT) during that wait cuts it short and names the
// frames that it leaves unwritten. The failure is a recursion through a C function that would
// overflow the C stack.
TEST(QuonFramesTest, FramesDrawnBeforeAFailedCallAreWrittenHoweverLongItTakes) {
  testsupport::TempDir folder{"quon-frames"};
  fs::create_directories(folder / "assets");
  const kit::Buffer timeline = testsupport::readFile(QUON_SOURCE_DIR "/assets/demo.s");
  std::string demo(timeline.begin(), timeline.end());
  const std::string draw = "function draw(t)\n";
  const std::size_t at = demo.find(draw);
  ASSERT_NE(at, std::string::npos);
  demo.insert(at + draw.size(),
              "  local function f(n) return (string.gsub('a', 'a', function() if n > 0 then "
              "return f(n - 1) end return 'b' end)) end\n  if t > 25 then f(5000) end\n");
  testsupport::writeFile(folder / "assets" / "demo.s", demo);
  struct Case {
    const char* what;
    double heldSeconds;
    bool stopped;
  };
  const Case cases[] = {{"held past the old bound", 5.5, false}, {"stopped while held", 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder / "frames");
    std::string log;
    // A big frame is still being encoded when the next one's draw fails.
    const int status = runFramesUntilFailure(
        folder.path(), {"--size", "2048x2048", "--no-aa", "--times", "20,30", "--out", "frames"},
        [&c](pid_t child) {
          // The report's end starts the wait for the writers.
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
          kill(child, SIGSTOP);
          std::this_thread::sleep_for(std::chrono::duration<double>(c.heldSeconds));
          if (c.stopped) kill(child, SIGINT);
          kill(child, SIGCONT);
        },
        &log);
    EXPECT_EQ(status, 1) << log;
    EXPECT_NE(log.find("Script error: demo.s:"), std::string::npos) << log;
    EXPECT_NE(log.find(": stack overflow\n"), std::string::npos) << log;
    const std::string cut =
        "Frames error: stopped by SIGINT before writing frames/frame-20.00.png\n";
    EXPECT_EQ(log.find(cut) != std::string::npos, c.stopped) << log;
    if (!c.stopped) {
      EXPECT_GE(nonBlackPixels(folder / "frames" / "frame-20.00.png", 2048, 2048), 0);
    }
    EXPECT_FALSE(fs::exists(folder / "frames" / "frame-30.00.png"));
  }
}

// Every refusal names the argument that was wrong, then the usage line; times must be finite.
TEST(QuonFramesTest, BadArgumentsAreNamedAndGiveUsageStatus) {
  const std::pair<const char*, const char*> cases[] = {
      {"--size 96by54", "\"96by54\""},
      {"--times 1,x", "\"1,x\""},
      {"--times nan", "\"nan\""},
      {"--times 2,inf", "\"2,inf\""},
      {"--times -INF", "\"-INF\""},
      {"--frobnicate",
       "quon-frames: unknown argument \"--frobnicate\" (want --size, --no-aa, --times, --out, "
       "--profile or --help)"},
      {"frames", "unknown argument \"frames\" (want "},
      {"--out", "--out needs a value"},
      {"--profile 0", "\"0\""},
      {"--profile fast", "\"fast\""},
      {"--times 5 --times 6", "repeated option \"--times\""},
      {"--no-aa --size 96x54 --no-aa", "repeated option \"--no-aa\""},
      // Every time must give a file of its own, or the run is refused before it renders.
      {"--times 5,300", "time 300 in --times \"5,300\" is past the show's end"},
      {"--times 258.56", "time 258.56 "},
      {"--times -5", "time -5 in --times \"-5\" is before the show's start"},
      {"--times 3,-1e300", "time -1e300 "},
      {"--times 1.001,1.004",
       "times 1.001 and 1.004 in --times \"1.001,1.004\" both give "
       "frame-1.00.png"},
  };
  fs::path folder = makeTempDir();
  ASSERT_FALSE(folder.empty());
  makeRunFolder(folder);
  for (const auto& [arguments, named] : cases) {
    fs::path log = folder / "log.txt";
    EXPECT_EQ(runFrames(arguments, folder, log), 2) << arguments;
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    EXPECT_NE(text.str().find(named), std::string::npos) << arguments << ": " << text.str();
    EXPECT_NE(text.str().find("usage: quon-frames"), std::string::npos) << arguments;
  }
  fs::remove_all(folder);
}

// A profile at one frame every 20 s of show time: 13 frames from 0 to 240 s, each counted once in
// the whole show's row and once in the row of the scene that drew it, with the start-up time.
TEST(QuonFramesTest, ProfilePrintsEveryFrameUnderItsScene) {
  fs::path folder = makeTempDir();
  ASSERT_FALSE(folder.empty());
  const fs::path table = folder / "profile.txt";
  ASSERT_EQ(runFrames("--size 96x54 --no-aa --profile 0.05 >'" + table.string() + "'"), 0);
  std::ifstream in(table);
  std::string line;
  bool startUp = false;
  int sceneFrames = 0, wholeFrames = 0;
  while (std::getline(in, line)) {
    if (line.rfind("setup start to first frame: ", 0) == 0) startUp = true;
    std::istringstream fields(line);
    std::string name;
    fields >> name;
    if (name.rfind("draw", 0) != 0 && name != "whole") continue;
    if (name == "whole") fields >> name;
    // Scene codes are a second word of the scene's name.
    std::string frames;
    fields >> frames;
    if (!std::isdigit(static_cast<unsigned char>(frames[0]))) fields >> frames;
    (name == "show" ? wholeFrames : sceneFrames) += std::atoi(frames.c_str());
  }
  EXPECT_TRUE(startUp);
  EXPECT_EQ(wholeFrames, 13);
  EXPECT_EQ(sceneFrames, 13);
  fs::remove_all(folder);
}

// The whole show once a second of show time: after its first second no scene's frame makes a
// heap allocation of quon's own (the GL driver's shader compiles are counted apart).
TEST(QuonFramesTest, NoSceneAllocatesPerFrameAfterItsFirstSecond) {
  fs::path folder = makeTempDir();
  ASSERT_FALSE(folder.empty());
  const fs::path table = folder / "profile.txt";
  ASSERT_EQ(runFrames("--size 64x36 --no-aa --profile 1 >'" + table.string() + "'"), 0);
  std::ifstream in(table);
  int scenes = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("draw", 0) != 0) continue;
    std::istringstream fields(line);
    std::string name, word;
    fields >> name >> word;
    // A scene code is a second word; then frames, host median, p95, worst, CPU median and worst.
    if (!std::isdigit(static_cast<unsigned char>(word[0]))) fields >> word;
    double skipped = 0, perFrame = -1, most = -1;
    for (int i = 0; i < 5; ++i) fields >> skipped;
    fields >> perFrame >> most;
    EXPECT_EQ(perFrame, 0.0) << line;
    EXPECT_EQ(most, 0.0) << line;
    ++scenes;
  }
  EXPECT_GE(scenes, 9);
  fs::remove_all(folder);
}

TEST(QuonFramesTest, HelpPrintsTheUsage) {
  int status = -1;
  const std::string text =
      testsupport::runCommand("'" QUON_BINARY_DIR "/quon-frames' --help 2>&1", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(text.rfind("usage: quon-frames [--size WxH]", 0), 0u) << text;
  EXPECT_NE(text.find("the state the frames before it in the run leave"), std::string::npos)
      << text;
  // The default time draws nothing but black, which would look like a failure.
  EXPECT_NE(text.find("Time 0 is black, since the show fades in from black"), std::string::npos)
      << text;
}

// A folder that cannot be made, or one that exists but takes no files (/proc takes none even
// from root, and its ENOENT alone would read as if it were missing), is named in full with the
// system's reason before any frame is drawn: the run prints that one line.
TEST(QuonFramesTest, OutputFolderThatCannotBeMadeOrWrittenIsRefusedWithTheReason) {
  testsupport::TempDir folder{"quon-frames"};
  makeRunFolder(folder.path());
  testsupport::writeFile(folder / "taken", "a file, not a folder");
  const fs::path log = folder / "log.txt";
  const std::pair<fs::path, std::string> cases[] = {
      {folder / "taken" / "frames",
       "cannot create the folder " + (folder / "taken" / "frames").string() + " (Not a directory)"},
      {"/proc", "cannot write in the folder /proc: it takes no files (No such file or directory)"},
  };
  for (const auto& [out, message] : cases) {
    EXPECT_EQ(runFrames("--out " + testsupport::shellQuoted(out.string()), folder.path(), log), 1);
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    EXPECT_EQ(text.str(), "Frames error: " + message + "\n");
  }
}

// With no audio driver named, the runner picks SDL's dummy one rather than a sound card or
// none: the music is decoded and analysed, so the bars and the snake of the long room come out
// as on any other machine.
TEST(QuonFramesTest, FramesAreTheSameWithOrWithoutANamedAudioDriver) {
  testsupport::TempDir folder{"quon-frames"};
  makeRunFolder(folder.path());
  const char* const drivers[] = {"env -u SDL_AUDIODRIVER", "env SDL_AUDIODRIVER=dummy"};
  std::vector<kit::Buffer> pictures;
  for (const char* driver : drivers) {
    const fs::path out = folder / std::to_string(pictures.size());
    int status = -1;
    const std::string text = testsupport::runCommand(
        "cd " + testsupport::shellQuoted(folder.path().string()) + " && " + std::string(driver) +
            " " + testsupport::shellQuoted(QUON_BINARY_DIR "/quon-frames") +
            " --size 96x54 --no-aa --times 90 --out " + testsupport::shellQuoted(out.string()) +
            " 2>&1",
        &status);
    ASSERT_EQ(status, 0) << driver << ": " << text;
    EXPECT_FALSE(testsupport::hasLineStarting(text, "BASS error")) << driver << ": " << text;
    pictures.push_back(decodedPixels(out / "frame-90.00.png"));
  }
  ASSERT_FALSE(pictures[0].empty());
  EXPECT_TRUE(pictures[0] == pictures[1]);
}
