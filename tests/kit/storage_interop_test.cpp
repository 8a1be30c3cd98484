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
