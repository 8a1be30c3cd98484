// Allocation and commit of a compound file's structure, ordered so that the file on disk is
// always a sound compound file: data first, then a fresh directory, the tables, and last the
// one-sector header that switches to them. Relies on kit/storage/file for positioned writes.
#include <algorithm>

#include "kit/storage/image.h"
#include "kit/storage/storage.h"

namespace kit::storage {

using namespace format;

namespace {

void addFatSector(Image& image) {
  // A new FAT sector sits at the start of the range it covers, so it describes itself. The DIFAT
  // that lists it is written at the commit.
  std::uint32_t sector = image.sectorLimit++;
  image.owned.push_back(true);
  image.fatSectors.push_back(sector);
  image.diskFat.resize(image.diskFat.size() + kIdsPerSector, kUnknown);
}

std::size_t difatSectorsFor(std::size_t fatSectors) {
  return fatSectors <= kHeaderDifatSlots
             ? 0
             : (fatSectors - kHeaderDifatSlots + kDifatIdsPerSector - 1) / kDifatIdsPerSector;
}

// The DIFAT on disk lists the FAT sectors that the header counts, and its last sector ends the
// chain: a FAT grown since the header was written gets a whole new DIFAT in sectors that header
// does not use, and the old one is freed with the rest.
void moveDifat(Image& image, PendingFree& pending) {
  std::uint32_t listed = get32(&image.diskHeader[44]);
  if (image.fatSectors.size() == listed || difatSectorsFor(image.fatSectors.size()) == 0) return;
  pending.sectors.insert(pending.sectors.end(), image.difatSectors.begin(),
                         image.difatSectors.end());
  image.difatSectors.clear();
  // Each sector taken may add a FAT sector and so one more DIFAT entry.
  while (image.difatSectors.size() < difatSectorsFor(image.fatSectors.size()))
    image.difatSectors.push_back(allocateSector(image));
  image.diskDifat.assign(image.difatSectors.size() * kIdsPerSector, kUnknown);
}

void linkChain(std::vector<std::uint32_t>& table, const std::vector<std::uint32_t>& chain) {
  for (std::size_t i = 0; i < chain.size(); ++i)
    table[chain[i]] = i + 1 < chain.size() ? chain[i + 1] : kEndOfChain;
}

void linkStreams(std::vector<std::uint32_t>& fat, std::vector<std::uint32_t>& miniFat,
                 const Entry& storage) {
  for (const Entry& e : storage.children) {
    if (e.type == kTypeStorage)
      linkStreams(fat, miniFat, e);
    else
      linkChain(e.inMiniStream() ? miniFat : fat, e.chain);
  }
}

// The tables the structure implies. Sectors still pending keep what the disk says, so the
// structure on disk stays whole until the header moves on.
void buildTables(const Image& image, const PendingFree& pending, std::vector<std::uint32_t>& fat,
                 std::vector<std::uint32_t>& miniFat) {
  fat.assign(image.fatSectors.size() * kIdsPerSector, kFreeSector);
  miniFat.assign(image.miniFatChain.size() * kIdsPerSector, kFreeSector);
  linkChain(fat, image.directoryChain);
  linkChain(fat, image.miniFatChain);
  linkChain(fat, image.root.chain);
  linkStreams(fat, miniFat, image.root);
  for (std::uint32_t s : image.fatSectors) fat[s] = kFatSector;
  for (std::uint32_t s : image.difatSectors) fat[s] = kDifatSector;
  auto keep = [](std::uint32_t disk) { return disk == kUnknown ? kFreeSector : disk; };
  for (std::uint32_t s : pending.sectors) fat[s] = keep(image.diskFat[s]);
  for (std::uint32_t m : pending.miniSectors)
    if (m < miniFat.size()) miniFat[m] = keep(image.diskMiniFat[m]);
}

// Writes each table sector whose content differs from the disk copy.
void writeTable(File& file, const std::vector<std::uint32_t>& table,
                std::vector<std::uint32_t>& disk, const std::vector<std::uint32_t>& sectors) {
  std::uint8_t buffer[kSectorSize];
  for (std::size_t k = 0; k < sectors.size(); ++k) {
    auto begin = table.begin() + k * kIdsPerSector;
    if (std::equal(begin, begin + kIdsPerSector, disk.begin() + k * kIdsPerSector)) continue;
    for (std::uint32_t j = 0; j < kIdsPerSector; ++j) put32(buffer + 4 * j, begin[j]);
    file.writeAt(sectorOffset(sectors[k]), buffer, kSectorSize);
    std::copy(begin, begin + kIdsPerSector, disk.begin() + k * kIdsPerSector);
  }
}

std::vector<std::uint32_t> buildDifat(const Image& image) {
  std::vector<std::uint32_t> difat(image.difatSectors.size() * kIdsPerSector, kFreeSector);
  for (std::size_t i = kHeaderDifatSlots; i < image.fatSectors.size(); ++i) {
    std::size_t k = (i - kHeaderDifatSlots) / kDifatIdsPerSector;
    difat[k * kIdsPerSector + (i - kHeaderDifatSlots) % kDifatIdsPerSector] = image.fatSectors[i];
  }
  for (std::size_t k = 0; k < image.difatSectors.size(); ++k)
    difat[k * kIdsPerSector + kDifatIdsPerSector] =
        k + 1 < image.difatSectors.size() ? image.difatSectors[k + 1] : kEndOfChain;
  return difat;
}

std::size_t countEntries(const Entry& storage) {
  std::size_t count = 1;
  for (const Entry& e : storage.children) count += e.type == kTypeStorage ? countEntries(e) : 1;
  return count;
}

class DirectoryWriter {
 public:
  explicit DirectoryWriter(std::size_t sectors) : bytes_(sectors * kSectorSize) {
    for (std::size_t id = 0; id < sectors * kEntriesPerSector; ++id) {
      std::uint8_t* p = bytes_.data() + id * kEntrySize;
      put32(p + 68, kNoEntry);
      put32(p + 72, kNoEntry);
      put32(p + 76, kNoEntry);
    }
  }

  std::vector<std::uint8_t> write(const Entry& root) {
    put(0, root, 1);
    std::vector<std::pair<const Entry*, std::uint32_t>> storages{{&root, 0}};
    while (!storages.empty()) {
      auto [storage, id] = storages.back();
      storages.pop_back();
      const auto& children = storage->children;
      std::uint32_t base = next_;
      next_ += static_cast<std::uint32_t>(children.size());
      std::uint32_t levels = 0;
      while ((std::size_t(1) << levels) - 1 < children.size()) ++levels;
      bool perfect = (std::size_t(1) << levels) - 1 == children.size();
      std::uint32_t top =
          tree(base, 0, children.size(), children, 0, perfect ? levels : levels - 1);
      put32(at(id) + 76, top);
      for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i].type == kTypeStorage)
          storages.push_back({&children[i], base + static_cast<std::uint32_t>(i)});
    }
    return std::move(bytes_);
  }

 private:
  std::uint8_t* at(std::uint32_t id) { return bytes_.data() + std::size_t(id) * kEntrySize; }

  // A balanced tree of children[lo, hi) by middle split: every level but the last is full, so
  // black inner levels and red last-level nodes make it a valid red-black tree.
  std::uint32_t tree(std::uint32_t base, std::size_t lo, std::size_t hi,
                     const std::vector<Entry>& children, std::uint32_t depth,
                     std::uint32_t redDepth) {
    if (lo >= hi) return kNoEntry;
    std::size_t mid = lo + (hi - lo) / 2;
    std::uint32_t id = base + static_cast<std::uint32_t>(mid);
    put(id, children[mid], depth == redDepth ? 0 : 1);
    put32(at(id) + 68, tree(base, lo, mid, children, depth + 1, redDepth));
    put32(at(id) + 72, tree(base, mid + 1, hi, children, depth + 1, redDepth));
    return id;
  }

  void put(std::uint32_t id, const Entry& e, std::uint8_t color) {
    std::uint8_t* p = at(id);
    for (std::size_t i = 0; i < e.name.size(); ++i) put16(p + 2 * i, e.name[i]);
    put16(p + 64, static_cast<std::uint16_t>((e.name.size() + 1) * 2));
    p[66] = e.type;
    p[67] = color;
    std::copy(e.clsid.begin(), e.clsid.end(), p + 80);
    put32(p + 96, e.stateBits);
    put64(p + 100, e.created);
    put64(p + 108, e.modified);
    bool hasData = e.type != kTypeStorage && !e.chain.empty();
    put32(p + 116, hasData ? e.chain.front() : (e.type == kTypeStorage ? 0 : kEndOfChain));
    put64(p + 120, e.type == kTypeStorage ? 0 : e.size);
  }

  std::vector<std::uint8_t> bytes_;
  std::uint32_t next_ = 1;
};

void writeChain(File& file, const std::vector<std::uint32_t>& chain, const std::uint8_t* bytes) {
  for (std::size_t i = 0; i < chain.size();) {
    std::size_t run = 1;
    while (i + run < chain.size() && chain[i + run] == chain[i] + run) ++run;
    file.writeAt(sectorOffset(chain[i]), bytes + i * kSectorSize, run * kSectorSize);
    i += run;
  }
}

void writeHeader(File& file, Image& image) {
  std::array<std::uint8_t, kSectorSize> h = image.diskHeader;  // keeps a foreign CLSID
  std::copy(kSignature.begin(), kSignature.end(), h.begin());
  put16(&h[24], 0x003E);
  put16(&h[26], 3);
  put16(&h[28], 0xFFFE);
  put16(&h[30], 9);
  put16(&h[32], 6);
  std::fill(&h[34], &h[44], 0);
  put32(&h[44], static_cast<std::uint32_t>(image.fatSectors.size()));
  put32(&h[48], image.directoryChain.front());
  put32(&h[56], kMiniStreamCutoff);
  put32(&h[60], image.miniFatChain.empty() ? kEndOfChain : image.miniFatChain.front());
  put32(&h[64], static_cast<std::uint32_t>(image.miniFatChain.size()));
  put32(&h[68], image.difatSectors.empty() ? kEndOfChain : image.difatSectors.front());
  put32(&h[72], static_cast<std::uint32_t>(image.difatSectors.size()));
  for (std::uint32_t i = 0; i < kHeaderDifatSlots; ++i)
    put32(&h[76 + 4 * i], i < image.fatSectors.size() ? image.fatSectors[i] : kFreeSector);
  if (h == image.diskHeader) return;
  file.writeAt(0, h.data(), kSectorSize);
  image.diskHeader = h;
}

void writeTables(File& file, Image& image, const PendingFree& pending) {
  std::vector<std::uint32_t> fat, miniFat;
  buildTables(image, pending, fat, miniFat);
  writeTable(file, miniFat, image.diskMiniFat, image.miniFatChain);
  writeTable(file, fat, image.diskFat, image.fatSectors);
  writeTable(file, buildDifat(image), image.diskDifat, image.difatSectors);
}

}  // namespace

Image emptyImage() {
  Image image;
  image.root.name = u"Root Entry";
  image.root.type = kTypeRoot;
  return image;
}

std::uint32_t allocateSector(Image& image) {
  for (std::uint32_t s = image.freeHint; s < image.sectorLimit; ++s) {
    if (!image.owned[s]) {
      image.owned[s] = true;
      image.freeHint = s + 1;
      return s;
    }
  }
  image.freeHint = image.sectorLimit;
  if (image.sectorLimit == image.fatSectors.size() * kIdsPerSector) addFatSector(image);
  if (image.sectorLimit > kMaxRegularSector) throw StorageError("compound file is full");
  image.owned.push_back(true);
  return image.sectorLimit++;
}

void reserveMiniSectors(File& file, Image& image, std::uint32_t count, PendingFree& pending) {
  // Counted only as far as needed: a store of many small streams would otherwise count the whole
  // mini stream for each of them.
  std::uint32_t free = 0;
  for (std::size_t m = image.miniFreeHint; m < image.miniOwned.size() && free < count; ++m)
    if (!image.miniOwned[m]) ++free;
  if (free >= count) return;
  // The live mini stream is never grown in place: a copy on a larger chain replaces it.
  std::size_t needed = (image.miniOwned.size() + count + kMiniPerSector - 1) / kMiniPerSector;
  std::size_t sectors = std::max(needed, image.root.chain.size() * 3 / 2 + 1);
  std::vector<std::uint8_t> bytes(sectors * kSectorSize);
  for (std::size_t i = 0; i < image.root.chain.size(); ++i)
    file.readAt(sectorOffset(image.root.chain[i]), bytes.data() + i * kSectorSize, kSectorSize);
  std::vector<std::uint32_t> chain;
  for (std::size_t i = 0; i < sectors; ++i) chain.push_back(allocateSector(image));
  file.growTo(sectorOffset(image.sectorLimit));
  writeChain(file, chain, bytes.data());
  pending.sectors.insert(pending.sectors.end(), image.root.chain.begin(), image.root.chain.end());
  image.root.chain = std::move(chain);
  image.root.size = image.root.chain.size() * kSectorSize;
  image.miniOwned.resize(image.root.chain.size() * kMiniPerSector, false);
}

std::uint32_t allocateMiniSector(Image& image) {
  auto from = image.miniOwned.begin() +
              std::min<std::ptrdiff_t>(image.miniFreeHint, std::ptrdiff_t(image.miniOwned.size()));
  auto it = std::find(from, image.miniOwned.end(), false);
  if (it == image.miniOwned.end()) throw StorageError("mini stream has no room reserved");
  *it = true;
  image.miniFreeHint = static_cast<std::uint32_t>(it - image.miniOwned.begin()) + 1;
  return image.miniFreeHint - 1;
}

void commit(File& file, Image& image, PendingFree& pending) {
  std::size_t entries = countEntries(image.root);
  std::size_t directorySectors = (entries + kEntriesPerSector - 1) / kEntriesPerSector;
  pending.sectors.insert(pending.sectors.end(), image.directoryChain.begin(),
                         image.directoryChain.end());
  image.directoryChain.clear();
  for (std::size_t i = 0; i < directorySectors; ++i)
    image.directoryChain.push_back(allocateSector(image));

  std::size_t miniFatSectors =
      (image.root.chain.size() * kMiniPerSector + kIdsPerSector - 1) / kIdsPerSector;
  if (miniFatSectors > image.miniFatChain.size()) {
    pending.sectors.insert(pending.sectors.end(), image.miniFatChain.begin(),
                           image.miniFatChain.end());
    image.miniFatChain.clear();
    for (std::size_t i = 0; i < miniFatSectors; ++i)
      image.miniFatChain.push_back(allocateSector(image));
    image.diskMiniFat.assign(miniFatSectors * kIdsPerSector, kUnknown);
  }
  moveDifat(image, pending);
  if (!image.root.chain.empty()) image.root.size = image.root.chain.size() * kSectorSize;
  file.growTo(sectorOffset(image.sectorLimit));

  writeChain(file, image.directoryChain,
             DirectoryWriter(directorySectors).write(image.root).data());
  writeTables(file, image, pending);
  writeHeader(file, image);

  // The header now points past everything pending: it is free on disk as in memory.
  for (std::uint32_t s : pending.sectors) {
    image.owned[s] = false;
    image.freeHint = std::min(image.freeHint, s);
  }
  for (std::uint32_t m : pending.miniSectors) {
    image.miniOwned[m] = false;
    image.miniFreeHint = std::min(image.miniFreeHint, m);
  }
  pending = PendingFree{};
  writeTables(file, image, pending);
}

}  // namespace kit::storage
