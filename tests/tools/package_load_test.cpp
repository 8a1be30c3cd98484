// The show under load on its package: two runs at once from one tree, a run while another process
// holds the package, and a run on a disk too full for the package to grow.
// Relies on build/quon-frames run from a copy of the assets, fork/exec and kit::storage.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kit/compression.h"
#include "kit/storage/storage.h"
#include "resources/package_times.h"
#include "tests/support/frame_image.h"
#include "tests/support/log_lines.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using kit::Buffer;

namespace {

const char* const kPackage = "tidal-embers.quon";
// One frame in each of five scenes: splotches, room1, room2, the chick and the credits.
const char* const kTimes = "10,40,100,150,240";
const int kFrames = 5;

using Streams = std::map<std::u16string, Buffer>;

std::string narrow(const std::u16string& name) {
  return std::string(name.begin(), name.end());
}

// Every stream of the package but the private record of store times; throws StorageError when
// the package does not open.
Streams readPackage(kit::storage::Storage& storage) {
  Streams streams;
  for (const std::u16string& name : storage.streamNames()) {
    if (name == kStoredTimesStream) continue;
    auto stream = storage.openStream(name);
    Buffer bytes(stream->size());
    bytes.resize(stream->read(bytes.data(), bytes.size()));
    streams[name] = bytes;
  }
  return streams;
}

Streams readPackage(const fs::path& path) {
  return readPackage(*kit::storage::Storage::open(path));
}

// The assets that the package's record of store times names; throws when the record is damaged.
std::set<std::string> recordedNames(const fs::path& path) {
  std::set<std::string> names;
  for (const auto& entry : readStoredTimes(*kit::storage::Storage::open(path)))
    names.insert(entry.first);
  return names;
}

void expectRecordKept(const std::set<std::string>& before, const fs::path& path) {
  std::set<std::string> after;
  ASSERT_NO_THROW(after = recordedNames(path));
  for (const std::string& name : before) EXPECT_EQ(after.count(name), 1u) << name;
}

// A copy of the show's assets and of the frame runner, so that the runner's own search for an
// "assets" folder beside it finds this copy and never the repository's.
class ShowTree {
 public:
  // `derived` false leaves out what the program writes itself: the converted meshes and the
  // chick's cache.
  explicit ShowTree(bool derived) {
    fs::create_directories(assets());
    for (const auto& entry : fs::directory_iterator(fs::path(QUON_SOURCE_DIR) / "assets")) {
      const fs::path& from = entry.path();
      const std::string name = from.filename().string();
      if (!entry.is_regular_file() || name == kPackage) continue;
      if (!derived && (from.extension() == ".mesh" || name == "chick.data")) continue;
      fs::copy_file(from, assets() / name);
    }
    fs::create_directories(dir_ / "bin");
    fs::copy_file(fs::path(QUON_BINARY_DIR) / "quon-frames", runner());
  }

  fs::path assets() const { return dir_ / "assets"; }
  fs::path package() const { return assets() / kPackage; }
  fs::path runner() const { return dir_.path() / "bin" / "quon-frames"; }
  fs::path frames(const std::string& run) const { return dir_ / run; }
  fs::path log(const std::string& run) const { return dir_ / (run + ".log"); }

  // Starts a run named `run` in the tree's folder; with `fileSizeLimit` its files cannot grow
  // past that many bytes, and a write beyond fails with EFBIG as on a full disk.
  pid_t start(const std::string& run, rlim_t fileSizeLimit = 0) const {
    const std::string program = runner().string(), folder = dir_.path().string(),
                      logPath = log(run).string(), out = frames(run).string();
    std::vector<std::string> args = {program,   "--size", "640x360", "--no-aa",
                                     "--times", kTimes,   "--out",   out};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child != 0) return child;
    // Only async-signal-safe calls from here to exec.
    if (fileSizeLimit > 0) {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit {};
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = fileSizeLimit;
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(120);
    }
    int logFd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (logFd < 0 || chdir(folder.c_str()) != 0) _exit(121);
    dup2(logFd, 2);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    execv(program.c_str(), argv.data());
    _exit(122);
  }

  // Waits for a run; its exit status, or -1 when it did not exit by itself.
  static int finish(pid_t child) {
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  int run(const std::string& name, rlim_t fileSizeLimit = 0) const {
    return finish(start(name, fileSizeLimit));
  }

  // Two runs started together; both end well and draw every frame.
  void runTwoAtOnce(const std::string& first, const std::string& second) const {
    pid_t a = start(first), b = start(second);
    EXPECT_EQ(finish(a), 0) << logText(first);
    EXPECT_EQ(finish(b), 0) << logText(second);
    expectFramesDrawn(first);
    expectFramesDrawn(second);
  }

  std::string logText(const std::string& run) const {
    Buffer bytes = testsupport::readFile(log(run));
    return std::string(bytes.begin(), bytes.end());
  }

  // Whether every frame of the run was written and shows its scene.
  void expectFramesDrawn(const std::string& run) const {
    int drawn = 0;
    for (const auto& entry : fs::directory_iterator(frames(run))) {
      int w = 0, h = 0;
      EXPECT_GT(testsupport::meanBrightness(entry.path(), &w, &h), 6.0)
          << run << ": " << entry.path().filename();
      EXPECT_TRUE(w == 640 && h == 360) << entry.path().filename();
      ++drawn;
    }
    EXPECT_EQ(drawn, kFrames) << run;
  }

  // Gives a loose file new content and a write time well after anything the package recorded.
  void changeLoose(const std::string& name, const Buffer& appended) const {
    Buffer bytes = testsupport::readFile(assets() / name);
    bytes.insert(bytes.end(), appended.begin(), appended.end());
    testsupport::writeFile(assets() / name, bytes);
    fs::last_write_time(assets() / name,
                        fs::file_time_type::clock::now() + std::chrono::seconds(30));
  }

  // Expects the stream of a loose file (not a script: those are stored compiled) to hold it.
  void expectStreamHoldsLoose(const Streams& streams, const std::string& name) const {
    auto it = streams.find(std::u16string(name.begin(), name.end()));
    ASSERT_NE(it, streams.end()) << name << " is not in the package";
    EXPECT_TRUE(kit::decompressBuffer(it->second) == testsupport::readFile(assets() / name))
        << name << " is stored with other bytes than its loose file";
  }

 private:
  testsupport::TempDir dir_{"package_load"};
};

// What every stream of the package holds now against an earlier reading: identical, except the
// streams of the `changed` loose files, which may hold their new bytes instead.
void expectKept(const ShowTree& tree, const Streams& before, const Streams& after,
                const std::vector<std::string>& changed) {
  for (const auto& [name, bytes] : before) {
    auto it = after.find(name);
    ASSERT_NE(it, after.end()) << narrow(name) << " is lost";
    if (it->second == bytes) continue;
    bool mayChange = false;
    for (const std::string& c : changed) mayChange |= narrow(name) == c;
    EXPECT_TRUE(mayChange) << narrow(name) << " changed";
    if (mayChange) tree.expectStreamHoldsLoose(after, narrow(name));
  }
}

// Two shows started together from one tree: first with neither package nor converted meshes, so
// both convert the meshes and race to create the package, then with the package and a loose
// file newer than its stream, so both race to refresh it. Each run draws its frames, and the
// package holds every asset exactly as its loose file, or as it held it before.
TEST(PackageLoadTest, TwoShowsAtOnceFromOneTree) {
  ShowTree tree(false);
  {
    SCOPED_TRACE("no package");
    tree.runTwoAtOnce("a1", "a2");
    Streams stored;
    ASSERT_NO_THROW(stored = readPackage(tree.package()));
    EXPECT_GT(stored.size(), 100u);
    for (const auto& [name, bytes] : stored)
      if (fs::path(narrow(name)).extension() != ".s")
        tree.expectStreamHoldsLoose(stored, narrow(name));
  }

  SCOPED_TRACE("package present");
  const Streams before = readPackage(tree.package());
  const std::set<std::string> recorded = recordedNames(tree.package());
  tree.changeLoose("fxRoom2.params", Buffer{' ', '\n'});
  tree.runTwoAtOnce("b1", "b2");
  Streams after;
  ASSERT_NO_THROW(after = readPackage(tree.package()));
  expectKept(tree, before, after, {"fxRoom2.params"});
  tree.expectStreamHoldsLoose(after, "fxRoom2.params");
  expectRecordKept(recorded, tree.package());
}

// Another process holds the package, locked the way the show locks it: the show says so, runs
// from the loose files (a changed one included) and leaves the holder's file untouched.
TEST(PackageLoadTest, ARunWhileAnotherProcessHoldsThePackage) {
  ShowTree tree(true);
  ASSERT_EQ(tree.run("fill"), 0) << tree.logText("fill");
  tree.changeLoose("fxRoom2.params", Buffer{' ', '\n'});
  const Buffer file = testsupport::readFile(tree.package());
  auto holder = kit::storage::Storage::open(tree.package());
  const Streams held = readPackage(*holder);

  ASSERT_EQ(tree.run("held"), 0) << tree.logText("held");
  tree.expectFramesDrawn("held");
  const std::string log = tree.logText("held");
  EXPECT_NE(log.find(std::string(kPackage) + " is locked by another process"), std::string::npos)
      << log;
  // Loose scripts are compiled, since the package cannot serve them.
  EXPECT_NE(log.find("Compiled: demo.s"), std::string::npos) << log;
  EXPECT_FALSE(testsupport::hasLineStarting(log, "Compressed: ")) << log;

  EXPECT_TRUE(testsupport::readFile(tree.package()) == file) << "the held package was written";
  EXPECT_TRUE(readPackage(*holder) == held);
}

// The package cannot grow (a file-size limit on the run, as a full disk): refreshing a large
// changed asset fails with a logged error, the show goes on from the loose files, and the
// package still opens and holds every stream as before. The next run with room completes it.
TEST(PackageLoadTest, ARefreshOnAFullDiskKeepsEveryStream) {
  ShowTree tree(true);
  ASSERT_EQ(tree.run("fill"), 0) << tree.logText("fill");
  const Streams before = readPackage(tree.package());
  const std::set<std::string> recorded = recordedNames(tree.package());
  // Room2Ao.png with 2 MB of incompressible bytes after its end, which the image reader ignores.
  tree.changeLoose("Room2Ao.png", testsupport::randomBytes(2 << 20, 29));
  tree.changeLoose("fxRoom2.params", Buffer{' ', '\n'});

  ASSERT_EQ(tree.run("full", fs::file_size(tree.package())), 0) << tree.logText("full");
  tree.expectFramesDrawn("full");
  const std::string log = tree.logText("full");
  EXPECT_NE(log.find("Package error: "), std::string::npos) << log;
  Streams after;
  ASSERT_NO_THROW(after = readPackage(tree.package()));
  // The small change may fit in space the package had free; the large one cannot.
  expectKept(tree, before, after, {"fxRoom2.params"});
  EXPECT_TRUE(after[u"Room2Ao.png"] == before.at(u"Room2Ao.png"));
  expectRecordKept(recorded, tree.package());

  ASSERT_EQ(tree.run("room"), 0) << tree.logText("room");
  ASSERT_NO_THROW(after = readPackage(tree.package()));
  expectKept(tree, before, after, {"fxRoom2.params", "Room2Ao.png"});
  tree.expectStreamHoldsLoose(after, "Room2Ao.png");
  tree.expectStreamHoldsLoose(after, "fxRoom2.params");
}

}  // namespace
