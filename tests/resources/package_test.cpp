// The asset package on real files: creation, freshness against loose files, scripts stored as
// bytecode, damaged or locked packages, and streams that peers (olefile, gsf) inflate.
// Relies on scratch folders, utimensat() for file times, kit::storage and /usr/bin/python3.
#include "resources/package.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <lua.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "kit/asset_folders.h"
#include "kit/compression.h"
#include "kit/console.h"
#include "kit/storage/storage.h"
#include "kit/tri_mesh.h"
#include "resources/mesh_loader.h"
#include "resources/package_times.h"
#include "resources/script_compile.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/log_lines.h"
#include "tests/support/no_free_descriptors.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using kit::Buffer;

namespace {

constexpr std::time_t kBaseTime = 1700000000;

Buffer bytes(const std::string& text) {
  return Buffer(text.begin(), text.end());
}

template <typename Text>
Text repeated(const Text& text, int times) {
  Text out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}
std::u16string repeated(const char16_t* text, int times) {
  return repeated(std::u16string(text), times);
}

// The line that storing `text` under `name` logs.
std::string compressedLine(const std::string& name, const std::string& text) {
  return "Compressed: " + name + " " + std::to_string(text.size()) + " to " +
         std::to_string(kit::compressBuffer(bytes(text)).size()) + " bytes\n";
}

bool isBytecode(const Buffer& b) {
  return b.size() > 3 && b[0] == 0x1B && b[1] == 'L' && b[2] == 'J';
}

// Runs a chunk (source or bytecode) and gives its first result as a number.
double runChunk(const Buffer& chunk) {
  lua_State* state = luaL_newstate();
  luaL_openlibs(state);
  double result = -1;
  if (luaL_loadbuffer(state, reinterpret_cast<const char*>(chunk.data()), chunk.size(), "t") == 0 &&
      lua_pcall(state, 0, 1, 0) == 0)
    result = lua_tonumber(state, -1);
  lua_close(state);
  return result;
}

class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(assets);
    previous = fs::current_path();
    fs::current_path(dir.path());
    kit::resetAssetDirectories();
    kit::addAssetDirectory(assets);
    kit::setConsoleStream(&log);
  }
  void TearDown() override {
    releasePackage();
    packageInflateLimit = kit::kMaxInflatedBytes;
    kit::setConsoleStream(nullptr);
    fs::current_path(previous);
  }

  void loose(const std::string& name, const std::string& text, std::time_t time = kBaseTime,
             long nanoseconds = 0) {
    testsupport::writeFile(assets / name, text);
    setTime(assets / name, time, nanoseconds);
  }
  static void setTime(const fs::path& path, std::time_t time, long nanoseconds = 0) {
    const timespec times[2] = {{time, nanoseconds}, {time, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
  }
  // Ends a run and starts the next one with the package file at `time`.
  void nextRun(std::time_t time) {
    releasePackage();
    setTime(package, time);
    ASSERT_TRUE(openPackage("test.quon"));
    EXPECT_EQ(packageTime(), time);
  }
  std::string takeLog() {
    std::string text = log.str();
    log.str("");
    return text;
  }
  // The stream as stored, read straight from the file (the package must be released).
  Buffer storedStream(const std::string& name) {
    auto storage = kit::storage::Storage::open(package);
    auto stream = storage->openStream(std::u16string(name.begin(), name.end()));
    if (!stream) return bytes("(missing)");
    Buffer stored(stream->size());
    stream->read(stored.data(), stored.size());
    return stored;
  }

  testsupport::TempDir dir{"package"};
  fs::path assets = dir / "assets";
  fs::path package = assets / "test.quon";
  fs::path previous;
  std::ostringstream log;
};

}  // namespace

TEST_F(PackageTest, NewPackageServesWhatItStoredAndItsStreamsInTheNextRun) {
  loose("a.txt", "hello");
  ASSERT_TRUE(openPackage("test.quon"));
  EXPECT_TRUE(fs::exists(package));
  EXPECT_TRUE(packageIsOpen());

  // The first request stores the loose file, and the next reads the stream back.
  kit::DataSourceRef data = loadFromPackage("a.txt");
  EXPECT_TRUE(data->isFilePath());
  EXPECT_EQ(data->buffer(), bytes("hello"));
  EXPECT_EQ(takeLog(), "Compressed: a.txt 5 to 13 bytes\n");
  data = loadFromPackage("a.txt");
  EXPECT_FALSE(data->isFilePath());
  EXPECT_EQ(data->buffer(), bytes("hello"));
  EXPECT_EQ(takeLog(), "");

  nextRun(kBaseTime + 10);
  data = loadFromPackage("a.txt");
  EXPECT_FALSE(data->isFilePath());
  EXPECT_EQ(data->filePathHint(), "a.txt");
  EXPECT_EQ(data->buffer(), bytes("hello"));
  EXPECT_EQ(takeLog(), "");

  // An asset the package lacks is added to it and read from it in the run after.
  loose("late.txt", "added later");
  EXPECT_TRUE(loadFromPackage("late.txt")->isFilePath());
  EXPECT_EQ(takeLog(), "Compressed: late.txt 11 to 19 bytes\n");
  nextRun(kBaseTime + 20);
  data = loadFromPackage("late.txt");
  EXPECT_EQ(data->buffer(), bytes("added later"));
  EXPECT_FALSE(data->isFilePath());
  EXPECT_EQ(takeLog(), "");
}

TEST_F(PackageTest, NewerLooseFilesReplaceTheirStreamsAndEqualTimesDoNot) {
  const std::string script = "return 6 * 7\n";
  loose("a.txt", "v1");
  loose("same.txt", "package copy");
  loose("fx.s", "return 1\n");
  ASSERT_TRUE(openPackage("test.quon"));
  for (const char* name : {"a.txt", "same.txt", "fx.s"}) loadFromPackage(name);
  const std::time_t stored = kBaseTime;  // the loose files' time when their streams were stored
  nextRun(kBaseTime + 100);
  takeLog();

  loose("a.txt", "v2", stored + 1);
  loose("same.txt", "loose copy!!", stored);  // as long as the stored copy
  loose("fx.s", script, stored + 5);
  kit::DataSourceRef a = loadFromPackage("a.txt");
  EXPECT_TRUE(a->isFilePath());
  EXPECT_EQ(a->buffer(), bytes("v2"));
  EXPECT_EQ(takeLog(), "Package updating a.txt(" + std::to_string(stored + 1) + " vs " +
                           std::to_string(stored) + ")\nCompressed: a.txt 2 to 10 bytes\n");

  EXPECT_EQ(loadFromPackage("same.txt")->buffer(), bytes("package copy"));
  EXPECT_EQ(takeLog(), "");

  Buffer bytecode = compileScript(bytes(script));
  Buffer packed = kit::compressBuffer(bytecode);
  kit::DataSourceRef fx = loadFromPackage("fx.s");
  EXPECT_EQ(fx->buffer(), bytecode);
  EXPECT_EQ(fx->filePathHint(), "");
  EXPECT_EQ(takeLog(), "Package updating fx.s(" + std::to_string(stored + 5) + " vs " +
                           std::to_string(stored) + ")\nCompiled: fx.s " +
                           std::to_string(script.size()) + " to " +
                           std::to_string(bytecode.size()) + " bytes\nCompressed: fx.s " +
                           std::to_string(bytecode.size()) + " to " +
                           std::to_string(packed.size()) + " bytes\n");
  // Stored with its loose file's time, the stream is current from then on.
  EXPECT_EQ(loadFromPackage("a.txt")->buffer(), bytes("v2"));
  EXPECT_EQ(takeLog(), "");

  releasePackage();
  EXPECT_EQ(storedStream("a.txt"), kit::compressBuffer(bytes("v2")));
  EXPECT_EQ(storedStream("fx.s"), packed);
}

// Each stream is compared with the time of the loose file it was made from, not with the
// package file's time, which every write moves on: two edits survive a run that ended after
// refreshing only the first.
TEST_F(PackageTest, EditsSurviveARunThatFailedPartWay) {
  loose("a.vert", "a1");
  loose("b.vert", "b1");
  ASSERT_TRUE(openPackage("test.quon"));
  for (const char* name : {"a.vert", "b.vert"}) loadFromPackage(name);
  nextRun(kBaseTime + 100);

  loose("a.vert", "a2 broken", kBaseTime + 200);
  loose("b.vert", "b2", kBaseTime + 200);
  EXPECT_EQ(loadFromPackage("a.vert")->buffer(), bytes("a2 broken"));
  // The run fails here, before b.vert is asked for; its writes left the package file newer than
  // both edits.
  nextRun(kBaseTime + 300);
  loose("a.vert", "a3", kBaseTime + 400);
  takeLog();
  EXPECT_EQ(loadFromPackage("a.vert")->buffer(), bytes("a3"));
  EXPECT_EQ(loadFromPackage("b.vert")->buffer(), bytes("b2"));
  std::string said = takeLog();
  EXPECT_NE(said.find("Package updating a.vert(" + std::to_string(kBaseTime + 400) + " vs " +
                      std::to_string(kBaseTime + 200) + ")"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("Package updating b.vert(" + std::to_string(kBaseTime + 200) + " vs " +
                      std::to_string(kBaseTime) + ")"),
            std::string::npos)
      << said;

  nextRun(kBaseTime + 500);
  EXPECT_EQ(loadFromPackage("a.vert")->buffer(), bytes("a3"));
  EXPECT_EQ(loadFromPackage("b.vert")->buffer(), bytes("b2"));
  EXPECT_EQ(takeLog(), "");
}

// Streams without a recorded time (another writer's package) are compared with the package
// file's time; a store that never finished (a run killed while writing it) is refreshed.
TEST_F(PackageTest, StreamsWithoutARecordedTimeFollowThePackageFile) {
  {
    auto storage = kit::storage::Storage::create(package);
    Buffer packed = kit::compressBuffer(bytes("foreign"));
    for (const char16_t* name : {u"old.txt", u"new.txt"})
      storage->createStream(name)->write(packed.data(), packed.size());
  }
  loose("old.txt", "loose old", kBaseTime + 10);
  loose("new.txt", "loose new", kBaseTime + 11);
  loose("music.mp3", "whole music", kBaseTime);
  nextRun(kBaseTime + 10);
  EXPECT_EQ(loadFromPackage("old.txt")->buffer(), bytes("foreign"));
  EXPECT_EQ(takeLog(), "");
  EXPECT_EQ(loadFromPackage("new.txt")->buffer(), bytes("loose new"));
  EXPECT_EQ(takeLog().rfind("Package updating new.txt(" + std::to_string(kBaseTime + 11) + " vs " +
                                std::to_string(kBaseTime + 10) + ")",
                            0),
            0u);
  releasePackage();

  // A store that began but never ended: recorded as unconfirmed, its stream cut short.
  {
    auto storage = kit::storage::Storage::open(package);
    writeStoredTimes(*storage, {{"music.mp3", StoredTime{kUnconfirmedTime}}});
    Buffer packed = kit::compressBuffer(bytes("whole music"));
    storage->createStream(u"music.mp3")->write(packed.data(), packed.size() / 2);
  }
  nextRun(kBaseTime + 50);
  EXPECT_EQ(loadFromPackage("music.mp3")->buffer(), bytes("whole music"));
  std::string said = takeLog();
  EXPECT_EQ(said.rfind("Package updating music.mp3(" + std::to_string(kBaseTime) +
                           " vs no recorded time)\nCompressed: music.mp3 ",
                       0),
            0u)
      << said;
  nextRun(kBaseTime + 60);
  EXPECT_EQ(loadFromPackage("music.mp3")->buffer(), bytes("whole music"));
  EXPECT_EQ(takeLog(), "");
}

// A refresh that fails (here the loose file cannot be opened) serves the package's bytes.
TEST_F(PackageTest, RefreshThatFailsServesThePackagesBytes) {
  loose("a.txt", "stored");
  ASSERT_TRUE(openPackage("test.quon"));
  loadFromPackage("a.txt");
  nextRun(kBaseTime + 100);
  loose("a.txt", "newer", kBaseTime + 200);
  takeLog();
  kit::DataSourceRef data;
  {
    testsupport::NoFreeFileDescriptors full;  // as root, no file mode makes a file unreadable
    ASSERT_NO_THROW(data = loadFromPackage("a.txt"));
  }
  EXPECT_EQ(data->buffer(), bytes("stored"));
  std::string said = takeLog();
  EXPECT_EQ(said.rfind("Package updating a.txt(", 0), 0u) << said;
  EXPECT_NE(said.find("Package error: a.txt is not refreshed ("), std::string::npos) << said;
  EXPECT_FALSE(testsupport::hasLineStarting(said, "Compressed: ")) << said;
  // Nothing was stored, so the next request tries the loose file again.
  EXPECT_EQ(loadFromPackage("a.txt")->buffer(), bytes("newer"));
}

// A script that does not compile is not stored over good bytecode: the package keeps it, so the
// good file put back with its old time is served again.
TEST_F(PackageTest, ScriptThatDoesNotCompileKeepsTheStoredBytecode) {
  loose("fx.s", "return 7\n");
  ASSERT_TRUE(openPackage("test.quon"));
  loadFromPackage("fx.s");
  nextRun(kBaseTime + 100);
  loose("fx.s", "return (", kBaseTime + 200);
  takeLog();
  EXPECT_TRUE(loadFromPackage("fx.s")->buffer().empty());
  std::string said = takeLog();
  EXPECT_NE(said.find("Script compile error: "), std::string::npos) << said;
  EXPECT_FALSE(testsupport::hasLineStarting(said, "Compressed: ")) << said;

  nextRun(kBaseTime + 300);
  loose("fx.s", "return 7\n", kBaseTime);
  Buffer served = loadFromPackage("fx.s")->buffer();
  EXPECT_TRUE(isBytecode(served));
  EXPECT_EQ(runChunk(served), 7);
  EXPECT_EQ(takeLog(), "");
}

TEST_F(PackageTest, WithoutLooseFilesEverythingComesFromThePackage) {
  loose("a.txt", "alpha");
  loose("room.vert", "void main() {}\n");
  loose("demo.s", "return 2 + 3\n");
  ASSERT_TRUE(openPackage("test.quon"));
  for (const char* name : {"a.txt", "room.vert", "demo.s"}) loadFromPackage(name);
  releasePackage();
  for (const char* name : {"a.txt", "room.vert", "demo.s"}) fs::remove(assets / name);
  nextRun(kBaseTime);
  takeLog();

  EXPECT_EQ(loadFromPackage("a.txt")->buffer(), bytes("alpha"));
  EXPECT_EQ(loadFromPackage("room.vert")->buffer(), bytes("void main() {}\n"));
  Buffer demo = loadFromPackage("demo.s")->buffer();
  EXPECT_TRUE(isBytecode(demo));
  EXPECT_EQ(runChunk(demo), 5);
  EXPECT_THROW(loadFromPackage("nowhere.txt"), kit::AssetLoadExc);
  EXPECT_EQ(takeLog(), "");
}

TEST_F(PackageTest, OnlyTheLastExtensionDotSMakesAScript) {
  struct Case {
    const char* name;
    bool script;
  };
  const Case cases[] = {{"fxRoom1.s", true},
                        {"a.b.s", true},
                        {"UPPER.S", false},
                        {"notes.s.txt", false},
                        {"s", false}};
  const std::string source = "return 40 + 2\n";
  ASSERT_TRUE(openPackage("test.quon"));
  for (const Case& c : cases) {
    loose(c.name, source);
    kit::DataSourceRef added = loadFromPackage(c.name);
    EXPECT_EQ(isBytecode(added->buffer()), c.script) << c.name;
    EXPECT_EQ(added->isFilePath(), !c.script) << c.name;
  }
  nextRun(kBaseTime + 1);
  for (const Case& c : cases) {
    Buffer stored = loadFromPackage(c.name)->buffer();
    EXPECT_EQ(isBytecode(stored), c.script) << c.name;
    EXPECT_EQ(runChunk(stored), 42) << c.name;
  }
}

TEST_F(PackageTest, EmptyFilesAreStoredAsEmptyStreamsAndBrokenScriptsNotAtAll) {
  loose("empty.txt", "");
  loose("broken.s", "function (");
  ASSERT_TRUE(openPackage("test.quon"));
  EXPECT_TRUE(loadFromPackage("empty.txt")->buffer().empty());
  EXPECT_EQ(takeLog(), "Compressed: empty.txt 0 to 8 bytes\n");
  EXPECT_TRUE(loadFromPackage("broken.s")->buffer().empty());
  std::string said = takeLog();
  EXPECT_EQ(said.rfind("Script compile error: ", 0), 0u) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

  releasePackage();
  const Buffer emptyStream = {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
  EXPECT_EQ(storedStream("empty.txt"), emptyStream);
  EXPECT_EQ(storedStream("broken.s"), bytes("(missing)"));
  nextRun(kBaseTime + 1);
  kit::DataSourceRef data = loadFromPackage("empty.txt");
  EXPECT_FALSE(data->isFilePath());
  EXPECT_TRUE(data->buffer().empty());
  EXPECT_EQ(takeLog(), "");
}

TEST_F(PackageTest, PackageThatCannotBeOpenedIsLoggedAndLeftAlone) {
  loose("a.txt", "alpha");
  loose("fx.s", "return 9\n");
  struct Case {
    const char* what;
    std::function<std::unique_ptr<kit::storage::Storage>()> make;
  };
  const Case cases[] = {{"damaged",
                         [&] {
                           testsupport::writeFile(package, testsupport::randomBytes(3000, 4));
                           return nullptr;
                         }},
                        {"locked", [&] {
                           kit::storage::Storage::create(package)->createStream(u"a.txt")->write(
                               "x", 1);
                           return kit::storage::Storage::open(package);
                         }}};
  for (const Case& c : cases) {
    auto holder = c.make();
    Buffer before = testsupport::readFile(package);
    EXPECT_FALSE(openPackage("test.quon")) << c.what;
    EXPECT_FALSE(packageIsOpen());
    std::string said = takeLog();
    EXPECT_EQ(said.rfind("Package error: ", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

    EXPECT_EQ(loadFromPackage("a.txt")->buffer(), bytes("alpha"));
    EXPECT_EQ(runChunk(loadFromPackage("fx.s")->buffer()), 9);
    EXPECT_FALSE(testsupport::hasLineStarting(takeLog(), "Compressed: "));
    holder.reset();
    EXPECT_EQ(testsupport::readFile(package), before) << c.what;
  }
}

TEST_F(PackageTest, StreamThatDoesNotInflateGivesTheLooseFileOrAnError) {
  {
    auto storage = kit::storage::Storage::create(package);
    for (const char16_t* name : {u"a.txt", u"gone.txt"})
      storage->createStream(name)->write("junk!", 5);
  }
  loose("a.txt", "alpha");
  nextRun(kBaseTime + 10);

  EXPECT_EQ(loadFromPackage("a.txt")->buffer(), bytes("alpha"));
  std::string said = takeLog();
  EXPECT_EQ(said.rfind("Package error: a.txt ", 0), 0u) << said;
  EXPECT_NE(said.find("\nCompressed: a.txt 5 to 13 bytes\n"), std::string::npos) << said;
  EXPECT_THROW(loadFromPackage("gone.txt"), kit::AssetLoadExc);
  EXPECT_EQ(takeLog().rfind("Package error: gone.txt ", 0), 0u);

  releasePackage();
  EXPECT_EQ(storedStream("a.txt"), kit::compressBuffer(bytes("alpha")));  // repaired
}

// Stream names are the asset names in UTF-16, counted in UTF-16 units; other readers see them
// as they are, a stream that another writer named beyond ASCII is found, and one that an earlier
// package holds under its byte-widened spelling serves until its loose file is stored again.
TEST_F(PackageTest, NamesAreStoredInUtf16AndCountedInItsUnits) {
  const std::string e = "\xC3\xA9", note = "\xF0\x9F\x8E\xB5";  // é and a note beyond the BMP
  struct Case {
    std::string name;
    std::u16string stream;  // empty: not stored
    std::string refusal;    // the reason said for one that is not stored
  };
  const Case cases[] = {
      {"caf" + e + ".mesh", u"caf\u00E9.mesh", ""},
      {repeated(e, 15) + ".txt", repeated(u"\u00E9", 15) + u".txt", ""},         // 19 characters
      {repeated(note, 13) + ".txt", repeated(u"\U0001F3B5", 13) + u".txt", ""},  // 30 units
      {repeated(note, 14) + ".txt", u"",
       "its name takes 32 UTF-16 code units, and a stream name holds at most 31"},
      {repeated(e, 28) + ".txt", u"",
       "its name takes 32 UTF-16 code units, and a stream name holds at most 31"},
      {"caf\xE9.txt", u"", "its name is not UTF-8"},
  };
  {
    // Another writer's stream, and one of an earlier package under the byte-widened spelling.
    auto storage = kit::storage::Storage::create(package);
    const Buffer foreign = kit::compressBuffer(bytes("foreign"));
    storage->createStream(u"\u00E9t\u00E9.png")->write(foreign.data(), foreign.size());
    const Buffer earlier = kit::compressBuffer(bytes("earlier"));
    for (const char16_t* name : {u"cr\uFFC3\uFFA8me.txt", u"na\uFFC3\uFFAFve.txt"})
      storage->createStream(name)->write(earlier.data(), earlier.size());
  }
  for (const Case& c : cases) loose(c.name, "bytes of " + c.name);
  loose("na" + std::string("\xC3\xAF") + "ve.txt", "loose na\xC3\xAFve");
  nextRun(kBaseTime + 10);
  for (int run = 0; run < 2; ++run) {
    for (const Case& c : cases) {
      EXPECT_EQ(loadFromPackage(c.name)->buffer(), bytes("bytes of " + c.name)) << c.name;
      std::string expected;
      if (c.stream.empty())
        expected = "Package error: " + c.name + " is not stored: " + c.refusal + "\n";
      else if (run == 0)
        expected = compressedLine(c.name, "bytes of " + c.name);
      EXPECT_EQ(takeLog(), expected) << c.name;
    }
    EXPECT_EQ(loadFromPackage("\xC3\xA9t\xC3\xA9.png")->buffer(), bytes("foreign"));
    EXPECT_EQ(loadFromPackage("cr\xC3\xA8me.txt")->buffer(), bytes("earlier"));
    EXPECT_EQ(loadFromPackage("na\xC3\xAFve.txt")->buffer(), bytes("loose na\xC3\xAFve"));
    takeLog();
    nextRun(kBaseTime + 20 + run);
  }
  releasePackage();

  // The earlier spelling of the asset that was stored again is gone; the one without a loose
  // file stays.
  std::set<std::u16string> expected = {u"\u00E9t\u00E9.png", u"cr\uFFC3\uFFA8me.txt",
                                       u"na\u00EFve.txt", kStoredTimesStream};
  for (const Case& c : cases)
    if (!c.stream.empty()) expected.insert(c.stream);
  const auto names = kit::storage::Storage::open(package)->streamNames();
  EXPECT_EQ(std::set<std::u16string>(names.begin(), names.end()), expected);

  // A peer reads the names as they were given.
  fs::path script = dir / "names.py";
  testsupport::writeFile(script,
                         std::string("import olefile, sys\n"
                                     "ole = olefile.OleFileIO(sys.argv[1])\n"
                                     "for path in ole.listdir():\n"
                                     "    sys.stdout.buffer.write(path[-1].encode() + b'\\n')\n"));
  int status = -1;
  const std::string listing = testsupport::runCommand(
      testsupport::systemPython() + " " + testsupport::shellQuoted(script.string()) + " " +
          testsupport::shellQuoted(package.string()),
      &status);
  EXPECT_EQ(status, 0) << listing;
  for (const Case& c : cases)
    EXPECT_EQ(listing.find(c.name + "\n") != std::string::npos, !c.stream.empty()) << listing;
}

TEST_F(PackageTest, PackageOverEightMegabytesInflatesInPeersAndRoundTrips) {
  const std::vector<std::string> names = {"demo.s", "fxRoom1.params", "room1.frag", "chick.data",
                                          "ashwren06.mp3"};
  ASSERT_TRUE(openPackage("test.quon"));
  testsupport::writeFile(assets / "chick.data", testsupport::randomBytes(30000, 1));
  const Buffer music = testsupport::randomBytes(9 * 1024 * 1024, 2);  // past the header's FAT slots
  testsupport::writeFile(assets / "ashwren06.mp3", music);
  loose("demo.s", "function draw(t) return t end\n");
  loose("fxRoom1.params", "{ \"glow\": { \"value\": 0.5 } }\n");
  testsupport::writeFile(assets / "room1.frag", testsupport::textBytes(9000, 3));
  for (const std::string& name : names) loadFromPackage(name);
  releasePackage();

  fs::path script = dir / "inflate.py";
  testsupport::writeFile(script, std::string(R"(
import olefile, os, sys, zlib
ole = olefile.OleFileIO(sys.argv[1])
for path in ole.listdir():
    data = zlib.decompress(ole.openstream(path).read())
    name = path[-1]
    if ord(name[0]) < 32:
        continue
    if name.endswith('.s'):
        assert data[:3] == b'\x1bLJ', name + ' is not bytecode'
    else:
        assert data == open(os.path.join(sys.argv[2], name), 'rb').read(), name
    print(name)
)"));
  int status = -1;
  std::string said = testsupport::runCommand(
      testsupport::systemPython() + " " + testsupport::shellQuoted(script.string()) + " " +
          testsupport::shellQuoted(package.string()) + " " +
          testsupport::shellQuoted(assets.string()) + " 2>&1",
      &status);
  EXPECT_EQ(status, 0) << said;
  std::string listing =
      testsupport::runCommand("gsf list " + testsupport::shellQuoted(package.string()), &status);
  EXPECT_EQ(status, 0) << listing;
  for (const std::string& name : names) {
    EXPECT_NE(said.find(name + "\n"), std::string::npos) << said;
    EXPECT_NE(listing.find(" " + name + "\n"), std::string::npos) << listing;
  }

  ASSERT_GT(fs::file_size(package), 8u * 1024 * 1024);
  nextRun(kBaseTime + 1);
  takeLog();
  EXPECT_EQ(loadFromPackage("ashwren06.mp3")->buffer(), music);
  EXPECT_EQ(loadFromPackage("room1.frag")->buffer(), testsupport::readFile(assets / "room1.frag"));
  EXPECT_EQ(takeLog(), "");
}

// A stream recorded with its loose file's full time and size is refreshed when either differs:
// a file put back from a backup with its older time, or fixed within the second its broken
// version was stored in, reaches the next run. Only the same time and size keep the stream.
TEST_F(PackageTest, LooseFilesThatDifferInTimeOrSizeReachTheNextRun) {
  struct Case {
    const char* name;
    const char* stored;
    std::time_t storedTime;
    long storedNanoseconds;
    const char* putBack;
    std::time_t time;
    long nanoseconds;
    std::string times;  // as the refresh's line gives them; empty: not refreshed
  };
  const std::time_t t = kBaseTime + 100;
  const std::string at = std::to_string(t);
  // Within one second the log line shows the nanoseconds, or, those equal too, the sizes.
  const Case cases[] = {
      {"restored.txt", "v2 broken", t, 0, "v1 good", kBaseTime, 0,
       std::to_string(kBaseTime) + " vs " + at},
      {"second.txt", "brokn", t, 100, "fixed", t, 900, at + ".000000900 vs " + at + ".000000100"},
      {"size.txt", "abc", t, 0, "abcd", t, 0, at + ", 4 bytes vs " + at + ", 3 bytes"},
      {"same.txt", "same", t, 5, "SAME", t, 5, ""}};
  ASSERT_TRUE(openPackage("test.quon"));
  for (const Case& c : cases) {
    loose(c.name, c.stored, c.storedTime, c.storedNanoseconds);
    loadFromPackage(c.name);
  }
  nextRun(kBaseTime + 200);
  for (const Case& c : cases) loose(c.name, c.putBack, c.time, c.nanoseconds);
  takeLog();
  for (const Case& c : cases) {
    const bool refreshed = !c.times.empty();
    EXPECT_EQ(loadFromPackage(c.name)->buffer(), bytes(refreshed ? c.putBack : c.stored)) << c.name;
    const std::string said = takeLog();
    const std::string expected = refreshed ? "Package updating " + std::string(c.name) + "(" +
                                                 c.times + ")\n" + compressedLine(c.name, c.putBack)
                                           : "";
    EXPECT_EQ(said, expected) << c.name;
  }
  nextRun(kBaseTime + 300);
  for (const Case& c : cases)
    EXPECT_EQ(loadFromPackage(c.name)->buffer(), bytes(c.times.empty() ? c.stored : c.putBack))
        << c.name;
  EXPECT_EQ(takeLog(), "");
}

// A package whose record holds whole seconds only (written before the record kept sizes) opens
// and keeps the newer-file rule for each stream until that stream is stored again.
TEST_F(PackageTest, RecordsInWholeSecondsKeepTheNewerFileRuleUntilStoredAgain) {
  const std::time_t t = kBaseTime + 100;
  {
    auto storage = kit::storage::Storage::create(package);
    Buffer record;
    for (const std::string name : {"a.txt", "b.txt"}) {
      const Buffer packed = kit::compressBuffer(bytes("stored " + name));
      storage->createStream(std::u16string(name.begin(), name.end()))
          ->write(packed.data(), packed.size());
      record.push_back(std::uint8_t(name.size()));
      record.insert(record.end(), name.begin(), name.end());
      for (int i = 0; i < 8; ++i) record.push_back(std::uint8_t(std::uint64_t(t) >> (8 * i)));
    }
    const Buffer packed = kit::compressBuffer(record);
    storage->createStream(kStoredTimesStream)->write(packed.data(), packed.size());
  }
  loose("a.txt", "older a", kBaseTime);
  loose("b.txt", "newer b", t + 1);
  nextRun(kBaseTime + 200);
  EXPECT_EQ(loadFromPackage("a.txt")->buffer(), bytes("stored a.txt"));
  EXPECT_EQ(takeLog(), "");
  EXPECT_EQ(loadFromPackage("b.txt")->buffer(), bytes("newer b"));
  EXPECT_EQ(takeLog().rfind("Package updating b.txt(" + std::to_string(t + 1) + " vs " +
                                std::to_string(t) + ")\n",
                            0),
            0u);

  // Stored again, b.txt follows its loose file's exact time; a.txt still has only its seconds.
  loose("b.txt", "older b", kBaseTime);
  nextRun(kBaseTime + 300);
  EXPECT_EQ(loadFromPackage("a.txt")->buffer(), bytes("stored a.txt"));
  EXPECT_EQ(loadFromPackage("b.txt")->buffer(), bytes("older b"));
  std::string said = takeLog();
  EXPECT_EQ(said.rfind("Package updating b.txt(" + std::to_string(kBaseTime) + " vs " +
                           std::to_string(t + 1) + ")\n",
                       0),
            0u)
      << said;
}

// On a full disk (a file-size limit here) every store of the run fails; the loose files are
// served, the failure is said once, and the package keeps what it held.
TEST_F(PackageTest, AFullDiskIsReportedOncePerRun) {
  loose("a.txt", "alpha");
  ASSERT_TRUE(openPackage("test.quon"));
  loadFromPackage("a.txt");
  nextRun(kBaseTime + 10);
  const int kAssets = 12;
  for (int i = 0; i < kAssets; ++i)
    testsupport::writeFile(assets / ("new" + std::to_string(i) + ".data"),
                           testsupport::randomBytes(20000, 40 + i));
  takeLog();
  {
    testsupport::FileSizeLimit full(fs::file_size(package));
    ASSERT_TRUE(full.set());
    for (int i = 0; i < kAssets; ++i) {
      const std::string name = "new" + std::to_string(i) + ".data";
      EXPECT_EQ(loadFromPackage(name)->buffer(), testsupport::readFile(assets / name));
    }
  }
  const std::string said = takeLog();
  auto count = [&](const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = said.find(text); at != std::string::npos; at = said.find(text, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count("the stored times are not written"), 1u) << said;
  EXPECT_LE(count("\n"), 2u) << said;
  nextRun(kBaseTime + 20);
  EXPECT_EQ(loadFromPackage("a.txt")->buffer(), bytes("alpha"));
}

// A stream that would inflate past the limit is damaged: without its loose file the load fails
// with the damaged-stream error, and the stream stays as it was.
TEST_F(PackageTest, StreamPastTheInflateLimitIsDamaged) {
  const Buffer zeros(1024 * 1024, 0);
  testsupport::writeFile(assets / "big.data", zeros);
  loose("small.txt", "small");
  ASSERT_TRUE(openPackage("test.quon"));
  loadFromPackage("big.data");
  loadFromPackage("small.txt");
  fs::remove(assets / "big.data");
  nextRun(kBaseTime + 10);
  takeLog();
  packageInflateLimit = 64 * 1024;
  try {
    loadFromPackage("big.data");
    ADD_FAILURE() << "big.data loaded";
  } catch (const kit::AssetLoadExc& e) {
    EXPECT_STREQ(e.what(), "Asset damaged in the package: big.data");
  }
  const std::string said = takeLog();
  EXPECT_EQ(said.rfind("Package error: big.data is damaged in the package (Inflate failed: the "
                       "stream inflates to more than 65536 bytes)\n",
                       0),
            0u)
      << said;
  EXPECT_EQ(loadFromPackage("small.txt")->buffer(), bytes("small"));
  releasePackage();
  EXPECT_EQ(storedStream("big.data"), kit::compressBuffer(zeros));
}

// A stored stream that inflates past the limit, its loose file unchanged and as large: the run
// that meets it says the damage and the refusal and drops the dead stream, and the next run says
// the refusal only.
TEST_F(PackageTest, DeadStreamPastTheInflateLimitGoesWithTheRefusal) {
  const Buffer zeros(1024 * 1024, 0);
  testsupport::writeFile(assets / "big.data", zeros);
  ASSERT_TRUE(openPackage("test.quon"));
  loadFromPackage("big.data");
  nextRun(kBaseTime + 10);
  takeLog();
  packageInflateLimit = 64 * 1024;
  const std::string refused =
      "Package error: big.data is not stored: its 1048576 bytes are more than the 65536 the "
      "package reads back; the loose file is served\n";
  EXPECT_EQ(loadFromPackage("big.data")->buffer(), zeros);
  EXPECT_EQ(takeLog(),
            "Package error: big.data is damaged in the package (Inflate failed: the stream "
            "inflates to more than 65536 bytes)\n" +
                refused);
  for (int run = 1; run <= 2; ++run) {
    nextRun(kBaseTime + 10 + run);
    EXPECT_EQ(loadFromPackage("big.data")->buffer(), zeros);
    EXPECT_EQ(takeLog(), refused);
  }
  releasePackage();
  EXPECT_EQ(storedStream("big.data"), bytes("(missing)"));
}

// A loose file larger than the package reads back is served from the loose file and never
// stored, with one line per run that names it, its size and the limit; the package stays as it
// was. A script counts by its bytecode.
TEST_F(PackageTest, LooseFilePastTheInflateLimitIsServedAndNotStored) {
  packageInflateLimit = 64 * 1024;
  const Buffer big = testsupport::randomBytes(100000, 7);
  testsupport::writeFile(assets / "big.png", big);
  loose("small.txt", "small");
  const std::string refused =
      "Package error: big.png is not stored: its 100000 bytes are more than the 65536 the "
      "package reads back; the loose file is served\n";
  ASSERT_TRUE(openPackage("test.quon"));
  EXPECT_EQ(loadFromPackage("small.txt")->buffer(), bytes("small"));
  takeLog();
  for (int request = 0; request < 2; ++request) {
    kit::DataSourceRef data = loadFromPackage("big.png");
    EXPECT_TRUE(data->isFilePath());
    EXPECT_EQ(data->buffer(), big);
    EXPECT_EQ(takeLog(), request == 0 ? refused : "");
  }
  for (int run = 1; run <= 2; ++run) {
    releasePackage();
    const Buffer before = testsupport::readFile(package);
    nextRun(kBaseTime + 10 * run);
    EXPECT_EQ(loadFromPackage("big.png")->buffer(), big);
    EXPECT_EQ(loadFromPackage("small.txt")->buffer(), bytes("small"));
    EXPECT_EQ(takeLog(), refused);
    releasePackage();
    EXPECT_EQ(testsupport::readFile(package), before);
    EXPECT_EQ(storedStream("big.png"), bytes("(missing)"));
  }

  // A stored file that grows past the limit: served from the loose file, the stream kept.
  loose("grown.png", "small yet");
  nextRun(kBaseTime + 40);
  loadFromPackage("grown.png");
  nextRun(kBaseTime + 50);
  testsupport::writeFile(assets / "grown.png", big);
  setTime(assets / "grown.png", kBaseTime + 60);
  takeLog();
  EXPECT_EQ(loadFromPackage("grown.png")->buffer(), big);
  EXPECT_EQ(takeLog(), "Package updating grown.png(" + std::to_string(kBaseTime + 60) + " vs " +
                           std::to_string(kBaseTime) +
                           ")\nPackage error: grown.png is not stored: its 100000 bytes are more "
                           "than the 65536 the package reads back; the loose file is served\n");
  releasePackage();
  EXPECT_EQ(storedStream("grown.png"), kit::compressBuffer(bytes("small yet")));
}

// The compound file matches names in either case (each UTF-16 unit upper-cased by Unicode's
// simple mapping), so two loose files whose names differ only in case could share one stream.
// Each is served its own bytes instead: the one that has the stream from it, the other from its
// loose file, said once a run. Once the other is gone the one left keeps its stream; a file
// renamed in case only takes the stream over. Peers find each name once.
TEST_F(PackageTest, NamesThatDifferOnlyInCaseNeverShareAStream) {
  struct Names {
    std::string Box, box, Ring, ring;
  };
  const Names sets[] = {{"Box.txt", "box.txt", "Ring.txt", "ring.txt"},
                        {"\xCE\x91\xCE\x92.txt", "\xCE\xB1\xCE\xB2.txt",    // Greek
                         "\xD0\x96\xD0\xA9.txt", "\xD0\xB6\xD1\x89.txt"}};  // Cyrillic
  for (const Names& n : sets) {
    SCOPED_TRACE(n.Box);
    releasePackage();
    fs::remove_all(assets);
    fs::create_directories(assets);
    loose(n.Box, "width 1");
    loose(n.box, "width 5");
    loose(n.Ring, "old ring");
    const std::string clash = "Package error: " + n.box + " is not stored: " + n.Box +
                              " differs from it only in case, and the package would hold one "
                              "stream for both; it is read from its loose file\n";
    ASSERT_TRUE(openPackage("test.quon"));
    EXPECT_EQ(loadFromPackage(n.Ring)->buffer(), bytes("old ring"));
    for (int run = 0; run < 3; ++run) {
      takeLog();
      EXPECT_EQ(loadFromPackage(n.Box)->buffer(), bytes("width 1")) << run;
      EXPECT_EQ(loadFromPackage(n.box)->buffer(), bytes("width 5")) << run;
      EXPECT_EQ(loadFromPackage(n.box)->buffer(), bytes("width 5")) << run;
      EXPECT_EQ(loadFromPackage(n.Box)->buffer(), bytes("width 1")) << run;
      EXPECT_EQ(takeLog(), (run == 0 ? compressedLine(n.Box, "width 1") : "") + clash) << run;
      nextRun(kBaseTime + 10 + run);
    }

    fs::remove(assets / n.box);
    fs::remove(assets / n.Ring);
    loose(n.ring, "new ring", kBaseTime + 50);
    EXPECT_EQ(loadFromPackage(n.Box)->buffer(), bytes("width 1"));
    EXPECT_THROW(loadFromPackage(n.box), kit::AssetLoadExc);
    EXPECT_EQ(takeLog(), "");
    EXPECT_EQ(loadFromPackage(n.ring)->buffer(), bytes("new ring"));
    EXPECT_EQ(takeLog(), "Package updating " + n.ring + "(" + std::to_string(kBaseTime + 50) +
                             " vs " + std::to_string(kBaseTime) + " of " + n.Ring + ")\n" +
                             compressedLine(n.ring, "new ring"));
    nextRun(kBaseTime + 60);
    EXPECT_EQ(loadFromPackage(n.ring)->buffer(), bytes("new ring"));
    EXPECT_THROW(loadFromPackage(n.Ring), kit::AssetLoadExc);
    EXPECT_EQ(takeLog(), "");
    releasePackage();
    const auto names = kit::storage::Storage::open(package)->streamNames();
    std::u16string Box, ring;
    kit::storage::utf16FromUtf8(n.Box, &Box);
    kit::storage::utf16FromUtf8(n.ring, &ring);
    EXPECT_EQ(std::set<std::u16string>(names.begin(), names.end()),
              std::set<std::u16string>({Box, ring, kStoredTimesStream}));

    // olefile finds no two streams of one name (it compares them lower-cased).
    const fs::path script = dir / "names.py";
    testsupport::writeFile(script, std::string(R"(
import olefile, sys
ole = olefile.OleFileIO(sys.argv[1])
for issue in ole.parsing_issues:
    print(issue[1])
print(len(ole.listdir()), 'streams')
)"));
    int status = -1;
    const std::string said = testsupport::runCommand(
        testsupport::systemPython() + " " + testsupport::shellQuoted(script.string()) + " " +
            testsupport::shellQuoted(package.string()) + " 2>&1",
        &status);
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(said, "3 streams\n");
  }
}

// A package written while both names shared one stream holds the bytes of the last one stored,
// with a record for each name: neither file is served the other's bytes, and once the other is
// deleted the one left is stored.
TEST_F(PackageTest, AStreamSharedByTwoNamesInAnEarlierPackageServesNeitherWrongly) {
  loose("Box.txt", "width 1");
  loose("box.txt", "width 5", kBaseTime, 500);
  {
    auto storage = kit::storage::Storage::create(package);
    const Buffer packed = kit::compressBuffer(bytes("width 5"));
    storage->createStream(u"box.txt")->write(packed.data(), packed.size());
    writeStoredTimes(*storage, {{"Box.txt", StoredTime{kBaseTime, true, 0, 7}},
                                {"box.txt", StoredTime{kBaseTime, true, 500, 7}}});
  }
  nextRun(kBaseTime + 10);
  EXPECT_EQ(loadFromPackage("Box.txt")->buffer(), bytes("width 1"));
  EXPECT_EQ(loadFromPackage("box.txt")->buffer(), bytes("width 5"));
  EXPECT_EQ(takeLog(),
            "Package error: Box.txt is not stored: box.txt differs from it only in case, and the "
            "package would hold one stream for both; it is read from its loose file\n");

  fs::remove(assets / "box.txt");
  nextRun(kBaseTime + 20);
  EXPECT_EQ(loadFromPackage("Box.txt")->buffer(), bytes("width 1"));
  // Two times in one second show their nanoseconds.
  EXPECT_EQ(takeLog(), "Package updating Box.txt(" + std::to_string(kBaseTime) + ".000000000 vs " +
                           std::to_string(kBaseTime) + ".000000500 of box.txt)\n" +
                           compressedLine("Box.txt", "width 1"));
  nextRun(kBaseTime + 30);
  EXPECT_EQ(loadFromPackage("Box.txt")->buffer(), bytes("width 1"));
  EXPECT_EQ(takeLog(), "");
}

// The meshes of two OBJ files whose names differ only in case keep their own shapes in every run.
TEST_F(PackageTest, MeshesWhoseNamesDifferOnlyInCaseKeepTheirOwnShapes) {
  auto quad = [](int width) {
    const std::string w = std::to_string(width);
    return "v 0 0 0\nv " + w + " 0 0\nv " + w + " 1 0\nv 0 1 0\nf 1 2 3\nf 1 3 4\n";
  };
  loose("Box.obj", quad(1));
  loose("box.obj", quad(5));
  auto width = [](const std::string& name) {
    kit::TriMesh mesh;
    loadMesh(name, mesh);
    float most = 0;
    for (const glm::vec3& p : mesh.positions) most = std::max(most, p.x);
    return most;
  };
  ASSERT_TRUE(openPackage("test.quon"));
  for (int run = 0; run < 3; ++run) {
    EXPECT_EQ(width("Box"), 1.0f) << run;
    EXPECT_EQ(width("box"), 5.0f) << run;
    nextRun(kBaseTime + 10 + run);
  }
}

// An asset is stored at most once per run, however often it is asked for: the shared script
// that every effect loads is compiled once, and the later requests read its stream back, also
// from a package made in this run. A file changed again after its store reaches the next run.
TEST_F(PackageTest, AnAssetIsStoredOncePerRun) {
  const std::string common = "return 3 * 4\n";
  loose("fxCommon.s", common);
  loose("a.txt", "v1");
  ASSERT_TRUE(openPackage("test.quon"));
  for (int request = 0; request < 10; ++request) {
    EXPECT_EQ(runChunk(loadFromPackage("fxCommon.s")->buffer()), 12);
    EXPECT_EQ(loadFromPackage("a.txt")->buffer(), bytes("v1"));
  }
  const Buffer bytecode = compileScript(bytes(common));
  EXPECT_EQ(takeLog(), "Compiled: fxCommon.s " + std::to_string(common.size()) + " to " +
                           std::to_string(bytecode.size()) + " bytes\nCompressed: fxCommon.s " +
                           std::to_string(bytecode.size()) + " to " +
                           std::to_string(kit::compressBuffer(bytecode).size()) + " bytes\n" +
                           compressedLine("a.txt", "v1"));

  nextRun(kBaseTime + 10);
  loose("a.txt", "v2", kBaseTime + 20);
  EXPECT_EQ(loadFromPackage("a.txt")->buffer(), bytes("v2"));
  loose("a.txt", "v3", kBaseTime + 30);
  EXPECT_EQ(loadFromPackage("a.txt")->buffer(), bytes("v2"));
  EXPECT_EQ(takeLog(), "Package updating a.txt(" + std::to_string(kBaseTime + 20) + " vs " +
                           std::to_string(kBaseTime) + ")\n" + compressedLine("a.txt", "v2"));
  nextRun(kBaseTime + 40);
  EXPECT_EQ(loadFromPackage("a.txt")->buffer(), bytes("v3"));
  EXPECT_EQ(loadFromPackage("fxCommon.s")->buffer(), bytecode);
}

// A run whose loose files have not changed writes nothing, also when some names cannot be stored
// (said once each run) or clash in case with a stored one.
TEST_F(PackageTest, AnUnchangedFolderLeavesThePackageByteIdentical) {
  fs::create_directories(assets / "sub");
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"a:b.txt", "a stream name cannot hold ':'"},
      {"back\\slash.txt", "a stream name cannot hold '\\'"},
      {"bang!.txt", "a stream name cannot hold '!'"},
      {"sub/x.txt", "a stream name cannot hold '/'"}};
  std::vector<std::string> names = {"good.txt", "fx.s", "Case.txt", "case.txt"};
  for (const auto& r : refused) names.push_back(r.first);
  for (const std::string& name : names) loose(name, "return '" + name + "'\n");
  ASSERT_TRUE(openPackage("test.quon"));
  for (const std::string& name : names) loadFromPackage(name);
  releasePackage();
  const Buffer first = testsupport::readFile(package);
  for (int run = 0; run < 2; ++run) {
    nextRun(kBaseTime + 10);
    takeLog();
    for (int request = 0; request < 2; ++request)
      for (const std::string& name : names)
        EXPECT_EQ(loadFromPackage(name)->buffer().empty(), false) << name;
    const std::string said = takeLog();
    for (const auto& r : refused) {
      const std::string line = "Package error: " + r.first + " is not stored: " + r.second + "\n";
      EXPECT_NE(said.find(line), std::string::npos) << said;
      EXPECT_EQ(said.find(line), said.rfind(line)) << said;
    }
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), std::ptrdiff_t(refused.size() + 1))
        << said;
    releasePackage();
    EXPECT_EQ(testsupport::readFile(package), first) << run;
  }
}

// Stores are committed together, now and then: a run killed at any moment of a long refresh
// leaves a package that opens, whose every stream inflates, and whose streams recorded with
// their loose file's time hold that file's bytes. The next runs finish the refresh.
TEST_F(PackageTest, AKillDuringALongRefreshLeavesAWholePackage) {
  const int kAssets = 600;
  auto name = [](int i) { return "asset" + std::to_string(i) + ".txt"; };
  // The loads each killed run gets through.
  const int killAfter[] = {150, 320, 560};
  const int kRuns = 3;  // killed runs; one more runs to its end
  std::size_t kept = 0;
  for (int run = 0; run <= kRuns; ++run) {
    // Each run edits a third of the files with a time of its own.
    for (int i = 0; i < kAssets; ++i)
      if (run == 0 || (i + run) % 3 == 0)
        loose(name(i), "run " + std::to_string(run) + " asset " + std::to_string(i),
              kBaseTime + run);
    int progress[2];
    ASSERT_EQ(pipe(progress), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(progress[0]);
      // The heap kept as the program's launcher keeps it: every store allocates and frees zlib's
      // state, which a trimmed heap faults in again each time.
      mallopt(M_MMAP_THRESHOLD, 32 << 20);
      mallopt(M_TRIM_THRESHOLD, 256 << 20);
      std::ostringstream quiet;
      kit::setConsoleStream(&quiet);
      if (!openPackage("test.quon")) _exit(2);
      for (int i = 0; i < kAssets; ++i) {
        loadFromPackage(name(i));
        if (write(progress[1], "+", 1) != 1) _exit(3);
      }
      releasePackage();
      _exit(0);
    }
    close(progress[1]);
    char mark;
    for (int loaded = 0;
         run < kRuns && loaded < killAfter[run] && read(progress[0], &mark, 1) == 1;)
      ++loaded;
    if (run < kRuns) kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(progress[0]);
    if (run == kRuns) {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    auto storage = kit::storage::Storage::open(package);
    StoredTimes times;
    ASSERT_NO_THROW(times = readStoredTimes(*storage)) << run;
    std::size_t current = 0;
    for (const std::u16string& stream : storage->streamNames()) {
      if (stream == kStoredTimesStream) continue;
      const std::string asset(stream.begin(), stream.end());
      auto in = storage->openStream(stream);
      Buffer packed(in->size());
      packed.resize(in->read(packed.data(), packed.size()));
      Buffer inflated;
      ASSERT_NO_THROW(inflated = kit::decompressBuffer(packed)) << asset;
      struct stat st {};
      ASSERT_EQ(::stat((assets / asset).c_str(), &st), 0) << asset;
      auto it = times.find(asset);
      if (it != times.end() && it->second.exact && it->second.seconds == st.st_mtim.tv_sec &&
          it->second.size == std::uint64_t(st.st_size)) {
        EXPECT_EQ(inflated, testsupport::readFile(assets / asset)) << asset << " run " << run;
        ++current;
      }
    }
    if (run < kRuns) kept = std::max(kept, current);
    if (run == kRuns) {
      EXPECT_EQ(current, std::size_t(kAssets));
    }
  }
  // The killed runs kept some of what they stored.
  EXPECT_GT(kept, 0u);
  nextRun(kBaseTime + 100);
  for (int i = 0; i < kAssets; i += 7)
    EXPECT_EQ(loadFromPackage(name(i))->buffer(), testsupport::readFile(assets / name(i)));
  EXPECT_EQ(takeLog(), "");
}
