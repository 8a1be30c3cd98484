// The package's stored-times record: one record per asset (name length, name, 64-bit time, all
// little-endian), zlib-compressed into a private stream. Relies on kit::storage and compression.
#include "resources/package_times.h"

#include <stdexcept>

#include "kit/compression.h"

const std::u16string kStoredTimesStream = u"\x05QuonStoredTimes";

StoredTimes readStoredTimes(kit::storage::Storage& storage) {
  StoredTimes times;
  auto stream = storage.openStream(kStoredTimesStream);
  if (!stream) return times;
  kit::Buffer packed(static_cast<std::size_t>(stream->size()));
  packed.resize(stream->read(packed.data(), packed.size()));
  const kit::Buffer bytes = kit::decompressBuffer(packed);
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = bytes[at++];
    if (at + length + 8 > bytes.size()) throw std::runtime_error("stored times are truncated");
    std::string name(bytes.begin() + at, bytes.begin() + at + length);
    at += length;
    std::uint64_t time = 0;
    for (int i = 0; i < 8; ++i) time |= std::uint64_t(bytes[at++]) << (8 * i);
    times[name] = static_cast<std::int64_t>(time);
  }
  return times;
}

void writeStoredTimes(kit::storage::Storage& storage, const StoredTimes& times) {
  kit::Buffer bytes;
  for (const auto& [name, time] : times) {
    // Stream names hold at most 31 units, so every stored name fits its length byte.
    if (name.size() > 255) continue;
    bytes.push_back(static_cast<std::uint8_t>(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
    for (int i = 0; i < 8; ++i)
      bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(time) >> (8 * i)));
  }
  const kit::Buffer packed = kit::compressBuffer(bytes, 6);
  storage.createStream(kStoredTimesStream)->write(packed.data(), packed.size());
}
