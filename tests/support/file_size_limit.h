// Holds the process's file-size limit at a number of bytes while it lives (as a full disk would),
// with SIGXFSZ ignored so that a write past it fails with EFBIG. Relies on RLIMIT_FSIZE.
#pragma once

#include <sys/resource.h>

#include <cstdint>

namespace testsupport {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uintmax_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool set() const { return set_; }

 private:
  struct rlimit saved_ {};
  void (*oldHandler_)(int) = nullptr;
  bool set_ = false;
};

}  // namespace testsupport
