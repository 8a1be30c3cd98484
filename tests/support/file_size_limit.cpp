// The file-size limit that stands in for a full disk in tests.
// Relies on getrlimit/setrlimit and signal().
#include "tests/support/file_size_limit.h"

#include <csignal>

namespace testsupport {

FileSizeLimit::FileSizeLimit(std::uintmax_t bytes) {
  getrlimit(RLIMIT_FSIZE, &saved_);
  struct rlimit limit = saved_;
  limit.rlim_cur = bytes;
  oldHandler_ = signal(SIGXFSZ, SIG_IGN);
  set_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &saved_);
  signal(SIGXFSZ, oldHandler_);
}

}  // namespace testsupport
