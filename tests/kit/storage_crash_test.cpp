// Every prefix of a deferred writer's writes leaves the file as its last finished commit left it.
// Seeded random stores, replacements, removals and commits (mini and regular streams across the
// cutoff, a FAT grown far past the header's slots) are logged write by write through the file
// layer's observer, then replayed one write at a time: each state opens in our reader with
// exactly the streams of the last commit whose header it holds, with a DIFAT that agrees with
// the header, and around each header switch olefile and gsf read the same.
// Relies on /usr/bin/python3 with python3-olefile and on gsf from libgsf-bin for the peers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <random>

#include "kit/storage/file.h"
#include "kit/storage/format.h"
#include "kit/storage/storage.h"
#include "tests/support/compound_peers.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using kit::Buffer;
using kit::storage::Storage;
namespace format = kit::storage::format;

namespace {

using Snapshot = std::map<std::string, Buffer>;

// One change that reached the file: bytes written at `offset`, or with `resize` its new size.
struct Change {
  std::uint64_t offset = 0;
  Buffer bytes;
  bool resize = false;
};

// The writer's changes in order; `states[i]` is what the file holds from the header write at
// `switches[i]` on.
struct Recording {
  std::vector<Change> changes;
  std::vector<std::size_t> switches;
  std::vector<Snapshot> states;
  std::size_t marked = 0;  // changes already assigned to a commit
  std::uint32_t difatSectors = 0;
};

std::u16string wide(const std::string& name) {
  return std::u16string(name.begin(), name.end());
}

// Call after each point where the writer may have committed: its changes since the last call hold
// one header write (or none, when there was nothing to commit), and from it on the file is `now`.
void markCommit(Recording& r, const Snapshot& now) {
  std::vector<std::size_t> headers;
  for (std::size_t i = r.marked; i < r.changes.size(); ++i)
    if (!r.changes[i].resize && r.changes[i].offset < format::kSectorSize) headers.push_back(i);
  r.marked = r.changes.size();
  if (headers.empty()) {
    ASSERT_FALSE(r.states.empty());
    EXPECT_TRUE(r.states.back() == now) << "a commit that changed the streams wrote no header";
    return;
  }
  ASSERT_EQ(headers.size(), 1u) << "a commit wrote the header more than once";
  const Change& header = r.changes[headers[0]];
  ASSERT_EQ(header.offset, 0u);
  ASSERT_EQ(header.bytes.size(), format::kSectorSize) << "the header switch is not one write";
  r.switches.push_back(headers[0]);
  r.states.push_back(now);
  r.difatSectors = std::max(r.difatSectors, format::get32(header.bytes.data() + 72));
}

// The workload: sessions of rounds, each round a few random changes and a commit, a session's end
// committing the last. Two rounds near the end also store and remove a transient stream larger
// than the file, which grows the file (and the FAT) to `grownTo` in two steps without making
// every state slow to read.
void runWorkload(const fs::path& path, unsigned seed, int rounds, std::uint64_t grownTo,
                 Recording& r) {
  std::mt19937 random(seed);
  auto pick = [&](int n) { return static_cast<int>(random() % unsigned(n)); };
  auto size = [&]() -> std::size_t {
    switch (pick(5)) {
      case 0:
        return pick(65);  // empty up to one mini sector
      case 1:
        return 65 + pick(4031);  // the mini stream
      case 2:
        return 4088 + pick(16);  // either side of the cutoff
      case 3:
        return 4096 + pick(26000);  // regular sectors
      default:
        return pick(2) ? 512 * (1 + pick(6)) : 64 * (1 + pick(63));  // whole sectors
    }
  };
  Snapshot now;
  auto storage = Storage::create(path, kit::storage::Access::ReadWrite);
  markCommit(r, now);
  storage->deferCommits();
  unsigned serial = 0;
  const Buffer bulk(1 << 20, 0xB5);
  for (int round = 0; round < rounds; ++round) {
    const int changes = 1 + pick(7);
    for (int c = 0; c < changes; ++c) {
      if (pick(4) > 0 || now.empty()) {
        // A store: a new stream or a replacement, written in one to three pieces.
        std::string name = "s" + std::to_string(pick(28)) + ".bin";
        Buffer bytes = testsupport::randomBytes(size(), seed * 1000 + ++serial);
        auto stream = storage->createStream(wide(name));
        std::size_t pieces = 1 + pick(3), at = 0;
        for (std::size_t p = 0; p < pieces; ++p) {
          std::size_t n = p + 1 == pieces ? bytes.size() - at : pick(int(bytes.size() - at) + 1);
          stream->write(bytes.data() + at, n);
          at += n;
        }
        now[name] = bytes;
      } else {
        auto it = std::next(now.begin(), pick(int(now.size())));
        EXPECT_TRUE(storage->removeStream(wide(it->first)));
        now.erase(it);
      }
    }
    if (round == rounds - 5 || round == rounds - 2) {
      // Larger than all the file's free room, so the file grows to hold it: to half of `grownTo`
      // first, then to all of it.
      std::uint64_t target = round == rounds - 5 ? grownTo / 2 : grownTo;
      {
        auto stream = storage->createStream(u"transient.bin");
        for (std::uint64_t at = 0; at < target; at += bulk.size())
          stream->write(bulk.data(), bulk.size());
      }
      storage->removeStream(u"transient.bin");
    }
    if (pick(4) == 0) {
      // The session ends: the storage's end commits, and the next session opens the file anew.
      storage.reset();
      markCommit(r, now);
      storage = Storage::open(path);
      storage->deferCommits();
    } else {
      storage->commit();
      markCommit(r, now);
    }
  }
  storage.reset();
  markCommit(r, now);
}

Recording record(const fs::path& path, unsigned seed, int rounds, std::uint64_t grownTo) {
  Recording r;
  kit::storage::observeWrites(
      [&](const std::string& file, std::uint64_t offset, const void* data, std::size_t count) {
        if (file != path.string()) return;
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        r.changes.push_back({offset, Buffer(bytes, bytes + count), data == nullptr});
      });
  struct Unobserve {
    ~Unobserve() { kit::storage::observeWrites(nullptr); }
  } unobserve;
  runWorkload(path, seed, rounds, grownTo, r);
  return r;
}

// Why the header and DIFAT in `file` disagree, or an empty string: the DIFAT sectors are as many
// as the header's FAT count needs, list that many FAT sectors and nothing after them, and the
// last ends the chain.
std::string difatProblem(const Buffer& file) {
  using namespace format;
  const std::uint8_t* h = file.data();
  std::uint32_t fat = get32(h + 44), count = get32(h + 72), next = get32(h + 68);
  std::uint32_t needed =
      fat <= kHeaderDifatSlots
          ? 0
          : (fat - kHeaderDifatSlots + kDifatIdsPerSector - 1) / kDifatIdsPerSector;
  if (count != needed)
    return std::to_string(count) + " DIFAT sectors for " + std::to_string(fat) + " FAT sectors";
  for (std::uint32_t i = std::min(fat, kHeaderDifatSlots); i < kHeaderDifatSlots; ++i)
    if (get32(h + 76 + 4 * i) != kFreeSector) return "header lists an uncounted FAT sector";
  std::uint32_t listed = std::min(fat, kHeaderDifatSlots);
  for (std::uint32_t d = 0; d < count; ++d) {
    if (sectorOffset(next) + kSectorSize > file.size()) return "DIFAT sector outside the file";
    const std::uint8_t* s = file.data() + sectorOffset(next);
    for (std::uint32_t j = 0; j < kDifatIdsPerSector; ++j, ++listed)
      if (listed >= fat && get32(s + 4 * j) != kFreeSector)
        return "DIFAT lists more FAT sectors than the header counts";
    next = get32(s + 4 * kDifatIdsPerSector);
  }
  if (next != kEndOfChain) return "DIFAT chain does not end where the header's count does";
  return "";
}

Snapshot readAll(const fs::path& path) {
  Snapshot found;
  auto storage = Storage::open(path);
  for (const std::u16string& name : storage->streamNames()) {
    auto stream = storage->openStream(name);
    Buffer bytes(stream->size());
    bytes.resize(stream->read(bytes.data(), bytes.size()));
    found[kit::storage::utf8FromUtf16(name)] = std::move(bytes);
  }
  return found;
}

std::string describe(const Snapshot& s) {
  std::string text;
  for (const auto& [name, bytes] : s) text += name + "(" + std::to_string(bytes.size()) + ") ";
  return text;
}

// Rebuilds the file at `mirror` one change at a time and calls `check(prefix, expected)` for each
// prefix from the first header on, `expected` being the state of the last header it holds.
// Stops at the first prefix whose check fails.
void replay(const Recording& r, const fs::path& mirror, Buffer& image,
            const std::function<void(std::size_t, const Snapshot&)>& check) {
  int fd = ::open(mirror.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  image.clear();
  std::size_t state = 0;
  for (std::size_t k = 0; k < r.changes.size(); ++k) {
    const Change& c = r.changes[k];
    if (c.resize) {
      image.resize(c.offset);
      ASSERT_EQ(::ftruncate(fd, off_t(c.offset)), 0);
    } else {
      if (c.offset + c.bytes.size() > image.size()) image.resize(c.offset + c.bytes.size());
      std::copy(c.bytes.begin(), c.bytes.end(), image.begin() + std::ptrdiff_t(c.offset));
      ASSERT_EQ(::pwrite(fd, c.bytes.data(), c.bytes.size(), off_t(c.offset)),
                ssize_t(c.bytes.size()));
    }
    while (state + 1 < r.switches.size() && r.switches[state + 1] <= k) ++state;
    if (k < r.switches[0]) continue;
    SCOPED_TRACE("after write " + std::to_string(k + 1) + " of " +
                 std::to_string(r.changes.size()));
    check(k + 1, r.states[state]);
    if (::testing::Test::HasFailure()) break;
  }
  ::close(fd);
}

void expectOursRead(const fs::path& mirror, const Buffer& image, const Snapshot& expected) {
  EXPECT_EQ(difatProblem(image), "");
  try {
    Snapshot found = readAll(mirror);
    EXPECT_TRUE(found == expected)
        << "found " << describe(found) << "\nwanted " << describe(expected);
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
}

}  // namespace

// Seeds that found faults stay in the table.
TEST(StorageCrash, EveryPrefixOfACommittingWriterOpensAsItsLastCommit) {
  const unsigned seeds[] = {1, 7};
  for (unsigned seed : seeds) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    testsupport::TempDir dir("storage-crash");
    Recording r = record(dir / "package.quon", seed, 20, 17u << 20);
    ASSERT_FALSE(::testing::Test::HasFailure());
    // Past the header's 109 FAT slots into a second DIFAT sector.
    EXPECT_GE(r.difatSectors, 2u);
    Buffer image;
    replay(r, dir / "mirror.quon", image, [&](std::size_t, const Snapshot& expected) {
      expectOursRead(dir / "mirror.quon", image, expected);
    });
    if (::testing::Test::HasFailure()) break;
  }
}

// The states on either side of each header switch, where a peer would see the old header over
// the new structure or the new header before the old structure is freed.
TEST(StorageCrash, PeersReadEachSideOfEveryHeaderSwitch) {
  testsupport::TempDir dir("storage-crash-peers");
  Recording r = record(dir / "package.quon", 11, 8, 16u << 20);
  ASSERT_FALSE(::testing::Test::HasFailure());
  EXPECT_GE(r.difatSectors, 2u);
  std::vector<bool> checked(r.changes.size() + 1);
  for (std::size_t s : r.switches) checked[s] = checked[s + 1] = true;
  Buffer image;
  const fs::path mirror = dir / "mirror.quon";
  replay(r, mirror, image, [&](std::size_t prefix, const Snapshot& expected) {
    if (!checked[prefix]) return;
    testsupport::expectOlefileReads(dir, mirror, expected);
    testsupport::expectGsfReads(mirror, expected);
  });
}
