// The on-disk layout of a version 3 compound file (512-byte sectors, 64-byte mini sectors) and the
// in-memory image of one that the reader builds and the writer commits. Internal to kit::storage.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kit::storage::format {

constexpr std::uint32_t kSectorSize = 512;
constexpr std::uint32_t kMiniSectorSize = 64;
constexpr std::uint32_t kMiniStreamCutoff = 4096;
constexpr std::uint32_t kIdsPerSector = kSectorSize / 4;         // FAT, mini FAT and DIFAT entries
constexpr std::uint32_t kDifatIdsPerSector = kIdsPerSector - 1;  // the last one links the next
constexpr std::uint32_t kHeaderDifatSlots = 109;
constexpr std::uint32_t kEntrySize = 128;
constexpr std::uint32_t kEntriesPerSector = kSectorSize / kEntrySize;
constexpr std::uint32_t kMiniPerSector = kSectorSize / kMiniSectorSize;
constexpr std::size_t kMaxNameUnits = 31;

constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;
// Never a valid table value: marks table slots whose on-disk content is not known yet.
constexpr std::uint32_t kUnknown = 0xFFFFFFFB;

constexpr std::uint8_t kTypeStorage = 1;
constexpr std::uint8_t kTypeStream = 2;
constexpr std::uint8_t kTypeRoot = 5;

constexpr std::array<std::uint8_t, 8> kSignature = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// One directory entry with what hangs below it. Streams below the cutoff keep mini sector ids in
// `chain`, larger streams and the root (whose chain is the mini stream) regular sector ids.
struct Entry {
  std::u16string name;
  std::uint8_t type = kTypeStream;
  std::array<std::uint8_t, 16> clsid{};
  std::uint32_t stateBits = 0;
  std::uint64_t created = 0;
  std::uint64_t modified = 0;
  std::uint64_t size = 0;
  std::vector<std::uint32_t> chain;
  std::vector<Entry> children;  // storages only; kept in name order

  bool inMiniStream() const { return type == kTypeStream && size < kMiniStreamCutoff; }
};

// The whole structure of an open file. Tables hold what the structure implies; the disk copies
// hold what the file has, so that a commit writes only the sectors that changed.
struct Image {
  std::uint32_t sectorLimit = 0;  // sectors in use: allocation appends here
  std::uint32_t freeHint = 0;     // no free sector lies below it
  std::vector<std::uint32_t> fatSectors;
  std::vector<std::uint32_t> difatSectors;
  std::vector<std::uint32_t> directoryChain;
  std::vector<std::uint32_t> miniFatChain;
  Entry root;
  std::vector<bool> owned;         // sectors some structure holds, on disk or in memory
  std::vector<bool> miniOwned;     // mini sectors some stream holds
  std::uint32_t miniFreeHint = 0;  // no free mini sector lies below it
  std::vector<std::uint32_t> diskFat;
  std::vector<std::uint32_t> diskMiniFat;
  std::vector<std::uint32_t> diskDifat;  // kIdsPerSector slots per DIFAT sector
  std::array<std::uint8_t, kSectorSize> diskHeader{};
};

// The format's name order: shorter names first, then code units compared after upper-casing.
// Names equal in that order are one name to the format (Box.obj and box.obj, ΑΒ and αβ).
int compareNames(const std::u16string& a, const std::u16string& b);
// Unicode's simple upper-case mapping of one UTF-16 code unit (surrogates stay as they are).
char16_t upperCase(char16_t c);

inline std::uint16_t get16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint32_t get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline std::uint64_t get64(const std::uint8_t* p) {
  return get32(p) | static_cast<std::uint64_t>(get32(p + 4)) << 32;
}
inline void put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void put64(std::uint8_t* p, std::uint64_t v) {
  put32(p, static_cast<std::uint32_t>(v));
  put32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

inline std::uint64_t sectorOffset(std::uint32_t sector) {
  return (static_cast<std::uint64_t>(sector) + 1) * kSectorSize;
}

}  // namespace kit::storage::format
