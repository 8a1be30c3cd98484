// The locked file under a compound file: open, lock, positioned reads and writes.
// Relies on POSIX open/pread/pwrite and flock, whose lock also excludes a second open in-process.
#include "kit/storage/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kit/storage/storage.h"

namespace kit::storage {

namespace {

// One observer for every File in the process; observeWrites() replaces it, and an empty function
// stops all reports.
WriteObserver observer;

void observe(const std::string& file, std::uint64_t offset, const void* data, std::size_t count) {
  if (observer) observer(file, offset, data, count);
}

}  // namespace

void observeWrites(WriteObserver next) {
  observer = std::move(next);
}

File::File(const std::filesystem::path& path, bool create) : name_(path.string()) {
  int flags = O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0);
  fd_ = ::open(name_.c_str(), flags, 0644);
  // Only permission and read-only errors fall back to a read-only open; a missing file or any
  // other error still fails below.
  if (fd_ < 0 && !create && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    // A package shipped on a read-only medium still serves its streams.
    fd_ = ::open(name_.c_str(), O_RDONLY | O_CLOEXEC);
    writable_ = false;
  }
  if (fd_ < 0) fail("cannot open");
  struct stat st {};
  if (::fstat(fd_, &st) != 0) fail("cannot stat");
  if (!S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw StorageError(name_ + ": not a regular file");
  }
  // LOCK_NB makes a second opener fail at once instead of waiting, and EWOULDBLOCK gets its own
  // message.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    int error = errno;
    ::close(fd_);
    fd_ = -1;
    if (error == EWOULDBLOCK) throw StorageError(name_ + " is locked by another process");
    throw StorageError(name_ + ": cannot lock: " + std::strerror(error));
  }
  // Emptied only once the lock is ours, so a file that someone else holds is never destroyed.
  if (create && ::ftruncate(fd_, 0) != 0) fail("cannot empty");
  // Reported as the size being set to 0: null data, offset 0.
  if (create) observe(name_, 0, nullptr, 0);
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

void File::fail(const std::string& what) const {
  throw StorageError(name_ + ": " + what + ": " + std::strerror(errno));
}

std::uint64_t File::size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) fail("cannot stat");
  return static_cast<std::uint64_t>(st.st_size);
}

// pread may return fewer bytes than asked, so the loop goes on from where it stopped and retries
// EINTR. A zero return means the range runs past the end of the file.
void File::readAt(std::uint64_t offset, void* out, std::size_t count) const {
  auto* bytes = static_cast<char*>(out);
  while (count > 0) {
    ssize_t got = ::pread(fd_, bytes, count, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) fail("cannot read");
    if (got == 0) throw StorageError(name_ + ": truncated file");
    bytes += got;
    offset += static_cast<std::uint64_t>(got);
    count -= static_cast<std::size_t>(got);
  }
}

void File::writeAt(std::uint64_t offset, const void* data, std::size_t count) {
  const auto* bytes = static_cast<const char*>(data);
  // Set before the first pwrite, so sync() flushes even after a write that threw partway.
  written_ = true;
  const std::uint64_t start = offset;
  const std::size_t whole = count;
  while (count > 0) {
    ssize_t put = ::pwrite(fd_, bytes, count, static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    // A zero return counts as failure as well, so the loop cannot spin without progress.
    if (put <= 0) fail("cannot write");
    bytes += put;
    offset += static_cast<std::uint64_t>(put);
    count -= static_cast<std::size_t>(put);
  }
  // The observer sees the whole range only after every byte is written; a failed write throws
  // first and is never reported.
  observe(name_, start, data, whole);
}

void File::growTo(std::uint64_t size) {
  // Only grows: a size at or below the current one changes nothing and reports nothing.
  if (size <= this->size()) return;
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) fail("cannot grow");
  observe(name_, size, nullptr, 0);
}

void File::sync() {
  if (written_) ::fdatasync(fd_);
}

}  // namespace kit::storage
