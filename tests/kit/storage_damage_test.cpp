// Damaged compound files fail to open with StorageError (never a crash, a hang or wrong bytes),
// and a writer killed mid-write leaves every stream that was complete before readable.
// Relies on scratch folders, fork() and SIGKILL.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <random>

#include "kit/storage/storage.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using kit::Buffer;
using kit::storage::Storage;
using kit::storage::StorageError;
using testsupport::FileSizeLimit;

namespace {

std::u16string wide(const std::string& name) {
  return std::u16string(name.begin(), name.end());
}

std::uint32_t get32(const Buffer& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}
void put32(Buffer& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::size_t sectorAt(std::uint32_t sector) {
  return (std::size_t(sector) + 1) * 512;
}

// The whole of an existing stream.
Buffer readStream(Storage& storage, const std::u16string& name) {
  auto stream = storage.openStream(name);
  EXPECT_NE(stream, nullptr);
  if (!stream) return {};
  Buffer bytes(stream->size());
  bytes.resize(stream->read(bytes.data(), bytes.size()));
  return bytes;
}

// Opens the file and reads every stream; throws StorageError when the file is refused.
std::map<std::string, Buffer> readEverything(const fs::path& path) {
  std::map<std::string, Buffer> streams;
  auto storage = Storage::open(path);
  for (const std::u16string& name : storage->streamNames())
    streams[std::string(name.begin(), name.end())] = readStream(*storage, name);
  return streams;
}

// One mini stream of two mini sectors and one regular stream: four directory entries, one FAT
// sector, one mini FAT sector, one directory sector.
struct Fixture {
  testsupport::TempDir dir{"storage_damage"};
  fs::path path = dir / "sound.cfb";
  std::map<std::string, Buffer> streams = {{"mini", testsupport::textBytes(100, 1)},
                                           {"large", testsupport::randomBytes(6000, 2)},
                                           {"other", testsupport::textBytes(10, 3)}};
  Buffer bytes;

  Fixture() {
    {
      auto storage = Storage::create(path);
      for (const auto& [name, data] : streams)
        storage->createStream(wide(name))->write(data.data(), data.size());
    }
    bytes = testsupport::readFile(path);
  }
  std::size_t fat() const { return sectorAt(get32(bytes, 76)); }
  std::size_t directory() const { return sectorAt(get32(bytes, 48)); }
  std::size_t miniFat() const { return sectorAt(get32(bytes, 60)); }
  std::size_t entry(const std::string& name) const {
    for (std::size_t id = 0; id < 4; ++id) {
      std::size_t at = directory() + id * 128;
      std::string text;
      for (std::size_t i = 0; i + 2 < std::size_t(bytes[at + 64]); i += 2)
        text.push_back(bytes[at + i]);
      if (text == name) return at;
    }
    ADD_FAILURE() << "no entry " << name;
    return directory();
  }
  std::uint32_t start(const std::string& name) const { return get32(bytes, entry(name) + 116); }
};

}  // namespace

TEST(StorageDamageTest, DamagedStructuresAreRefusedAndLeftUntouched) {
  Fixture f;
  ASSERT_EQ(readEverything(f.path), f.streams);
  struct Damage {
    const char* what;
    std::function<void(Buffer&)> apply;
  };
  const Damage damages[] = {
      {"empty file", [](Buffer& b) { b.clear(); }},
      {"cut inside the header", [](Buffer& b) { b.resize(300); }},
      {"header only", [](Buffer& b) { b.resize(512); }},
      {"random bytes", [](Buffer& b) { b = testsupport::randomBytes(b.size(), 99); }},
      {"random bytes after the signature",
       [](Buffer& b) {
         Buffer noise = testsupport::randomBytes(b.size(), 98);
         std::copy(noise.begin() + 8, noise.end(), b.begin() + 8);
       }},
      {"FAT chain loops",
       [&](Buffer& b) { put32(b, f.fat() + 4 * f.start("large"), f.start("large")); }},
      {"FAT chain leaves the file",
       [&](Buffer& b) { put32(b, f.fat() + 4 * f.start("large"), 0x00FFFFFF); }},
      {"FAT chain runs into the FAT",
       [&](Buffer& b) { put32(b, f.fat() + 4 * f.start("large"), 0); }},
      {"mini chain loops",
       [&](Buffer& b) { put32(b, f.miniFat() + 4 * f.start("mini"), f.start("mini")); }},
      {"directory loops to the root", [&](Buffer& b) { put32(b, f.entry("other") + 68, 0); }},
      {"directory loops to itself",
       [&](Buffer& b) {
         std::size_t top = get32(b, f.directory() + 76);
         put32(b, f.directory() + top * 128 + 72, static_cast<std::uint32_t>(top));
       }},
      {"directory points outside itself", [&](Buffer& b) { put32(b, f.entry("mini") + 72, 4000); }},
      {"stream longer than its chain", [&](Buffer& b) { put32(b, f.entry("large") + 120, 90000); }},
      {"FAT count beyond the file", [&](Buffer& b) { put32(b, 44, 1000000); }},
  };
  for (const Damage& damage : damages) {
    Buffer bytes = f.bytes;
    damage.apply(bytes);
    testsupport::writeFile(f.path, bytes);
    EXPECT_THROW(readEverything(f.path), StorageError) << damage.what;
    EXPECT_EQ(testsupport::readFile(f.path), bytes) << damage.what << ": file was written";
  }
}

TEST(StorageDamageTest, TruncatedOrScrambledFilesNeverGiveWrongBytes) {
  Fixture f;
  // Every cut either is refused or still holds every stream whole.
  for (std::size_t cut = 0; cut < f.bytes.size(); cut += 128) {
    testsupport::writeFile(f.path, Buffer(f.bytes.begin(), f.bytes.begin() + cut));
    try {
      EXPECT_EQ(readEverything(f.path), f.streams) << "cut at " << cut;
    } catch (const StorageError&) {
    }
  }
  // Random byte changes in the structure sectors: refused, or readable without a crash.
  std::mt19937 engine(5);
  std::vector<std::size_t> structure = {0, f.fat(), f.directory(), f.miniFat()};
  for (int trial = 0; trial < 400; ++trial) {
    Buffer bytes = f.bytes;
    for (int k = 0; k < 3; ++k)
      bytes[structure[engine() % structure.size()] + engine() % 512] =
          static_cast<std::uint8_t>(engine());
    testsupport::writeFile(f.path, bytes);
    try {
      readEverything(f.path);
    } catch (const StorageError&) {
    }
  }
}

namespace {

// What generation `generation` of stream `name` holds: its generation first, so a reader can
// tell which version it sees.
Buffer generationBytes(const std::string& name, std::uint32_t generation) {
  std::size_t size = 8 + (generation * 2654435761u + name.size() * 977) % 12000;
  Buffer bytes = testsupport::randomBytes(size, generation * 31 + static_cast<unsigned>(name[1]));
  put32(bytes, 0, generation);
  return bytes;
}

[[noreturn]] void writeForever(const fs::path& path, std::uint32_t firstGeneration) {
  try {
    auto storage = Storage::open(path);
    for (std::uint32_t generation = firstGeneration;; ++generation) {
      std::string name = "w" + std::to_string(generation % 17);
      Buffer bytes = generationBytes(name, generation);
      auto stream = storage->createStream(wide(name));
      // Two appends, so a kill may land between them or while a stream leaves the mini stream.
      std::size_t half = bytes.size() / 2;
      stream->write(bytes.data(), half);
      stream->write(bytes.data() + half, bytes.size() - half);
    }
  } catch (...) {
  }
  _exit(3);
}

}  // namespace

TEST(StorageDamageTest, KilledWriterLeavesEarlierStreamsIntact) {
  testsupport::TempDir dir("storage_kill");
  fs::path path = dir / "killed.cfb";
  std::map<std::string, Buffer> earlier;
  {
    auto storage = Storage::create(path);
    for (int i = 0; i < 12; ++i) {
      std::string name = "earlier" + std::to_string(i);
      earlier[name] = testsupport::randomBytes(static_cast<std::size_t>(i * i * 150), i);
      storage->createStream(wide(name))->write(earlier[name].data(), earlier[name].size());
    }
  }
  for (int round = 0; round < 6; ++round) {
    pid_t child = fork();
    if (child == 0) writeForever(path, static_cast<std::uint32_t>(round) * 1000000u);
    usleep(20000 + round * 37000);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself in round " << round;

    std::map<std::string, Buffer> found = readEverything(path);
    for (const auto& [name, bytes] : earlier) EXPECT_EQ(found[name], bytes) << name;
    for (const auto& [name, bytes] : found) {
      if (name[0] != 'w' || bytes.empty()) continue;
      ASSERT_GE(bytes.size(), 4u) << name;
      Buffer whole = generationBytes(name, get32(bytes, 0));
      // A stream is empty, half written or whole, never anything else.
      EXPECT_TRUE(bytes.size() == whole.size() / 2 || bytes.size() == whole.size()) << name;
      EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), whole.begin())) << name;
    }
  }
}

// A write that fails when the file cannot grow (here a file-size limit, as a full disk would)
// leaves the stream it was appending to as it was, also when the append would have moved it out
// of the mini stream.
TEST(StorageDamageTest, FailedGrowLeavesTheStreamAsItWas) {
  testsupport::TempDir dir("storage_full");
  fs::path path = dir / "full.cfb";
  const Buffer large = testsupport::randomBytes(40000, 7);
  const Buffer small = testsupport::textBytes(100, 8);
  Storage::create(path)->createStream(u"large")->write(large.data(), large.size());
  auto storage = Storage::open(path);
  auto stream = storage->createStream(u"small");
  stream->write(small.data(), small.size());

  {
    FileSizeLimit full(fs::file_size(path));
    ASSERT_TRUE(full.set());
    const Buffer more = testsupport::randomBytes(5000, 9);
    EXPECT_THROW(stream->write(more.data(), more.size()), StorageError);
  }
  stream.reset();

  EXPECT_EQ(readStream(*storage, u"small"), small);
  storage.reset();
  std::map<std::string, Buffer> found = readEverything(path);
  EXPECT_EQ(found["small"], small);
  EXPECT_EQ(found["large"], large);
}

// Replacing a stream on a file that cannot grow fails at the write and keeps the old content, in
// this process and in the file: the old chain is dropped only once the new one is on disk.
TEST(StorageDamageTest, FailedReplacementKeepsTheOldStream) {
  struct Case {
    const char* what;
    std::size_t oldSize, newSize;
  };
  const Case cases[] = {{"mini by regular", 100, 40000},
                        {"regular by larger", 40000, 60000},
                        {"regular by regular crossing sectors", 5000, 30000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir("storage_replace");
    const fs::path path = dir / "full.cfb";
    const Buffer old = testsupport::randomBytes(c.oldSize, 11);
    const Buffer other = testsupport::textBytes(3000, 12);
    {
      auto storage = Storage::create(path);
      storage->createStream(u"kept")->write(old.data(), old.size());
      storage->createStream(u"other")->write(other.data(), other.size());
    }
    auto storage = Storage::open(path);
    {
      FileSizeLimit full(fs::file_size(path));
      ASSERT_TRUE(full.set());
      auto stream = storage->createStream(u"kept");
      const Buffer fresh = testsupport::randomBytes(c.newSize, 13);
      EXPECT_THROW(stream->write(fresh.data(), fresh.size()), StorageError);
    }
    EXPECT_EQ(readStream(*storage, u"kept"), old);
    storage.reset();
    std::map<std::string, Buffer> found = readEverything(path);
    EXPECT_EQ(found["kept"], old);
    EXPECT_EQ(found["other"], other);
  }
}

// A stream created over an existing one and released unwritten is empty, as any new stream is.
TEST(StorageDamageTest, ReplacementReleasedUnwrittenIsEmpty) {
  testsupport::TempDir dir("storage_replace");
  const fs::path path = dir / "empty.cfb";
  const Buffer old = testsupport::randomBytes(5000, 14);
  Storage::create(path)->createStream(u"gone")->write(old.data(), old.size());
  {
    auto storage = Storage::open(path);
    auto stream = storage->createStream(u"gone");
    EXPECT_EQ(stream->size(), 0u);
  }
  std::map<std::string, Buffer> found = readEverything(path);
  ASSERT_EQ(found.count("gone"), 1u);
  EXPECT_TRUE(found["gone"].empty());
}

// A new file that cannot even take its first structure (no room at all) is not left behind as a
// file that every later open would refuse.
TEST(StorageDamageTest, CreateThatCannotWriteLeavesNoFile) {
  testsupport::TempDir dir("storage_full");
  const fs::path path = dir / "new.cfb";
  {
    FileSizeLimit full(0);
    ASSERT_TRUE(full.set());
    EXPECT_THROW(Storage::create(path), StorageError);
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_NO_THROW(Storage::create(path)->createStream(u"later")->write("data", 4));
  EXPECT_EQ(readEverything(path)["later"], (Buffer{'d', 'a', 't', 'a'}));
}
