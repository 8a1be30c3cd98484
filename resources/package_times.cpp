// The package's stored-times record, zlib-compressed into a private stream. Little-endian
// throughout. The first layout is one record per asset: name length, name, 64-bit time. The
// current one starts with the bytes 0, 2 (no first-layout record starts with 0, since no stored
// name is empty) and adds to each record a flag byte, 32-bit nanoseconds and a 64-bit size.
// Relies on kit::storage and compression.
#include "resources/package_times.h"

#include <stdexcept>

#include "kit/compression.h"

const std::u16string kStoredTimesStream = u"\x05QuonStoredTimes";

namespace {

constexpr std::uint8_t kLayoutMark = 0, kLayoutExact = 2;
constexpr std::uint8_t kExactFlag = 1;

// Reads the records of either layout from a position; throws when they run past the end.
class RecordReader {
 public:
  explicit RecordReader(const kit::Buffer& bytes) : bytes_(bytes) {}
  bool done() const { return at_ == bytes_.size(); }
  std::uint64_t number(int size) {
    need(std::size_t(size));
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i) value |= std::uint64_t(bytes_[at_++]) << (8 * i);
    return value;
  }
  std::string text(std::size_t length) {
    need(length);
    std::string out(bytes_.begin() + std::ptrdiff_t(at_),
                    bytes_.begin() + std::ptrdiff_t(at_ + length));
    at_ += length;
    return out;
  }

 private:
  void need(std::size_t n) const {
    if (bytes_.size() - at_ < n) throw std::runtime_error("stored times are truncated");
  }
  const kit::Buffer& bytes_;
  std::size_t at_ = 0;
};

void putNumber(kit::Buffer& bytes, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

std::string sourceRecordName(const std::string& assetName) {
  return "\x01" + assetName;
}

StoredTimes readStoredTimes(kit::storage::Storage& storage) {
  StoredTimes times;
  auto stream = storage.openStream(kStoredTimesStream);
  if (!stream) return times;
  kit::Buffer packed(static_cast<std::size_t>(stream->size()));
  packed.resize(stream->read(packed.data(), packed.size()));
  const kit::Buffer bytes = kit::decompressBuffer(packed);
  RecordReader read(bytes);
  const bool exactLayout = !bytes.empty() && bytes[0] == kLayoutMark;
  if (exactLayout && read.number(2) != (kLayoutExact << 8 | kLayoutMark))
    throw std::runtime_error("stored times are in an unknown layout");
  while (!read.done()) {
    const std::string name = read.text(read.number(1));
    StoredTime& time = times[name];
    time.seconds = static_cast<std::int64_t>(read.number(8));
    if (!exactLayout) continue;
    time.exact = (read.number(1) & kExactFlag) != 0;
    time.nanoseconds = static_cast<std::uint32_t>(read.number(4));
    time.size = read.number(8);
  }
  return times;
}

void writeStoredTimes(kit::storage::Storage& storage, const StoredTimes& times) {
  kit::Buffer bytes = {kLayoutMark, kLayoutExact};
  for (const auto& [name, time] : times) {
    // Stream names hold at most 31 units, so every stored name fits its length byte.
    if (name.empty() || name.size() > 255) continue;
    putNumber(bytes, name.size(), 1);
    bytes.insert(bytes.end(), name.begin(), name.end());
    putNumber(bytes, static_cast<std::uint64_t>(time.seconds), 8);
    putNumber(bytes, time.exact ? kExactFlag : 0, 1);
    putNumber(bytes, time.nanoseconds, 4);
    putNumber(bytes, time.size, 8);
  }
  const kit::Buffer packed = kit::compressBuffer(bytes, 6);
  storage.createStream(kStoredTimesStream)->write(packed.data(), packed.size());
}
