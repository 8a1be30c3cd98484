// A compound file's descriptor under an exclusive advisory lock, with whole-range reads and
// writes that report failures as StorageError. Internal to kit::storage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace kit::storage {

class File {
 public:
  // Opens `path` (creating and emptying it when `create`), locked exclusively.
  File(const std::filesystem::path& path, bool create);
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool writable() const { return writable_; }
  std::uint64_t size() const;
  void readAt(std::uint64_t offset, void* out, std::size_t count) const;
  void writeAt(std::uint64_t offset, const void* data, std::size_t count);
  void growTo(std::uint64_t size);
  void sync();
  const std::string& name() const { return name_; }

 private:
  [[noreturn]] void fail(const std::string& what) const;
  int fd_ = -1;
  bool writable_ = true;
  bool written_ = false;  // sync() flushes only a file that was written
  std::string name_;
};

// Tests see each change that reaches any File once it has: `count` bytes written at `offset`, or,
// with `data` null, the file's size set to `offset`. An empty observer (the default) sees nothing.
using WriteObserver = std::function<void(const std::string& file, std::uint64_t offset,
                                         const void* data, std::size_t count)>;
void observeWrites(WriteObserver observer);

}  // namespace kit::storage
