// Compound files move between kit::storage and two peers: python3-olefile and libgsf's `gsf`
// read what we write (streams, the directory's red-black tree, a file past the header's FAT
// slots), and we read and extend what `gsf createole` writes.
// Relies on /usr/bin/python3 with python3-olefile and on gsf from libgsf-bin.
#include <gtest/gtest.h>

#include <map>

#include "kit/storage/storage.h"
#include "tests/support/compound_peers.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using kit::Buffer;
using kit::storage::Storage;
using testsupport::expectGsfReads;
using testsupport::expectOlefileReads;
using testsupport::runCommand;
using testsupport::shellQuoted;

namespace {

std::u16string wide(const std::string& name) {
  return std::u16string(name.begin(), name.end());
}

void writeAll(const fs::path& path, const std::map<std::string, Buffer>& streams) {
  auto storage = Storage::create(path);
  for (const auto& [name, bytes] : streams)
    storage->createStream(wide(name))->write(bytes.data(), bytes.size());
}

}  // namespace

TEST(StorageInteropTest, PeersReadWhatWeWrite) {
  testsupport::TempDir dir("storage_peers");
  std::map<std::string, Buffer> streams;
  // Thirty streams give a tree whose last level is partly filled, so it holds red nodes.
  for (int i = 0; i < 30; ++i) {
    std::string name = std::string(1 + i % 7, 'a' + i % 26) + std::to_string(i) + ".bin";
    streams[name] = testsupport::textBytes(static_cast<std::size_t>(i * i * 97), i);
  }
  streams["empty.txt"] = {};
  fs::path file = dir / "ours.cfb";
  writeAll(file, streams);

  expectOlefileReads(dir, file, streams);
  expectGsfReads(file, streams);
  int status = -1;
  std::string dump =
      runCommand("gsf dump " + shellQuoted(file.string()) + " bb1.bin 2>&1", &status);
  EXPECT_EQ(status, 0) << dump;
  EXPECT_NE(dump.find("62 61 72"), std::string::npos) << dump;  // the text of bb1.bin in hex
}

TEST(StorageInteropTest, PeersReadAFilePastTheHeaderFatSlots) {
  testsupport::TempDir dir("storage_peers_big");
  std::map<std::string, Buffer> streams = {
      {"music.mp3", testsupport::randomBytes(9 * 1024 * 1024, 3)},
      {"small.txt", testsupport::textBytes(700, 4)},
      {"medium.txt", testsupport::textBytes(40000, 5)}};
  fs::path file = dir / "big.cfb";
  writeAll(file, streams);
  expectOlefileReads(dir, file, streams);
  expectGsfReads(file, streams);
}

TEST(StorageInteropTest, WeReadAndExtendWhatGsfWrites) {
  testsupport::TempDir dir("storage_gsf");
  std::map<std::string, Buffer> streams = {{"empty.dat", {}},
                                           {"tiny.txt", testsupport::textBytes(5, 1)},
                                           {"mini.txt", testsupport::textBytes(4000, 2)},
                                           {"large.bin", testsupport::randomBytes(70000, 3)}};
  std::string files;
  for (const auto& [name, bytes] : streams) {
    testsupport::writeFile(dir / name, bytes);
    files += " " + name;
  }
  int status = -1;
  std::string said = runCommand(
      "cd " + shellQuoted(dir.path().string()) + " && gsf createole gsf.cfb" + files + " 2>&1",
      &status);
  ASSERT_EQ(status, 0) << said;

  fs::path file = dir / "gsf.cfb";
  {
    auto storage = Storage::open(file);
    for (const auto& [name, bytes] : streams) {
      auto stream = storage->openStream(wide(name));
      ASSERT_TRUE(stream) << name;
      Buffer got(stream->size());
      stream->read(got.data(), got.size());
      EXPECT_EQ(got, bytes) << name;
    }
    streams["tiny.txt"] = testsupport::randomBytes(6000, 9);
    streams["added.txt"] = testsupport::textBytes(300, 10);
    for (const char* name : {"tiny.txt", "added.txt"})
      storage->createStream(wide(name))->write(streams[name].data(), streams[name].size());
  }
  expectGsfReads(file, streams);
  expectOlefileReads(dir, file, streams);
}

// Two names that differ in case only are one name, a second entry of it damage; but a file
// written when case was compared within Latin-1 only may hold two names beyond it that are one
// now (ΑΒ.txt and αβ.txt, written here by gsf): it still opens, and each lookup finds the first.
TEST(StorageInteropTest, NamesThatOnlyTheWiderCaseComparisonMakesOneStillOpen) {
  testsupport::TempDir dir("storage_gsf_case");
  struct Case {
    std::string upper, lower;
    bool opens;
  };
  const Case cases[] = {{"\xCE\x91\xCE\x92.txt", "\xCE\xB1\xCE\xB2.txt", true},
                        {"Box.txt", "box.txt", false},
                        {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.upper);
    fs::remove_all(dir / "files");
    fs::create_directories(dir / "files");
    testsupport::writeFile(dir / "files" / c.upper, std::string("upper"));
    testsupport::writeFile(dir / "files" / c.lower, std::string("lower!"));
    int status = -1;
    const std::string said =
        runCommand("cd " + shellQuoted((dir / "files").string()) + " && gsf createole ../gsf.cfb " +
                       shellQuoted(c.upper) + " " + shellQuoted(c.lower) + " 2>&1",
                   &status);
    ASSERT_EQ(status, 0) << said;
    if (!c.opens) {
      EXPECT_THROW(Storage::open(dir / "gsf.cfb"), kit::storage::StorageError);
      continue;
    }
    auto storage = Storage::open(dir / "gsf.cfb");
    EXPECT_EQ(storage->streamNames().size(), 2u);
    std::u16string upper, lower;
    kit::storage::utf16FromUtf8(c.upper, &upper);
    kit::storage::utf16FromUtf8(c.lower, &lower);
    const std::u16string found = storage->storedName(upper);
    EXPECT_TRUE(found == upper || found == lower);
    EXPECT_EQ(storage->storedName(lower), found);
    auto stream = storage->openStream(lower);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->size(), found == upper ? 5u : 6u);
  }
}
