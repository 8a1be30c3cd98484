// Fuzz target for the compound-file reader and writer: the input is a package file. Opens it,
// reads every stream, stores one more and checks on reopening that nothing read before changed.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "kit/buffer.h"
#include "kit/storage/storage.h"
#include "tests/fuzz/fuzz_harnesses.h"

namespace {

using kit::storage::Storage;
using kit::storage::StorageError;

// A damaged file may claim any size for a stream; reads stop at this many bytes.
constexpr std::size_t kReadCap = 1 << 22;

kit::Buffer readAll(Storage& storage, const std::u16string& name) {
  auto stream = storage.openStream(name);
  if (!stream) fuzz::fail("a listed stream does not open");
  kit::Buffer bytes(static_cast<std::size_t>(std::min<std::uint64_t>(stream->size(), kReadCap)));
  std::size_t got = stream->read(bytes.data(), bytes.size());
  bytes.resize(got);
  return bytes;
}

std::filesystem::path scratchFile() {
  return std::filesystem::temp_directory_path() /
         ("quon-fuzz-storage-" + std::to_string(getpid()) + ".quon");
}

}  // namespace

int fuzz::storage(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path path = scratchFile();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::map<std::u16string, kit::Buffer> before;
  const std::u16string added = u"fuzz-added.bin";
  kit::Buffer payload(size % 5000 + 1);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 7);
  bool wrote = false;
  try {
    auto storage = Storage::open(path);
    for (const std::u16string& name : storage->streamNames())
      before[name] = readAll(*storage, name);
    try {
      auto stream = storage->createStream(added);
      stream->write(payload.data(), payload.size());
      wrote = true;
    } catch (const StorageError&) {
      // A file the reader accepted may still be one the writer cannot grow (a full FAT chain).
    }
  } catch (const StorageError&) {
    std::filesystem::remove(path);
    return 0;
  }
  if (wrote) {
    before.erase(added);
    try {
      auto storage = Storage::open(path);
      for (const auto& [name, bytes] : before)
        if (readAll(*storage, name) != bytes)
          fuzz::fail("a stream changed when another was stored");
      if (readAll(*storage, added) != payload) fuzz::fail("a stored stream does not read back");
    } catch (const StorageError&) {
      fuzz::fail("a file no longer opens after a stream was stored in it");
    }
  }
  std::filesystem::remove(path);
  return 0;
}
