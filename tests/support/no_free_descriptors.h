// Makes every further open() of this process fail with EMFILE while it lives, so a test can make
// a file unreadable even as root (for whom no file mode does). Relies on RLIMIT_NOFILE and dup().
#pragma once

#include <sys/resource.h>

#include <vector>

namespace testsupport {

class NoFreeFileDescriptors {
 public:
  NoFreeFileDescriptors();
  ~NoFreeFileDescriptors();
  NoFreeFileDescriptors(const NoFreeFileDescriptors&) = delete;
  NoFreeFileDescriptors& operator=(const NoFreeFileDescriptors&) = delete;

 private:
  struct rlimit saved_ {};
  std::vector<int> held_;
};

}  // namespace testsupport
