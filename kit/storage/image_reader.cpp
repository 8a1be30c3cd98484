// Reads a compound file's structure and checks it whole before anything trusts it: every sector
// inside the file and owned once, chains ending or filling their stream's size, no directory loop.
// Relies on kit/storage/file for locked reads.
#include <algorithm>
#include <cstdint>
#include <string>

#include "kit/storage/image.h"
#include "kit/storage/storage.h"

namespace kit::storage {

using namespace format;

namespace {

// Bounds the recursion of readChildren: each nested storage adds one level, and a tree deeper than
// this is reported as damaged instead of being followed further.
constexpr int kMaxStorageDepth = 64;

// Whether two names that the format holds to be one were one before case was compared beyond
// Latin-1 (up to U+00FF but the micro sign). A file written then may hold two names that only
// the wider comparison makes one (ΑΒ.txt and αβ.txt): both are kept, and a lookup finds the one
// met first in the directory.
bool oneNameWithinLatin1(const std::u16string& a, const std::u16string& b) {
  // Only units below 0x100, other than 0xB5, go through upperCase. Any other unit is compared
  // unchanged, so Greek letters that differ only in case stay different here.
  const auto upper = [](char16_t c) { return c < 0x100 && c != 0xB5 ? upperCase(c) : c; };
  // Called only for two names that compareNames already found equal. It walks a's units and
  // compares each one with b's unit at the same index.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

// The parsed Entry plus the raw start sector and tree links. readChildren turns these into the
// entry's chain and children, and the Entry itself does not keep them.
struct RawEntry {
  Entry entry;
  std::uint32_t start = kEndOfChain;
  std::uint32_t left = kNoEntry, right = kNoEntry, child = kNoEntry;
};

// read() runs readHeader, readFat and readDirectory in that order, and each stage relies on fields
// the one before it filled. The Reader is single-use, since read() moves image_ out.
class Reader {
 public:
  explicit Reader(const File& file) : file_(file) {}
  Image read();

 private:
  // Marked noreturn, so callers use it as a guard: nothing after a failed check runs.
  [[noreturn]] void damaged(const std::string& why) const {
    throw StorageError(file_.name() + ": damaged compound file (" + why + ")");
  }
  void readSector(std::uint32_t sector, std::uint8_t* out) const {
    file_.readAt(sectorOffset(sector), out, kSectorSize);
  }
  void claim(std::uint32_t sector, const char* what);
  std::vector<std::uint32_t> walk(std::uint32_t start, const char* what,
                                  std::uint64_t limit = UINT64_MAX);
  std::vector<std::uint32_t> walkMini(std::uint32_t start, std::uint64_t limit);
  void readHeader();
  void readFat();
  void readDirectory();
  void readMiniFat();
  RawEntry parseEntry(std::uint32_t id) const;
  std::vector<Entry> readChildren(std::uint32_t first, int depth);

  // A reference to the caller's File, which must outlive the Reader.
  const File& file_;
  Image image_;
  std::uint8_t header_[kSectorSize];
  // Whole sectors after the header sector, capped so that every id fits below the special values.
  std::uint32_t fileSectors_ = 0;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> miniFat_;
  std::uint32_t miniLimit_ = 0;  // mini sectors that lie inside the mini stream
  std::vector<std::uint8_t> directory_;
  // One flag per directory slot, shared by the whole tree. An entry reached twice, from one
  // storage or from two, is reported as damaged.
  std::vector<bool> visited_;
};

// Every sector that belongs to the structure or to a stream is claimed exactly once. A second
// claim means a loop or two chains sharing a sector.
void Reader::claim(std::uint32_t sector, const char* what) {
  if (sector >= image_.sectorLimit) damaged(std::string(what) + " points outside the file");
  if (image_.owned[sector]) damaged(std::string(what) + " chain loops or crosses another");
  image_.owned[sector] = true;
}

// At most `limit` sectors: a stream's chain may run on past what its size needs, where a writer
// was stopped after linking an append's sectors and before the directory that counts them. That
// tail is not the stream's, and its links may lead to sectors not described yet.
std::vector<std::uint32_t> Reader::walk(std::uint32_t start, const char* what,
                                        std::uint64_t limit) {
  std::vector<std::uint32_t> chain;
  // fat_[s] is read only after claim has checked that s is below sectorLimit, which is never more
  // than fat_.size().
  for (std::uint32_t s = start; chain.size() < limit && s != kEndOfChain; s = fat_[s]) {
    // Special values other than kEndOfChain (free, FAT, DIFAT) have no place inside a chain.
    if (s > kMaxRegularSector) damaged(std::string(what) + " chain is broken");
    claim(s, what);
    chain.push_back(s);
  }
  return chain;
}

std::vector<std::uint32_t> Reader::walkMini(std::uint32_t start, std::uint64_t limit) {
  std::vector<std::uint32_t> chain;
  for (std::uint32_t m = start; chain.size() < limit && m != kEndOfChain; m = miniFat_[m]) {
    // miniLimit_ is no larger than the ids the mini FAT holds or the mini sectors miniOwned
    // covers, so both lookups stay in range.
    if (m >= miniLimit_) damaged("mini stream chain points outside the mini stream");
    if (image_.miniOwned[m]) damaged("mini stream chain loops or crosses another");
    image_.miniOwned[m] = true;
    chain.push_back(m);
  }
  return chain;
}

void Reader::readHeader() {
  std::uint64_t size = file_.size();
  // A file too short for a header is "not a compound file", not "damaged".
  if (size < kSectorSize) throw StorageError(file_.name() + ": not a compound file (too short)");
  file_.readAt(0, header_, kSectorSize);
  if (!std::equal(kSignature.begin(), kSignature.end(), header_) || get16(header_ + 28) != 0xFFFE)
    throw StorageError(file_.name() + ": not a compound file");
  // Only major version 3 is accepted, with sector shift 9, mini shift 6 and the standard cutoff.
  // Anything else is refused as unsupported.
  if (get16(header_ + 26) != 3 || get16(header_ + 30) != 9 || get16(header_ + 32) != 6 ||
      get32(header_ + 56) != kMiniStreamCutoff)
    throw StorageError(file_.name() + ": unsupported compound file version");
  // The header sector is dropped and a trailing partial sector is ignored. Example: 5*512+100
  // bytes gives 5-1 = 4 sectors, ids 0 to 3.
  fileSectors_ = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(size / kSectorSize - 1, kMaxRegularSector + 1ull));
  // The writer starts from this copy, so it keeps header fields it does not set itself.
  std::copy(header_, header_ + kSectorSize, image_.diskHeader.begin());
}

void Reader::readFat() {
  std::uint32_t fatCount = get32(header_ + 44);
  std::uint32_t difatCount = get32(header_ + 72);
  // Both counts are checked against the file's size before any loop or reserve uses them.
  if (fatCount == 0 || fatCount > fileSectors_ || difatCount > fileSectors_)
    damaged("allocation table does not fit the file");
  for (std::uint32_t i = 0; i < std::min(fatCount, kHeaderDifatSlots); ++i)
    image_.fatSectors.push_back(get32(header_ + 76 + 4 * i));

  // DIFAT loops need their own set, because owned cannot be sized until the FAT gives sectorLimit.
  std::vector<bool> seen(fileSectors_);
  std::uint8_t buffer[kSectorSize];
  std::uint32_t s = get32(header_ + 68);
  for (std::uint32_t d = 0; d < difatCount; ++d) {
    if (s >= fileSectors_ || seen[s]) damaged("DIFAT chain loops or leaves the file");
    seen[s] = true;
    readSector(s, buffer);
    image_.difatSectors.push_back(s);
    // The whole sector, including its next link, is kept so the writer can tell which DIFAT
    // sectors changed.
    for (std::uint32_t j = 0; j < kIdsPerSector; ++j)
      image_.diskDifat.push_back(get32(buffer + 4 * j));
    // Ids beyond fatCount are ignored.
    for (std::uint32_t j = 0; j < kDifatIdsPerSector && image_.fatSectors.size() < fatCount; ++j)
      image_.fatSectors.push_back(get32(buffer + 4 * j));
    s = get32(buffer + 4 * kDifatIdsPerSector);
  }
  if (image_.fatSectors.size() < fatCount) damaged("DIFAT lists fewer FAT sectors than the header");

  fat_.reserve(std::size_t(fatCount) * kIdsPerSector);
  for (std::uint32_t sector : image_.fatSectors) {
    if (sector >= fileSectors_) damaged("FAT sector outside the file");
    readSector(sector, buffer);
    for (std::uint32_t j = 0; j < kIdsPerSector; ++j) fat_.push_back(get32(buffer + 4 * j));
  }
  image_.diskFat = fat_;
  // A sector past the file or past the FAT's reach can be neither read nor described. Example: one
  // FAT sector covers 128 ids, so a 200-sector file gets a limit of 128.
  image_.sectorLimit =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(fileSectors_, fat_.size()));
  image_.owned.assign(image_.sectorLimit, false);
  // Claiming these first means any stream chain that runs into a table sector is reported as
  // crossing another.
  for (std::uint32_t sector : image_.fatSectors) claim(sector, "FAT");
  for (std::uint32_t sector : image_.difatSectors) claim(sector, "DIFAT");
}

RawEntry Reader::parseEntry(std::uint32_t id) const {
  const std::uint8_t* p = directory_.data() + std::size_t(id) * kEntrySize;
  RawEntry raw;
  Entry& e = raw.entry;
  e.type = p[66];
  std::uint16_t nameBytes = get16(p + 64);
  if (e.type != 0) {
    // The length counts the terminating NUL, so 4 to 64 bytes means 1 to 31 units. Example: 10
    // bytes gives 4 units, since the loop stops before the NUL.
    if (nameBytes < 4 || nameBytes > 64 || nameBytes % 2 != 0) damaged("bad entry name");
    for (std::uint16_t i = 0; i + 1 < nameBytes / 2; ++i)
      e.name.push_back(static_cast<char16_t>(get16(p + 2 * i)));
  }
  std::copy(p + 80, p + 96, e.clsid.begin());
  raw.left = get32(p + 68);
  raw.right = get32(p + 72);
  raw.child = get32(p + 76);
  e.stateBits = get32(p + 96);
  e.created = get64(p + 100);
  e.modified = get64(p + 108);
  raw.start = get32(p + 116);
  e.size = get32(p + 120);  // version 3 sizes are 32 bits; the high half may hold anything
  return raw;
}

// Walks one storage's sibling tree with an explicit stack and recurses only into child storages.
// It returns that storage's children sorted by compareNames.
std::vector<Entry> Reader::readChildren(std::uint32_t first, int depth) {
  if (depth > kMaxStorageDepth) damaged("storages nested too deep");
  std::vector<Entry> children;
  std::vector<std::uint32_t> stack;
  if (first != kNoEntry) stack.push_back(first);
  while (!stack.empty()) {
    std::uint32_t id = stack.back();
    stack.pop_back();
    if (id >= visited_.size()) damaged("directory points outside itself");
    if (visited_[id]) damaged("directory loops");
    visited_[id] = true;
    RawEntry raw = parseEntry(id);
    Entry& e = raw.entry;
    if (e.type == kTypeStream) {
      std::uint64_t unit = e.inMiniStream() ? kMiniSectorSize : kSectorSize;
      // Units needed for the size. Example: 100 bytes in the mini stream is 2 mini sectors, and
      // 5000 bytes outside it is 10 sectors.
      std::uint64_t needed = (e.size + unit - 1) / unit;
      // A zero-size stream claims nothing, and its start is ignored.
      if (e.size > 0 && e.inMiniStream())
        e.chain = walkMini(raw.start, needed);
      else if (e.size > 0)
        e.chain = walk(raw.start, "stream", needed);
      if (e.chain.size() * unit < e.size) damaged("stream shorter than its size");
    } else if (e.type == kTypeStorage) {
      e.children = readChildren(raw.child, depth + 1);
    } else {
      // A second root, an unused slot, or an unknown type reached through the links.
      damaged("directory tree holds an entry that is not a stream or storage");
    }
    for (std::uint32_t next : {raw.left, raw.right})
      if (next != kNoEntry) stack.push_back(next);
    children.push_back(std::move(e));
  }
  // A stable sort keeps directory order among equal names, so a lookup finds the one met first.
  std::stable_sort(children.begin(), children.end(),
                   [](const Entry& a, const Entry& b) { return compareNames(a.name, b.name) < 0; });
  // After sorting, equal names sit next to each other, so checking neighbours catches every pair.
  for (std::size_t i = 1; i < children.size(); ++i)
    if (compareNames(children[i - 1].name, children[i].name) == 0 &&
        oneNameWithinLatin1(children[i - 1].name, children[i].name))
      damaged("two entries of one name");
  return children;
}

// Must run after the root's chain and size are known and before readChildren, which needs miniFat_
// and miniLimit_.
void Reader::readMiniFat() {
  std::uint32_t count = get32(header_ + 64);
  std::uint32_t first = get32(header_ + 60);
  // Walked with no limit, so a chain longer than the header's count is accepted. Only a shorter
  // one is refused.
  if (count > 0 || first != kEndOfChain) image_.miniFatChain = walk(first, "mini FAT");
  if (image_.miniFatChain.size() < count) damaged("mini FAT shorter than the header says");
  std::uint8_t buffer[kSectorSize];
  for (std::uint32_t sector : image_.miniFatChain) {
    readSector(sector, buffer);
    for (std::uint32_t j = 0; j < kIdsPerSector; ++j) miniFat_.push_back(get32(buffer + 4 * j));
  }
  image_.diskMiniFat = miniFat_;
  // Example: a root size of 1000 gives 16 mini sectors, cut to 0 when the header counts no mini
  // FAT sectors.
  std::uint64_t inStream = (image_.root.size + kMiniSectorSize - 1) / kMiniSectorSize;
  miniLimit_ = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(inStream, std::uint64_t(count) * kIdsPerSector));
  image_.miniOwned.assign(image_.root.chain.size() * kMiniPerSector, false);
}

void Reader::readDirectory() {
  // The directory has no recorded size, so its whole chain is read.
  image_.directoryChain = walk(get32(header_ + 48), "directory");
  if (image_.directoryChain.empty()) damaged("no directory");
  directory_.resize(image_.directoryChain.size() * kSectorSize);
  for (std::size_t i = 0; i < image_.directoryChain.size(); ++i)
    readSector(image_.directoryChain[i], directory_.data() + i * kSectorSize);
  visited_.assign(image_.directoryChain.size() * kEntriesPerSector, false);

  RawEntry root = parseEntry(0);
  if (root.entry.type != kTypeRoot) damaged("no root entry");
  // Marked here so that a link back to the root is reported as a loop.
  visited_[0] = true;
  image_.root = std::move(root.entry);
  // The root's chain holds the mini stream and is walked only when it has a size.
  if (image_.root.size > 0) image_.root.chain = walk(root.start, "mini stream");
  if (image_.root.chain.size() * kSectorSize < image_.root.size)
    damaged("mini stream shorter than its size");
  readMiniFat();
  image_.root.children = readChildren(root.child, 0);
}

Image Reader::read() {
  readHeader();
  readFat();
  readDirectory();
  return std::move(image_);
}

}  // namespace

// Any file that is not accepted raises StorageError, and nothing is returned for it.
Image readImage(const File& file) {
  return Reader(file).read();
}

}  // namespace kit::storage
