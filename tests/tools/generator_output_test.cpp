// How the generators leave their files: each written whole under its name (a killed build keeps
// the old file), and what the program derived from the old output (converted meshes, the chick's
// cache, their package streams) dropped, while the package keeps everything else.
// Relies on the built generators, kit::storage for the package and the writers they share.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit/file_replace.h"
#include "kit/image.h"
#include "kit/image_write.h"
#include "kit/storage/storage.h"
#include "obj_write.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string kOld = "the old bytes\n";

kit::Buffer bytesOf(const std::string& text) {
  return kit::Buffer(text.begin(), text.end());
}

// Gives `path` old bytes and a second name for the same file: a writer that rewrites the file
// in place changes what the second name shows, one that replaces it does not.
fs::path linkOldFile(const fs::path& path) {
  testsupport::writeFile(path, kOld);
  const fs::path twin = path.string() + ".twin";
  fs::create_hard_link(path, twin);
  return twin;
}

void storeStream(kit::storage::Storage& storage, const std::string& name, const std::string& text) {
  storage.createStream(std::u16string(name.begin(), name.end()))->write(text.data(), text.size());
}

std::string readStream(kit::storage::Storage& storage, const std::string& name) {
  auto stream = storage.openStream(std::u16string(name.begin(), name.end()));
  if (!stream) return "(none)";
  std::string text(static_cast<std::size_t>(stream->size()), '\0');
  stream->read(text.data(), text.size());
  return text;
}

int runGenerator(const std::string& tool, const fs::path& folder, std::string* output) {
  int status = -1;
  *output = testsupport::runCommand(
      "'" QUON_BINARY_DIR "/tools/" + tool + "' '" + folder.string() + "' 2>&1", &status);
  return status;
}

}  // namespace

TEST(GeneratorOutputTest, WritersReplaceTheirFileWhole) {
  kit::Surface8u surface(4, 3, false);
  for (std::size_t i = 0; i < surface.pixels.size(); ++i) surface.pixels[i] = std::uint8_t(i * 7);
  kit::TriMesh mesh;
  mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mesh.indices = {0, 1, 2};
  const std::pair<const char*, std::function<bool(const fs::path&)>> writers[] = {
      {"png", [&](const fs::path& p) { return (kit::writePng(p, surface), true); }},
      {"jpg", [&](const fs::path& p) { return (kit::writeJpg(p, surface), true); }},
      {"quick png",
       [&](const fs::path& p) { return kit::writePngQuick(p, 4, 3, 3, surface.pixels.data()); }},
      {"obj", [&](const fs::path& p) { return (writeObj(p, mesh), true); }},
      {"printed",
       [&](const fs::path& p) {
         return kit::replaceFilePrinted(p,
                                        [](std::FILE* f) { return std::fputs("new\n", f) >= 0; });
       }},
  };
  testsupport::TempDir folder{"generator-output"};
  for (const auto& [name, write] : writers) {
    SCOPED_TRACE(name);
    const fs::path path = folder / (std::string(name) + ".out");
    const fs::path twin = linkOldFile(path);
    ASSERT_TRUE(write(path));
    EXPECT_NE(testsupport::readFile(path), bytesOf(kOld));
    EXPECT_EQ(testsupport::readFile(twin), bytesOf(kOld));
  }
  // A print that fails leaves the old file.
  const fs::path kept = folder / "kept.out";
  testsupport::writeFile(kept, kOld);
  EXPECT_FALSE(kit::replaceFilePrinted(kept, [](std::FILE*) { return false; }));
  EXPECT_EQ(testsupport::readFile(kept), bytesOf(kOld));
}

// A generator run into a folder whose package holds streams made from its old output: those go,
// loose and stored, and the package keeps its other streams, their bytes and its file time.
TEST(GeneratorOutputTest, GeneratorsDropWhatWasDerivedFromTheirOldOutput) {
  struct Case {
    const char* tool;
    const char* output;
    std::vector<std::string> derived;
  };
  const Case cases[] = {
      {"make-destructo-meshes/make-urn", "urn.obj", {"urn.mesh"}},
      {"make-destructo-meshes/make-chick", "chick.obj", {"chick.mesh", "chick.data"}},
      {"make-letters/make-letters", "f_a.obj", {"f_a.mesh", "f_z.mesh"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    testsupport::TempDir folder{"generator-output"};
    const fs::path package = folder / "tidal-embers.quon";
    {
      auto storage = kit::storage::Storage::create(package);
      storeStream(*storage, "demo.s", "bytecode of the timeline");
      storeStream(*storage, "Other.mesh", "a mesh of another generator");
      for (const std::string& name : c.derived) storeStream(*storage, name, "stale");
    }
    for (const std::string& name : c.derived) testsupport::writeFile(folder / name, "stale");
    const auto packageTime = fs::last_write_time(package) - std::chrono::hours(3);
    fs::last_write_time(package, packageTime);
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(package, mode);
    const fs::path twin = linkOldFile(folder / c.output);

    std::string output;
    ASSERT_EQ(runGenerator(c.tool, folder.path(), &output), 0) << output;
    EXPECT_EQ(testsupport::readFile(twin), bytesOf(kOld));
    EXPECT_NE(testsupport::readFile(folder / c.output), bytesOf(kOld));
    for (const std::string& name : c.derived) EXPECT_FALSE(fs::exists(folder / name)) << name;
    EXPECT_EQ(fs::last_write_time(package), packageTime);
    EXPECT_EQ(fs::status(package).permissions(), mode);
    auto storage = kit::storage::Storage::open(package);
    EXPECT_EQ(storage->streamNames().size(), 2u);
    for (const std::string& name : c.derived) EXPECT_EQ(readStream(*storage, name), "(none)");
    EXPECT_EQ(readStream(*storage, "demo.s"), "bytecode of the timeline");
    EXPECT_EQ(readStream(*storage, "Other.mesh"), "a mesh of another generator");
  }
}

// The package is updated in place, as the program does: one reached through a symbolic link or
// a hard link stays the one file, and what another writer put there (a storage with a stream of
// its own) stays with it.
TEST(GeneratorOutputTest, LinkedPackageIsUpdatedInPlaceAndKeepsItsStorages) {
  testsupport::TempDir folder{"generator-output"};
  const fs::path elsewhere = folder / "elsewhere";
  fs::create_directories(elsewhere / "Sub");
  testsupport::writeFile(elsewhere / "demo.s", std::string("bytecode of the timeline"));
  testsupport::writeFile(elsewhere / "urn.mesh", std::string("stale"));
  testsupport::writeFile(elsewhere / "Sub" / "inner.txt", std::string("another writer's"));
  int status = -1;
  const std::string made =
      testsupport::runCommand("cd " + testsupport::shellQuoted(elsewhere.string()) +
                                  " && gsf createole real.quon demo.s urn.mesh Sub 2>&1",
                              &status);
  ASSERT_EQ(status, 0) << made;
  const fs::path real = elsewhere / "real.quon", hard = elsewhere / "hard.quon";
  fs::create_hard_link(real, hard);
  const fs::path package = folder / "tidal-embers.quon";
  fs::create_symlink(real, package);

  std::string output;
  ASSERT_EQ(runGenerator("make-destructo-meshes/make-urn", folder.path(), &output), 0) << output;
  EXPECT_TRUE(fs::is_symlink(package));
  EXPECT_EQ(fs::hard_link_count(real), 2u);
  {
    auto storage = kit::storage::Storage::open(hard);
    EXPECT_EQ(readStream(*storage, "urn.mesh"), "(none)");
    EXPECT_EQ(readStream(*storage, "demo.s"), "bytecode of the timeline");
  }
  const std::string inner = testsupport::runCommand(
      "gsf cat " + testsupport::shellQuoted(package.string()) + " Sub/inner.txt", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(inner, "another writer's");
}

// A package that a running show holds cannot be rewritten: the generator says so and stops
// before it writes, so the next build runs it again.
TEST(GeneratorOutputTest, GeneratorStopsBeforeWritingWhileTheShowHoldsThePackage) {
  testsupport::TempDir folder{"generator-output"};
  const fs::path package = folder / "tidal-embers.quon";
  storeStream(*kit::storage::Storage::create(package), "urn.mesh", "stale");
  testsupport::writeFile(folder / "urn.mesh", "stale");
  const kit::Buffer before = testsupport::readFile(package);
  std::string output;
  {
    auto show = kit::storage::Storage::open(package);
    EXPECT_EQ(runGenerator("make-destructo-meshes/make-urn", folder.path(), &output), 1);
  }
  EXPECT_NE(output.find("is locked by another process"), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(folder / "urn.obj"));
  EXPECT_TRUE(fs::exists(folder / "urn.mesh"));
  EXPECT_EQ(testsupport::readFile(package), before);
}

// A package that cannot be read is no source of stale streams (the show reads the loose files
// past it), so the generator leaves it untouched and goes on.
TEST(GeneratorOutputTest, DamagedPackageIsLeftAsItIs) {
  testsupport::TempDir folder{"generator-output"};
  const fs::path package = folder / "tidal-embers.quon";
  testsupport::writeFile(package, testsupport::randomBytes(3000, 5));
  const kit::Buffer before = testsupport::readFile(package);
  std::string output;
  EXPECT_EQ(runGenerator("make-destructo-meshes/make-urn", folder.path(), &output), 0) << output;
  EXPECT_TRUE(fs::exists(folder / "urn.obj"));
  EXPECT_EQ(testsupport::readFile(package), before);
}

// A parallel build runs generators side by side, each dropping its own derived streams from the
// one package: they wait for each other instead of taking the other's hold for a running show.
TEST(GeneratorOutputTest, GeneratorsRunTogetherBothDropTheirStreams) {
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    testsupport::TempDir folder{"generator-output"};
    const fs::path package = folder / "tidal-embers.quon";
    {
      auto storage = kit::storage::Storage::create(package);
      storeStream(*storage, "demo.s", "bytecode of the timeline");
      for (const char* name : {"urn.mesh", "chick.mesh", "chick.data"})
        storeStream(*storage, name, "stale");
    }
    const std::string dir = "'" + folder.path().string() + "'";
    const std::string tools = "'" QUON_BINARY_DIR "/tools/make-destructo-meshes/";
    std::string output = testsupport::runCommand(
        tools + "make-urn' " + dir + " >/dev/null 2>&1 & urn=$!; " + tools + "make-chick' " + dir +
        " >/dev/null 2>&1; chick=$?; wait $urn; echo \"$? $chick\"");
    EXPECT_EQ(output, "0 0\n");
    auto storage = kit::storage::Storage::open(package);
    EXPECT_EQ(storage->streamNames().size(), 1u);
    EXPECT_EQ(readStream(*storage, "demo.s"), "bytecode of the timeline");
  }
}
