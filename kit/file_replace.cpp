// Whole-file replacement through a temporary file and rename(), which is atomic within a folder.
// Relies on POSIX mkstemp, write, rename and open_memstream.
#include "kit/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kit {

namespace {

// 0 when every byte went out, else the system's error (a write that puts nothing: a full disk).
int writeAll(int fd, const Buffer& bytes) {
  const std::uint8_t* at = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t put = ::write(fd, at, left);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return ENOSPC;
    at += put;
    left -= static_cast<std::size_t>(put);
  }
  return 0;
}

}  // namespace

bool replaceFile(const std::filesystem::path& path, const Buffer& bytes, std::string* why) {
  std::string temporary = path.string() + ".XXXXXX";
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    if (why) *why = std::strerror(errno);
    return false;
  }
  // mkstemp makes the file private; an asset file is as readable as any other.
  int error = ::fchmod(fd, 0644) == 0 ? writeAll(fd, bytes) : errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) == 0) return true;
  if (error == 0) error = errno;
  ::unlink(temporary.c_str());
  if (why) *why = std::strerror(error);
  // The caller's reason is the failed call's, not the clean-up's.
  errno = error;
  return false;
}

bool replaceFilePrinted(const std::filesystem::path& path,
                        const std::function<bool(std::FILE*)>& print) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* memory = ::open_memstream(&text, &size);
  if (!memory) return false;
  bool printed = print(memory) && std::ferror(memory) == 0;
  printed = std::fclose(memory) == 0 && printed;
  Buffer bytes(text, text + (printed ? size : 0));
  std::free(text);
  return printed && replaceFile(path, bytes);
}

}  // namespace kit
